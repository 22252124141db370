// Measured frequency responses: files as measurement programs write them (fixtures from
// public sources, see tests/fixtures/SOURCES), malformed ones, smoothing, targets, and the
// response predicted through a channel's quantised cascade.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "coeff/Measurement.h"

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(VQM_FIXTURE_DIR) + "/measurement/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct FileCase {
    const char* file;
    std::vector<double> hz;
    std::vector<double> db;
    bool phase;
};

TEST(Measurement, ReadsFilesAsToolsWriteThem) {
    const FileCase cases[] = {
        // REW text export, ", " separated, phase column, '*' comments.
        {"rew-v5.19-comma.txt", {20, 1000, 20000}, {0, 3, 0}, true},
        // REW text export, TAB separated.
        {"rew-v5.20-tab.txt", {20, 20.299999, 20.6}, {96.774, 96.813, 96.843}, true},
        // REW trace arithmetic: "?" where there is no level.
        {"rew-v5.18-trace-arithmetic.txt", {20, 20.25, 19998.498}, {68.334, 68.335, 27.402}, true},
        // AutoEq CSV with its many columns: the level is "raw", not the second column.
        {"autoeq-results.csv", {20, 1000, 20000}, {0.81, 0.89, 0.95}, false},
        // The frequency need not be the first column.
        {"autoeq-frequency-second.csv", {20, 1000, 20000}, {0, 3, 0}, false},
        // Semicolons with decimal commas.
        {"autoeq-semicolon-decimal-comma.csv", {20, 1000, 20000}, {0, 3, 0}, false},
        // A TAB header with a column the rows do not fill.
        {"autoeq-tab-header.txt", {20, 1000, 20000}, {0, 3, 0}, false},
        // A measuring app's export with a trailer of settings after the points.
        {"app-export-with-trailer.txt", {20, 1000, 20000}, {69.6, 69.7, 51}, false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.file);
        const vqm::MeasurementRead r = vqm::ReadFrequencyResponse(Fixture(c.file));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.response.hz, c.hz);
        EXPECT_EQ(r.response.db, c.db);
        EXPECT_EQ(r.response.phase.size(), c.phase ? c.hz.size() : 0u);
    }
}

// Klippel's text export (ASR's published loudspeaker data): a quoted title, TAB-separated
// names with blanks in them, and thousands commas in the frequencies ("1,034.91",
// "12,126") where '.' is the decimal point. Audio Precision's export (ASR's headphone
// data): the left and right channel side by side, each with its own frequency column,
// named in the line above "X,Y,X,Y". A file with several level columns is read only with
// the column named, by name or number.
TEST(Measurement, ReadsKlippelAndAudioPrecisionExports) {
    const struct {
        const char* file;
        const char* column;
        std::size_t points;
        std::size_t at;  // a point to check
        double hz, db;
        double lastHz, lastDb;
    } cases[] = {
        {"klippel-asr-estimated-in-room-derived-cut.txt", "", 14, 11, 12126, 92.2517, 19999.5,
         89.8936},
        {"klippel-asr-estimated-in-room-derived-cut.txt", "2", 14, 7, 1034.91, 94.0438, 19999.5,
         89.8936},
        {"klippel-asr-cea2034-derived-cut.txt", "Listening Window", 5, 3, 1034.91, 96.8461, 1071.53,
         97.2229},
        {"klippel-asr-cea2034-derived-cut.txt", "4", 5, 3, 1034.91, 96.8461, 1071.53, 97.2229},
        {"klippel-asr-cea2034-derived-cut.txt", "di offset", 5, 0, 20.5078, 59.9794, 1071.53,
         59.9794},
        {"apx-asr-bowers-wilkins-p7-left-right.csv", "Left (94 dB)", 1200, 0, 19.2307692307692,
         98.6112641037865, 20000, 79.1806921653242},
        {"apx-asr-bowers-wilkins-p7-left-right.csv", "right", 1200, 0, 19.2307692307692,
         101.47120974009, 20000, 84.6198472778296},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " column " + c.column);
        const vqm::MeasurementRead r = vqm::ReadFrequencyResponse(Fixture(c.file), c.column);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.response.Size(), c.points);
        EXPECT_EQ(r.response.hz[c.at], c.hz);
        EXPECT_EQ(r.response.db[c.at], c.db);
        EXPECT_EQ(r.response.hz.back(), c.lastHz);
        EXPECT_EQ(r.response.db.back(), c.lastDb);
        EXPECT_TRUE(r.response.phase.empty());
    }

    // Without a column named, the files with several are refused with the list.
    const struct {
        const char* file;
        int line;
        std::vector<int> numbers;
        std::vector<std::string> names;
    } several[] = {
        {"apx-asr-bowers-wilkins-p7-left-right.csv", 4, {2, 4}, {"Left (94 dB)", "Right"}},
        {"klippel-asr-cea2034-derived-cut.txt",
         3,
         {2, 4, 6, 8, 10, 12, 14},
         {"On Axis", "Listening Window", "Early Reflections", "Sound Power", "Sound Power DI",
          "Early Reflections DI", "DI offset"}},
    };
    for (const auto& c : several) {
        SCOPED_TRACE(c.file);
        const vqm::MeasurementRead r = vqm::ReadFrequencyResponse(Fixture(c.file));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.columnNeeded);
        EXPECT_TRUE(r.response.Empty());
        EXPECT_EQ(r.errorLine, c.line);
        ASSERT_EQ(r.levelColumns.size(), c.numbers.size());
        for (std::size_t i = 0; i < c.numbers.size(); ++i) {
            EXPECT_EQ(r.levelColumns[i].number, c.numbers[i]);
            EXPECT_EQ(r.levelColumns[i].name, c.names[i]);
            EXPECT_NE(r.error.find(std::to_string(c.numbers[i]) + " \"" + c.names[i] + "\""),
                      std::string::npos)
                << r.error;
        }
    }
}

TEST(Measurement, ThousandsCommasAndDecimalCommasByTheFilesMarks) {
    const struct {
        const char* what;
        std::string text;
        std::vector<double> hz, db;
    } cases[] = {
        {"Klippel header unquoted, TAB",
         "Frequency [Hz]\tSound Pressure Level [dB] / [2.83V "
         "1m]\n20\t80.5\n1,034.18\t81\n12,126\t82\n",
         {20, 1034.18, 12126},
         {80.5, 81, 82}},
        {"semicolons, decimal point",
         "Frequency;SPL\n999.5;80\n1,034.18;81.25\n",
         {999.5, 1034.18},
         {80, 81.25}},
        {"semicolons, decimal comma", "20,5;80,1\n1000;81,5\n", {20.5, 1000}, {80.1, 81.5}},
        {"semicolons, dots group thousands",
         "1.034,5;80,1\n12.126,25;81\n",
         {1034.5, 12126.25},
         {80.1, 81}},
        {"TAB, decimal comma", "20,5\t80,1\n40,5\t81\n", {20.5, 40.5}, {80.1, 81}},
        {"TAB, the first line decides nothing", "20\t80\n1,034\t81.5\n", {20, 1034}, {80, 81.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vqm::MeasurementRead r = vqm::ReadFrequencyResponse(c.text);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.response.hz, c.hz);
        EXPECT_EQ(r.response.db, c.db);
    }
    // A comma that groups no thousands under the file's decimal point is no number.
    const vqm::MeasurementRead r = vqm::ReadFrequencyResponse("20\t80.5\n40,5\t81\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorLine, 2);
}

TEST(Measurement, SeveralLevelColumnsTakeTheNamedOne) {
    const std::string lr = "Freq,Left,Right\n20,80,81\n40,82,83\n";
    const vqm::MeasurementRead refused = vqm::ReadFrequencyResponse(lr);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.columnNeeded);
    EXPECT_NE(refused.error.find("2 \"Left\", 3 \"Right\""), std::string::npos) << refused.error;
    for (const char* name : {"right", "Right", "3"}) {
        const vqm::MeasurementRead r = vqm::ReadFrequencyResponse(lr, name);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.response.db, (std::vector<double>{81, 83})) << name;
    }
    // Two columns with the same documented name decide nothing either.
    const vqm::MeasurementRead twice =
        vqm::ReadFrequencyResponse("Hz,SPL,SPL\n20,80,81\n40,82,83\n");
    EXPECT_TRUE(twice.columnNeeded);
    EXPECT_EQ(twice.levelColumns.size(), 2u);

    const struct {
        const char* text;
        const char* column;
        const char* says;
    } faults[] = {
        {"Freq,Left,Right\n20,80,81\n40,82,83\n", "Middle", "no level column is called \"Middle\""},
        {"Freq,Left,Right\n20,80,81\n40,82,83\n", "1", "no level column is called \"1\""},
        {"Hz,SPL,SPL\n20,80,81\n40,82,83\n", "spl", "more than one level column is called \"spl\""},
        {"20 80 81\n40 82 83\n", "Left", "no header naming its columns"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.text);
        const vqm::MeasurementRead r = vqm::ReadFrequencyResponse(f.text, f.column);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.columnNeeded);
        EXPECT_NE(r.error.find(f.says), std::string::npos) << r.error;
    }

    // The documented choice stands where one column is named so: AutoEq's "raw" among its
    // many, unless the user names another.
    const vqm::MeasurementRead raw = vqm::ReadFrequencyResponse(Fixture("autoeq-results.csv"));
    ASSERT_TRUE(raw.ok) << raw.error;
    EXPECT_EQ(raw.response.db, (std::vector<double>{0.81, 0.89, 0.95}));
    const vqm::MeasurementRead smoothed =
        vqm::ReadFrequencyResponse(Fixture("autoeq-results.csv"), "smoothed");
    ASSERT_TRUE(smoothed.ok) << smoothed.error;
    EXPECT_EQ(smoothed.response.db, (std::vector<double>{0.82, 0.89, 0.95}));
    // Without a header the column goes by its place.
    const vqm::MeasurementRead third = vqm::ReadFrequencyResponse("20 80 -10\n40 81 -20\n", "3");
    ASSERT_TRUE(third.ok) << third.error;
    EXPECT_EQ(third.response.db, (std::vector<double>{-10, -20}));
    EXPECT_TRUE(third.response.phase.empty());
}

// A refused line is quoted with what it holds: TABs as \t, other control bytes as \xNN.
TEST(Measurement, MessagesShowControlCharacters) {
    const vqm::MeasurementRead tab = vqm::ReadFrequencyResponse("20\t80\n40\tloud\n");
    EXPECT_NE(tab.error.find("(\"40\\tloud\")"), std::string::npos) << tab.error;
    const vqm::MeasurementRead control = vqm::ReadFrequencyResponse(
        "20 80\n40 8\x01"
        "1\n");
    EXPECT_NE(control.error.find("40 8\\x011"), std::string::npos) << control.error;
    const vqm::MeasurementRead latin = vqm::ReadFrequencyResponse(
        "20 80\n40 \xA0"
        "81\n");
    EXPECT_NE(latin.error.find("40 \\xA081"), std::string::npos) << latin.error;
}

// A house curve as AutoEq ships it: the in-room target of a flat loudspeaker.
TEST(Measurement, ReadsAHouseCurveAndUsesItAsTarget) {
    const vqm::MeasurementRead r = vqm::ReadFrequencyResponse(Fixture("autoeq-loudspeaker-in-room-flat-2013.csv"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.response.Size(), 613u);
    EXPECT_EQ(r.response.hz.front(), 20.0);
    EXPECT_EQ(r.response.hz.back(), 20000.0);
    vqm::Target house;
    house.kind = vqm::Target::Kind::House;
    house.house = r.response;
    const std::vector<double> t = vqm::TargetDb(house, {10.0, 1001.0, 3050.0, 40000.0});
    EXPECT_DOUBLE_EQ(t[0], -4.01);   // held below 20 Hz
    EXPECT_DOUBLE_EQ(t[1], 0.0);
    EXPECT_DOUBLE_EQ(t[2], 10.99);
    EXPECT_DOUBLE_EQ(t[3], -14.21);  // and above 20 kHz
}

TEST(Measurement, ReadsSeparatorsLineEndsAndMarks) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"blanks", "20 80 -10\n40 81 -20\n"},
        {"CR LF", "20, 80, -10\r\n40, 81, -20\r\n"},
        {"BOM", "\xEF\xBB\xBF* REW\n20\t80\t-10\n40\t81\t-20\n"},
        {"semicolons, decimal comma", "20,0;80,0;-10,0\n40,0;81,0;-20,0\n"},
        {"TAB, decimal comma", "20,0\t80,0\t-10,0\n40,0\t81,0\t-20,0\n"},
        {"frd comments", "# driver\n20 80 -10\n\n40 81 -20\n"},
        {"quoted CSV header", "\"Frequency (Hz)\",\"SPL (dB)\",\"Phase (deg)\"\n20,80,-10\n40,81,-20\n"},
        {"0 Hz first point left out", "0 50 0\n20 80 -10\n40 81 -20\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vqm::MeasurementRead r = vqm::ReadFrequencyResponse(c.text);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.response.hz, (std::vector<double>{20, 40}));
        EXPECT_EQ(r.response.db, (std::vector<double>{80, 81}));
        EXPECT_EQ(r.response.phase, (std::vector<double>{-10, -20}));
    }
}

TEST(Measurement, RefusesFaultsNamingTheLine) {
    const struct {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"* x\n20 80\n20 81\n", 3, "frequencies must increase"},
        {"20 80\n40 81\n30 82\n", 3, "frequencies must increase"},
        {"20 80\n-40 81\n", 2, "above 0 Hz"},
        {"20 80\n40 loud\n", 2, "level is not a number"},
        {"20 80\n40\n", 2, "no level"},
        {"20 80\n40 nan\n", 2, "level is not a number"},
        {"20 80\n40 1e999\n", 2, "level is not a number"},
        {"20 80\nend of data\n60 81\n", 2, "not a data line"},
        {"frequency,raw\n20,80\nfrequency,raw\n40,81\n", 3, "not a data line"},
        {"frequency,raw\nfreq,spl\n20,80\n40,81\n", 2, "second header"},
        {"20 80\n0 81\n", 2, "above 0 Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const vqm::MeasurementRead r = vqm::ReadFrequencyResponse(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorLine, c.line);
        EXPECT_NE(r.error.find("line " + std::to_string(c.line) + ":"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_TRUE(r.response.Empty());
    }
    for (const char* empty : {"", "* only comments\n", "frequency,raw\n", "20 80\n"}) {
        const vqm::MeasurementRead r = vqm::ReadFrequencyResponse(empty);
        EXPECT_FALSE(r.ok) << empty;
        EXPECT_NE(r.error.find("no frequency response"), std::string::npos) << r.error;
    }
}

TEST(Measurement, PhaseOnlyWhenEveryPointHasOne) {
    const vqm::MeasurementRead r = vqm::ReadFrequencyResponse("20 80 -10\n40 81\n80 82 -30\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.response.phase.empty());
    EXPECT_EQ(r.response.db.size(), 3u);
}

// A response on a linear 1 Hz grid with a narrow 20 dB spike: smoothing over a wider band
// lowers it by about the ratio of widths, keeps flat parts flat and leaves the grid alone.
TEST(Measurement, SmoothingAveragesPowerOverTheBand) {
    vqm::FrequencyResponse in;
    for (int f = 20; f <= 20000; ++f) {
        in.hz.push_back(f);
        in.db.push_back(f >= 995 && f <= 1005 ? 20.0 : 0.0);
    }
    EXPECT_TRUE(vqm::IsValidSmoothing(0));
    EXPECT_TRUE(vqm::IsValidSmoothing(3));
    EXPECT_TRUE(vqm::IsValidSmoothing(48));
    EXPECT_FALSE(vqm::IsValidSmoothing(2));
    EXPECT_FALSE(vqm::IsValidSmoothing(49));
    double previousPeak = 0.0;
    for (int fraction : {3, 6, 12, 24, 48}) {
        SCOPED_TRACE(fraction);
        const vqm::FrequencyResponse s = vqm::SmoothResponse(in, fraction);
        ASSERT_EQ(s.hz, in.hz);
        const double peak = s.db[1000 - 20];
        // Power average: 11 Hz of +20 dB (100x) in a band of 1000 * (2^(1/2N) - 2^(-1/2N)) Hz.
        const double band = 1000.0 * (std::exp2(0.5 / fraction) - std::exp2(-0.5 / fraction));
        const double expected = 10.0 * std::log10((11.0 * 100.0 + (band - 11.0)) / band);
        EXPECT_NEAR(peak, expected, 0.3);
        EXPECT_GT(peak, previousPeak);
        previousPeak = peak;
        EXPECT_NEAR(s.db[100 - 20], 0.0, 1e-9);
        EXPECT_NEAR(s.db.back(), 0.0, 1e-9);
    }
    EXPECT_EQ(vqm::SmoothResponse(in, 0).db, in.db);
}

TEST(Measurement, TargetsAndInterpolation) {
    const std::vector<double> hz{20, 125, 1000, 8000, 20000};
    EXPECT_EQ(vqm::TargetDb(vqm::Target{}, hz), std::vector<double>(5, 0.0));
    vqm::Target tilt;
    tilt.kind = vqm::Target::Kind::Tilt;
    tilt.tiltDbPerOctave = -1.0;
    const std::vector<double> t = vqm::TargetDb(tilt, hz);
    EXPECT_NEAR(t[1], 3.0, 1e-12);
    EXPECT_NEAR(t[2], 0.0, 1e-12);
    EXPECT_NEAR(t[3], -3.0, 1e-12);
    vqm::Target house;
    house.kind = vqm::Target::Kind::House;
    house.house = vqm::ReadFrequencyResponse("frequency,raw\n100,6\n400,0\n").response;
    const std::vector<double> h = vqm::TargetDb(house, hz);
    EXPECT_DOUBLE_EQ(h[0], 6.0);   // held below the first point
    EXPECT_DOUBLE_EQ(h[4], 0.0);   // and above the last
    EXPECT_NEAR(vqm::InterpolateDbAt(house.house, 200.0), 3.0, 1e-12);  // halfway in octaves
    const std::vector<double> grid = vqm::LogFrequencies(20, 20000, 12);
    EXPECT_DOUBLE_EQ(grid.front(), 20.0);
    EXPECT_DOUBLE_EQ(grid.back(), 20000.0);
    EXPECT_NEAR(grid[12], 40.0, 1e-9);
    for (std::size_t i = 1; i < grid.size(); ++i) EXPECT_GT(grid[i], grid[i - 1]);
}

// The grid's evaluation agrees with the exact one at whole frequencies, also for a 192 kHz
// low shelf whose poles sit close to z = 1.
TEST(Measurement, GridAgreesWithTheExactEvaluation) {
    for (double fs : {48000.0, 192000.0}) {
        SCOPED_TRACE(fs);
        vqm::ChannelDesign d;
        d.rows[0].type = vqm::FilterType::LowShelf;
        d.rows[0].frequencyHz = 30;
        d.rows[0].gainDb = 6;
        d.rows[1].type = vqm::FilterType::Peak;
        d.rows[1].frequencyHz = 1000;
        d.rows[1].gainDb = -8;
        d.rows[1].q = 4;
        d.rows[2].type = vqm::FilterType::HighPass;
        d.rows[2].frequencyHz = 20;
        std::vector<vqm::BiquadCoefficients> sections;
        std::string error;
        ASSERT_TRUE(vqm::ChipSections(d, fs, sections, error)) << error;
        ASSERT_EQ(sections.size(), 7u);
        const vqm::MagnitudeResponse exact = vqm::CascadeResponseReference(sections, fs);
        std::vector<double> hz;
        for (int f : {1, 10, 20, 100, 999, 1000, 5000, 20000, 23999}) hz.push_back(f);
        const vqm::ResponseGrid grid(hz, fs);
        std::vector<double> db;
        grid.CascadeDb(sections, db);
        ASSERT_EQ(db.size(), hz.size());
        std::vector<double> rowByRow;
        for (const vqm::BiquadCoefficients& s : sections) grid.AddSectionDb(s, rowByRow);
        for (std::size_t i = 0; i < hz.size(); ++i) {
            const double want = exact.decibels[static_cast<std::size_t>(hz[i]) - 1];
            EXPECT_NEAR(db[i], want, 1e-6) << hz[i];
            EXPECT_NEAR(rowByRow[i], want, 1e-6) << hz[i];
        }
    }
}

TEST(Measurement, PredictionAddsTheChipsCascadeBelowHalfTheRate) {
    vqm::FrequencyResponse m;
    for (double f : {20.0, 100.0, 1000.0, 10000.0, 23000.0, 30000.0, 40000.0}) {
        m.hz.push_back(f);
        m.db.push_back(80.0);
    }
    vqm::ChannelDesign d;
    d.rows[0].type = vqm::FilterType::Peak;
    d.rows[0].frequencyHz = 1000;
    d.rows[0].gainDb = -6;
    d.rows[0].q = 2;
    for (double fs : {48000.0, 96000.0}) {
        SCOPED_TRACE(fs);
        std::vector<vqm::BiquadCoefficients> sections;
        std::string error;
        ASSERT_TRUE(vqm::ChipSections(d, fs, sections, error)) << error;
        const vqm::FrequencyResponse p = vqm::PredictResponse(m, sections, fs);
        EXPECT_EQ(p.hz.size(), fs == 48000.0 ? 5u : 7u);
        EXPECT_NEAR(p.db[2], 74.0, 0.01);
        EXPECT_NEAR(p.db[0], 80.0, 0.01);
        EXPECT_TRUE(p.phase.empty());
    }
    // A design that does not go onto the chip is reported, not evaluated.
    d.rows[0].frequencyHz = 30000;
    std::vector<vqm::BiquadCoefficients> sections;
    std::string error;
    EXPECT_FALSE(vqm::ChipSections(d, 48000.0, sections, error));
    EXPECT_NE(error.find("Q1"), std::string::npos) << error;
}

TEST(Measurement, AlignmentAndDeviationOverARange) {
    const std::vector<double> hz = vqm::LogFrequencies(20, 20000, 24);
    std::vector<double> curve(hz.size()), target(hz.size(), 0.0);
    for (std::size_t i = 0; i < hz.size(); ++i) curve[i] = hz[i] < 200 ? 90.0 : 80.0;
    double offset = 0.0;
    ASSERT_TRUE(vqm::AlignmentOffsetDb(hz, curve, target, 500, 5000, offset));
    EXPECT_NEAR(offset, -80.0, 1e-12);
    // Over 20 Hz .. 20 kHz, 200 Hz splits the range at one third in octaves.
    ASSERT_TRUE(vqm::AlignmentOffsetDb(hz, curve, target, 20, 20000, offset));
    EXPECT_NEAR(offset, -(80.0 + 10.0 * std::log2(10.0) / std::log2(1000.0)), 0.2);
    EXPECT_FALSE(vqm::AlignmentOffsetDb(hz, curve, target, 30000, 40000, offset));
    EXPECT_FALSE(vqm::AlignmentOffsetDb(hz, curve, target, 5000, 500, offset));
    std::vector<double> shifted = curve;
    for (double& v : shifted) v -= 80.0;
    vqm::Deviation dev;
    ASSERT_TRUE(vqm::DeviationOver(hz, shifted, target, 500, 5000, dev));
    EXPECT_NEAR(dev.rmsDb, 0.0, 1e-12);
    ASSERT_TRUE(vqm::DeviationOver(hz, shifted, target, 20, 20000, dev));
    EXPECT_DOUBLE_EQ(dev.maxDb, 10.0);
    EXPECT_NEAR(dev.rmsDb, 10.0 * std::sqrt(1.0 / 3.0), 0.3);
}

}  // namespace
