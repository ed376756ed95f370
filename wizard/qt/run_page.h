// The Run page: the log of a run, and the Stop button, which lives only as long as the run and
// is in no page list.
#pragma once

#include <QPushButton>

#include "log_view.h"
#include "page.h"

namespace zendra {

class RunPage : public Page {
    Q_OBJECT

public:
    explicit RunPage(const PageHost& host);

    LogView* Log() const { return Control<LogView>(Role::kLog); }
    // Null once the run that it stops has deleted it.
    QPushButton* StopButton() const { return Control<QPushButton>(Role::kStopButton); }

signals:
    void stopClicked();
};

}  // namespace zendra
