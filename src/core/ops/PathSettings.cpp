/*
 * Takes a register image and a sample rate and builds a snapshot of the signal path from mixer
 * inputs through the DAP channels to the PWM outputs, then answers questions about it.
 * ReadPathSettings fills the channels first and the outputs after them; the query methods work on
 * that stored copy and do not touch the image again. They combine an output's words with the
 * channels those words select and with what an input contributes there. Inputs, channels and
 * outputs are numbered from 1, with 0 meaning none.
 */
#include "ops/PathSettings.h"

#include <algorithm>
#include <cstdio>

#include "blocks/Bassmanunit.h"
#include "blocks/Compressionunit.h"
#include "blocks/Loudnessunit.h"
#include "blocks/Toneunit.h"
#include "blocks/Volumeunit.h"
#include "coeff/FilterDesign.h"
#include "regimage/Configdataunit.h"

namespace vqm {

namespace {

// The comparison is strictly greater, so 96000 Hz itself still counts as a normal rate and keeps
// the full set of channels.
constexpr double kHighRateLimitHz = 96000.0;

// A subaddress of 15 with the text "tone" gives "tone (0x0F)". The buffer has room for a one-byte
// subaddress with plenty to spare.
std::string Named(const std::string& what, int subaddress) {
    char sub[8];
    std::snprintf(sub, sizeof sub, "0x%02X", static_cast<unsigned>(subaddress));
    return what + " (" + sub + ")";
}

std::string ChannelName(int n) { return "DAP Ch" + std::to_string(n); }

// Keeps the order of first appearance; the linear search is fine for lists of a few notes.
void AddOnce(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

bool ChannelExists(int n, bool highRate) {
    return !highRate || n < kFirstHighRateDroppedChannel || n > kLastHighRateDroppedChannel;
}

// Callers must rule out 0 first: it would become -1 and wrap to a huge index.
std::size_t At(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }

// The pairs of words of the tone's in-line register and of the compressor's path gains.
void ReadWordPair(const TConfigDataUnit& image, int subaddress, Word523& first, Word523& second) {
    // Needs eight register bytes: the first word is at offset 0, the second at offset 4.
    const RegisterBytes reg = image.GetRegister(subaddress);
    first = Word523Integer(reg.data());
    second = Word523Integer(reg.data() + 4);
}

}  // namespace

double PathChannel::ScalarGain() const {
    if (muted) return 0.0;
    double gain = Word523ToValue(toneAround) + Word523ToValue(toneThrough);
    gain *= Word523ToValue(drcDirect) + Word523ToValue(drcCompressed);
    return gain * channelVolume * masterVolume;
}

double PathSettings::InputToChannel(int input, int dapChannel) const {
    if (input < 1 || input > kInputMixerWordCount || dapChannel < 1 ||
        dapChannel > kMixerChannelCount)
        return 0.0;
    auto mix = [this, input](int n) {
        return Word523ToValue(channels[At(n)].inputWords[At(input)]);
    };
    // A tap takes the source channel's input mix, not that channel's own taps, so mains and sub
    // feeding each other cannot loop. Example: own gain 1.0 plus a tap of 0.5 on a source with
    // input gain 0.5 gives 1.25.
    const PathChannel& ch = channels[At(dapChannel)];
    double x = mix(dapChannel);
    for (const PathTap& t : ch.taps) x += Word523ToValue(t.gain) * mix(t.source);
    return x;
}

// Channel notes come first, in output word order, then the output's own notes, which do not depend
// on the input. An input out of range reaches no channel, so it yields the output's notes alone.
std::vector<std::string> PathSettings::NotModelled(int input, int output) const {
    std::vector<std::string> list;
    if (output < 1 || output > kOutputCount) return list;
    for (const PathOutputWord& w : outputs[At(output)]) {
        // Channel 0 has to be skipped before At is applied to it below.
        if (w.dapChannel == 0 || w.gain == 0) continue;
        if (InputToChannel(input, w.dapChannel) == 0.0) continue;
        for (const std::string& s : channels[At(w.dapChannel)].notModelled) AddOnce(list, s);
    }
    for (const std::string& s : outputNotes[At(output)]) AddOnce(list, s);
    return list;
}

// One unstable channel on the way is enough, provided the output word has gain and the input
// reaches that channel.
bool PathSettings::Unstable(int input, int output) const {
    if (output < 1 || output > kOutputCount) return false;
    for (const PathOutputWord& w : outputs[At(output)])
        if (w.dapChannel != 0 && w.gain != 0 && InputToChannel(input, w.dapChannel) != 0.0 &&
            channels[At(w.dapChannel)].unstable)
            return true;
    return false;
}

PathSettings ReadPathSettings(const TConfigDataUnit& image, double sampleRateHz) {
    PathSettings s;
    s.sampleRateHz = sampleRateHz;
    s.highRate = sampleRateHz > kHighRateLimitHz;
    const TMixers mixers(image);
    // Route gains are held as 5.23 words, like the input gains, so later sums use values a
    // register can represent.
    auto route = [&image](int i) { return Word523Nearest(RouteGainIn(image, i)); };
    const bool loudnessOn = LoudnessOnIn(image);
    const Word523 masterVolume =
        Word523Nearest(TVolume::StepGain(VolumeStepOf(image, kMasterVolumeSubaddress)));

    for (int n = 1; n <= kMixerChannelCount; ++n) {
        PathChannel& ch = s.channels[At(n)];
        ch.exists = ChannelExists(n, s.highRate);
        // A channel dropped at high rates keeps its initial input words; its other settings are
        // still read below.
        if (ch.exists)
            for (int k = 1; k <= kInputMixerWordCount; ++k)
                ch.inputWords[At(k)] = Word523Nearest(mixers.InputGain(n, k));

        // The bass-management routing as the panel draws it (see SignalPath.h).
        if (n == kMainLeftChannel || n == kMainRightChannel) {
            // Both mains share the same two route gains, whereas the sub has a separate gain for
            // each main.
            ch.taps = {{kCentreChannel, route(kRouteCentreToMains)},
                       {kSubChannel, route(kRouteSubToMains)}};
        } else if (n == kSubChannel) {
            ch.taps = {{kMainLeftChannel, route(kRouteMainLeftToSub)},
                       {kMainRightChannel, route(kRouteMainRightToSub)}};
        }
        // The sub gets both taps and a split; the centre channel has a split but no taps here.
        if (n == kCentreChannel || n == kSubChannel) {
            ch.splitCount = kSplitBiquadCount;
            ch.splitThrough =
                route(n == kCentreChannel ? kRouteCentreThroughSplit : kRouteSubThroughSplit);
            ch.splitAround =
                route(n == kCentreChannel ? kRouteCentreAroundSplit : kRouteSubAroundSplit);
        }

        for (int q = 1; q <= kBiquadsPerChannel; ++q) {
            SectionBytes bytes{};
            // BiquadSubaddress counts channels and biquads from 0, hence the two subtractions.
            const RegisterBytes reg = image.GetRegister(TEQ::BiquadSubaddress(n - 1, q - 1));
            std::copy_n(reg.begin(), bytes.size(), bytes.begin());
            ch.biquads[At(q)] = ReadBackSection(bytes);
            // The flag accumulates over the channel's biquads, so a later stable one does not
            // clear it.
            ch.unstable |= IsUnstableBiquad(ch.biquads[At(q)]);
            BiquadWords& w = ch.biquadWords[At(q)];
            // Five consecutive four-byte words, b0 at offset 0 to a2 at offset 16, kept as
            // integers beside the converted section.
            w.b0 = Word523Integer(bytes.data());
            w.b1 = Word523Integer(bytes.data() + 4);
            w.b2 = Word523Integer(bytes.data() + 8);
            w.a1 = Word523Integer(bytes.data() + 12);
            w.a2 = Word523Integer(bytes.data() + 16);
        }

        const int toneSub = TTone::BypassSubaddress(n);
        ReadWordPair(image, toneSub, ch.toneAround, ch.toneThrough);
        if (ch.toneThrough != 0) AddOnce(ch.notModelled, Named(ChannelName(n) + " tone", toneSub));
        // The text is the same for each channel, so NotModelled lists it once even when an output
        // draws on several channels.
        if (loudnessOn)
            AddOnce(ch.notModelled, Named("loudness of every DAP channel", kLoudnessGSubaddress));
        const int drcSub = DrcPathGainSubaddress(n);
        ReadWordPair(image, drcSub, ch.drcDirect, ch.drcCompressed);
        if (ch.drcCompressed != 0)
            AddOnce(ch.notModelled, Named(ChannelName(n) + " compressor", drcSub));
        // Volumes are kept twice: as the unrounded gain that ScalarGain multiplies, and as the
        // nearest 5.23 word.
        ch.channelVolume = TVolume::StepGain(VolumeStepOf(image, TVolume::ChannelSubaddress(n)));
        ch.masterVolume = TVolume::StepGain(VolumeStepOf(image, kMasterVolumeSubaddress));
        ch.channelVolumeWord = Word523Nearest(ch.channelVolume);
        ch.masterVolumeWord = masterVolume;
        ch.muted = ChannelMutedIn(image, n);
    }

    for (int p = 1; p <= kOutputCount; ++p) {
        const OutputMapping& m = kOutputMappings[At(p)];
        for (const OutputWordRoute& r : mixers.OutputRoutes(p)) {
            // Words selecting channel 0 are stored too, so the queries must skip them; one with
            // gain leaves a note on the output instead.
            s.outputs[At(p)].push_back({r.dapChannel, Word523Nearest(r.gain)});
            if (r.dapChannel == 0 && r.gain != 0.0)
                AddOnce(s.outputNotes[At(p)], Named(std::string("PWM output ") + m.letter +
                                                        " word selecting no DAP channel",
                                                    m.subaddress));
        }
    }
    return s;
}

// The match is case-sensitive. An unknown letter gives 0, which InputToChannel treats as out of
// range and answers with 0.0.
int PathInputOfLetter(char letter) {
    for (std::size_t i = 0; i < kInputLetters.size(); ++i)
        if (kInputLetters[i] == letter) return static_cast<int>(i) + 1;
    return 0;
}

// Here too 0 means no match, and NotModelled and Unstable reject it as an output number.
int PathOutputOfLetter(char letter) {
    for (std::size_t i = 0; i < kOutputMappings.size(); ++i)
        if (kOutputMappings[i].letter == letter) return static_cast<int>(i) + 1;
    return 0;
}

// Reverse of PathInputOfLetter; a number out of range gives '?' rather than an index past the
// table.
char PathInputLetter(int input) {
    return input >= 1 && input <= kInputMixerWordCount ? kInputLetters[At(input)] : '?';
}

char PathOutputLetter(int output) {
    return output >= 1 && output <= kOutputCount ? kOutputMappings[At(output)].letter : '?';
}

}  // namespace vqm
