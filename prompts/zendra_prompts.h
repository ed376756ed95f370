// Every modal question the programs ask (message boxes, the folder picker, the file picker) passes
// through here, so that tests can answer them without running a real modal loop: they queue the
// answers beforehand and read back what was asked.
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

    // Shows the folder picker, starting in start or, when start is empty, in the user's home
    // folder; a null string when cancelled.
    static QString PickFolder(QWidget* parent, const QString& title,
                              const QString& start = QString());

    // Shows the picker of an existing file, starting at start (a file or a folder) or, when start
    // is empty, in the user's home folder; a null string when cancelled.
    static QString PickFile(QWidget* parent, const QString& title,
                            const QString& start = QString());

    // Test seam: queued answers are used, in order, instead of showing anything.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    // A null string answers the folder picker as if cancelled.
    static void setNextFolder(const QString& folder);
    // A null string answers the file picker as if cancelled.
    static void setNextFile(const QString& file);
    // Every message box asked for since the last reset, shown or answered from the queue.
    static const std::vector<Shown>& shown();
    // The title of every picker (folder or file) asked for since the last reset.
    static const std::vector<QString>& pickerTitles();
    // The start of every picker (folder or file) asked for since the last reset, as asked for.
    static const std::vector<QString>& pickerStarts();
    // Unattended (tests): with no queued answer, a message box answers NoButton and a picker is
    // cancelled, instead of waiting for a user who is not there.
    static void setUnattended(bool unattended);
    // Clears the queues and the records (not the unattended mode).
    static void reset();
};

}  // namespace zendra
