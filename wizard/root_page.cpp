#include "root_page.h"

#include <algorithm>

#include "byte_text.h"

namespace zendra {

RootPage::RootPage(const PageHost& host) : Page(host, kRootPage) {
    NewRootEdit()->setMaxLength(kMaxNewRootChars);
}

void RootPage::ShowRoot(const std::string& root) {
    SetEditBytes(CurrentRootEdit(), root);
    // A root longer than the edit takes is shown whole all the same.
    NewRootEdit()->setMaxLength(std::max<int>(kMaxNewRootChars, BytesText(root).size()));
    SetEditBytes(NewRootEdit(), root);
}

}  // namespace zendra
