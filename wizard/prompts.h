// The wizard's modal questions (message boxes and the folder picker) pass through here, so that
// tests can answer them without running a real modal loop.
#pragma once

#include <QMessageBox>
#include <QString>

#include <deque>
#include <vector>

class QWidget;

namespace zendra {

class Prompts {
public:
    // What a message box showed, as kept for tests.
    struct Shown {
        QString text;
        QString caption;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    // Shows a modal message box owned by parent; returns the button chosen.
    static QMessageBox::StandardButton Message(QWidget* parent, const QString& text,
                                               const QString& caption, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons);

    // Shows the folder picker; a null string when cancelled.
    static QString PickFolder(QWidget* parent, const QString& title,
                              const QString& start = QString());

    // Test seam: queued answers are used, in order, instead of showing anything.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    // A null string answers the folder picker as if cancelled.
    static void setNextFolder(const QString& folder);
    // Every message box asked for since the last reset, shown or answered from the queue.
    static const std::vector<Shown>& shown();
    static void reset();
};

}  // namespace zendra
