#include "link/Datalog.h"

#include <cstdio>
#include <utility>

namespace vqm {

TDataLog::TDataLog(std::string directory) : directory_(std::move(directory)) {}

TDataLog::~TDataLog() { CloseLog(); }

std::string TDataLog::FilePath() const {
    if (directory_.empty()) return kDataLogFileName;
    return directory_ + "/" + kDataLogFileName;
}

std::string TDataLog::ToggleLog() {
    if (on_ != 0) {
        CloseLog();
        return kTextDataLogOff;
    }
    counter_ = 0;
    // Binary mode: the CR LF line ends are written by hand, the same on every platform.
    out_.open(FilePath(), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out_.is_open()) {
        out_.clear();
        return kTextDataLogOpenError;
    }
    on_ = 1;
    return kTextDataLogOn;
}

void TDataLog::CloseLog() {
    if (on_ == 0) return;
    on_ = 0;
    out_.close();
    out_.clear();
}

void TDataLog::LogEntry(const std::string& text, uint8_t value) {
    if (on_ == 0) return;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned>(value));
    out_ << std::to_string(counter_) << ' ' << text << " = " << hex << ' ';
    ++counter_;
}

void TDataLog::LogEnd(char c) {
    if (on_ == 0) return;
    ++counter_;
    out_ << c << "\r\n";
    out_.flush();
}

}  // namespace vqm
