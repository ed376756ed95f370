// Plays the user's part for modal windows: each time a new modal widget
// becomes active, the next scripted step gets it.
#pragma once

#include <QDialogButtonBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

namespace zendra::test {

class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget* modal)>;

    explicit ModalDriver(std::vector<Step> steps, QObject* parent = nullptr);

    std::size_t stepsTaken() const { return next_; }
    // Modal widgets that appeared after the script ran out; they are closed.
    int unexpected() const { return unexpected_; }

private:
    void poll();

    QTimer timer_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QPointer<QWidget> current_;
    int unexpected_ = 0;
};

// Clicks the button once control is back in the event loop, so that a step
// never runs a nested modal loop itself.
void clickSoon(QAbstractButton* button);
void clickSoon(QWidget* dialog, QDialogButtonBox::StandardButton which);

// Sets a named child's value; fails the current test if there is no such child.
void setText(QWidget* dialog, const char* name, const QString& text);
QString text(QWidget* dialog, const char* name);

}  // namespace zendra::test
