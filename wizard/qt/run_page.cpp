/*
 * Builds the Run page and relays Stop clicks as stopClicked.
 */
#include "run_page.h"

namespace zendra {

RunPage::RunPage(const PageHost& host) : Page(host, kRunPage) {
    connect(StopButton(), &QPushButton::clicked, this, &RunPage::stopClicked);
}

}  // namespace zendra
