#include "loudness/programme_loudness.h"

#include "base/numeric.h"

#include <ebur128.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace mql {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// libebur128 knows weights only through channel positions: a position of
// each weight stands for every role of that weight.
int ebur128_channel(double weight) {
    if (weight <= 0.0) return EBUR128_UNUSED;
    if (weight > 1.0) return EBUR128_LEFT_SURROUND;
    return EBUR128_CENTER;
}

ebur128_state* st(void* p) { return static_cast<ebur128_state*>(p); }

const double SHORT_TERM_FLOOR = -0.691 + 10.0 * std::log10(1e-12);

double finite_or_nan(double v) { return std::isfinite(v) ? v : NaN; }

} // namespace

double programme_weight(const std::string& role) {
    const std::string r = lower(role);
    if (r == "lfe" || r == "lfe1" || r == "lfe2") return 0.0;
    if (r == "ls" || r == "rs" || r == "lss" || r == "rss" || r == "lrs" || r == "rrs" || r == "cs") return 1.41;
    return 1.0;
}

std::vector<std::string> default_programme_roles(int channels) {
    switch (channels) {
    case 1: return {"C"};
    case 2: return {"L", "R"};
    case 3: return {"L", "R", "LFE"};
    case 4: return {"L", "R", "C", "Cs"};
    case 5: return {"L", "R", "C", "Ls", "Rs"};
    case 6: return {"L", "R", "C", "LFE", "Ls", "Rs"};
    case 7: return {"L", "R", "C", "LFE", "Cs", "Lss", "Rss"};
    case 8: return {"L", "R", "C", "LFE", "Lrs", "Rrs", "Lss", "Rss"};
    default: return {};
    }
}

ProgrammeLoudness::ProgrammeLoudness(const std::vector<std::string>& roles, int sample_rate)
    : channels_(roles.size()), rate_(sample_rate) {
    if (roles.empty() || sample_rate <= 0) throw std::runtime_error("No channels to measure");
    // Without the histogram mode: its 0.1 LU bins would round the figures
    // the verdicts are decided on. Both are read once, at the end.
    state_ = ebur128_init(static_cast<unsigned>(roles.size()), static_cast<unsigned long>(sample_rate),
                          EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_S);
    if (!state_) throw std::runtime_error("The loudness meter could not be set up");
    for (std::size_t c = 0; c < roles.size(); ++c)
        ebur128_set_channel(st(state_), static_cast<unsigned>(c), ebur128_channel(programme_weight(roles[c])));
    block_frames_ = std::max(1, sample_rate / 10);  // libebur128's 100 ms window
    next_reading_ = block_frames_;
    blocks_.assign(30, 0.0);
}

ProgrammeLoudness::~ProgrammeLoudness() {
    if (state_) {
        ebur128_state* s = st(state_);
        ebur128_destroy(&s);
    }
}

void ProgrammeLoudness::push(const float* x, std::size_t frames) {
    // In pieces that end on every 100 ms boundary, where a reading is taken.
    while (frames > 0) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(frames), next_reading_ - pushed_));
        if (ebur128_add_frames_float(st(state_), x, n) != EBUR128_SUCCESS)
            throw std::runtime_error("The loudness meter ran out of memory");
        x += n * channels_;
        frames -= n;
        pushed_ += static_cast<std::int64_t>(n);
        if (pushed_ == next_reading_) take_reading();
    }
}

void ProgrammeLoudness::take_reading() {
    // The short-term loudness is the mean square of the last 3 s: the mean of
    // the last thirty 100 ms blocks. Each block's mean square is read once
    // (libebur128's 100 ms window) and the thirty are summed here; asking
    // libebur128 for the 3 s window every 100 ms would sum every sample thirty
    // times over (two thirds of the meter's cost on a long 5.1 clip).
    double block = -HUGE_VAL;
    ebur128_loudness_window(st(state_), 100, &block);
    const double energy = std::isfinite(block) ? std::pow(10.0, (block + 0.691) / 10.0) : 0.0;
    blocks_[readings_ % blocks_.size()] = energy;
    ++readings_;
    double sum = 0.0;
    for (double b : blocks_) sum += b;
    const double mean = sum / static_cast<double>(blocks_.size());
    // Silence reads as the floor of the graphs, the loudness of a mean square
    // of 1e-12, as the short-term series always has.
    const double s = mean > 1e-12 ? -0.691 + 10.0 * std::log10(mean) : SHORT_TERM_FLOOR;
    st_.emplace_back(static_cast<double>(pushed_) / rate_, s);
    next_reading_ += block_frames_;
}

ProgrammeFigures ProgrammeLoudness::finish() {
    ProgrammeFigures f{NaN, NaN, std::move(st_)};
    double v = NaN;
    if (ebur128_loudness_global(st(state_), &v) == EBUR128_SUCCESS) f.lufs = finite_or_nan(v);
    // A range needs at least one full short-term window, and something above
    // the absolute gate.
    if (pushed_ >= 3 * static_cast<std::int64_t>(rate_) && std::isfinite(f.lufs)) {
        v = NaN;
        if (ebur128_loudness_range(st(state_), &v) == EBUR128_SUCCESS) f.lra = finite_or_nan(v);
    }
    return f;
}

} // namespace mql
