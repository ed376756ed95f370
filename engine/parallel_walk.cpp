// The walk with many requests in flight: folders are listed, and their files acted on, by a pool
// of threads, many folders at a time; the thread that runs the job tells what they found in the
// order a walk one entry at a time tells it.
//
// A folder is a node. A node is walked in steps of a few entries, by whichever thread takes it;
// what a step finds is kept as records and handed over at its end. A subfolder becomes a node of
// its own, queued as the step that found it ends, whose place among the records is kept. The
// telling thread goes down the nodes in the order of the walk and tells each record as soon as it
// is handed over, so that what is told follows what is done step by step, however large a folder.
// A node no thread has taken, or one waiting for room, the telling thread steps itself; when the
// one it needs is being walked by another thread it steps another node meanwhile, and waits only
// when there is none; its observer has a turn every kTurn, and whenever it waits.
//
// What is held is capped by the requests in flight: a node holds at most kHeldPerFolder records
// not yet told (its walk waits for room beyond), and at most kAheadPerJob folders a request in
// flight may be started before they are told. After a stop no node is started: no folder is
// entered; what was begun is finished and told.
//
// The telling thread works alone to begin with. While folders take long to walk (a disk, a
// network), all the threads are at work, and stay so for as long as folders stay slow. Once
// folders are quick, fewer are tried, and threads are kept only when they raise the pace at which
// entries are told; those that do not pay are given back, and tried again later.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "parallel_walk.h"

namespace zendra {
namespace {

using Clock = std::chrono::steady_clock;

// The longest the observer waits for its turn. It has one too whenever the telling waits for the
// threads, which costs nothing then.
constexpr auto kTurn = std::chrono::milliseconds(20);
// How many folders, per request in flight, may be started before they are told: room enough for
// the threads to keep going on a cold disk while the telling waits for one slow folder.
constexpr size_t kAheadPerJob = 32;
// The entries a step lists, and the records after which it ends early, before it hands them over.
constexpr size_t kStepEntries = 64;
constexpr size_t kStepRecords = 32;
// The records a folder may hold that are not yet told: its walk waits for room beyond.
constexpr size_t kHeldPerFolder = 256;
// How long the pace is measured before and after threads are added or given back: at least
// kWindow and kWindowTold entries and folders told, at most kLongestWindow; and how much it must
// rise for added threads to be kept, or may fall for threads given back to stay so.
constexpr auto kWindow = std::chrono::milliseconds(5);
constexpr auto kLongestWindow = std::chrono::milliseconds(100);
constexpr size_t kWindowTold = 64;
constexpr double kWorthAdding = 1.15;
constexpr double kWorthKeeping = 0.9;
// The most windows between two trials, after trials that did not pay.
constexpr int kLongestWait = 256;

struct Node;

// What the walk of a folder found, in order: the folder entered, a verdict, or a subfolder whose
// own records come in that place. A verdict's path is kept as what follows the folder's path:
// paths are formed in full only when told, so that a deep tree holds no path a level.
struct Record {
    enum class Kind { kFolder, kVerdict, kChild };
    Kind kind = Kind::kVerdict;
    Verdict verdict = Verdict::kError;
    std::string rest;  // of a verdict's path, after the folder's path
    std::error_code error;
    std::unique_ptr<Node> child;
};

struct Node {
    enum class State {
        kQueued,   // no step taken
        kWalking,  // a thread is taking a step
        kPaused,   // between steps: any thread may take the next
        kDone,     // its listing is over: what it holds is all it has
    };

    std::string name;                // in its parent; the path for the top
    bool top = false;                // the top of the walk
    std::list<Node*>::iterator at;   // its place among the pending, while it is there
    std::shared_ptr<Folder> parent;  // the open folder it is opened in; null for the top
    std::shared_ptr<Folder> folder;  // once open
    size_t depth = 0;                // of the entries of its folder: 0 for the top's
    bool entered = false;            // its first step was taken
    double seconds = 0;              // spent walking it
    std::vector<std::string> last;   // its folders set aside for the end, the walking thread's
    std::vector<Record> out;         // found by the step under way, the walking thread's
    std::vector<Record> ready;       // handed over, not yet taken by the telling: under lock
    State state = State::kQueued;    // under the pool's lock
    bool counted = false;            // it counts among those started ahead of the telling
};

// Keeps what an operation tells of the entries of the folder at path.
class RecordTeller final : public Teller {
public:
    RecordTeller(std::vector<Record>& records, const std::string& path)
        : m_records(records), m_path(path) {}
    void Tell(Verdict verdict, std::string_view path, const std::error_code& error) override {
        Record record;
        record.verdict = verdict;
        // Every path told lies in the folder, or is the folder's.
        record.rest = path.substr(std::min(m_path.size(), path.size()));
        record.error = error;
        m_records.push_back(std::move(record));
    }

private:
    std::vector<Record>& m_records;
    const std::string& m_path;
};

class Pool {
public:
    // folderSeconds: how long a folder took to walk so far.
    Pool(Consumer& consumer, int jobs, double folderSeconds)
        : m_consumer(consumer),
          m_workers(static_cast<size_t>(jobs) - 1),
          m_cap(kAheadPerJob * static_cast<size_t>(jobs)),
          m_folderSeconds(folderSeconds) {}

    ~Pool() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_work.notify_all();
        m_parked.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    // Walks on from the folders a walk one entry at a time held open, top being the first: tells
    // them and everything below them, in order, through run. path is the walk's.
    void WalkOn(JobRun& run, Node& top, std::vector<Walk::Level> levels, std::string path);

    // What ended the walk early: a failure to allocate on the way. Read once the walk is told.
    std::error_code failure() {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }

private:
    struct Place {
        std::unique_ptr<Node> own;  // null for the top
        Node* node;
        size_t pathSize;            // of the node's path, at the start of the path told
        std::vector<Record> batch;  // taken from the node, being told
        size_t next = 0;            // the next record of batch to tell
    };

    // The first pending node in the walk's order that a thread may take a step of: one queued,
    // unless after a stop or too many are started ahead, or one paused with room to go on. Those
    // before it are few: those started, a bounded number. Null when there is none.
    Node* NextToWalk() {
        for (Node* node : m_pending) {
            if (node->state == Node::State::kQueued && (m_stop || m_ahead < m_cap)) return node;
            if (node->state == Node::State::kPaused && node->ready.size() < kHeldPerFolder)
                return node;
        }
        return nullptr;
    }

    // Tells the nodes of stack and everything below them, the last first, in order, through run;
    // path is that of the last, as told.
    void Tell(JobRun& run, std::vector<Place>& stack, std::string& path);
    void Work(size_t index);
    // Walks node step after step, taken under lock (the telling thread one step only, a thread
    // given back no further than its step), under lock but for the steps themselves.
    // Returns with the lock held. index is the taking thread's among the pool's.
    void WalkSteps(Node& node, std::unique_lock<std::mutex>& lock, JobRun* telling,
                   size_t index = 0);
    // One step of node, without the lock: the subfolders it found go to children. True when the
    // node's listing is over.
    bool Step(Node& node, std::vector<Node*>& children, JobRun* telling);
    // Hands over, under lock, what a step of node found.
    void HandOver(Node& node, std::vector<Node*>& children, bool ended);
    // Fills place's batch from its node, under lock, stepping nodes or waiting meanwhile; false
    // once the node is done and all it held is told.
    bool Refill(JobRun& run, Place& place, std::unique_lock<std::mutex>& lock);
    // Adds or gives back threads from what the pace of the telling was, under lock.
    void Pace(std::unique_lock<std::mutex>& lock);
    void SetActive(size_t active, std::unique_lock<std::mutex>& lock);
    // The observer's turn: when one is due, or whenever when the telling is waiting.
    void Turn(JobRun& run, std::unique_lock<std::mutex>* lock, bool waiting = false);

    Consumer& m_consumer;
    const size_t m_workers;  // the most threads beside the telling one
    const size_t m_cap;
    std::vector<std::thread> m_threads;  // the telling thread's only

    // What the threads share, from m_pending to m_folderSeconds: under m_mutex only.
    std::mutex m_mutex;
    std::condition_variable m_work;    // work to take, or the end: for the threads at work
    std::condition_variable m_parked;  // more threads at work, or the end: for those given back
    std::condition_variable m_done;    // the node the telling waits for has records or is done
    // The nodes queued or being walked, in the order of the walk: a node's subfolders come right
    // before it, as they come before the rest of its entries. The threads take the first they
    // may, and so go on in the order the telling goes.
    std::list<Node*> m_pending;
    size_t m_ahead = 0;                 // started and not yet told
    const Node* m_waitedFor = nullptr;  // the node the telling waits for
    size_t m_idle = 0;                  // threads at work waiting for work
    size_t m_queued = 0;                // nodes queued that no thread has taken
    size_t m_active = 0;                // threads beside the telling one that may work
    bool m_stop = false;
    bool m_quit = false;
    std::error_code m_failure;
    double m_folderSeconds;  // how long a folder takes to walk, averaged over the last few

    // The pace, the telling thread's own.
    Clock::time_point m_nextTurn = Clock::now() + kTurn;
    Clock::time_point m_windowStart = Clock::now();
    size_t m_told = 0;        // entries and folders told in the window
    double m_paceBefore = 0;  // entries told a second before the trial under way
    size_t m_activeBefore = 0;
    bool m_trying = false;    // a trial of another number of threads is under way
    bool m_tried = false;     // a trial was made
    int m_windowsToWait = 0;  // before the next trial
    int m_wait = 1;           // windows between trials, doubled after one that did not pay
};

void Pool::Work(size_t index) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_quit) return;
        if (index >= m_active) {
            m_parked.wait(lock);
            continue;
        }
        if (Node* node = NextToWalk()) {
            WalkSteps(*node, lock, nullptr, index);
            continue;
        }
        ++m_idle;
        m_work.wait(lock);
        --m_idle;
    }
}

void Pool::WalkSteps(Node& node, std::unique_lock<std::mutex>& lock, JobRun* telling,
                     size_t index) {
    if (node.state == Node::State::kQueued) {
        --m_queued;
        if (m_stop) {
            // No folder is entered after a stop.
            m_pending.erase(node.at);
            node.state = Node::State::kDone;
            if (&node == m_waitedFor) m_done.notify_one();
            return;
        }
        node.counted = true;
        ++m_ahead;
    }
    node.state = Node::State::kWalking;
    std::vector<Node*> children;
    for (;;) {
        lock.unlock();
        children.clear();
        bool ended = true;
        const auto start = Clock::now();
        try {
            children.reserve(kStepEntries);
            ended = Step(node, children, telling);
        } catch (const std::bad_alloc&) {
            // Nothing more is started; what was found is told, and the failure at the end.
            lock.lock();
            m_failure = std::make_error_code(std::errc::not_enough_memory);
            m_stop = true;
            lock.unlock();
        }
        node.seconds += std::chrono::duration<double>(Clock::now() - start).count();
        lock.lock();
        HandOver(node, children, ended);
        if (ended) return;
        if (telling || node.ready.size() >= kHeldPerFolder || index >= m_active) {
            node.state = Node::State::kPaused;
            return;
        }
    }
}

bool Pool::Step(Node& node, std::vector<Node*>& children, JobRun* telling) {
    // The operation is handed paths from the folder's own name on (the top's whole path): all it
    // does with a path is tell it and look at its last parts; the telling forms it in full.
    const std::string nodePath = node.top ? node.name : std::string(1, kPathSeparator) + node.name;
    std::vector<Record>& records = node.out;
    RecordTeller teller(records, nodePath);
    if (!node.entered) {
        node.entered = true;
        if (!node.folder) {
            Record entered;
            entered.kind = Record::Kind::kFolder;
            records.push_back(std::move(entered));
            std::error_code error;
            std::unique_ptr<Folder> folder = node.parent->OpenFolder(node.name, error);
            if (!folder) {
                // One that went away since it was listed has nothing left to walk.
                if (!IsNotFound(error)) teller.Error(nodePath, error);
                return true;
            }
            node.folder = std::move(folder);
        }
    }
    Folder& folder = *node.folder;
    DirEntry entry;
    std::error_code error;
    for (size_t entries = 0; entries < kStepEntries && records.size() < kStepRecords; ++entries) {
        if (!folder.Next(entry, error)) {
            // One removed while it was listed has nothing left to walk.
            if (error && !IsNotFound(error)) teller.Error(nodePath, error);
            return true;
        }
        if (telling) Turn(*telling, nullptr);
        std::string path = nodePath;
        path += kPathSeparator;
        path += entry.name;
        if (!entry.isFolder) {
            m_consumer.UseFile(folder, entry.name, path, teller);
            continue;
        }
        switch (m_consumer.UseFolder(folder, entry.name, path, node.depth, teller)) {
            case FolderUse::kEnter:
                break;
            case FolderUse::kTakeAfterWalk:
                node.last.push_back(std::move(entry.name));
                continue;
            case FolderUse::kTaken:
                continue;
        }
        auto child = std::make_unique<Node>();
        child->name = std::move(entry.name);
        child->parent = node.folder;
        child->depth = node.depth + 1;
        Node* const found = child.get();
        Record record;
        record.kind = Record::Kind::kChild;
        record.child = std::move(child);
        records.push_back(std::move(record));
        children.push_back(found);  // within the room reserved: never fails
    }
    return false;
}

void Pool::HandOver(Node& node, std::vector<Node*>& children, bool ended) {
    if (node.ready.empty()) {
        std::swap(node.ready, node.out);
    } else {
        std::move(node.out.begin(), node.out.end(), std::back_inserter(node.ready));
    }
    node.out.clear();
    for (Node* child : children)
        child->at = m_pending.insert(node.at, child);
    m_queued += children.size();
    if (ended) {
        node.state = Node::State::kDone;
        m_pending.erase(node.at);
        m_folderSeconds += (node.seconds - m_folderSeconds) / 8;
    }
    if (&node == m_waitedFor) m_done.notify_one();
    // A thread waiting for work is woken only when there is more than the telling may take
    // itself next: not one wakening a folder.
    if (!children.empty() && m_idle > 0 && m_queued > 1) m_work.notify_one();
}

void Pool::Turn(JobRun& run, std::unique_lock<std::mutex>* lock, bool waiting) {
    const auto now = Clock::now();
    if (!waiting && now < m_nextTurn) return;
    if (lock) lock->unlock();
    const bool stop = run.AskStop();
    m_nextTurn = Clock::now() + kTurn;
    if (lock) lock->lock();
    // The stop is read and written under the lock only: it is taken here when it is not held.
    if (stop) {
        if (!lock) {
            std::lock_guard guard(m_mutex);
            m_stop = true;
        } else {
            m_stop = true;
        }
    }
}

void Pool::SetActive(size_t active, std::unique_lock<std::mutex>& lock) {
    while (m_threads.size() < active) {
        lock.unlock();
        try {
            std::thread thread([this, index = m_threads.size()] { Work(index); });
            m_threads.push_back(std::move(thread));
        } catch (const std::system_error&) {
            // Those there are do the work.
            active = m_threads.size();
        }
        lock.lock();
    }
    const bool more = active > m_active;
    m_active = active;
    if (more) m_parked.notify_all();
}

void Pool::Pace(std::unique_lock<std::mutex>& lock) {
    if (m_workers == 0) return;
    const auto now = Clock::now();
    const auto length = now - m_windowStart;
    // The first folders found slow start the first trial at once, against the pace so far.
    const bool first = !m_tried && m_folderSeconds >= kSlowFolderSeconds;
    if (!first && (length < kWindow || (m_told < kWindowTold && length < kLongestWindow))) return;
    m_tried = true;
    const double pace = static_cast<double>(m_told) / std::chrono::duration<double>(length).count();
    m_told = 0;
    m_windowStart = now;
    if (m_trying) {
        m_trying = false;
        const bool added = m_active > m_activeBefore;
        const bool paid =
            added ? pace >= m_paceBefore * kWorthAdding : pace >= m_paceBefore * kWorthKeeping;
        if (paid) {
            m_wait = 1;
        } else {
            SetActive(m_activeBefore, lock);
            m_wait = std::min(m_wait * 2, kLongestWait);
        }
        m_windowsToWait = m_wait;
        return;
    }
    if (m_windowsToWait > 0) {
        --m_windowsToWait;
        return;
    }
    // All the threads while folders keep them waiting, and all of them stay: where each request
    // waits for a disk or a network, more in flight never lower the pace, and a trial of fewer,
    // measured over a few milliseconds, would keep them on the noise of one window. Fewer, to
    // see whether they pay, once folders are quick.
    size_t trial = m_active;
    if (m_folderSeconds >= kSlowFolderSeconds && m_active < m_workers) {
        trial = m_workers;
    } else if (m_active > 0 && m_folderSeconds < kSlowFolderSeconds) {
        trial = m_active / 2;
    }
    if (trial == m_active) return;
    m_paceBefore = pace;
    m_activeBefore = m_active;
    m_trying = true;
    SetActive(trial, lock);
}

bool Pool::Refill(JobRun& run, Place& place, std::unique_lock<std::mutex>& lock) {
    Node& node = *place.node;
    for (;;) {
        if (!node.ready.empty()) {
            std::swap(place.batch, node.ready);
            // Room again for a walk that waited for it.
            if (node.state == Node::State::kPaused && m_idle > 0) m_work.notify_one();
            return true;
        }
        if (node.state == Node::State::kDone) return false;
        Pace(lock);
        if (node.state == Node::State::kQueued || node.state == Node::State::kPaused) {
            // No thread has it: the telling steps it itself, as a walk one entry at a time would.
            WalkSteps(node, lock, &run);
            continue;
        }
        // Another thread walks it: the telling steps another node meanwhile, if there is one.
        if (Node* other = NextToWalk()) {
            WalkSteps(*other, lock, &run);
            continue;
        }
        Turn(run, &lock, true);
        if (!node.ready.empty() || node.state != Node::State::kWalking) continue;
        m_waitedFor = &node;
        m_done.wait_until(lock, m_nextTurn, [&node] {
            return !node.ready.empty() || node.state != Node::State::kWalking;
        });
        m_waitedFor = nullptr;
    }
}

void Pool::WalkOn(JobRun& run, Node& top, std::vector<Walk::Level> levels, std::string path) {
    // A folder below the top is a node named as in its parent, owned by the place that tells it.
    std::vector<Place> stack;
    for (size_t depth = 0; depth < levels.size(); ++depth) {
        Walk::Level& level = levels[depth];
        std::unique_ptr<Node> own;
        Node* node = &top;
        if (depth > 0) {
            own = std::make_unique<Node>();
            node = own.get();
            const size_t from = levels[depth - 1].pathSize + 1;
            node->name = path.substr(from, level.pathSize - from);
        }
        node->folder = std::move(level.folder);
        node->depth = depth;
        node->entered = true;
        node->state = Node::State::kPaused;
        stack.push_back({std::move(own), node, level.pathSize, {}});
    }
    // The deepest comes first among the pending, as a node's subfolders come before it.
    {
        std::lock_guard lock(m_mutex);
        for (auto place = stack.rbegin(); place != stack.rend(); ++place)
            place->node->at = m_pending.insert(m_pending.end(), place->node);
    }
    path.resize(stack.back().pathSize);
    Tell(run, stack, path);
}

void Pool::Tell(JobRun& run, std::vector<Place>& stack, std::string& path) {
    while (!stack.empty()) {
        Place& place = stack.back();
        if (place.next == place.batch.size()) {
            place.batch.clear();  // told: its memory goes, or serves again
            place.next = 0;
            std::unique_lock lock(m_mutex);
            if (Refill(run, place, lock)) continue;
            // All of it told: what it holds goes, its folder closed but for the top's.
            const bool wasFull = place.node->counted && m_ahead-- >= m_cap;
            ++m_told;
            if (wasFull && m_idle > 0) m_work.notify_one();  // a thread may start another
            lock.unlock();
            stack.pop_back();
            continue;
        }
        Record& record = place.batch[place.next++];
        switch (record.kind) {
            case Record::Kind::kFolder:
                path.resize(place.pathSize);
                run.Folder(path);
                break;
            case Record::Kind::kVerdict:
                path.resize(place.pathSize);
                path += record.rest;
                run.Tell(record.verdict, path, record.error);
                break;
            case Record::Kind::kChild: {
                path.resize(place.pathSize);
                path += kPathSeparator;
                path += record.child->name;
                Node* child = record.child.get();
                stack.push_back({std::move(record.child), child, path.size(), {}});
                break;
            }
        }
        ++m_told;
        // The observer's turn after every line, as the walk one entry at a time gives it.
        Turn(run, nullptr, true);
    }
}

}  // namespace

WalkEnd WalkOnInParallel(JobRun& run, Walk& walk, Consumer& consumer, int jobs,
                         double folderSeconds, std::vector<std::string> last) {
    std::string path = walk.path();
    std::vector<Walk::Level> levels = walk.Release();
    const std::string topPath = path.substr(0, levels.front().pathSize);
    std::error_code failure;
    Node top;
    top.name = topPath;
    top.top = true;
    top.last = std::move(last);
    {
        Pool pool(consumer, std::clamp(jobs, 1, kMaxJobs), folderSeconds);
        pool.WalkOn(run, top, std::move(levels), std::move(path));
        failure = pool.failure();
    }
    // The run ends with what it did, and why it did no more.
    if (failure) {
        run.cut = true;
        run.Error(topPath, failure);
    }
    return {top.folder, std::move(top.last)};
}

}  // namespace zendra
