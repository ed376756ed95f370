// What the temporary files of every platform share: their names, the creation's attempts, commit
// and removal in their order, and the register of those alive.
#include "temp_file.h"

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <utility>

#include "disk.h"
#include "job.h"

namespace zendra {
namespace {

// The register of the temporary files alive, as a signal handler may read it: a fixed table of
// slots, each claimed before its file is made and kept while it exists. There are as many as a
// run may have alive at once (one a request in flight) and more: a file that would find no free
// slot, or whose name does not fit in one, is not made.
constexpr size_t kSlots = static_cast<size_t>(kMaxJobs) + 64;
// A name of a folder's entry on POSIX (at most 255 bytes), or a full path on Windows (at most
// 259), and its terminating NUL.
constexpr size_t kNameBytes = 260;

enum SlotState : int {
    kFree,      // no file
    kFilling,   // claimed, the file's name being written
    kCreating,  // names a file being made: it may exist or not yet
    kLive,      // names a file alive
    kRemoving,  // RemoveTemporaryInHand is removing the file
    kRemoved,   // RemoveTemporaryInHand has removed it; the file's owner frees the slot
};

struct Slot {
    std::atomic<int> state{kFree};
    int dirFd = -1;
    char name[kNameBytes] = {};
};
Slot g_slots[kSlots];

// Claims a free slot for a file to be made in the folder dirFd; -1 when none is free.
int Claim(int dirFd) {
    for (size_t i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        int free = kFree;
        if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
        slot.dirFd = dirFd;
        return static_cast<int>(i);
    }
    return -1;
}

// Writes into the claimed slot the name of the file about to be made; false when
// RemoveTemporaryInHand took the slot meanwhile (the program is ending).
bool Name(int index, const std::string& name) {
    Slot& slot = g_slots[index];
    if (slot.state.load() != kFilling) return false;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state.store(kCreating);
    return true;
}

// The file named in the slot was made: false when RemoveTemporaryInHand took the slot meanwhile,
// the file perhaps made after it removed the name.
bool MarkLive(int index) {
    int creating = kCreating;
    return g_slots[index].state.compare_exchange_strong(creating, kLive);
}

// Frees the slot. One that RemoveTemporaryInHand is at, on another thread, is freed once it is
// done with it, so that no other file's name is written into it while it reads it.
void Unregister(int index) {
    if (index < 0) return;
    Slot& slot = g_slots[index];
    for (;;) {
        int state = slot.state.load();
        if (state == kRemoving) {
            std::this_thread::yield();
            continue;
        }
        if (slot.state.compare_exchange_strong(state, kFree)) return;
    }
}

// Set once the program is ending at once (RemoveTemporaryInHand): no file is created after it.
std::atomic<bool> g_ending{false};

// A creation under way, the signals that end the program held back on its thread.
class Creating {
public:
    Creating() { HoldStopSignals(true); }
    ~Creating() { HoldStopSignals(false); }
    Creating(const Creating&) = delete;
    Creating& operator=(const Creating&) = delete;
};

char RandomCharacter(std::mt19937_64& random) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    return kAlphabet[random() % (sizeof kAlphabet - 1)];
}

}  // namespace

std::error_code TempFile::Create(const NativeFolder& folder, std::string_view target,
                                 unsigned long protection,
                                 const std::function<bool()>& onShortage) {
    Discard();
    m_folder = folder;
    m_target = InFolder(target);
    m_protection = protection;
    thread_local std::mt19937_64 random{std::random_device{}()};
    const Creating creating;
    const auto canceled = std::make_error_code(std::errc::operation_canceled);
    if (g_ending.load()) return canceled;
    // The slot first: a file is made only once a program ending at once would find its name.
    m_slot = Claim(RegisteredFolder());
    if (m_slot < 0) return std::make_error_code(std::errc::resource_unavailable_try_again);
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(kTempPrefix);
        name += target;
        name += '.';
        for (int i = 0; i < 6; ++i)
            name += RandomCharacter(random);
        m_name = InFolder(name);
        if (m_name.size() >= kNameBytes) {
            error = std::make_error_code(std::errc::filename_too_long);
            break;
        }
        if (g_ending.load() || !Name(m_slot, m_name)) {
            error = canceled;
            break;
        }
        const Attempt made = TryCreate(error);
        if (made == Attempt::kMade) {
            m_live = true;
            if (MarkLive(m_slot)) return {};
            // The program is ending at once and may have removed the name before it was made.
            Discard();
            return canceled;
        }
        // The name is not ours: the slot is to name no file until the next attempt's.
        int named = kCreating;
        if (!g_slots[m_slot].state.compare_exchange_strong(named, kFilling)) {
            error = canceled;
            break;
        }
        if (made == Attempt::kNameTaken) continue;
        if (made == Attempt::kShortage && onShortage && onShortage()) continue;
        break;
    }
    Unregister(std::exchange(m_slot, -1));
    m_name.clear();
    return error;
}

std::error_code TempFile::Commit() {
    std::error_code error = CloseFile(true);
    if (!error) error = PutInPlace();
    if (error) {
        Discard();
        return error;
    }
    m_live = false;
    Unregister(std::exchange(m_slot, -1));
    return {};
}

void TempFile::Discard() {
    CloseFile(false);
    if (!m_live) return;
    // Removed before it leaves the register: a signal that comes meanwhile removes it, if
    // anything, once more.
    RemoveEntry(RegisteredFolder(), m_name.c_str());
    m_live = false;
    Unregister(std::exchange(m_slot, -1));
}

void RemoveTemporaryInHand() {
    // No file is created from now on. Nothing is waited for: a file being made is removed by its
    // name, claimed before it is made, and its maker removes it once made should this come first.
    g_ending.store(true);
    for (Slot& slot : g_slots) {
        int state = slot.state.load();
        if ((state != kLive && state != kCreating) ||
            !slot.state.compare_exchange_strong(state, kRemoving))
            continue;
        TempFile::RemoveEntry(slot.dirFd, slot.name);
        slot.state.store(kRemoved);
    }
}

}  // namespace zendra
