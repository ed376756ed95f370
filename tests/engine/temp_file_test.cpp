// The temporary file that replaces a file: its name, its commit, its removal when dropped, and
// the register that removes every one alive at once.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "job.h"
#include "temp_file.h"
#include "test.h"

namespace zendra::test {
namespace {

// A folder as TempFile takes it, held open while the object lives.
class HeldFolder {
public:
#ifdef _WIN32
    explicit HeldFolder(const std::string& path) : m_folder(path) {}
#else
    explicit HeldFolder(const std::string& path)
        : m_folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~HeldFolder() {
        if (m_folder >= 0) close(m_folder);
    }
#endif
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    const NativeFolder& get() const {
        return m_folder;
    }

private:
    NativeFolder m_folder;
};

// The protection of a plain file: read and write for its owner on POSIX, no attribute on Windows.
#ifdef _WIN32
constexpr unsigned long kPlain = 0;
#else
constexpr unsigned long kPlain = 0600;
#endif

class TempFileTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(dir / "Root", "old\n"); }

    TempDir dir;
    HeldFolder folder{dir.path()};
};

TEST_F(TempFileTest, IsNamedAfterItsTargetWithThePrefixTheCleanupDeletes) {
    TempFile temp;
    ASSERT_FALSE(temp.Create(folder.get(), "Root", kPlain));
    const std::vector<std::string> names = ListTree(dir.path());
    ASSERT_EQ(names.size(), 2u);
    const std::string& name = names[0] == "Root" ? names[1] : names[0];
    EXPECT_TRUE(name.starts_with(".#.Root.")) << name;
    ASSERT_EQ(name.size(), std::string(".#.Root.").size() + 6) << name;
    for (const char c : name.substr(name.size() - 6))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    EXPECT_TRUE(temp.name().ends_with(name)) << temp.name();
}

TEST_F(TempFileTest, ACommitPutsItsBytesInTheTargetsPlaceAndLeavesNothingElse) {
    {
        TempFile temp;
        ASSERT_FALSE(temp.Create(folder.get(), "Root", kPlain));
        ASSERT_FALSE(temp.Write("new\n"));
        ASSERT_FALSE(temp.Commit());
        temp.Discard();  // nothing left to remove: the target stays
    }
    EXPECT_EQ(ReadFile(dir / "Root"), "new\n");
    EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"Root"});
}

TEST_F(TempFileTest, OneDroppedOrDiscardedUncommittedIsRemovedAndTheTargetStays) {
    for (const bool discard : {false, true}) {
        SCOPED_TRACE(discard ? "discarded" : "dropped");
        {
            TempFile temp;
            ASSERT_FALSE(temp.Create(folder.get(), "Root", kPlain));
            ASSERT_FALSE(temp.Write("new\n"));
            if (discard) temp.Discard();
        }
        EXPECT_EQ(ReadFile(dir / "Root"), "old\n");
        EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"Root"});
    }
}

TEST_F(TempFileTest, RemovingThoseInHandRemovesEveryOneAliveAndNothingElse) {
    MakeDirs(dir / "sub");
    WriteFile(dir / "sub/Root", "old\n");
    HeldFolder sub(dir / "sub");
    {
        TempFile first, second, committed;
        ASSERT_FALSE(first.Create(folder.get(), "Root", kPlain));
        ASSERT_FALSE(second.Create(sub.get(), "Root", kPlain));
        ASSERT_FALSE(committed.Create(folder.get(), "Repository", kPlain));
        ASSERT_FALSE(committed.Write("x\n"));
        ASSERT_FALSE(committed.Commit());

        RemoveTemporaryInHand();
        // The program ends now: no temporary file is made any more.
        TempFile late;
        EXPECT_TRUE(late.Create(folder.get(), "Root", kPlain));
        ResumeTemporaries();
#ifndef _WIN32  // Windows removes a file that is open once it is closed
        EXPECT_EQ(ListTree(dir.path()),
                  (std::vector<std::string>{"Repository", "Root", "sub/", "sub/Root"}));
#endif
        // What was removed cannot be committed any more.
        ASSERT_FALSE(first.Write("new\n"));
        EXPECT_TRUE(first.Commit());
        EXPECT_TRUE(second.Commit());
    }
    EXPECT_EQ(ListTree(dir.path()),
              (std::vector<std::string>{"Repository", "Root", "sub/", "sub/Root"}));
    EXPECT_EQ(ReadFile(dir / "Root"), "old\n");
    EXPECT_EQ(ReadFile(dir / "Repository"), "x\n");
}

TEST_F(TempFileTest, EveryTemporaryFileIsRegisteredHoweverManyCameAndWentBefore) {
    // Each one leaves the register as it goes, also after it was removed from there.
    for (int round = 0; round < 300; ++round) {
        TempFile temp;
        ASSERT_FALSE(temp.Create(folder.get(), "Root", kPlain));
        if (round % 2 == 0) {
            RemoveTemporaryInHand();
            ResumeTemporaries();
        }
    }
    std::vector<std::unique_ptr<TempFile>> alive(20);
    for (auto& temp : alive) {
        temp = std::make_unique<TempFile>();
        ASSERT_FALSE(temp->Create(folder.get(), "Root", kPlain));
    }
    RemoveTemporaryInHand();
    ResumeTemporaries();
    for (auto& temp : alive)
        EXPECT_TRUE(temp->Commit()) << temp->name() << " was not registered";
    alive.clear();
    EXPECT_EQ(ReadFile(dir / "Root"), "old\n");
    EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"Root"});
}

TEST_F(TempFileTest, AsManyAsARunMayHaveAliveAreAllRegisteredAndNoneIsMadeUnregistered) {
    // One a request in flight at the most a run takes, on as many threads, and more besides:
    // each one made is registered, and one that could not be is not made at all.
    const int want = kMaxJobs + 100;
    std::vector<std::unique_ptr<TempFile>> alive(static_cast<size_t>(want));
    std::vector<std::thread> threads;
    std::atomic<int> made{0};
    for (size_t t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = t; i < alive.size(); i += 8) {
                alive[i] = std::make_unique<TempFile>();
                if (!alive[i]->Create(folder.get(), "Root", kPlain)) ++made;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GE(made.load(), kMaxJobs);
    EXPECT_EQ(ListTree(dir.path()).size(), static_cast<size_t>(made.load()) + 1);
    // A second Ctrl-C now leaves none of them behind.
    RemoveTemporaryInHand();
    ResumeTemporaries();
#ifndef _WIN32  // Windows removes a file that is open once it is closed
    EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"Root"});
#endif
    alive.clear();
    EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"Root"});
    EXPECT_EQ(ReadFile(dir / "Root"), "old\n");
}

}  // namespace
}  // namespace zendra::test
