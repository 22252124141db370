/*
 * Lists the places where the data files may be, in order of preference, and picks the first that
 * holds the address map.
 */
#include "DataDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Ctl.h"

namespace vqmctl {

// The working directory comes first; an empty VQM7740_HOME counts as unset, so HOME is tried.
std::vector<std::string> DefaultDataDirectories() {
    std::vector<std::string> dirs{"."};
    const char* home = std::getenv("VQM7740_HOME");
    const char* user = std::getenv("HOME");
    if (home && *home)
        dirs.push_back(home);
    else if (user && *user)
        dirs.push_back((std::filesystem::path(user) / "VQM7740").string());
    std::error_code ec;
    // For /opt/x/bin/tool this gives /opt/x/share/vqm7740/data.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) dirs.push_back((self.parent_path().parent_path() / "share/vqm7740/data").string());
    return dirs;
}

std::string FindDataDirectory(const std::vector<std::string>& directories) {
    for (const std::string& dir : directories) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(std::filesystem::path(dir) / kAddressMapFile, ec))
            return dir;
    }
    return ".";
}

}  // namespace vqmctl
