/*
 * Fills the operation list and the folder edit from what the dialog gives, then passes on a change
 * of operation, the closing of the list's drop-down and a click on Browse as the page's signals.
 */
#include "operation_page.h"

#include "byte_text.h"

namespace zendra {
OperationPage::OperationPage(const PageHost& host, const std::vector<std::string>& operations,
                             int operation, const std::string& folder)
    : Page(host, kOperationPage) {
    QComboBox* list = OperationList();
    for (const std::string& name : operations)
        list->addItem(QString::fromUtf8(name));
    // The current index is set before the connection is made, so the first choice emits no
    // operationChosen.
    list->setCurrentIndex(operation);
    connect(list, &QComboBox::currentIndexChanged, this, &OperationPage::operationChosen);
    SetEditBytes(FolderEdit(), folder);
    connect(BrowseButton(), &QPushButton::clicked, this, &OperationPage::browseClicked);
}

// A closed drop-down emits the same signal as a change, so the dialog also hears of an operation
// chosen again from the list without a change of index.
void OperationPage::ListClosedUp() {
    emit operationChosen();
}

}  // namespace zendra
