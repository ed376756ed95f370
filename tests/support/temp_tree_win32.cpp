// Temporary trees for the tests on Windows, through the same -A functions as the engine; removed
// through the wide ones, which reach entries that the -A functions cannot name.
#include "temp_tree.h"

#include <windows.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <stdexcept>

namespace zendra::test {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    // GetLastError is read while the message is built, so this must come right after the failing
    // call.
    throw std::runtime_error(what + " " + path + ": error " + std::to_string(GetLastError()));
}

bool IsFolder(DWORD attributes) {
    // A reparse point that carries the folder bit is not a folder here, so the walks and the
    // removal never go through one.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Calls visit(name, data) for every entry of folder but "." and "..".
template <typename Visit>
void ForEachEntry(const std::string& folder, Visit visit) {
    WIN32_FIND_DATAA data;
    // "folder\*" lists every entry. A folder that cannot be listed gives no calls.
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") visit(name, data);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

void RemoveBelow(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        // Clearing the attributes removes read-only, which would otherwise make DeleteFileW fail
        // on a file MakeReadOnly protected.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (IsFolder(data.dwFileAttributes)) {
            RemoveBelow(path);
            RemoveDirectoryW(path.c_str());
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Removing a junction removes only the junction, never what it points at.
            RemoveDirectoryW(path.c_str());  // a junction itself
        } else {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// Calls visit(relative, path, data) for every entry below root, depth first, never through a
// reparse point; relative is joined with "/".
template <typename Visit>
void Walk(const std::string& root, const std::string& relative, Visit& visit) {
    // relative is joined with "/" for callers, but the real path is built with "\".
    const std::string folder = relative.empty() ? root : root + "\\" + relative;
    ForEachEntry(folder, [&](const std::string& name, const WIN32_FIND_DATAA& data) {
        const std::string below = relative.empty() ? name : relative + "/" + name;
        visit(below, folder + "\\" + name, data);
        if (IsFolder(data.dwFileAttributes)) Walk(root, below, visit);
    });
}

}  // namespace

TempDir::TempDir(const std::string& parent) {
    std::string base = parent;
    if (base.empty()) {
        char temp[MAX_PATH + 1];
        // A length above MAX_PATH means the buffer was too small, and 0 means the call failed.
        // Either stops the constructor.
        const DWORD length = GetTempPathA(sizeof temp, temp);
        if (length == 0 || length > MAX_PATH) Fail("GetTempPathA failed for", "");
        base.assign(temp, length);
    }
    // Trailing separators are dropped so that exactly one "\" joins the base and the new name.
    while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = base + "\\zendra-test-";
        // Six characters from 36 give 2,176,782,336 names. A clash only makes another attempt, up
        // to 100 of them.
        for (int i = 0; i < 6; ++i)
            path += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        if (CreateDirectoryA(path.c_str(), nullptr)) {
            m_path = path;
            return;
        }
        // Any error other than an existing name stops at once instead of trying again.
        if (GetLastError() != ERROR_ALREADY_EXISTS) Fail("cannot create", path);
    }
    Fail("no fresh name for a temporary folder in", base);
}

TempDir::~TempDir() {
    RemoveTree(m_path);
}

std::string TempDir::operator/(const std::string& relative) const {
    std::string path = m_path + "\\" + relative;
    // Slashes in relative become backslashes, together with the rest of the path.
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

void RemoveTree(const std::string& path) {
    // As "\\?\C:\...": taken as it is, whatever its length and the names in it.
    const int size =
        MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), size);
    if (wide.size() > 2 && wide[1] == L':') wide = L"\\\\?\\" + wide;
    RemoveBelow(wide);
    RemoveDirectoryW(wide.c_str());
}

void MakeDirs(const std::string& path) {
    // Every folder from the first below the drive (or the top) down to path.
    for (size_t at = path.find_first_of("\\/", path.size() > 2 && path[1] == ':' ? 3 : 1);;
         at = path.find_first_of("\\/", at + 1)) {
        const std::string folder = path.substr(0, at);
        if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            Fail("cannot create", folder);
        if (at == std::string::npos) return;
    }
}

void WriteFile(const std::string& path, const std::string& bytes) {
    const size_t cut = path.find_last_of("\\/");
    if (cut != std::string::npos) MakeDirs(path.substr(0, cut));
    // CREATE_ALWAYS truncates an existing file, and share mode 0 keeps other handles out while it
    // is written.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("cannot create", path);
    DWORD put = 0;
    const bool written =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
        put == bytes.size();
    CloseHandle(file);
    if (!written) Fail("cannot write", path);
}

std::string ReadFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    // ReadFile reports the end of the file as success with got 0, which ends the loop.
    while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> ListTree(const std::string& root) {
    std::vector<std::string> names;
    // Reparse points get no trailing "/", like links on POSIX.
    auto add = [&](const std::string& relative, const std::string&, const WIN32_FIND_DATAA& data) {
        names.push_back(IsFolder(data.dwFileAttributes) ? relative + "/" : relative);
    };
    Walk(root, "", add);
    std::sort(names.begin(), names.end());
    return names;
}

std::string TreeState(const std::string& root) {
    std::vector<std::string> lines;
    auto describe = [&](const std::string& relative, const std::string& path) {
        std::ostringstream line;
        line << relative << ' ';
        HANDLE entry = CreateFileA(
            path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        BY_HANDLE_FILE_INFORMATION info;
        if (entry == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(entry, &info)) {
            line << "gone";
        } else {
            // Attributes, file index and last write time, in hexadecimal. The index differs when
            // an entry is replaced by a new one with the same name.
            line << std::hex << info.dwFileAttributes << ' ' << info.nFileIndexHigh << ':'
                 << info.nFileIndexLow << ' ' << info.ftLastWriteTime.dwHighDateTime << ':'
                 << info.ftLastWriteTime.dwLowDateTime << std::dec;
            // Contents are read for files only. A file that cannot be read shows as "[]".
            if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                line << " [" << ReadFile(path) << ']';
        }
        if (entry != INVALID_HANDLE_VALUE) CloseHandle(entry);
        lines.push_back(line.str());
    };
    // The root is described as ".", as TreeState on POSIX names it.
    describe(".", root);
    auto add = [&](const std::string& relative, const std::string& path, const WIN32_FIND_DATAA&) {
        describe(relative, path);
    };
    Walk(root, "", add);
    std::sort(lines.begin(), lines.end());
    std::string state;
    for (const std::string& line : lines)
        state += line + "\n";
    return state;
}

void MakeReadOnly(const std::string& path) {
    // Replaces all of the file's attributes with read-only alone.
    if (!SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) Fail("cannot protect", path);
}

void MakeHardLink(const std::string& existing, const std::string& path) {
    // CreateHardLinkA takes the new name first, then the existing file.
    if (!CreateHardLinkA(path.c_str(), existing.c_str(), nullptr)) Fail("cannot link", path);
}

}  // namespace zendra::test
