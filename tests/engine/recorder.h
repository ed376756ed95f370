// The engine with its log collected and a chance to act before any entry is read.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "test.h"
#include "tools_core.h"

namespace zendra::test {

class Recorder : public CToolsCore {
public:
    explicit Recorder(Disk* disk = nullptr) : CToolsCore(disk) {}
    void AppendLog(std::string_view text) override { log.append(text); }
    void PumpEvents() override {
        ++pumps;
        if (onPump) onPump(*this);
    }
    void OnVerdict(zendra::Verdict verdict, std::string_view path,
                   const std::error_code& error) override {
        if (verdict == zendra::Verdict::kError)
            reasons.push_back(std::string(path) + ": " + error.message());
    }
    // Runs one operation as a run does: counters reset, flag cleared, flag raised again.
    void Run(Operation operation, const std::string& folder) {
        m_nOperation = operation;
        m_nDone = m_nSkipped = m_nErrors = 0;
        m_bStop = false;
        ScanFolder(folder);
        m_bStop = true;
    }
    std::string log;
    std::vector<std::string> reasons;  // "path: cause" of every error
    int pumps = 0;
    std::function<void(Recorder&)> onPump;
};

class EngineTest : public ::testing::Test {
protected:
    TempDir dir;
    TestDisk disk;
    Recorder core{&disk};
    const std::string& top = dir.path();
};

}  // namespace zendra::test
