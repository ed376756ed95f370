// The Operation page: the operation list, the chosen operation's description, the folder edit
// and Browse.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "page.h"

namespace zendra {

class OperationPage : public Page {
    Q_OBJECT

public:
    // The list offers operations by their index with operation chosen; the folder edit holds
    // folder. The description stays empty until the dialog describes the choice.
    OperationPage(const PageHost& host, const std::vector<std::string>& operations, int operation,
                  const std::string& folder);

    QComboBox* OperationList() const { return Control<QComboBox>(Role::kOperationCombo); }
    QLabel* Description() const { return Control<QLabel>(Role::kDescription); }
    QLineEdit* FolderEdit() const { return Control<QLineEdit>(Role::kFolderEdit); }
    QPushButton* BrowseButton() const { return Control<QPushButton>(Role::kBrowseButton); }

signals:
    // The list shows another operation, however it was chosen (the arrow keys on the closed
    // list too), or its drop-down list has closed.
    void operationChosen();
    void browseClicked();

protected:
    void ListClosedUp() override;
};

}  // namespace zendra
