#pragma once

// Small helpers shared by the core tests: a temporary directory that removes itself,
// whole-file reads and writes, and an observer that records what the link reported.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/LinkObserver.h"

namespace vqm {
class I2cLink;
class SimulatedDevice;
class TConfigDataUnit;
}  // namespace vqm

namespace vqmtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes the bytes exactly as given (no line-end translation).
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// What a program run in its own process left: exit status (-1 killed by a signal, -2 killed
// after the timeout), standard output and standard error.
struct ProgramRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs words[0] with exactly these words and this environment (no shell in between), in
// directory cwd, with input on standard input; a run longer than timeoutSeconds is killed.
ProgramRun RunProgram(const std::vector<std::string>& words,
                      const std::map<std::string, std::string>& env, const std::string& cwd,
                      const std::string& input = std::string(), int timeoutSeconds = 60);
// The same with standard output going to outputPath (opened for writing: a file, /dev/full);
// out is then empty.
ProgramRun RunProgramTo(const std::string& outputPath, const std::vector<std::string>& words,
                        const std::map<std::string, std::string>& env, const std::string& cwd,
                        int timeoutSeconds = 60);

// "00 80 00 00" -> bytes; for readable expectations.
std::vector<uint8_t> Bytes(const std::string& hex);
std::string Hex(const std::vector<uint8_t>& bytes);

class RecordingObserver : public vqm::ILinkObserver {
public:
    void ShowCommunicationError() override { ++errorWindows; }
    void SetStatus(const std::string& text, uint32_t colour) override {
        status = text;
        statusColour = colour;
        ++statusChanges;
    }
    void SetUsbStatusPanel(const std::string& text) override { usbPanel = text; }

    int errorWindows = 0;
    int statusChanges = 0;
    std::string status;
    uint32_t statusColour = 0;
    std::string usbPanel;
};

// The shipped address map (or mapText instead) over a simulated device whose reset values
// are the shipped defaults, opened and healthy; the trace starts empty. Block tests derive
// from it and add their block object.
class DeviceRig {
public:
    explicit DeviceRig(const std::string& mapText = std::string(), bool loadDefaults = false);
    ~DeviceRig();

    // "sub:bytes" of every write since the trace was cleared, e.g. "0f:ff".
    std::vector<std::string> Writes() const;
    // The register's bytes as the image holds them, e.g. "00 80 00 00".
    std::string Stored(int sub) const;

    vqm::SimulatedDevice* device = nullptr;
    RecordingObserver observer;
    std::unique_ptr<vqm::I2cLink> link;
    std::unique_ptr<vqm::TConfigDataUnit> image;
};

}  // namespace vqmtest
