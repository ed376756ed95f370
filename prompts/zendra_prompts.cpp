#include "zendra_prompts.h"

#include <QDir>
#include <QFileDialog>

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

// Records a picker asked for; true, with the answer, when one was queued for it.
bool Answered(std::deque<QString>& queued, const QString& title, const QString& start,
              QString& answer) {
    Queue& q = queue();
    q.pickerTitles.push_back(title);
    q.pickerStarts.push_back(start);
    if (queued.empty()) return false;
    answer = queued.front();
    queued.pop_front();
    return true;
}

QString StartOrHome(const QString& start) {
    return start.isEmpty() ? QDir::homePath() : start;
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
    if (g_unattended) return QMessageBox::NoButton;
    QMessageBox box(icon, caption, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString Prompts::PickFolder(QWidget* parent, const QString& title, const QString& start) {
    QString folder;
    if (Answered(queue().folders, title, start, folder)) return folder;
    if (g_unattended) return QString();
    folder = QFileDialog::getExistingDirectory(parent, title, StartOrHome(start));
    return folder.isEmpty() ? QString() : folder;
}

QString Prompts::PickFile(QWidget* parent, const QString& title, const QString& start) {
    QString file;
    if (Answered(queue().files, title, start, file)) return file;
    if (g_unattended) return QString();
    file = QFileDialog::getOpenFileName(parent, title, StartOrHome(start));
    return file.isEmpty() ? QString() : file;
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
    queue() = Queue();
}

}  // namespace zendra
