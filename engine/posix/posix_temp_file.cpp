// The POSIX part of TempFile: made by name inside its folder's descriptor, committed by renameat.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "temp_file.h"

namespace zendra {
namespace {

// The raw errno value in the system category, so callers can compare the result with std::errc
// values.
std::error_code Errno(int error) {
    return {error, std::system_category()};
}

}  // namespace

std::error_code WriteAll(NativeFile file, std::string_view bytes) {
    // Loops until every byte is written, since write may take only part of them; the view's front
    // is dropped by what was taken.
    while (!bytes.empty()) {
        const ssize_t put = write(file, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return Errno(errno);
        // A write of zero bytes for a non-empty request makes no progress, so it ends the loop as
        // EIO instead of spinning.
        if (put == 0) return Errno(EIO);
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return {};
}

std::string TempFile::InFolder(std::string_view name) const {
    return std::string(name);
}

int TempFile::RegisteredFolder() const {
    return m_folder;
}

// O_CREAT with O_EXCL only ever makes a new entry, and O_NOFOLLOW refuses a link at the name.
// EEXIST and running out of descriptors get their own outcomes so the caller can react to each.
TempFile::Attempt TempFile::TryCreate(std::error_code& error) {
    const int fd = openat(m_folder, m_name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                          static_cast<mode_t>(m_protection));
    if (fd >= 0) {
        m_file = fd;
        return Attempt::kMade;
    }
    const int why = errno;
    error = Errno(why);
    if (why == EEXIST) return Attempt::kNameTaken;
    if (why == EMFILE || why == ENFILE) return Attempt::kShortage;
    return Attempt::kFailed;
}

std::error_code TempFile::CloseFile(bool committing) {
    if (m_file < 0) return {};
    const bool closed = close(m_file) == 0;
    m_file = kNoFile;
    // The descriptor is forgotten even when close fails, so it is never closed twice; a close
    // error counts only when committing.
    return closed || !committing ? std::error_code() : Errno(errno);
}

std::error_code TempFile::PutInPlace() {
    if (renameat(m_folder, m_name.c_str(), m_folder, m_target.c_str()) != 0) return Errno(errno);
    return {};
}

// The unlink's result is ignored.
void TempFile::RemoveEntry(int dirFd, const char* name) {
    unlinkat(dirFd, name, 0);
}

// Blocks SIGINT and SIGTERM for the calling thread and restores its earlier mask on release. Calls
// must alternate hold and release, since a second hold would overwrite the saved mask.
void HoldStopSignals(bool hold) {
    // What the thread held back before, given back as it was.
    thread_local sigset_t before;
    if (!hold) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
}

}  // namespace zendra
