// What the temporary files of every platform share: their names, the creation's attempts, commit
// and removal in their order, and the register of those alive.
#include "temp_file.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <utility>

#include "disk.h"

namespace zendra {
namespace {

// The register of the temporary files alive, as a signal handler may read it: a fixed table of
// slots, each claimed by a file while it exists. A file that finds no free slot, or whose name
// does not fit in one, goes unregistered; the cleanup still deletes it by its name.
constexpr size_t kSlots = 64;
// A name of a folder's entry on POSIX (at most 255 bytes), or a full path on Windows (at most
// 259), and its terminating NUL.
constexpr size_t kNameBytes = 260;

enum SlotState : int {
    kFree,      // no file
    kFilling,   // claimed, the file's name being written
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

int Register(int dirFd, const std::string& name) {
    if (name.size() >= kNameBytes) return -1;
    for (size_t i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        int free = kFree;
        if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
        slot.dirFd = dirFd;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.state.store(kLive);
        return static_cast<int>(i);
    }
    return -1;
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
// Creations under way, from before a file is made to its registration.
std::atomic<int> g_creating{0};

// A creation under way, the signals that end the program held back on its thread.
class Creating {
public:
    Creating() {
        g_creating.fetch_add(1);
        HoldStopSignals(true);
    }
    ~Creating() {
        HoldStopSignals(false);
        g_creating.fetch_sub(1);
    }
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
    std::error_code error;
    const Creating creating;
    if (g_ending.load()) return std::make_error_code(std::errc::operation_canceled);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(kTempPrefix);
        name += target;
        name += '.';
        for (int i = 0; i < 6; ++i)
            name += RandomCharacter(random);
        m_name = InFolder(name);
        const Attempt made = TryCreate(error);
        if (made == Attempt::kMade) {
            m_live = true;
            m_slot = Register(RegisteredFolder(), m_name);
            return {};
        }
        if (made == Attempt::kNameTaken) continue;
        if (made == Attempt::kShortage && onShortage && onShortage()) continue;
        break;
    }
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
    // No file is created from now on; those being created are waited for (a second at most), on
    // the threads they are created on, until they are registered.
    g_ending.store(true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (g_creating.load() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    for (Slot& slot : g_slots) {
        int live = kLive;
        if (!slot.state.compare_exchange_strong(live, kRemoving)) continue;
        TempFile::RemoveEntry(slot.dirFd, slot.name);
        slot.state.store(kRemoved);
    }
}

void ResumeTemporaries() {
    g_ending.store(false);
}

}  // namespace zendra
