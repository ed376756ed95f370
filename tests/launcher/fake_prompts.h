// Prompts that answer at once and remember what they were asked.
#ifndef ZENDRA_TESTS_LAUNCHER_FAKE_PROMPTS_H
#define ZENDRA_TESTS_LAUNCHER_FAKE_PROMPTS_H

#include "prompts.h"

#include <QStringList>

namespace zendra::test {

class FakePrompts : public scc::Prompts {
public:
    void warn(QWidget*, const QString&, const QString& text) override { warnings << text; }

    QString chooseProgram(QWidget*, const QString& current) override {
        offeredPrograms << current;
        return programToChoose;
    }

    QStringList warnings;
    QStringList offeredPrograms;
    QString programToChoose;  // empty: the user cancels the chooser
};

}  // namespace zendra::test

#endif  // ZENDRA_TESTS_LAUNCHER_FAKE_PROMPTS_H
