// vqm7740ctl as a production script runs it: the real binary in its own process, with
// its environment, working directory, standard input and exit status. Usage and file
// errors, a fault injected at every transfer, the data directory search and "-".

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

using Result = vqmtest::ProgramRun;

struct Invocation {
    std::vector<std::string> args;
    std::string cwd;
    std::map<std::string, std::string> env;  // the whole environment of the child
    std::string input;                       // standard input
    std::string program = VQM_CTL_BINARY;
};

// Runs the program; a run that takes longer than 30 s is killed and reported as -2.
Result Execute(const Invocation& inv) {
    std::vector<std::string> words{inv.program};
    words.insert(words.end(), inv.args.begin(), inv.args.end());
    return vqmtest::RunProgram(words, inv.env, inv.cwd, inv.input, 30);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The number written just before `after` in text ("; 3 record(s) sent" -> 3), or -1.
long NumberBefore(const std::string& text, const std::string& after) {
    const size_t at = text.find(after);
    if (at == std::string::npos || at == 0) return -1;
    size_t start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
    if (start == at) return -1;
    return std::stol(text.substr(start, at - start));
}

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CtlBinaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"VQM7740.addr", "VQM7740Init.cfg"})
            fs::copy_file(std::string(VQM_DATA_DIR) + "/" + f, dir.File(f));
        fs::create_directory(home.File("empty"));
    }

    // Runs in the data directory with a clean environment (no VQM7740_LINK).
    Result Run(std::vector<std::string> args, std::map<std::string, std::string> env = {},
               std::string input = std::string()) {
        Invocation inv;
        inv.args = std::move(args);
        inv.cwd = dir.Path();
        inv.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", home.File("empty")}};
        for (const auto& [k, v] : env) inv.env[k] = v;
        inv.input = std::move(input);
        return Execute(inv);
    }

    vqmtest::TempDir dir;
    vqmtest::TempDir home;
};

TEST_F(CtlBinaryTest, UsageLinkAndFileErrorsAsExitCodesAndMessages) {
    ASSERT_EQ(::mkfifo(dir.File("fifo.cfg").c_str(), 0600), 0);
    fs::create_symlink("loop.cfg", dir.File("loop.cfg"));
    fs::create_directory(dir.File("sub"));
    vqmtest::WriteFile(dir.File("eq.EQ774X"), "Q1 00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\r\n");
    vqmtest::WriteFile(dir.File("--force"), "X0e 05\r\n");
    vqmtest::WriteFile(dir.File("f.txt"), "Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1\r\n");
    vqmtest::WriteFile(dir.File("m.csv"), "frequency,raw\n20,80\n200,84\n2000,80\n20000,79\n");
    const std::string longName(300, 'n');
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int code;
        const char* message;  // part of standard error ("" for none)
    };
    const std::vector<Case> cases = {
        // The simulated device only when asked for.
        {{"read", "0e"}, {}, 1, "no USB I2C adapter found (searched /sys/class/i2c-dev"},
        {{"--link", "auto", "read", "0e"}, {}, 1, "no USB I2C adapter found"},
        {{"read", "0e"}, {{"VQM7740_LINK", "sim"}}, 0, ""},
        {{"--link=sim", "read", "0e"}, {}, 0, ""},
        // Settings nobody understands stop before any transfer.
        {{"--link", "simulated", "read", "0e"}, {}, 2, "--link \"simulated\" is not understood"},
        {{"read", "0e"}, {{"VQM7740_LINK", "usb"}}, 2, "VQM7740_LINK \"usb\" is not understood"},
        {{"--link=sim:fail-at=0", "read", "0e"}, {}, 2, "fail-at=K"},
        {{"convert", "5.23", "1"}, {{"VQM7740_LINK", "bogus"}}, 2, "not understood"},
        // The bus and the system's reason; a refusal before the bus names no register.
        {{"--link", "i2c:/dev/vqm-no-bus", "read", "0e"},
         {},
         1,
         "vqm7740ctl: no adapter at /dev/vqm-no-bus (No such file or directory)\n"},
        {{"--link", "i2c:/dev/null", "read", "0e"},
         {},
         1,
         "vqm7740ctl: /dev/null is not an I2C adapter (Inappropriate ioctl for device)\n"},
        // Options.
        {{"--link"}, {}, 2, "missing value of --link"},
        {{"--frobnicate", "read", "0e"}, {}, 2, "unknown option: --frobnicate"},
        {{"-x"}, {}, 2, "unknown option: -x"},
        {{"frobnicate"}, {}, 2, "unknown command: frobnicate"},
        {{"-h"}, {}, 0, ""},
        {{"-V"}, {}, 0, ""},
        {{"--link=sim", "--no-mute", "--", "load", "--force"}, {}, 0, ""},
        // Files that are no files never block.
        {{"--link=sim", "load", "fifo.cfg"}, {}, 2, "fifo.cfg: a FIFO, not a file"},
        {{"--link=sim", "verify", "/dev/zero"}, {}, 2, "/dev/zero: a character device"},
        {{"--link=sim", "diff", "sub", "live"}, {}, 2, "sub: a directory"},
        {{"--link=sim", "load", "missing.cfg"}, {}, 2, "missing.cfg: No such file or directory"},
        // Targets that cannot be written: a message, nothing changed.
        {{"--link=sim", "save", "loop.cfg"}, {}, 2, "Too many levels of symbolic links"},
        {{"--link=sim", "--force", "save", "loop.cfg"}, {}, 2, "Too many levels of symbolic links"},
        {{"--link=sim", "dump", "00", "10", longName}, {}, 2, "File name too long"},
        {{"--link=sim", "save", "nowhere/x.cfg"}, {}, 2, "No such file or directory"},
        {{"--link=sim", "--force", "save", "sub"}, {}, 2, "sub: a directory"},
        {{"--link=sim", "save", "VQM7740Init.cfg"}, {}, 2, "exists; use --force"},
        // Every command that writes a file: a loop or a directory is a message, not an abort.
        {{"--link=sim", "export", "--format", "json", "--output", "loop.cfg", "live"},
         {},
         2,
         "cannot write loop.cfg: Too many levels of symbolic links"},
        {{"--link=sim", "--force", "export", "--format", "c", "-o", "loop.cfg", "VQM7740Init.cfg"},
         {},
         2,
         "cannot write loop.cfg: Too many levels of symbolic links"},
        {{"eq-import", "f.txt", "--fs", "48000", "--out", "loop.cfg"},
         {},
         2,
         "cannot write loop.cfg: Too many levels of symbolic links"},
        {{"--force", "eq-fit", "m.csv", "--fs", "48000", "--out", "loop.cfg"},
         {},
         2,
         "cannot write loop.cfg: Too many levels of symbolic links"},
        {{"--force", "eq-import", "f.txt", "--fs", "48000", "--out", "sub"},
         {},
         2,
         "cannot write sub: a directory"},
        // Found before the first transfer, so that exit 2 still means nothing was sent.
        {{"--link=sim", "--trace", "load", "VQM7740Init.cfg", "save", "nowhere/x.cfg"},
         {},
         2,
         "cannot write nowhere/x.cfg: No such file or directory"},
        {{"--link=sim", "--trace", "write", "0e", "07", "dump", "00", "10", "loop.cfg"},
         {},
         2,
         "Too many levels of symbolic links"},
        // Channel bases and channel files.
        {{"--link=sim", "load-channel", "eq.EQ774X", "256"}, {}, 2, "BASE takes 0..255"},
        {{"--link=sim", "load-channel", "eq.EQ774X", "-1"}, {}, 2, "BASE takes 0..255"},
        {{"--link=sim", "load-channel", "eq.EQ774X", "99999999999"},
         {},
         2,
         "not a number for BASE"},
        {{"--link=sim", "verify-channel", "eq.EQ774X", "300"}, {}, 2, "BASE takes 0..255"},
        {{"--link=sim", "verify", "eq.EQ774X"}, {}, 2, "verify-channel FILE --channel N"},
        {{"--link=sim", "load", "eq.EQ774X"}, {}, 2, "load-channel FILE --channel N"},
    };
    const std::vector<std::string> before = Listing(dir.Path());
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a.substr(0, 40) + " ";
        Result r = Run(c.args, c.env);
        EXPECT_EQ(r.code, c.code) << line << "\n" << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << line << "\n" << r.err;
        if (c.code != 0) {
            EXPECT_EQ(r.out, "") << line;
            EXPECT_FALSE(Contains(r.err, "W addr=")) << line << "\n" << r.err;  // nothing sent
        }
    }
    EXPECT_EQ(Listing(dir.Path()), before);
}

TEST_F(CtlBinaryTest, UnreadableDirectoryIsAMessageNotAnAbort) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
    fs::create_directory(dir.File("locked"));
    ::chmod(dir.File("locked").c_str(), 0);
    Result r = Run({"--link=sim", "save", "locked/x.cfg"});
    ::chmod(dir.File("locked").c_str(), 0700);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_TRUE(Contains(r.err, "Permission denied")) << r.err;
}

// Standard output that takes nothing (/dev/full) or runs out of room on a small file
// system: exit 1 and what was lost, never a success with the output gone.
TEST_F(CtlBinaryTest, OutputThatDoesNotArriveIsAFailure) {
    struct Case {
        std::vector<std::string> args;
        const char* lost;
    };
    const Case cases[] = {
        {{"--link=sim", "save", "-"},
         "the saved configuration (165 register(s)) is lost or cut short"},
        {{"--link=sim", "dump", "0e", "0f", "-"}, "the dump of 0x0e..0x0f (2 register(s))"},
        {{"--link=sim", "export", "--format", "json", "live"}, "the output of export"},
        {{"--link=sim", "read", "d9"}, "the output of read"},
        {{"--link=sim", "--json", "verify", "VQM7740Init.cfg"}, "the output of verify"},
        {{"--link=sim", "response", "--channel", "1", "live"}, "the output of response"},
        {{"eq-export", "d.EQ774X"}, "the output of eq-export"},
    };
    vqmtest::WriteFile(dir.File("f.txt"), "Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1\r\n");
    ASSERT_EQ(Run({"eq-import", "f.txt", "--fs", "48000", "--out", "d.EQ774X"}).code, 0);
    auto toFile = [this](const std::string& output, std::vector<std::string> args) {
        args.insert(args.begin(), VQM_CTL_BINARY);
        return vqmtest::RunProgramTo(output, args, {{"PATH", "/usr/bin:/bin"}}, dir.Path());
    };
    for (const Case& c : cases) {
        Result r = toFile("/dev/full", c.args);
        EXPECT_EQ(r.code, 1) << c.args[1] << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, "cannot write to standard output: No space left on device; " +
                                        std::string(c.lost)))
            << r.err;
    }

    // A backup into a file system with room for part of it. Mounting needs root (as CI
    // runs); elsewhere this half is skipped.
    const std::string small = home.File("small");
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};
    Result backup = toFile(small + "/backup.cfg", {"--link=sim", "save", "-"});
    const std::string kept = vqmtest::ReadFile(small + "/backup.cfg");
    EXPECT_EQ(backup.code, 1) << backup.err;
    EXPECT_TRUE(Contains(backup.err, "No space left on device; the saved configuration"))
        << backup.err;
    EXPECT_GT(kept.size(), 0u);  // the part that fitted
    EXPECT_LT(kept.size(), 12000u);
    // Files written by name say why they could not be.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--link=sim", "export", "--format", "json", "-o",
                                   small + "/x.json", "live"},
          {"eq-import", "f.txt", "--fs", "48000", "--out", small + "/x.EQ774X"},
          {"--link=sim", "save", small + "/x.cfg"}}) {
        Result r = Run(args);
        EXPECT_EQ(r.code, 2) << args[1] << r.err;
        EXPECT_TRUE(Contains(r.err, "/x.")) << r.err;
        EXPECT_TRUE(Contains(r.err, ": No space left on device")) << r.err;
    }
}

// Every transfer of each command, made to fail in turn: exit 1, the register whose
// transfer failed, a count that matches the transfers before it, and no success report
// or file.
TEST_F(CtlBinaryTest, AFaultAtEveryTransferIsExitOneNamingTheRegister) {
    vqmtest::WriteFile(dir.File("a.cfg"),
                       "X0e 05\r\nXd9 00 00 00 50\r\nX41 00 80 00 00\r\nXd2 00 00 00 52\r\n");
    vqmtest::WriteFile(dir.File("same.cfg"), "X0e 05\r\nXd9 00 00 00 48\r\nX0f 00\r\n");
    std::string eq = "Q1";
    for (int i = 0; i < 20; ++i) eq += i == 1 ? " 80" : " 00";
    vqmtest::WriteFile(dir.File("ch.EQ774X"), eq + "\r\nQ2" + eq.substr(2) + "\r\nT 00 80 00 00\r\n");
    struct Case {
        std::vector<std::string> args;
        const char* file;   // written on success, absent after a failure
        const char* count;  // what follows the count in the message
    };
    const Case cases[] = {
        {{"load", "a.cfg"}, nullptr, " record(s) sent before"},
        {{"load-channel", "ch.EQ774X", "0"}, nullptr, " record(s) sent before"},
        {{"save", "out.cfg"}, "out.cfg", " of 165 register(s) read"},
        {{"dump", "0e", "2a", "dump.cfg"}, "dump.cfg", " of 29 register(s) read"},
        {{"verify", "same.cfg"}, nullptr, " of 3 register(s) compared"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--link=sim", "--trace"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result clean = Run(args);
        ASSERT_EQ(clean.code, 0) << clean.err;
        ASSERT_FALSE(clean.out.empty());
        // The transfers of a clean run, in order.
        std::vector<std::pair<char, std::string>> transfers;
        std::istringstream lines(clean.err);
        // "R addr=0x1b sub=0x0e [05] status=0"
        for (std::string line; std::getline(lines, line);) {
            if (line.size() < 21 || (line[0] != 'R' && line[0] != 'W') ||
                line.compare(1, 16, " addr=0x1b sub=0") != 0)
                continue;
            transfers.push_back({line[0], line.substr(16, 4)});
        }
        ASSERT_GE(transfers.size(), 3u) << c.args[0];
        if (c.file) fs::remove(dir.File(c.file));

        for (size_t k = 1; k <= transfers.size(); ++k) {
            std::vector<std::string> failing{"--link=sim:fail-at=" + std::to_string(k)};
            failing.insert(failing.end(), c.args.begin(), c.args.end());
            Result r = Run(failing);
            const std::string where = c.args[0] + " at transfer " + std::to_string(k) + ": " + r.err;
            EXPECT_EQ(r.code, 1) << where;
            EXPECT_EQ(r.out, "") << where;
            EXPECT_TRUE(Contains(r.err, "I2C Error at subaddress " + transfers[k - 1].second))
                << where;
            if (c.file) {
                EXPECT_FALSE(fs::exists(dir.File(c.file))) << where;
            }
            const long count = NumberBefore(r.err, c.count);
            if (count < 0) {
                ADD_FAILURE() << "no count: " << where;
                continue;
            }
            // Loads count the records sent (the mute before them is no record); the
            // others count the registers read before the failing one.
            size_t expected = k - 1;
            if (c.args[0].rfind("load", 0) == 0) {
                expected = 0;
                for (size_t i = 1; i < k - 1; ++i) expected += transfers[i].first == 'W';
            }
            EXPECT_EQ(static_cast<size_t>(count), expected) << where;
        }
    }
}

TEST_F(CtlBinaryTest, DataDirectoryIsFoundWithoutDir) {
    vqmtest::TempDir elsewhere;
    vqmtest::TempDir user;
    fs::create_directory(user.File("VQM7740"));
    for (const char* f : {"VQM7740.addr", "VQM7740Init.cfg"})
        fs::copy_file(std::string(VQM_DATA_DIR) + "/" + f, user.File(std::string("VQM7740/") + f));
    // An installed layout: bin/vqm7740ctl beside share/vqm7740/data.
    vqmtest::TempDir prefix;
    fs::create_directories(prefix.File("bin"));
    fs::create_directories(prefix.File("share/vqm7740/data"));
    fs::copy_file(VQM_CTL_BINARY, prefix.File("bin/vqm7740ctl"));
    fs::copy_file(std::string(VQM_DATA_DIR) + "/VQM7740.addr",
                  prefix.File("share/vqm7740/data/VQM7740.addr"));

    auto run = [&](const std::string& program, std::map<std::string, std::string> env) {
        Invocation inv;
        inv.program = program;
        inv.args = {"--link=sim", "--json", "read", "d9"};
        inv.cwd = elsewhere.Path();
        inv.env = std::move(env);
        return Execute(inv);
    };
    // The per-user working directory the launcher prepares, under HOME or VQM7740_HOME.
    Result fromHome = run(VQM_CTL_BINARY, {{"HOME", user.Path()}});
    EXPECT_EQ(fromHome.code, 0) << fromHome.err;
    Result fromVariable = run(VQM_CTL_BINARY, {{"VQM7740_HOME", user.File("VQM7740")}});
    EXPECT_EQ(fromVariable.code, 0) << fromVariable.err;
    // The installed data directory next to the program.
    Result installed = run(prefix.File("bin/vqm7740ctl"), {{"HOME", elsewhere.Path()}});
    EXPECT_EQ(installed.code, 0) << installed.err;
    // The current directory comes first.
    Invocation here;
    here.args = {"--link=sim", "read", "d9"};
    here.cwd = dir.Path();
    here.env = {{"HOME", elsewhere.Path()}};
    EXPECT_EQ(Execute(here).code, 0);
    // Nowhere: the message names where it looked.
    Result nowhere = run(VQM_CTL_BINARY, {{"HOME", elsewhere.Path()}});
    EXPECT_EQ(nowhere.code, 2);
    EXPECT_TRUE(Contains(nowhere.err, "looked in ., " + elsewhere.Path() + "/VQM7740")) << nowhere.err;
}

TEST_F(CtlBinaryTest, DashIsStandardInputOrOutput) {
    Result saved = Run({"--link=sim", "save", "-"});
    EXPECT_EQ(saved.code, 0) << saved.err;
    EXPECT_EQ(saved.out.substr(0, 1), "!");  // the file itself, no report line
    EXPECT_FALSE(Contains(saved.out, "saved"));
    EXPECT_TRUE(Contains(saved.out, "Xd9 00 00 00 48 \r\n"));

    Result dumped = Run({"--link=sim", "dump", "0e", "0f", "-"});
    EXPECT_EQ(dumped.out, "!Serial data format\r\nX0e 05 \r\n!Channel mutes (bit k-1 mutes channel k)\r\nX0f 00 \r\n");

    // One standard input serves every "-" of the run.
    Result loaded = Run({"--link=sim", "load", "-", "read", "d9", "verify", "-"}, {},
                        "Xd9 00 00 00 11\r\n");
    EXPECT_EQ(loaded.code, 0) << loaded.err;
    EXPECT_EQ(loaded.out, "loaded 1 record(s) from -\n00 00 00 11\nall 1 register(s) match -\n");
}

// The man page's first block of examples, run as written in an installed layout with the
// launcher that prepares the working directory.
TEST_F(CtlBinaryTest, ManPageExamplesRunAsWritten) {
    const std::string page = vqmtest::ReadFile(VQM_MAN_PAGE);
    const size_t examples = page.find(".SH EXAMPLES");
    ASSERT_NE(examples, std::string::npos);
    const size_t from = page.find(".nf\n", examples) + 4;
    const size_t to = page.find(".fi\n", from);
    std::string script;
    int number = 0;
    std::istringstream lines(page.substr(from, to - from));
    for (std::string line; std::getline(lines, line);) {
        for (size_t p; (p = line.find("\\-")) != std::string::npos;) line.replace(p, 2, "-");
        script += line + " || echo \"EXAMPLE FAILED: " + std::to_string(++number) + "\"\n";
    }
    ASSERT_GE(number, 5);

    vqmtest::TempDir prefix, user;
    fs::create_directories(prefix.File("bin"));
    fs::create_directories(prefix.File("share/vqm7740"));
    fs::copy(VQM_DATA_DIR, prefix.File("share/vqm7740/data"), fs::copy_options::recursive);
    fs::copy_file(VQM_CTL_BINARY, prefix.File("bin/vqm7740ctl"));
    fs::copy_file(VQM_LAUNCHER, prefix.File("bin/vqm7740"));
    Invocation inv;
    inv.program = "/bin/sh";
    inv.args = {"-c", script};
    inv.cwd = user.Path();
    inv.env = {{"PATH", prefix.File("bin") + ":/usr/bin:/bin"}, {"HOME", user.Path()}};
    Result r = Execute(inv);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(Contains(r.out, "EXAMPLE FAILED")) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "all 16 register(s) match VQM7740BassManOne.cfg")) << r.out;
    EXPECT_TRUE(Contains(r.out, "all 7 register(s) match JAZZ48.EQ774X")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\n1\n")) << r.out;  // the injected fault's exit status
    EXPECT_TRUE(Contains(r.out, "00 40 00 00")) << r.out;
}

}  // namespace
