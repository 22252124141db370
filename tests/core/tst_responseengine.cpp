// One engine for every response: the whole-hertz cascade (EQ graph, CLI response), the
// chart's kept powers, the grid at given frequencies (prediction, fit, design check) and
// the fit's figures agree for one design, to far below what any display shows.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "coeff/BiquadResponse.h"
#include "coeff/EqFit.h"
#include "coeff/ResponseEngine.h"

namespace {

vqm::ChannelDesign OneDesign() {
    vqm::ChannelDesign d;
    d.rows[0].type = vqm::FilterType::Peak;
    d.rows[0].frequencyHz = 63.0;
    d.rows[0].gainDb = -7.5;
    d.rows[0].q = 4.0;
    d.rows[1].type = vqm::FilterType::LowShelf;
    d.rows[1].frequencyHz = 120.0;
    d.rows[1].gainDb = 3.0;
    d.rows[2].type = vqm::FilterType::Peak;
    d.rows[2].frequencyHz = 2500.0;
    d.rows[2].gainDb = 4.0;
    d.rows[2].q = 1.4;
    d.rows[3].type = vqm::FilterType::HighShelf;
    d.rows[3].frequencyHz = 9000.0;
    d.rows[3].gainDb = -2.0;
    vqm::NormaliseRows(d);
    return d;
}

TEST(ResponseEngine, ChartGraphPredictionAndFitFiguresAgree) {
    for (double fs : {48000.0, 192000.0}) {
        std::vector<vqm::BiquadCoefficients> sections;
        std::string error;
        ASSERT_TRUE(vqm::ChipSections(OneDesign(), fs, sections, error)) << error;
        const vqm::MagnitudeResponse graph = vqm::CascadeResponse(sections, fs);
        vqm::CascadePowers chart;
        chart.Update(sections, fs);
        const vqm::MagnitudeResponse reference = vqm::CascadeResponseReference(sections, fs);
        // A measurement of 0 dB at whole hertz: its prediction is the cascade itself.
        vqm::FrequencyResponse flat;
        for (double f = 10.0; f < fs / 2.0; f = std::floor(f * 1.05) + 1.0) flat.hz.push_back(f);
        flat.db.assign(flat.hz.size(), 0.0);
        const vqm::FrequencyResponse predicted = vqm::PredictResponse(flat, sections, fs);
        const std::vector<double> grid = vqm::CascadeLevelsDb(sections, flat.hz, fs);
        ASSERT_EQ(predicted.hz.size(), flat.hz.size());
        for (std::size_t i = 0; i < flat.hz.size(); ++i) {
            const std::size_t k = static_cast<std::size_t>(flat.hz[i]) - 1;
            const double chartDb = 10.0 * std::log10(chart.Numerator()[k] / chart.Denominator()[k]);
            EXPECT_NEAR(graph.decibels[k], reference.decibels[k], 1e-8) << flat.hz[i];
            EXPECT_NEAR(chartDb, graph.decibels[k], 1e-9) << flat.hz[i];
            EXPECT_NEAR(predicted.db[i], graph.decibels[k], 1e-9) << flat.hz[i];
            EXPECT_NEAR(grid[i], graph.decibels[k], 1e-9) << flat.hz[i];
        }
        // The fit's figures of a design are the window's deviation line of its prediction.
        vqm::FitRequest r;
        r.sampleRateHz = fs;
        r.frequencies = flat.hz;
        r.measuredDb = flat.db;
        r.targetDb.assign(flat.hz.size(), 0.0);
        r.limits.rangeLowHz = 20.0;
        r.limits.rangeHighHz = 16000.0;
        vqm::FitScore score;
        ASSERT_TRUE(vqm::ScoreDesign(r, OneDesign(), score, error)) << error;
        double offset = 0.0;
        ASSERT_TRUE(
            vqm::AlignmentOffsetDb(predicted.hz, predicted.db, r.targetDb, 20.0, 16000.0, offset));
        std::vector<double> aligned = predicted.db;
        for (double& v : aligned) v += offset;
        vqm::Deviation dev;
        ASSERT_TRUE(vqm::DeviationOver(predicted.hz, aligned, r.targetDb, 20.0, 16000.0, dev));
        EXPECT_NEAR(score.rmsDb, dev.rmsDb, 1e-12);
        EXPECT_NEAR(score.maxDb, dev.maxDb, 1e-12);
        EXPECT_GT(score.rmsDb, 1.0);
    }
}

// The complex response the signal path sums: the same levels as the grid's, and the phase
// of the direct evaluation, for a design with sections near DC at both rates.
TEST(ResponseEngine, ComplexResponseAgreesWithDirectEvaluationAndLevels) {
    for (double fs : {48000.0, 192000.0}) {
        std::vector<vqm::BiquadCoefficients> sections;
        std::string error;
        ASSERT_TRUE(vqm::ChipSections(OneDesign(), fs, sections, error)) << error;
        const int points = vqm::ResponsePointCount(fs);
        std::vector<std::complex<double>> direct(static_cast<std::size_t>(points), 1.0);
        for (const auto& c : sections) {
            std::vector<double> f;
            std::vector<std::complex<double>> one;
            vqm::EvaluateBiquad(c, fs, points, f, one);
            for (std::size_t k = 0; k < direct.size(); ++k) direct[k] *= one[k];
        }
        std::vector<double> hz;
        for (double f = 10.0; f < fs / 2.0; f = std::floor(f * 1.05) + 1.0) hz.push_back(f);
        const vqm::ResponseGrid grid(hz, fs);
        std::vector<std::complex<double>> complex;
        std::vector<double> db;
        grid.CascadeComplex(sections, complex);
        grid.CascadeDb(sections, db);
        ASSERT_EQ(complex.size(), hz.size());
        for (std::size_t i = 0; i < hz.size(); ++i) {
            const auto k = static_cast<std::size_t>(hz[i]) - 1;
            EXPECT_LT(std::abs(complex[i] - direct[k]), 1e-9 * std::abs(direct[k])) << hz[i];
            EXPECT_NEAR(20.0 * std::log10(std::abs(complex[i])), db[i], 1e-9) << hz[i];
        }
    }
}

}  // namespace
