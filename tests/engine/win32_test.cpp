// What only Windows has: its path rules, letter case left to the system, text-mode line ends,
// attributes in place of permission bits, junctions, share modes, names that the ANSI functions
// cannot take, and the MAX_PATH limit.
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "dry_run_disk.h"
#include "no_case.h"
#include "recorder.h"

namespace zendra::test {
namespace {

const std::string kOld = ":pserver:anon@old.example.org:/cvs\n";
const std::string kNew = ":ext:me@new.example.org:/srv/cvs";

// The attributes that a user sets, as opposed to those the system keeps.
constexpr DWORD kUserAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

DWORD UserAttributesOf(const std::string& path) {
    return GetFileAttributesA(path.c_str()) & kUserAttributes;
}

void SetAttributes(const std::string& path, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes)) << path;
}

// The file's identity on its volume.
ULONGLONG FileIndexOf(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (file != INVALID_HANDLE_VALUE) {
        GetFileInformationByHandle(file, &info);
        CloseHandle(file);
    }
    return (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

std::wstring Wide(const std::string& ansi) {
    std::wstring wide(ansi.size(), L'\0');
    const int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                         wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(std::max(size, 0)));
    return wide;
}

// The path as "\\?\C:\...", which the wide functions take as it is: with a name that ends in a
// dot, and beyond MAX_PATH.
std::wstring Literal(const std::string& path) {
    return L"\\\\?\\" + Wide(path);
}

void WriteLiteral(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD put = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(file);
}

bool ExistsLiteral(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A link to a folder, made as the system allows, removed when it goes. Windows makes a junction
// (a mount-point reparse point) for anyone. Wine makes none: there it is a symbolic link of the
// host, made by the host's ln, which Wine shows as a folder with the reparse-point attribute,
// though it opens the folder it leads to when asked for the link itself.
class FolderLink {
public:
    FolderLink(const std::string& link, const std::string& target) : m_link(link) {
        if (MakeJunction(target)) {
            m_kind = Kind::kJunction;
        } else if (MakeHostLink(target)) {
            m_kind = Kind::kHostLink;
        }
        const DWORD attributes = GetFileAttributesA(link.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            m_kind = Kind::kNone;
    }
    ~FolderLink() {
        if (m_kind == Kind::kHostLink) {
            if (RunOnHost({"/bin/rm", "-f", UnixPath(m_link)})) {
                Await(
                    [&] { return GetFileAttributesA(m_link.c_str()) == INVALID_FILE_ATTRIBUTES; });
            }
        } else if (GetFileAttributesA(m_link.c_str()) != INVALID_FILE_ATTRIBUTES) {
            RemoveDirectoryA(m_link.c_str());  // the junction itself
        }
    }
    FolderLink(const FolderLink&) = delete;
    FolderLink& operator=(const FolderLink&) = delete;

    bool made() const { return m_kind != Kind::kNone; }
    // Whether the system opens the link itself when asked to (a junction does, Wine's host link
    // does not).
    bool opensItself() const { return m_kind == Kind::kJunction; }

private:
    enum class Kind { kNone, kJunction, kHostLink };

    bool MakeJunction(const std::string& target) {
        if (!CreateDirectoryA(m_link.c_str(), nullptr)) return false;
        char full[MAX_PATH];
        GetFullPathNameA(target.c_str(), MAX_PATH, full, nullptr);
        const std::wstring substitute = L"\\??\\" + Wide(full), print = Wide(full);
        // REPARSE_DATA_BUFFER for a mount point: tag, lengths, then the two names.
        std::vector<BYTE> buffer(8 + 8 + (substitute.size() + print.size() + 2) * sizeof(wchar_t));
        auto put16 = [&](size_t at, size_t value) {
            buffer[at] = static_cast<BYTE>(value & 0xFF);
            buffer[at + 1] = static_cast<BYTE>(value >> 8);
        };
        const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
        std::memcpy(buffer.data(), &tag, sizeof tag);
        put16(4, buffer.size() - 8);
        put16(8, 0);
        put16(10, substitute.size() * sizeof(wchar_t));
        put16(12, (substitute.size() + 1) * sizeof(wchar_t));
        put16(14, print.size() * sizeof(wchar_t));
        std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * 2);
        std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * 2, print.c_str(),
                    (print.size() + 1) * 2);
        HANDLE folder =
            CreateFileA(m_link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        DWORD returned = 0;
        const bool made =
            folder != INVALID_HANDLE_VALUE &&
            DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(),
                            static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
        if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
        if (!made) RemoveDirectoryA(m_link.c_str());
        return made;
    }

    bool MakeHostLink(const std::string& target) {
        const std::string to = UnixPath(target), at = UnixPath(m_link);
        return !to.empty() && !at.empty() && RunOnHost({"/bin/ln", "-s", to, at}) &&
               Await([&] { return GetFileAttributesA(m_link.c_str()) != INVALID_FILE_ATTRIBUTES; });
    }

    // Waits, ten seconds at most, for what a program of the host does: Wine gives no handle to
    // wait for one on.
    static bool Await(const std::function<bool()>& done) {
        for (int i = 0; i < 1000; ++i) {
            if (done()) return true;
            Sleep(10);
        }
        return done();
    }

    // Wine's name of a path on its host; empty when not under Wine.
    static std::string UnixPath(const std::string& path) {
        using Convert = char*(CDECL*)(LPCWSTR);
        const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
        if (!convert) return std::string();
        char* unix = convert(Wide(path).c_str());
        if (!unix) return std::string();
        std::string result = unix;
        HeapFree(GetProcessHeap(), 0, unix);
        return result;
    }

    // Runs a program of the host, which Wine starts as a native process.
    static bool RunOnHost(const std::vector<std::string>& argv) {
        std::string line;
        for (const std::string& argument : argv)
            line += (line.empty() ? "" : " ") + ("\"" + argument + "\"");
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::string program = "Z:" + argv[0];
        std::replace(program.begin(), program.end(), '/', '\\');
        if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process))
            return false;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;  // it ends on its own: the caller awaits its result
    }

    std::string m_link;
    Kind m_kind = Kind::kNone;
};

class Win32Test : public EngineTest {
protected:
    void SetUp() override {
        core.job.currentRoot = kOld;
        core.job.newRoot = kNew;
    }
};

// ---------------------------------------------------------------------------------------------
// The platform's path rules

TEST(Win32PathRules, SeparatorRootPathDrivesAndTheLongestFolder) {
    EXPECT_EQ(kPathSeparator, '\\');
    EXPECT_EQ(kMaxPathBytes, size_t{MAX_PATH - 1});
    Recorder core;
    EXPECT_EQ(std::string_view(kRootSubpath), "cvs\\root");
    struct Case {
        const char* folder;
        bool drive;
    } cases[] = {{"C:", true}, {"z:", true}, {"C:\\", false},        {"C:\\x", false},
                 {"", false},  {"x", false}, {"\\\\s\\share", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsDriveDesignator(c.folder), c.drive) << c.folder;
}

TEST_F(Win32Test, ADriveIsTakenAsItsTopFolder) {
    // "C:\" typed is taken as "C:", without looking for it, and lists the drive's top folder,
    // not the current folder on that drive.
    core.job.operation = Operation::kCleanTemporaries;
    // '/' is a separator too: "C:/" is the drive, and a folder loses its trailing ones.
    for (const char* drive : {"C:\\", "C:/", "C:\\/"}) {
        EXPECT_FALSE(core.TakeFolder(drive)) << drive;
        EXPECT_EQ(core.job.folder, "C:") << drive;
    }
    EXPECT_FALSE(core.TakeFolder(top + "/\\/"));
    EXPECT_EQ(core.job.folder, top);
    ASSERT_TRUE(SetCurrentDirectoryA(top.c_str()));
    WriteFile(dir / "only-here", "x");
    std::error_code error;
    std::unique_ptr<zendra::Folder> drive = MakeSystemDisk()->OpenFolder("C:", error);
    ASSERT_TRUE(drive) << error.message();
    bool windows = false, here = false;
    DirEntry entry;
    while (drive->Next(entry, error)) {
        windows |= EqualNoCase(entry.name, "windows") && entry.isFolder;
        here |= entry.name == "only-here";
    }
    EXPECT_FALSE(error) << error.message();
    EXPECT_TRUE(windows);
    EXPECT_FALSE(here);
    SetCurrentDirectoryA("C:\\");
}

TEST_F(Win32Test, AFolderLongerThanMaxPathIsRefusedAndOneWithinItLookedFor) {
    core.job.operation = Operation::kCleanTemporaries;
    disk.existsBelow = "x";  // found, whatever its length, when looked for
    const std::string longest(kMaxPathBytes, 'x'), tooLong(kMaxPathBytes + 1, 'x');
    EXPECT_FALSE(core.TakeFolder(longest));
    const std::optional<texts::Worded> refusal = core.TakeFolder(tooLong);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, "You specifiy not existing folder, please change it:\n" + tooLong);
    EXPECT_FALSE(core.TakeFolder(top + "\\\\"));
    EXPECT_EQ(core.job.folder, top);
}

// ---------------------------------------------------------------------------------------------
// Letter case: the system's

TEST_F(Win32Test, TheSystemFindsCvsRootWhateverTheLetterCase) {
    const std::string wc = dir / "wc";
    WriteFile(wc + "\\cvs\\ROOT", kOld);

    // Asked for as CVS\Root, the system finds cvs\ROOT; the file keeps its name once rewritten.
    EXPECT_TRUE(MakeSystemDisk()->Exists(wc + "\\CVS\\Root"));
    core.job.operation = Operation::kChangeRoot;
    EXPECT_FALSE(core.TakeFolder(wc));
    core.ReadCurrentRoot();
    EXPECT_EQ(core.job.currentRoot, kOld);
    core.ChangeRootOf(wc + "\\CVS\\Root");
    // The folder's own CVS folder as listed; its Root as CVS writes it.
    EXPECT_EQ(core.log, Folder(wc) + Verdict("Modified", wc + "\\cvs\\Root"));
    EXPECT_EQ(ReadFile(wc + "\\cvs\\ROOT"), kNew);
    EXPECT_EQ(ListTree(wc), (std::vector<std::string>{"cvs/", "cvs/ROOT"}));

    // A walk opens a CVS folder's Root as CVS writes it, "Root", whatever its case on the disk.
    const std::vector<std::string> spellings = {"cvs/root", "Cvs/rOOt", "cVs/ROOT"};
    for (size_t i = 0; i < spellings.size(); ++i)
        WriteFile(dir / ("m" + std::to_string(i) + "/" + spellings[i]), kOld);
    core.log.clear();
    core.Run(Operation::kChangeRoot, top);
    for (size_t i = 0; i < spellings.size(); ++i) {
        const std::string real = dir / ("m" + std::to_string(i) + "/" + spellings[i]);
        const std::string asked = real.substr(0, real.size() - 4) + "Root";
        EXPECT_NE(core.log.find(Verdict("Modified", asked)), std::string::npos) << core.log;
        EXPECT_EQ(ReadFile(real), kNew) << real;
        EXPECT_EQ(ListTree(dir / ("m" + std::to_string(i))),
                  (std::vector<std::string>{spellings[i].substr(0, 3) + "/", spellings[i]}));
    }
}

// ---------------------------------------------------------------------------------------------
// Line ends: CR LF folded once as read; the new root written as it is

TEST_F(Win32Test, ARootTheRuntimeWroteInTextModeReadsAsItsLineAndIsRewrittenWithoutALineEnd) {
    // A Root that the C runtime wrote in text mode holds CR LF; it reads as the root with a line
    // feed, and is rewritten.
    const std::string root = dir / "CVS/Root";
    MakeDirs(dir / "CVS");
    FILE* out = std::fopen(root.c_str(), "wt");
    ASSERT_TRUE(out);
    std::fputs(kOld.c_str(), out);
    std::fclose(out);
    ASSERT_EQ(ReadFile(root), ":pserver:anon@old.example.org:/cvs\r\n");
    EXPECT_EQ(ReadRootLineAt(disk, root).line, kOld);
    core.ChangeRootOf(root);
    EXPECT_EQ(ReadFile(root), kNew);
}

// ---------------------------------------------------------------------------------------------
// Attributes: the read-only one in place of permission bits

TEST_F(Win32Test, AttributesAreLiftedForARewriteKeptByItAndGivenBackAfterAFailure) {
    struct Case {
        const char* name;
        DWORD before;
        bool failReplace;
        const char* verdict;
        DWORD after;
    } cases[] = {
        // Read-only: lifted with every other attribute, and left so.
        {"ro-hidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, false, "Modified", 0},
        // Not read-only: the new file has the old one's attributes.
        {"hidden", FILE_ATTRIBUTE_HIDDEN, false, "Modified", FILE_ATTRIBUTE_HIDDEN},
        {"system", FILE_ATTRIBUTE_SYSTEM, false, "Modified", FILE_ATTRIBUTE_SYSTEM},
        // A failed rewrite gives the attributes back.
        {"ro-system-fails", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM, true, "Error",
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + "/CVS/Root");
        WriteFile(path, kOld);
        SetAttributes(path, c.before);
        if (c.failReplace) disk.failReplace.insert(path);
        core.log.clear();
        const std::string wc = core.ChangeRootOf(path);
        EXPECT_EQ(core.log, Folder(wc) + Verdict(c.verdict, path));
        EXPECT_EQ(UserAttributesOf(path), c.after);
        EXPECT_EQ(ReadFile(path), c.failReplace ? kOld : kNew);
        EXPECT_EQ(ListTree(dir / (std::string(c.name) + "/CVS")), std::vector<std::string>{"Root"});
    }
}

TEST_F(Win32Test, AReadOnlyTemporaryFileIsAnErrorAndKeepsItsAttributes) {
    const std::string temp = dir / ".#.kept";
    WriteFile(temp, "x");
    SetAttributes(temp, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    core.Run(Operation::kCleanTemporaries, top);
    EXPECT_EQ(core.log, Folder(top) + Verdict("Error", temp));
    EXPECT_EQ(core.reasons, std::vector<std::string>{temp + ": File is read-only"});
    EXPECT_EQ(UserAttributesOf(temp), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
}

// ---------------------------------------------------------------------------------------------
// Replacing a Root

TEST_F(Win32Test, ARootIsReplacedUnlessItHasTwoNamesOrAnotherProgramHoldsIt) {
    const std::string single = dir / "single/CVS/Root", linked = dir / "linked/CVS/Root",
                      held = dir / "held/CVS/Root";
    for (const std::string& path : {single, linked, held})
        WriteFile(path, kOld + "second line\n");
    MakeHardLink(linked, dir / "other-name");
    const ULONGLONG singleBefore = FileIndexOf(single), linkedBefore = FileIndexOf(linked);
    // Held open by a program that lets others write and delete it: Windows moves nothing over
    // it, so it is written in place.
    HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    core.Run(Operation::kChangeRoot, top);
    CloseHandle(holder);

    EXPECT_EQ(core.counts.done, 3) << core.log << ::testing::PrintToString(core.reasons);
    EXPECT_EQ(ReadFile(single), kNew);
    EXPECT_NE(FileIndexOf(single), singleBefore);
    EXPECT_EQ(ReadFile(linked), kNew);
    EXPECT_EQ(ReadFile(dir / "other-name"), kNew);
    EXPECT_EQ(FileIndexOf(linked), linkedBefore);
    EXPECT_EQ(ReadFile(held), kNew);
    for (const char* folder : {"single/CVS", "linked/CVS", "held/CVS"})
        EXPECT_EQ(ListTree(dir / folder), std::vector<std::string>{"Root"}) << folder;
}

TEST_F(Win32Test, ARewriteKeepsTheAccessListOfTheRoot) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, kOld);
    // Protected from inheritance: the owner may do everything, everyone else read.
    PSECURITY_DESCRIPTOR wanted = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
        "D:P(A;;FA;;;OW)(A;;FR;;;WD)", SDDL_REVISION_1, &wanted, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted);
    std::string target = path;
    ASSERT_EQ(SetNamedSecurityInfoA(target.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, dacl, nullptr),
              DWORD{ERROR_SUCCESS});
    LocalFree(wanted);
    auto listOf = [](const std::string& file) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetNamedSecurityInfoA(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
            return std::string("unreadable");
        char* text = nullptr;
        ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
        std::string list = text ? text : "";
        LocalFree(text);
        LocalFree(descriptor);
        return list;
    };
    const std::string before = listOf(path);
    const ULONGLONG index = FileIndexOf(path);

    const std::string wc = core.ChangeRootOf(path);

    EXPECT_EQ(core.log, Folder(wc) + Verdict("Modified", path));
    EXPECT_EQ(ReadFile(path), kNew);
    EXPECT_NE(FileIndexOf(path), index);  // replaced, not written in place
    EXPECT_EQ(listOf(path), before);
}

TEST_F(Win32Test, ARootTooDeepForATemporaryFileBesideItIsWrittenInPlace) {
    // Its path leaves no room within MAX_PATH for ".#.Root.XXXXXX" in its folder, the longest
    // name the register of temporary files holds. (CreateDirectoryA makes no folder so deep: the
    // wide function does.)
    const std::string cvs =
        top + "\\" +
        std::string(kMaxPathBytes - top.size() - std::string("\\\\CVS\\Root").size(), 'f') +
        "\\CVS";
    const std::string root = cvs + "\\Root";
    ASSERT_EQ(root.size(), kMaxPathBytes);
    ASSERT_TRUE(CreateDirectoryW(Literal(cvs.substr(0, cvs.size() - 4)).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Literal(cvs).c_str(), nullptr));
    WriteLiteral(Literal(root), kOld);
    const ULONGLONG index = FileIndexOf(root);

    const std::string wc = core.ChangeRootOf(root);

    EXPECT_EQ(core.log, Folder(wc) + Verdict("Modified", root));
    EXPECT_EQ(ReadFile(root), kNew);
    EXPECT_EQ(FileIndexOf(root), index);
}

// ---------------------------------------------------------------------------------------------
// Junctions and other folder links: never entered

TEST_F(Win32Test, AJunctionIsNeverEnteredAndOneNamedLikeATemporaryFileNeverEmptied) {
    TempDir outside;
    WriteFile(outside / ".#.precious", "keep");
    WriteFile(outside / "CVS/Root", kOld);
    const std::string tree = dir / "tree";
    MakeDirs(tree);
    FolderLink link(tree + "\\away", outside.path()), temporary(tree + "\\.#.link", outside.path());
    if (!link.made() || !temporary.made())
        GTEST_SKIP() << "the system makes no junction here, and no link Wine shows as one";
    const std::string state = TreeState(outside.path());

    DirEntry entry;
    std::error_code error;
    std::unique_ptr<zendra::Folder> folder = MakeSystemDisk()->OpenFolder(tree, error);
    ASSERT_TRUE(folder);
    while (folder->Next(entry, error))
        EXPECT_FALSE(entry.isFolder) << entry.name;
    EXPECT_FALSE(folder->OpenFolder("away", error));
    EXPECT_EQ(error, MakeError(DiskError::kIsLink));
    folder.reset();

    core.Run(Operation::kChangeRoot, tree);
    EXPECT_EQ(core.log, Folder(tree)) << "no folder line, no Root, for a link";
    core.log.clear();
    core.Run(Operation::kCleanTemporaries, tree);
    // cvs makes no links: one named like a temporary file is kept, and neither it nor what it
    // leads to is touched.
    EXPECT_EQ(core.log, Folder(tree) + Verdict("Kept", tree + "\\.#.link"));
    EXPECT_EQ(core.kept, std::vector<std::string>{tree + "\\.#.link: Is a symbolic link"});
    EXPECT_TRUE(core.reasons.empty());
    EXPECT_EQ(TreeState(outside.path()), state);

    // The top of a walk is taken as the user names it: a junction there is walked.
    core.log.clear();
    core.Run(Operation::kCleanTemporaries, tree + "\\away");
    EXPECT_EQ(core.log, Folder(tree + "\\away") + Verdict("Deleted", tree + "\\away\\.#.precious") +
                            Folder(tree + "\\away\\CVS"));
}

// ---------------------------------------------------------------------------------------------
// A folder walked is held

TEST_F(Win32Test, AFolderBeingWalkedCannotBeRenamedAwayUntilTheWalkLeavesIt) {
    WriteFile(dir / "a/b/.#.t", "x");
    DWORD refusedA = 0, refusedB = 0;
    core.onPump = [&](Recorder& r) {
        if (refusedA || r.log.find(Folder(dir / "a/b")) == std::string::npos) return;
        refusedA = MoveFileA((dir / "a").c_str(), (dir / "moved").c_str()) ? 0 : GetLastError();
        refusedB = MoveFileA((dir / "a/b").c_str(), (dir / "a/c").c_str()) ? 0 : GetLastError();
    };
    core.Run(Operation::kCleanTemporaries, top);
    EXPECT_NE(refusedA, 0u);
    EXPECT_NE(refusedB, 0u);
    EXPECT_EQ(core.log, Folder(top) + Folder(dir / "a") + Folder(dir / "a/b") +
                            Verdict("Deleted", dir / "a/b/.#.t"));
    EXPECT_TRUE(MoveFileA((dir / "a").c_str(), (dir / "moved").c_str()));
}

// ---------------------------------------------------------------------------------------------
// Names the ANSI functions cannot take, and paths beyond MAX_PATH: errors, never absences

TEST_F(Win32Test, NamesThatAPathCannotNameAreErrorsAndNoOtherEntryIsTouched) {
    if (GetACP() != 1252) GTEST_SKIP() << "the names are chosen for the ANSI code page 1252";
    // Made through "\\?\": names that end in a dot, and a name without an ANSI form whose
    // nearest ANSI look-alike names another file.
    WriteFile(dir / ".#", "look-alike of .#.");
    WriteFile(dir / ".#.x", "look-alike of .#.x.");
    WriteFile(dir / ".#.a", "look-alike of .#.\u0101");
    WriteLiteral(Literal(top) + L"\\.#.", "x");
    WriteLiteral(Literal(top) + L"\\.#.x.", "x");
    WriteLiteral(Literal(top) + L"\\.#.\u0101", "x");
    ASSERT_TRUE(CreateDirectoryW((Literal(top) + L"\\d\u0101").c_str(), nullptr));
    WriteLiteral(Literal(top) + L"\\d\u0101\\.#.inside", "x");

    core.Run(Operation::kCleanTemporaries, top);

    EXPECT_EQ(core.log, Folder(top) + Verdict("Error", dir / ".#.") +
                            Verdict("Error", dir / ".#.?") + Verdict("Deleted", dir / ".#.a") +
                            Verdict("Deleted", dir / ".#.x") + Verdict("Error", dir / ".#.x.") +
                            Folder(dir / "d?") + Verdict("Error", dir / "d?"));
    EXPECT_EQ(core.counts.errors, 4);
    EXPECT_EQ(ReadFile(dir / ".#"), "look-alike of .#.");
    EXPECT_TRUE(ExistsLiteral(Literal(top) + L"\\.#."));
    EXPECT_TRUE(ExistsLiteral(Literal(top) + L"\\.#.x."));
    EXPECT_TRUE(ExistsLiteral(Literal(top) + L"\\.#.\u0101"));
    EXPECT_TRUE(ExistsLiteral(Literal(top) + L"\\d\u0101\\.#.inside"));
}

TEST_F(Win32Test, AWalkGoesOnPastMaxPath) {
    const std::string deep = top + "\\" + std::string(kMaxPathBytes - top.size() - 10, 'd');
    ASSERT_TRUE(CreateDirectoryW(Literal(deep).c_str(), nullptr));
    const std::string beyond = deep + "\\beyond-max-path";
    ASSERT_TRUE(CreateDirectoryW(Literal(beyond).c_str(), nullptr));
    WriteLiteral(Literal(beyond + "\\.#.t"), "x");
    WriteLiteral(Literal(beyond + "\\.#.read-only"), "x");
    ASSERT_TRUE(
        SetFileAttributesW(Literal(beyond + "\\.#.read-only").c_str(), FILE_ATTRIBUTE_READONLY));

    core.Run(Operation::kCleanTemporaries, top);

    const std::string lines[] = {Folder(top), Folder(deep), Folder(beyond),
                                 Verdict("Deleted", beyond + "\\.#.t"),
                                 Verdict("Error", beyond + "\\.#.read-only")};
    for (const std::string& line : lines)
        EXPECT_NE(core.log.find(line), std::string::npos) << line << "\n" << core.log;
    EXPECT_EQ(core.counts.done, 1);
    EXPECT_EQ(core.counts.errors, 1);
    EXPECT_FALSE(ExistsLiteral(Literal(beyond + "\\.#.t")));
    EXPECT_TRUE(ExistsLiteral(Literal(beyond + "\\.#.read-only")));
    SetFileAttributesW(Literal(beyond + "\\.#.read-only").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ---------------------------------------------------------------------------------------------
// A dry run: share modes

TEST_F(Win32Test, ADryRunForeseesAFileThatAnotherProgramHoldsOpen) {
    const std::string busy = dir / ".#.busy";
    WriteFile(busy, "x");
    WriteFile(dir / ".#.free", "x");
    // Held as a program holds a file it does not let others delete.
    HANDLE holder = CreateFileA(busy.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    const std::string before = TreeState(top);
    DryRunDisk dryDisk(disk);
    Recorder dry(&dryDisk);
    dry.Run(Operation::kCleanTemporaries, top);
    EXPECT_EQ(TreeState(top), before) << "the dry run changed the tree";
    core.Run(Operation::kCleanTemporaries, top);
    CloseHandle(holder);

    EXPECT_EQ(dry.log, core.log);
    EXPECT_EQ(dry.reasons, core.reasons);
    EXPECT_EQ(core.log, Folder(top) + Verdict("Error", busy) + Verdict("Deleted", dir / ".#.free"));
    EXPECT_TRUE(Exists(busy));
}

}  // namespace
}  // namespace zendra::test
