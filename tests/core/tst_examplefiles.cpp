// The example parameter files and presets that ship in data/: each one loads through the
// loader its panel uses onto the simulated device without a link fault, is written the
// way the tolerant reader cannot misread (every record exactly its register's bytes, on
// its own line), sets exactly the registers its kind should, and really is made for the
// sample rate its name gives (it matches the 48 kHz file of the same design).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Bassmanunit.h"
#include "blocks/Compressionunit.h"
#include "blocks/Equnit.h"
#include "blocks/Loudnessunit.h"
#include "coeff/BiquadResponse.h"
#include "link/LinkObserver.h"
#include "link/SimulatedDevice.h"
#include "ops/DeviceOperations.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"
#include "regimage/FileList.h"

using vqmtest::Hex;

namespace {

const std::string kDataDir = VQM_DATA_DIR;

enum class Kind { Eq, Drc, Loudness, BassPreset };

// What ships: every design at every rate, named as the panels list them.
const struct {
    double hz;
    const char* text;
} kRates[] = {
    {32000.0, "32"}, {44100.0, "44"}, {48000.0, "48"}, {96000.0, "96"}, {192000.0, "192"}};
const struct {
    const char* prefix;
    const char* eqName;  // what the status panel shows after loading
} kEqCurves[] = {{"COUNTRY", "Country"},
                 {"HEAVYROCK", "H Rock"},
                 {"JAZZ", "Jazz"},
                 {"LITEROCK", "L Rock"},
                 {"RAP", "Rap"}};
const char* const kDrcDesigns[] = {"DRCGENTLE", "DRCMEDIUM", "DRCHARD"};
const char* const kLoudnessDesigns[] = {"LOUDNESS"};

struct ExampleFile {
    Kind kind;
    std::string listed;     // the name as its panel lists it, or the preset's list text
    std::string extension;  // as listed: ".EQ774X", ".DRC774X", ".LD774X"
    std::string design;     // the name without rate and extension
    double rateHz = 48000.0;
    std::string eqName;
    std::string Reference() const { return design + "48" + extension; }  // same design, 48 kHz
};

// GoogleTest names a failing case by this rather than by a dump of the struct's bytes.
void PrintTo(const ExampleFile& f, std::ostream* os) { *os << f.listed; }

std::vector<ExampleFile> ExampleFiles() {
    std::vector<ExampleFile> out;
    for (const auto& curve : kEqCurves)
        for (const auto& rate : kRates)
            out.push_back({Kind::Eq, std::string(curve.prefix) + rate.text + ".EQ774X", ".EQ774X",
                           curve.prefix, rate.hz, curve.eqName});
    for (const char* design : kDrcDesigns)
        for (const auto& rate : kRates)
            out.push_back({Kind::Drc, std::string(design) + rate.text + ".DRC774X", ".DRC774X",
                           design, rate.hz, ""});
    for (const char* design : kLoudnessDesigns)
        for (const auto& rate : kRates)
            out.push_back({Kind::Loudness, std::string(design) + rate.text + ".LD774X", ".LD774X",
                           design, rate.hz, ""});
    for (const vqm::BassManPreset& preset : vqm::kBassManPresets)
        out.push_back({Kind::BassPreset, preset.text, "", preset.fileName, 48000.0, ""});
    return out;
}

std::string PathOf(const ExampleFile& f) {
    if (f.kind == Kind::BassPreset) return kDataDir + "/" + f.design;
    return vqm::ResolveListedFile(kDataDir + "/" + f.listed);
}

// ---------------------------------------------------------------------------------------
// The files as text

struct Record {
    std::string tag;  // "X95", "Q3", "T"
    int subaddress = -1;
    std::vector<uint8_t> bytes;
};

bool IsHexPair(const std::string& s) {
    return s.size() == 2 && std::isxdigit(static_cast<unsigned char>(s[0])) &&
           std::isxdigit(static_cast<unsigned char>(s[1]));
}

// Reads a file the strict way: CR LF line ends; every line empty, a comment of at most
// 254 characters, or one record whose byte pairs are exactly what the register holds.
// The tool's reader takes a short record's missing bytes from whatever follows, so a
// record one pair short would load silently wrong; this catches it. Gives the records,
// or a description of the first fault in `fault`.
std::vector<Record> StrictRecords(const std::string& raw, const vqm::TConfigDataUnit& image,
                                  int base, bool channelRecords, std::string& fault) {
    std::vector<Record> records;
    if (raw.empty() || raw.size() < 2 || raw.compare(raw.size() - 2, 2, "\r\n") != 0) {
        fault = "does not end with CR LF";
        return records;
    }
    std::istringstream in(raw);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.empty() || line.back() != '\r') {
            fault = where + "not ended by CR LF";
            return records;
        }
        line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '!' || line[0] == '/') {
            if (line.size() > 254) fault = where + "comment longer than the reader skips";
            if (!fault.empty()) return records;
            continue;
        }
        std::istringstream fields(line);
        Record r;
        fields >> r.tag;
        if (r.tag.size() == 3 && r.tag[0] == 'X' && IsHexPair(r.tag.substr(1))) {
            r.subaddress = std::stoi(r.tag.substr(1), nullptr, 16);
        } else if (channelRecords && r.tag.size() == 2 && r.tag[0] == 'Q' && r.tag[1] >= '1' &&
                   r.tag[1] <= '7') {
            r.subaddress = (base + 0x50 + (r.tag[1] - '0')) & 0xFF;
        } else if (channelRecords && (r.tag == "T" || r.tag == "K" || r.tag == "O")) {
            const int offset = r.tag == "T" ? -103 : r.tag == "K" ? -102 : -101;
            r.subaddress = (base + offset + 256) & 0xFF;
        } else {
            fault = where + "'" + r.tag + "' is no record this loader reads";
            return records;
        }
        for (std::string pair; fields >> pair;) {
            if (!IsHexPair(pair)) {
                fault = where + "'" + pair + "' is no byte";
                return records;
            }
            r.bytes.push_back(static_cast<uint8_t>(std::stoi(pair, nullptr, 16)));
        }
        const uint32_t size = image.GetRegisterSize(r.subaddress);
        if (size == 0 || r.bytes.size() != size) {
            fault = where + r.tag + " has " + std::to_string(r.bytes.size()) +
                    " bytes, the register " + std::to_string(size);
            return records;
        }
        records.push_back(r);
    }
    return records;
}

// ---------------------------------------------------------------------------------------
// Numbers

double Word523(const uint8_t* b) {
    int32_t n = static_cast<int32_t>(
        (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]) & 0x0FFFFFFFu);
    if (n & 0x08000000) n -= 0x10000000;
    return n / 8388608.0;
}

double Value2523(const uint8_t* b) {
    int64_t n = 0;
    for (int i = 2; i < 8; ++i) n = n << 8 | b[i];  // bits 47-0
    if (n & (int64_t{1} << 47)) n -= int64_t{1} << 48;
    return static_cast<double>(n) / 8388608.0;
}

vqm::BiquadCoefficients Biquad(const vqm::RegisterBytes& r) {
    return {Word523(&r[0]), Word523(&r[4]), Word523(&r[8]), Word523(&r[12]), Word523(&r[16])};
}

double LevelAt(const vqm::MagnitudeResponse& r, double hz) {
    return r.decibels[static_cast<size_t>(std::lround(hz)) - 1];
}

// ---------------------------------------------------------------------------------------
// Loading

struct Loaded {
    std::vector<Record> records;
    std::string fault;
    std::vector<std::string> writtenSubaddresses;  // in order, two hex digits each
    std::string eqName;
};

// Channel and compressor the loads go to: not the first, so that a relative record that
// ignored its base would land somewhere else.
constexpr int kEqChannelIndex = 2;
constexpr int kDrcItem = 1;  // DRC2

struct Rig : vqmtest::DeviceRig {
    Rig() : DeviceRig(std::string(), /*loadDefaults=*/true) {}

    Loaded Load(const ExampleFile& f) {
        Loaded out;
        const std::string path = PathOf(f);
        const int base = f.kind == Kind::Eq ? vqm::TEQ::ChannelFileBase(kEqChannelIndex)
                         : f.kind == Kind::Drc
                             ? vqm::TCompression::SelectedCompressor(kDrcItem).fileBase
                             : 0;
        out.records = StrictRecords(vqmtest::ReadFile(path), *image, base,
                                    f.kind == Kind::Eq || f.kind == Kind::Drc, out.fault);
        bool loaded = false;
        switch (f.kind) {
            case Kind::Eq: {
                const vqm::Result<std::string> eq =
                    vqm::TEQ(*image).LoadEqFile(kDataDir, f.listed, kEqChannelIndex);
                loaded = eq.ok();
                out.eqName = eq.value();
                break;
            }
            case Kind::Drc:
                loaded = vqm::LoadCompressorFile(*image, path, kDrcItem).ok();
                break;
            case Kind::Loudness:
                loaded = vqm::TLoudness(*image).LoadFilterFile(path).ok();
                break;
            case Kind::BassPreset:
                loaded = vqm::LoadBassManPreset(*image, kDataDir, f.listed).ok();
                break;
        }
        EXPECT_TRUE(loaded) << path;
        for (const std::string& w : Writes()) out.writtenSubaddresses.push_back(w.substr(0, 2));
        return out;
    }
};

std::vector<std::string> Subaddresses(const std::vector<Record>& records) {
    std::vector<std::string> out;
    for (const Record& r : records) out.push_back(Hex({static_cast<uint8_t>(r.subaddress)}));
    return out;
}

// What each kind of load writes around the file's own records.
std::vector<std::string> ExpectedWrites(const ExampleFile& f, const std::vector<Record>& records) {
    std::vector<std::string> subs = Subaddresses(records);
    if (f.kind == Kind::Drc) {
        subs.insert(subs.begin(), "0f");
        subs.push_back(
            Hex({static_cast<uint8_t>(vqm::TCompression::SelectedCompressor(kDrcItem).control)}));
        subs.push_back("0f");
    } else if (f.kind == Kind::BassPreset) {
        subs.insert(subs.begin(), "0f");
        subs.push_back("0f");
    }
    return subs;
}

// The registers a file of each kind may set, and must set every one of.
std::vector<std::string> ExpectedRecordSubaddresses(const ExampleFile& f) {
    std::vector<int> subs;
    switch (f.kind) {
        case Kind::Eq:
            for (int q = 0; q < vqm::kBiquadsPerChannel; ++q)
                subs.push_back(vqm::TEQ::BiquadSubaddress(kEqChannelIndex, q));
            break;
        case Kind::Drc: {
            const vqm::Compressor& c = vqm::TCompression::SelectedCompressor(kDrcItem);
            subs = {c.threshold, c.slope, c.offset};
            for (const vqm::Compressor& both : vqm::kCompressors) {
                subs.push_back(both.energy);
                subs.push_back(both.attackDecay);
            }
            break;
        }
        case Kind::Loudness:
            subs = {vqm::kLoudnessFilterSubaddress};
            for (const auto& p : vqm::kLoudnessParameters) subs.push_back(p.subaddress);
            break;
        case Kind::BassPreset:
            for (int sub = 0x49; sub <= 0x50; ++sub) subs.push_back(sub);
            for (int channel : {0, 1, 6, 7})
                for (int q : {0, 1}) subs.push_back(vqm::TEQ::BiquadSubaddress(channel, q));
            break;
    }
    std::sort(subs.begin(), subs.end());
    std::vector<std::string> out;
    for (int s : subs) out.push_back(Hex({static_cast<uint8_t>(s)}));
    return out;
}

std::string TestName(const ::testing::TestParamInfo<ExampleFile>& info) {
    std::string name = info.param.kind == Kind::BassPreset ? info.param.design : info.param.listed;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

std::vector<ExampleFile> RateDependentFiles() {
    std::vector<ExampleFile> out;
    for (const ExampleFile& f : ExampleFiles())
        if (f.kind != Kind::BassPreset) out.push_back(f);  // the presets are for 48 kHz only
    return out;
}

class ShippedExample : public ::testing::TestWithParam<ExampleFile> {};
class RateDependentExample : public ::testing::TestWithParam<ExampleFile> {};

}  // namespace

TEST(ExampleFiles, EveryPanelListsExactlyTheShippedDesigns) {
    const struct {
        const char* pattern;
        const char* extension;
    } lists[] = {{vqm::kEqFilePattern, ".EQ774X"},
                 {vqm::kDrcFilePattern, ".DRC774X"},
                 {vqm::kLoudnessFilePattern, ".LD774X"}};
    const std::vector<ExampleFile> files = ExampleFiles();
    for (const auto& list : lists) {
        std::vector<std::string> expected;
        for (const ExampleFile& f : files)
            if (f.extension == list.extension) expected.push_back(f.listed);
        std::vector<std::string> listed = vqm::BuildFileList(kDataDir, list.pattern);
        std::sort(expected.begin(), expected.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected) << list.pattern;
    }
    for (const ExampleFile& f : files) EXPECT_TRUE(vqmtest::FileExists(PathOf(f))) << f.listed;
}

TEST_P(ShippedExample, LoadsCleanlyAndSetsExactlyItsRegisters) {
    const ExampleFile& f = GetParam();
    Rig rig;
    std::vector<vqm::RegisterBytes> before;
    for (int sub = 0; sub < 256; ++sub) before.push_back(rig.image->GetRegister(sub));

    const Loaded loaded = rig.Load(f);
    ASSERT_EQ(loaded.fault, "") << f.listed;
    EXPECT_EQ(rig.observer.errorWindows, 0);
    EXPECT_NE(rig.observer.statusColour, vqm::kColourRed) << rig.observer.status;

    std::vector<std::string> recordSubs = Subaddresses(loaded.records);
    std::sort(recordSubs.begin(), recordSubs.end());
    EXPECT_EQ(recordSubs, ExpectedRecordSubaddresses(f));
    EXPECT_EQ(loaded.writtenSubaddresses, ExpectedWrites(f, loaded.records));

    // Image and device hold each record's bytes; nothing else changed but the mutes,
    // which end as they started.
    for (const Record& r : loaded.records) {
        const vqm::RegisterBytes now = rig.image->GetRegister(r.subaddress);
        EXPECT_EQ(std::vector<uint8_t>(now.begin(), now.begin() + r.bytes.size()), r.bytes)
            << r.tag;
        EXPECT_EQ(rig.device->Register(static_cast<uint8_t>(r.subaddress)), r.bytes) << r.tag;
    }
    for (int sub = 0; sub < 256; ++sub) {
        if (rig.image->GetRegister(sub) == before[static_cast<size_t>(sub)]) continue;
        const std::string hex = Hex({static_cast<uint8_t>(sub)});
        EXPECT_NE(std::find(recordSubs.begin(), recordSubs.end(), hex), recordSubs.end())
            << "0x" << hex << " changed without a record";
    }
    // A parameter file changes the defaults with every record that carries a setting (the
    // presets may repeat them: preset 1 is the defaults' routing).
    if (f.kind != Kind::BassPreset) {
        const std::vector<uint8_t> passThrough(vqm::kAllPassBiquadBytes.begin(),
                                               vqm::kAllPassBiquadBytes.end());
        for (const Record& r : loaded.records) {
            const bool allZero =
                std::all_of(r.bytes.begin(), r.bytes.end(), [](uint8_t b) { return b == 0; });
            if (allZero || r.bytes == passThrough) continue;
            const vqm::RegisterBytes& old = before[static_cast<size_t>(r.subaddress)];
            EXPECT_NE(std::vector<uint8_t>(old.begin(), old.begin() + r.bytes.size()), r.bytes)
                << r.tag << " only repeats the defaults";
        }
    }

    if (f.kind == Kind::Eq) {
        EXPECT_EQ(loaded.eqName, f.eqName);
    }
}

// A file made at the wrong rate moves every frequency and time constant by the ratio of
// the rates; each file must do what the 48 kHz file of its design does.
TEST_P(RateDependentExample, IsMadeForTheRateInItsName) {
    const ExampleFile& f = GetParam();
    ExampleFile reference = f;
    reference.listed = f.Reference();
    reference.rateHz = 48000.0;

    Rig mine;
    Rig theirs;
    ASSERT_EQ(mine.Load(f).fault, "");
    ASSERT_EQ(theirs.Load(reference).fault, "");

    switch (f.kind) {
        case Kind::Eq: {
            std::vector<vqm::BiquadCoefficients> a;
            std::vector<vqm::BiquadCoefficients> b;
            for (int q = 0; q < vqm::kBiquadsPerChannel; ++q) {
                const int sub = vqm::TEQ::BiquadSubaddress(kEqChannelIndex, q);
                a.push_back(Biquad(mine.image->GetRegister(sub)));
                b.push_back(Biquad(theirs.image->GetRegister(sub)));
                EXPECT_FALSE(vqm::IsUnstableBiquad(a.back())) << "Q" << q + 1;
            }
            const vqm::MagnitudeResponse ra = vqm::CascadeResponse(a, f.rateHz);
            const vqm::MagnitudeResponse rb = vqm::CascadeResponse(b, 48000.0);
            double largest = 0.0;
            for (double hz = 20.0; hz <= 10000.0; hz *= 1.05) {
                EXPECT_NEAR(LevelAt(ra, hz), LevelAt(rb, hz), 0.5) << hz << " Hz";
                largest = std::max(largest, std::fabs(LevelAt(ra, hz)));
            }
            EXPECT_GT(largest, 2.0);  // a curve, not a flat line
            EXPECT_LT(largest, 9.0);
            break;
        }
        case Kind::Drc: {
            const vqm::Compressor& c = vqm::TCompression::SelectedCompressor(kDrcItem);
            for (int sub : {c.threshold, c.offset})
                EXPECT_EQ(Value2523(mine.image->GetRegister(sub).data()),
                          Value2523(theirs.image->GetRegister(sub).data()));
            const double slope = Word523(mine.image->GetRegister(c.slope).data());
            EXPECT_EQ(slope, Word523(theirs.image->GetRegister(c.slope).data()));
            EXPECT_GT(slope, -1.0);  // a compressor: the output still rises, only slower
            EXPECT_LT(slope, 0.0);
            EXPECT_LT(Value2523(mine.image->GetRegister(c.threshold).data()), 0.0);
            // Each alpha sits beside its complement and gives the same time constant in
            // milliseconds as at 48 kHz (5.23 truncation costs up to 1 % at 192 kHz).
            const struct {
                int sub;
                int word;
            } alphas[] = {{c.energy, 0}, {c.attackDecay, 0}, {c.attackDecay, 2}};
            for (const auto& a : alphas) {
                const vqm::RegisterBytes r1 = mine.image->GetRegister(a.sub);
                const vqm::RegisterBytes r2 = theirs.image->GetRegister(a.sub);
                const double alpha = Word523(&r1[4 * a.word]);
                EXPECT_NEAR(alpha + Word523(&r1[4 * a.word + 4]), 1.0, 2.5e-7);
                const double ms = -1000.0 / (f.rateHz * std::log(1.0 - alpha));
                const double ms48 = -1000.0 / (48000.0 * std::log(1.0 - Word523(&r2[4 * a.word])));
                EXPECT_NEAR(ms / ms48, 1.0, 0.02)
                    << "0x" << std::hex << a.sub << " word " << a.word;
            }
            break;
        }
        case Kind::Loudness: {
            const vqm::BiquadCoefficients lp =
                Biquad(mine.image->GetRegister(vqm::kLoudnessFilterSubaddress));
            EXPECT_FALSE(vqm::IsUnstableBiquad(lp));
            EXPECT_NEAR((lp.b0 + lp.b1 + lp.b2) / (1.0 - lp.a1 - lp.a2), 1.0, 1e-9);
            auto corner = [](const vqm::BiquadCoefficients& c, double fs) {
                const vqm::MagnitudeResponse r = vqm::CascadeResponse({c}, fs);
                for (size_t k = 0; k < r.decibels.size(); ++k)
                    if (r.decibels[k] < -3.0103) return r.frequencies[k];
                return 0.0;
            };
            const double mineHz = corner(lp, f.rateHz);
            const double theirHz =
                corner(Biquad(theirs.image->GetRegister(vqm::kLoudnessFilterSubaddress)), 48000.0);
            EXPECT_NEAR(mineHz, theirHz, 2.0);
            for (const auto& p : vqm::kLoudnessParameters)
                EXPECT_EQ(mine.Stored(p.subaddress), theirs.Stored(p.subaddress)) << p.name;
            EXPECT_GT(Word523(mine.image->GetRegister(vqm::kLoudnessGSubaddress).data()), 0.0);
            break;
        }
        case Kind::BassPreset:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Data, ShippedExample, ::testing::ValuesIn(ExampleFiles()), TestName);
INSTANTIATE_TEST_SUITE_P(Data, RateDependentExample, ::testing::ValuesIn(RateDependentFiles()),
                         TestName);
