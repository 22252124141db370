#include "regimage/SafeFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace vqm {

namespace {

namespace fs = std::filesystem;

// Links followed before giving up, as the kernel's own limit for a path.
constexpr int kMaxSymlinkHops = 40;
// ".<name>" + this: the complete new file between its link and the rename over the target.
constexpr const char* kPendingSuffix = ".vqm-new";
// ".<name>" + this + six letters or digits (mkstemp's): the named temporary file where the
// file system has no unnamed ones.
constexpr const char* kTemporaryInfix = ".tmp";
constexpr size_t kTemporaryRandom = 6;
// A temporary file of ours untouched this long, with no writer holding it, was left by a
// run that was killed. The age also covers the moment between mkstemp and the lock.
constexpr time_t kStaleSeconds = 60;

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

bool IsTemporaryNameOf(const std::string& entry, const std::string& fileName) {
    const std::string prefix = "." + fileName + kTemporaryInfix;
    if (entry.size() != prefix.size() + kTemporaryRandom ||
        entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

// Content into fd with the given mode, flushed to disk.
bool FillAndSync(int fd, mode_t mode, const std::string& content) {
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ok && WriteAll(fd, content);
    return ok && ::fsync(fd) == 0;
}

}  // namespace

void SafeFileWriter::RemoveStaleTemporaries(const std::string& directory,
                                            const std::string& fileName) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    const time_t now = ::time(nullptr);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!IsTemporaryNameOf(name, fileName)) continue;
        // Only a plain file of this user, with no other name, that no writer holds and
        // that nobody touched for a while: never a link, a directory or a file in use.
        // Looked at by name first, so that nothing but a plain file is ever opened.
        struct stat named {};
        if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != ::geteuid() || named.st_nlink != 1 ||
            now - named.st_mtime < kStaleSeconds)
            continue;
        const int fd =
            ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        // The name must still be this file when it goes.
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

Status SafeFileWriter::Write(const std::string& fileName, const std::string& content) {
    std::string error;
    if (WriteWhole(fileName, content, error)) return Status();
    return Status::Failure(ErrorCode::Unwritable, error);
}

bool SafeFileWriter::WriteWhole(const std::string& fileName, const std::string& content,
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
    // What a killed run left beside this file goes with the next write of it, as the
    // pending name below does.
    RemoveStaleTemporaries(dir.string(), target.filename().string());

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
            // Replacing needs a name for the atomic rename. Linux cannot replace a file by
            // an unnamed one, so the new file has a fixed name for the two calls between
            // link and rename; a run killed right there leaves it, and the next save of
            // the same file takes it away.
            const fs::path named = dir / ("." + target.filename().string() + kPendingSuffix);
            ok = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, named.c_str(),
                          AT_SYMLINK_FOLLOW) == 0;
            if (!ok && errno == EEXIST) {
                ::unlink(named.c_str());
                ok = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, named.c_str(),
                              AT_SYMLINK_FOLLOW) == 0;
            }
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
    if (!WriteThroughTemporaryName(target.string(), mode, content, why)) return fail(why);
    return true;
}

bool SafeFileWriter::WriteThroughTemporaryName(const std::string& target, unsigned mode,
                                               const std::string& content, std::string& why) {
    const fs::path path(target);
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::string pattern =
        (dir / ("." + path.filename().string() + kTemporaryInfix + "XXXXXX")).string();
    std::vector<char> tmpName(pattern.begin(), pattern.end());
    tmpName.push_back('\0');
    const int fd = ::mkstemp(tmpName.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // Held while the content goes in: a lock nobody holds marks a file left by a killed
    // run (together with its age, which also covers the moment before the lock).
    ::flock(fd, LOCK_EX);
    bool ok = FillAndSync(fd, static_cast<mode_t>(mode), content);
    int saved = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        ok = ::rename(tmpName.data(), target.c_str()) == 0;
        saved = errno;
    }
    if (!ok) {
        ::unlink(tmpName.data());
        why = std::strerror(saved);
        return false;
    }
    return true;
}

}  // namespace vqm
