// The FFT against the sums it stands for, at every length a path's time response or a
// minimum phase uses, and its refusal of lengths it cannot do.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>
#include <vector>

#include "coeff/Fft.h"

namespace {

using C = std::complex<double>;

// Evaluates the sum of x[m] * e^(sign * 2 pi i k m / n) for each bin with no scaling, so sign -1
// gives the forward transform and sign +1 gives n times the inverse. Summing in long double keeps
// the reference at least as precise as the double results it judges.
std::vector<C> DirectDft(const std::vector<C>& x, double sign) {
    const std::size_t n = x.size();
    std::vector<C> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<long double> sum = 0.0L;
        for (std::size_t m = 0; m < n; ++m) {
            // The index product reduced modulo n keeps the angle exact.
            const long double a = sign * 2.0L * 3.14159265358979323846264338327950288L *
                                  static_cast<long double>((k * m) % n) /
                                  static_cast<long double>(n);
            sum += std::complex<long double>(x[m].real(), x[m].imag()) *
                   std::complex<long double>(std::cos(a), std::sin(a));
        }
        out[k] = C(static_cast<double>(sum.real()), static_cast<double>(sum.imag()));
    }
    return out;
}

TEST(Fft, MatchesTheDirectTransformBothWays) {
    // The fixed seed makes each run test the same samples, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (std::size_t n : {1u, 2u, 4u, 8u, 64u, 1024u}) {
        std::vector<C> x(n);
        for (C& v : x) v = C(value(random), value(random));
        std::vector<C> forward = x;
        vqm::Fft(forward);
        const std::vector<C> expected = DirectDft(x, -1.0);
        // Bins of n random samples grow roughly with sqrt(n), and so does the bound: 1e-12 at one
        // point, 3.2e-11 at 1024.
        for (std::size_t k = 0; k < n; ++k)
            EXPECT_LT(std::abs(forward[k] - expected[k]), 1e-12 * std::sqrt(double(n)))
                << n << " points, bin " << k;
        std::vector<C> inverse = x;
        vqm::InverseFft(inverse);
        const std::vector<C> expectedInverse = DirectDft(x, 1.0);
        // InverseFft includes the factor 1/n that DirectDft leaves out, hence the division here.
        for (std::size_t k = 0; k < n; ++k)
            EXPECT_LT(std::abs(inverse[k] - expectedInverse[k] / double(n)), 1e-12)
                << n << " points, sample " << k;
        // The transforms work in place, so forward still holds the spectrum and must come back as
        // x without further scaling.
        vqm::InverseFft(forward);
        for (std::size_t k = 0; k < n; ++k) EXPECT_LT(std::abs(forward[k] - x[k]), 1e-13);
    }
}

TEST(Fft, RefusesLengthsThatAreNotPowersOfTwo) {
    for (std::size_t n : {3u, 6u, 1000u}) {
        std::vector<C> x(n, C(1.0, 0.0));
        EXPECT_THROW(vqm::Fft(x), std::invalid_argument) << n;
        EXPECT_THROW(vqm::InverseFft(x), std::invalid_argument) << n;
    }
    // Zero is no power of two, yet an empty vector is accepted.
    std::vector<C> empty;
    EXPECT_NO_THROW(vqm::Fft(empty));
    // A length that is already a power of two is kept rather than doubled, and 0 gives 1.
    EXPECT_EQ(vqm::NextPowerOfTwo(1000), 1024u);
    EXPECT_EQ(vqm::NextPowerOfTwo(1024), 1024u);
    EXPECT_EQ(vqm::NextPowerOfTwo(0), 1u);
}

}  // namespace
