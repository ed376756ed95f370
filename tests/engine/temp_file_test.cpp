// The temporary file that replaces a file: its name, its commit, its removal when dropped, and
// the register that removes every one alive at once.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

    // Runs work in a child process that ends as a program ending at once does: once it has called
    // RemoveTemporaryInHand, that process makes no temporary file any more. The child has its own
    // dir; its failures are told on its standard error, and end it with 1.
    void AsAProgramEndingAtOnce(const std::function<void()>& work) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");  // the same on every platform
        EXPECT_EXIT(EndChild(work), ::testing::ExitedWithCode(0), "");
    }

    TempDir dir;
    HeldFolder folder{dir.path()};

private:
    [[noreturn]] void EndChild(const std::function<void()>& work) {
        work();
        // The child's results are not reported as the parent's are.
        const ::testing::TestResult& result =
            *::testing::UnitTest::GetInstance()->current_test_info()->result();
        for (int i = 0; i < result.total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.failed())
                std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "",
                             part.line_number(), part.summary());
        }
        std::fflush(stderr);
        RemoveTree(dir.path());  // ending at once, the child leaves its fixture behind
        std::exit(result.Failed() ? 1 : 0);
    }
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
    AsAProgramEndingAtOnce([this] {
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
    });
}

TEST_F(TempFileTest, EveryTemporaryFileIsRegisteredHoweverManyCameAndWentBefore) {
    AsAProgramEndingAtOnce([this] {
        // Each one leaves the register as it goes, dropped, discarded or committed: many times
        // more come and go than a run may have alive at once.
        for (int round = 0; round < 4 * kMaxJobs; ++round) {
            TempFile temp;
            ASSERT_FALSE(temp.Create(folder.get(), "Root", kPlain));
            if (round % 3 == 1) temp.Discard();
            if (round % 3 == 2) {
                ASSERT_FALSE(temp.Write("old\n"));
                ASSERT_FALSE(temp.Commit());
            }
        }
        std::vector<std::unique_ptr<TempFile>> alive(20);
        for (auto& temp : alive) {
            temp = std::make_unique<TempFile>();
            ASSERT_FALSE(temp->Create(folder.get(), "Root", kPlain));
        }
        RemoveTemporaryInHand();
        for (auto& temp : alive)
            EXPECT_TRUE(temp->Commit()) << temp->name() << " was not registered";
        // Removed from there, each one still leaves the register as it goes.
        alive.clear();
        EXPECT_EQ(ReadFile(dir / "Root"), "old\n");
        EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"Root"});
    });
}

TEST_F(TempFileTest, AsManyAsARunMayHaveAliveAreAllRegisteredAndNoneIsMadeUnregistered) {
    AsAProgramEndingAtOnce([this] {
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
#ifndef _WIN32  // Windows removes a file that is open once it is closed
        EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"Root"});
#endif
        alive.clear();
        EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"Root"});
        EXPECT_EQ(ReadFile(dir / "Root"), "old\n");
    });
}

}  // namespace
}  // namespace zendra::test
