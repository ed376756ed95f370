// The Windows part of TempFile: made by its full path in a folder held open, committed by
// MoveFileExW; paths in their long form (win32_path.h).
#include <windows.h>

#include <algorithm>

#include "disk.h"
#include "temp_file.h"
#include "win32_path.h"

namespace zendra {
namespace {

std::error_code LastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// The attributes that a file may be given.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

std::error_code WriteAll(NativeFile file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD put = 0;
        if (!WriteFile(file, bytes.data(), want, &put, nullptr)) return LastError();
        if (put == 0) return {ERROR_WRITE_FAULT, std::system_category()};
        bytes.remove_prefix(put);
    }
    return {};
}

std::string TempFile::InFolder(std::string_view name) const {
    std::string path = m_folder;
    path += kPathSeparator;
    path += name;
    return path;
}

int TempFile::RegisteredFolder() const {
    return -1;  // the name is a full path
}

TempFile::Attempt TempFile::TryCreate(std::error_code& error) {
    // Shared for deletion only, so that a console control handler can remove it in hand.
    HANDLE handle = CreateFileW(LongPath(m_name).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        m_file = handle;
        return Attempt::kMade;
    }
    error = LastError();
    if (error.value() == ERROR_FILE_EXISTS || error.value() == ERROR_ALREADY_EXISTS)
        return Attempt::kNameTaken;
    if (error.value() == ERROR_TOO_MANY_OPEN_FILES) return Attempt::kShortage;
    return Attempt::kFailed;
}

std::error_code TempFile::CloseFile(bool committing) {
    if (!m_file) return {};
    std::error_code error;
    if (committing && !FlushFileBuffers(m_file)) error = LastError();
    CloseHandle(m_file);
    m_file = kNoFile;
    return error;
}

std::error_code TempFile::PutInPlace() {
    const DWORD attributes = m_protection & kSettableAttributes;
    const std::wstring name = LongPath(m_name);
    if (!SetFileAttributesW(name.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL))
        return LastError();
    if (!MoveFileExW(name.c_str(), LongPath(m_target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return LastError();
    return {};
}

void TempFile::RemoveEntry(int, const char* name) {
    // It may have been given other attributes. A file that a thread still holds open (the
    // console control handler runs on a thread of its own) goes once that handle is closed, as
    // the process ends.
    const std::wstring path = LongPath(name);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

// The console's handler runs on a thread of its own, and waits for the creations under way.
void HoldStopSignals(bool) {}

}  // namespace zendra
