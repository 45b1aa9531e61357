/*
 * Measures the loudness of the blocks in which a speech classifier hears speech.
 * measure_dialog_gated_lufs gives each channel a role, from preloaded samples or from files, and
 * feeds a DialogGate. The gate sends the same samples down two paths, classifier instances for
 * speech flags and K-weighting filters for block powers, both cut at the same frame size so that
 * flag k belongs to power k. Its finish averages the powers of the flagged blocks and converts the
 * mean to LUFS. Cases that cannot be measured are settled in the gate's constructor and come back
 * as NaN with a reason.
 */
#include "loudness/voxa_loudness.h"

#include "base/app_paths.h"
#include "loudness/audio_reader.h"
#include "loudness/fft_plans.h"

#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>

namespace mql {

// The first value says whether the classifier listens to the channel, the second is its weight in
// the block power. Ls therefore adds 1.41 times its mean square but is not searched for speech,
// while a weight of 0.0 leaves a channel out of both.
const OrderedMap<std::string, ChannelRole> _CHANNEL_ROLES = {
    {"L", {true, 1.0}},     {"R", {true, 1.0}},     {"C", {true, 1.0}},
    {"Ls", {false, 1.41}},  {"Rs", {false, 1.41}},  {"Lss", {false, 1.41}},
    {"Rss", {false, 1.41}}, {"Lrs", {false, 1.41}}, {"Rrs", {false, 1.41}},
    {"Lts", {false, 1.41}}, {"Rts", {false, 1.41}}, {"LFE", {false, 0.0}},
    {"LFE1", {false, 0.0}}, {"LFE2", {false, 0.0}}, {"Ltf", {false, 0.0}},
    {"Rtf", {false, 0.0}},  {"Ltr", {false, 0.0}},  {"Rtr", {false, 0.0}},
    {"Ltm", {false, 0.0}},  {"Rtm", {false, 0.0}},  {"Tfl", {false, 0.0}},
    {"Tfr", {false, 0.0}},  {"Trl", {false, 0.0}},  {"Trr", {false, 0.0}},
};

// The index in a list is the channel's place in the interleaved frame: the third sample of a frame
// is C in 5.1_smpte but R in 5.1_film.
const OrderedMap<std::string, std::vector<std::string>> _INTERLEAVE_ORDERS = {
    {"stereo", {"L", "R"}},
    {"5.1_smpte", {"L", "R", "C", "LFE", "Ls", "Rs"}},
    {"5.1_film", {"L", "C", "R", "Ls", "Rs", "LFE"}},
    {"7.1_smpte", {"L", "R", "C", "LFE", "Lss", "Rss", "Ls", "Rs"}},
};

// A role outside the table is treated like a front channel: searched for speech and weighted 1.0.
ChannelRole channel_role(const std::string& role) {
    if (const auto* r = _CHANNEL_ROLES.find(role)) return *r;
    return ChannelRole{true, 1.0};
}

// ---------------------------------------------------------------- library binding

namespace {
// One mutex guards both the path override and the table of loaded libraries in _get_lib.
std::mutex& lib_lock() {
    static std::mutex m;
    return m;
}
QString& lib_path_override() {
    static QString p;
    return p;
}
} // namespace

QString libvoxa_file_name() {
#if defined(_WIN32)
    return QStringLiteral("libvoxa.dll");
#elif defined(__APPLE__)
    return QStringLiteral("libvoxa.dylib");
#else
    return QStringLiteral("libvoxa.so");
#endif
}

QString _find_libvoxa() {
    {
        std::lock_guard<std::mutex> lock(lib_lock());
        if (!lib_path_override().isEmpty()) return lib_path_override();
    }
    return _resource_path({libvoxa_file_name()});
}

// Affects later lookups only; an instance made earlier keeps the library it was built with.
void _set_libvoxa_path_for_testing(const QString& path) {
    std::lock_guard<std::mutex> lock(lib_lock());
    lib_path_override() = path;
}

const VoxaLib& _get_lib() {
    // Looked up before locking, as _find_libvoxa locks the same mutex and std::mutex cannot be
    // taken twice by one thread.
    const QString path = _find_libvoxa();
    // One handle per library file for the life of the process; the lock makes
    // two threads arriving together load it once.
    static std::map<QString, VoxaLib> loaded;
    std::lock_guard<std::mutex> lock(lib_lock());
    if (auto it = loaded.find(path); it != loaded.end()) return it->second;
    if (!QFileInfo(path).isFile())
        throw LibraryNotFoundError((libvoxa_file_name() + " not found at " + path).toStdString());
    // RTLD_NOW makes an unresolved function fail here instead of during a measurement, and
    // RTLD_LOCAL keeps the library's symbols out of later lookups. dlopen wants the path as bytes
    // in the file system's encoding.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* err = dlerror();
        throw VoxaError(err ? err : "cannot load " + path.toStdString());
    }
    VoxaLib lib;
    auto bind = [&](const char* name) {
        // Clears an older error, so that the text read after a failed dlsym belongs to this
        // symbol.
        dlerror();
        void* sym = dlsym(handle, name);
        if (!sym) {
            const char* err = dlerror();
            // Copied into a string before dlclose, which may overwrite the text dlerror points to.
            const std::string msg = err ? err : std::string("undefined symbol: ") + name;
            dlclose(handle);
            throw VoxaError(msg);
        }
        return sym;
    };
    lib.query_mem_size = reinterpret_cast<decltype(lib.query_mem_size)>(bind("voxa_query_mem_size"));
    lib.init = reinterpret_cast<decltype(lib.init)>(bind("voxa_init"));
    lib.process = reinterpret_cast<decltype(lib.process)>(bind("voxa_process"));
    return loaded.emplace(path, lib).first->second;
}

// ---------------------------------------------------------------- classifier instance

void _VOXA::FreeDeleter::operator()(void* p) const { std::free(p); }

// A null lib loads the shared library first, so construction can throw its errors. The memory is
// zeroed and then set up by init, where a negative answer means failure.
_VOXA::_VOXA(int sample_rate, const VoxaLib* lib)
    : lib_(lib ? lib : &_get_lib()), rate_(sample_rate), frame_(_FRAME_SIZE, 0.0f) {
    const std::size_t size = lib_->query_mem_size(static_cast<unsigned>(sample_rate), _FRAME_SIZE);
    mem_.reset(std::calloc(size ? size : 1, 1));
    if (!mem_) throw std::bad_alloc();
    if (lib_->init(mem_.get(), size, static_cast<unsigned>(sample_rate), _FRAME_SIZE) < 0)
        throw VoxaError("voxa_init failed");
}

// Bypasses the frame buffer and flags_: the caller gets the raw answer, while the instance's
// memory is still used.
int _VOXA::_process_frame(const float* samples, std::size_t n) {
    if (n >= _FRAME_SIZE) return lib_->process(mem_.get(), samples, _FRAME_SIZE);
    std::vector<float> padded(_FRAME_SIZE, 0.0f);
    std::copy(samples, samples + n, padded.begin());
    return lib_->process(mem_.get(), padded.data(), _FRAME_SIZE);
}

void _VOXA::take(int result) {
    if (result != _INVALID) flags_.push_back(result == _SPEECH);
}

void _VOXA::push(const float* samples, std::size_t n) {
    while (n > 0) {
        if (fill_ == 0 && n >= _FRAME_SIZE) { // whole frames straight from the caller
            take(lib_->process(mem_.get(), samples, _FRAME_SIZE));
            samples += _FRAME_SIZE;
            n -= _FRAME_SIZE;
            continue;
        }
        // Takes no more than the frame still lacks, so fill_ never passes _FRAME_SIZE and the
        // result does not depend on how the signal was split.
        const std::size_t k = std::min<std::size_t>(n, _FRAME_SIZE - fill_);
        std::copy(samples, samples + k, frame_.begin() + static_cast<std::ptrdiff_t>(fill_));
        fill_ += k;
        samples += k;
        n -= k;
        if (fill_ == _FRAME_SIZE) {
            take(lib_->process(mem_.get(), frame_.data(), _FRAME_SIZE));
            fill_ = 0;
        }
    }
}

std::vector<bool> _VOXA::finish(std::size_t frames) {
    if (fill_ > 0) {
        std::fill(frame_.begin() + static_cast<std::ptrdiff_t>(fill_), frame_.end(), 0.0f);
        take(lib_->process(mem_.get(), frame_.data(), _FRAME_SIZE));
        fill_ = 0;
    }
    // Flush the classifier's latency with silence.
    const auto extra = static_cast<std::size_t>(std::ceil(VOXA_LATENCY_S * rate_ / _FRAME_SIZE));
    std::fill(frame_.begin(), frame_.end(), 0.0f);
    for (std::size_t i = 0; i < extra + 1 && flags_.size() < frames; ++i)
        take(lib_->process(mem_.get(), frame_.data(), _FRAME_SIZE));
    std::vector<bool> out = std::move(flags_);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    flags_.clear();
    if (out.size() > frames) out.resize(frames);
    return out;
}

std::vector<bool> _VOXA::classify(const float* audio, std::size_t n) {
    push(audio, n);
    return finish((n + _FRAME_SIZE - 1) / _FRAME_SIZE);
}

// ---------------------------------------------------------------- K-weighting

std::vector<double> _k_weight(const std::vector<double>& audio) {
    if (audio.empty()) return audio;
    const std::size_t n = audio.size();
    // Multiplying spectra convolves in a circle. The 8192 extra zeros give the filter's tail room
    // to fade before it wraps onto the start: the high-pass poles lie near radius 0.995, and 0.995
    // to the power 8192 is practically 0.
    const std::size_t N = n + 8192;
    const std::size_t bins = N / 2 + 1;
    FftwArray<double> buf(N);
    FftwArray<fftw_complex> spec(bins);
    fftw_plan fwd, inv;
    {
        // FFTW's planner is not thread-safe, so making and destroying plans needs the lock;
        // executing them does not.
        std::lock_guard<std::mutex> lock(fftw_planner_lock());
        fwd = fftw_plan_dft_r2c_1d(static_cast<int>(N), buf.data(), spec.data(), FFTW_ESTIMATE);
        inv = fftw_plan_dft_c2r_1d(static_cast<int>(N), spec.data(), buf.data(), FFTW_ESTIMATE);
    }
    std::copy(audio.begin(), audio.end(), buf.data());
    std::fill(buf.data() + n, buf.data() + N, 0.0);
    fftw_execute(fwd);
    using cd = std::complex<double>;
    for (std::size_t k = 0; k < bins; ++k) {
        // z stands for a delay of one sample at bin k, so both fractions are the stages' transfer
        // functions read at that frequency.
        const cd z = std::polar(1.0, -2.0 * M_PI * static_cast<double>(k) / static_cast<double>(N));
        const cd z2 = z * z;
        const cd h1 = (1.53512485958697 + -2.69169618940638 * z + 1.19839281085285 * z2) /
                      (1.0 + -1.69065929318241 * z + 0.73248077421585 * z2);
        const cd h2 = (1.0 + -2.0 * z + 1.0 * z2) / (1.0 + -1.99004745483398 * z + 0.99007225036621 * z2);
        const cd y = cd(spec[k][0], spec[k][1]) * h1 * h2;
        spec[k][0] = y.real();
        spec[k][1] = y.imag();
    }
    fftw_execute(inv);
    {
        std::lock_guard<std::mutex> lock(fftw_planner_lock());
        fftw_destroy_plan(fwd);
        fftw_destroy_plan(inv);
    }
    std::vector<double> out(n);
    // FFTW's inverse is not scaled and returns N times the signal. The padding is dropped here.
    for (std::size_t i = 0; i < n; ++i) out[i] = buf[i] / static_cast<double>(N);
    return out;
}

// ---------------------------------------------------------------- roles

std::optional<std::string> _parse_channel_suffix(const std::string& filename) {
    std::string base = std::filesystem::path(filename).filename().string();
    const auto ext = base.rfind('.');
    if (ext != std::string::npos) base = base.substr(0, ext);
    const auto dot = base.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    const std::string role = base.substr(dot + 1);
    if (_CHANNEL_ROLES.contains(role)) return role;
    return std::nullopt;
}

// ---------------------------------------------------------------- the measurement

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sets the rounding mode itself and puts it back, so the result does not depend on the thread's
// mode: 2.5 gives 2 and 3.5 gives 4.
int round_half_even(double v) {
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(saved);
    return static_cast<int>(r);
}
} // namespace

struct DialogGate::Impl {
    std::vector<std::string> roles;
    std::vector<double> weights;      // per channel; 0 = not a loudness channel
    std::vector<bool> dialogue;       // per channel
    std::optional<GatedLoudness> decided; // outcome known without samples
    // Length of the shortest weighted channel; samples past it are ignored in every channel.
    std::int64_t min_len = 0;
    std::size_t frames = 0;
    bool stereo_pair = false;         // one instance on (L + R) / 2
    std::vector<std::size_t> dialogue_idx;
    // In the order of dialogue_idx, or a single one for an L/R pair.
    std::vector<std::unique_ptr<_VOXA>> instances;
    std::vector<KWeightFilter> filters; // per channel
    std::vector<double> block_acc;      // per channel, current block
    // Weighted mean squares summed over the channels; index k is the block that flag k judges.
    std::vector<double> powers;         // per block
    std::int64_t pos = 0;
    // Scratch buffer for the L/R average, kept to reuse its memory between pushes.
    std::vector<float> mix;
};

// Settles the outcome at once when there are no channels, the rate is wrong or no channel can
// carry dialogue. The remaining state is then not set up, so the other methods test decided first.
// The channel count is tested before the rate, so an empty input reports missing channels even
// with a rate of 0.
DialogGate::DialogGate(std::vector<std::string> roles, std::vector<std::int64_t> lengths, int rate,
                       const VoxaLib* lib)
    : d_(std::make_unique<Impl>()) {
    Impl& d = *d_;
    d.roles = std::move(roles);
    const std::size_t nch = d.roles.size();
    d.weights.assign(nch, 0.0);
    d.dialogue.assign(nch, false);
    if (nch == 0) {
        d.decided = GatedLoudness{kNaN, "No audio channels found"};
        return;
    }
    if (rate != VOXA_REQUIRED_RATE) {
        d.decided = GatedLoudness{kNaN, "Sample rate " + std::to_string(rate) +
                                                   " Hz not supported (need 48 kHz)"};
        return;
    }
    bool any_needed = false;
    for (std::size_t c = 0; c < nch; ++c) {
        const ChannelRole r = channel_role(d.roles[c]);
        if (r.weight > 0.0) {
            d.weights[c] = r.weight;
            d.dialogue[c] = r.classified;
            if (r.classified) d.dialogue_idx.push_back(c);
            const std::int64_t len = c < lengths.size() ? lengths[c] : 0;
            // The first weighted channel sets the length and later ones can only lower it;
            // starting from 0 would keep the minimum at 0.
            d.min_len = any_needed ? std::min(d.min_len, len) : len;
            any_needed = true;
        }
    }
    if (d.dialogue_idx.empty()) {
        d.decided = GatedLoudness{kNaN, "No dialogue channels identified"};
        return;
    }
    d.min_len = std::max<std::int64_t>(d.min_len, 0);
    // Rounds up so that a partial block counts: 48000 samples in blocks of 19200 make 3, the last
    // holding 9600.
    d.frames = static_cast<std::size_t>((d.min_len + _FRAME_SIZE - 1) / _FRAME_SIZE);
    if (d.dialogue_idx.size() == 2) {
        const std::string& a = d.roles[d.dialogue_idx[0]];
        const std::string& b = d.roles[d.dialogue_idx[1]];
        // Only when L and R are the sole dialogue channels. With C present as well, all three get
        // an instance of their own.
        d.stereo_pair = (a == "L" && b == "R") || (a == "R" && b == "L");
    }
    const std::size_t n_inst = d.stereo_pair ? 1 : d.dialogue_idx.size();
    for (std::size_t i = 0; i < n_inst; ++i) d.instances.push_back(std::make_unique<_VOXA>(rate, lib));
    d.filters.assign(nch, KWeightFilter{});
    d.block_acc.assign(nch, 0.0);
    d.powers.assign(d.frames, 0.0);
}

DialogGate::~DialogGate() = default;

bool DialogGate::wants_samples() const { return !d_->decided && d_->min_len > 0; }

// A caller may leave the pointer of an unneeded channel null, since push reads weighted channels
// only.
bool DialogGate::channel_needed(std::size_t c) const {
    return !d_->decided && c < d_->weights.size() && d_->weights[c] > 0.0;
}

std::int64_t DialogGate::min_len() const { return d_->decided ? 0 : d_->min_len; }

// Takes n samples per channel, one pointer per role in the constructor's order. Pieces may have
// any size, because classifiers, filters and block sums carry their state over.
void DialogGate::push(const std::vector<const float*>& channels, std::size_t n) {
    Impl& d = *d_;
    if (d.decided || d.pos >= d.min_len) return;
    // Clips the piece at min_len, so that no block index can go past powers.
    n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), d.min_len - d.pos));
    // Classification.
    if (d.stereo_pair) {
        const float* a = channels[d.dialogue_idx[0]];
        const float* b = channels[d.dialogue_idx[1]];
        d.mix.resize(n);
        // The average is for the classifier alone; the loudness below still takes L and R
        // separately.
        for (std::size_t i = 0; i < n; ++i) d.mix[i] = (a[i] + b[i]) / 2.0f;
        d.instances[0]->push(d.mix.data(), n);
    } else {
        for (std::size_t i = 0; i < d.dialogue_idx.size(); ++i)
            d.instances[i]->push(channels[d.dialogue_idx[i]], n);
    }
    // K-weighted block powers of the loudness channels.
    for (std::size_t c = 0; c < d.weights.size(); ++c) {
        if (d.weights[c] <= 0.0) continue;
        const float* x = channels[c];
        KWeightFilter f = d.filters[c];
        double acc = d.block_acc[c];
        // Each channel counts from the same start, so d.pos may move on only after all of them are
        // done.
        std::int64_t p = d.pos;
        for (std::size_t i = 0; i < n; ++i) {
            const double y = f(static_cast<double>(x[i]));
            acc += y * y;
            // p is the count of samples from the signal's start, so blocks close at the same
            // places whatever the piece sizes. With blocks of 19200, p = 19200 closes block 0 and
            // p = 38400 block 1.
            if (++p % _FRAME_SIZE == 0) {
                d.powers[static_cast<std::size_t>(p / _FRAME_SIZE - 1)] += d.weights[c] * (acc / _FRAME_SIZE);
                acc = 0.0;
            }
        }
        d.filters[c] = f;
        d.block_acc[c] = acc;
    }
    d.pos += static_cast<std::int64_t>(n);
}

// Ends the measurement and releases the classifiers, so it is called once, after the last push.
GatedLoudness DialogGate::finish() {
    Impl& d = *d_;
    if (d.decided) return *d.decided;
    // A short last block averages over the samples it has.
    const std::int64_t rest = d.pos % _FRAME_SIZE;
    const auto last = static_cast<std::size_t>(d.pos / _FRAME_SIZE);
    if (rest != 0 && last < d.powers.size()) {
        for (std::size_t c = 0; c < d.weights.size(); ++c)
            if (d.weights[c] > 0.0)
                d.powers[last] += d.weights[c] * (d.block_acc[c] / static_cast<double>(rest));
    }
    std::vector<bool> flags;
    for (std::size_t i = 0; i < d.instances.size(); ++i) {
        std::vector<bool> f = d.instances[i]->finish(d.frames);
        if (i == 0) {
            flags = std::move(f);
        } else {
            // A block is speech if any instance says so; the comparison stops at the shortest list
            // of flags.
            flags.resize(std::min(flags.size(), f.size()));
            for (std::size_t k = 0; k < flags.size(); ++k) flags[k] = flags[k] || f[k];
        }
    }
    d.instances.clear();
    if (flags.size() > d.frames) flags.resize(d.frames);
    std::size_t speech = 0;
    double sum = 0.0;
    for (std::size_t k = 0; k < flags.size(); ++k) {
        if (!flags[k]) continue;
        ++speech;
        // Powers are averaged before the logarithm, and a short last block counts as much as a
        // full one.
        sum += d.powers[k];
    }
    // Also catches a signal of length 0, where frames is 0 and the percentage below would divide
    // by it.
    if (speech == 0) return {kNaN, "No speech detected in audio"};
    const double mean = sum / static_cast<double>(speech);
    // Written as a negation so that a NaN mean ends here as well as a zero one.
    if (!(mean > 0.0)) return {kNaN, "Silent speech frames"};
    // A mean of 0.01, for example, gives -0.691 - 20 = -20.691 LUFS.
    const double lufs = -0.691 + 10.0 * std::log10(mean);
    std::string names;
    for (std::size_t i = 0; i < d.dialogue_idx.size(); ++i) {
        if (i) names += ", ";
        names += d.roles[d.dialogue_idx[i]];
    }
    // The share is taken of all expected blocks, including any for which no flag came back.
    const int percent = round_half_even(100.0 * static_cast<double>(speech) / static_cast<double>(d.frames));
    return {lufs, "VOXA on " + names + " | " + std::to_string(speech) + "/" + std::to_string(d.frames) +
                      " blocks speech (" + std::to_string(percent) + "%)"};
}

// ---------------------------------------------------------------- whole-call form

namespace {
// Largest number of frames asked of a reader at a time, which bounds the decoding buffers.
constexpr std::size_t READ_BLOCK = 65536;

} // namespace

GatedLoudness measure_dialog_gated_lufs(const std::vector<std::string>& files,
                                        const std::optional<std::string>& interleave_order,
                                        const std::optional<std::vector<PreloadedChannel>>& preloaded,
                                        const VoxaLib* lib) {
    // Preloaded channels take precedence, and the files are then not opened. One push suffices, as
    // min_len is within the length of each weighted channel.
    if (preloaded) {
        std::vector<std::string> roles;
        std::vector<std::int64_t> lengths;
        std::vector<const float*> ptrs;
        for (const auto& ch : *preloaded) {
            roles.push_back(ch.role);
            lengths.push_back(static_cast<std::int64_t>(ch.samples.size()));
            ptrs.push_back(ch.samples.data());
        }
        const int rate = preloaded->empty() ? 0 : preloaded->front().sample_rate;
        DialogGate gate(roles, lengths, rate, lib);
        if (gate.wants_samples()) gate.push(ptrs, static_cast<std::size_t>(gate.min_len()));
        return gate.finish();
    }

    // Decode from the files, block by block.
    std::vector<std::unique_ptr<SndReader>> readers;
    for (const auto& f : files) readers.push_back(std::make_unique<SndReader>(f));
    std::vector<std::string> roles;
    std::vector<std::int64_t> lengths;
    std::vector<std::pair<std::size_t, int>> source; // (reader, channel) per gate channel
    if (readers.size() == 1) {
        SndReader& r = *readers[0];
        // A role in the name wins over the channel count: only the first channel of such a file is
        // used, even if it has more.
        if (auto role = _parse_channel_suffix(files[0])) {
            roles.push_back(*role);
            source.emplace_back(0, 0);
        } else if (r.channels() == 1) {
            roles.push_back("L");
            source.emplace_back(0, 0);
        } else {
            const std::vector<std::string>* order = nullptr;
            if (interleave_order) order = _INTERLEAVE_ORDERS.find(*interleave_order);
            // No order given, or a name outside the table: 2 and 6 channels have a default, other
            // counts end in the error below. A known order of the wrong size is refused rather
            // than replaced.
            if (!order) {
                if (r.channels() == 2) order = _INTERLEAVE_ORDERS.find("stereo");
                else if (r.channels() == 6) order = _INTERLEAVE_ORDERS.find("5.1_smpte");
            }
            if (!order || static_cast<int>(order->size()) != r.channels())
                return {kNaN, "Unknown channel layout \u2014 specify interleave order"};
            for (int c = 0; c < r.channels(); ++c) {
                roles.push_back((*order)[static_cast<std::size_t>(c)]);
                source.emplace_back(0, c);
            }
        }
        lengths.assign(roles.size(), r.frames());
    } else {
        for (std::size_t i = 0; i < readers.size(); ++i) {
            // Each file supplies its first channel. Two files without a role both become L, which
            // is no L/R pair, so each gets its own classifier.
            roles.push_back(_parse_channel_suffix(files[i]).value_or("L"));
            source.emplace_back(i, 0);
            lengths.push_back(readers[i]->frames());
        }
    }
    const int rate = readers.empty() ? 0 : readers[0]->sample_rate();
    DialogGate gate(roles, lengths, rate, lib);
    if (!gate.wants_samples()) return gate.finish();

    std::vector<std::vector<float>> raw(readers.size());
    std::vector<bool> reader_needed(readers.size(), false);
    // Files that supply no weighted channel are not decoded.
    for (std::size_t c = 0; c < roles.size(); ++c)
        if (gate.channel_needed(c)) reader_needed[source[c].first] = true;
    std::vector<std::vector<float>> chans(roles.size());
    std::vector<const float*> ptrs(roles.size(), nullptr);
    std::int64_t done = 0;
    while (done < gate.min_len()) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(READ_BLOCK, gate.min_len() - done));
        // Each needed reader is asked for the same count, and the smallest answer decides, so the
        // channels stay aligned.
        std::size_t n = want;
        for (std::size_t i = 0; i < readers.size(); ++i)
            if (reader_needed[i]) n = std::min(n, readers[i]->read(raw[i], want));
        for (std::size_t c = 0; c < roles.size(); ++c) {
            if (!gate.channel_needed(c)) continue;
            const auto [ri, ch] = source[c];
            const int stride = readers[ri]->channels();
            chans[c].resize(n);
            // Picks one channel out of interleaved frames: with 6 channels, frame 2 of channel 3
            // is at 2 × 6 + 3 = 15.
            for (std::size_t k = 0; k < n; ++k)
                chans[c][k] = raw[ri][k * static_cast<std::size_t>(stride) + static_cast<std::size_t>(ch)];
            ptrs[c] = chans[c].data();
        }
        gate.push(ptrs, n);
        done += static_cast<std::int64_t>(n);
        // The shortened piece has already been pushed, so finish still counts it. Leaving here
        // also prevents an endless loop when a read returns 0.
        if (n < want) break; // a file ended before its stated length
    }
    return gate.finish();
}

} // namespace mql
