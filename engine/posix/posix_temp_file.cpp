#include "posix_temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include "disk.h"

namespace zendra {
namespace {

std::error_code Errno(int error) {
    return {error, std::system_category()};
}

// The one temporary file in hand, as a signal handler may read it: the folder's descriptor and
// the name, written before the file exists and cleared after it is gone or committed.
struct InHand {
    std::atomic<int> dirFd{-1};
    char name[256] = {};
};
InHand g_inHand;

void Publish(int dirFd, const std::string& name) {
    if (name.size() >= sizeof g_inHand.name) return;
    g_inHand.dirFd.store(-1);
    std::memcpy(g_inHand.name, name.c_str(), name.size() + 1);
    g_inHand.dirFd.store(dirFd);
}

void Unpublish() {
    g_inHand.dirFd.store(-1);
}

char RandomCharacter(std::mt19937_64& random) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    return kAlphabet[random() % (sizeof kAlphabet - 1)];
}

}  // namespace

std::error_code TempFile::Create(int dirFd, std::string_view prefix, mode_t mode,
                                 const std::function<bool()>& onShortage) {
    Discard();
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_name.assign(prefix);
        m_name += '.';
        for (int i = 0; i < 6; ++i)
            m_name += RandomCharacter(random);
        const int fd =
            openat(dirFd, m_name.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_dirFd = dirFd;
            m_fd = fd;
            m_live = true;
            Publish(dirFd, m_name);
            return {};
        }
        const int error = errno;
        if (error == EEXIST) continue;
        if ((error == EMFILE || error == ENFILE) && onShortage && onShortage()) continue;
        m_name.clear();
        return Errno(error);
    }
    m_name.clear();
    return Errno(EEXIST);
}

std::error_code TempFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(m_fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return Errno(errno);
        if (put == 0) return Errno(EIO);
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return {};
}

std::error_code TempFile::CommitAs(std::string_view target) {
    std::error_code error;
    if (m_fd >= 0) {
        if (close(m_fd) != 0) error = Errno(errno);
        m_fd = -1;
    }
    if (!error && renameat(m_dirFd, m_name.c_str(), m_dirFd, std::string(target).c_str()) != 0)
        error = Errno(errno);
    if (error) {
        Discard();
        return error;
    }
    m_live = false;
    Unpublish();
    return {};
}

void TempFile::Discard() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (m_live) {
        unlinkat(m_dirFd, m_name.c_str(), 0);
        m_live = false;
        Unpublish();
    }
}

void RemoveTemporaryInHand() {
    const int dirFd = g_inHand.dirFd.exchange(-1);
    if (dirFd >= 0) unlinkat(dirFd, g_inHand.name, 0);
}

}  // namespace zendra
