#include "regimage/SafeFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace vqm {

namespace {

namespace fs = std::filesystem;

// Links followed before giving up, as the kernel's own limit for a path.
constexpr int kMaxSymlinkHops = 40;

bool WriteAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

mode_t CurrentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The file a chain of symbolic links ends at, existing or not. Replacing the link itself
// would silently detach the user's link.
bool ResolveLinks(fs::path& target, std::string& why) {
    for (int hop = 0; hop < kMaxSymlinkHops; ++hop) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(target, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) {
            why = ec.message();
            return false;
        }
        if (!fs::is_symlink(st)) return true;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) {
            why = ec.message();
            return false;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    why = std::strerror(ELOOP);
    return false;
}

std::string RandomSuffix() {
    static std::mt19937 generator{std::random_device{}()};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = 0; i < 8; ++i) s += kLetters[generator() % (sizeof kLetters - 1)];
    return s;
}

// Content into fd with the given mode, flushed to disk.
bool FillAndSync(int fd, mode_t mode, const std::string& content) {
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ok && WriteAll(fd, content);
    return ok && ::fsync(fd) == 0;
}

}  // namespace

bool SafeFileWriter::Write(const std::string& fileName, const std::string& content) {
    std::string error;
    return Write(fileName, content, error);
}

bool SafeFileWriter::Write(const std::string& fileName, const std::string& content,
                           std::string& error) {
    error.clear();
    if (fileName.empty()) {
        error = "no file name";
        return false;
    }
    auto fail = [&](const std::string& why) {
        error = fileName + ": " + why;
        return false;
    };
    fs::path target(fileName);
    std::string why;
    if (!ResolveLinks(target, why)) return fail(why);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return fail(std::strerror(errno));
    if (exists && S_ISDIR(st.st_mode)) return fail("a directory");
    if (exists && !S_ISREG(st.st_mode)) return fail("not a regular file");
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());

    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";

    // Preferred: an unnamed file, so that a run killed at any moment leaves nothing behind.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (!FillAndSync(fd, mode, content)) {
            const int saved = errno;
            ::close(fd);
            return fail(std::strerror(saved));
        }
        const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
        bool ok;
        if (!exists) {
            // A new file: the name appears at once, complete.
            ok = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, target.c_str(),
                          AT_SYMLINK_FOLLOW) == 0;
        } else {
            // Replacing: a name is needed for the atomic rename; it lives for two calls.
            const fs::path named = dir / ("." + target.filename().string() + ".tmp" + RandomSuffix());
            ok = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, named.c_str(),
                          AT_SYMLINK_FOLLOW) == 0;
            if (ok) {
                ok = ::rename(named.c_str(), target.c_str()) == 0;
                if (!ok) {
                    const int saved = errno;
                    ::unlink(named.c_str());
                    errno = saved;
                }
            }
        }
        const int saved = errno;
        ::close(fd);
        if (ok) return true;
        // Without /proc (some containers) the unnamed file cannot be linked in: use the
        // named scheme below.
        if (saved != ENOENT) return fail(std::strerror(saved));
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return fail(std::strerror(errno));
    }

    // The file system has no unnamed files: a hidden temporary file replaces the target.
    std::string pattern = (dir / ("." + target.filename().string() + ".tmpXXXXXX")).string();
    std::vector<char> tmpName(pattern.begin(), pattern.end());
    tmpName.push_back('\0');
    fd = ::mkstemp(tmpName.data());
    if (fd < 0) return fail(std::strerror(errno));
    bool ok = FillAndSync(fd, mode, content);
    int saved = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        ok = ::rename(tmpName.data(), target.c_str()) == 0;
        saved = errno;
    }
    if (!ok) {
        ::unlink(tmpName.data());
        return fail(std::strerror(saved));
    }
    return true;
}

}  // namespace vqm
