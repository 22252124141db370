// `render`: a WAV file through the signal path of a configuration file or of the chip, in
// the chip's number formats (core/ops/Render), written as a WAV file of the eight PWM
// outputs. The WAV files are read and written in memory through libsndfile's virtual I/O:
// the input is read as any other input file is (a FIFO or a device is refused before it is
// opened), and the output goes to disk through SafeFileWriter, whole or not at all.

#include "CtlRender.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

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
constexpr std::size_t kFramesPerBlock = 65536;
// What a WAV file's 32-bit sizes can hold, with room for its header.
constexpr uint64_t kLargestWavData = 0xFFFFFFFFull - 4096;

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
    std::memcpy(&f.data[static_cast<std::size_t>(f.position)], ptr,
                static_cast<std::size_t>(count));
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

struct SndfileCloser {
    void operator()(SNDFILE* sf) const { sf_close(sf); }
};
// Closed also when a constructor that opened it throws.
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// An open WAV file: the whole file in memory, read through libsndfile block by block.
class WavReader {
  public:
    // Throws UsageError saying why the file cannot be rendered.
    explicit WavReader(const std::string& file) : file_(file) {
        vqm::Result<std::string> read = vqm::ReadTextFile(file);
        if (!read) throw UsageError{"cannot read " + read.message()};
        memory_.data = std::move(read).value();
        uint64_t declared = 0;
        uint64_t held = 0;
        if (DataChunkSizes(memory_.data, declared, held) && declared > held)
            throw UsageError{file + " is cut short: its header gives " + std::to_string(declared) +
                             " bytes of audio, it holds " + std::to_string(held) +
                             "; nothing rendered"};
        io_ = MemoryIo();
        sf_.reset(sf_open_virtual(&io_, SFM_READ, &info_, &memory_));
        if (!sf_)
            throw UsageError{file + ": not a WAV file that can be read (" + sf_strerror(nullptr) +
                             ")"};
        const int type = info_.format & SF_FORMAT_TYPEMASK;
        if (type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX && type != SF_FORMAT_RF64) {
            SF_FORMAT_INFO format{};
            format.format = type;
            sf_command(sf_.get(), SFC_GET_FORMAT_INFO, &format, sizeof format);
            throw UsageError{file + ": not a WAV file (" +
                             (format.name ? std::string(format.name) : "another format") + ")"};
        }
        if (info_.channels < 1 || info_.channels > vqm::kInputMixerWordCount)
            throw UsageError{file + " has " + std::to_string(info_.channels) +
                             " channels; the chip has " +
                             std::to_string(vqm::kInputMixerWordCount) + " serial inputs (A-H)"};
        if (info_.samplerate <= 0) throw UsageError{file + ": no sample rate in its header"};
    }
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    int Channels() const { return info_.channels; }
    int Rate() const { return info_.samplerate; }
    std::size_t Frames() const {
        return static_cast<std::size_t>(std::max<sf_count_t>(info_.frames, 0));
    }
    // Up to `frames` frames into `samples` (interleaved, fractions of full scale); 0 at the
    // end. Throws UsageError when the file cannot be read on.
    std::size_t Read(std::vector<double>& samples, std::size_t frames) {
        samples.resize(frames * static_cast<std::size_t>(info_.channels));
        const sf_count_t got =
            sf_readf_double(sf_.get(), samples.data(), static_cast<sf_count_t>(frames));
        if (got < 0 || sf_error(sf_.get()) != SF_ERR_NO_ERROR)
            throw UsageError{file_ + ": " + sf_strerror(sf_.get()) + "; nothing written"};
        return static_cast<std::size_t>(got);
    }

  private:
    std::string file_;
    MemoryFile memory_;
    SF_VIRTUAL_IO io_{};
    SF_INFO info_{};
    SndfileHandle sf_;
};

// The eight outputs as a WAV file in memory: 24-bit PCM or 32-bit float. A plain WAV
// header (no speaker positions: the outputs are PWM channels, not 7.1 seats), RF64 only
// when the audio outgrows a WAV file's 4 GB.
class WavWriter {
  public:
    WavWriter(int rate, bool asFloat, std::size_t frames) : asFloat_(asFloat) {
        io_ = MemoryIo();
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = vqm::kOutputCount;
        const uint64_t bytes =
            static_cast<uint64_t>(frames) * vqm::kOutputCount * (asFloat ? 4 : 3);
        const int container = bytes < kLargestWavData ? SF_FORMAT_WAV : SF_FORMAT_RF64;
        info.format = container | (asFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
        sf_ = sf_open_virtual(&io_, SFM_WRITE, &info, &memory_);
        if (!sf_) why_ = sf_strerror(nullptr);
    }
    ~WavWriter() {
        if (sf_) sf_close(sf_);
    }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void Write(const std::vector<int32_t>& words, std::size_t frames) {
        if (!sf_ || !why_.empty()) return;
        const auto count = static_cast<sf_count_t>(frames);
        const std::size_t n = frames * static_cast<std::size_t>(vqm::kOutputCount);
        sf_count_t written = 0;
        if (asFloat_) {
            floats_.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                floats_[i] = static_cast<float>(words[i]) / 8388608.0f;
            written = sf_writef_float(sf_, floats_.data(), count);
        } else {
            // libsndfile takes integers left-justified in 32 bits.
            ints_.resize(n);
            for (std::size_t i = 0; i < n; ++i) ints_[i] = words[i] * 256;
            written = sf_writef_int(sf_, ints_.data(), count);
        }
        if (written != count) why_ = sf_strerror(sf_);
    }
    // The finished file; "" with the reason in `why` when it could not be made.
    std::string Finish(std::string& why) {
        if (sf_ && sf_close(sf_) != 0 && why_.empty())
            why_ = "the WAV header could not be finished";
        sf_ = nullptr;
        why = why_;
        return why_.empty() ? std::move(memory_.data) : std::string();
    }

  private:
    bool asFloat_;
    MemoryFile memory_;
    SF_VIRTUAL_IO io_{};
    SNDFILE* sf_ = nullptr;
    std::string why_;
    std::vector<float> floats_;
    std::vector<int> ints_;
};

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
           "at --fs; a configuration naming no rate runs at IN's.\n"
           "Lists the stages that clip and the blocks passed without a\n"
           "model";
}

void Session::PrecheckRender(const Command& c) {
    if (c.operands[2] == "-")
        throw UsageError{"render writes OUT to a file, not to standard output"};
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
        if (!(forcedFs >= 2.0 && forcedFs <= 1.0e6))
            throw UsageError{"--fs takes a sample rate in Hz"};
    }
    // The audio first: a file that cannot be rendered costs no transfer.
    WavReader wav(inFile);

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
        const vqm::Result<std::string> defaults = vqm::ReadTextFile(defaultsFile);
        if (!defaults) throw UsageError{"cannot read the chip's defaults " + defaults.message()};
        for (const auto& kv :
             vqm::LoadedRegisters(vqm::NormalizeLineEnds(defaults.value()), image))
            image.SetRegister(kv.first, kv.second);
        for (const auto& kv : records) image.SetRegister(kv.first, kv.second);
        const auto clock = records.find(kClockSubaddress);
        if (clock != records.end() && !clock->second.empty()) {
            namedFs = vqm::SampleRateHzOfClockByte(clock->second[0]);
            rateSource = "the clock register 0x00 of " + source;
        }
    }

    const auto wavRate = static_cast<double>(wav.Rate());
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
    WavWriter writer(wav.Rate(), asFloat, wav.Frames());
    std::vector<double> samples;
    std::vector<int32_t> words;
    for (;;) {
        const std::size_t frames = wav.Read(samples, kFramesPerBlock);
        if (frames == 0) break;
        words.resize(frames * static_cast<std::size_t>(vqm::kOutputCount));
        renderer.Process(samples.data(), wav.Channels(), frames, words.data());
        writer.Write(words, frames);
    }
    std::string why;
    const std::string bytes = writer.Finish(why);
    if (!why.empty()) throw UsageError{"cannot write " + outFile + ": " + why};
    if (const vqm::Status written = vqm::SafeFileWriter::Write(outFile, bytes); !written)
        throw UsageError{"cannot write " + written.message()};

    if (renderer.Unstable(wav.Channels()))
        err_ << "vqm7740ctl: warning: an unstable biquad lies on the path; its output runs to "
                "full scale\n";
    const std::vector<vqm::RenderClip> clips = renderer.Clips();
    const std::vector<std::string> notModelled = renderer.NotModelled(wav.Channels());
    const std::string format = asFloat ? "32-bit float" : "24-bit PCM";
    Json j;
    j["command"] = "render";
    j["input"] = inFile;
    j["output"] = outFile;
    j["channels"] = wav.Channels();
    j["frames"] = renderer.FramesDone();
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
    std::string text = "rendered " + inFile + " (" + std::to_string(renderer.FramesDone()) +
                       " frames on serial input(s) " + RangeOfLetters('A', wav.Channels()) +
                       ") at " + vqm::FormatGeneral(fs) + " Hz (" + rateSource + ") to " + outFile +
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
