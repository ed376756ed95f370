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

using zendra::Prompts;

namespace {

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

CToolsDlg::CToolsDlg(QWidget* pParent, zendra::Disk* disk, zendra::WizardCore::TurnHook onTurn)
    : QDialog(pParent), m_core(*this, disk, std::move(onTurn)) {
    // Every size drawn for itself, so that a high-density screen gets sharp pixels too.
    m_hIcon.addFile(QString::fromLatin1(kIcon256Path), QSize(256, 256));
    m_hIcon.addFile(QString::fromLatin1(kIcon48Path), QSize(48, 48));
    m_hIcon.addFile(QString::fromLatin1(kIcon32Path), QSize(32, 32));
    m_hIcon.addFile(QString::fromLatin1(kIcon16Path), QSize(16, 16));
    m_pTitleFont = MakeFont(kTitleFontPixels, QFont::Bold);
    m_pTextFont = MakeFont(kTextFontPixels, QFont::Normal);
}

CToolsDlg::~CToolsDlg() {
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

    connect(m_pTemplate->ctl1002, &QPushButton::clicked, this, [this] { m_core.OnClose(); });
    connect(m_pTemplate->ctl1006, &QPushButton::clicked, this, [this] { m_core.OnBack(); });
    connect(m_pTemplate->ctl1007, &QPushButton::clicked, this, [this] { m_core.OnNext(Input()); });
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
    m_core.ShowStep();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The pages

zendra::PageHost CToolsDlg::Host() {
    return {this, m_pTextFont.get(), &m_nNextCtrlId, {m_btnBack, m_btnNext, m_btnExit}};
}

void CToolsDlg::TakePage(std::unique_ptr<zendra::Page> page) {
    m_page = std::move(page);
    m_pageControls = m_page->List();
}

void CToolsDlg::DestroyPageControls() {
    if (!m_page) return;
    m_page.reset();
    m_pageControls.clear();
    m_pOperationCombo = nullptr;
    m_pDescription = nullptr;
    m_pInputEdit = nullptr;
    m_pLog = nullptr;
    m_pStopButton = nullptr;
    DefaultFollowsFocus();
}

void CToolsDlg::ShowPage(const zendra::PageValues& values) {
    DestroyPageControls();
    m_strTitle = values.title;
    update();  // the title
    switch (values.page) {
        case zendra::WizardPage::kOperation: {
            auto page = std::make_unique<zendra::OperationPage>(Host(), values.operations,
                                                                values.operation, values.folder);
            m_pOperationCombo = page->OperationList();
            m_pDescription = page->Description();
            m_pInputEdit = page->FolderEdit();
            connect(page.get(), &zendra::OperationPage::operationChosen, this,
                    [this] { m_core.OnOperationCloseUp(m_pOperationCombo->currentIndex()); });
            connect(page.get(), &zendra::OperationPage::browseClicked, this,
                    [this] { m_core.OnBrowse(zendra::EditBytes(m_pInputEdit)); });
            TakePage(std::move(page));
            break;
        }
        case zendra::WizardPage::kRoot: {
            auto page = std::make_unique<zendra::RootPage>(Host());
            m_pInputEdit = page->NewRootEdit();
            page->ShowRoots(values.currentRoot, values.newRoot);
            TakePage(std::move(page));
            break;
        }
        case zendra::WizardPage::kRun: {
            auto page = std::make_unique<zendra::RunPage>(Host());
            m_pLog = page->Log();
            m_pStopButton = page->StopButton();
            connect(page.get(), &zendra::RunPage::stopClicked, this, [this] { m_core.OnStop(); });
            TakePage(std::move(page));
            break;
        }
    }
    FocusPage();
}

void CToolsDlg::SetButtons(const zendra::ButtonStates& states) {
    m_btnBack->setEnabled(states.back);
    m_btnNext->setEnabled(states.next);
    m_btnExit->setEnabled(states.exit);
    if (states.stop || !m_pStopButton) return;
    const bool stopHadFocus = focusWidget() == m_pStopButton;
    delete m_pStopButton;
    m_pStopButton = nullptr;
    // The keyboard stays on the page: the focus that was on Stop goes to the log.
    if ((stopHadFocus || !focusWidget()) && m_pLog) m_pLog->setFocus(Qt::OtherFocusReason);
    DefaultFollowsFocus();
}

void CToolsDlg::ShowDescription(const std::string& text) {
    if (m_pDescription) m_pDescription->setText(QString::fromUtf8(text));
}

void CToolsDlg::SetInputText(const std::string& text) {
    if (m_pInputEdit) zendra::SetEditBytes(m_pInputEdit, text);
}

zendra::PageInput CToolsDlg::Input() const {
    zendra::PageInput input;
    if (m_pOperationCombo) input.operation = m_pOperationCombo->currentIndex();
    if (m_pInputEdit) input.text = zendra::EditBytes(m_pInputEdit);
    return input;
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

// ---------------------------------------------------------------------------------------------
// Questions, messages, the picker, the log

bool CToolsDlg::Ask(const std::string& text, const std::string& caption) {
    return Prompts::Message(this, QString::fromUtf8(text), QString::fromUtf8(caption),
                            QMessageBox::Question,
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CToolsDlg::TellError(const std::string& text, const std::string& caption) {
    Prompts::Message(this, zendra::BytesText(text), QString::fromUtf8(caption),
                     QMessageBox::Critical, QMessageBox::Ok);
}

std::optional<std::string> CToolsDlg::PickFolder(const std::string& title,
                                                 const std::string& start) {
    const QString folder = Prompts::PickFolder(this, QString::fromUtf8(title), PickerStart(start));
    if (folder.isNull()) return std::nullopt;
    return QFile::encodeName(folder).toStdString();
}

void CToolsDlg::AppendLog(std::string_view lines) {
    if (m_pLog) m_pLog->appendText(lines);
}

void CToolsDlg::RunChanged(bool) {}

void CToolsDlg::Close(zendra::WizardEnd how) {
    if (how == zendra::WizardEnd::kQuit) {
        done(QDialog::Accepted);
    } else {
        QDialog::reject();
    }
}

void CToolsDlg::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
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

void CToolsDlg::closeEvent(QCloseEvent* event) {
    // The window goes, if at all, through done(): never through the close event itself.
    event->ignore();
    m_core.OnClose();
}

void CToolsDlg::reject() {
    m_core.OnEscape();
}

// A push button that has the focus is the default one while it has it, so that Enter presses it
// as Space does; with the focus anywhere else, Enter presses "Next >>".
void CToolsDlg::DefaultFollowsFocus() {
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (!button || button->window() != this) button = m_btnNext;
    if (button && !button->isDefault()) button->setDefault(true);
}
