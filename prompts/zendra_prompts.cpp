/*
 * Routes every modal prompt through one process-wide Queue, so that tests can load answers
 * beforehand and read back what was asked. Each prompt first records itself (a message box's
 * fields, or a picker's title and start). It then takes the front queued answer of its own kind;
 * failing that, it gives a cancel value in unattended mode, or else shows the real Qt dialog.
 * Answers are consumed first in, first out, in a separate queue for each kind.
 */
#include "zendra_prompts.h"

#include <QDir>
#include <QFileDialog>

#include <functional>

namespace zendra {
namespace {

struct Queue {
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> folders;
    std::deque<QString> files;
    std::vector<Prompts::Shown> shown;
    std::vector<QString> pickerTitles;
    std::vector<QString> pickerStarts;
};

Queue& queue() {
    static Queue q;
    return q;
}

bool g_unattended = false;

// Records a picker asked for, then answers it from the queue, else (unattended) as if
// cancelled, else by showing it; a null string when cancelled.
QString Pick(std::deque<QString>& queued, const QString& title, const QString& start,
             const std::function<QString(const QString& startOrHome)>& show) {
    Queue& q = queue();
    // Recorded before the queue is consulted, so every picker asked for is listed, answered or
    // not. An empty start is kept as empty, not as the home folder used when the dialog is shown.
    q.pickerTitles.push_back(title);
    q.pickerStarts.push_back(start);
    if (!queued.empty()) {
        QString answer = queued.front();
        queued.pop_front();
        return answer;
    }
    if (g_unattended) return QString();
    const QString picked = show(start.isEmpty() ? QDir::homePath() : start);
    // An empty result from the dialog (a cancel) becomes a null QString, the same value a queued
    // null answer gives.
    return picked.isEmpty() ? QString() : picked;
}

}  // namespace

QMessageBox::StandardButton Prompts::Message(QWidget* parent, const QString& text,
                                             const QString& caption, QMessageBox::Icon icon,
                                             QMessageBox::StandardButtons buttons) {
    Queue& q = queue();
    q.shown.push_back({text, caption, icon, buttons});
    if (!q.answers.empty()) {
        const QMessageBox::StandardButton answer = q.answers.front();
        q.answers.pop_front();
        return answer;
    }
    // NoButton is returned because no button was chosen.
    if (g_unattended) return QMessageBox::NoButton;
    QMessageBox box(icon, caption, text, buttons, parent);
    // exec() returns the value of the button that closed the box, hence the cast.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString Prompts::PickFolder(QWidget* parent, const QString& title, const QString& start) {
    return Pick(queue().folders, title, start, [&](const QString& from) {
        return QFileDialog::getExistingDirectory(parent, title, from);
    });
}

QString Prompts::PickFile(QWidget* parent, const QString& title, const QString& start) {
    return Pick(queue().files, title, start, [&](const QString& from) {
        return QFileDialog::getOpenFileName(parent, title, from);
    });
}

void Prompts::setNextAnswer(QMessageBox::StandardButton answer) {
    queue().answers.push_back(answer);
}

void Prompts::setNextFolder(const QString& folder) {
    queue().folders.push_back(folder);
}

void Prompts::setNextFile(const QString& file) {
    queue().files.push_back(file);
}

const std::vector<Prompts::Shown>& Prompts::shown() {
    return queue().shown;
}

const std::vector<QString>& Prompts::pickerTitles() {
    return queue().pickerTitles;
}

const std::vector<QString>& Prompts::pickerStarts() {
    return queue().pickerStarts;
}

void Prompts::setUnattended(bool unattended) {
    g_unattended = unattended;
}

void Prompts::reset() {
    // Assigning a fresh Queue clears the answers and the records together. References already
    // returned by shown() and the picker getters stay valid and now see empty vectors.
    queue() = Queue();
}

}  // namespace zendra
