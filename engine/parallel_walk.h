// The walk with many requests in flight (parallel_walk.cpp): a pool of threads lists folders and
// acts on their files, many folders at a time, while the job's own thread tells what they found
// in the order of the walk one entry at a time.
//
// The threads' rules
// - The job's own thread, the telling thread, calls the Observer (through JobRun) and keeps the
//   pace (Pool::m_nextTurn, m_windowStart, m_told, the trials): no other thread reads them.
// - The pool has one mutex, Pool::m_mutex. It guards the pending folders and their order
//   (m_pending), each folder's state and the records it handed over (Node::state, Node::ready),
//   the counts of folders started ahead, queued, of threads idle and at work (m_ahead, m_queued,
//   m_idle, m_active), the stop (m_stop), the failure (m_failure), the end (m_quit) and the pace
//   of folders (m_folderSeconds). Three condition variables wait on it: m_work (threads at work,
//   for a folder to take), m_parked (threads given back, for more to be at work) and m_done (the
//   telling thread, for the folder it tells). No file-system call and no call of the Observer or
//   of the Consumer is made under it.
// - A folder (a Node) is walked by one thread at a time, handed from one to the next under the
//   mutex (its state kWalking while a thread steps it): what a step finds (Node::out), its time
//   (Node::seconds), its folders set aside (Node::last), the folder's handle and its listing are
//   that thread's until the step ends. The Disk's rules (disk.h) let another thread open a
//   subfolder of it meanwhile: a child node holds its parent's folder (Node::parent), which
//   outlives it.
// - The telling thread takes a folder's records (Node::ready) under the mutex, and tells them
//   without it; a record's child node is then the telling thread's.
#pragma once

#include <string>
#include <vector>

#include "walk.h"

namespace zendra {

// Walks on from where walk stands, just after it entered a folder, with up to jobs requests in
// flight, telling what a walk one entry at a time would tell next, in its order. folderSeconds
// is how long a folder took so far; last, the names the walk set aside so far.
WalkEnd WalkOnInParallel(JobRun& run, Walk& walk, Consumer& consumer, int jobs,
                         double folderSeconds, std::vector<std::string> last);

}  // namespace zendra
