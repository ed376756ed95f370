// A face of the wizard that records what the core tells it, answers its questions from a script,
// and runs what the core posts when the test lets it, on the test's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "wizard_face.h"

namespace zendra::test {

class RecordingFace : public WizardFace {
public:
    // The last of each.
    PageValues page;
    ButtonStates buttons;
    std::string description;
    std::string input;  // what SetInputText put in the text edit
    // Every question and error as "text|caption", in order.
    std::vector<std::string> asked;
    std::vector<std::string> errors;
    std::string log;
    int batches = 0;  // calls of AppendLog
    int pages = 0;    // calls of ShowPage
    std::optional<WizardEnd> closed;
    // The answers to the next questions, Yes for true; No when none is left.
    std::deque<bool> answers;
    // Runs while a question is open, before it is answered.
    std::function<void()> whileAsked;
    // What the picker gives, and where it was opened.
    std::optional<std::string> picked;
    std::string pickerStart;

    void ShowPage(const PageValues& values) override {
        page = values;
        description.clear();
        ++pages;
    }
    void SetButtons(const ButtonStates& states) override { buttons = states; }
    void ShowDescription(const std::string& text) override { description = text; }
    void SetInputText(const std::string& text) override { input = text; }
    bool Ask(const std::string& text, const std::string& caption) override {
        asked.push_back(text + "|" + caption);
        if (whileAsked) whileAsked();
        if (answers.empty()) return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void TellError(const std::string& text, const std::string& caption) override {
        errors.push_back(text + "|" + caption);
    }
    std::optional<std::string> PickFolder(const std::string&, const std::string& start) override {
        pickerStart = start;
        return picked;
    }
    void AppendLog(std::string_view lines) override {
        log += lines;
        ++batches;
    }
    void RunChanged(bool) override {}
    void Close(WizardEnd how) override { closed = how; }
    void Post(std::function<void()> work) override {
        {
            std::lock_guard lock(m_mutex);
            m_posted.push_back(std::move(work));
        }
        m_wake.notify_one();
    }

    // Runs what was posted, waiting for more, until done() holds; before each look, and at
    // least every 10 ms, runs between. False when done() did not hold within a minute.
    bool RunUntil(const std::function<bool()>& done, const std::function<void()>& between = {}) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            if (between) between();
            std::function<void()> work;
            {
                std::unique_lock lock(m_mutex);
                if (!m_wake.wait_for(lock, std::chrono::milliseconds(10),
                                     [this] { return !m_posted.empty(); }))
                    continue;
                work = std::move(m_posted.front());
                m_posted.pop_front();
            }
            work();
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
};

}  // namespace zendra::test
