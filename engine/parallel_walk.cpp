// The walk with many requests in flight: each folder is listed, and its files acted on, by one of
// a pool of threads, many folders at a time; the thread that runs the job tells what they found
// in the order a walk one entry at a time tells it.
//
// A folder is a node. A thread takes the next node queued, opens its folder inside its parent's
// open folder, reads its listing and hands every entry to the operation as the one-at-a-time walk
// does, keeping what it tells as records; a subfolder becomes a node of its own, queued once the
// listing is read, whose place among the records is kept. The telling thread goes down the nodes
// in the order of the walk, telling a node once it is done: one no thread has taken yet it walks
// itself; meanwhile its observer has a turn every kTurn, and whenever it waits. It works alone
// as long as folders are walked fast (a file system in memory or in the cache); threads are added
// while they are not (a disk, a network). After a stop no node is started: no folder is entered;
// what a thread had begun is finished and told. How far the threads may run ahead of what is
// told is capped, which caps the memory and the descriptors they hold.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "job_run.h"

namespace zendra {
namespace {

using Clock = std::chrono::steady_clock;

// The longest the observer waits for its turn. It has one too whenever the telling waits for the
// threads, which costs nothing then.
constexpr auto kTurn = std::chrono::milliseconds(20);
// How many folders, per request in flight, may be started before they are told.
constexpr size_t kAheadPerJob = 8;
// Folders that take a thread this long to walk, on average over the last few, show a disk or a
// network that keeps it waiting: another thread is added, up to the requests in flight asked for.
// On a file system in memory, where every request is served at once, more threads would only
// contend, and the telling thread walks alone.
constexpr double kSlowFolderSeconds = 200e-6;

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
    enum class State { kQueued, kStarted, kDone };

    std::string name;                // in its parent; the path for the top
    Node* up = nullptr;              // the parent's node, told after it; null for the top
    std::list<Node*>::iterator at;   // its place among the pending, while it is there
    std::shared_ptr<Folder> parent;  // the open folder it is opened in; null for the top
    std::shared_ptr<Folder> folder;  // once open
    size_t depth = 0;                // of the entries of its folder: 0 for the top's
    std::vector<Record> records;
    State state = State::kQueued;  // under the pool's lock
    bool counted = false;          // it counts among those started ahead of the telling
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
    // The telling thread alone to begin with; threads are added, up to jobs in all, while
    // folders keep them waiting.
    Pool(Consumer& consumer, int jobs)
        : m_consumer(consumer), m_jobs(jobs), m_cap(kAheadPerJob * static_cast<size_t>(jobs)) {}

    ~Pool() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_work.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void Queue(Node* node) {
        {
            std::lock_guard lock(m_mutex);
            node->at = m_pending.insert(m_pending.end(), node);
        }
        m_work.notify_one();
    }

    // Tells node and everything below it, in order, through run.
    void Tell(JobRun& run, Node& top);

private:
    // The first pending node in the walk's order that no thread has taken; null when none is.
    // Those taken and not yet done are few: one a thread at most.
    Node* FirstQueued() {
        for (Node* node : m_pending) {
            if (node->state == Node::State::kQueued) return node;
        }
        return nullptr;
    }

    // Adds a thread to the pool; the telling thread only does, and only without the lock.
    void AddThread() {
        try {
            std::thread thread([this] { Work(); });
            std::lock_guard lock(m_mutex);
            m_threads.push_back(std::move(thread));
        } catch (const std::system_error&) {
            // Those there are do the work.
            std::lock_guard lock(m_mutex);
            m_threadsFailed = true;
        }
    }

    void Work();
    // Walks node, taken from the queue, under lock but for the walk itself. The telling thread
    // gives its run, whose observer then has its turns meanwhile.
    void Take(Node& node, std::unique_lock<std::mutex>& lock, JobRun* telling = nullptr);
    void List(Node& node, std::vector<Node*>& children, JobRun* telling);
    // Waits, under lock, for node to be done, the observer having its turns meanwhile.
    void WaitFor(JobRun& run, Node& node, std::unique_lock<std::mutex>& lock);
    // The observer's turn: when one is due, or whenever when the telling is waiting.
    void Turn(JobRun& run, std::unique_lock<std::mutex>* lock, bool waiting = false);

    Consumer& m_consumer;
    const int m_jobs;
    const size_t m_cap;
    std::vector<std::thread> m_threads;

    std::mutex m_mutex;
    std::condition_variable m_work;  // a node queued, room ahead, or the end
    std::condition_variable m_done;  // a node done
    // The folders queued or being walked, in the order of the walk: a folder walked gives its
    // place to its subfolders, which come right where it was. The threads take the first queued,
    // and so go on in the order the telling goes.
    std::list<Node*> m_pending;
    size_t m_ahead = 0;                 // started and not yet told
    const Node* m_waitedFor = nullptr;  // the node the telling waits for to be done
    bool m_stop = false;
    bool m_quit = false;
    double m_folderSeconds = 0;    // how long a folder takes to walk, averaged over the last few
    bool m_wantThread = false;     // folders keep their threads waiting: another would help
    bool m_threadsFailed = false;  // no more threads can be had

    Clock::time_point m_nextTurn = Clock::now() + kTurn;
};

void Pool::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        Node* node = nullptr;
        m_work.wait(
            lock, [&] { return m_quit || (m_ahead < m_cap && (node = FirstQueued()) != nullptr); });
        if (m_quit) return;
        Take(*node, lock);
    }
}

void Pool::Take(Node& node, std::unique_lock<std::mutex>& lock, JobRun* telling) {
    if (m_stop) {
        // No folder is entered after a stop.
        m_pending.erase(node.at);
        node.state = Node::State::kDone;
        if (&node == m_waitedFor) m_done.notify_one();
        return;
    }
    node.state = Node::State::kStarted;
    node.counted = true;
    ++m_ahead;
    lock.unlock();
    std::vector<Node*> children;
    const auto start = Clock::now();
    List(node, children, telling);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    lock.lock();
    m_folderSeconds += (seconds - m_folderSeconds) / 8;
    if (m_folderSeconds >= kSlowFolderSeconds && !m_threadsFailed &&
        m_threads.size() + 1 < static_cast<size_t>(m_jobs))
        m_wantThread = true;
    node.state = Node::State::kDone;
    for (Node* child : children)
        child->at = m_pending.insert(node.at, child);
    m_pending.erase(node.at);
    if (&node == m_waitedFor) m_done.notify_one();
    for (size_t i = 0; i < children.size() && i < m_threads.size(); ++i)
        m_work.notify_one();
}

void Pool::List(Node& node, std::vector<Node*>& children, JobRun* telling) {
    std::vector<Record>& records = node.records;
    // The operation is handed paths from the folder's own name on (the top's whole path): all it
    // does with a path is tell it and look at its last parts; the telling forms it in full.
    std::string nodePath = node.up ? std::string(1, kPathSeparator) + node.name : node.name;
    RecordTeller teller(records, nodePath);
    if (!node.folder) {
        Record entered;
        entered.kind = Record::Kind::kFolder;
        records.push_back(std::move(entered));
        std::error_code error;
        std::unique_ptr<Folder> folder = node.parent->OpenFolder(node.name, error);
        if (!folder) {
            // One that went away since it was listed has nothing left to walk.
            if (!IsNotFound(error)) teller.Error(nodePath, error);
            return;
        }
        node.folder = std::move(folder);
    }
    Folder& folder = *node.folder;
    DirEntry entry;
    std::error_code error;
    while (folder.Next(entry, error)) {
        if (telling) Turn(*telling, nullptr);
        std::string path = nodePath;
        path += kPathSeparator;
        path += entry.name;
        if (!entry.isFolder) {
            m_consumer.TakeFile(folder, entry.name, path, teller);
            continue;
        }
        if (m_consumer.TakeFolder(folder, entry.name, path, node.depth, teller)) continue;
        auto child = std::make_unique<Node>();
        child->name = std::move(entry.name);
        child->up = &node;
        child->parent = node.folder;
        child->depth = node.depth + 1;
        children.push_back(child.get());
        Record record;
        record.kind = Record::Kind::kChild;
        record.child = std::move(child);
        records.push_back(std::move(record));
    }
    if (error) teller.Error(nodePath, error);
}

void Pool::Turn(JobRun& run, std::unique_lock<std::mutex>* lock, bool waiting) {
    const auto now = Clock::now();
    if (!waiting && now < m_nextTurn) return;
    if (lock) lock->unlock();
    const bool stop = run.AskStop();
    m_nextTurn = Clock::now() + kTurn;
    if (lock) lock->lock();
    if (stop && !m_stop) {
        if (!lock) {
            std::lock_guard guard(m_mutex);
            m_stop = true;
        } else {
            m_stop = true;
        }
    }
}

void Pool::WaitFor(JobRun& run, Node& node, std::unique_lock<std::mutex>& lock) {
    while (node.state != Node::State::kDone) {
        if (m_wantThread) {
            m_wantThread = false;
            lock.unlock();
            AddThread();
            lock.lock();
            continue;
        }
        if (node.state == Node::State::kQueued) {
            // No thread has it yet: the telling walks it itself, as a walk one entry at a time
            // would, rather than wait.
            Take(node, lock, &run);
            continue;
        }
        Turn(run, &lock, true);
        if (node.state == Node::State::kDone) break;
        m_waitedFor = &node;
        m_done.wait_until(lock, m_nextTurn, [&node] { return node.state == Node::State::kDone; });
        m_waitedFor = nullptr;
    }
}

void Pool::Tell(JobRun& run, Node& top) {
    struct Place {
        Node* node;
        size_t pathSize;    // of the node's path, at the start of path
        size_t next = 0;    // the next record to tell
        bool done = false;  // the node is done: its records stay as they are
    };
    // The path of the node being told (a told path after it): the top's path, then a separator
    // and a name a level.
    std::string path = top.name;
    std::vector<Place> stack = {{&top, path.size()}};
    while (!stack.empty()) {
        Place& place = stack.back();
        Node& node = *place.node;
        if (!place.done) {
            std::unique_lock lock(m_mutex);
            if (node.state != Node::State::kDone) WaitFor(run, node, lock);
            place.done = true;
        }
        if (place.next < node.records.size()) {
            Record& record = node.records[place.next++];
            switch (record.kind) {
                case Record::Kind::kFolder:
                    path.resize(place.pathSize);
                    run.Folder(path);
                    break;
                case Record::Kind::kVerdict:
                    path.resize(place.pathSize);
                    path += record.rest;
                    run.Tell(record.verdict, path, record.error);
                    record.rest = std::string();  // told: its memory goes
                    break;
                case Record::Kind::kChild:
                    path.resize(place.pathSize);
                    path += kPathSeparator;
                    path += record.child->name;
                    stack.push_back({record.child.get(), path.size()});
                    break;
            }
            Turn(run, nullptr);
            continue;
        }
        // All of it told: what it holds goes, its folder closed but for the top's.
        bool wasFull = false;
        {
            std::lock_guard lock(m_mutex);
            if (node.counted) wasFull = m_ahead-- >= m_cap;
        }
        if (wasFull) m_work.notify_one();  // a thread may start another
        stack.pop_back();
        if (!stack.empty()) {
            Place& parent = stack.back();
            parent.node->records[parent.next - 1].child.reset();
        }
    }
}

}  // namespace

std::shared_ptr<Folder> WalkTreeInParallel(JobRun& run, std::string path, Consumer& consumer,
                                           int jobs) {
    std::shared_ptr<Folder> top = OpenTop(run, path);
    if (!top) return top;
    Pool pool(consumer, std::clamp(jobs, 1, kMaxJobs));
    Node root;
    root.name = path;
    root.folder = top;
    pool.Queue(&root);
    pool.Tell(run, root);
    return top;
}

}  // namespace zendra
