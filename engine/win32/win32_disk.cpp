// Windows implementation of the file-system layer, on the Win32 API. Paths are bytes in the
// active code page, as the -A functions take them (UTF-8 where the program's manifest makes it
// so); this layer hands them to the -W functions in their long form (win32_path.h), so that a
// walk goes on past MAX_PATH.
//
// A folder of a walk is held open, from the moment it is opened until the walk is done with it,
// through a handle that shares reading and writing but not deletion: while it is held, that folder
// can be neither renamed nor removed. Each level of a walk holds its own, so the path of an entry
// formed from the top's path and one name for each level below it keeps naming an entry of the
// folder that was listed, and every action here is taken by such a full path. A reparse point (a
// junction, a symbolic link, a mount point) where a folder is expected below the top is never
// entered: the listing calls it no folder and OpenFolder refuses it, the counterpart of never
// following a link.
//
// Letter case is the system's: an entry is found whatever the case of the name asked for, and a
// rewritten file keeps the name it has on the disk.
#include <aclapi.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <utility>

#include "disk.h"
#include "system_disk.h"
#include "temp_file.h"
#include "win32_path.h"

namespace zendra {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::error_code Win32Error(DWORD error) {
    return {static_cast<int>(error), std::system_category()};
}

std::error_code LastError() {
    return Win32Error(GetLastError());
}

// A handle closed when it goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { Close(); }
    Handle(Handle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Close();
            m_handle = std::exchange(other.m_handle, INVALID_HANDLE_VALUE);
        }
        return *this;
    }

    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    void Close() {
        if (valid()) CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

std::string Join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    path += kPathSeparator;
    path += name;
    return path;
}

// The path by which the folder at path is opened: a drive designator, and the empty path (what
// the top of the current drive becomes without its separator), stand for the drive's top folder,
// not for the current folder on that drive.
std::string FolderOpenPath(const std::string& path) {
    if (path.empty() || IsDriveDesignator(path)) return path + kPathSeparator;
    return path;
}

// The attributes of the entry at path itself: a reparse point's own, not those of where it leads.
std::error_code Attributes(const std::string& path, DWORD& attributes) {
    attributes = GetFileAttributesW(LongPath(path).c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? LastError() : std::error_code();
}

bool IsReparsePoint(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsRealFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsReparsePoint(attributes);
}

// Opens the entry at path itself, a reparse point without following it, a folder as well as a
// file, for access, sharing everything.
Handle OpenEntry(const std::string& path, DWORD access) {
    return Handle(CreateFileW(LongPath(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the access list (DACL) of the file at path is dacl, protected from inheritance as control
// says.
bool HasAccessList(const std::string& path, PACL dacl, SECURITY_DESCRIPTOR_CONTROL control) {
    PACL has = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(LongPath(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &has, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, decltype(&LocalFree)> held(descriptor, &LocalFree);
    SECURITY_DESCRIPTOR_CONTROL hasControl = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(descriptor, &hasControl, &revision) ||
        (hasControl & SE_DACL_PROTECTED) != (control & SE_DACL_PROTECTED))
        return false;
    if (!has || !dacl) return has == dacl;
    if (has->AceCount != dacl->AceCount) return false;
    for (WORD i = 0; i < dacl->AceCount; ++i) {
        void* a = nullptr;
        void* b = nullptr;
        if (!GetAce(has, i, &a) || !GetAce(dacl, i, &b)) return false;
        const WORD size = static_cast<ACE_HEADER*>(a)->AceSize;
        if (size != static_cast<ACE_HEADER*>(b)->AceSize || std::memcmp(a, b, size) != 0)
            return false;
    }
    return true;
}

// The name of a listed entry in the code page of the -A functions. A name with a character that
// the code page lacks has no such form: it is given with '?' in its place (never with a look-alike
// character, which could name another entry), and such a name names nothing.
std::string AnsiName(const wchar_t* wide) {
    const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    const bool utf8 = (codePage == CP_ACP ? GetACP() : GetOEMCP()) == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    const int size = WideCharToMultiByte(codePage, flags, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string name(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size <= 0 ||
        WideCharToMultiByte(codePage, flags, wide, -1, name.data(), size, nullptr, nullptr) <= 0)
        return "?";
    name.resize(static_cast<size_t>(size) - 1);  // its terminating NUL
    return name;
}

// The wide form of a path in the code page of the -A functions.
std::wstring WidePath(const std::string& path) {
    const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    const int size =
        MultiByteToWideChar(codePage, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<size_t>(size) : 0, L'\0');
    if (size > 0) {
        MultiByteToWideChar(codePage, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                            size);
    }
    return wide;
}

}  // namespace

std::wstring LongPath(const std::string& path) {
    std::wstring wide = WidePath(path);
    if (wide.starts_with(L"\\\\?\\")) return wide;
    // Made full as the system makes a path full: the current folder's, '/' as '\', "." and ".."
    // gone; a share's path starts with "\\".
    std::wstring full(wide.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return wide;  // no full form: the system says why when it is used
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.starts_with(L"\\\\.\\")) return full;  // a device
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

namespace {

class Win32Folder final : public SystemFolder {
public:
    Win32Folder(std::string path, Handle handle)
        : m_path(std::move(path)), m_handle(std::move(handle)) {}
    ~Win32Folder() override {
        if (m_find != INVALID_HANDLE_VALUE) FindClose(m_find);
    }

    // Opens the folder at path and holds it. Below the top, a reparse point is refused, also one
    // that took the folder's place after it was looked at.
    static std::unique_ptr<Folder> Open(const std::string& path, bool refuseReparsePoint,
                                        std::error_code& error);

    bool Next(DirEntry& entry, std::error_code& error) override;
    std::unique_ptr<Folder> OpenFolder(std::string_view name, std::error_code& error) override;
    std::unique_ptr<File> OpenFile(std::string_view name, std::error_code& error) override;
    bool Exists(std::string_view name) override;
    std::error_code Sync() override;

private:
    // The full path of the entry name, or why it can name none.
    std::error_code EntryPath(std::string_view name, std::string& path) const;
    std::error_code Removal(std::string_view name, bool remove) override;

    const std::string m_path;
    Handle m_handle;  // held, so that the folder stays where m_path names it
    HANDLE m_find = INVALID_HANDLE_VALUE;
    bool m_listingEnded = false;
};

class Win32File final : public SystemFile {
public:
    Win32File(std::string folder, std::string name, Handle handle,
              const BY_HANDLE_FILE_INFORMATION& info)
        : m_folder(std::move(folder)),
          m_name(std::move(name)),
          m_path(Join(m_folder, m_name)),
          m_handle(std::move(handle)),
          m_info(info) {}

    bool IsReadOnly() override;
    std::error_code MakeWritable() override;
    void RestoreProtection() override {
        if (m_lifted && SetFileAttributesW(LongPath(m_path).c_str(), m_liftedFrom))
            m_lifted = false;
    }
    std::error_code CheckMakeWritable() override {
        // Changing the attributes needs the right to write them, on a medium that can be written.
        return OpenEntry(m_path, FILE_WRITE_ATTRIBUTES).valid() ? std::error_code() : LastError();
    }
    std::error_code CheckReplace(bool afterMakeWritable) override;

private:
    std::error_code ReadAt(char* buffer, size_t want, size_t offset, size_t& got) override;
    // A new file moved over the old one.
    std::error_code ReplaceWhole(std::string_view bytes, bool& fallBack) override;
    std::error_code WriteInPlace(std::string_view bytes) override;

    const std::string m_folder;
    const std::string m_name;  // as it is on the disk
    const std::string m_path;
    Handle m_handle;  // for reading; closed before the file is replaced
    BY_HANDLE_FILE_INFORMATION m_info;
    bool m_lifted = false;
    DWORD m_liftedFrom = 0;
};

class Win32Disk final : public Disk {
public:
    std::unique_ptr<Folder> OpenFolder(const std::string& path, std::error_code& error) override {
        // The top is taken as the user names it: a junction there is opened, and what it leads
        // to walked.
        return Win32Folder::Open(path, false, error);
    }

    bool Exists(const std::string& path) override {
        DWORD attributes = 0;
        return !Attributes(path, attributes);
    }
};

// ---------------------------------------------------------------------------------------------
// Folders

std::unique_ptr<Folder> Win32Folder::Open(const std::string& path, bool refuseReparsePoint,
                                          std::error_code& error) {
    const std::string openPath = FolderOpenPath(path);
    DWORD attributes = 0;
    if ((error = Attributes(openPath, attributes))) return nullptr;
    // Looked at before it is opened too: Wine shows a symbolic link of its host as a reparse
    // point here, yet opens the folder it leads to.
    if (refuseReparsePoint && IsReparsePoint(attributes)) {
        error = MakeError(DiskError::kIsLink);
        return nullptr;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = Win32Error(ERROR_DIRECTORY);
        return nullptr;
    }
    // Not shared for deletion: while it is held, the folder is neither renamed nor removed.
    Handle handle(CreateFileW(
        LongPath(openPath).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (refuseReparsePoint ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
        nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info)) {
        error = LastError();
        return nullptr;
    }
    if (refuseReparsePoint && IsReparsePoint(info.dwFileAttributes)) {
        error = MakeError(DiskError::kIsLink);
        return nullptr;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = Win32Error(ERROR_DIRECTORY);
        return nullptr;
    }
    return std::make_unique<Win32Folder>(path, std::move(handle));
}

bool Win32Folder::Next(DirEntry& entry, std::error_code& error) {
    WIN32_FIND_DATAW data;
    for (;;) {
        if (m_listingEnded) return false;
        bool found = false;
        if (m_find == INVALID_HANDLE_VALUE) {
            m_find = FindFirstFileW(LongPath(Join(m_path, "*")).c_str(), &data);
            found = m_find != INVALID_HANDLE_VALUE;
        } else {
            found = FindNextFileW(m_find, &data);
        }
        if (!found) {
            // A drive's top folder has no "." nor "..": when it is empty, nothing is found.
            const DWORD why = GetLastError();
            if (why != ERROR_NO_MORE_FILES && why != ERROR_FILE_NOT_FOUND) error = Win32Error(why);
            m_listingEnded = true;
            return false;
        }
        const wchar_t* n = data.cFileName;
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
        entry.name = AnsiName(n);
        entry.isFolder = IsRealFolder(data.dwFileAttributes);
        return true;
    }
}

std::error_code Win32Folder::EntryPath(std::string_view name, std::string& path) const {
    // '?' stands in a listed name for a character without an ANSI form: no entry has that name.
    if (name.find('?') != std::string_view::npos) return Win32Error(ERROR_NO_UNICODE_TRANSLATION);
    // Nor has any a wildcard of FindFirstFileA in its name. A name that ends in a dot or a space
    // (which only other systems make) cannot be named through a path: Windows drops that end, and
    // the path would name another entry.
    if (name.find_first_of("*<>\"") != std::string_view::npos || name.empty() ||
        name.back() == '.' || name.back() == ' ')
        return Win32Error(ERROR_INVALID_NAME);
    path = Join(m_path, name);
    return {};
}

std::unique_ptr<Folder> Win32Folder::OpenFolder(std::string_view name, std::error_code& error) {
    std::string path;
    if ((error = EntryPath(name, path))) return nullptr;
    return Open(path, true, error);
}

std::unique_ptr<File> Win32Folder::OpenFile(std::string_view name, std::error_code& error) {
    std::string path;
    if ((error = EntryPath(name, path))) return nullptr;
    // Its name on the disk, whatever the letter case of the one asked for, and what it is.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(LongPath(path).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        error = LastError();
        return nullptr;
    }
    FindClose(find);
    const auto refused = [](DWORD attributes) {
        if (IsReparsePoint(attributes)) return MakeError(DiskError::kIsLink);
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return MakeError(DiskError::kNotRegularFile);
        return std::error_code();
    };
    if ((error = refused(data.dwFileAttributes))) return nullptr;

    // Then checked again on what was opened, which may have taken that entry's place meanwhile.
    const std::string diskName = AnsiName(data.cFileName);
    if (diskName.find('?') != std::string::npos) {
        error = Win32Error(ERROR_NO_UNICODE_TRANSLATION);
        return nullptr;
    }
    Handle file = OpenEntry(Join(m_path, diskName), GENERIC_READ);
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) {
        error = LastError();
        return nullptr;
    }
    if ((error = refused(info.dwFileAttributes))) return nullptr;
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        error = MakeError(DiskError::kNotRegularFile);
        return nullptr;
    }
    return std::make_unique<Win32File>(m_path, diskName, std::move(file), info);
}

bool Win32Folder::Exists(std::string_view name) {
    std::string path;
    DWORD attributes = 0;
    return !EntryPath(name, path) && !Attributes(path, attributes);
}

std::error_code Win32Folder::Removal(std::string_view name, bool remove) {
    std::string path;
    DWORD attributes = 0;
    if (std::error_code error = EntryPath(name, path)) return error;
    if (std::error_code error = Attributes(path, attributes)) return error;
    if (IsRealFolder(attributes)) return std::make_error_code(std::errc::is_a_directory);
    if (attributes & FILE_ATTRIBUTE_READONLY) return MakeError(DiskError::kReadOnly);

    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A file, or a link to one: DeleteFileA removes the link itself. Opening the entry for
        // deletion meets what would refuse it: the access list, a program holding it open, a
        // medium that cannot be written.
        if (!remove) return OpenEntry(path, DELETE).valid() ? std::error_code() : LastError();
        return DeleteFileW(LongPath(path).c_str()) ? std::error_code() : LastError();
    }

    // A junction or a link to a folder: the reparse point itself goes, never what it leads to.
    Handle link = OpenEntry(path, DELETE | FILE_READ_ATTRIBUTES);
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!link.valid() ||
        !GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo, &tag, sizeof tag))
        return LastError();
    // Where the system opened the folder it leads to instead (as Wine does with a symbolic link
    // of its host), that folder is not to be removed.
    if (!IsReparsePoint(tag.FileAttributes)) return MakeError(DiskError::kIsLink);
    if (!remove) return {};
    FILE_DISPOSITION_INFO dispose{TRUE};
    if (!SetFileInformationByHandle(link.get(), FileDispositionInfo, &dispose, sizeof dispose))
        return LastError();
    return {};
}

std::error_code Win32Folder::Sync() {
    // Every file written was made durable as it was written (a replacement before it took the old
    // file's place, a write in place before its handle was closed): nothing is left to flush.
    // Windows flushes a whole volume only for administrators.
    return {};
}

// ---------------------------------------------------------------------------------------------
// Files

std::error_code Win32File::ReadAt(char* buffer, size_t want, size_t offset, size_t& got) {
    // The bytes as they are: the engine folds CR LF itself (FromTextMode), so that a Root reads
    // alike on every platform, Ctrl-Z and CR CR LF included.
    got = 0;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(m_handle.get(), at, nullptr, FILE_BEGIN)) return LastError();
    DWORD n = 0;
    if (!ReadFile(m_handle.get(), buffer, static_cast<DWORD>(want), &n, nullptr))
        return LastError();
    got = n;
    return {};
}

bool Win32File::IsReadOnly() {
    // An attribute word that cannot be read counts as read-only.
    const DWORD attributes = GetFileAttributesW(LongPath(m_path).c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY);
}

std::error_code Win32File::MakeWritable() {
    // No attributes at all: hidden, system and archive go with read-only, and stay gone.
    const std::wstring path = LongPath(m_path);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    if (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) return LastError();
    if (!m_lifted) {
        m_lifted = true;
        m_liftedFrom = attributes;
    }
    return {};
}

std::error_code Win32File::ReplaceWhole(std::string_view bytes, bool& fallBack) {
    // A replacement is a new file: other hard links would keep the old content.
    if (m_info.nNumberOfLinks != 1) {
        fallBack = true;
        return {};
    }
    // What the new file takes from the old one: its attributes and its access list (DACL).
    const std::wstring path = LongPath(m_path);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD status = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                         nullptr, nullptr, &dacl, nullptr, &descriptor);
    if (status != ERROR_SUCCESS) {
        fallBack = true;  // an access list we may not read, we cannot give
        return Win32Error(status);
    }
    const std::unique_ptr<void, decltype(&LocalFree)> held(descriptor, &LocalFree);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);

    TempFile temp;
    std::error_code error = temp.Create(m_folder, m_name, attributes);
    if (error) {
        // A folder we may not create files in may still hold a file we may write; so may one
        // whose path leaves no room for a temporary file's longer name.
        fallBack = error == std::errc::permission_denied || error == std::errc::filename_too_long;
        return error;
    }
    if ((error = temp.Write(bytes))) return error;
    // The old list's own entries are copied, those it inherited come from the folder again; not
    // at all where the new file has that list already, as one that only inherits has.
    if (!HasAccessList(temp.name(), dacl, control)) {
        std::wstring tempPath = LongPath(temp.name());
        status = SetNamedSecurityInfoW(
            tempPath.data(), SE_FILE_OBJECT,
            DACL_SECURITY_INFORMATION |
                ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                               : UNPROTECTED_DACL_SECURITY_INFORMATION),
            nullptr, nullptr, dacl, nullptr);
        if (status != ERROR_SUCCESS) {
            fallBack = true;
            return Win32Error(status);
        }
    }
    m_handle.Close();  // the old file is moved over, not held
    error = temp.Commit();
    // Windows moves nothing over a file that another program holds open, or that we may not
    // delete; we may still write it.
    fallBack = error.value() == ERROR_ACCESS_DENIED || error.value() == ERROR_SHARING_VIOLATION;
    return error;
}

std::error_code Win32File::WriteInPlace(std::string_view bytes) {
    Handle file = OpenEntry(m_path, GENERIC_WRITE);
    BY_HANDLE_FILE_INFORMATION now;
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &now)) return LastError();
    if (!SameFile(now, m_info) ||
        (now.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return MakeError(DiskError::kFileReplaced);
    const ULONGLONG size = (ULONGLONG{now.nFileSizeHigh} << 32) | now.nFileSizeLow;
    const auto cut = [&file](size_t length) {
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(length);
        if (!SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get()))
            return LastError();
        return std::error_code();
    };
    if (std::error_code error = RewriteInPlace(
            bytes, static_cast<size_t>(size),
            [&file](std::string_view data) { return WriteAll(file.get(), data); }, cut))
        return error;
    if (!FlushFileBuffers(file.get())) return LastError();
    return {};
}

std::error_code Win32File::CheckReplace(bool afterMakeWritable) {
    DWORD attributes = 0;
    if (std::error_code error = Attributes(m_path, attributes)) return error;
    const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
    // The system changes no read-only file.
    if (readOnly && !afterMakeWritable) return Win32Error(ERROR_ACCESS_DENIED);
    if (m_info.nNumberOfLinks == 1) {
        // Replaced: a new file made in the folder, the old one's access list read and the old
        // one moved over. Where the folder takes no new file, the list cannot be read or the old
        // file cannot be moved over, the file is written in place instead.
        Handle folder = OpenEntry(FolderOpenPath(m_folder), FILE_ADD_FILE);
        Handle list = folder.valid() ? OpenEntry(m_path, READ_CONTROL) : Handle();
        Handle old = list.valid() ? OpenEntry(m_path, DELETE) : Handle();
        if (old.valid()) return {};
        const DWORD why = GetLastError();
        if (why != ERROR_ACCESS_DENIED && why != ERROR_SHARING_VIOLATION) return Win32Error(why);
    }
    // Written in place. A read-only file cannot be opened for writing before its protection is
    // lifted: then whether it can be is not foreseen.
    if (readOnly) return {};
    return OpenEntry(m_path, GENERIC_WRITE).valid() ? std::error_code() : LastError();
}

}  // namespace

bool IsNotFound(const std::error_code& error) {
    if (error.category() != std::system_category())
        return error == std::errc::no_such_file_or_directory;
    return error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND;
}

bool IsDriveDesignator(std::string_view folder) {
    // What a drive's top folder ("C:\") becomes once its separator is dropped.
    return !folder.empty() && folder.back() == ':';
}

std::unique_ptr<Disk> MakeSystemDisk() {
    return std::make_unique<Win32Disk>();
}

}  // namespace zendra
