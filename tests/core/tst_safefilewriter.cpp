// Whole-file writes: the user's file is the old or the new one whatever happens, nothing
// is left behind in the directory, and symbolic links are written through.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "regimage/SafeFileWriter.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SafeFileWriter, KilledAtAnyMomentLeavesTheOldOrTheNewFileAndNothingElse) {
    vqmtest::TempDir dir;
    const std::string file = dir.File("board.cfg");
    const std::string oldText(200000, 'o');
    const std::string newText(300000, 'n');
    // Kills land at increasing moments of a child that saves over and over.
    for (int delayUs : {0, 50, 200, 500, 1000, 2000, 5000, 10000}) {
        vqmtest::WriteFile(file, oldText);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) static_cast<void>(vqm::SafeFileWriter::Write(file, newText));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = vqmtest::ReadFile(file);
        EXPECT_TRUE(now == oldText || now == newText) << delayUs;
        // Nothing else, except the complete new file when the kill fell between its link
        // and the rename; the next save takes that away.
        const std::vector<std::string> left = Entries(dir.Path());
        if (left.size() == 2) {
            EXPECT_EQ(left, (std::vector<std::string>{".board.cfg.vqm-new", "board.cfg"})) << delayUs;
            EXPECT_EQ(vqmtest::ReadFile(dir.File(".board.cfg.vqm-new")), newText);
            ASSERT_TRUE(vqm::SafeFileWriter::Write(file, newText));
        }
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"board.cfg"}) << delayUs;
    }
}

// Gives a file the modification time of `seconds` ago.
void Age(const std::string& file, int seconds) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

// Where the file system has no unnamed files, the temporary file has a name: a run killed
// while it fills it leaves that file, and the next write of the same target takes it away.
TEST(SafeFileWriter, TemporaryFilesOfAKilledRunGoWithTheNextWrite) {
    vqmtest::TempDir dir;
    const std::string file = dir.File("board.cfg");
    const std::string newText(2000000, 'n');
    vqmtest::WriteFile(file, "old");
    size_t leftBehind = 0;
    for (int delayUs : {500, 2000, 5000, 20000}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string why;
            for (;;) vqm::SafeFileWriter::WriteThroughTemporaryName(file, 0644, newText, why);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        for (const std::string& name : Entries(dir.Path())) {
            if (name == "board.cfg") continue;
            EXPECT_EQ(name.rfind(".board.cfg.tmp", 0), 0u) << name;
            Age(dir.File(name), 120);  // the killed run was a while ago
            ++leftBehind;
        }
    }
    EXPECT_GT(leftBehind, 0u);  // kills inside the filling happen at these delays
    ASSERT_TRUE(vqm::SafeFileWriter::Write(file, "new"));
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"board.cfg"});
}

// Only a file that is certainly a leftover of ours goes: never another file's, a name of
// another shape, a link, a directory, a file with a second name, a recent one or one that
// a live writer holds.
TEST(SafeFileWriter, StaleTemporariesAreOnlyOursAndOnlyLeftovers) {
    vqmtest::TempDir dir;
    const std::vector<std::string> kept = {
        ".board.cfg.tmpABC12",  ".board.cfg.tmpABC1234", ".board.cfg.tmpab-_cd",
        ".other.cfg.tmpAAAAAA", "board.cfg.tmpAAAAAA",   ".board.cfg.tmpRECENT",
        ".board.cfg.tmpLINKED", ".board.cfg.tmpSYMLNK",  ".board.cfg.tmpDIRECT",
        ".board.cfg.tmpLOCKED", "hard-link-of-LINKED",
    };
    for (const std::string& name : kept) {
        if (name == ".board.cfg.tmpDIRECT") {
            fs::create_directory(dir.File(name));
        } else if (name == ".board.cfg.tmpSYMLNK") {
            fs::create_symlink(".board.cfg.tmpGONE12", dir.File(name));
        } else if (name == "hard-link-of-LINKED") {
            fs::create_hard_link(dir.File(".board.cfg.tmpLINKED"), dir.File(name));
        } else {
            vqmtest::WriteFile(dir.File(name), "someone's");
        }
        if (name != ".board.cfg.tmpRECENT") Age(dir.File(name), 3600);
    }
    vqmtest::WriteFile(dir.File(".board.cfg.tmpGONE12"), "left by a killed run");
    Age(dir.File(".board.cfg.tmpGONE12"), 3600);
    // A writer still at work: it holds the lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(dir.File(".board.cfg.tmpLOCKED").c_str(), O_RDONLY);
        ::flock(fd, LOCK_EX);
        if (::write(ready[1], "x", 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    ASSERT_TRUE(vqm::SafeFileWriter::Write(dir.File("board.cfg"), "new"));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    std::vector<std::string> expected = kept;
    expected.push_back("board.cfg");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(dir.Path()), expected);  // the leftover went, the link to it stays
    EXPECT_EQ(vqmtest::ReadFile(dir.File(".board.cfg.tmpLOCKED")), "someone's");
}

TEST(SafeFileWriter, WritesThroughSymbolicLinksAndKeepsPermissions) {
    vqmtest::TempDir dir;
    fs::create_directory(dir.File("real"));
    // A dangling link names a file that does not exist yet: that file is created.
    fs::create_symlink("real/new.cfg", dir.File("dangling.cfg"));
    ASSERT_TRUE(vqm::SafeFileWriter::Write(dir.File("dangling.cfg"), "A"));
    EXPECT_TRUE(fs::is_symlink(dir.File("dangling.cfg")));
    EXPECT_EQ(vqmtest::ReadFile(dir.File("real/new.cfg")), "A");

    // A chain of links to an existing file keeps the chain and the file's mode.
    vqmtest::WriteFile(dir.File("real/old.cfg"), "old");
    ::chmod(dir.File("real/old.cfg").c_str(), 0640);
    fs::create_symlink(dir.File("real/old.cfg"), dir.File("one"));
    fs::create_symlink("one", dir.File("two"));
    ASSERT_TRUE(vqm::SafeFileWriter::Write(dir.File("two"), "B"));
    EXPECT_TRUE(fs::is_symlink(dir.File("two")));
    EXPECT_EQ(vqmtest::ReadFile(dir.File("real/old.cfg")), "B");
    struct stat st {};
    ::stat(dir.File("real/old.cfg").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeFileWriter, FailuresNameTheFileAndTheReason) {
    vqmtest::TempDir dir;
    fs::create_symlink("loop", dir.File("loop"));
    struct Case {
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {dir.File("loop"), "Too many levels of symbolic links"},
        {dir.Path(), "a directory"},
        {dir.File("missing/x.cfg"), "No such file or directory"},
        {dir.File(std::string(300, 'a')), "File name too long"},
        {"/dev/null", "not a regular file"},
    };
    for (const Case& c : cases) {
        const vqm::Status written = vqm::SafeFileWriter::Write(c.file, "x");
        EXPECT_EQ(written.code(), vqm::ErrorCode::Unwritable) << c.file;
        EXPECT_EQ(written.message(), c.file + ": " + c.reason);
    }
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"loop"});
}

}  // namespace
