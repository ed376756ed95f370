#include "root_page.h"

#include <algorithm>

#include "byte_text.h"

namespace zendra {

RootPage::RootPage(const PageHost& host) : Page(host, kRootPage) {
    NewRootEdit()->setMaxLength(kMaxNewRootChars);
}

void RootPage::ShowRoots(const std::string& current, const std::string& newRoot) {
    SetEditBytes(CurrentRootEdit(), current);
    // A root longer than the edit takes is shown whole all the same.
    NewRootEdit()->setMaxLength(std::max<int>(kMaxNewRootChars, BytesText(newRoot).size()));
    SetEditBytes(NewRootEdit(), newRoot);
}

}  // namespace zendra
