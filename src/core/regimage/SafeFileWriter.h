#pragma once

#include <string>

namespace vqm {

// Writes a whole file so that the user's existing file is never left empty or
// half-written: the content goes to an unnamed file in the same directory (O_TMPFILE)
// that is given a name only once it is completely on disk, or, where the file system
// has no unnamed files, to a hidden temporary file that replaces the target at the end.
// A symbolic link as the target is written through, to the file it names, also when
// that file does not exist yet.
class SafeFileWriter {
public:
    // Returns false (and leaves any existing target untouched) when any step fails.
    static bool Write(const std::string& fileName, const std::string& content);
    // The same; error receives "<file>: <reason>" when false is returned.
    static bool Write(const std::string& fileName, const std::string& content, std::string& error);
};

}  // namespace vqm
