// The wizard without a window: its state, its steps and what each button does on each page, the
// refusals, the questions, and the run of the engine on a thread of its own. A face
// (wizard_face.h) shows it; the face hands the user's events to the On... methods, on its own
// thread.
//
// The steps. A change of root goes through all three (choose, prepare, run); the cleanup goes
// from choosing straight to its run, and "<< Back" goes back the same way.
//
// A run goes on the engine's own thread with m_nJobs requests in flight. What it tells reaches
// the face in the order of the walk, in batches, through WizardFace::Post. While "Abort
// operation?" is open the walk waits: no folder is entered and no file is touched, though what a
// thread had begun may finish, and is logged.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "job.h"
#include "wizard_face.h"

namespace zendra {

// Who calls what: the face's thread makes the core, calls every method below and destroys it.
// A run's thread (the engine's, and the threads the engine keeps its requests on) calls nothing
// here: it touches only the engine, the gate, the run's own state under the run's mutex, and
// m_bStop, the one member both threads share, which is atomic. What it tells reaches the
// members on the face's thread, through WizardFace::Post.
class WizardCore {
public:
    enum class Step { kChoose, kPrepare, kRun };

    // Called on the face's thread before every turn the walk gives (before every entry with one
    // request in flight, about every 20 ms with more), with the number of the turn from 1, once
    // what was told before it has reached the face; the walk waits until it returns. For tests
    // and tools that act at a chosen point of a run.
    using TurnHook = std::function<void(int turn)>;

    // Drives face, which must outlive the core. Works on disk, or on the system's file system when
    // it is null. onTurn, when given, is called at every turn of every run.
    explicit WizardCore(WizardFace& face, Disk* disk = nullptr, TurnHook onTurn = nullptr);
    // A run that still goes on is stopped and waited for.
    ~WizardCore();
    WizardCore(const WizardCore&) = delete;
    WizardCore& operator=(const WizardCore&) = delete;

    // The folder the Operation page offers filled in (the one named on the command line), until
    // "Next >>" takes the one typed.
    void SetFolder(std::string folder);
    // Requests to the file system the next runs keep in flight (kDefaultJobs until set).
    void SetJobs(int jobs);

    // Shows the page of the current step (the first page, the first time). A final step runs its
    // operation: the run is started, and the call returns while it goes on.
    void ShowStep();

    // The user's events.
    void OnNext(const PageInput& input);      // "Next >>", Enter
    void OnBack();                            // "<< Back"
    void OnStop();                            // "Stop": asks "Abort operation?"
    void OnBrowse(const std::string& typed);  // "Browse", with the folder edit's text
    void OnOperationCloseUp(int operation);   // the operation list shows another operation
    void OnClose();   // "Exit", the window's close button, Alt+F4: asks "Quit CVS tools?"
    void OnEscape();  // Escape: ends the wizard at once, except while a run goes on

    // True from the start of a run until it has ended, a confirmed stop notwithstanding; the
    // window is not closed meanwhile.
    bool IsScanning() const { return m_bScanning; }
    // False from the start of a run until the user confirms a stop or the run ends; true
    // otherwise.
    bool IsStopped() const { return m_bStop.load(); }
    // The step on show, and those "Next >>" and "<< Back" lead to from it.
    Step CurrentStep() const { return m_nStep; }
    Step NextStep() const;
    Step PreviousStep() const;
    // The title of the page on show.
    const std::string& Title() const { return m_strTitle; }
    // What the next run does, as chosen so far: the operation, the folder, the current and the
    // new root, the requests in flight.
    Job NextJob() const;
    // What the run on its way has done as far as the face was told, or what the last one did.
    // A cleanup leaves the Root files skipped by the change of root before it.
    Counts Result() const;

private:
    class Run;
    class GateDisk;

    // True when operation is the index of an operation.
    bool IsOperation(int operation) const;
    bool ValidateStep(const PageInput& input);
    void RunOperation();
    // On the face's thread, once the run's thread has ended.
    void EndRun(const Outcome& outcome);
    // The counts as the run tells them.
    void SetCounts(const Counts& counts);

    WizardFace& m_face;
    const TurnHook m_onTurn;
    // Names of the operations, by their index.
    const std::vector<std::string> m_operations;

    // What the next run does, and what the last one did.
    Operation m_nOperation = Operation::kChangeRoot;
    Step m_nStep = Step::kChoose;
    std::string m_strFolder;
    std::string m_strCurrentRoot;  // the folder's own Root's first line, as read
    std::string m_strNewRoot;
    int m_nDone = 0;
    int m_nSkipped = 0;
    int m_nErrors = 0;
    // The stop flag: false while a run goes on; set by a confirmed stop, and when the run has
    // ended. Written on the face's thread, read by the run's.
    std::atomic<bool> m_bStop = true;
    // Requests to the file system a run keeps in flight.
    int m_nJobs = kDefaultJobs;
    std::string m_strTitle;

    std::unique_ptr<Disk> m_ownDisk;   // the system's file system, when no disk was given
    std::unique_ptr<GateDisk> m_gate;  // the disk the engine works on: waits while asked
    Engine m_engine;
    bool m_bScanning = false;
    // What the user typed as the new root, offered again after a run that left the own Root
    // old (stopped, or a Root or Repository failed).
    std::string m_strTypedRoot;
    bool m_bLastRunStopped = false;
    std::unique_ptr<Run> m_run;
    // Expires with the core: work handed to the face checks it first.
    std::shared_ptr<WizardCore*> m_self;
};

}  // namespace zendra
