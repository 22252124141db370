// Whole-file writes: the user's file is the old or the new one whatever happens, nothing
// is left behind in the directory, and symbolic links are written through.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
            for (;;) vqm::SafeFileWriter::Write(file, newText);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = vqmtest::ReadFile(file);
        EXPECT_TRUE(now == oldText || now == newText) << delayUs;
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"board.cfg"}) << delayUs;
    }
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
        std::string error;
        EXPECT_FALSE(vqm::SafeFileWriter::Write(c.file, "x", error)) << c.file;
        EXPECT_EQ(error, c.file + ": " + c.reason);
    }
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"loop"});
}

}  // namespace
