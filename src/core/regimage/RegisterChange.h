#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vqm {

// Who asked for a register change that went to the device.
enum class ChangeKind {
    Control,         // a panel control
    GainWindow,      // Apply in the gain window
    RegisterWindow,  // a write from the register read/write window
    FileLoad,        // a whole-configuration or parameter file
    Preset,          // a preset from a panel's list
    Compare,         // a send from the compare window
    Reinit,          // REINIT
    ParametricEq,    // the parametric EQ window
    Snapshot,        // switching between the A and B snapshots
    Undo,            // undo replaying history backwards
    Redo,            // redo replaying it forwards again
    DeviceRead,      // a read found the device holding other bytes than the program knew
};

struct ChangeCause {
    ChangeKind kind = ChangeKind::Control;
    // What the user sees in "Undo <label>": "Ch3 volume", "load JAZZ48.EQ774X".
    std::string label;
};

// One register stored in the image and sent to the device, or read from it with other
// bytes than the program knew (cause DeviceRead: nothing was sent, so nothing to undo).
// before holds what the device held as far as the program knows (its last send or read),
// after what was sent or read.
struct RegisterChange {
    int subaddress = 0;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    ChangeCause cause;
    // Changes made under one cause scope share a number; changes outside any scope get
    // one each.
    uint64_t scope = 0;
};

}  // namespace vqm
