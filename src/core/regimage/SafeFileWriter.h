#pragma once

#include <string>

namespace vqm {

// Writes a whole file so that the user's existing file is never left empty or
// half-written: the content goes to a temporary file in the same directory, which
// replaces the target only once it is completely on disk.
class SafeFileWriter {
public:
    // Returns false (and leaves any existing target untouched) when any step fails.
    static bool Write(const std::string& fileName, const std::string& content);
};

}  // namespace vqm
