#pragma once

#include <cstdint>
#include <string>

namespace vqm {

// Colours as 0xBBGGRR, the way the status texts are specified.
constexpr uint32_t kColourLime = 0x00FF00;
constexpr uint32_t kColourRed = 0x0000FF;

// How the link tells the user interface about its state. The GUI implements it with
// the STATUS field, the "USB Check" window and the communication error window; tests
// implement it with a recorder.
class ILinkObserver {
public:
    virtual ~ILinkObserver() = default;

    // Show the communication error window without waiting for it.
    virtual void ShowCommunicationError() = 0;
    // Set the main window's STATUS field text and colour.
    virtual void SetStatus(const std::string& text, uint32_t colourBGR) = 0;
    // Set the first panel ("USB Status") of the link window's status line.
    virtual void SetUsbStatusPanel(const std::string& text) = 0;
    // A transfer is about to reach the adapter (blocking; the interface may show that
    // it is busy).
    virtual void TransferStarting() {}
};

}  // namespace vqm
