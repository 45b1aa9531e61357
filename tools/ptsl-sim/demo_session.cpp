/*
 * Builds a complete demo session in a folder: it synthesises dialogue, effects and music, writes
 * each channel as a mono WAV file and describes the result in session.json.
 * generate_demo_session() drives a DemoBuilder, which appends tracks, clips and files to one JSON
 * document and saves it at the end. Synth computes the sounds, and speak() obtains speech from
 * external programs or falls back to Synth. Positions and lengths are in samples at 48 kHz. A
 * track must be added before its clips, because clip() attaches to the last track.
 */
#include "demo_session.h"

#include "session_model.h"

#include <QDateTime>
#include <QProcess>
#include <QStringList>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

namespace mql::sim {

namespace fs = std::filesystem;

namespace {

// Speech is converted to this rate and files are written at it, so one sample count serves for
// audio lengths and for timeline positions.
constexpr int SR = 48000;
constexpr double PI = 3.14159265358979323846;
using Signal = std::vector<float>;

// Rounds to the nearest sample: 3.2 s gives 153600. Plain truncation could lose a sample when the
// product falls just below a whole number.
std::int64_t secs(double s) { return static_cast<std::int64_t>(std::llround(s * SR)); }

// Starts a program with an argument vector (never through a shell), quietly,
// and waits for it. True when it exited with status 0.
bool run_program(const std::vector<std::string>& args) {
    QProcess p;
    QStringList rest;
    for (std::size_t i = 1; i < args.size(); ++i) rest << QString::fromStdString(args[i]);
    // The null device keeps the child from waiting for terminal input and discards what it prints.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QString::fromStdString(args.at(0)), rest);
    // Also the way out when the program isn't installed. After a successful start there is no time
    // limit, as -1 waits until the program ends.
    if (!p.waitForStarted(10000)) return false;
    if (!p.waitForFinished(-1)) return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Returns an empty signal when the file can't be opened, which speak() takes as a sign to use the
// fallback.
Signal read_mono(const fs::path& file) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.string().c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    Signal mono(static_cast<std::size_t>(info.frames));
    // Samples are interleaved, so channel 0 of frame i is at i * channels; other channels are
    // dropped.
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = frames[i * static_cast<std::size_t>(info.channels)];
    return mono;
}

// Makes every sound from one random generator. Each noise() call moves it on, so the samples
// depend on the seed and on the order and length of all earlier sounds; adding a sound in the
// middle changes the noise in those after it.
class Synth {
public:
    explicit Synth(unsigned seed) : rng_(seed) {}
    float noise() { return dist_(rng_); }

    // Quiet room tone: low-passed noise with a little hum.
    Signal room_tone(double seconds, float level) {
        Signal s(static_cast<std::size_t>(secs(seconds)));
        float lp = 0, lp2 = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // A one-pole low-pass: each sample moves lp 5 % of the way towards new noise, a cutoff
            // of roughly 380 Hz at this rate. The factor 0.3 below lets more of the highs through.
            lp += 0.05f * (noise() - lp);
            lp2 += 0.3f * (noise() - lp2);
            const double t = static_cast<double>(i) / SR;
            s[i] = level * (3.0f * lp + 0.3f * lp2 + 0.15f * static_cast<float>(std::sin(2 * PI * 60 * t)));
        }
        return s;
    }

    Signal door_slam() {
        Signal s(static_cast<std::size_t>(secs(0.9)));
        float lp = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / SR;
            lp += 0.2f * (noise() - lp);
            // The phase (70 - 30t)t makes the pitch fall as 70 - 60t, from 70 Hz at the start to
            // 16 Hz at 0.9 s, while the exponential fades it out.
            const double thump = std::sin(2 * PI * (70 - 30 * t) * t) * std::exp(-t * 9);
            const double crack = lp * std::exp(-t * 30) * 2.5;
            // Sets in 80 ms after the impact, with a slower decay than the crack.
            const double rattle = t > 0.08 ? lp * 0.3 * std::exp(-(t - 0.08) * 12) : 0.0;
            s[i] = static_cast<float>(0.6 * thump + 0.5 * crack + rattle);
        }
        return s;
    }

    Signal footsteps(double seconds) {
        Signal s(static_cast<std::size_t>(secs(seconds)));
        float lp = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / SR;
            // Time since the last step began. Each step sounds for the first 0.12 s of its 0.52 s,
            // so 3 seconds hold six steps, the last at 2.6 s.
            const double step = std::fmod(t, 0.52);
            lp += 0.45f * (noise() - lp);
            const double crunch = step < 0.12 ? lp * std::exp(-step * 28) * (0.7 + 0.3 * std::sin(t * 91)) : 0.0;
            s[i] = static_cast<float>(0.45 * crunch);
        }
        return s;
    }

    Signal car_pass(double seconds) {
        Signal s(static_cast<std::size_t>(secs(seconds)));
        float lp = 0;
        double phase = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / SR;
            // Distance from the closest point, which is the middle of the sound. For 4 s, x runs
            // from -2.5 to 2.5, so env rises from about 0.14 to 1 and falls back.
            const double x = (t - seconds / 2) / (seconds / 5);
            const double env = 1.0 / (1.0 + x * x);
            const double pitch = 95 * (1.0 - 0.12 * std::tanh(x));  // falls as it passes
            // The phase is summed sample by sample because the pitch changes. Using pitch * t in
            // the sine would let each small change shift the whole phase and distort the tone.
            phase += 2 * PI * pitch / SR;
            lp += 0.08f * (noise() - lp);
            s[i] = static_cast<float>(env * (0.35 * std::sin(phase) + 0.12 * std::sin(2 * phase) + 1.2 * lp));
        }
        return s;
    }

    // Six channels (L C R Ls Rs LFE) of a slow chord progression with a melody.
    std::vector<Signal> music_51(double seconds) {
        const std::size_t n = static_cast<std::size_t>(secs(seconds));
        std::vector<Signal> ch(6, Signal(n, 0.0f));
        // One chord per 2.5 s bar, so the four repeat every 10 s. The 16 melody notes last 0.625 s
        // each and fill the same 10 s, which keeps both in step when they repeat.
        const double chords[4][3] = {{220.0, 261.63, 329.63}, {174.61, 220.0, 261.63},
                                     {196.0, 246.94, 293.66}, {164.81, 207.65, 246.94}};
        const double roots[4] = {55.0, 43.65, 49.0, 41.2};
        const double melody[16] = {659.25, 587.33, 523.25, 493.88, 523.25, 440.0, 392.0, 440.0,
                                   493.88, 523.25, 587.33, 523.25, 493.88, 415.3, 440.0, 440.0};
        const double bar = 2.5;
        double mel_phase = 0;
        float amb_l = 0, amb_r = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / SR;
            const int c = static_cast<int>(t / bar) % 4;
            const double tb = std::fmod(t, bar);
            const double swell = std::min(1.0, tb / 0.4) * (0.75 + 0.25 * std::cos(2 * PI * tb / bar));
            double left = 0, right = 0;
            for (int k = 0; k < 3; ++k) {
                const double f = chords[c][k];
                // The slight detuning by 1.002 and 1.003 makes left and right differ and beat
                // against each other, instead of being two copies of one signal.
                left += std::sin(2 * PI * f * t) + 0.3 * std::sin(2 * PI * 2 * f * 1.002 * t);
                right += std::sin(2 * PI * f * 1.003 * t) + 0.3 * std::sin(2 * PI * 2 * f * t);
            }
            const int note = static_cast<int>(t / (bar / 4)) % 16;
            const double tn = std::fmod(t, bar / 4);
            // Adds a vibrato of 0.4 % at 5.5 Hz; the phase is accumulated so that it stays
            // continuous from note to note.
            mel_phase += 2 * PI * melody[note] * (1.0 + 0.004 * std::sin(2 * PI * 5.5 * t)) / SR;
            const double mel = std::sin(mel_phase) * std::min(1.0, tn / 0.05) * std::exp(-tn * 1.6);
            amb_l += 0.01f * (noise() - amb_l);
            amb_r += 0.01f * (noise() - amb_r);
            // The index here decides which channel file each signal goes to, so the order has to
            // match the suffixes of the "5.1" layout. The melody is in the centre alone, and the
            // surrounds get the chords at a lower level plus slow noise.
            ch[0][i] = static_cast<float>(0.07 * swell * left);
            ch[1][i] = static_cast<float>(0.16 * mel);
            ch[2][i] = static_cast<float>(0.07 * swell * right);
            ch[3][i] = static_cast<float>(0.04 * swell * left * 0.5 + 0.6 * amb_l);
            ch[4][i] = static_cast<float>(0.04 * swell * right * 0.5 + 0.6 * amb_r);
            ch[5][i] = static_cast<float>(0.25 * swell * std::sin(2 * PI * roots[c] * t));
        }
        return ch;
    }

    // Stand-in for speech when the speech synthesiser is unavailable: voiced
    // syllables with a wandering pitch.
    Signal babble(double seconds) {
        Signal s(static_cast<std::size_t>(secs(seconds)));
        double phase = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / SR;
            const double syl = std::fmod(t, 0.22) / 0.22;
            // One sine hump per 0.22 s syllable, starting and ending at zero. The second factor
            // adds pauses: 1.4 s of sound, then 0.3 s of silence.
            const double env = std::sin(PI * syl) * (std::fmod(t, 1.7) < 1.4 ? 1.0 : 0.0);
            phase += 2 * PI * (120 + 25 * std::sin(2 * PI * 0.7 * t)) / SR;
            double v = 0;
            // Eleven harmonics with level 1/h; the third and sixth are raised to give the buzz a
            // vowel-like colour.
            for (int h = 1; h < 12; ++h) v += std::sin(h * phase) / h * (h == 3 || h == 6 ? 1.8 : 1.0);
            s[i] = static_cast<float>(0.2 * env * v);
        }
        return s;
    }

private:
    std::mt19937 rng_;
    std::uniform_real_distribution<float> dist_{-1.0f, 1.0f};
};

// How one speaker sounds; speed and pitch are handed to the synthesiser as its -s and -p options.
struct Voice {
    std::string name;  // espeak-ng voice with variant
    int speed;
    int pitch;
};

// Speech from the synthesiser, at 48 kHz, with a little air before and after.
Signal speak(const std::string& text, const Voice& voice, const fs::path& scratch, Synth& synth, bool& synthesised) {
    // Both names are reused by every call, so two calls must not share a scratch folder at the
    // same time.
    const fs::path raw = scratch / "speech.wav";
    const fs::path wide = scratch / "speech48.wav";
    Signal speech;
    // The result is read only if both programs succeed, so a file left from an earlier line can't
    // be taken for this one. The second step converts to the mono 48 kHz that the rest of the code
    // expects.
    if (run_program({"espeak-ng", "-v", voice.name, "-s", std::to_string(voice.speed), "-p",
                     std::to_string(voice.pitch), "-w", raw.string(), text}) &&
        run_program({"sox", raw.string(), "-r", "48000", "-b", "24", "-c", "1", wide.string()})) {
        speech = read_mono(wide);
    }
    synthesised = !speech.empty();
    // The fallback lasts 0.06 s per byte of text: "Keep your voice down." has 21, giving 1.26 s.
    if (speech.empty()) speech = synth.babble(0.06 * static_cast<double>(text.size()));
    float peak = 0;
    for (float v : speech) peak = std::max(peak, std::abs(v));
    // Brings the loudest sample to 0.5, so all lines have the same peak. A silent signal keeps a
    // gain of 1, which avoids dividing by zero.
    const float gain = peak > 0 ? 0.5f / peak : 1.0f;
    Signal out = synth.room_tone(0.25, 0.002f);
    // Very faint noise under the words, so the background doesn't drop to nothing between the
    // lead-in and the tail.
    for (float v : speech) out.push_back(v * gain + 0.002f * synth.noise() * 0.3f);
    const Signal tail = synth.room_tone(0.35, 0.002f);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Applies linear ramps in place: with 0.1 s in, sample 2400 of 4800 is scaled by 0.5. A length of
// 0 skips its loop, and with it the division, and the size tests cover signals shorter than the
// fade.
void fade(Signal& s, double in_s, double out_s) {
    const std::size_t in = static_cast<std::size_t>(secs(in_s));
    const std::size_t out = static_cast<std::size_t>(secs(out_s));
    for (std::size_t i = 0; i < in && i < s.size(); ++i) s[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (std::size_t i = 0; i < out && i < s.size(); ++i)
        s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

// Fills a fixed-size header field: shorter text is padded with zeros, longer text is cut. Text
// that fills the field has no terminator.
void copy_text(char* dst, std::size_t size, const std::string& src) {
    std::memset(dst, 0, size);
    std::memcpy(dst, src.data(), std::min(size, src.size()));
}

// One mono 48 kHz 24-bit broadcast-wave file.
void write_bwf(const fs::path& file, const Signal& samples, const std::string& description,
               std::uint64_t time_reference) {
    SF_INFO info{};
    info.samplerate = SR;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* f = sf_open(file.string().c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + file.string() + ": " + sf_strerror(nullptr));
    SF_BROADCAST_INFO bext;
    std::memset(&bext, 0, sizeof bext);
    copy_text(bext.description, sizeof bext.description, description);
    copy_text(bext.originator, sizeof bext.originator, "ptsl-sim-demo");
    copy_text(bext.originator_reference, sizeof bext.originator_reference,
              "MQLDEMO" + std::to_string(std::hash<std::string>{}(file.filename().string()) % 1000000000));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Copies exactly 10 and 8 characters, without a terminator, because the date and time fields
    // have just that width.
    std::memcpy(bext.origination_date, now.toString(QStringLiteral("yyyy-MM-dd")).toLatin1().constData(), 10);
    std::memcpy(bext.origination_time, now.toString(QStringLiteral("HH:mm:ss")).toLatin1().constData(), 8);
    // The 64-bit sample position is stored as two 32-bit halves.
    bext.time_reference_low = static_cast<unsigned>(time_reference & 0xFFFFFFFFu);
    bext.time_reference_high = static_cast<unsigned>(time_reference >> 32);
    bext.version = 1;
    const std::string history = "A=PCM,F=48000,W=24,M=mono,T=ptsl-sim-demo\r\n";
    copy_text(bext.coding_history, sizeof bext.coding_history, history);
    bext.coding_history_size = static_cast<unsigned>(history.size());
    // Must come before the first samples are written, because libsndfile places this chunk ahead
    // of the audio data.
    if (sf_command(f, SFC_SET_BROADCAST_INFO, &bext, sizeof bext) != SF_TRUE) {
        sf_close(f);
        throw std::runtime_error("cannot add broadcast information to " + file.string());
    }
    Signal clipped(samples);
    // Limits peaks to just under full scale; the synthesised sounds aren't normalised and could go
    // beyond it.
    for (float& v : clipped) v = std::clamp(v, -0.98f, 0.98f);
    sf_writef_float(f, clipped.data(), static_cast<sf_count_t>(clipped.size()));
    // Closing finishes the file header, so a failure here means an incomplete file and is reported
    // like a failed open.
    if (sf_close(f) != 0) throw std::runtime_error("cannot finish " + file.string());
}

// Collects the session document while writing the audio it refers to. Use track(), then clip() for
// that track, and save() once at the end; file() can also be called alone for audio that no clip
// uses.
class DemoBuilder {
public:
    explicit DemoBuilder(const fs::path& dir) : dir_(dir), audio_(dir / "Audio Files"), synth_(20261215) {
        // Creates missing parent folders too, so the target folder need not exist beforehand.
        fs::create_directories(audio_);
        scratch_ = dir / ".demo-scratch";
        fs::create_directories(scratch_);
        // Session start 01:00:00:00 at 23.976 fps: 86400 frames of 1001/24000 s.
        tc_start_ = 86400LL * 1001 * SR / 24000;
        doc_["session_name"] = "Harbour Lights 104 R2";
        doc_["sample_rate"] = SR;
        doc_["bit_depth"] = 24;
        doc_["timecode_format"] = "23.976 Frame";
        doc_["start_timecode"] = "01:00:00:00";
        doc_["files"] = ojson::array();
        doc_["tracks"] = ojson::array();
    }
    ~DemoBuilder() {
        // Runs on success and when generation throws halfway. The error code variant is needed
        // because an exception from a destructor would end the program.
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }

    // Adds an empty track, which becomes the target of the clip() calls that follow. Empty
    // comments are left out of the document.
    void track(const std::string& name, const std::string& layout, bool selected, const std::string& comments = "") {
        ojson t;
        t["name"] = name;
        t["layout"] = layout;
        t["selected"] = selected;
        if (!comments.empty()) t["comments"] = comments;
        t["clips"] = ojson::array();
        doc_["tracks"].push_back(std::move(t));
    }

    // Writes the channel files of a clip and places it on the last track; returns its end.
    std::int64_t clip(const std::string& name, std::int64_t start, std::vector<Signal> channels, double fade_in = 0,
                      double fade_out = 0) {
        const std::string layout = doc_["tracks"].back()["layout"];
        // Channels and suffixes are paired by index, so the caller must pass one signal per
        // channel, in the order of the track's layout.
        const auto suffixes = layout_channels(layout);
        ojson ids = ojson::array();
        std::size_t frames = 0;
        for (std::size_t ch = 0; ch < channels.size(); ++ch) {
            // Works on this function's own copy of the signals. The ramp is part of the written
            // audio, and its length is also recorded with the clip further down.
            fade(channels[ch], fade_in, fade_out);
            const std::string stem = suffixes[ch].empty() ? name : name + "." + suffixes[ch];
            // The time stamp is the session start plus the clip position: at 3.2 s, 172972800 +
            // 153600 = 173126400.
            ids.push_back(file(stem, channels[ch], tc_start_ + static_cast<std::uint64_t>(start)));
            frames = std::max(frames, channels[ch].size());
        }
        ojson c;
        c["name"] = name;
        c["start"] = start;
        // The end is one past the last sample and follows the longest channel.
        c["end"] = start + static_cast<std::int64_t>(frames);
        c["files"] = std::move(ids);
        if (fade_in > 0) c["fade_in"] = secs(fade_in);
        if (fade_out > 0) c["fade_out"] = secs(fade_out);
        doc_["tracks"].back()["clips"].push_back(std::move(c));
        return start + static_cast<std::int64_t>(frames);
    }

    // A file of the session; `stem` may already end in ".wav".
    std::string file(const std::string& stem, const Signal& samples, std::uint64_t time_reference) {
        // A name like "Scene 12.wav" is kept as it is and doesn't become "Scene 12.wav.wav".
        const std::string file_name = stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".wav") == 0 ? stem : stem + ".wav";
        write_bwf(audio_ / file_name, samples, stem, time_reference);
        ++file_count_;
        char id[48];
        // Ids are built from the running count, so the same order of calls gives the same ids in
        // each run. The first is a1f00001-7d3c-4e52-9b1a-000004815163.
        std::snprintf(id, sizeof id, "a1f0%04d-7d3c-4e52-9b1a-%012d", file_count_, 4815162 + file_count_);
        ojson f;
        f["id"] = id;
        f["path"] = "Audio Files/" + file_name;
        doc_["files"].push_back(std::move(f));
        return id;
    }

    Signal say(const std::string& text, const Voice& v) {
        bool synthesised = false;
        Signal s = speak(text, v, scratch_, synth_, synthesised);
        // The flag is never reset, so a single line that fell back is enough for the notice at the
        // end.
        if (!synthesised) speech_missing_ = true;
        return s;
    }

    Synth& synth() { return synth_; }
    std::int64_t tc_start() const { return tc_start_; }
    bool speech_missing() const { return speech_missing_; }

    void save(const fs::path& file) {
        session_from_json(doc_, file);  // the demo must be a valid session
        std::string error;
        if (!write_file_atomically(file, doc_.dump(2) + "\n", &error)) throw std::runtime_error(error);
    }

private:
    fs::path dir_, audio_, scratch_;
    Synth synth_;
    ojson doc_;
    // Session start in samples: 86400 frames last 3603.6 s at this frame rate, which makes
    // 172972800, not the 172800000 of an exact hour.
    std::int64_t tc_start_ = 0;
    int file_count_ = 0;
    bool speech_missing_ = false;
};

} // namespace

// Returns false with the reason in *error when an exception stops the work; error may be null.
// Files already written then stay in the folder.
bool generate_demo_session(const fs::path& dir, std::string* error) {
    try {
        DemoBuilder b(dir);
        Synth& syn = b.synth();
        const Voice mara{"en-gb+f3", 150, 55};
        const Voice tom{"en-us+m3", 165, 40};
        const Voice slate{"en-us+m1", 175, 50};

        b.track("DX 1", "Mono", true, "Production dialogue, lav");
        b.clip("Dx_01", secs(1.0), {b.say("We should have left the harbour an hour ago.", mara)});
        // The end is kept because the length of spoken lines isn't known in advance. The next clip
        // starts 0.25 s, or 12000 samples, before it, so the two overlap whatever the speech
        // lasts.
        const std::int64_t dx02_end = b.clip("Dx_02", secs(4.5), {b.say("I know. The fog came in faster than anyone expected.", tom)});
        // Overlapping neighbours make a crossfade.
        b.clip("Dx_03", dx02_end - secs(0.25), {b.say("Then we wait for the lighthouse.", mara)});
        // A clip name with an extension, which exercises the check in file(); it also has a short
        // fade-in.
        b.clip("Scene 12.wav", secs(15.0), {b.say("Scene twelve, take three. Keep rolling.", slate)}, 0.1);

        b.track("DX 2", "Mono", true);
        b.clip("ADR_Line 5", secs(11.0), {b.say("Keep your voice down.", tom)});
        b.clip("Dx_06", secs(21.5), {b.say("Nobody is coming for us tonight.", mara)});

        b.track("Boom", "Stereo", true, "Boom, M/S decoded");
        {
            Signal left = b.say("Listen. Do you hear the bell?", tom);
            Signal right(left.size());
            // The right channel is the left one 14 samples (about 0.3 ms) later and at 0.8 of its
            // level, giving a little stereo width. The first 14 samples have no source and stay
            // silent.
            for (std::size_t i = 0; i < left.size(); ++i) right[i] = 0.8f * (i >= 14 ? left[i - 14] : 0.0f);
            b.clip("Dx_04", secs(12.5), {left, right});
            Signal l2 = b.say("It is the old signal from the pier.", mara);
            Signal r2(l2.size());
            for (std::size_t i = 0; i < l2.size(); ++i) r2[i] = 0.85f * (i >= 9 ? l2[i - 9] : 0.0f);
            b.clip("Dx_05", secs(17.5), {l2, r2});
        }

        b.track("FX 1", "Mono", true, "Hard effects");
        b.clip("Door Slam", secs(3.2), {syn.door_slam()});
        b.clip("Footsteps_Gravel", secs(6.0), {syn.footsteps(3.0)}, 0, 0.5);
        b.clip("Car Pass By", secs(19.0), {syn.car_pass(4.0)}, 0.75, 1.0);

        b.track("AMB", "Mono", true, "Backgrounds");
        b.clip("Room Tone", 0, {syn.room_tone(26.0, 0.01f)}, 0.5, 1.5);

        // Stays without clips, so the demo also contains an empty track.
        b.track("VO", "Mono", true, "Narration, not recorded yet");

        b.track("Music Stem", "5.1", true, "Score 2M1 from composer");
        b.clip("Score_2M1", secs(2.0), syn.music_51(20.0), 1.0, 2.0);

        // The one track that is not selected, which makes an export of selected tracks differ from
        // one of all tracks.
        b.track("Guide", "Mono", false, "Guide mix from picture");
        b.clip("Guide_Mix_R2", 0, {b.say("Guide track, reel two. For reference only.", slate)});

        // In the session but not on the timeline.
        b.file("Wild Line 07", b.say("Wild line seven. Get back in the boat.", tom), static_cast<std::uint64_t>(b.tc_start()));
        // Calls file() without clip(), so the audio is listed in the document but no track refers
        // to it. Its time stamp is the session start.
        b.file("Dx_02 Alt Take", b.say("I know. The fog rolled in faster than we expected.", tom),
               static_cast<std::uint64_t>(b.tc_start()));
        b.file("Room Tone 2", syn.room_tone(5.0, 0.01f), static_cast<std::uint64_t>(b.tc_start()));

        // Comes after everything else, since the document is written as it stands at this moment.
        b.save(dir / "session.json");
        // A notice, not a failure: the function still returns true. Callers must judge success by
        // the return value and not by whether *error has text.
        if (b.speech_missing() && error) *error = "espeak-ng or sox unavailable: dialogue is synthetic babble";
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

} // namespace mql::sim
