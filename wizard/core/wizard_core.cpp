#include "wizard_core.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "forwarding_disk.h"
#include "system_texts.h"

namespace zendra {
namespace {

using Clock = std::chrono::steady_clock;

// How often at most the log lines of a run are handed to the face, in one batch each time.
constexpr auto kBatchInterval = std::chrono::milliseconds(10);

// The operations, by their index: the names the Operation page lists.
std::vector<std::string> OperationNames() {
    std::vector<std::string> names;
    for (const Operation operation : {Operation::kChangeRoot, Operation::kCleanTemporaries})
        names.emplace_back(texts::OperationName(operation));
    return names;
}

// The folder typed, a leading "~" (alone or before a separator) standing for the home folder, as
// in a shell: HOME, else USERPROFILE, else the root.
std::string ExpandHome(std::string typed) {
    if (typed.empty() || typed[0] != '~') return typed;
    if (typed.size() > 1 && typed[1] != '/' && typed[1] != kPathSeparator) return typed;
    std::string home;
    for (const char* name : {"HOME", "USERPROFILE"}) {
        if (const char* value = std::getenv(name); value && *value) {
            home = value;
            break;
        }
    }
    if (home.empty()) home = std::string(1, kPathSeparator);
    // "~/wc" in a home that ends with a separator ("/" itself) takes one separator, not two.
    if (typed.size() > 1 && (home.back() == '/' || home.back() == typed[1])) home.pop_back();
    return home + typed.substr(1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The gate: the disk the engine works on, whose every request waits while the gate is shut (while
// "Abort operation?" is open). A request already made goes on.

class WizardCore::GateDisk final : public ForwardingDisk {
public:
    using ForwardingDisk::ForwardingDisk;

    void Shut() {
        std::lock_guard lock(m_mutex);
        m_shut.store(true, std::memory_order_relaxed);
    }
    void Open() {
        {
            std::lock_guard lock(m_mutex);
            m_shut.store(false, std::memory_order_relaxed);
        }
        m_opened.notify_all();
    }
    bool IsShut() const { return m_shut.load(std::memory_order_acquire); }
    // Returns once the gate is open: at once when it is.
    void WaitUntilOpen() {
        if (!m_shut.load(std::memory_order_acquire)) return;
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [this] { return !m_shut.load(std::memory_order_relaxed); });
    }

protected:
    std::unique_ptr<Folder> WrapFolder(std::unique_ptr<Folder> folder,
                                       const std::string&) override {
        return std::make_unique<GateFolder>(std::move(folder), *this);
    }

private:
    class GateFile final : public ForwardingFile {
    public:
        GateFile(std::unique_ptr<File> real, GateDisk& gate)
            : ForwardingFile(std::move(real)), m_gate(gate) {}

        std::error_code ReadFirstLine(size_t limit, std::string& line, bool& cut) override {
            m_gate.WaitUntilOpen();
            return ForwardingFile::ReadFirstLine(limit, line, cut);
        }
        bool IsReadOnly() override {
            m_gate.WaitUntilOpen();
            return ForwardingFile::IsReadOnly();
        }
        std::error_code MakeWritable() override {
            m_gate.WaitUntilOpen();
            return ForwardingFile::MakeWritable();
        }
        void RestoreProtection() override {
            m_gate.WaitUntilOpen();
            ForwardingFile::RestoreProtection();
        }
        std::error_code Replace(std::string_view bytes) override {
            m_gate.WaitUntilOpen();
            return ForwardingFile::Replace(bytes);
        }

    private:
        GateDisk& m_gate;
    };

    class GateFolder final : public ForwardingFolder {
    public:
        GateFolder(std::unique_ptr<Folder> real, GateDisk& gate)
            : ForwardingFolder(std::move(real)), m_gate(gate) {}

        bool Next(DirEntry& entry, std::error_code& error) override {
            m_gate.WaitUntilOpen();
            return ForwardingFolder::Next(entry, error);
        }
        std::unique_ptr<Folder> OpenFolder(std::string_view name, std::error_code& error) override {
            m_gate.WaitUntilOpen();
            return ForwardingFolder::OpenFolder(name, error);
        }
        std::unique_ptr<File> OpenFile(std::string_view name, std::error_code& error) override {
            m_gate.WaitUntilOpen();
            return ForwardingFolder::OpenFile(name, error);
        }
        bool Exists(std::string_view name) override {
            m_gate.WaitUntilOpen();
            return ForwardingFolder::Exists(name);
        }
        std::error_code Remove(std::string_view name) override {
            m_gate.WaitUntilOpen();
            return ForwardingFolder::Remove(name);
        }
        std::error_code Sync() override {
            m_gate.WaitUntilOpen();
            return ForwardingFolder::Sync();
        }

    protected:
        std::unique_ptr<Folder> WrapFolder(std::unique_ptr<Folder> folder,
                                           std::string_view) override {
            return std::make_unique<GateFolder>(std::move(folder), m_gate);
        }
        std::unique_ptr<File> WrapFile(std::unique_ptr<File> file, std::string_view) override {
            return std::make_unique<GateFile>(std::move(file), m_gate);
        }

    private:
        GateDisk& m_gate;
    };

    std::mutex m_mutex;
    std::condition_variable m_opened;
    std::atomic<bool> m_shut{false};
};

// ---------------------------------------------------------------------------------------------
// A run: the engine on a thread of its own, what it tells worded into log lines and handed to
// the face's thread in batches.

class WizardCore::Run final : public Observer {
public:
    // Made, flushed and destroyed on the face's thread, where the work it posts runs too. The
    // run's thread calls Work and the Observer's members; what they share with the face's thread
    // (the lines pending, the counts, the batch and turn state) is guarded by m_mutex, and the
    // stop flag is the core's m_bStop.
    Run(WizardCore& core, Job job)
        : m_core(core), m_self(core.m_self), m_job(std::move(job)), m_hooked(bool(core.m_onTurn)) {
        m_thread = std::thread([this] { Work(); });
    }
    // Stops the walk (no folder is entered from now on), lets it past a turn or a shut gate, and
    // waits for its thread.
    ~Run() override {
        m_core.m_bStop = true;
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_turned.notify_all();
        m_core.m_gate->Open();
        if (m_thread.joinable()) m_thread.join();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // On the face's thread: hands the lines told so far to the face, with the counts they make.
    void Flush() {
        std::string lines;
        Counts counts;
        {
            std::lock_guard lock(m_mutex);
            lines.swap(m_pending);
            counts = m_counts;
            m_posted = false;
        }
        m_core.SetCounts(counts);
        if (!lines.empty()) m_core.m_face.AppendLog(lines);
    }

private:
    void Work() {
        const Outcome outcome = m_core.m_engine.Run(m_job, *this);
        // The last thing this thread hands over: everything told is handed over before it.
        Post([this, outcome] {
            Flush();
            m_core.EndRun(outcome);
        });
    }

    // Runs work on the face's thread, unless the core has gone by then.
    void Post(std::function<void()> work) {
        m_core.m_face.Post([self = std::weak_ptr<WizardCore*>(m_self), work = std::move(work)] {
            if (self.lock()) work();
        });
    }

    // With m_mutex held: a batch is handed over once the last one is out and kBatchInterval has
    // passed since it was, or at once when now says so.
    void Hand(bool now) {
        if (m_posted || m_pending.empty()) return;
        const auto clock = Clock::now();
        if (!now && clock < m_nextBatch) return;
        m_nextBatch = clock + kBatchInterval;
        m_posted = true;
        Post([this] { Flush(); });
    }

    void OnFolder(std::string_view path) override {
        std::lock_guard lock(m_mutex);
        texts::AppendFolderLine(m_pending, path);
        Hand(false);
    }

    void OnVerdict(Verdict verdict, std::string_view path, const std::error_code&) override {
        // A file kept is no line of the log: the log tells what was done.
        if (verdict == Verdict::kKept) return;
        std::lock_guard lock(m_mutex);
        texts::AppendVerdictLine(m_pending, verdict, path);
        m_counts = RunCounts();
        Hand(false);
    }

    bool ShouldStop() override {
        std::unique_lock lock(m_mutex);
        if (m_hooked && !m_quit) {
            // The face's turn: what was told reaches it first, and the walk waits for the turn.
            const int turn = ++m_turn;
            Post([this, turn] {
                Flush();
                m_core.m_onTurn(turn);
                {
                    std::lock_guard guard(m_mutex);
                    m_turnDone = turn;
                }
                m_turned.notify_all();
            });
            m_turned.wait(lock, [&] { return m_quit || m_turnDone >= turn; });
        } else {
            Hand(false);
        }
        // A stop confirmed is read here, on entry to each folder and at every turn, and nowhere
        // else: the folders entered go through their entries.
        if (!m_core.m_bStop && m_core.m_gate->IsShut()) {
            // While "Abort operation?" is open the walk waits; what it told is on show.
            Hand(true);
            lock.unlock();
            m_core.m_gate->WaitUntilOpen();
            lock.lock();
        }
        return m_core.m_bStop;
    }

    void Idle() override {
        std::lock_guard lock(m_mutex);
        Hand(true);
    }

    WizardCore& m_core;
    std::shared_ptr<WizardCore*> m_self;
    const Job m_job;
    const bool m_hooked;  // the core has a turn hook

    std::mutex m_mutex;
    std::condition_variable m_turned;
    std::string m_pending;  // lines told and not yet handed over
    Counts m_counts;        // as the lines told make them
    bool m_posted = false;  // a batch is handed over and not yet taken
    Clock::time_point m_nextBatch;
    bool m_quit = false;  // the run goes: no turn is waited for
    int m_turn = 0;
    int m_turnDone = 0;

    std::thread m_thread;  // last: started once the rest is made
};

// ---------------------------------------------------------------------------------------------
// Steps and navigation

WizardCore::WizardCore(WizardFace& face, Disk* disk, TurnHook onTurn)
    : m_face(face),
      m_onTurn(std::move(onTurn)),
      m_operations(OperationNames()),
      m_ownDisk(disk ? nullptr : MakeSystemDisk()),
      m_gate(std::make_unique<GateDisk>(disk ? *disk : *m_ownDisk)),
      m_engine(m_gate.get()),
      m_self(std::make_shared<WizardCore*>(this)) {}

WizardCore::~WizardCore() {
    m_self.reset();
    m_run.reset();
}

void WizardCore::SetFolder(std::string folder) {
    m_strFolder = std::move(folder);
}

void WizardCore::SetJobs(int jobs) {
    m_nJobs = jobs;
}

bool WizardCore::IsOperation(int operation) const {
    return operation >= 0 && operation < static_cast<int>(m_operations.size());
}

Job WizardCore::NextJob() const {
    return {m_nOperation, m_strFolder, m_strCurrentRoot, m_strNewRoot, m_nJobs};
}

Counts WizardCore::Result() const {
    Counts counts;
    counts.done = m_nDone;
    counts.skipped = m_nSkipped;
    counts.errors = m_nErrors;
    return counts;
}

void WizardCore::SetCounts(const Counts& counts) {
    m_nDone = counts.done;
    m_nErrors = counts.errors;
    // The cleanup has no Root files to skip: the count of the last change of root stays.
    if (m_nOperation == Operation::kChangeRoot) m_nSkipped = counts.skipped;
}

void WizardCore::ShowStep() {
    PageValues values;
    if (m_nStep == Step::kChoose) {
        m_bLastRunStopped = false;
        m_strTitle = texts::kChooseTitle;
        m_face.SetButtons({.back = false, .next = true, .exit = true, .stop = false});
        values.page = WizardPage::kOperation;
        values.title = m_strTitle;
        values.operations = m_operations;
        values.operation = static_cast<int>(m_nOperation);
        values.folder = m_strFolder;
        m_face.ShowPage(values);
        OnOperationCloseUp(static_cast<int>(m_nOperation));
        return;
    }
    if (m_nStep == Step::kPrepare) {
        m_strTitle = texts::PrepareTitle(m_nOperation);
        m_face.SetButtons({.back = true, .next = true, .exit = true, .stop = false});
        Job job = NextJob();
        const std::string shown = m_engine.ReadCurrentRoot(job);
        m_strCurrentRoot = job.currentRoot;
        // After a stopped run, or one whose own Root kept the old root for a Root or Repository
        // that failed, the rest of the tree still holds the old root: it is shown, and the new
        // root typed for that run is offered again.
        m_strNewRoot = m_bLastRunStopped ? m_strTypedRoot : shown;
        values.page = WizardPage::kRoot;
        values.title = m_strTitle;
        values.currentRoot = shown;
        values.newRoot = m_strNewRoot;
        m_face.ShowPage(values);
        return;
    }
    m_strTitle = texts::FinalTitle(m_nOperation);
    m_face.SetButtons({.back = false, .next = false, .exit = false, .stop = true});
    values.page = WizardPage::kRun;
    values.title = m_strTitle;
    m_face.ShowPage(values);
    RunOperation();
}

WizardCore::Step WizardCore::NextStep() const {
    if (m_nStep == Step::kChoose && m_nOperation == Operation::kChangeRoot) return Step::kPrepare;
    return Step::kRun;
}

WizardCore::Step WizardCore::PreviousStep() const {
    if (m_nStep == Step::kRun && m_nOperation == Operation::kChangeRoot) return Step::kPrepare;
    return Step::kChoose;
}

bool WizardCore::ValidateStep(const PageInput& input) {
    std::optional<Refusal> refusal;
    Job job = NextJob();
    if (m_nStep == Step::kChoose) {
        if (IsOperation(input.operation)) m_nOperation = static_cast<Operation>(input.operation);
        job.operation = m_nOperation;
        refusal = m_engine.TakeFolder(job, ExpandHome(input.text));
        m_strFolder = job.folder;
    } else if (m_nStep == Step::kPrepare && m_nOperation == Operation::kChangeRoot) {
        m_strTypedRoot = input.text;
        refusal = m_engine.TakeNewRoot(job, input.text);
        m_strNewRoot = job.newRoot;
    }
    if (!refusal) return true;
    const texts::Worded worded = texts::WordRefusal(*refusal);
    m_face.TellError(worded.text, worded.caption);
    return false;
}

void WizardCore::OnNext(const PageInput& input) {
    // "Next >>" is disabled on a run's page, before and after the run.
    if (m_nStep == Step::kRun || m_bScanning) return;
    if (ValidateStep(input)) {
        m_nStep = NextStep();
        ShowStep();
    }
}

void WizardCore::OnBack() {
    // "<< Back" is disabled on the first page and during a run.
    if (m_nStep == Step::kChoose || m_bScanning) return;
    m_nStep = PreviousStep();
    ShowStep();
}

void WizardCore::OnStop() {
    if (!m_bScanning) return;
    // The walk waits while the question is open.
    m_gate->Shut();
    const bool yes = m_face.Ask(texts::kAbortQuestion.text, texts::kAbortQuestion.caption);
    // The run may have ended while the question was open.
    if (yes && m_run) m_bStop = true;
    m_gate->Open();
}

void WizardCore::OnBrowse(const std::string& typed) {
    const std::optional<std::string> folder =
        m_face.PickFolder(texts::kPickerTitle, ExpandHome(typed));
    if (folder) m_face.SetInputText(*folder);
}

void WizardCore::OnOperationCloseUp(int operation) {
    if (!IsOperation(operation)) return;
    m_nOperation = static_cast<Operation>(operation);
    m_face.ShowDescription(texts::OperationDescription(m_nOperation));
}

void WizardCore::OnClose() {
    // Never while a run goes on, even once a stop is confirmed and it is winding down.
    if (!m_bStop || m_bScanning) return;
    if (m_face.Ask(texts::kQuitQuestion.text, texts::kQuitQuestion.caption))
        m_face.Close(WizardEnd::kQuit);
}

void WizardCore::OnEscape() {
    // Escape would end the wizard while the walk goes on deleting and rewriting.
    if (!m_bStop || m_bScanning) return;
    m_face.Close(WizardEnd::kCancel);
}

// ---------------------------------------------------------------------------------------------
// Runs

void WizardCore::RunOperation() {
    SetCounts({});
    m_face.AppendLog(texts::StartLine(m_nOperation));
    // A new root that the platform's client cannot read is taken; the log's start says so.
    if (m_nOperation == Operation::kChangeRoot) {
        if (const std::string note = texts::RootNoteLines(m_strNewRoot); !note.empty())
            m_face.AppendLog(note);
    }
    m_bStop = false;
    m_bScanning = true;
    m_run = std::make_unique<Run>(*this, NextJob());
    m_face.RunChanged(true);
}

void WizardCore::EndRun(const Outcome& outcome) {
    m_run.reset();
    SetCounts(outcome.counts);
    m_bScanning = false;
    m_bStop = true;
    m_face.SetButtons({.back = true, .next = false, .exit = true, .stop = false});
    // The end line tells what the run did: a stop confirmed once the walk was over (while what
    // it wrote is made durable) cut nothing short.
    m_face.AppendLog(texts::Summary(m_nOperation, outcome.counts, outcome.stopped));
    if (m_nOperation == Operation::kChangeRoot) m_strCurrentRoot = m_strNewRoot;
    m_bLastRunStopped = outcome.stopped || outcome.ownRootKept;
    m_face.RunChanged(false);
}

}  // namespace zendra
