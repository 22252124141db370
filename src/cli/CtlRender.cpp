// `render`: a WAV file through the signal path of a configuration file or of the chip, in
// the chip's number formats (core/ops/Render), written as a WAV file of the eight PWM
// outputs. The WAV files are read and written in memory through libsndfile's virtual I/O:
// the input is read as any other input file is (a FIFO or a device is refused before it is
// opened), and the output goes to disk through SafeFileWriter, whole or not at all.

#include "CtlRender.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "CtlErrors.h"
#include "DataDirectory.h"
#include "OperandText.h"
#include "Session.h"
#include "blocks/Dataclocksunit.h"
#include "coeff/Conversions.h"
#include "coeff/NumberText.h"
#include "ops/PathSettings.h"
#include "ops/Render.h"
#include "regimage/ConfigDiff.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/SafeFileWriter.h"

namespace vqmctl {

namespace {

constexpr const char* kLive = "live";
constexpr int kClockSubaddress = 0x00;
constexpr std::size_t kFsSlot = 3;
constexpr std::size_t kFloatSlot = 4;
constexpr sf_count_t kFramesPerRead = 65536;

// A file held in memory, as libsndfile's virtual I/O sees it.
struct MemoryFile {
    std::string data;
    sf_count_t position = 0;
};

MemoryFile& FileOf(void* user) { return *static_cast<MemoryFile*>(user); }

sf_count_t MemoryLength(void* user) { return static_cast<sf_count_t>(FileOf(user).data.size()); }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    MemoryFile& f = FileOf(user);
    const sf_count_t base = whence == SEEK_CUR   ? f.position
                            : whence == SEEK_END ? static_cast<sf_count_t>(f.data.size())
                                                 : 0;
    if (base + offset < 0) return -1;
    f.position = base + offset;
    return f.position;
}

sf_count_t MemoryRead(void* ptr, sf_count_t count, void* user) {
    MemoryFile& f = FileOf(user);
    const auto size = static_cast<sf_count_t>(f.data.size());
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - f.position));
    if (n > 0) std::memcpy(ptr, f.data.data() + f.position, static_cast<std::size_t>(n));
    f.position += n;
    return n;
}

sf_count_t MemoryWrite(const void* ptr, sf_count_t count, void* user) {
    MemoryFile& f = FileOf(user);
    const auto end = static_cast<std::size_t>(f.position + count);
    if (f.data.size() < end) f.data.resize(end);
    std::memcpy(&f.data[static_cast<std::size_t>(f.position)], ptr, static_cast<std::size_t>(count));
    f.position += count;
    return count;
}

sf_count_t MemoryTell(void* user) { return FileOf(user).position; }

SF_VIRTUAL_IO MemoryIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = &MemoryLength;
    io.seek = &MemorySeek;
    io.read = &MemoryRead;
    io.write = &MemoryWrite;
    io.tell = &MemoryTell;
    return io;
}

uint64_t LittleEndian(const std::string& bytes, std::size_t at, int count) {
    uint64_t v = 0;
    for (int i = count - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// How many bytes the header of a RIFF or RF64 file gives its data chunk, and how many the
// file holds after the chunk's header; false when there is no data chunk to be found or
// its size is left open (a writer that streamed the file: 0 or 0xFFFFFFFF). libsndfile
// quietly reads a cut file up to its end, which would render part of the audio as if it
// were all of it.
bool DataChunkSizes(const std::string& bytes, uint64_t& declared, uint64_t& held) {
    if (bytes.size() < 12 || bytes.compare(8, 4, "WAVE") != 0) return false;
    const bool rf64 = bytes.compare(0, 4, "RF64") == 0;
    if (!rf64 && bytes.compare(0, 4, "RIFF") != 0) return false;
    uint64_t rf64DataSize = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint64_t size = LittleEndian(bytes, at + 4, 4);
        if (rf64 && bytes.compare(at, 4, "ds64") == 0 && at + 8 + 16 <= bytes.size())
            rf64DataSize = LittleEndian(bytes, at + 8 + 8, 8);
        if (bytes.compare(at, 4, "data") == 0) {
            declared = rf64 && size == 0xFFFFFFFFu ? rf64DataSize : size;
            held = bytes.size() - (at + 8);
            return declared != 0 && declared != 0xFFFFFFFFu;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

struct WavInput {
    int channels = 0;
    int rate = 0;
    std::size_t frames = 0;
    std::vector<double> samples;  // interleaved, fractions of full scale
};

// Reads the whole of a WAV file; throws UsageError saying why it cannot.
WavInput ReadWav(const std::string& file) {
    MemoryFile memory;
    std::string why;
    if (!vqm::ReadTextFile(file, memory.data, why)) throw UsageError{"cannot read " + why};
    uint64_t declared = 0;
    uint64_t held = 0;
    if (DataChunkSizes(memory.data, declared, held) && declared > held)
        throw UsageError{file + " is cut short: its header gives " + std::to_string(declared) +
                         " bytes of audio, it holds " + std::to_string(held) +
                         "; nothing rendered"};
    SF_VIRTUAL_IO io = MemoryIo();
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!sf)
        throw UsageError{file + ": not a WAV file that can be read (" +
                         sf_strerror(nullptr) + ")"};
    struct Closer {
        SNDFILE* sf;
        ~Closer() { sf_close(sf); }
    } closer{sf};
    const int type = info.format & SF_FORMAT_TYPEMASK;
    if (type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX && type != SF_FORMAT_RF64) {
        SF_FORMAT_INFO format{};
        format.format = type;
        sf_command(sf, SFC_GET_FORMAT_INFO, &format, sizeof format);
        throw UsageError{file + ": not a WAV file (" +
                         (format.name ? std::string(format.name) : std::string("another format")) +
                         ")"};
    }
    if (info.channels < 1 || info.channels > vqm::kInputMixerWordCount)
        throw UsageError{file + " has " + std::to_string(info.channels) +
                         " channels; the chip has " + std::to_string(vqm::kInputMixerWordCount) +
                         " serial inputs (A-H)"};
    if (info.samplerate <= 0) throw UsageError{file + ": no sample rate in its header"};
    WavInput wav;
    wav.channels = info.channels;
    wav.rate = info.samplerate;
    const auto width = static_cast<std::size_t>(info.channels);
    for (;;) {
        const std::size_t at = wav.samples.size();
        wav.samples.resize(at + static_cast<std::size_t>(kFramesPerRead) * width);
        const sf_count_t got = sf_readf_double(sf, wav.samples.data() + at, kFramesPerRead);
        wav.samples.resize(at + static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * width);
        if (got <= 0) break;
    }
    if (sf_error(sf) != SF_ERR_NO_ERROR)
        throw UsageError{file + ": " + sf_strerror(sf) + "; nothing rendered"};
    wav.frames = wav.samples.size() / width;
    return wav;
}

// The outputs' 24-bit words as a WAV file in memory: 24-bit PCM, or 32-bit float.
std::string WavBytes(const std::vector<int32_t>& words, std::size_t frames, int rate,
                     bool asFloat, std::string& why) {
    MemoryFile memory;
    SF_VIRTUAL_IO io = MemoryIo();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = vqm::kOutputCount;
    info.format = SF_FORMAT_WAV | (asFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!sf) {
        why = sf_strerror(nullptr);
        return std::string();
    }
    const auto count = static_cast<sf_count_t>(frames);
    sf_count_t written = 0;
    if (asFloat) {
        std::vector<float> samples(words.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            samples[i] = static_cast<float>(words[i]) / 8388608.0f;
        written = sf_writef_float(sf, samples.data(), count);
    } else {
        // libsndfile takes integers left-justified in 32 bits.
        std::vector<int> samples(words.size());
        for (std::size_t i = 0; i < words.size(); ++i) samples[i] = words[i] * 256;
        written = sf_writef_int(sf, samples.data(), count);
    }
    if (written != count) why = sf_strerror(sf);
    if (sf_close(sf) != 0 && why.empty()) why = "the WAV header could not be finished";
    return why.empty() ? memory.data : std::string();
}

std::string RangeOfLetters(char first, int count) {
    std::string s(1, first);
    if (count > 1) s += std::string("-") + static_cast<char>(first + count - 1);
    return s;
}

}  // namespace

std::vector<CommandOption> RenderOptions(const std::string&) {
    return {
        {"--fs", "HZ", kFsSlot,
         "run the chip at HZ instead of the rate the configuration or the chip names (IN must be "
         "at HZ)"},
        {"--float", nullptr, kFloatSlot, "write 32-bit float samples instead of 24-bit PCM"},
    };
}

const char* RenderSummary() {
    return "run a WAV file through the signal path of a configuration\n"
           "file (loaded on the chip's defaults) or of the chip (live),\n"
           "in the chip's number formats: channel k of IN feeds serial\n"
           "input k (A..H); OUT holds the eight PWM outputs S..Z, 24-bit\n"
           "(or --float), at IN's rate. IN must be at the rate the\n"
           "configuration's (or the chip's) clock register names, or\n"
           "at --fs; a file naming no rate runs at IN's. Lists the\n"
           "stages that clip and the blocks passed without a model";
}

void Session::PrecheckRender(const Command& c) {
    if (c.operands[2] == "-") throw UsageError{"render writes OUT to a file, not to standard output"};
    CheckTarget(c.operands[2]);
}

void Session::CmdRender(const Command& c) {
    const std::string& source = c.operands[0];
    const std::string& inFile = c.operands[1];
    const std::string& outFile = c.operands[2];
    const bool asFloat = !c.operands[kFloatSlot].empty();
    double forcedFs = 0.0;
    if (!c.operands[kFsSlot].empty()) {
        forcedFs = vqm::ParseDecimal(c.operands[kFsSlot]);
        if (!(forcedFs >= 2.0 && forcedFs <= 1.0e6)) throw UsageError{"--fs takes a sample rate in Hz"};
    }
    // The audio first: a file that cannot be rendered costs no transfer.
    const WavInput wav = ReadWav(inFile);

    vqm::TConfigDataUnit& image = Image();
    double namedFs = 0.0;
    std::string rateSource;
    if (source == kLive) {
        ReadAll(image.SavedRegisterList(), outFile);
        const std::vector<uint8_t> clock = ReadRegister(kClockSubaddress);
        namedFs = vqm::SampleRateHzOfClockByte(clock.at(0));
        rateSource = "the chip's clock register 0x00";
    } else {
        const RegisterMap records = FileRegisters(source);
        if (records.empty()) throw UsageError{source + " holds no register records"};
        // The configuration as the chip holds it after a reset and a load of the file.
        const std::string defaultsFile =
            (std::filesystem::path(options_.dir) / kDefaultsFile).string();
        std::string defaults;
        std::string why;
        if (!vqm::ReadTextFile(defaultsFile, defaults, why))
            throw UsageError{"cannot read the chip's defaults " + why};
        for (const auto& kv : vqm::LoadedRegisters(vqm::NormalizeLineEnds(defaults), image))
            image.SetRegister(kv.first, kv.second);
        for (const auto& kv : records) image.SetRegister(kv.first, kv.second);
        const auto clock = records.find(kClockSubaddress);
        if (clock != records.end() && !clock->second.empty()) {
            namedFs = vqm::SampleRateHzOfClockByte(clock->second[0]);
            rateSource = "the clock register 0x00 of " + source;
        }
    }

    const auto wavRate = static_cast<double>(wav.rate);
    double fs = wavRate;
    if (forcedFs > 0.0) {
        if (forcedFs != wavRate)
            throw UsageError{inFile + " is at " + vqm::FormatGeneral(wavRate) + " Hz, --fs says " +
                             vqm::FormatGeneral(forcedFs) +
                             " Hz; render does not resample (convert the file first)"};
        rateSource = "--fs";
    } else if (namedFs > 0.0) {
        if (namedFs != wavRate)
            throw UsageError{inFile + " is at " + vqm::FormatGeneral(wavRate) + " Hz, " +
                             rateSource + " names " + vqm::FormatGeneral(namedFs) +
                             " Hz; convert the file to that rate, or give --fs " +
                             vqm::FormatGeneral(wavRate) + " to run the chip at the file's"};
        fs = namedFs;
    } else {
        rateSource = "the rate of " + inFile + ", as " + source + " names none";
    }

    vqm::Renderer renderer(vqm::ReadPathSettings(image, fs));
    std::vector<int32_t> words(wav.frames * static_cast<std::size_t>(vqm::kOutputCount));
    renderer.Process(wav.samples.data(), wav.channels, wav.frames, words.data());

    std::string why;
    const std::string bytes = WavBytes(words, wav.frames, wav.rate, asFloat, why);
    if (!why.empty()) throw UsageError{"cannot write " + outFile + ": " + why};
    if (!vqm::SafeFileWriter::Write(outFile, bytes, why)) throw UsageError{"cannot write " + why};

    if (renderer.Unstable(wav.channels))
        err_ << "vqm7740ctl: warning: an unstable biquad lies on the path; its output runs to "
                "full scale\n";
    const std::vector<vqm::RenderClip> clips = renderer.Clips();
    const std::vector<std::string> notModelled = renderer.NotModelled(wav.channels);
    const std::string format = asFloat ? "32-bit float" : "24-bit PCM";
    Json j;
    j["command"] = "render";
    j["input"] = inFile;
    j["output"] = outFile;
    j["channels"] = wav.channels;
    j["frames"] = wav.frames;
    j["fs"] = fs;
    j["fs_from"] = rateSource;
    j["format"] = asFloat ? "float" : "pcm24";
    Json clipList = Json::array();
    for (const vqm::RenderClip& clip : clips) {
        Json k;
        k["stage"] = clip.stage;
        k["first_sample"] = clip.firstSample;
        k["samples"] = clip.count;
        clipList.push_back(k);
    }
    j["clips"] = clipList;
    j["not_modelled"] = notModelled;
    std::string text = "rendered " + inFile + " (" + std::to_string(wav.frames) +
                       " frames on serial input(s) " + RangeOfLetters('A', wav.channels) + ") at " +
                       vqm::FormatGeneral(fs) + " Hz (" + rateSource + ") to " + outFile +
                       " (PWM outputs S-Z, " + format + ")";
    for (const vqm::RenderClip& clip : clips)
        text += "\nclipped: " + clip.stage + ", " + std::to_string(clip.count) +
                " sample(s) from sample " + std::to_string(clip.firstSample);
    for (const std::string& block : notModelled)
        text += "\nnot modelled, passed at its path gains: " + block;
    if (clips.empty()) text += "\nno stage clipped";
    Report(text, j);
}

}  // namespace vqmctl
