/*
 * Measures the loudness of the speech in a clip by cutting the signal into blocks of
 * VOXA_FRAME_SIZE samples, having the classifier flag each block and averaging the K-weighted
 * power of the flagged ones. The constructor either settles the outcome at once or sets up
 * classifiers and filters, push() feeds both with the same samples, and finish() joins flags and
 * powers by block index. Pushes must follow one another without gaps, because filter states, the
 * partial block and the position carry over. The whole-call form at the end drives the same gate
 * from memory or from files.
 */
#include "loudness/dialog_gate.h"

#include "base/numeric.h"
#include "loudness/audio_reader.h"
#include "loudness/channel_roles.h"
#include "loudness/k_weighting.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mql {

// Once `decided` is set, no classifiers, filters or powers exist, so the methods test it before
// they touch the rest.
struct DialogGate::Impl {
    std::vector<std::string> roles;
    std::vector<double> weights;      // per channel; 0 = not a loudness channel
    std::vector<bool> dialogue;       // per channel
    std::optional<GatedLoudness> decided; // outcome known without samples
    std::int64_t min_len = 0;
    std::size_t frames = 0;
    bool stereo_pair = false;         // one instance on (L + R) / 2
    std::vector<std::size_t> dialogue_idx;
    std::vector<std::unique_ptr<VoxaClassifier>> instances;
    std::vector<std::size_t> loud;      // the loudness channels (weight > 0), in order
    std::vector<KWeightFilter> filters; // per channel
    std::vector<double> block_acc;      // per channel, current block
    std::vector<double> powers;         // per block
    std::int64_t pos = 0;
    std::vector<float> mix;
};

DialogGate::DialogGate(std::vector<std::string> roles, std::vector<std::int64_t> lengths, int rate,
                       const VoxaLib* lib)
    : d_(std::make_unique<Impl>()) {
    Impl& d = *d_;
    d.roles = std::move(roles);
    const std::size_t nch = d.roles.size();
    d.weights.assign(nch, 0.0);
    d.dialogue.assign(nch, false);
    if (nch == 0) {
        d.decided = GatedLoudness{NaN, "No audio channels found"};
        return;
    }
    // Tested before any classifier is created, so a clip at another rate ends with a message.
    if (rate != VOXA_REQUIRED_RATE) {
        d.decided = GatedLoudness{NaN, "Sample rate " + std::to_string(rate) +
                                                   " Hz not supported (need 48 kHz)"};
        return;
    }
    bool any_needed = false;
    for (std::size_t c = 0; c < nch; ++c) {
        const ChannelRole r = channel_role(d.roles[c]);
        if (r.weight > 0.0) {
            d.weights[c] = r.weight;
            d.loud.push_back(c);
            d.dialogue[c] = r.classified;
            if (r.classified) d.dialogue_idx.push_back(c);
            // A channel without a stated length counts as empty, which brings the common length
            // down to 0.
            const std::int64_t len = c < lengths.size() ? lengths[c] : 0;
            // The first loudness channel sets the minimum; comparing it with the initial 0 would
            // keep min_len at 0 for good.
            d.min_len = any_needed ? std::min(d.min_len, len) : len;
            any_needed = true;
        }
    }
    if (d.dialogue_idx.empty()) {
        d.decided = GatedLoudness{NaN, "No dialogue channels identified"};
        return;
    }
    d.min_len = std::max<std::int64_t>(d.min_len, 0);
    // Rounds up so that a short tail gets its own block: two full blocks plus one sample give 3
    // frames.
    d.frames = static_cast<std::size_t>((d.min_len + VOXA_FRAME_SIZE - 1) / VOXA_FRAME_SIZE);
    if (d.dialogue_idx.size() == 2) {
        const std::string& a = d.roles[d.dialogue_idx[0]];
        const std::string& b = d.roles[d.dialogue_idx[1]];
        // Only L with R, in either order, shares one classifier; two other dialogue channels each
        // get their own.
        d.stereo_pair = (a == "L" && b == "R") || (a == "R" && b == "L");
    }
    const std::size_t n_inst = d.stereo_pair ? 1 : d.dialogue_idx.size();
    for (std::size_t i = 0; i < n_inst; ++i) d.instances.push_back(std::make_unique<VoxaClassifier>(rate, lib));
    d.filters.assign(nch, KWeightFilter{});
    d.block_acc.assign(nch, 0.0);
    d.powers.assign(d.frames, 0.0);
}

DialogGate::~DialogGate() = default;

// False as well for an undecided gate of zero length; finish() then reports no speech with a NaN
// share.
bool DialogGate::wants_samples() const { return !d_->decided && d_->min_len > 0; }

bool DialogGate::channel_needed(std::size_t c) const {
    return !d_->decided && c < d_->weights.size() && d_->weights[c] > 0.0;
}

std::int64_t DialogGate::min_len() const { return d_->decided ? 0 : d_->min_len; }

// `channels` is indexed like the roles. Entries for channels that channel_needed() accepts must
// hold n samples; the others are not read and may be null. Samples beyond min_len are dropped, so
// no block past the end of `powers` is written.
void DialogGate::push(const std::vector<const float*>& channels, std::size_t n) {
    Impl& d = *d_;
    if (d.decided || d.pos >= d.min_len) return;
    n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), d.min_len - d.pos));
    // Classification.
    if (d.stereo_pair) {
        const float* a = channels[d.dialogue_idx[0]];
        const float* b = channels[d.dialogue_idx[1]];
        d.mix.resize(n);
        for (std::size_t i = 0; i < n; ++i) d.mix[i] = (a[i] + b[i]) / 2.0f;
        d.instances[0]->push(d.mix.data(), n);
    } else {
        for (std::size_t i = 0; i < d.dialogue_idx.size(); ++i)
            d.instances[i]->push(channels[d.dialogue_idx[i]], n);
    }
    // K-weighted block powers of the loudness channels, up to four filtered
    // side by side, up to each block's end; there every channel adds its
    // block, in channel order.
    std::int64_t p = d.pos;
    for (std::size_t i = 0; i < n;) {
        // Stops at the block's end: with 100 samples missing from the current block and 250 left
        // in this push, len is 100, and the rest goes to the following block.
        const std::size_t len = std::min<std::size_t>(n - i, VOXA_FRAME_SIZE - static_cast<std::size_t>(p % VOXA_FRAME_SIZE));
        // Five loudness channels, for instance, go through as a group of four and a group of one.
        for (std::size_t g = 0; g < d.loud.size(); g += 4) {
            const std::size_t count = std::min<std::size_t>(4, d.loud.size() - g);
            KWeightFilter f[4];
            const float* x[4];
            double acc[4];
            for (std::size_t q = 0; q < count; ++q) {
                const std::size_t c = d.loud[g + q];
                // State and running sum are copied into compact arrays because the loudness
                // channels need not be adjacent. They must be copied back below, or the next run
                // would filter from an outdated state.
                f[q] = d.filters[c];
                x[q] = channels[c] + i;
                acc[q] = d.block_acc[c];
            }
            KWeightFilter::square_sums(f, x, count, len, acc);
            for (std::size_t q = 0; q < count; ++q) {
                const std::size_t c = d.loud[g + q];
                d.filters[c] = f[q];
                d.block_acc[c] = acc[q];
            }
        }
        i += len;
        p += static_cast<std::int64_t>(len);
        if (p % VOXA_FRAME_SIZE == 0) {
            // p already stands at the block's end, so the block just completed has index p /
            // VOXA_FRAME_SIZE - 1: after two full blocks that is 1.
            double& power = d.powers[static_cast<std::size_t>(p / VOXA_FRAME_SIZE - 1)];
            for (std::size_t c : d.loud) {
                // The weighted mean square of each channel adds to the block's power. Only the sum
                // is reset afterwards; the filter state runs on across blocks.
                power += d.weights[c] * (d.block_acc[c] / VOXA_FRAME_SIZE);
                d.block_acc[c] = 0.0;
            }
        }
    }
    d.pos += static_cast<std::int64_t>(n);
}

// To be called once, after the last push: it uses up the classifiers and adds the short block to
// `powers`.
GatedLoudness DialogGate::finish() {
    Impl& d = *d_;
    if (d.decided) return *d.decided;
    // A short last block averages over the samples it has.
    const std::int64_t rest = d.pos % VOXA_FRAME_SIZE;
    // Index of the unfinished block: two full blocks and 10 samples give last = 2 and rest = 10,
    // and the sum is divided by 10 instead of the full block size.
    const auto last = static_cast<std::size_t>(d.pos / VOXA_FRAME_SIZE);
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
            flags.resize(std::min(flags.size(), f.size()));
            // A block counts as speech as soon as one instance flags it; the list is first cut to
            // the shorter of the two so that both indexes stay valid.
            for (std::size_t k = 0; k < flags.size(); ++k) flags[k] = flags[k] || f[k];
        }
    }
    d.instances.clear();
    // Keeps k within `powers` in the loop below.
    if (flags.size() > d.frames) flags.resize(d.frames);
    std::size_t speech = 0;
    double sum = 0.0;
    for (std::size_t k = 0; k < flags.size(); ++k) {
        if (!flags[k]) continue;
        ++speech;
        sum += d.powers[k];
    }
    // The share refers to the blocks expected from min_len, even when fewer samples were pushed:
    // 30 speech blocks of 120 give 25.
    const double share =
        d.frames > 0 ? 100.0 * static_cast<double>(speech) / static_cast<double>(d.frames) : NaN;
    if (speech == 0) return {NaN, "No speech detected in audio", share};
    const double mean = sum / static_cast<double>(speech);
    // Written as a negation so that a NaN mean ends here too, before the logarithm.
    if (!(mean > 0.0)) return {NaN, "Silent speech frames", share};
    // A mean power of 0.01 gives -0.691 - 20 = -20.691 LUFS.
    const double lufs = -0.691 + 10.0 * std::log10(mean);
    std::string names;
    for (std::size_t i = 0; i < d.dialogue_idx.size(); ++i) {
        if (i) names += ", ";
        names += d.roles[d.dialogue_idx[i]];
    }
    const int percent = static_cast<int>(round_half_even(share));
    return {lufs, "VOXA on " + names + " | " + std::to_string(speech) + "/" + std::to_string(d.frames) +
                      " blocks speech (" + std::to_string(percent) + "%)",
            share};
}

// ---------------------------------------------------------------- whole-call form

GatedLoudness measure_dialog_gated_lufs(const std::vector<std::string>& files,
                                        const std::optional<std::string>& interleave_order,
                                        const std::optional<std::vector<PreloadedChannel>>& preloaded,
                                        const VoxaLib* lib) {
    // Preloaded channels take precedence, and `files` is then not opened. The whole common length
    // goes through in a single push.
    if (preloaded) {
        std::vector<std::string> roles;
        std::vector<std::int64_t> lengths;
        std::vector<const float*> ptrs;
        for (const auto& ch : *preloaded) {
            roles.push_back(ch.role);
            lengths.push_back(static_cast<std::int64_t>(ch.samples.size()));
            ptrs.push_back(ch.samples.data());
        }
        // With no channels the rate of 0 does not show, because the gate tests for missing
        // channels before it looks at the rate.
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
    // A single file supplies one gate channel per role from its interleaved samples; with several
    // files, each supplies its first channel, and interleave_order plays no part.
    if (readers.size() == 1) {
        SndReader& r = *readers[0];
        const auto file_roles = channel_roles_of_file(files[0], r.channels(), interleave_order);
        if (!file_roles) return {NaN, UNKNOWN_LAYOUT_INFO};
        roles = *file_roles;
        for (std::size_t c = 0; c < roles.size(); ++c) source.emplace_back(0, static_cast<int>(c));
        lengths.assign(roles.size(), r.frames());
    } else {
        for (std::size_t i = 0; i < readers.size(); ++i) {
            roles.push_back(channel_role_of_channel_file(files[i]));
            source.emplace_back(i, 0);
            lengths.push_back(readers[i]->frames());
        }
    }
    const int rate = readers.empty() ? 0 : readers[0]->sample_rate();
    DialogGate gate(roles, lengths, rate, lib);
    if (!gate.wants_samples()) return gate.finish();

    std::vector<std::vector<float>> raw(readers.size());
    std::vector<bool> reader_needed(readers.size(), false);
    // Files that feed no loudness channel are not decoded, and their length does not limit n.
    for (std::size_t c = 0; c < roles.size(); ++c)
        if (gate.channel_needed(c)) reader_needed[source[c].first] = true;
    std::vector<std::vector<float>> chans(roles.size());
    std::vector<const float*> ptrs(roles.size(), nullptr);
    std::int64_t done = 0;
    while (done < gate.min_len()) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(AUDIO_READ_BLOCK, gate.min_len() - done));
        std::size_t n = want;
        // Every needed reader advances by the same `want`, and the shortest result sets n for all
        // channels, which keeps them aligned.
        for (std::size_t i = 0; i < readers.size(); ++i)
            if (reader_needed[i]) n = std::min(n, readers[i]->read(raw[i], want));
        for (std::size_t c = 0; c < roles.size(); ++c) {
            if (!gate.channel_needed(c)) continue;
            const auto [ri, ch] = source[c];
            const int stride = readers[ri]->channels();
            chans[c].resize(n);
            // Picks one channel out of the interleaved frames: in a stereo file, sample 3 of
            // channel 1 lies at 3 * 2 + 1 = 7.
            for (std::size_t k = 0; k < n; ++k)
                chans[c][k] = raw[ri][k * static_cast<std::size_t>(stride) + static_cast<std::size_t>(ch)];
            // Taken anew in each round, since resize() may have moved the buffer.
            ptrs[c] = chans[c].data();
        }
        gate.push(ptrs, n);
        done += static_cast<std::int64_t>(n);
        // After a short read the files may no longer stand at the same position, so reading ends
        // and finish() works with what was pushed.
        if (n < want) break; // a file ended before its stated length
    }
    return gate.finish();
}

} // namespace mql
