#include "tools_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "log_view.h"
#include "ui_ZendraDUZozova.h"

using namespace std::chrono_literals;

namespace {

// How often a running walk lets the window handle its events.
constexpr auto kPumpInterval = 10ms;

QFont* MakeFont(int pixelSize, QFont::Weight weight) {
    auto* font = new QFont(QStringLiteral("DejaVu Sans"));
    font->setStyleHint(QFont::SansSerif);
    font->setPixelSize(pixelSize);
    font->setWeight(weight);
    return font;
}

}  // namespace

CToolsDlg::CToolsDlg(QWidget* pParent, zendra::Disk* disk)
    : QDialog(pParent), zendra::CToolsCore(disk) {
    m_hIcon.addFile(QStringLiteral(":/icon-32.png"), QSize(32, 32));
    m_hIcon.addFile(QStringLiteral(":/icon-16.png"), QSize(16, 16));
    m_pTitleFont = MakeFont(12, QFont::Bold);
    m_pTextFont = MakeFont(11, QFont::Normal);
    m_bStop = true;
}

CToolsDlg::~CToolsDlg() {
    delete m_pTitleFont;
    delete m_pTextFont;
    for (QWidget* control : m_pageControls)
        delete control;
    m_pageControls.clear();
}

void CToolsDlg::Create() {
    if (m_pTemplate)
        return;
    m_pTemplate = std::make_unique<Ui::ZendraDUZozova>();
    m_pTemplate->setupUi(this);
    setFixedSize(size());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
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
    setWindowIcon(m_hIcon);
    m_bStop = true;
    return true;
}

void CToolsDlg::AppendLog(std::string_view text) {
    if (m_pLog)
        m_pLog->appendText(text);
}

void CToolsDlg::PumpEvents() {
    // Called for every entry of a walk: looking at the clock is all it costs most of the time.
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextPump)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_nextPump = std::chrono::steady_clock::now() + kPumpInterval;
}
