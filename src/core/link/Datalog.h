#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace vqm {

inline constexpr const char* kDataLogFileName = "DataLog.txt";
inline constexpr const char* kTextDataLogOn = "DataLog ON ";
inline constexpr const char* kTextDataLogOff = "DataLog OFF";
inline constexpr const char* kTextDataLogOpenError = "DataLog.txt open error";

// The log of register writes dropped while the link is in error: "DataLog.txt",
// one numbered line per dropped write, CR LF line ends, flushed per line.
class TDataLog {
public:
    // directory: where "DataLog.txt" is created (the start directory).
    explicit TDataLog(std::string directory);
    ~TDataLog();

    TDataLog(const TDataLog&) = delete;
    TDataLog& operator=(const TDataLog&) = delete;

    // Switches logging on or off and returns the text for the message line.
    std::string ToggleLog();
    void CloseLog();
    void LogEntry(const std::string& text, uint8_t value);
    void LogEnd(char c);

    bool IsOn() const { return on_ != 0; }
    std::string FilePath() const;

private:
    std::string directory_;
    int32_t counter_ = 0;
    std::ofstream out_;
    uint8_t on_ = 0;
};

}  // namespace vqm
