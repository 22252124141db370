#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/AdapterList.h"


namespace vqm {
class IPMBusTransport;
}

namespace vqm::gui {

class DeviceChangeSource;
class IDialogs;
class ILauncher;

// Everything the application takes from outside. main() fills it with the production
// pieces; tests fill it with doubles.
struct AppContext {
    // The directory the tool works in: address map, defaults, state file, documents.
    std::string startDirectory;
    // Creates the adapter; a null result means no adapter component. note receives what
    // the user should be told about the choice of link.
    std::function<std::unique_ptr<vqm::IPMBusTransport>(std::string& note)> createTransport;
    IDialogs* dialogs = nullptr;
    ILauncher* launcher = nullptr;
    DeviceChangeSource* deviceChanges = nullptr;  // may be null: no plug notifications
    // The chip's 7-bit I2C address (--address, VQM7740_ADDRESS): the register window's
    // address field starts with it, and every transfer takes it from there.
    uint8_t deviceAddress7 = vqm::kDefaultDeviceAddress7;
};

}  // namespace vqm::gui
