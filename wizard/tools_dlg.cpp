#include "tools_dlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "byte_text.h"
#include "log_view.h"
#include "operation_page.h"
#include "res/resource.h"
#include "run_page.h"
#include "system_texts.h"
#include "ui_ZendraDUZozova.h"
#include "zendra_prompts.h"
#include "zendra_version.h"

using namespace std::chrono_literals;
using zendra::Prompts;

namespace {

// How often a running walk lets the window handle its events.
constexpr auto kPumpInterval = 25ms;

// Pixel sizes of the two fonts: legible, and every text fits its fixed rectangle.
constexpr int kTitleFontPixels = 11;
constexpr int kTextFontPixels = 10;

std::unique_ptr<QFont> MakeFont(int pixelSize, QFont::Weight weight) {
    auto font = std::make_unique<QFont>(QStringLiteral("DejaVu Sans"));
    font->setStyleHint(QFont::SansSerif);
    font->setPixelSize(pixelSize);
    font->setWeight(weight);
    return font;
}

// The folder typed, a leading "~" (alone or before a separator) standing for the home folder, as
// in a shell.
std::string ExpandHome(std::string typed) {
    if (typed.empty() || typed[0] != '~') return typed;
    if (typed.size() > 1 && typed[1] != '/' && typed[1] != zendra::kPathSeparator) return typed;
    std::string home = qEnvironmentVariableIsEmpty("HOME")
                           ? QFile::encodeName(QDir::homePath()).toStdString()
                           : qgetenv("HOME").toStdString();
    // "~/wc" in a home that ends with a separator ("/" itself) takes one separator, not two.
    if (typed.size() > 1 && !home.empty() && (home.back() == '/' || home.back() == typed[1]))
        home.pop_back();
    return home + typed.substr(1);
}

// Where the folder picker opens: at the folder typed, when it is one; else at the desktop folder
// when there is one; else at home.
QString PickerStart(const std::string& typed) {
    // The picker names folders in the file system's encoding, UTF-8: a name that is not cannot
    // be handed to it.
    const QByteArray raw = QByteArray::fromStdString(typed);
    const QString name = QFile::decodeName(raw);
    if (!typed.empty() && QFile::encodeName(name) == raw) {
        const QFileInfo folder(name);
        if (folder.isDir()) return QDir::cleanPath(folder.absoluteFilePath());
    }
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop;
    return QDir::homePath();
}

}  // namespace

CToolsDlg::CToolsDlg(QWidget* pParent, zendra::Disk* disk)
    : QDialog(pParent),
      m_strRootSubpath(std::string("cvs") + zendra::kPathSeparator + "root"),
      m_strRootFileName("root"),
      m_strTempPrefix(zendra::kTempPrefix),
      m_strCvsDirName("cvs"),
      m_engine(disk) {
    for (const zendra::Operation operation : {kChangeRoot, kCleanTemporaries})
        m_operations.emplace_back(zendra::texts::OperationName(operation));
    // Every size drawn for itself, so that a high-density screen gets sharp pixels too.
    m_hIcon.addFile(QString::fromLatin1(kIcon256Path), QSize(256, 256));
    m_hIcon.addFile(QString::fromLatin1(kIcon48Path), QSize(48, 48));
    m_hIcon.addFile(QString::fromLatin1(kIcon32Path), QSize(32, 32));
    m_hIcon.addFile(QString::fromLatin1(kIcon16Path), QSize(16, 16));
    m_pTitleFont = MakeFont(kTitleFontPixels, QFont::Bold);
    m_pTextFont = MakeFont(kTextFontPixels, QFont::Normal);
    m_bStop = true;
}

CToolsDlg::~CToolsDlg() {
    m_pTitleFont.reset();
    m_pTextFont.reset();
    DestroyPageControls();
}

void CToolsDlg::Create() {
    if (m_pTemplate) return;
    m_pTemplate = std::make_unique<Ui::ZendraDUZozova>();
    m_pTemplate->setupUi(this);
    setFixedSize(size());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(*m_pTextFont);
    // Centred on the primary screen, whatever screen the pointer is on.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(m_pTemplate->ctl1002, &QPushButton::clicked, this, &CToolsDlg::OnExit);
    connect(m_pTemplate->ctl1006, &QPushButton::clicked, this, &CToolsDlg::OnBack);
    connect(m_pTemplate->ctl1007, &QPushButton::clicked, this, &CToolsDlg::OnNext);
    // The default button follows the focus whatever moved it: Tab, a click, a mnemonic, or the
    // window getting it back from a message box (the focus may have moved within the window
    // meanwhile, without a word to the button that had it).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || now->window() == this) DefaultFollowsFocus();
    });
    OnInitDialog();
}

int CToolsDlg::DoModal() {
    Create();
    return exec();
}

void CToolsDlg::DoDataExchange() {
    m_btnExit = m_pTemplate->ctl1002;
    m_btnBack = m_pTemplate->ctl1006;
    m_btnNext = m_pTemplate->ctl1007;
}

bool CToolsDlg::OnInitDialog() {
    DoDataExchange();

    // X11 leaves the window menu to the window manager: the header band offers its commands.
    m_pSystemMenu = new QMenu(this);
    m_pSystemMenu->addAction(QStringLiteral("Mi&nimize"), this, &QWidget::showMinimized);
    m_pSystemMenu->addAction(QStringLiteral("&Close\tAlt+F4"), this, &QWidget::close);
    const QString about = QString::fromUtf8(kIdsAboutBox);
    if (!about.isEmpty()) {
        m_pSystemMenu->addSeparator();
        m_pSystemMenu->addAction(about, this, &CToolsDlg::OnAbout);
    }

    setWindowIcon(m_hIcon);
    ShowStep();
    m_bStop = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Steps and navigation

void CToolsDlg::SetTitle(std::string title) {
    m_strTitle = std::move(title);
    update();
}

zendra::PageHost CToolsDlg::Host() {
    return {this, m_pTextFont.get(), &m_nNextCtrlId, {m_btnBack, m_btnNext, m_btnExit}};
}

void CToolsDlg::TakePage(std::unique_ptr<zendra::Page> page) {
    m_page = std::move(page);
    m_pageControls = m_page->List();
}

void CToolsDlg::DestroyPageControls() {
    if (m_pageControls.empty()) return;
    m_page.reset();
    m_pageControls.clear();
    m_pOperationCombo = nullptr;
    m_pDescription = nullptr;
    m_pInputEdit = nullptr;
    m_pBrowseButton = nullptr;
    m_pLog = nullptr;
    DefaultFollowsFocus();
}

void CToolsDlg::CreateLogPane() {
    m_btnBack->setEnabled(false);
    m_btnExit->setEnabled(false);
    auto page = std::make_unique<zendra::RunPage>(Host());
    m_pLog = page->Log();
    m_pStopButton = page->StopButton();
    connect(page.get(), &zendra::RunPage::stopClicked, this, &CToolsDlg::OnStop);
    TakePage(std::move(page));
}

void CToolsDlg::ShowStep() {
    DestroyPageControls();
    if (m_nStep == Step::kChoose) {
        m_btnBack->setEnabled(false);
        m_btnNext->setEnabled(true);
        SetTitle("Choose operation");
        auto page = std::make_unique<zendra::OperationPage>(
            Host(), m_operations, static_cast<int>(m_nOperation), m_strFolder);
        m_pOperationCombo = page->OperationList();
        m_pDescription = page->Description();
        m_pInputEdit = page->FolderEdit();
        m_pBrowseButton = page->BrowseButton();
        connect(page.get(), &zendra::OperationPage::operationChosen, this,
                &CToolsDlg::OnOperationCloseUp);
        connect(page.get(), &zendra::OperationPage::browseClicked, this, &CToolsDlg::OnBrowse);
        TakePage(std::move(page));
        OnOperationCloseUp();
        FocusPage();
        return;
    }
    const std::string& name = m_operations[static_cast<size_t>(m_nOperation)];
    if (m_nStep == Step::kPrepare) {
        m_btnBack->setEnabled(true);
        m_btnNext->setEnabled(true);
        SetTitle(name + " (prepare)");
        auto page = std::make_unique<zendra::RootPage>(Host());
        m_pInputEdit = page->NewRootEdit();
        zendra::Job job = MakeJob();
        m_strNewRoot = m_engine.ReadCurrentRoot(job);
        m_strCurrentRoot = job.currentRoot;
        page->ShowRoot(m_strNewRoot);
        TakePage(std::move(page));
        FocusPage();
    } else {
        m_btnNext->setEnabled(false);
        CreateLogPane();
        SetTitle(name +
                 (m_nOperation == kChangeRoot ? " (Final operation) " : " (final operation) "));
        FocusPage();
        RunOperation();
    }
}

CToolsDlg::Step CToolsDlg::NextStep() const {
    if (m_nStep == Step::kChoose && m_nOperation == kChangeRoot) return Step::kPrepare;
    return Step::kRun;
}

CToolsDlg::Step CToolsDlg::PreviousStep() const {
    if (m_nStep == Step::kRun && m_nOperation == kChangeRoot) return Step::kPrepare;
    return Step::kChoose;
}

void CToolsDlg::FocusPage() {
    // What is typed on a page goes to its first control: the operation list, the new root
    // (selected, so that typing replaces it), or the log of a run, which the keys scroll.
    if (m_pOperationCombo) {
        m_pOperationCombo->setFocus(Qt::OtherFocusReason);
    } else if (m_pLog) {
        m_pLog->setFocus(Qt::OtherFocusReason);
    } else if (m_pInputEdit) {
        m_pInputEdit->selectAll();
        m_pInputEdit->setFocus(Qt::OtherFocusReason);
    }
    DefaultFollowsFocus();
}

void CToolsDlg::RunOperation() {
    m_nDone = m_nErrors = 0;
    if (m_nOperation == kChangeRoot) m_nSkipped = 0;
    AppendLog(zendra::texts::StartLine(m_nOperation));

    m_bStop = false;
    m_bScanning = true;
    ScanFolder(m_strFolder);
    const bool stopped = m_bStop;  // only a confirmed stop sets it during the walk
    m_bScanning = false;
    m_bStop = true;

    const bool stopHadFocus = m_pStopButton && focusWidget() == m_pStopButton;
    delete m_pStopButton;
    m_pStopButton = nullptr;
    // The keyboard stays on the page: the focus that was on Stop goes to the log.
    if (stopHadFocus || !focusWidget()) m_pLog->setFocus(Qt::OtherFocusReason);
    DefaultFollowsFocus();

    AppendLog(zendra::texts::Summary(m_nOperation, {m_nDone, m_nSkipped, m_nErrors}, stopped));

    if (m_nOperation == kChangeRoot) m_strCurrentRoot = m_strNewRoot;
    m_btnBack->setEnabled(true);
    m_btnExit->setEnabled(true);
}

bool CToolsDlg::ValidateStep() {
    std::optional<zendra::Refusal> refusal;
    zendra::Job job = MakeJob();
    if (m_nStep == Step::kChoose) {
        m_nOperation = job.operation =
            static_cast<zendra::Operation>(m_pOperationCombo->currentIndex());
        refusal = m_engine.TakeFolder(job, ExpandHome(zendra::EditBytes(m_pInputEdit)));
        m_strFolder = job.folder;
    } else if (m_nStep == Step::kPrepare && m_nOperation == kChangeRoot) {
        refusal = m_engine.TakeNewRoot(job, zendra::EditBytes(m_pInputEdit));
        m_strNewRoot = job.newRoot;
    }
    if (!refusal) return true;
    const zendra::texts::Worded worded = zendra::texts::WordRefusal(*refusal);
    Prompts::Message(this, zendra::BytesText(worded.text), QString::fromStdString(worded.caption),
                     QMessageBox::Critical, QMessageBox::Ok);
    return false;
}

void CToolsDlg::OnNext() {
    if (ValidateStep()) {
        m_nStep = NextStep();
        ShowStep();
    }
}

void CToolsDlg::OnBack() {
    m_nStep = PreviousStep();
    ShowStep();
}

void CToolsDlg::OnStop() {
    if (Prompts::Message(this, QStringLiteral("Abort operation?"), QStringLiteral("request"),
                         QMessageBox::Question,
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        m_bStop = true;
    }
}

void CToolsDlg::OnBrowse() {
    const QString folder =
        Prompts::PickFolder(this, QStringLiteral("Select directory"),
                            PickerStart(ExpandHome(zendra::EditBytes(m_pInputEdit))));
    if (folder.isNull()) return;
    zendra::SetEditBytes(m_pInputEdit, QFile::encodeName(folder).toStdString());
}

void CToolsDlg::OnOperationCloseUp() {
    const int index = m_pOperationCombo->currentIndex();
    if (index < 0 || index > static_cast<int>(kCleanTemporaries)) return;
    m_nOperation = static_cast<zendra::Operation>(index);
    if (const char* description = zendra::OperationDescription(index);
        description && m_pDescription)
        m_pDescription->setText(QString::fromUtf8(description));
}

// ---------------------------------------------------------------------------------------------
// The window

void CToolsDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    const QFont titleFont = *m_pTitleFont;
    painter.setFont(titleFont);

    // Header band: white inside a black one-pixel frame.
    painter.fillRect(QRect(r.left(), r.top(), r.width(), kHeaderHeight), Qt::white);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(r.left(), r.top(), r.width() - 1, kHeaderHeight - 1));

    // Title, right-aligned 10 pixels from the right edge, centred vertically, on white.
    const QString title = QString::fromUtf8(m_strTitle);
    if (!title.isEmpty()) {
        const QFontMetrics metrics(titleFont, this);
        const int w = metrics.horizontalAdvance(title);
        const int h = metrics.height();
        const int x = r.right() + 1 - w - 10;
        const int y = (r.top() + kHeaderHeight) / 2 - h / 2;
        painter.fillRect(QRect(x, y, w, h), Qt::white);
        painter.drawText(QPoint(x, y + metrics.ascent()), title);
    }

    // The picture's cell, drawn over the title where they meet. A screen of more than one device
    // pixel per pixel gets the picture drawn at twice the size, in the same place.
    painter.fillRect(QRect(6, 6, 90, 70), Qt::white);
    const bool dense = painter.device()->devicePixelRatio() > 1.0;
    QPixmap picture(QString::fromLatin1(dense ? kHeaderBitmap2xPath : kHeaderBitmapPath));
    if (!picture.isNull()) {
        if (dense) picture.setDevicePixelRatio(2.0);
        const qreal ratio = picture.devicePixelRatio();
        painter.drawPixmap(QPoint(6, 6), picture,
                           QRect(0, 0, qRound(90 * ratio), qRound(70 * ratio)));
    }

    // Bottom band: gray, a black line along its top row.
    const int bandTop = r.bottom() + 1 - kBottomBandHeight;
    painter.fillRect(QRect(r.left(), bandTop, r.width(), kBottomBandHeight), QColor(128, 128, 128));
    painter.drawLine(r.left(), bandTop, r.right(), bandTop);
}

void CToolsDlg::contextMenuEvent(QContextMenuEvent* event) {
    if (event->pos().y() < kHeaderHeight && m_pSystemMenu) {
        m_pSystemMenu->popup(event->globalPos());
        event->accept();
        return;
    }
    QDialog::contextMenuEvent(event);
}

void CToolsDlg::OnAbout() {
    Prompts::Message(this,
                     QStringLiteral("ZendraDUZozova ") + QString::fromLatin1(zendra::kVersion) +
                         QStringLiteral("\n\nChanges the server binding (CVSROOT) of a CVS "
                                        "working copy and cleans it of temporary files."),
                     QStringLiteral("About ZendraDUZozova"), QMessageBox::Information,
                     QMessageBox::Ok);
}

void CToolsDlg::OnExit() {
    OnClose();
}

void CToolsDlg::OnClose() {
    // Never while a walk runs, even once a stop is confirmed and it is winding down.
    if (!m_bStop || m_bScanning) return;
    if (Prompts::Message(this, QStringLiteral("Quit CVS tools?"), QStringLiteral("Request"),
                         QMessageBox::Question,
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        done(QDialog::Accepted);
    }
}

void CToolsDlg::closeEvent(QCloseEvent* event) {
    // The window goes, if at all, through done(): never through the close event itself.
    event->ignore();
    OnClose();
}

void CToolsDlg::reject() {
    // Escape would hide the window while the walk goes on deleting and rewriting.
    if (!m_bStop || m_bScanning) return;
    QDialog::reject();
}

// As on the platform the wizard was made for, a push button that has the focus is the default
// one while it has it, so that Enter presses it as Space does; with the focus anywhere else,
// Enter presses "Next >>".
void CToolsDlg::DefaultFollowsFocus() {
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (!button || button->window() != this) button = m_btnNext;
    if (button && !button->isDefault()) button->setDefault(true);
}

// ---------------------------------------------------------------------------------------------
// Runs

zendra::Job CToolsDlg::MakeJob() const {
    return {m_nOperation, m_strFolder, m_strCurrentRoot, m_strNewRoot, m_nJobs};
}

void CToolsDlg::ScanFolder(std::string path) {
    if (m_bStop) return;
    zendra::Job job = MakeJob();
    job.folder = std::move(path);
    m_engine.Run(job, *this);
}

void CToolsDlg::RewriteRootFile(std::string path) {
    m_engine.RewriteRootFile(MakeJob(), path, *this);
}

std::string CToolsDlg::ReadFirstLine(std::string path) {
    return m_engine.ReadFirstLine(path);
}

bool CToolsDlg::WriteText(std::string path, std::string text) {
    return m_engine.WriteText(path, text);
}

void CToolsDlg::OnFolder(std::string_view path) {
    m_line.clear();
    zendra::texts::AppendFolderLine(m_line, path);
    AppendLog(m_line);
}

void CToolsDlg::OnVerdict(zendra::Verdict verdict, std::string_view path, const std::error_code&) {
    // Counted as told, so that the counters follow the run.
    if (verdict == zendra::Verdict::kError) {
        ++m_nErrors;
    } else {
        ++(verdict == zendra::Verdict::kSkipped ? m_nSkipped : m_nDone);
    }
    m_line.clear();
    zendra::texts::AppendVerdictLine(m_line, verdict, path);
    AppendLog(m_line);
}

bool CToolsDlg::ShouldStop() {
    PumpEvents();  // whatever runs here may set m_bStop
    return m_bStop;
}

void CToolsDlg::AppendLog(std::string_view text) {
    if (m_pLog) m_pLog->appendText(text);
}

void CToolsDlg::PumpEvents() {
    // Called for every entry of a walk: looking at the clock is all it costs most of the time.
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextPump) return;
    // Painting included: the log written so far shows, the Stop button answers.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_nextPump = std::chrono::steady_clock::now() + kPumpInterval;
}
