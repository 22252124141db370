#pragma once

#include <functional>
#include <string>

#include "regimage/ConfigFileReader.h"

namespace vqm {

// Channel files (EQ and DRC parameter files) give their records relative to a base:
// Q1..Q7 land on base + 0x51..0x57, T, K and O on base - 103, - 102, - 101 (modulo 256).
// The EQ panel loads at 7 (c - 1) for channel c, the compression panel at a compressor's
// file base; these give those bases.
int EqChannelFileBase(int channel);      // channel 1..8
int CompressorFileBase(int compressor);  // compressor 1..2 (DRC1, DRC2)

// Whether every relative record of the file lands in the block it belongs to at this
// base: Q records among the 56 biquads (0x51..0x88), T, K and O on one compressor's T, K
// and O. "" when they do; else what would land where, naming the register (nameOf).
// content: with line ends normalised.
std::string ChannelFilePlacementError(const std::string& content,
                                      const ConfigFileReader::SizeOf& sizeOf, int base,
                                      const std::function<std::string(int)>& nameOf);

}  // namespace vqm
