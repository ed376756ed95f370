// The configuration dialog of the CVS source-control provider.
#pragma once

#include <QDialog>

#include "cvs_settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;

namespace zendra::scc {

// Shows the stored settings and writes them back when the user presses OK.
// OK keeps the dialog open and explains the problem in a warning box when a
// value is not acceptable or the settings cannot be written; nothing is stored
// then.
class CvsConfigDialog : public QDialog {
    Q_OBJECT

public:
    explicit CvsConfigDialog(QSettings& store, QWidget* parent = nullptr);

    // The values currently entered, with surrounding blanks removed.
    CvsSettings enteredSettings() const;

public slots:
    void accept() override;

private slots:
    void browseForProgram();

private:
    void showSettings(const CvsSettings& settings);
    void complain(const QString& text, QWidget* field);

    QSettings& store_;
    QLineEdit* programEdit_;
    QPushButton* browseButton_;
    QLineEdit* rootEdit_;
    QSpinBox* compressionSpin_;
    QCheckBox* readOnlyCheck_;
};

// Runs the dialog modally. Returns 1 when the user confirmed, 0 when cancelled.
int runConfigDialog(QSettings& store, QWidget* parent = nullptr);

}  // namespace zendra::scc
