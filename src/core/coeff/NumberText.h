#pragma once

// Numbers in the filter texts and designer files: always '.' as the decimal point,
// whatever the process locale, through std::from_chars / std::to_chars.

#include <string>

namespace vqm {

// A whole token as a finite number ("1e3", "-2.5", "+3"); false for anything else.
bool ParseNumberToken(const std::string& token, double& value);
// "%.*f": fixed notation with that many decimals.
std::string FixedText(double value, int decimals);
// The shortest general-format text that reads back as exactly the same double.
std::string ExactText(double value);
// General format with up to that many significant digits ("%.*g").
std::string GeneralText(double value, int digits);

}  // namespace vqm
