#pragma once

// The parameter-file lists of the EQ, loudness and compression panels, and how a listed
// name finds its file again.
//
// The lists match and sort names without regard to case and show them upper-cased, as the
// tool always has. On a case-sensitive file system an upper-cased name no longer names the
// file it came from, so ResolveListedFile turns it back into the real one.

#include <cstddef>
#include <string>
#include <vector>

namespace vqm {

// A list never holds more names than this; further matching files are not looked at.
constexpr std::size_t kMaxListedFiles = 200;

// Whether a file name matches a pattern of '*' (any run of characters, also none), '?'
// (exactly one character) and literal characters, comparing ASCII letters without regard
// to case: "*.EQ774X" matches "jazz48.eq774x" and "Rock.Eq774X".
bool MatchesFilePattern(const std::string& name, const std::string& pattern);

// The names of the ordinary files of `directory` that match `pattern`: taken in the order
// the directory gives them, at most kMaxListedFiles, then sorted without regard to case
// (ASCII letters folded to lower case, so '_' sorts before letters; names equal but for
// case keep a fixed order) and upper-cased. Empty when nothing matches or the directory
// cannot be read; the caller decides what to tell the user.
std::vector<std::string> BuildFileList(const std::string& directory, const std::string& pattern);

// The file a path built from a listed (or typed) name stands for. A path that exists is
// given back unchanged. Otherwise, when the directory holds files whose names equal the
// last component ignoring case, the path of that file; if several do (only possible when
// names differ just by case), the first of them in byte order, so the choice is stable.
// With no such file the path comes back unchanged and opening it fails as it should.
std::string ResolveListedFile(const std::string& path);

}  // namespace vqm
