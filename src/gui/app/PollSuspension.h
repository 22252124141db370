#pragma once

#include "app/ToolHost.h"

namespace vqm::gui {

// The Fs poll must not read the chip while a sequence of transfers runs or while the
// program waits for something outside (a file dialog's or a child program's event loop);
// it resumes on every way out.
class PollSuspension {
public:
    explicit PollSuspension(IToolHost& host) : host_(host) { host_.SuspendFsPoll(); }
    ~PollSuspension() { host_.ResumeFsPoll(); }
    PollSuspension(const PollSuspension&) = delete;
    PollSuspension& operator=(const PollSuspension&) = delete;

private:
    IToolHost& host_;
};

}  // namespace vqm::gui
