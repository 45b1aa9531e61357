// Real and synthetic audio through the whole library: synthesised speech is
// classified mostly as speech after the warm-up; music-like signals, noise
// and tones mostly as other. The stump table is fixed; these tests only
// check that the pipeline as a whole behaves, and print what they see.
#include "voxa_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace mql::voxa_test;
namespace fs = std::filesystem;

namespace {

// The text is pasted between double quotes in a shell command, so it must hold no double quote,
// dollar sign, backquote or backslash. It must also be long enough to speak for over ten seconds,
// which the speech test asserts.
const char* kText =
    "The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore, "
    "and the shells she sells are surely sea shells. Peter Piper picked a peck of pickled peppers. "
    "How much wood would a woodchuck chuck if a woodchuck could chuck wood? "
    "We will meet at the station at half past nine, unless the train is late again. "
    "Please remember to bring the documents, the keys, and the small blue notebook. "
    "It was the best of times, it was the worst of times, it was the age of wisdom.";

// The shell itself looks the program up, and exit status 0 means found. The name goes in unquoted,
// so pass plain program names only.
bool have(const char* program) {
    const std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// An empty path means no folder could be made after 100 tries, so callers check it before use.
// Only a folder this object created is stored, so the recursive removal never touches one that
// already existed.
struct TempDir {
    fs::path path;
    TempDir() {
        std::random_device seed;
        for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("voxa-audio-" + std::to_string(seed()));
            std::error_code ec;
            if (fs::create_directory(candidate, ec)) path = candidate; // false: it exists (or cannot be made)
        }
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Speech from espeak-ng at the given rate, as float32 samples.
std::vector<float> synthesised_speech(const fs::path& dir, uint32_t rate) {
    // The spoken file is independent of the rate and is reused within a folder, while the raw file
    // carries the rate in its name. Failure of either tool gives an empty vector, which the
    // caller's length check turns into a test failure.
    const fs::path wav = dir / "speech.wav", raw = dir / ("speech" + std::to_string(rate) + ".f32");
    if (!fs::exists(wav)) {
        const std::string say = "espeak-ng -v en-us -w '" + wav.string() + "' \"" + kText + "\" >/dev/null 2>&1";
        if (std::system(say.c_str()) != 0) return {};
    }
    // The format options stand after the input name, so they apply to the output: resampled, mono,
    // headerless 32-bit floats that can be read straight into the vector at 4 bytes a sample.
    const std::string conv = "sox '" + wav.string() + "' -r " + std::to_string(rate) +
                             " -c 1 -e floating-point -b 32 -t raw '" + raw.string() + "' >/dev/null 2>&1";
    if (std::system(conv.c_str()) != 0) return {};
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> x(fs::file_size(raw) / 4);
    in.read(reinterpret_cast<char*>(x.data()), static_cast<std::streamsize>(x.size() * 4));
    return x;
}

// Gives one return value per call. Ten seconds at 48000 are 480000 samples, so 25 calls of 19200;
// a last shorter piece is passed at its real length. The init check is EXPECT because ASSERT
// cannot be used in a function that returns a value.
std::vector<int> classify(uint32_t rate, const std::vector<float>& x) {
    Instance inst(rate, 19200);
    EXPECT_EQ(inst.init(), 0);
    std::vector<int> r;
    for (size_t i = 0; i < x.size(); i += 19200)
        r.push_back(inst.process(x.data() + i, static_cast<uint32_t>(std::min<size_t>(19200, x.size() - i))));
    return r;
}

void report(const std::string& what, double fraction) {
    std::printf("[voxa] %-28s speech fraction %.3f\n", what.c_str(), fraction);
    ::testing::Test::RecordProperty(what, std::to_string(fraction));
}

class Speech : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Speech, SynthesisedSpeechIsMostlySpeech) {
    if (!have("espeak-ng") || !have("sox")) GTEST_SKIP() << "espeak-ng and sox are needed";
    const uint32_t rate = GetParam();
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const auto x = synthesised_speech(dir.path, rate);
    // More than ten seconds are required, for example over 480000 samples at 48000, so a failed or
    // cut-short synthesis stops here.
    ASSERT_GT(x.size(), static_cast<size_t>(rate) * 10);
    const auto r = classify(rate, x);
    const double f = speech_fraction(r);
    report("speech@" + std::to_string(rate), f);
    // speech_fraction returns 0.0 when no decision was made, so a run that never leaves the
    // warm-up fails too.
    EXPECT_GT(f, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Rates, Speech, ::testing::Values(48000u, 44100u, 32000u));

// A few bars of synthetic music: chords of harmonic notes with plucked
// envelopes on every beat and a steady bass.
std::vector<float> music_like(uint32_t rate, double seconds) {
    const size_t n = static_cast<size_t>(rate * seconds);
    std::vector<float> x(n, 0.0f);
    const double chords[4][3] = {{261.63, 329.63, 392.00}, {220.00, 261.63, 329.63},
                                 {174.61, 220.00, 261.63}, {196.00, 246.94, 293.66}};
    const double beat = 0.5;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // A bar is four beats of 0.5 s, so the chords change every 2 s and repeat after 8 s: t = 9
        // gives 4, then 4 % 4 = 0, the first chord again.
        const int bar = static_cast<int>(t / (4 * beat)) % 4;
        const double in_beat = std::fmod(t, beat);
        // Falls from 1.0 at the start of a beat to about 0.29 at its end, then jumps back.
        const double env = 0.25 + 0.75 * std::exp(-in_beat * 6.0);
        double v = 0.0;
        for (double f : chords[bar])
            for (int h = 1; h <= 5; ++h) v += std::sin(2.0 * kPi * f * h * t) / (h * h);
        v += 0.8 * std::sin(2.0 * kPi * chords[bar][0] / 2.0 * t);
        // The factor keeps the sum well inside full scale: three notes of at most 1.464 each plus
        // 0.8 of bass make 5.19, times 0.08 about 0.42.
        x[i] = static_cast<float>(0.08 * env * v);
    }
    return x;
}

struct OtherCase {
    const char* name;
    uint32_t rate;
    int kind;  // 0 music, 1 white noise, 2 steady tone, 3 sweep
};

class Other : public ::testing::TestWithParam<OtherCase> {};

TEST_P(Other, NonSpeechIsMostlyOther) {
    const auto c = GetParam();
    const double seconds = 30.0;
    std::vector<float> x;
    switch (c.kind) {
    case 0: x = music_like(c.rate, seconds); break;
    case 1: x = white_noise(static_cast<size_t>(c.rate * seconds), 0.1f, 77); break;
    case 2: x = sine(static_cast<size_t>(c.rate * seconds), 1000.0, c.rate, 0.25); break;
    default: {
        x.resize(static_cast<size_t>(c.rate * seconds));
        double phase = 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            // Rises exponentially from 100 Hz towards 6000 Hz, passing about 775 Hz halfway.
            const double f = 100.0 * std::pow(60.0, static_cast<double>(i) / x.size());
            // The phase is summed step by step because the frequency changes with each sample;
            // multiplying the current frequency by the time would sweep at the wrong speed.
            phase += 2.0 * kPi * f / c.rate;
            x[i] = static_cast<float>(0.25 * std::sin(phase));
        }
    }
    }
    const double f = speech_fraction(classify(c.rate, x));
    report(std::string(c.name) + "@" + std::to_string(c.rate), f);
    EXPECT_LT(f, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Signals, Other,
                         ::testing::Values(OtherCase{"music", 48000, 0}, OtherCase{"music", 44100, 0},
                                           OtherCase{"noise", 48000, 1}, OtherCase{"noise", 32000, 1},
                                           OtherCase{"tone", 48000, 2}, OtherCase{"sweep", 48000, 3}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs unique names, so each pair of name and rate may occur once,
                             // as in music_48000.
                             return std::string(info.param.name) + "_" + std::to_string(info.param.rate);
                         });

} // namespace
