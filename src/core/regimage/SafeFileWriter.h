#pragma once

#include <string>

#include "base/Result.h"

namespace vqm {

// Writes a whole file so that the user's existing file is never left empty or
// half-written: the content goes to an unnamed file in the same directory (O_TMPFILE)
// that is given a name only once it is completely on disk (replacing a file, the name
// ".<name>.vqm-new" for the two calls before the rename), or, where the file system has
// no unnamed files, to a hidden temporary file that replaces the target at the end.
// A symbolic link as the target is written through, to the file it names, also when
// that file does not exist yet. A hidden temporary file that a killed run left beside
// the target is taken away by the next write of that target.
class SafeFileWriter {
public:
    // Unwritable, "<file>: <reason>" ("no file name" for an empty name), when any step
    // fails; any existing target is then left untouched.
    static Status Write(const std::string& fileName, const std::string& content);

    // Takes away ".<fileName>.tmpXXXXXX" files in directory that a killed run left: plain
    // files of this user with one name, untouched for a minute and held by no writer
    // (a writer holds a lock on its temporary file while it fills it). Write does this
    // for its target first.
    static void RemoveStaleTemporaries(const std::string& directory, const std::string& fileName);

    // The scheme for file systems without unnamed files, on its own (Write takes it only
    // there): the content in ".<name>.tmpXXXXXX", renamed over target when complete.
    // why receives the reason when false is returned.
    static bool WriteThroughTemporaryName(const std::string& target, unsigned mode,
                                          const std::string& content, std::string& why);

private:
    static bool WriteWhole(const std::string& fileName, const std::string& content,
                           std::string& error);
};

}  // namespace vqm
