// Every message box and file chooser the plug-in shows goes through Prompts,
// so that tests can answer them without running a modal loop.
#ifndef ZENDRA_PLUGIN_PROMPTS_H
#define ZENDRA_PLUGIN_PROMPTS_H

#include <QString>

class QWidget;

namespace zendra::scc {

class Prompts {
public:
    virtual ~Prompts() = default;

    // Tells the user that something cannot be done and waits for acknowledgement.
    virtual void warn(QWidget* parent, const QString& title, const QString& text) = 0;

    // Lets the user pick the cvs program. Returns the chosen path, or an empty
    // string when the user cancelled.
    virtual QString chooseProgram(QWidget* parent, const QString& current) = 0;
};

// The real thing: QMessageBox and QFileDialog.
class WidgetPrompts final : public Prompts {
public:
    void warn(QWidget* parent, const QString& title, const QString& text) override;
    QString chooseProgram(QWidget* parent, const QString& current) override;
};

}  // namespace zendra::scc

#endif  // ZENDRA_PLUGIN_PROMPTS_H
