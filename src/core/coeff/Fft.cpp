#include "coeff/Fft.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace vqm {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Iterative Cooley-Tukey. The twiddle factors of each stage come from one table of the
// longest stage's roots, computed by sin/cos at every index rather than by repeated
// multiplication, so their error does not grow with the length.
void Transform(std::vector<std::complex<double>>& x, bool inverse) {
    const std::size_t n = x.size();
    if (n == 0) return;
    if (!IsPowerOfTwo(n)) throw std::invalid_argument("FFT length is not a power of two");
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    const double sign = inverse ? 1.0 : -1.0;
    std::vector<std::complex<double>> roots(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double a = 2.0 * kPi * static_cast<double>(k) / static_cast<double>(n);
        roots[k] = std::complex<double>(std::cos(a), sign * std::sin(a));
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t half = len / 2;
        const std::size_t stride = n / len;
        for (std::size_t start = 0; start < n; start += len) {
            for (std::size_t k = 0; k < half; ++k) {
                const std::complex<double> t = roots[k * stride] * x[start + k + half];
                x[start + k + half] = x[start + k] - t;
                x[start + k] += t;
            }
        }
    }
    if (inverse) {
        const double scale = 1.0 / static_cast<double>(n);
        for (auto& v : x) v *= scale;
    }
}

}  // namespace

bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

std::size_t NextPowerOfTwo(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

void Fft(std::vector<std::complex<double>>& x) { Transform(x, false); }

void InverseFft(std::vector<std::complex<double>>& x) { Transform(x, true); }

}  // namespace vqm
