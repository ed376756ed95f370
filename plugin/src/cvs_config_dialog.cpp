/*
 * Builds the CVS provider's modal settings dialog and runs it. The constructor creates the input
 * widgets, names them for screen readers, lays them out and fills them from the store through
 * loadSettings. OK goes to the overridden accept, which reads the fields with surrounding blanks
 * removed and checks program, root and compression in that order. The settings are stored with
 * saveSettings only when every check passes; a refusal shows a warning, focuses the field at fault
 * and leaves the dialog open. runConfigDialog turns the outcome into the 1 or 0 answer, and the
 * store must outlive the dialog because accept writes to it.
 */
#include "cvs_config_dialog.h"

#include "zendra_prompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zendra::scc {

namespace {

// Built once from the shared caption, so the window title and every refusal box carry the same
// text; the size is passed because a string_view need not end in a null.
const QString kTitle = QString::fromLatin1(kSettingsTitle.data(), qsizetype(kSettingsTitle.size()));

// Where the program picker opens: at the program entered when it is a full path in an existing
// folder, else in /usr/bin.
QString programPickerStart(const QString& entered) {
    // For example, "/opt/cvs/bin/cvs" opens the picker there when /opt/cvs/bin exists, even if the
    // file itself does not. A relative "cvs", or a path in a missing folder, opens it in /usr/bin.
    const QFileInfo info(entered);
    return info.isAbsolute() && info.dir().exists() ? info.absoluteFilePath()
                                                    : QStringLiteral("/usr/bin");
}

void describe(QWidget* widget, const QString& name, const QString& description) {
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

}  // namespace

// Each widget is created with the dialog as parent, so Qt deletes it with the dialog; the member
// pointers own nothing.
CvsConfigDialog::CvsConfigDialog(QSettings& store, QWidget* parent)
    : QDialog(parent),
      store_(store),
      programEdit_(new QLineEdit(this)),
      browseButton_(new QPushButton(QStringLiteral("&Browse..."), this)),
      rootEdit_(new QLineEdit(this)),
      compressionSpin_(new QSpinBox(this)),
      readOnlyCheck_(new QCheckBox(QStringLiteral("Check out files &read-only"), this)) {
    setWindowTitle(kTitle);

    programEdit_->setObjectName(QStringLiteral("programEdit"));
    programEdit_->setToolTip(QStringLiteral("Full path of the cvs executable"));
    browseButton_->setObjectName(QStringLiteral("browseButton"));
    rootEdit_->setObjectName(QStringLiteral("rootEdit"));
    rootEdit_->setPlaceholderText(QStringLiteral(":pserver:user@host:/path/to/repository"));
    compressionSpin_->setObjectName(QStringLiteral("compressionSpin"));
    // The range comes from the shared rules, so the spin box cannot produce a level that
    // checkCompression refuses. The special text replaces the display of 0 because 0 is the
    // minimum.
    compressionSpin_->setRange(kMinCompression, kMaxCompression);
    compressionSpin_->setSpecialValueText(QStringLiteral("0 (off)"));
    compressionSpin_->setToolTip(
        QStringLiteral("gzip level used for network traffic (cvs -z); 0 turns it off"));
    readOnlyCheck_->setObjectName(QStringLiteral("readOnlyCheck"));
    readOnlyCheck_->setToolTip(
        QStringLiteral("New working files are not writable until you run cvs edit"));

    // What a screen reader says of each control: its name, then what it is for.
    describe(this, kTitle,
             QStringLiteral(
                 "Settings of the CVS source-control provider, for every project that uses it"));
    describe(programEdit_, QStringLiteral("CVS program"),
             QStringLiteral("Full path of the cvs executable"));
    describe(browseButton_, QStringLiteral("Browse"),
             QStringLiteral("Choose the cvs program in a file picker"));
    describe(rootEdit_, QStringLiteral("Default CVSROOT"),
             QStringLiteral("The repository address to use by default: an absolute path or "
                            ":method:[user@]host:/path; empty to use the one recorded in each "
                            "working copy"));
    describe(
        compressionSpin_, QStringLiteral("Compression level"),
        QStringLiteral("gzip level from 0 to 9 used for network traffic (cvs -z); 0 turns it off"));
    describe(readOnlyCheck_, QStringLiteral("Check out files read-only"),
             QStringLiteral("New working files are not writable until you run cvs edit"));

    auto* intro = new QLabel(
        QStringLiteral("These settings apply to every project that uses the CVS provider."), this);
    intro->setWordWrap(true);

    auto* programRow = new QHBoxLayout;
    programRow->addWidget(programEdit_, 1);
    programRow->addWidget(browseButton_);

    auto* rootHint = new QLabel(
        QStringLiteral("An absolute path, or :method:[user@]host:/path. Leave it empty to use "
                       "the repository recorded in each working copy."),
        this);
    rootHint->setWordWrap(true);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // Each & marks an Alt shortcut letter; pressing it moves focus to the row's buddy field.
    form->addRow(QStringLiteral("CVS &program:"), programRow);
    form->addRow(QStringLiteral("Default &CVSROOT:"), rootEdit_);
    form->addRow(QString(), rootHint);
    form->addRow(QStringLiteral("Co&mpression level:"), compressionSpin_);
    form->addRow(QString(), readOnlyCheck_);
    // A layout as the field gives the label no buddy, so set it by hand.
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(programRow))) {
        label->setBuddy(programEdit_);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    describe(buttons->button(QDialogButtonBox::Ok), QStringLiteral("OK"),
             QStringLiteral("Check the settings and store them"));
    describe(buttons->button(QDialogButtonBox::Cancel), QStringLiteral("Cancel"),
             QStringLiteral("Close the settings without storing them"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CvsConfigDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CvsConfigDialog::reject);
    connect(browseButton_, &QPushButton::clicked, this, &CvsConfigDialog::browseForProgram);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(480);

    // Fields start from loadSettings, so a stored value that fails its check appears as its
    // default rather than as stored.
    showSettings(loadSettings(store_));
}

CvsSettings CvsConfigDialog::enteredSettings() const {
    CvsSettings settings;
    // Surrounding blanks are removed here, so the checks and the store both see " /usr/bin/cvs "
    // as "/usr/bin/cvs".
    settings.cvsProgram = programEdit_->text().trimmed();
    settings.cvsRoot = rootEdit_->text().trimmed();
    settings.compression = compressionSpin_->value();
    settings.readOnlyCheckout = readOnlyCheck_->isChecked();
    return settings;
}

void CvsConfigDialog::accept() {
    const CvsSettings settings = enteredSettings();
    // Checks stop at the first problem, so each press of OK shows at most one warning, and nothing
    // is written until all of them pass.
    if (const auto problem = checkCvsProgram(settings.cvsProgram)) {
        complain(*problem, programEdit_);
        return;
    }
    if (const auto problem = checkCvsRoot(settings.cvsRoot)) {
        complain(*problem, rootEdit_);
        return;
    }
    if (const auto problem = checkCompression(settings.compression)) {
        complain(*problem, compressionSpin_);
        return;
    }
    // A failed write has no single field to blame, so nullptr leaves the focus where it is.
    if (!saveSettings(store_, settings)) {
        complain(QStringLiteral("The settings could not be saved to %1. Check that this file "
                                "and its folder can be written.")
                     .arg(store_.fileName()),
                 nullptr);
        return;
    }
    // Reached only after a successful save; the Accepted result becomes 1 in runConfigDialog.
    QDialog::accept();
}

void CvsConfigDialog::browseForProgram() {
    const QString chosen = Prompts::PickFile(this, QStringLiteral("Choose the cvs Program"),
                                             programPickerStart(programEdit_->text().trimmed()));
    // An empty result means the picker was cancelled, so the entered text is kept.
    if (!chosen.isEmpty()) {
        programEdit_->setText(chosen);
    }
}

void CvsConfigDialog::showSettings(const CvsSettings& settings) {
    programEdit_->setText(settings.cvsProgram);
    rootEdit_->setText(settings.cvsRoot);
    compressionSpin_->setValue(settings.compression);
    readOnlyCheck_->setChecked(settings.readOnlyCheckout);
}

// Focus moves only after the box closes. A line edit also gets its text selected, so typing
// replaces it, while the spin box only receives focus.
void CvsConfigDialog::complain(const QString& text, QWidget* field) {
    Prompts::Message(this, text, kTitle, QMessageBox::Warning, QMessageBox::Ok);
    if (field != nullptr) {
        field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) {
            edit->selectAll();
        }
    }
}

// The dialog lives on the stack for a single modal exec. Any result other than Accepted, including
// closing the window, gives 0.
int runConfigDialog(QSettings& store, QWidget* parent) {
    CvsConfigDialog dialog(store, parent);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace zendra::scc
