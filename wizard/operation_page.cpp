/*
 * Builds the wizard page where the user picks an operation and the working-copy folder, and gives
 * each operation's fixed description by index.
 */
#include "operation_page.h"

#include <iterator>

#include "byte_text.h"

namespace zendra {
namespace {

const char* const kDescriptions[] = {
    "    This operation allows to change server bindings of working copy of files. The program "
    "will recursively scan and replace content of /cvs/root files containing CVSROOT. \n    "
    "Changing some parts of CVSROOT you can change username, protocol, server address and path.",
    "    Deleting some unnecessary temporary files you can gain some space on you local file "
    "system. Such temporary files can appears during certain CVS operations like merge or "
    "updating.\n",
};

}  // namespace

const char* OperationDescription(int operation) {
    // Indices outside the table give null, so callers must check; with two descriptions only 0 and
    // 1 give text.
    if (operation < 0 || operation >= static_cast<int>(std::size(kDescriptions))) return nullptr;
    return kDescriptions[operation];
}

OperationPage::OperationPage(const PageHost& host, const std::vector<std::string>& operations,
                             int operation, const std::string& folder)
    : Page(host, kOperationPage) {
    QComboBox* list = OperationList();
    for (const std::string& name : operations)
        list->addItem(QString::fromUtf8(name));
    // The index is set before the signal is connected, so filling the list and choosing the
    // starting operation emit no operationChosen.
    list->setCurrentIndex(operation);
    connect(list, &QComboBox::currentIndexChanged, this, &OperationPage::operationChosen);
    // SetEditBytes lets a folder name that is not UTF-8 come back unchanged through EditBytes.
    SetEditBytes(FolderEdit(), folder);
    connect(BrowseButton(), &QPushButton::clicked, this, &OperationPage::browseClicked);
}

void OperationPage::ListClosedUp() {
    // Emitted whenever the list closes, even when the choice stayed the same.
    emit operationChosen();
}

}  // namespace zendra
