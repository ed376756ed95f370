// The Root page of a change of CVSROOT: the current root, read-only, and the new root.
#pragma once

#include <QLineEdit>

#include <string>

#include "page.h"

namespace zendra {

class RootPage : public Page {
    Q_OBJECT

public:
    // Longest new root typed.
    static constexpr int kMaxNewRootChars = zendra::kMaxNewRootChars;

    explicit RootPage(const PageHost& host);

    QLineEdit* CurrentRootEdit() const { return Control<QLineEdit>(Role::kCurrentRootEdit); }
    QLineEdit* NewRootEdit() const { return Control<QLineEdit>(Role::kNewRootEdit); }

    // Shows the current root, and newRoot as the new root to edit.
    void ShowRoots(const std::string& current, const std::string& newRoot);
};

}  // namespace zendra
