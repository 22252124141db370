#include "coeff/EqFit.h"

#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "coeff/ResponseEngine.h"

namespace vqm {

namespace {

constexpr double kPi = 3.14159265358979323846;
const double kLn10 = std::log(10.0);
const double kDbPerLog = 10.0 / std::log(10.0);  // 10 log10(x) = kDbPerLog * ln(x)
constexpr int kCoarsePointsPerOctave = 12;
constexpr double kBoostSlackDb = 0.01;
// Below this a fitted peak is switched off instead of shown.
constexpr double kIdleGainDb = 0.05;
constexpr int kReplacementRounds = 1;
constexpr int kShakenStarts = 24;
constexpr int kShakenEvaluations = 120;
// The constrained search watches the grid points within this much of their limit.
constexpr double kWatchDb = 3.0;
const double kLn2 = std::log(2.0);
// Two filters of opposite gain closer than this (in octaves) are a wasted pair.
constexpr double kPairOctaves = 1.0 / 6.0;
// The low roll-off: where the measurement falls this far under its level in the range.
constexpr double kRollOffDb = 6.0;

std::string Text(const char* fmt, double a, double b = 0.0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

double Phi(double frequencyHz, double fs) {
    const double s = std::sin(kPi * frequencyHz / fs);
    return s * s;
}

// Linear interpolation over log frequency; xs ascending, x inside [xs.front(), xs.back()].
double InterpolateLog(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
    auto it = std::lower_bound(xs.begin(), xs.end(), x);
    if (it == xs.begin()) return ys.front();
    if (it == xs.end()) return ys.back();
    const std::size_t hi = static_cast<std::size_t>(it - xs.begin());
    const std::size_t lo = hi - 1;
    if (xs[hi] <= xs[lo]) return ys[hi];
    const double t = std::log(x / xs[lo]) / std::log(xs[hi] / xs[lo]);
    return ys[lo] + t * (ys[hi] - ys[lo]);
}

std::vector<double> LogGrid(double lo, double hi, int perOctave) {
    std::vector<double> f;
    if (!(hi > lo) || lo <= 0.0) return f;
    const int n = std::max(2, static_cast<int>(std::ceil(std::log2(hi / lo) * perOctave)) + 1);
    for (int i = 0; i < n; ++i)
        f.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / (n - 1)));
    return f;
}

// The range the deviation is judged on: the request's range inside the measurement and
// below the Nyquist frequency.
bool EffectiveRange(const FitRequest& r, double& lo, double& hi, std::string& error) {
    const std::size_t n = r.frequencies.size();
    if (n < 2 || r.measuredDb.size() != n || r.targetDb.size() != n) {
        error = "the measurement needs at least two points and a target on the same frequencies";
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(r.frequencies[i]) || !std::isfinite(r.measuredDb[i]) ||
            !std::isfinite(r.targetDb[i]) || r.frequencies[i] <= 0.0 ||
            (i > 0 && r.frequencies[i] <= r.frequencies[i - 1])) {
            error =
                "the measurement's frequencies must be positive and increasing, its levels finite";
            return false;
        }
    }
    if (!(r.sampleRateHz > 0.0)) {
        error = "no sample rate";
        return false;
    }
    lo = std::max(r.limits.rangeLowHz, r.frequencies.front());
    hi = std::min({r.limits.rangeHighHz, r.frequencies.back(), 0.49 * r.sampleRateHz});
    if (!(hi > lo * 1.05)) {
        error = Text("the fit range holds no measurement (it covers %.6g", r.frequencies.front()) +
                Text(" .. %.6g Hz)", r.frequencies.back());
        return false;
    }
    return true;
}

// What stays fixed during a search, on one grid.
struct Grid {
    std::vector<double> f, phi, psi;
    std::vector<double> base;        // measured + locked cascade - target
    std::vector<double> locked;      // the locked rows' level (for the level limits)
    std::vector<double> boostLimit;  // the highest level allowed above the reference, per point
    std::vector<char> belowRollOff;  // the reference is 0 dB or the median, whichever is higher
    std::vector<char> inRange;
    double rangeCount = 0.0;
};

Grid MakeGrid(const FitRequest& r, const std::vector<BiquadCoefficients>& lockedSections,
              double rangeLo, double rangeHi, double filterLo, double filterHi, double rollOffHz,
              int perOctave) {
    Grid g;
    const double lo = std::min(rangeLo, filterLo);
    const double hi = std::max(rangeHi, filterHi);
    // Range points exactly from rangeLo to rangeHi; the filter band outside it adds
    // points of its own, so the boost is watched wherever a filter may be.
    std::vector<double> f = LogGrid(rangeLo, rangeHi, perOctave);
    const std::size_t rangePoints = f.size();
    for (double x : LogGrid(lo, rangeLo, perOctave))
        if (x < rangeLo * 0.999) f.push_back(x);
    for (double x : LogGrid(rangeHi, hi, perOctave))
        if (x > rangeHi * 1.001) f.push_back(x);
    g.f = f;
    // The locked rows as the chip holds them, from the response engine.
    g.locked = CascadeLevelsDb(lockedSections, f, r.sampleRateHz);
    for (std::size_t i = 0; i < f.size(); ++i) {
        const double phi = Phi(f[i], r.sampleRateHz);
        g.phi.push_back(phi);
        g.psi.push_back(phi * (1.0 - phi));
        const double lockedDb = g.locked[i];
        const bool in = i < rangePoints;
        g.inRange.push_back(in ? 1 : 0);
        g.base.push_back(in ? InterpolateLog(r.frequencies, r.measuredDb, f[i]) + lockedDb -
                                  InterpolateLog(r.frequencies, r.targetDb, f[i])
                            : 0.0);
        const bool belowRollOff = f[i] < rollOffHz && !r.limits.boostBelowRollOff;
        g.boostLimit.push_back(belowRollOff ? 0.0 : r.limits.maxBoostDb);
        g.belowRollOff.push_back(belowRollOff ? 1 : 0);
    }
    g.rangeCount = static_cast<double>(rangePoints);
    // The measurement's own level plays no part (a volume control sets it): it is taken
    // out, and what is left is held to a nanodecibel, so that a constant added to every
    // level gives the search the very same numbers.
    double mean = 0.0;
    for (std::size_t i = 0; i < rangePoints; ++i) mean += g.base[i];
    mean /= g.rangeCount;
    for (std::size_t i = 0; i < rangePoints; ++i)
        g.base[i] = std::round((g.base[i] - mean) * 1e9) / 1e9;
    return g;
}

// One peaking filter's terms (ideal cookbook section) for x = (ln f, gain dB, ln Q).
struct PeakTerms {
    double phi0, dphi0, beta, dbetaF, a2, ia2;
};

PeakTerms Terms(const double* x, double fs) {
    PeakTerms t;
    const double f = std::exp(x[0]);
    const double w0 = 2.0 * kPi * f / fs;
    const double s = std::sin(0.5 * w0);
    const double sw = std::sin(w0);
    const double q = std::exp(x[2]);
    t.phi0 = s * s;
    t.dphi0 = 0.5 * sw * w0;
    t.beta = sw * sw / (4.0 * q * q);
    t.dbetaF = sw * std::cos(w0) * w0 / (2.0 * q * q);
    t.a2 = std::pow(10.0, x[1] / 20.0);
    t.ia2 = 1.0 / t.a2;
    return t;
}

// The level of a peaking filter is 10 log10(N / D) with
//   N = (phi0 - phi)^2 + beta A^2 psi,   D = (phi0 - phi)^2 + beta / A^2 psi,
// phi = sin^2(w/2), psi = phi (1 - phi), phi0 = sin^2(w0/2), beta = alpha^2, A^2 =
// 10^(gain/20): the cookbook section with b1 = a1 written out.
inline double PeakLevel(const PeakTerms& t, double phi, double psi) {
    const double d = t.phi0 - phi;
    const double p = d * d;
    return kDbPerLog * std::log((p + t.beta * t.a2 * psi) / (p + t.beta * t.ia2 * psi));
}

// The same as power ratios N / D, for a cascade's level as one logarithm of their product.
inline double PeakRatio(const PeakTerms& t, double phi, double psi) {
    const double d = t.phi0 - phi;
    const double p = d * d;
    return (p + t.beta * t.a2 * psi) / (p + t.beta * t.ia2 * psi);
}

inline double PeakRatioGrad(const PeakTerms& t, double phi, double psi, double* g) {
    const double d = t.phi0 - phi;
    const double p = d * d;
    const double dp = 2.0 * d * t.dphi0;
    const double n = p + t.beta * t.a2 * psi;
    const double den = p + t.beta * t.ia2 * psi;
    const double in = 1.0 / n, id = 1.0 / den;
    g[0] = kDbPerLog * ((dp + t.dbetaF * t.a2 * psi) * in - (dp + t.dbetaF * t.ia2 * psi) * id);
    const double dA = kLn10 / 20.0;
    g[1] = kDbPerLog * t.beta * psi * dA * (t.a2 * in + t.ia2 * id);
    g[2] = kDbPerLog * 2.0 * t.beta * psi * (t.ia2 * id - t.a2 * in);
    return n * id;
}

struct Cancelled {};

// The search state: grid, limits, and the filters placed so far.
class Search {
  public:
    Search(const Grid& grid, const FitLimits& limits, double fs, const FitProgress& progress,
           double progressFrom, double progressTo)
        : g_(grid), fs_(fs), progress_(progress), from_(progressFrom), to_(progressTo) {
        loss_ = limits.maxLossDb;
        lower_ = {std::log(limits.minFrequencyHz), limits.minGainDb, std::log(limits.minQ)};
        upper_ = {std::log(limits.maxFrequencyHz),
                  std::min(limits.maxGainDb, limits.maxBoostDb + limits.maxLossDb),
                  std::log(limits.maxQ)};
        if (upper_[1] < lower_[1]) upper_[1] = lower_[1];
    }

    void SetStage(double from, double to) {
        from_ = from;
        to_ = to;
    }

    // Mean square error of base + filters (level aligned), plus the boost penalty. With
    // grad, its gradient. `fixed` holds other filters' summed level (or empty).
    double Objective(const std::vector<double>& x, double* grad, const std::vector<double>* fixed) {
        Tick();
        const std::size_t n = g_.f.size();
        const std::size_t k = x.size() / 3;
        terms_.resize(k);
        for (std::size_t j = 0; j < k; ++j) terms_[j] = Terms(&x[3 * j], fs_);
        dev_.assign(n, 0.0);
        lvl_.assign(n, 0.0);
        if (grad) dh_.resize(3 * k * n);
        for (std::size_t i = 0; i < n; ++i) {
            double ratio = 1.0;
            for (std::size_t j = 0; j < k; ++j) {
                ratio *= grad
                             ? PeakRatioGrad(terms_[j], g_.phi[i], g_.psi[i], &dh_[3 * (j * n + i)])
                             : PeakRatio(terms_[j], g_.phi[i], g_.psi[i]);
            }
            const double sum = (fixed ? (*fixed)[i] : 0.0) + kDbPerLog * std::log(ratio);
            dev_[i] = g_.base[i] + sum;
            lvl_[i] = g_.locked[i] + sum;
        }
        // The constrained search asks for the limits at the point it just evaluated.
        levelsAt_ = fixed ? std::vector<double>{} : x;
        levelsWithGradient_ = grad != nullptr;
        double mean = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            if (g_.inRange[i]) mean += dev_[i];
        mean /= g_.rangeCount;
        // The cascade's level over the range (its median) is what the boost is measured
        // from, and it may not fall more than the allowed loss: a broad cut is not free.
        std::size_t at = 0;
        const double level = MedianLevel(lvl_, at);
        double j2 = 0.0;
        weights_.assign(n, 0.0);
        double medianWeight = 0.0;
        const double lost = penalised_ ? -loss_ - level : 0.0;
        if (lost > 0.0) {
            j2 += penalty_ * lost * lost;
            medianWeight -= 2.0 * penalty_ * lost;
        }
        // Nor may it rise by more: a broad lift buys nothing a volume control would not,
        // and spends the headroom the boost limit is there to keep.
        const double gained = penalised_ ? level - loss_ : 0.0;
        if (gained > 0.0) {
            j2 += penalty_ * gained * gained;
            medianWeight += 2.0 * penalty_ * gained;
        }
        for (std::size_t i = 0; i < n; ++i) {
            double w = 0.0;
            if (g_.inRange[i]) {
                const double e = dev_[i] - mean;
                j2 += e * e;
                w = 2.0 * e;
            }
            // Below the roll-off the cascade may not rise above 0 dB either: no boost there.
            const bool fromMedian = !g_.belowRollOff[i] || level > 0.0;
            const double over =
                penalised_ ? lvl_[i] - (fromMedian ? level : 0.0) - g_.boostLimit[i] : 0.0;
            if (over > 0.0) {
                j2 += penalty_ * over * over;
                w += 2.0 * penalty_ * over;
                if (fromMedian) medianWeight -= 2.0 * penalty_ * over;
            }
            weights_[i] = w / g_.rangeCount;
        }
        weights_[at] += medianWeight / g_.rangeCount;
        j2 /= g_.rangeCount;
        if (grad) {
            for (std::size_t j = 0; j < k; ++j) {
                double g0 = 0.0, g1 = 0.0, g2 = 0.0;
                const double* d = &dh_[3 * j * n];
                for (std::size_t i = 0; i < n; ++i) {
                    g0 += weights_[i] * d[3 * i];
                    g1 += weights_[i] * d[3 * i + 1];
                    g2 += weights_[i] * d[3 * i + 2];
                }
                grad[3 * j] = g0;
                grad[3 * j + 1] = g1;
                grad[3 * j + 2] = g2;
            }
        }
        return j2;
    }

    // The median of `levels` over the range points, and the point that holds it.
    double MedianLevel(const std::vector<double>& levels, std::size_t& at) {
        const std::size_t nr = static_cast<std::size_t>(g_.rangeCount);
        order_.resize(nr);
        for (std::size_t i = 0; i < nr; ++i) order_[i] = i;
        const auto mid = order_.begin() + static_cast<std::ptrdiff_t>(nr / 2);
        std::nth_element(order_.begin(), mid, order_.end(),
                         [&levels](std::size_t a, std::size_t b) { return levels[a] < levels[b]; });
        at = *mid;
        return levels[at];
    }

    // The error alone, without the penalties of the limits.
    double Error(const std::vector<double>& x) {
        penalised_ = false;
        const double v = Objective(x, nullptr, nullptr);
        penalised_ = true;
        return v;
    }

    // The level limits as constraints c <= 0: the median within the loss either way, and
    // at every grid point the cascade at most its limit above the median (below the
    // roll-off, above the median or 0 dB). With grad, their gradients (row per constraint).
    std::size_t ConstraintCount() const { return 2 + (watchAll_ ? g_.f.size() : watched_.size()); }
    void Constraints(const std::vector<double>& x, double* c, double* grad) {
        Tick();
        const std::size_t n = g_.f.size();
        const std::size_t k = x.size() / 3;
        const std::size_t dim = x.size();
        if (x != levelsAt_ || (grad && !levelsWithGradient_)) {
            terms_.resize(k);
            for (std::size_t j = 0; j < k; ++j) terms_[j] = Terms(&x[3 * j], fs_);
            lvl_.assign(n, 0.0);
            if (grad) dh_.resize(3 * k * n);
            for (std::size_t i = 0; i < n; ++i) {
                double ratio = 1.0;
                for (std::size_t j = 0; j < k; ++j)
                    ratio *=
                        grad ? PeakRatioGrad(terms_[j], g_.phi[i], g_.psi[i], &dh_[3 * (j * n + i)])
                             : PeakRatio(terms_[j], g_.phi[i], g_.psi[i]);
                lvl_[i] = g_.locked[i] + kDbPerLog * std::log(ratio);
            }
            levelsAt_ = x;
            levelsWithGradient_ = grad != nullptr;
        }
        std::size_t at = 0;
        const double level = MedianLevel(lvl_, at);
        auto row = [&](std::size_t r, std::size_t i, double sign, bool minusMedian) {
            if (!grad) return;
            for (std::size_t j = 0; j < k; ++j)
                for (std::size_t q = 0; q < 3; ++q) {
                    double d = sign * dh_[3 * (j * n + i) + q];
                    if (minusMedian) d -= dh_[3 * (j * n + at) + q];
                    grad[r * dim + 3 * j + q] = d;
                }
        };
        c[0] = -loss_ - level;
        row(0, at, -1.0, false);
        c[1] = level - loss_;
        row(1, at, 1.0, false);
        const std::size_t count = watchAll_ ? n : watched_.size();
        for (std::size_t r = 0; r < count; ++r) {
            const std::size_t i = watchAll_ ? r : watched_[r];
            const bool fromMedian = !g_.belowRollOff[i] || level > 0.0;
            c[2 + r] = lvl_[i] - (fromMedian ? level : 0.0) - g_.boostLimit[i];
            row(2 + r, i, 1.0, fromMedian);
        }
    }

    // The largest excess over the level limits (0 when x keeps them all).
    double Excess(const std::vector<double>& x) {
        watchAll_ = true;
        std::vector<double> c(ConstraintCount());
        Constraints(x, c.data(), nullptr);
        return std::max(0.0, *std::max_element(c.begin(), c.end()));
    }

    // A local search of all filters with the limits as constraints (SLSQP) rather than
    // penalties: where a limit is reached the penalised search stops short of it.
    void RefineConstrained(std::vector<double>& x, int maxEval) {
        // The points a limit could bind at are those near it now; a point the search then
        // pushes over is watched from there on. Fewer constraints make each step of SLSQP
        // far cheaper.
        watchAll_ = true;
        std::vector<double> c(ConstraintCount());
        Constraints(x, c.data(), nullptr);
        watched_.clear();
        for (std::size_t i = 0; i + 2 < c.size(); ++i)
            if (c[2 + i] > -kWatchDb) watched_.push_back(i);
        for (int round = 0; round < 3; ++round) {
            RefineWatched(x, maxEval);
            watchAll_ = true;
            Constraints(x, c.data(), nullptr);
            bool added = false;
            for (std::size_t i = 0; i + 2 < c.size(); ++i)
                if (c[2 + i] > 0.5 * kBoostSlackDb &&
                    std::find(watched_.begin(), watched_.end(), i) == watched_.end()) {
                    watched_.push_back(i);
                    added = true;
                }
            if (!added) break;
        }
    }

    // An optimiser over the filters in x (frequency, gain, Q each) held to the limits,
    // with x moved inside them first.
    nlopt_opt BoundedOptimiser(nlopt_algorithm algorithm, std::vector<double>& x) const {
        const unsigned dim = static_cast<unsigned>(x.size());
        nlopt_opt opt = nlopt_create(algorithm, dim);
        std::vector<double> lo(dim), hi(dim);
        for (unsigned i = 0; i < dim; ++i) {
            lo[i] = lower_[i % 3];
            hi[i] = upper_[i % 3];
            x[i] = std::clamp(x[i], lo[i], hi[i]);
        }
        nlopt_set_lower_bounds(opt, lo.data());
        nlopt_set_upper_bounds(opt, hi.data());
        return opt;
    }

    void RefineWatched(std::vector<double>& x, int maxEval) {
        watchAll_ = false;
        nlopt_opt opt = BoundedOptimiser(NLOPT_LD_SLSQP, x);
        Call call{this, nullptr, opt, false, {}};
        penalised_ = false;
        nlopt_set_min_objective(opt, &Search::Thunk, &call);
        const std::vector<double> tolerance(ConstraintCount(), 1e-4);
        nlopt_add_inequality_mconstraint(opt, static_cast<unsigned>(tolerance.size()),
                                         &Search::ConstraintThunk, &call, tolerance.data());
        nlopt_set_ftol_rel(opt, 1e-8);
        nlopt_set_xtol_rel(opt, 1e-8);
        nlopt_set_maxeval(opt, maxEval);
        double value = 0.0;
        const std::vector<double> start = x;
        const nlopt_result rc = nlopt_optimize(opt, x.data(), &value);
        nlopt_destroy(opt);
        penalised_ = true;
        watchAll_ = true;
        if (call.cancelled) throw Cancelled{};
        if (rc < 0 && rc != NLOPT_ROUNDOFF_LIMITED) x = start;
    }

    // Level of the filters in x at every grid point (no base).
    std::vector<double> Levels(const std::vector<double>& x) {
        std::vector<double> sum(g_.f.size(), 0.0);
        for (std::size_t j = 0; j < x.size() / 3; ++j) {
            const PeakTerms t = Terms(&x[3 * j], fs_);
            for (std::size_t i = 0; i < sum.size(); ++i)
                sum[i] += PeakLevel(t, g_.phi[i], g_.psi[i]);
        }
        return sum;
    }

    // Local search of x (all its filters) from where it is, `fixed` the rest.
    double Refine(std::vector<double>& x, const std::vector<double>* fixed, int maxEval,
                  nlopt_algorithm algorithm = NLOPT_LD_MMA) {
        nlopt_opt opt = BoundedOptimiser(algorithm, x);
        Call call{this, fixed, opt, false, {}};
        nlopt_set_min_objective(opt, &Search::Thunk, &call);
        nlopt_set_ftol_rel(opt, 1e-7);
        nlopt_set_xtol_rel(opt, 1e-7);
        nlopt_set_maxeval(opt, maxEval);
        double value = 0.0;
        std::vector<double> start = x;
        const nlopt_result rc = nlopt_optimize(opt, x.data(), &value);
        nlopt_destroy(opt);
        if (call.cancelled) throw Cancelled{};
        if (rc < 0 && rc != NLOPT_ROUNDOFF_LIMITED) {
            // A failed run leaves x where it was.
            x = start;
        }
        return Objective(x, nullptr, fixed);
    }

    // The best single filter to add to `fixed`: centres at every other grid point of
    // the filter band, a few Q values, the gain that cancels the deviation there; then
    // a local search of it alone.
    std::vector<double> Place(const std::vector<double>& fixed,
                              const std::vector<double>& others = {}) {
        const std::size_t n = g_.f.size();
        const std::size_t nr = static_cast<std::size_t>(g_.rangeCount);  // range points come first
        if (candidates_.empty()) MakeCandidates();
        std::vector<double> r(nr), lvl(n);
        double mean = 0.0, rr = 0.0;
        for (std::size_t i = 0; i < nr; ++i) mean += (r[i] = g_.base[i] + fixed[i]);
        mean /= static_cast<double>(nr);
        for (double& v : r) {
            v -= mean;
            rr += v * v;
        }
        for (std::size_t i = 0; i < n; ++i) lvl[i] = g_.locked[i] + fixed[i];
        std::size_t at = 0;
        const double level = MedianLevel(lvl, at);
        // Each candidate's error with two gains (the one that cancels the deviation at
        // its centre, the least-squares one), from the level being nearly proportional
        // to the gain: J(g) = (rr + 2 g sr + g^2 ss) / n. The best few are then
        // evaluated exactly.
        struct Pick {
            double value;
            std::size_t candidate;
            double gain;
        };
        std::vector<Pick> picks;
        for (std::size_t k = 0; k < candidates_.size(); ++k) {
            const Candidate& cand = candidates_[k];
            const double* shape = &shapes_[k * nr];
            double sr = 0.0;
            for (std::size_t i = 0; i < nr; ++i) sr += shape[i] * r[i];
            const double reference = g_.belowRollOff[cand.point] ? std::max(level, 0.0) : level;
            const double hi = std::max(
                lower_[1],
                std::min(upper_[1], reference + g_.boostLimit[cand.point] - lvl[cand.point]));
            const double atCentre = cand.point < nr ? -r[cand.point] : 0.0;
            const double leastSquares = cand.ss > 0.0 ? -sr / cand.ss : 0.0;
            for (double g : {atCentre, leastSquares}) {
                g = std::clamp(g, lower_[1], hi);
                if (std::fabs(g) < 0.05 || OpposesAnother(cand.logF, g, others)) continue;
                picks.push_back({(rr + 2.0 * g * sr + g * g * cand.ss) / g_.rangeCount, k, g});
            }
        }
        constexpr std::size_t kExact = 8;
        const std::size_t keep = std::min(kExact, picks.size());
        std::partial_sort(picks.begin(), picks.begin() + static_cast<std::ptrdiff_t>(keep),
                          picks.end(),
                          [](const Pick& a, const Pick& b) { return a.value < b.value; });
        std::vector<double> best{0.5 * (lower_[0] + upper_[0]), 0.0, 0.5 * (lower_[2] + upper_[2])};
        double bestValue = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < keep; ++k) {
            const Candidate& cand = candidates_[picks[k].candidate];
            std::vector<double> x{cand.logF, picks[k].gain, cand.logQ};
            const double v = Objective(x, nullptr, &fixed);
            if (v < bestValue) {
                bestValue = v;
                best = x;
            }
        }
        Refine(best, &fixed, 60);
        return best;
    }

    // A start of k filters, each on the largest remaining area between the curves (a
    // run of points on one side of the target), centred where that run is furthest off.
    std::vector<double> AreaStart(std::size_t k) {
        std::vector<double> x;
        std::vector<double> sum(g_.f.size(), 0.0);
        const std::size_t n = static_cast<std::size_t>(g_.rangeCount);  // range points come first
        for (std::size_t j = 0; j < k; ++j) {
            std::vector<double> r(n);
            double mean = 0.0;
            for (std::size_t i = 0; i < n; ++i) mean += (r[i] = g_.base[i] + sum[i]);
            mean /= static_cast<double>(n);
            for (double& v : r) v -= mean;
            double bestArea = -1.0;
            std::size_t bestCentre = 0, bestStart = 0, bestEnd = 0;
            for (std::size_t a = 0; a < n;) {
                std::size_t b = a;
                double area = 0.0;
                std::size_t centre = a;
                while (b < n && (r[b] >= 0.0) == (r[a] >= 0.0)) {
                    area += std::fabs(r[b]);
                    if (std::fabs(r[b]) > std::fabs(r[centre])) centre = b;
                    ++b;
                }
                const double lf = std::log(g_.f[centre]);
                if (area > bestArea && lf >= lower_[0] && lf <= upper_[0]) {
                    bestArea = area;
                    bestCentre = centre;
                    bestStart = a;
                    bestEnd = b - 1;
                }
                a = b;
            }
            if (bestArea < 0.0) break;
            const double octaves = std::max(0.05, std::log2(g_.f[bestEnd] / g_.f[bestStart]));
            const double q = std::sqrt(std::pow(2.0, octaves)) / (std::pow(2.0, octaves) - 1.0);
            const double one[3] = {std::log(g_.f[bestCentre]),
                                   std::clamp(-r[bestCentre], lower_[1], upper_[1]),
                                   std::clamp(std::log(q), lower_[2], upper_[2])};
            x.insert(x.end(), one, one + 3);
            const PeakTerms t = Terms(one, fs_);
            for (std::size_t i = 0; i < sum.size(); ++i)
                sum[i] += PeakLevel(t, g_.phi[i], g_.psi[i]);
        }
        return x;
    }

    double penalty_ = 1000.0;

    // Whether a filter at ln f with gain g would stand within a sixth of an octave of one
    // of `others` (ln f, gain, ln Q triples) with the opposite sign: the two would mostly
    // cancel, a wasted pair.
    static bool OpposesAnother(double logF, double gain, const std::vector<double>& others) {
        for (std::size_t j = 0; j + 2 < others.size(); j += 3)
            if (std::fabs(others[j] - logF) < kPairOctaves * kLn2 && gain * others[j + 1] < 0.0)
                return true;
        return false;
    }

  private:
    struct Candidate {
        std::size_t point;  // grid index of the centre
        double logF, logQ;
        double ss;  // sum of the squared centred shape over the range
    };

    // Every grid point inside the filter band as a centre, with a few Q values: the
    // level per dB of gain over the range, less its mean (computed once per search).
    void MakeCandidates() {
        constexpr int kQs = 6;
        constexpr double kShapeGainDb = 3.0;
        const std::size_t nr = static_cast<std::size_t>(g_.rangeCount);
        for (std::size_t c = 0; c < g_.f.size(); ++c) {
            const double lf = std::log(g_.f[c]);
            if (lf < lower_[0] || lf > upper_[0]) continue;
            for (int qi = 0; qi < kQs; ++qi) {
                const double lq = lower_[2] + (upper_[2] - lower_[2]) * (qi + 0.5) / kQs;
                const double unit[3] = {lf, kShapeGainDb, lq};
                const PeakTerms t = Terms(unit, fs_);
                const std::size_t at = shapes_.size();
                double mean = 0.0;
                for (std::size_t i = 0; i < nr; ++i) {
                    shapes_.push_back(PeakLevel(t, g_.phi[i], g_.psi[i]) / kShapeGainDb);
                    mean += shapes_.back();
                }
                mean /= static_cast<double>(nr);
                double ss = 0.0;
                for (std::size_t i = 0; i < nr; ++i) {
                    shapes_[at + i] -= mean;
                    ss += shapes_[at + i] * shapes_[at + i];
                }
                candidates_.push_back({c, lf, lq, ss});
            }
        }
    }

    struct Call {
        Search* self;
        const std::vector<double>* fixed;
        nlopt_opt opt;
        bool cancelled = false;
        std::vector<double> x;
    };
    static void ConstraintThunk(unsigned m, double* result, unsigned n, const double* x,
                                double* grad, void* data) {
        Call* call = static_cast<Call*>(data);
        call->x.assign(x, x + n);
        try {
            call->self->Constraints(call->x, result, grad);
        } catch (const Cancelled&) {
            call->cancelled = true;
            nlopt_force_stop(call->opt);
            for (unsigned i = 0; i < m; ++i) result[i] = 0.0;
        }
    }
    static double Thunk(unsigned n, const double* x, double* grad, void* data) {
        Call* call = static_cast<Call*>(data);
        call->x.assign(x, x + n);
        try {
            return call->self->Objective(call->x, grad, call->fixed);
        } catch (const Cancelled&) {
            call->cancelled = true;
            nlopt_force_stop(call->opt);
            return std::numeric_limits<double>::quiet_NaN();
        }
    }

    void Tick() {
        ++evaluations_;
        if (!progress_ || (evaluations_ & 63) != 0) return;
        // Within a stage, progress creeps towards its end.
        const double share = 1.0 - 1.0 / (1.0 + evaluations_ / 2000.0);
        if (!progress_(from_ + (to_ - from_) * share * 0.5)) throw Cancelled{};
    }

    const Grid& g_;
    double fs_;
    const FitProgress& progress_;
    double from_, to_;
    double loss_ = 1.0;
    bool penalised_ = true;
    bool watchAll_ = true;              // the constraints cover every grid point ...
    std::vector<std::size_t> watched_;  // ... or only these
    std::vector<double> levelsAt_;      // lvl_ (and, with levelsWithGradient_, dh_) hold this x
    bool levelsWithGradient_ = false;
    std::vector<std::size_t> order_;
    std::array<double, 3> lower_{}, upper_{};
    long evaluations_ = 0;
    std::vector<PeakTerms> terms_;
    std::vector<double> dev_, lvl_, dh_, weights_;
    std::vector<Candidate> candidates_;
    std::vector<double> shapes_;
};

std::vector<BiquadCoefficients> Sections(const ChannelResult& result,
                                         const std::array<bool, kDesignBiquads>& which) {
    std::vector<BiquadCoefficients> out;
    for (int i = 0; i < kDesignBiquads; ++i)
        if (which[static_cast<std::size_t>(i)])
            out.push_back(result.rows[static_cast<std::size_t>(i)].readBack);
    return out;
}

// The figures the level limits are held to, on the cascade as the chip holds it.
struct LevelFigures {
    double medianDb = 0.0;        // over the fit range
    double boostDb = 0.0;         // highest level above the median, anywhere a filter may be
    double rollOffBoostDb = 0.0;  // below the low roll-off: above the median or 0 dB, the higher
};

LevelFigures CascadeLevels(const std::vector<BiquadCoefficients>& sections, double rangeLo,
                           double rangeHi, double bandLo, double bandHi, double rollOffHz,
                           double fs) {
    LevelFigures out;
    std::vector<double> range = CascadeLevelsDb(sections, LogGrid(rangeLo, rangeHi, 96), fs);
    if (range.empty()) return out;
    std::nth_element(range.begin(), range.begin() + static_cast<std::ptrdiff_t>(range.size() / 2),
                     range.end());
    out.medianDb = range[range.size() / 2];
    const std::vector<double> f = LogGrid(std::min(rangeLo, bandLo), std::max(rangeHi, bandHi), 96);
    const std::vector<double> levels = CascadeLevelsDb(sections, f, fs);
    out.boostDb = -std::numeric_limits<double>::infinity();
    out.rollOffBoostDb = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        out.boostDb = std::max(out.boostDb, levels[i] - out.medianDb);
        if (f[i] < rollOffHz)
            out.rollOffBoostDb =
                std::max(out.rollOffBoostDb, levels[i] - std::max(out.medianDb, 0.0));
    }
    return out;
}

// Where the measurement's low roll-off begins: walking up from the bottom of the range,
// the first frequency where its level (1/3-octave smoothed, so a room's dips do not
// count) comes within 6 dB of its median level over the range. 0 when the range starts
// there already.
double LowRollOffHz(const FitRequest& r, double rangeLo, double rangeHi) {
    FrequencyResponse m;
    m.hz = r.frequencies;
    m.db = r.measuredDb;
    const FrequencyResponse smooth = SmoothResponse(m, 3);
    const std::vector<double> f = LogGrid(rangeLo, rangeHi, 48);
    std::vector<double> level = InterpolateDb(smooth, f);
    std::vector<double> sorted = level;
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    for (std::size_t i = 0; i < f.size(); ++i)
        if (level[i] >= median - kRollOffDb) return i == 0 ? 0.0 : f[i];
    return 0.0;
}

// Two filters closer than a sixth of an octave with opposite gains: the indices of the
// weaker and the stronger of the first such pair, or false.
bool OppositePair(const std::vector<double>& x, std::size_t& weaker) {
    const std::size_t k = x.size() / 3;
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = i + 1; j < k; ++j)
            if (std::fabs(x[3 * i] - x[3 * j]) < kPairOctaves * kLn2 &&
                x[3 * i + 1] * x[3 * j + 1] < 0.0) {
                weaker = std::fabs(x[3 * i + 1]) < std::fabs(x[3 * j + 1]) ? i : j;
                return true;
            }
    return false;
}

std::vector<double> Without(const std::vector<double>& x, std::size_t filter) {
    std::vector<double> out;
    for (std::size_t m = 0; m < x.size() / 3; ++m)
        if (m != filter)
            out.insert(out.end(), x.begin() + static_cast<std::ptrdiff_t>(3 * m),
                       x.begin() + static_cast<std::ptrdiff_t>(3 * m + 3));
    return out;
}

}  // namespace

std::array<bool, kDesignBiquads> FreeRows(const FitRequest& request) {
    std::array<bool, kDesignBiquads> free{};
    int owner = -1;
    for (int i = 0; i < kDesignBiquads; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        if (request.design.rows[u].type == FilterType::Continued && owner >= 0) {
            free[u] = free[static_cast<std::size_t>(owner)];
        } else {
            owner = i;
            free[u] = !request.locked[u];
        }
    }
    return free;
}

std::vector<double> PeakLevelDb(double frequencyHz, double gainDb, double q, double fs,
                                const std::vector<double>& frequencies) {
    const double x[3] = {std::log(frequencyHz), gainDb, std::log(q)};
    const PeakTerms t = Terms(x, fs);
    std::vector<double> out;
    for (double f : frequencies) {
        const double phi = Phi(f, fs);
        out.push_back(PeakLevel(t, phi, phi * (1.0 - phi)));
    }
    return out;
}

bool ScoreDesign(const FitRequest& request, const ChannelDesign& design, FitScore& score,
                 std::string& error) {
    double lo = 0.0, hi = 0.0;
    if (!EffectiveRange(request, lo, hi, error)) return false;
    ChannelDesign d = design;
    NormaliseRows(d);
    const ChannelResult result = DesignChannel(d, request.sampleRateHz);
    if (!result.ok) {
        error = result.error;
        return false;
    }
    std::array<bool, kDesignBiquads> all{};
    all.fill(true);
    // Judged as the measurement panel judges it: the prediction at the measurement's own
    // points, level aligned and log-frequency weighted over the range, from the engine.
    FrequencyResponse measured;
    measured.hz = request.frequencies;
    measured.db = request.measuredDb;
    const FrequencyResponse predicted =
        PredictResponse(measured, Sections(result, all), request.sampleRateHz);
    std::vector<double> target(
        request.targetDb.begin(),
        request.targetDb.begin() + static_cast<std::ptrdiff_t>(predicted.hz.size()));
    double offset = 0.0;
    Deviation dev;
    if (!AlignmentOffsetDb(predicted.hz, predicted.db, target, lo, hi, offset)) {
        error = "the fit range holds no point of the measurement";
        return false;
    }
    for (double& v : target) v -= offset;
    if (!DeviationOver(predicted.hz, predicted.db, target, lo, hi, dev)) {
        error = "the fit range holds no point of the measurement";
        return false;
    }
    score.rmsDb = dev.rmsDb;
    score.maxDb = dev.maxDb;
    return true;
}

bool HoldLevelLimits(const FitRequest& request, ChannelDesign& design, FitResult& result) {
    double lo = 0.0, hi = 0.0;
    if (!EffectiveRange(request, lo, hi, result.error)) return false;
    const FitLimits& limits = request.limits;
    const double fs = request.sampleRateHz;
    const double bandLo = std::max({limits.minFrequencyHz, request.frequencies.front(), lo});
    const double bandHi = std::min({limits.maxFrequencyHz, request.frequencies.back(), hi});
    result.rollOffHz = LowRollOffHz(request, lo, hi);
    const double rollOff = limits.boostBelowRollOff ? 0.0 : result.rollOffHz;
    const std::array<bool, kDesignBiquads> free = FreeRows(request);
    for (int attempt = 0; attempt < 60; ++attempt) {
        const ChannelResult designed = DesignChannel(design, fs);
        if (!designed.ok) {
            result.error = designed.error;
            return false;
        }
        std::array<bool, kDesignBiquads> all{};
        all.fill(true);
        const LevelFigures figures =
            CascadeLevels(Sections(designed, all), lo, hi, bandLo, bandHi, rollOff, fs);
        result.boostDb = figures.boostDb;
        result.levelDb = figures.medianDb;
        const bool tooHigh = figures.boostDb > limits.maxBoostDb + kBoostSlackDb ||
                             figures.rollOffBoostDb > kBoostSlackDb ||
                             figures.medianDb > limits.maxLossDb + kBoostSlackDb;
        const bool tooLow = figures.medianDb < -limits.maxLossDb - kBoostSlackDb;
        if (!tooHigh && !tooLow) return true;
        bool any = false;
        for (std::size_t i = 0; i < design.rows.size(); ++i) {
            FilterParams& p = design.rows[i];
            if (!free[i] || p.type != FilterType::Peak) continue;
            if ((tooHigh && p.gainDb > 0.0) || (tooLow && p.gainDb < 0.0)) {
                p.gainDb = std::fabs(p.gainDb) > 0.05 ? p.gainDb * 0.95 : 0.0;
                any = true;
            }
        }
        if (attempt == 0)
            result.notes.push_back(tooHigh ? "boosts reduced to stay within the maximum boost"
                                           : "cuts reduced to stay within the level loss allowed");
        if (!any) {
            result.notes.push_back(
                Text("the locked rows alone exceed the level limits (%.2f dB above their "
                     "level, which is %.2f dB)",
                     figures.boostDb, figures.medianDb));
            return true;
        }
    }
    return true;
}

FitRequest MakeFitRequest(const FrequencyResponse& measured, int smoothing, const Target& target,
                          double fs, const ChannelDesign& design,
                          const std::array<bool, kDesignBiquads>& locked, const FitLimits& limits) {
    const FrequencyResponse shown =
        SmoothResponse(measured, IsValidSmoothing(smoothing) ? smoothing : 0);
    FitRequest r;
    r.frequencies = shown.hz;
    r.measuredDb = shown.db;
    r.targetDb = TargetDb(target, r.frequencies);
    r.sampleRateHz = fs;
    r.design = design;
    r.locked = locked;
    r.limits = limits;
    return r;
}

FitResult FitChannel(const FitRequest& request, const FitProgress& given) {
    // What the caller sees never goes back, whichever stage reports.
    double shown = 0.0;
    FitProgress progress;
    if (given)
        progress = [&given, &shown](double fraction) {
            shown = std::max(shown, std::min(1.0, fraction));
            return given(shown);
        };
    FitResult result;
    result.design = request.design;
    const FitLimits& lim = request.limits;
    const double fs = request.sampleRateHz;
    double lo = 0.0, hi = 0.0;
    if (!EffectiveRange(request, lo, hi, result.error)) return result;
    result.rangeLowHz = lo;
    result.rangeHighHz = hi;
    if (!(lim.minQ > 0.0) || !(lim.maxQ >= lim.minQ) || !(lim.maxGainDb >= lim.minGainDb) ||
        !(lim.minFrequencyHz > 0.0) || !(lim.maxFrequencyHz >= lim.minFrequencyHz) ||
        !std::isfinite(lim.maxBoostDb) || !(lim.maxBoostDb >= 0.0) ||
        !std::isfinite(lim.minGainDb) || !std::isfinite(lim.maxGainDb) ||
        !std::isfinite(lim.maxQ) || !std::isfinite(lim.maxLossDb) || !(lim.maxLossDb >= 0.0)) {
        result.error = "the limits contradict each other (a lower limit above its upper limit)";
        return result;
    }
    // Filters go where the measurement says something and the deviation is judged: inside
    // its data and the fit range, below the upper limit and fs/2.
    FitLimits limits = lim;
    limits.minFrequencyHz = std::max({limits.minFrequencyHz, request.frequencies.front(), lo});
    limits.maxFrequencyHz = std::min({limits.maxFrequencyHz, request.frequencies.back(), hi});
    if (!(limits.maxFrequencyHz > limits.minFrequencyHz)) {
        result.error = Text(
                           "no filter can be placed: the measurement and the limits leave no band "
                           "(filters from %.6g Hz",
                           limits.minFrequencyHz) +
                       Text(" to %.6g Hz)", limits.maxFrequencyHz);
        return result;
    }
    const double bandLo = limits.minFrequencyHz, bandHi = limits.maxFrequencyHz;
    const double rollOff = LowRollOffHz(request, lo, hi);
    result.rollOffHz = rollOff;
    if (!ScoreDesign(request, request.design, result.before, result.error)) return result;

    // Locked rows as the chip holds them.
    const std::array<bool, kDesignBiquads> free = FreeRows(request);
    ChannelDesign lockedOnly = request.design;
    for (std::size_t i = 0; i < free.size(); ++i)
        if (free[i]) lockedOnly.rows[i] = FilterParams{};
    NormaliseRows(lockedOnly);
    const ChannelResult lockedResult = DesignChannel(lockedOnly, fs);
    if (!lockedResult.ok) {
        result.error = lockedResult.error;
        return result;
    }
    std::array<bool, kDesignBiquads> lockedMask{};
    for (std::size_t i = 0; i < free.size(); ++i) lockedMask[i] = !free[i];
    const std::vector<BiquadCoefficients> lockedSections = Sections(lockedResult, lockedMask);

    std::vector<int> rows;
    for (int i = 0; i < kDesignBiquads; ++i)
        if (free[static_cast<std::size_t>(i)] && static_cast<int>(rows.size()) < request.maxFilters)
            rows.push_back(i);
    if (rows.empty()) {
        result.error = "every row is locked: nothing to fit";
        return result;
    }
    const int k = static_cast<int>(rows.size());

    try {
        const Grid coarse = MakeGrid(request, lockedSections, lo, hi, bandLo, bandHi, rollOff,
                                     kCoarsePointsPerOctave);
        const double stages = 2.0 * k + 2.0;
        Search search(coarse, limits, fs, progress, 0.0, 1.0 / stages);
        auto report = [&progress](double fraction) {
            if (progress && !progress(fraction)) throw Cancelled{};
        };
        auto levelsOf = [&](Search& s, const Grid& g, const std::vector<double>& filters) {
            return filters.empty() ? std::vector<double>(g.f.size(), 0.0) : s.Levels(filters);
        };
        // Greedy placement, each new filter refined with the others.
        std::vector<double> x;
        for (int j = 0; j < k; ++j) {
            search.SetStage(j / stages, (j + 1) / stages);
            const std::vector<double> one = search.Place(levelsOf(search, coarse, x), x);
            x.insert(x.end(), one.begin(), one.end());
            search.Refine(x, nullptr, 80);
            report((j + 1) / stages);
        }
        double best = search.Refine(x, nullptr, 400);
        // A second start: each filter on the largest remaining area; the better one goes on.
        // Both that start as it is and refined go on to the end as well.
        std::vector<std::vector<double>> starts;
        {
            std::vector<double> area = search.AreaStart(static_cast<std::size_t>(k));
            if (area.size() == x.size()) {
                starts.push_back(area);
                const double v = search.Refine(area, nullptr, 400);
                starts.push_back(area);
                std::size_t weaker = 0;
                if (v < best && !OppositePair(area, weaker)) {
                    best = v;
                    x = area;
                }
            }
        }
        // Each filter once more at the best other place, while that helps.
        for (int round = 0; round < kReplacementRounds; ++round) {
            bool improved = false;
            for (int j = 0; j < k; ++j) {
                const double done = k + (round * k + j + 1.0) / kReplacementRounds;
                search.SetStage((done - 1.0 / kReplacementRounds) / stages, done / stages);
                std::vector<double> trial = Without(x, static_cast<std::size_t>(j));
                const std::vector<double> one =
                    search.Place(levelsOf(search, coarse, trial), trial);
                trial.insert(trial.end(), one.begin(), one.end());
                const double v = search.Refine(trial, nullptr, 150);
                std::size_t weaker = 0;
                if (v < best * (1.0 - 1e-6) && !OppositePair(trial, weaker)) {
                    best = v;
                    x = trial;
                    improved = true;
                }
                report(done / stages);
            }
            if (!improved) break;
        }
        // Polish on the full grid; tighten the penalty while a level limit is still exceeded.
        const Grid fine = MakeGrid(request, lockedSections, lo, hi, bandLo, bandHi, rollOff,
                                   std::max(kCoarsePointsPerOctave, request.pointsPerOctave));
        Search polish(fine, limits, fs, progress, (stages - 2.0) / stages, 1.0);
        auto polishAll = [&](std::vector<double>& x) {
            polish.penalty_ = 1000.0;
            for (int round = 0; round < 3; ++round) {
                polish.Refine(x, nullptr, 400, NLOPT_LD_LBFGS);
                const std::vector<double> lv = polish.Levels(x);
                std::vector<double> cascade(lv.size());
                for (std::size_t i = 0; i < lv.size(); ++i) cascade[i] = lv[i] + fine.locked[i];
                std::size_t at = 0;
                const double level = polish.MedianLevel(cascade, at);
                bool within = std::fabs(level) <= limits.maxLossDb + kBoostSlackDb;
                for (std::size_t i = 0; i < cascade.size(); ++i) {
                    const double reference = fine.belowRollOff[i] ? std::max(level, 0.0) : level;
                    within = within && cascade[i] - reference <= fine.boostLimit[i] + kBoostSlackDb;
                }
                if (within) break;
                polish.penalty_ *= 10.0;
            }
        };
        // A pair of opposite filters close together mostly cancels: the weaker goes, and
        // its row is placed again away from the pair; once that fails, it stays off.
        auto withoutPairs = [&](std::vector<double>& x) {
            for (int attempt = 0; attempt < 2 * kDesignBiquads; ++attempt) {
                std::size_t weaker = 0;
                if (!OppositePair(x, weaker)) break;
                x = Without(x, weaker);
                if (attempt < kDesignBiquads) {
                    const std::vector<double> one = polish.Place(levelsOf(polish, fine, x), x);
                    x.insert(x.end(), one.begin(), one.end());
                }
                polishAll(x);
            }
        };
        // The limits as constraints from there (where a limit is reached, the penalised
        // search stops short of it); taken when that keeps them and comes closer.
        auto constrain = [&](std::vector<double>& x) {
            std::vector<double> constrained = x;
            polish.RefineConstrained(constrained, 300);
            std::size_t weaker = 0;
            if (polish.Excess(constrained) <= kBoostSlackDb && !OppositePair(constrained, weaker) &&
                (polish.Excess(x) > kBoostSlackDb || polish.Error(constrained) < polish.Error(x)))
                x = constrained;
        };
        auto admissible = [&](const std::vector<double>& x) {
            std::size_t weaker = 0;
            return polish.Excess(x) <= kBoostSlackDb && !OppositePair(x, weaker);
        };
        polishAll(x);
        withoutPairs(x);
        constrain(x);
        // The other starts to the end as well (and the largest-area start on the full
        // grid, whose runs are found at its finer spacing); the closest that keeps the
        // limits wins.
        {
            std::vector<double> area = polish.AreaStart(static_cast<std::size_t>(k));
            if (area.size() == x.size()) starts.push_back(area);
        }
        std::vector<std::vector<double>> finished{x};
        for (std::vector<double>& y : starts) {
            polish.RefineConstrained(y, 300);
            withoutPairs(y);
            if (admissible(y)) finished.push_back(y);
        }
        // One more start: filters placed one by one on the full grid, all of them searched
        // with the limits as constraints after each.
        {
            std::vector<double> y;
            for (int j = 0; j < k; ++j) {
                const std::vector<double> one = polish.Place(levelsOf(polish, fine, y), y);
                y.insert(y.end(), one.begin(), one.end());
                polish.RefineConstrained(y, 100);
            }
            polish.RefineConstrained(y, 300);
            withoutPairs(y);
            if (admissible(y)) finished.push_back(y);
        }
        // The closest of them once more with each filter moved to the best other place,
        // the limits as constraints: on the full grid a limit that is reached shapes where
        // the others go.
        {
            std::size_t best = 0;
            for (std::size_t c = 1; c < finished.size(); ++c)
                if (polish.Error(finished[c]) < polish.Error(finished[best])) best = c;
            std::vector<double> y = finished[best];
            double error = polish.Error(y);
            for (std::size_t j = 0; j < y.size() / 3; ++j) {
                std::vector<double> trial = Without(y, j);
                const std::vector<double> one = polish.Place(levelsOf(polish, fine, trial), trial);
                trial.insert(trial.end(), one.begin(), one.end());
                polish.RefineConstrained(trial, 300);
                if (admissible(trial) && polish.Error(trial) < error * (1.0 - 1e-6)) {
                    y = trial;
                    error = polish.Error(trial);
                }
            }
            finished.push_back(y);
            // And from a few shaken copies of it (a fixed seed: the same question gets the
            // same answer): every filter moved up to an octave, its gain halved.
            std::mt19937 shake(12345);
            auto octaves = [&shake] {
                return 2.0 * static_cast<double>(shake()) / 4294967295.0 - 1.0;
            };
            for (int copy = 0; copy < kShakenStarts; ++copy) {
                std::vector<double> trial = y;
                for (std::size_t j = 0; j < trial.size() / 3; ++j) {
                    trial[3 * j] += octaves() * kLn2;
                    trial[3 * j + 1] *= 0.5;
                }
                polish.RefineConstrained(trial, kShakenEvaluations);
                withoutPairs(trial);
                if (admissible(trial)) finished.push_back(trial);
            }
        }
        report((stages - 0.5) / stages);

        // Each candidate as the chip would hold it, held to the limits and judged as the
        // result will be; the closest is the fit.
        auto designOf = [&](const std::vector<double>& y, FitResult& out, ChannelDesign& fitted) {
            std::vector<std::array<double, 3>> filters;
            for (std::size_t j = 0; j < y.size() / 3; ++j)
                filters.push_back({std::exp(y[3 * j]), y[3 * j + 1], std::exp(y[3 * j + 2])});
            std::sort(filters.begin(), filters.end());  // the rows in order of frequency
            fitted = request.design;
            for (std::size_t i = 0; i < free.size(); ++i)
                if (free[i]) fitted.rows[i] = FilterParams{};  // Off
            for (std::size_t j = 0; j < filters.size(); ++j) {
                FilterParams& p = fitted.rows[static_cast<std::size_t>(rows[j])];
                p.type = FilterType::Peak;
                p.on = true;
                p.frequencyHz = filters[j][0];
                p.gainDb = filters[j][1];
                p.q = filters[j][2];
            }
            NormaliseRows(fitted);
            out.filtersUsed = static_cast<int>(filters.size());
            if (out.filtersUsed < k)
                out.notes.push_back(
                    Text("%.0f row(s) left off: a filter there would only cancel its neighbour",
                         static_cast<double>(k - out.filtersUsed)));
            if (!HoldLevelLimits(request, fitted, out)) return false;
            // A filter the level limits left with next to no gain does nothing a listener
            // hears; a row that is off says so, a peak of 0.00 dB only looks like work done.
            int idle = 0;
            for (std::size_t i = 0; i < free.size(); ++i) {
                FilterParams& p = fitted.rows[i];
                if (free[i] && p.type == FilterType::Peak && std::fabs(p.gainDb) < kIdleGainDb) {
                    p = FilterParams{};
                    ++idle;
                }
            }
            if (idle > 0) {
                out.filtersUsed -= idle;
                out.notes.push_back(Text("%.0f row(s) left off: the level limits left the filter "
                                         "there no gain",
                                         static_cast<double>(idle)));
                if (!HoldLevelLimits(request, fitted, out)) return false;
            }
            return ScoreDesign(request, fitted, out.after, out.error);
        };
        ChannelDesign fitted;
        FitResult chosen;
        bool any = false;
        for (const std::vector<double>& y : finished) {
            FitResult trial = result;
            ChannelDesign design;
            if (!designOf(y, trial, design)) {
                if (!any) result.error = trial.error;
                continue;
            }
            if (!any || trial.after.rmsDb < chosen.after.rmsDb) {
                chosen = trial;
                fitted = design;
                any = true;
            }
        }
        if (!any) return result;
        result = chosen;
        // Judged against the locked rows alone, never against what the free rows held.
        FitScore lockedScore;
        if (ScoreDesign(request, lockedOnly, lockedScore, result.error) &&
            lockedScore.rmsDb < result.after.rmsDb) {
            result.notes.push_back(
                "the fit found nothing closer than the locked rows alone; the free rows are off");
            result.after = lockedScore;
            fitted = lockedOnly;
            result.filtersUsed = 0;
        }
        result.design = fitted;
        report(1.0);
    } catch (const Cancelled&) {
        result.cancelled = true;
        result.error = "fit cancelled";
        result.design = request.design;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace vqm
