// A temporary file beside the file it will replace, with one contract on every platform: made
// under a fresh name in the folder of its target, written, then either committed, which puts it in
// its target's place in one step that replaces the target whole or leaves it as it was, or
// removed. Dropping one uncommitted removes it.
//
// Every temporary file is registered here from the moment it exists until it is committed or
// removed, so that RemoveTemporaryInHand, called by a program about to end at once, removes all
// those alive: nothing but a kill that cannot be caught leaves one behind, and what such a kill
// leaves carries the name the cleanup deletes.
//
// The class is declared once; each platform implements its own part (posix/posix_temp_file.cpp,
// win32/win32_temp_file.cpp), and temp_file.cpp what they share.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace zendra {

// The folder of a temporary file and of its target as the platform's calls name it, which the
// caller holds open while the temporary file exists; and an open file of the platform.
#ifdef _WIN32
using NativeFolder = std::string;  // the folder's path
using NativeFile = void*;          // a HANDLE
inline constexpr NativeFile kNoFile = nullptr;
#else
using NativeFolder = int;  // the folder's descriptor
using NativeFile = int;    // a descriptor
inline constexpr NativeFile kNoFile = -1;
#endif

// Writes all of bytes to file from its current position, as they are, through interruptions and
// short writes (on POSIX zendra-cvs writes its output with it too).
std::error_code WriteAll(NativeFile file, std::string_view bytes);

class TempFile {
public:
    TempFile() = default;
    ~TempFile() { Discard(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates in folder the temporary file for its entry target, open for writing, and named
    // kTempPrefix + target + "." + six random letters and digits. protection is what the new
    // file is to have of the old one's protection: on POSIX its permission bits, which it is
    // created with less the process's umask; on Windows its attribute word, which it is given as
    // it is committed. When the system refuses for want of descriptors, onShortage is asked to
    // free one and the creation is tried again while it returns true.
    std::error_code Create(const NativeFolder& folder, std::string_view target,
                           unsigned long protection, const std::function<bool()>& onShortage = {});

    // The open file, until it is committed or removed.
    NativeFile file() const { return m_file; }
    // The temporary file as the platform's calls name it: its name in the folder on POSIX, its
    // full path on Windows.
    const std::string& name() const { return m_name; }

    // Writes all of bytes at the current position, as they are.
    std::error_code Write(std::string_view bytes) { return WriteAll(m_file, bytes); }

    // Closes the file and puts it in its target's place (on Windows, after making its bytes
    // durable and giving it its attributes). After success there is nothing left to remove;
    // after a failure the temporary file is removed.
    std::error_code Commit();

    // Closes and removes the file unless it was committed.
    void Discard();

    friend void RemoveTemporaryInHand();

private:
    enum class Attempt { kMade, kNameTaken, kShortage, kFailed };

    // What each platform does. The path by which the platform's calls name the entry name of the
    // folder; the folder's descriptor that a name registered is relative to (-1 where the name is
    // a full path); an attempt to create m_name anew, opening m_file, with error set unless made;
    // closing m_file, which for a commit reports what failed; and putting the file in its
    // target's place.
    std::string InFolder(std::string_view name) const;
    int RegisteredFolder() const;
    Attempt TryCreate(std::error_code& error);
    std::error_code CloseFile(bool committing);
    std::error_code PutInPlace();
    // Removes the file at name, relative to the folder dirFd as RegisteredFolder gives it; safe in
    // a signal handler.
    static void RemoveEntry(int dirFd, const char* name);

    NativeFolder m_folder{};
    std::string m_target;  // as InFolder gives it
    std::string m_name;    // as InFolder gives it
    unsigned long m_protection = 0;
    NativeFile m_file = kNoFile;
    bool m_live = false;  // created and neither committed nor removed
    int m_slot = -1;      // its place in the register, -1 when it has none
};

// Holds back, or lets through again, the signals that end the program on the calling thread
// (where the platform has them), so that none comes between a temporary file's creation and its
// registration on the thread that creates it.
void HoldStopSignals(bool hold);

// Removes the temporary files alive (TempFile), and nothing else, and lets no other be made in the
// process from then on: for a signal or console handler of a program about to end at once
// (async-signal-safe on POSIX).
void RemoveTemporaryInHand();

}  // namespace zendra
