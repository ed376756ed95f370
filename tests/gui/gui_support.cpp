#include "gui_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "prompts.h"

namespace zendra::test {
namespace {

class ListReader : public DirReader {
public:
    explicit ListReader(std::vector<DirEntry> entries) : m_entries(std::move(entries)) {}
    bool Next(DirEntry& entry) override {
        if (m_next == m_entries.size()) return false;
        entry = m_entries[m_next++];
        return true;
    }

private:
    std::vector<DirEntry> m_entries;
    size_t m_next = 0;
};

}  // namespace

SortedDisk::SortedDisk() : m_system(MakeSystemDisk()) {}

std::unique_ptr<DirReader> SortedDisk::OpenDir(const std::string& path) {
    std::unique_ptr<DirReader> reader = m_system->OpenDir(path);
    if (!reader) return nullptr;
    std::vector<DirEntry> entries;
    DirEntry entry;
    while (reader->Next(entry)) {
        if (entry.name != "." && entry.name != "..") entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return std::make_unique<ListReader>(std::move(entries));
}

bool SortedDisk::Exists(const std::string& path) {
    if (!existsBelow.empty() && path.compare(0, existsBelow.size(), existsBelow) == 0) return true;
    return m_system->Exists(path);
}

std::string SortedDisk::ReadFirstLine(const std::string& path) {
    return m_system->ReadFirstLine(path);
}

bool SortedDisk::IsReadOnly(const std::string& path) {
    return m_system->IsReadOnly(path);
}

bool SortedDisk::MakeWritable(const std::string& path) {
    return m_system->MakeWritable(path);
}

bool SortedDisk::ReplaceContent(const std::string& path, std::string_view bytes) {
    if (failReplace.count(path)) return false;
    return m_system->ReplaceContent(path, bytes);
}

bool SortedDisk::Remove(const std::string& path) {
    if (failRemove.count(path)) return false;
    return m_system->Remove(path);
}

void HookedDlg::PumpEvents() {
    QCoreApplication::processEvents();
    ++pumps;
    if (onPump) onPump(pumps);
}

std::vector<int> PageIds(const CToolsDlg& dlg) {
    std::vector<int> ids;
    for (const QWidget* control : dlg.m_pageControls)
        ids.push_back(control->objectName().mid(3).toInt());
    return ids;
}

std::string ButtonStates(CToolsDlg& dlg) {
    std::string states;
    for (int id : {CToolsDlg::kIdBack, CToolsDlg::kIdNext, CToolsDlg::kIdExit}) {
        if (!states.empty()) states += ' ';
        states += Ctl<QPushButton>(dlg, id)->isEnabled() ? '1' : '0';
    }
    return states;
}

QString Text(const std::string& bytes) {
    return QString::fromUtf8(bytes);
}

void PressKey(Qt::Key key) {
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyPress(focus, key, modifiers);
    if (QWidget* now = QApplication::focusWidget()) QTest::keyRelease(now, key, modifiers);
}

void GuiTest::SetUp() {
    Prompts::reset();
    dlg = std::make_unique<HookedDlg>(&disk);
    dlg->Create();
    dlg->show();
}

void GuiTest::TearDown() {
    dlg.reset();
    Prompts::reset();
}

void GuiTest::Start(const std::string& folder, int operation) {
    dlg->m_pOperationCombo->setCurrentIndex(operation);
    dlg->m_pInputEdit->setText(Text(folder));
    Ctl<QPushButton>(*dlg, CToolsDlg::kIdNext)->click();
}

}  // namespace zendra::test
