#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/AdapterList.h"

namespace vqmctl {

// The options that hold for the whole run, wherever they stand on the line.

// What the run's options asked for.
struct Options {
    std::string link;
    bool linkGiven = false;
    std::string address;
    bool addressGiven = false;
    uint8_t address7 = vqm::kDefaultDeviceAddress7;  // decided before any command runs
    std::string dir;                                 // "" until --dir or the search decides
    bool trace = false;
    bool json = false;
    bool mute = true;
    bool force = false;
    bool help = false;
    bool version = false;
};

enum class Global { Link, Address, Dir, Trace, Json, NoMute, Force, Help, Version };

// One option of the run. The parser, the help's option section and the bash completion
// come from the table of these.
struct GlobalOption {
    const char* name;   // "--link"
    const char* alias;  // "-h", or none
    const char* value;  // what it takes, for the help ("LINK"); nullptr for a flag
    Global id;
    const char* help;  // for the help, lines without indentation
    // What the completion offers for the value: words, FILE for file names, DIR for
    // directories, BUSES for the i2c-dev nodes as "i2c:/dev/i2c-N".
    const char* offers = "";
};

const std::vector<GlobalOption>& GlobalOptions();

}  // namespace vqmctl
