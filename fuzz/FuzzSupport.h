#pragma once

// What several fuzz targets share: an image with a register at every subaddress (sizes
// varied, 52 bytes the largest), an adapter that acknowledges everything, and a scratch
// directory for targets that go through real files.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "link/IPMBusTransport.h"
#include "regimage/Configdataunit.h"

namespace vqmfuzz {

// Made once and copied for each input: parsing a map every time would cost more than
// most of what is under test.
inline const vqm::TConfigDataUnit& MappedImage() {
    static const vqm::TConfigDataUnit image = [] {
        std::string t;
        for (int s = 0; s < 256; ++s) {
            const int count = (s % 7 == 0) ? 52 : (s % 5) * 4 + 1;
            char line[40];
            std::snprintf(line, sizeof line, "#%d %02x %d !r\n", s, s, count);
            t += line;
        }
        vqm::TConfigDataUnit mapped;
        mapped.LoadAddressMapText(t);
        return mapped;
    }();
    return image;
}

// Acknowledges everything and keeps nothing: the simulated device's trace of every
// transfer would cost more than the code under test.
class AcceptingTransport : public vqm::IPMBusTransport {
public:
    vqm::HResult GetConnectionState(int32_t& state) override {
        state = vqm::kStateConnected;
        return vqm::kOk;
    }
    vqm::HResult ResetPulse(std::string&) override { return vqm::kOk; }
    vqm::HResult I2CWrite(uint8_t, uint8_t, int32_t, const std::vector<uint8_t>&,
                          int32_t& status) override {
        status = 0;
        return vqm::kOk;
    }
    vqm::HResult I2CRead(uint8_t, uint8_t, int32_t, std::vector<uint8_t>&,
                         int32_t& status) override {
        status = 0;
        return vqm::kOk;
    }
    std::string Description() const override { return "accepting"; }
};

// A private directory for the run, in memory where the machine has /dev/shm (a save's
// fsync is then free).
inline const std::string& ScratchDirectory() {
    static const std::string dir = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        pattern += "/vqmfuzz-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) std::abort();
        return std::string(buf.data());
    }();
    return dir;
}

inline void WriteWholeFile(const std::string& path, const char* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

}  // namespace vqmfuzz
