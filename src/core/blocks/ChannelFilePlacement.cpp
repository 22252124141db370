/*
 * Works out the base a channel file is read at and checks that its Q, T, K and O records then land
 * on registers meant for them. The check runs the content through a ConfigFileReader set to that
 * base and judges the subaddresses the reader gives back. It writes no register; its only result
 * is a text, empty when the records fit.
 */
#include "blocks/ChannelFilePlacement.h"

#include <cstdio>

#include "blocks/Compressionunit.h"
#include "blocks/Equnit.h"

namespace vqm {

namespace {

constexpr int kLastBiquadSubaddress =
    kFirstBiquadSubaddress + kEqChannelCount * kBiquadsPerChannel - 1;

std::string Sub(int sub) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", sub & 0xFF);
    return text;
}

// The register a compressor keeps for a T, K or O record, by letter.
int CompressorRegister(const Compressor& c, char letter) {
    return letter == 'T' ? c.threshold : letter == 'K' ? c.slope : c.offset;
}

}  // namespace

int EqChannelFileBase(int channel) { return TEQ::ChannelFileBase(channel - 1); }

// Any number other than 2 gives DRC1's base.
int CompressorFileBase(int compressor) { return kCompressors[compressor == 2 ? 1 : 0].fileBase; }

// Stops at the first record that misses, so the message names one record even when several would
// land wrongly. Records with other letters are passed over.
std::string ChannelFilePlacementError(const std::string& content,
                                      const ConfigFileReader::SizeOf& sizeOf, int base,
                                      const std::function<std::string(int)>& nameOf) {
    ConfigFileReader reader(content, sizeOf, true, base);
    ConfigRecord record;
    int biquad = 0;  // the Q record's number, for the message
    while (reader.Next(record)) {
        const int sub = record.subaddress;
        const std::string lands = " would land at " + Sub(sub) + " (" + nameOf(sub) + ")";
        if (record.letter == 'Q') {
            ++biquad;
            if (sub >= kFirstBiquadSubaddress && sub <= kLastBiquadSubaddress) continue;
            return "its Q record " + std::to_string(biquad) + lands + ", outside the biquads " +
                   Sub(kFirstBiquadSubaddress) + ".." + Sub(kLastBiquadSubaddress);
        }
        // At base 5 a T record lands on 5 - 103 = -98, which modulo 256 is 0x9E, the T of DRC2.
        if (record.letter == 'T' || record.letter == 'K' || record.letter == 'O') {
            bool fits = false;
            std::string places;
            for (const Compressor& c : kCompressors) {
                fits = fits || sub == CompressorRegister(c, record.letter);
                places +=
                    (places.empty() ? "" : " or ") + Sub(CompressorRegister(c, record.letter));
            }
            if (fits) continue;
            return std::string("its ") + record.letter + " record" + lands +
                   ", not on a compressor's " + record.letter + " (" + places + ")";
        }
    }
    return std::string();
}

}  // namespace vqm
