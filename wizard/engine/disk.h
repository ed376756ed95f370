// The one layer through which the working-copy operations touch the file system.
//
// Everything above this interface is portable; an implementation exists per platform
// (posix_disk.cpp here). Tests wrap or replace it to inject failures.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zendra {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// One entry of a folder as the enumeration delivers it.
struct DirEntry {
    std::string name;
    // True for a real folder. A link to a folder is not one: the walk never follows links.
    bool isFolder = false;
};

// An open enumeration of one folder. Entries come in the order the file system gives them;
// "." and ".." may or may not be among them.
class DirReader {
public:
    virtual ~DirReader() = default;
    // Moves to the next entry; false when there is none left.
    virtual bool Next(DirEntry& entry) = 0;
};

class Disk {
public:
    virtual ~Disk() = default;

    // Opens the enumeration of a folder; null when it cannot be read (missing, not a folder,
    // access denied, ...).
    virtual std::unique_ptr<DirReader> OpenDir(const std::string& path) = 0;

    // Whether an entry of that exact name exists (a dangling link counts; nothing is followed).
    virtual bool Exists(const std::string& path) = 0;

    // Raw bytes of a regular file up to and including its first line feed, or all of it when it
    // has none. Anything that is not a regular file (folder, device, FIFO, socket, link) and
    // anything that cannot be read gives the empty string. Memory is bounded by the line.
    virtual std::string ReadFirstLine(const std::string& path) = 0;

    // The counterpart of a read-only attribute: true when the file's own protection keeps us from
    // rewriting it, and also when the entry cannot be queried.
    virtual bool IsReadOnly(const std::string& path) = 0;

    // Lifts that protection. False when it could not be lifted.
    virtual bool MakeWritable(const std::string& path) = 0;

    // Replaces a regular file's content with these exact bytes, atomically: at any instant the
    // file holds either its old or its new content. False, with the old file left in place, when
    // the entry is not a regular file or anything fails on the way.
    virtual bool ReplaceContent(const std::string& path, std::string_view bytes) = 0;

    // Removes one entry that is not a folder (a link is removed itself, never its target).
    virtual bool Remove(const std::string& path) = 0;
};

// The platform's own file system.
std::unique_ptr<Disk> MakeSystemDisk();

}  // namespace zendra
