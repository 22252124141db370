#include "regimage/FileList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vqm {

namespace {

namespace fs = std::filesystem;

// ASCII only: the process runs in the "C" locale, and bytes of multi-byte names must stay
// as they are so a listed name can be matched back to its file.
char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldLower(a[i]) != FoldLower(b[i])) return false;
    }
    return true;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(FoldLower(a[i]));
        const auto cb = static_cast<unsigned char>(FoldLower(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool IsOrdinaryFile(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_regular_file(ec);
}

}  // namespace

bool MatchesFilePattern(const std::string& name, const std::string& pattern) {
    // Greedy matching with one backtrack point: on a mismatch the last '*' takes one more
    // character. Linear enough for file names, and no recursion on hostile patterns.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starP = std::string::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldLower(pattern[p]) == FoldLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> BuildFileList(const std::string& directory, const std::string& pattern) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(directory.empty() ? fs::path(".") : fs::path(directory), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (!IsOrdinaryFile(*it)) continue;
        std::string name = it->path().filename().string();
        if (!MatchesFilePattern(name, pattern)) continue;
        names.push_back(std::move(name));
        if (names.size() == kMaxListedFiles) break;
    }
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    for (std::string& name : names) {
        std::transform(name.begin(), name.end(), name.begin(), FoldUpper);
    }
    return names;
}

std::string ResolveListedFile(const std::string& path) {
    std::error_code ec;
    const fs::path wanted(path);
    if (fs::exists(wanted, ec) || !wanted.has_filename()) return path;

    const std::string name = wanted.filename().string();
    const fs::path directory = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    std::string found;
    fs::directory_iterator it(directory, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (!IsOrdinaryFile(*it)) continue;
        std::string candidate = it->path().filename().string();
        if (!EqualIgnoringCase(candidate, name)) continue;
        if (found.empty() || candidate < found) found = std::move(candidate);
    }
    if (found.empty()) return path;
    return (wanted.parent_path() / found).string();
}

}  // namespace vqm
