#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vqm {
class IPMBusTransport;
}

namespace vqmctl {

// What the process exits with; scripts rely on these.
enum ExitCode : int {
    kExitOk = 0,
    kExitDevice = 1,     // the device failed; the link's error text is on standard error
    kExitUsage = 2,      // bad usage or a file that cannot be read or written
    kExitDifferent = 3,  // verify or diff found differences
};

struct Environment {
    std::string linkSetting;  // VQM7740_LINK, used when --link is not given
    std::string addressSetting;  // VQM7740_ADDRESS, used when --address is not given
    // Where `adapters` looks: sysfs and the device nodes ("/sys", "/dev" but in tests).
    std::string sysfsRoot = "/sys";
    std::string devRoot = "/dev";
    // Where the data files are looked for without --dir, in order; the first directory
    // holding the address map wins. Empty: the current directory.
    std::vector<std::string> dataDirectories;
    // Standard input, read for a file named "-"; null when there is none.
    std::istream* in = nullptr;
    // Builds the adapter for a link setting and data directory. Tests pass their own to
    // keep hold of a simulated device; null means the production factory.
    std::function<std::unique_ptr<vqm::IPMBusTransport>(const std::string& link,
                                                        const std::string& dir)>
        createTransport;
};

// Runs one command line (without the program name). Several commands run in order in one
// session, so state on the simulated device lasts for the run.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Environment& env);

std::string HelpText();

// Each command with the names of its own options, as the parser knows them (for the tests
// that hold the man page and the completion to them).
struct CommandNames {
    std::string name;
    std::vector<std::string> options;
};
std::vector<CommandNames> Commands();

// The directories searched for the data files when --dir is not given: the current
// directory, the per-user working directory the launcher prepares ($VQM7740_HOME, else
// ~/VQM7740) and the installed data directory next to the program (../share/vqm7740/data).
std::vector<std::string> DefaultDataDirectories();

}  // namespace vqmctl
