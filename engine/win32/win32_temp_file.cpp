#include "win32_temp_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>

#include "disk.h"

namespace zendra {
namespace {

std::error_code LastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// The one temporary file in hand, as a console control handler (which runs on a thread of its
// own) may read it: its path, written once the file exists and cleared before it is gone or
// committed.
struct InHand {
    std::atomic<bool> live{false};
    char path[kMaxPathBytes + 1] = {};
};
InHand g_inHand;

void Publish(const std::string& path) {
    g_inHand.live.store(false);
    std::memcpy(g_inHand.path, path.c_str(), path.size() + 1);
    g_inHand.live.store(true);
}

void Unpublish() {
    g_inHand.live.store(false);
}

char RandomCharacter(std::mt19937_64& random) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    return kAlphabet[random() % (sizeof kAlphabet - 1)];
}

// The attributes that a file may be given.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

std::error_code TempFile::Create(const std::string& folder, std::string_view prefix) {
    Discard();
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_path = folder;
        m_path += kPathSeparator;
        m_path.append(prefix);
        m_path += '.';
        for (int i = 0; i < 6; ++i)
            m_path += RandomCharacter(random);
        if (m_path.size() > kMaxPathBytes) break;
        // Shared for deletion only, so that a console control handler can remove it in hand.
        HANDLE handle = CreateFileA(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            m_handle = handle;
            m_live = true;
            Publish(m_path);
            return {};
        }
        const std::error_code error = LastError();
        if (error.value() == ERROR_FILE_EXISTS || error.value() == ERROR_ALREADY_EXISTS) continue;
        m_path.clear();
        return error;
    }
    const bool tooLong = m_path.size() > kMaxPathBytes;
    m_path.clear();
    return {tooLong ? ERROR_FILENAME_EXCED_RANGE : ERROR_FILE_EXISTS, std::system_category()};
}

std::error_code TempFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD put = 0;
        if (!WriteFile(m_handle, bytes.data(), want, &put, nullptr)) return LastError();
        if (put == 0) return {ERROR_WRITE_FAULT, std::system_category()};
        bytes.remove_prefix(put);
    }
    return {};
}

std::error_code TempFile::CommitAs(const std::string& target, unsigned long attributes) {
    std::error_code error;
    if (m_handle) {
        if (!FlushFileBuffers(m_handle)) error = LastError();
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
    attributes &= kSettableAttributes;
    if (!error &&
        !SetFileAttributesA(m_path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL))
        error = LastError();
    if (!error && !MoveFileExA(m_path.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = LastError();
    if (error) {
        Discard();
        return error;
    }
    m_live = false;
    Unpublish();
    return {};
}

void TempFile::Discard() {
    if (m_handle) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
    if (m_live) {
        SetFileAttributesA(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);  // it may have been given others
        DeleteFileA(m_path.c_str());
        m_live = false;
        Unpublish();
    }
}

void RemoveTemporaryInHand() {
    // The thread that writes it may still hold it open: it goes once that handle is closed, as
    // the process ends.
    if (!g_inHand.live.exchange(false)) return;
    SetFileAttributesA(g_inHand.path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(g_inHand.path);
}

}  // namespace zendra
