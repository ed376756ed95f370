// The engine with its log collected and a chance to act before any entry is read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "system_texts.h"
#include "test.h"

namespace zendra::test {

class Recorder : public Observer {
public:
    explicit Recorder(Disk* disk = nullptr) : engine(disk) {}

    void OnFolder(std::string_view path) override { texts::AppendFolderLine(log, path); }
    void OnVerdict(zendra::Verdict verdict, std::string_view path,
                   const std::error_code& error) override {
        texts::AppendVerdictLine(log, verdict, path);
        if (verdict == zendra::Verdict::kKept) {
            kept.push_back(std::string(path) + ": " + texts::ErrorText(error));
        } else if (verdict == zendra::Verdict::kError) {
            ++counts.errors;
            reasons.push_back(std::string(path) + ": " + texts::ErrorText(error));
        } else {
            ++(verdict == zendra::Verdict::kSkipped ? counts.skipped : counts.done);
        }
    }
    bool ShouldStop() override {
        Pump();
        return stop;
    }
    void Idle() override { Pump(); }

    // Runs one operation over folder with the roots of job; counts what it did afresh.
    void Run(Operation operation, const std::string& folder) {
        job.operation = operation;
        Job run = job;
        run.folder = folder;
        stop = false;
        counts = {};
        const Counts start = counts;
        Add(start, engine.Run(run, *this));
    }
    // Changes the root of the checkout whose own Root is the file at root (its CVS/Root), as the
    // wizard and zendra-cvs do: the Root is rewritten last, after the rest of the checkout's tree.
    // The checkout's folder, which the log tells of first.
    std::string ChangeRootOf(const std::string& root) {
        std::string checkout = root;
        for (int part = 0; part < 2; ++part)
            checkout.resize(checkout.find_last_of(kPathSeparator));
        Run(Operation::kChangeRoot, checkout);
        return checkout;
    }
    // Takes typed as the folder of job, as the wizard and zendra-cvs do; the refusal in words.
    std::optional<texts::Worded> TakeFolder(const std::string& typed) {
        const std::optional<Refusal> refusal = engine.TakeFolder(job, typed);
        if (!refusal) return std::nullopt;
        return texts::WordRefusal(*refusal);
    }
    std::string ReadCurrentRoot() { return engine.ReadCurrentRoot(job); }

    Engine engine;
    Job job;
    Counts counts;             // what the verdicts told, summed over the runs
    bool stop = false;         // set, by onPump say, to stop the run
    bool stopped = false;      // the last run was stopped
    bool ownRootKept = false;  // the last run left the top's own Root as it was (Outcome)
    std::string log;
    std::vector<std::string> reasons;  // "path: cause" of every error
    std::vector<std::string> kept;     // "path: reason" of every file kept
    int pumps = 0;
    std::function<void(Recorder&)> onPump;

private:
    void Pump() {
        ++pumps;
        if (onPump) onPump(*this);
    }
    // Takes the outcome of a run, whose counters must be what its verdicts told.
    void Add(const Counts& start, const zendra::Outcome& outcome) {
        EXPECT_EQ(outcome.counts.done, counts.done - start.done);
        EXPECT_EQ(outcome.counts.skipped, counts.skipped - start.skipped);
        EXPECT_EQ(outcome.counts.errors, counts.errors - start.errors);
        stopped = outcome.stopped;
        ownRootKept = outcome.ownRootKept;
    }
};

class EngineTest : public ::testing::Test {
protected:
    TempDir dir;
    TestDisk disk;
    Recorder core{&disk};
    const std::string& top = dir.path();
};

}  // namespace zendra::test
