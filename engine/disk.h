// The one layer through which the working-copy operations touch the file system.
//
// A walk acts only relative to folders it holds open: it opens the top folder by its path, then
// every subfolder by name inside its open parent, never through a link, and reads, rewrites and
// deletes files by name inside the folder that holds them. Whatever is renamed or swapped for a
// link while a walk runs, the walk never acts outside the folders it opened. Path strings above
// this layer serve the log only.
//
// Everything above this interface is portable; an implementation exists per platform
// (engine/posix/, engine/win32/). Tests wrap or replace it to order listings and inject
// failures.
//
// Threads. A walk with many requests in flight uses one Disk from many threads at once; every
// implementation and every layer over one keeps these rules, and its callers keep their side:
// - Disk: OpenFolder and Exists may be called by any thread, several at once.
// - Folder: its listing (Next) belongs to one thread at a time, its owner: the thread that lists
//   it. Ownership passes from one thread to another only through a synchronisation that orders
//   the two (the parallel walk hands a folder over under its pool's mutex). The calls that act on
//   an entry by name (OpenFolder, OpenFile, Exists, Remove, CheckRemove) and Sync may be made by
//   any thread, several at once, also while the owner lists the folder: they never touch the
//   listing's state. A folder outlives the folders and files opened through it.
// - File: belongs to the thread that opened it, or to one it was handed to as a Folder is; one
//   call at a time. Files of one folder may be used by several threads at once.
// An implementation that keeps state shared between objects (the POSIX disk's list of open
// folders and their descriptors) guards it itself.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace zendra {

// The platform's rules for paths: the separator, the longest folder a user may name for a run
// (the system's limit less the terminating NUL: MAX_PATH on Windows, where a walk goes on past
// it below that folder), and whether an absolute path may begin with a drive ("C:\", "C:/") and
// take
// '\' as well as '/' between its parts.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr size_t kMaxPathBytes = 259;
inline constexpr bool kDrivePaths = true;
inline constexpr bool kNamesIgnoreCase = true;  // "root" finds "Root"
#else
inline constexpr char kPathSeparator = '/';
inline constexpr size_t kMaxPathBytes = 4095;
inline constexpr bool kDrivePaths = false;
inline constexpr bool kNamesIgnoreCase = false;
#endif

// Whether c separates the parts of a path: '/' everywhere, and '\\' too where paths have drives.
constexpr bool IsSeparator(char c) {
    return c == '/' || (kDrivePaths && c == '\\');
}

// Whether path begins with a drive and a separator, "C:\" or "C:/": only where the platform
// has drives.
constexpr bool StartsWithDrive(std::string_view path) {
    return kDrivePaths && path.size() >= 3 &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
           path[1] == ':' && IsSeparator(path[2]);
}

// Whether folder names a drive as a whole, such as "C:": what a drive's root becomes once its
// separator is dropped. It is taken as a folder without being looked for.
bool IsDriveDesignator(std::string_view folder);

// The name prefix of the temporary files of a working copy: the cleanup deletes them, and a
// rewrite names its own temporary file with it, so that one left by a killed run is cleaned too.
inline constexpr std::string_view kTempPrefix = ".#.";

// Failures of our own, beside those the system reports; the front ends word them (texts/).
enum class DiskError {
    kNotRegularFile = 1,  // a folder, device, FIFO or socket where a file was expected
    kIsLink,              // a symbolic link where a file or folder was expected
    kFolderReplaced,      // a folder reopened during a walk is no longer the one walked
    kFileReplaced,        // a file changed for another since it was looked at or read
    kReadOnly,            // a file whose protection keeps it from being changed
    kForeignRepository,   // a Repository file naming a path under neither repository of a move
    // Why the cleanup keeps a merge backup: the file it was made of is still in conflict.
    kConflictOpen,
};
const std::error_category& DiskCategory();
std::error_code MakeError(DiskError error);

// True for the error that says an entry does not exist. Defined with the platform's Disk: on
// Windows, codes that the C++ library counts as the same condition but that tell of a name the
// system cannot take (an invalid name, a bad network path) are not such errors.
bool IsNotFound(const std::error_code& error);

// One entry of a folder as the enumeration delivers it; never "." nor "..".
struct DirEntry {
    std::string name;
    // True for a real folder. A link to a folder is not one: the walk never follows links.
    bool isFolder = false;
};

// An open regular file, for reading its first line and replacing its content.
class File {
public:
    virtual ~File() = default;

    // The file's bytes from its start up to and including the first line feed, up to but not
    // including a NUL byte met before it, or to its end: whichever comes first. At most limit + 1
    // bytes are read; when the line goes on past limit bytes, cut is set and line holds limit
    // bytes.
    virtual std::error_code ReadFirstLine(size_t limit, std::string& line, bool& cut) = 0;
    // The file's bytes from its start to its end, or its first limit bytes, with cut set, when
    // it holds more.
    virtual std::error_code ReadAll(size_t limit, std::string& bytes, bool& cut) = 0;

    // The counterpart of a read-only attribute: true when the file's own protection keeps us
    // from changing it (on POSIX, the owner's write permission is off, or, when the file is not
    // ours, we may not write it; on Windows, its read-only attribute is set).
    virtual bool IsReadOnly() = 0;
    // Lifts that protection (on Windows, with every other attribute of the file).
    virtual std::error_code MakeWritable() = 0;
    // Puts back the protection that MakeWritable lifted.
    virtual void RestoreProtection() = 0;

    // Replaces the file's content with these exact bytes. Where it can, atomically: a new file
    // beside it, with the old one's owner, group, mode and extended attributes (its ACL among
    // them; on Windows, its attributes and access list), renamed over it. Where a replacement
    // could not keep all of these (several hard links, an owner or group the process cannot
    // give, attributes it cannot copy, a folder it may not create files in; on Windows also a
    // file another program holds open, or one too deep for a temporary file beside it) the bytes
    // are written in place. On failure the old content is left whenever the failure came before
    // the bytes went to the file itself.
    virtual std::error_code Replace(std::string_view bytes) = 0;

    // For a dry run: the error that MakeWritable, and the error that Replace, would most likely
    // give, found without changing anything; none when the change would be made. With
    // afterMakeWritable, Replace is taken to come after MakeWritable lifted the protection.
    // What cannot be told in advance (a full disk, a file changed meanwhile) is not foreseen.
    virtual std::error_code CheckMakeWritable() = 0;
    virtual std::error_code CheckReplace(bool afterMakeWritable) = 0;
};

// An open folder: reads its entries and acts on them by name.
class Folder {
public:
    virtual ~Folder() = default;

    // Moves to the next entry; false at the end, with error set when the listing failed.
    virtual bool Next(DirEntry& entry, std::error_code& error) = 0;

    // Opens the subfolder of that name; never a link. Null, with error set, on failure.
    virtual std::unique_ptr<Folder> OpenFolder(std::string_view name, std::error_code& error) = 0;

    // Opens the regular file of that name for reading; never a link, a FIFO, a device nor a
    // folder: what the entry is, is learnt before it is opened, and what was opened is checked
    // to be that same regular file. Null, with error set, on failure (IsNotFound(error) when
    // there is no such entry).
    virtual std::unique_ptr<File> OpenFile(std::string_view name, std::error_code& error) = 0;

    // Whether an entry of that exact name exists (a dangling link counts; nothing is followed).
    virtual bool Exists(std::string_view name) = 0;

    // Removes an entry that is not a folder: a link itself, never its target. Refuses a file
    // that IsReadOnly would call protected.
    virtual std::error_code Remove(std::string_view name) = 0;
    // For a dry run: the error that Remove(name) would most likely give, found without removing
    // anything (the file's protection, a folder we may not change, a read-only file system).
    virtual std::error_code CheckRemove(std::string_view name) = 0;

    // Makes everything written to the file system that holds this folder durable.
    virtual std::error_code Sync() = 0;
};

class Disk {
public:
    virtual ~Disk() = default;

    // Opens the folder at path, the top of a walk. Null, with error set, on failure.
    virtual std::unique_ptr<Folder> OpenFolder(const std::string& path, std::error_code& error) = 0;

    // Whether an entry of that exact path exists (a dangling link counts).
    virtual bool Exists(const std::string& path) = 0;
};

// The platform's own file system.
std::unique_ptr<Disk> MakeSystemDisk();

// Reads a file's first line by the rule of File::ReadFirstLine, for its implementations.
// read(buffer, want, offset, got) reads up to want bytes at offset from the file's start, setting
// got (0 at the end of the file).
using ReadAt =
    std::function<std::error_code(char* buffer, size_t want, size_t offset, size_t& got)>;
std::error_code GatherFirstLine(const ReadAt& read, size_t limit, std::string& line, bool& cut);
// Reads a whole file by the rule of File::ReadAll, for its implementations.
std::error_code GatherAll(const ReadAt& read, size_t limit, std::string& bytes, bool& cut);

}  // namespace zendra
