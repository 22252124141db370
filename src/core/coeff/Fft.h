#pragma once

// A plain complex fast Fourier transform in double precision, for the time responses of a
// path and the minimum phase of a measured magnitude. Radix 2: the length must be a power
// of two; padding to one is the caller's choice, since it changes what the result means.

#include <complex>
#include <cstddef>
#include <vector>

namespace vqm {

// True for 1, 2, 4, 8, ...
bool IsPowerOfTwo(std::size_t n);
// The smallest power of two >= n (1 for 0).
std::size_t NextPowerOfTwo(std::size_t n);

// X[k] = sum_n x[n] e^(-j 2 pi k n / N), in place. Throws std::invalid_argument when the
// length is not a power of two (an empty vector is left as it is).
void Fft(std::vector<std::complex<double>>& x);
// x[n] = (1/N) sum_k X[k] e^(+j 2 pi k n / N), in place, so that InverseFft(Fft(x)) == x.
void InverseFft(std::vector<std::complex<double>>& x);

}  // namespace vqm
