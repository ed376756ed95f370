// Saves a PNG of every page of the wizard, driven on a small working copy made on the spot:
//   gui_screenshots OUTPUT_FOLDER
// Run it on Qt's offscreen platform (tools/screenshots.sh does). The working copy lies in a
// fixed place so that the pictures show the same paths from one run to the next.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "test.h"
#include "tools_dlg.h"
#include "zendra_prompts.h"

namespace {

using zendra::test::TestDisk;
using zendra::test::WriteFile;

const char kWorkingCopy[] = "/tmp/zendra-example/project";

// Grabs the window in the middle of a run, with the Stop button still there.
class ShotDlg : public CToolsDlg {
public:
    explicit ShotDlg(zendra::Disk* disk)
        : CToolsDlg(nullptr, disk, [this](int) {
              if (++pumps == 8 && onPump) onPump();
          }) {
        // One request at a time: a turn before every entry, the eighth within the run.
        Core().SetJobs(1);
    }

    std::function<void()> onPump;
    int pumps = 0;

    // Presses the template button id, and waits for the run it starts to end.
    void Press(int id) {
        findChild<QPushButton*>(QStringLiteral("ctl%1").arg(id))->click();
        while (Core().IsScanning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

// The edit of the page on show that takes what is typed: the folder, or the new root.
QLineEdit* InputEdit(QWidget& dlg) {
    for (auto* edit : dlg.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        if (!edit->isReadOnly()) return edit;
    }
    return nullptr;
}

bool Save(QWidget& dlg, const QString& folder, const char* name) {
    QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    if (!dlg.grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

void MakeWorkingCopy(const std::string& wc) {
    const std::string root = ":pserver:anna@cvs.example.org:/home/cvs\n";
    for (const char* dir : {"", "/src", "/src/net", "/doc"}) {
        WriteFile(wc + dir + "/CVS/Root", root);
        WriteFile(wc + dir + "/CVS/Entries", "D\n");
    }
    WriteFile(wc + "/src/.#.main.c.1.4", "x");
    WriteFile(wc + "/src/net/.#.socket.c.1.2", "x");
    WriteFile(wc + "/doc/.#.manual.txt.1.9", "x");
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    const std::filesystem::path base = std::filesystem::path(kWorkingCopy).parent_path();
    std::filesystem::remove_all(base);
    MakeWorkingCopy(kWorkingCopy);

    bool ok = true;
    {
        TestDisk disk;
        ShotDlg dlg(&disk);
        dlg.Create();
        dlg.show();
        InputEdit(dlg)->setText(QString::fromLatin1(kWorkingCopy));
        ok &= Save(dlg, out, "1-choose-operation.png");

        dlg.Press(zendra::kIdNext);
        InputEdit(dlg)->setText(QStringLiteral(":pserver:anna@cvs.example.net:/srv/cvs"));
        ok &= Save(dlg, out, "2-change-cvsroot-prepare.png");

        dlg.onPump = [&] { ok &= Save(dlg, out, "3-change-cvsroot-running.png"); };
        dlg.Press(zendra::kIdNext);
        ok &= Save(dlg, out, "4-change-cvsroot-finished.png");

        dlg.Press(zendra::kIdBack);
        dlg.Press(zendra::kIdBack);
        dlg.findChild<QComboBox*>(QStringLiteral("ctl%1").arg(zendra::kIdOperationCombo))
            ->setCurrentIndex(static_cast<int>(zendra::Operation::kCleanTemporaries));
        ok &= Save(dlg, out, "5-clean-choose.png");

        dlg.onPump = nullptr;
        dlg.Press(zendra::kIdNext);
        ok &= Save(dlg, out, "6-clean-finished.png");

        zendra::Prompts::setNextAnswer(QMessageBox::Yes);
        dlg.Press(zendra::kIdExit);
    }
    std::filesystem::remove_all(base);
    return ok ? 0 : 1;
}
