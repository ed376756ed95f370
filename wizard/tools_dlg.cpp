#include "tools_dlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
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

#include "log_view.h"
#include "res/resource.h"
#include "ui_ZendraDUZozova.h"
#include "zendra_prompts.h"

using namespace std::chrono_literals;
using zendra::Prompts;

namespace {

// How often a running walk lets the window handle its events.
constexpr auto kPumpInterval = 25ms;

// Pixel sizes of the two fonts: legible, and every text fits its fixed rectangle.
constexpr int kTitleFontPixels = 11;
constexpr int kTextFontPixels = 10;

// Height of the operation list's selection field; the list itself drops down below it.
constexpr int kComboFieldHeight = 22;

const char* const kDescriptions[] = {
    "    This operation allows to change server bindings of working copy of files. The program "
    "will recursively scan and replace content of /cvs/root files containing CVSROOT. \n    "
    "Changing some parts of CVSROOT you can change username, protocol, server address and path.",
    "    Deleting some unnecessary temporary files you can gain some space on you local file "
    "system. Such temporary files can appears during certain CVS operations like merge or "
    "updating.\n",
};

QFont* MakeFont(int pixelSize, QFont::Weight weight) {
    auto* font = new QFont(QStringLiteral("DejaVu Sans"));
    font->setStyleHint(QFont::SansSerif);
    font->setPixelSize(pixelSize);
    font->setWeight(weight);
    return font;
}

// White space, as the C library's isspace has it in the "C" locale.
constexpr char kWhiteSpace[] = " \t\n\r\v\f";

// Roots and folder names are bytes, and need not be UTF-8. SetEditBytes and EditBytes are the
// one place where such bytes become the text of an edit and back, without loss: valid UTF-8 is
// shown as such; anything else one character per byte (Latin-1), noted on the edit, so that
// every character the user leaves alone goes back as the very byte it came from. A character
// typed beyond Latin-1 into such an edit goes back in UTF-8.
constexpr char kShownAsLatin1[] = "zendraShownAsLatin1";

bool IsUtf8(std::string_view bytes) {
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    return QString::fromUtf8(raw).toUtf8() == raw;
}

// The text that shows bytes; latin1 tells how it was made.
QString BytesText(std::string_view bytes, bool* latin1 = nullptr) {
    const bool asLatin1 = !IsUtf8(bytes);
    if (latin1) *latin1 = asLatin1;
    const auto size = qsizetype(bytes.size());
    return asLatin1 ? QString::fromLatin1(bytes.data(), size)
                    : QString::fromUtf8(bytes.data(), size);
}

void SetEditBytes(QLineEdit* edit, std::string_view bytes) {
    bool latin1 = false;
    edit->setText(BytesText(bytes, &latin1));
    edit->setProperty(kShownAsLatin1, latin1);
}

std::string EditBytes(const QLineEdit* edit) {
    const QString text = edit->text();
    if (!edit->property(kShownAsLatin1).toBool()) return text.toUtf8().toStdString();
    std::string bytes;
    for (const char32_t c : text.toUcs4()) {
        if (c <= 0xFF) {
            bytes += static_cast<char>(c);
        } else {
            bytes += QString::fromUcs4(&c, 1).toUtf8().toStdString();
        }
    }
    return bytes;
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
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop;
    return QDir::homePath();
}

// The operation list. Tells of the closing of its drop-down list, not of a change of selection:
// arrow keys on the closed list change the selection in silence.
class OperationCombo : public QComboBox {
public:
    OperationCombo(QWidget* parent, std::function<void()> onCloseUp)
        : QComboBox(parent), m_onCloseUp(std::move(onCloseUp)) {}

    void showPopup() override {
        QComboBox::showPopup();
        QWidget* popup = view()->window();
        if (popup != window() && popup->isVisible()) {
            popup->removeEventFilter(this);
            popup->installEventFilter(this);
            m_open = true;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && m_open && watched == view()->window()) {
            m_open = false;
            // A click or Return in the list hides it before the selection is set: tell of
            // the closing once that is done.
            QTimer::singleShot(0, this, m_onCloseUp);
        }
        return QComboBox::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onCloseUp;
    bool m_open = false;
};

}  // namespace

CToolsDlg::CToolsDlg(QWidget* pParent, zendra::Disk* disk)
    : QDialog(pParent), zendra::CToolsCore(disk) {
    m_operations.push_back("Change CVSROOT (server binding)");
    m_operations.push_back("Clean unnecessary temporary files");
    m_hIcon.addFile(QString::fromLatin1(kIcon32Path), QSize(32, 32));
    m_hIcon.addFile(QString::fromLatin1(kIcon16Path), QSize(16, 16));
    m_pTitleFont = MakeFont(kTitleFontPixels, QFont::Bold);
    m_pTextFont = MakeFont(kTextFontPixels, QFont::Normal);
    m_bStop = true;
}

CToolsDlg::~CToolsDlg() {
    delete m_pTitleFont;
    m_pTitleFont = nullptr;
    delete m_pTextFont;
    m_pTextFont = nullptr;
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
    if (m_pTextFont) setFont(*m_pTextFont);
    // Centred on the primary screen, whatever screen the pointer is on.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(m_pTemplate->ctl1002, &QPushButton::clicked, this, &CToolsDlg::OnExit);
    connect(m_pTemplate->ctl1006, &QPushButton::clicked, this, &CToolsDlg::OnBack);
    connect(m_pTemplate->ctl1007, &QPushButton::clicked, this, &CToolsDlg::OnNext);
    for (QPushButton* button : {m_pTemplate->ctl1006, m_pTemplate->ctl1007, m_pTemplate->ctl1002})
        WatchFocus(button);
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
    m_pSystemMenu->addAction(tr("Mi&nimize"), this, &QWidget::showMinimized);
    m_pSystemMenu->addAction(tr("&Close\tAlt+F4"), this, &QWidget::close);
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
// Pages

void CToolsDlg::PlaceControl(QWidget* control, int id, int x, int y, int w, int h) {
    control->setObjectName(QStringLiteral("ctl%1").arg(id));
    control->setFont(m_pTextFont ? *m_pTextFont : QFont());
    control->setGeometry(x, y, w, h);
    control->show();
}

QLabel* CToolsDlg::MakeLabel(const char* text, int x, int y, int w, int h) {
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setText(QString::fromUtf8(text));
    PlaceControl(label, m_nNextCtrlId++, x, y, w, h);
    return label;
}

QLineEdit* CToolsDlg::MakeEdit(bool readOnly, int x, int y, int w, int h) {
    auto* edit = new QLineEdit(this);
    edit->setReadOnly(readOnly);
    edit->setFocusPolicy(Qt::ClickFocus);
    PlaceControl(edit, m_nNextCtrlId++, x, y, w, h);
    return edit;
}

void CToolsDlg::BuildOperationPage() {
    auto* combo = new OperationCombo(this, [this] { OnOperationCloseUp(); });
    m_pOperationCombo = combo;
    PlaceControl(combo, kIdOperationCombo, 10, 100, 200, kComboFieldHeight);
    for (const std::string& name : m_operations)
        combo->addItem(QString::fromUtf8(name));
    combo->setCurrentIndex(m_nOperation);

    m_pDescription = MakeLabel("", 10, 130, 400, 70);
    OnOperationCloseUp();

    QLabel* folderLabel =
        MakeLabel("Choose root folder managed by CVS for processing.", 10, 220, 400, 20);

    m_pInputEdit = new QLineEdit(this);
    m_pInputEdit->setFocusPolicy(Qt::ClickFocus);
    SetEditBytes(m_pInputEdit, m_strFolder);
    PlaceControl(m_pInputEdit, m_nNextCtrlId++, 10, 235, 400, 20);

    m_pBrowseButton = new QPushButton(QStringLiteral("Browse"), this);
    m_pBrowseButton->setAutoDefault(false);
    m_pBrowseButton->setFocusPolicy(Qt::ClickFocus);
    PlaceControl(m_pBrowseButton, kIdBrowse, 415, 235, 60, 20);
    connect(m_pBrowseButton, &QPushButton::clicked, this, &CToolsDlg::OnBrowse);
    WatchFocus(m_pBrowseButton);

    m_pageControls = {m_pOperationCombo, m_pDescription, folderLabel, m_pInputEdit,
                      m_pBrowseButton};
}

void CToolsDlg::BuildRootPage() {
    QLabel* currentLabel = MakeLabel("Current CVSROOT: ", 10, 105, 180, 20);
    QLineEdit* currentEdit = MakeEdit(true, 105, 100, 360, 20);
    QLabel* newLabel = MakeLabel("New CVSROOT: ", 10, 135, 180, 20);
    m_pInputEdit = MakeEdit(false, 105, 130, 360, 20);
    m_pInputEdit->setMaxLength(kMaxNewRootChars);
    m_pageControls = {currentLabel, currentEdit, m_pInputEdit, newLabel};
}

void CToolsDlg::DestroyPageControls() {
    if (m_pageControls.empty()) return;
    for (QWidget* control : m_pageControls)
        delete control;
    m_pageControls.clear();
    DefaultFollowsFocus();
}

void CToolsDlg::CreateLogPane() {
    m_btnBack->setEnabled(false);
    m_btnExit->setEnabled(false);

    m_pLog = new zendra::LogView(this);
    m_pLog->setFocusPolicy(Qt::ClickFocus);
    m_pLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PlaceControl(m_pLog, m_nNextCtrlId++, 0, 79, 480, 200);
    m_pageControls.push_back(m_pLog);

    m_pStopButton = new QPushButton(QStringLiteral("Stop"), this);
    m_pStopButton->setAutoDefault(false);
    m_pStopButton->setFocusPolicy(Qt::ClickFocus);
    PlaceControl(m_pStopButton, kIdStop, 10, 291, 70, 23);
    connect(m_pStopButton, &QPushButton::clicked, this, &CToolsDlg::OnStop);
    WatchFocus(m_pStopButton);
}

// ---------------------------------------------------------------------------------------------
// Steps and navigation

void CToolsDlg::SetTitle(std::string title) {
    m_strTitle = std::move(title);
    update();
}

void CToolsDlg::ShowStep() {
    DestroyPageControls();
    if (m_nStep == 0) {
        m_btnBack->setEnabled(false);
        m_btnNext->setEnabled(true);
        SetTitle("Choose operation");
        BuildOperationPage();
    } else if (m_nStep == 1) {
        const std::string name = m_operations[m_nOperation];
        if (m_nOperation == 0) {
            m_btnBack->setEnabled(true);
            m_btnNext->setEnabled(true);
            SetTitle(name + " (prepare)");
            BuildRootPage();
            m_strNewRoot = ReadCurrentRoot();
            SetEditBytes(static_cast<QLineEdit*>(m_pageControls[1]), m_strNewRoot);
            // A root longer than the edit takes is shown whole all the same.
            m_pInputEdit->setMaxLength(
                std::max<int>(kMaxNewRootChars, BytesText(m_strNewRoot).size()));
            SetEditBytes(m_pInputEdit, m_strNewRoot);
        } else {
            m_btnNext->setEnabled(false);
            CreateLogPane();
            SetTitle(name + " (final operation) ");
            RunOperation(false);
        }
    } else if (m_nStep == 2) {
        m_btnNext->setEnabled(false);
        SetTitle(m_operations[m_nOperation] + " (Final operation) ");
        CreateLogPane();
        RunOperation(true);
    }
}

void CToolsDlg::RunOperation(bool changeRoot) {
    ResetCounters();
    AppendLog(StartLine());

    m_bStop = false;
    m_bScanning = true;
    ScanFolder(m_strFolder);
    m_bScanning = false;
    m_bStop = true;

    delete m_pStopButton;
    m_pStopButton = nullptr;
    DefaultFollowsFocus();

    AppendLog(Summary());

    if (changeRoot) m_strCurrentRoot = m_strNewRoot;
    m_btnBack->setEnabled(true);
    m_btnExit->setEnabled(true);
}

bool CToolsDlg::ValidateStep() {
    std::optional<Refusal> refusal;
    if (m_nStep == 0) {
        m_nOperation = m_pOperationCombo->currentIndex();
        refusal = TakeFolder(EditBytes(m_pInputEdit));
    } else if (m_nStep == 1 && m_nOperation == kChangeRoot) {
        refusal = TakeNewRoot(EditBytes(m_pInputEdit));
    }
    if (!refusal) return true;
    Prompts::Message(this, BytesText(refusal->text), QString::fromStdString(refusal->caption),
                     QMessageBox::Critical, QMessageBox::Ok);
    return false;
}

void CToolsDlg::OnNext() {
    if (ValidateStep()) {
        ++m_nStep;
        ShowStep();
    }
}

void CToolsDlg::OnBack() {
    --m_nStep;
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
    const QString folder = Prompts::PickFolder(this, QStringLiteral("Select directory"),
                                               PickerStart(EditBytes(m_pInputEdit)));
    if (folder.isNull()) return;
    SetEditBytes(m_pInputEdit, QFile::encodeName(folder).toStdString());
}

void CToolsDlg::OnOperationCloseUp() {
    m_nOperation = m_pOperationCombo->currentIndex();
    if (m_nOperation >= 0 && m_nOperation < static_cast<int>(std::size(kDescriptions)))
        m_pDescription->setText(QString::fromUtf8(kDescriptions[m_nOperation]));
}

// ---------------------------------------------------------------------------------------------
// The window

void CToolsDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    const QFont titleFont = m_pTitleFont ? *m_pTitleFont : font();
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

    // The picture's cell, drawn over the title where they meet.
    painter.fillRect(QRect(6, 6, 90, 70), Qt::white);
    const QPixmap picture(QString::fromLatin1(kHeaderBitmapPath));
    if (!picture.isNull()) painter.drawPixmap(QPoint(6, 6), picture, QRect(0, 0, 90, 70));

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
                     QStringLiteral("ZendraDUZozova " ZENDRA_VERSION "\n\n"
                                    "Changes the server binding (CVSROOT) of a CVS working copy "
                                    "and cleans it of temporary files."),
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

void CToolsDlg::WatchFocus(QPushButton* button) {
    button->installEventFilter(this);
}

bool CToolsDlg::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        DefaultFollowsFocus();
    }
    return QDialog::eventFilter(watched, event);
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
