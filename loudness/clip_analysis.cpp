#include "loudness/clip_analysis.h"

#include "base/numeric.h"
#include "base/platform/file_system.h"
#include "loudness/audio_reader.h"
#include "loudness/channel_roles.h"
#include "loudness/dialog_gate.h"
#include "loudness/leqm.h"
#include "loudness/programme_loudness.h"
#include "loudness/sample_meters.h"
#include "loudness/timecode.h"
#include "loudness/true_peak.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <memory>

namespace mql {

namespace {

std::string base_name(const std::string& path) { return platform::from_path(platform::to_path(path).filename()); }

// The caller cancelled: the pass stops at the next block.
struct Aborted {};

struct SampleMeasures {
    int sample_rate = 0;
    std::int64_t first_frames = 0;
    int first_format = 0;
    int channels = 0;
    std::vector<double> ch_peaks_db;
    std::vector<std::string> ch_labels;
    std::int64_t clip_count = 0;
    double peak_time = NaN;
    double true_peak = NaN;
    std::vector<float> wf_max, wf_min;
    double leqm = NaN;
    double dialog_lufs = NaN;
    std::string dialog_info;
    double speech_pct = NaN;
    double lufs = NaN;
    double lra = NaN;
    std::vector<std::pair<double, double>> st_data;
    std::string info;
};

// The programme meter's channels: one per channel of a single file (the
// default order for its channel count), or one per file of a set (the role its
// name carries). A channel whose role cannot be read counts at full weight, as
// a front channel, and the record says so.
std::vector<std::string> programme_roles(const std::vector<std::string>& paths,
                                         const std::vector<std::unique_ptr<SndReader>>& readers, std::string& info) {
    if (readers.size() == 1) {
        const int channels = readers[0]->channels();
        std::vector<std::string> roles = default_programme_roles(channels);
        if (roles.empty()) {
            roles.assign(static_cast<std::size_t>(channels), std::string());
            info = "No default channel order for " + std::to_string(channels) +
                   " channels: every channel counted at full weight";
        }
        return roles;
    }
    std::vector<std::string> roles;
    std::string unknown;
    for (const auto& p : paths) {
        const auto role = _parse_channel_suffix(p);
        roles.push_back(role.value_or(std::string()));
        if (!role) unknown += (unknown.empty() ? "" : ", ") + base_name(p);
    }
    if (!unknown.empty()) info = "Channel role not in the file name of " + unknown + ": counted as a full-weight front channel";
    return roles;
}

// The dialogue gate's channels: their roles, lengths, and where each comes from
// (one file: its channel; several files: the file, whose own mono signal it is).
struct GateChannels {
    // One entry per gate channel. source is a channel index when there is one file and a file
    // index when there are several, so it must be read together with the file count.
    std::vector<std::string> roles;
    std::vector<std::int64_t> lengths;
    std::vector<std::size_t> source;
};

// Needs at least one reader. Only the single-file case can return nullopt: without a channel
// suffix in its name, a file must have 1, 2 or 6 channels, so a 4-channel file gets no gate.
// Several files are accepted whatever their channel counts, one gate channel being taken from
// each.
std::optional<GateChannels> gate_channels(const std::vector<std::string>& paths,
                                          const std::vector<std::unique_ptr<SndReader>>& readers) {
    // The channels are named by their labels, as the reports name them.
    GateChannels g;
    if (readers.size() == 1) {
        const int channels = readers[0]->channels();
        std::vector<std::string> labels = clip_channel_labels(paths, channels);
        if (channel_suffix_of_file(paths[0])) labels.resize(1);  // the name describes its first channel
        else if (channels != 1 && channels != 2 && channels != 6) return std::nullopt;  // no known layout
        g.roles = std::move(labels);
        for (std::size_t c = 0; c < g.roles.size(); ++c) g.source.push_back(c);
        g.lengths.assign(g.roles.size(), readers[0]->frames());
        return g;
    }
    g.roles = clip_channel_labels(paths, readers[0]->channels());
    for (std::size_t i = 0; i < readers.size(); ++i) {
        g.source.push_back(i);
        g.lengths.push_back(readers[i]->frames());
    }
    return g;
}

// The dialogue gate on a thread of its own beside the decode: the speech
// classifier is about a third of a clip's processor time and needs nothing
// else of the pass. Blocks go over a queue of at most two, so memory stays
// bounded, and their buffers come back for the next blocks. The gate's end
// (the classifier's flush of its latency) runs on that thread too, while the
// pass finishes its own figures; finish() hands over the result.
class GateThread {
public:
    explicit GateThread(DialogGate& gate) : gate_(gate), thread_([this] { run(); }) {}
    ~GateThread() { stop(); }
    GateThread(const GateThread&) = delete;
    GateThread& operator=(const GateThread&) = delete;

    // Buffers for the next block: `channels` vectors, recycled when there are.
    std::vector<std::vector<float>> buffers(std::size_t channels) {
        std::vector<std::vector<float>> block;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (!spare_.empty()) {
                block = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        block.resize(channels);
        return block;
    }
    // The next n samples of every gate channel (empty vectors for channels
    // the gate does not read). Waits while two blocks are queued.
    void push(std::vector<std::vector<float>> block, std::size_t n) {
        std::unique_lock<std::mutex> lock(lock_);
        space_.wait(lock, [&] { return queue_.size() < 2 || failed_; });
        if (failed_) return;
        queue_.push_back({std::move(block), n});
        ready_.notify_one();
    }
    // Waits until every block went through the gate and the gate finished;
    // its result, or its failure rethrown.
    GatedLoudness finish() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            closed_ = true;
        }
        ready_.notify_one();
        if (thread_.joinable()) thread_.join();
        if (error_) std::rethrow_exception(error_);
        return result_;
    }

private:
    struct Item {
        std::vector<std::vector<float>> block;
        std::size_t n = 0;
    };
    void run() {
        try {
            for (;;) {
                Item item;
                {
                    std::unique_lock<std::mutex> lock(lock_);
                    ready_.wait(lock, [&] { return !queue_.empty() || closed_; });
                    if (queue_.empty()) {
                        if (abandoned_) return;
                        break;
                    }
                    item = std::move(queue_.front());
                    queue_.pop_front();
                }
                space_.notify_one();
                std::vector<const float*> ptrs;
                for (const auto& c : item.block) ptrs.push_back(c.empty() ? nullptr : c.data());
                gate_.push(ptrs, item.n);
                std::lock_guard<std::mutex> lock(lock_);
                spare_.push_back(std::move(item.block));
            }
            result_ = gate_.finish();
        } catch (...) {
            std::lock_guard<std::mutex> lock(lock_);
            error_ = std::current_exception();
            failed_ = true;
            space_.notify_all();
        }
    }
    // Stops without waiting for queued blocks (the pass ended early).
    void stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(lock_);
            closed_ = true;
            abandoned_ = true;
            queue_.clear();
        }
        ready_.notify_one();
        thread_.join();
    }

    DialogGate& gate_;
    std::mutex lock_;
    std::condition_variable ready_, space_;
    std::deque<Item> queue_;
    std::vector<std::vector<std::vector<float>>> spare_;
    bool closed_ = false;
    bool abandoned_ = false;
    bool failed_ = false;
    std::exception_ptr error_;
    GatedLoudness result_;
    std::thread thread_; // last: starts once everything above exists
};

// Decodes every file once, in lockstep, block by block, and feeds the meters,
// Leq(m) and the dialogue gate. Throws Aborted when the caller's
// cancel flag is set.
SampleMeasures measure_samples(const std::vector<std::string>& paths, const AnalysisOptions& opts,
                               const AnalysisContext& ctx) {
    SampleMeasures out;
    std::vector<std::unique_ptr<SndReader>> readers;
    for (const auto& p : paths) readers.push_back(std::make_unique<SndReader>(p));
    const std::size_t nfiles = readers.size();
    const bool single = nfiles == 1;
    SndReader& first = *readers[0];
    const std::size_t first_channels = static_cast<std::size_t>(first.channels());
    out.sample_rate = first.sample_rate();
    out.first_frames = first.frames();
    out.first_format = first.format();
    const int rate = first.sample_rate();

    // Peaks: per channel of the one file, or per file.
    PeakMeter peaks(single ? first_channels : nfiles);
    out.channels = single ? first.channels() : static_cast<int>(nfiles);
    out.ch_labels = clip_channel_labels(paths, first.channels());

    // The mix runs over the shortest file.
    std::int64_t mix_len = first.frames();
    for (const auto& r : readers) mix_len = std::min(mix_len, r->frames());
    mix_len = std::max<std::int64_t>(mix_len, 0);
    MixMeter mix_meter(mix_len);
    // True peak over every channel of every file, each over its whole length.
    std::size_t tp_channels = 0;
    for (const auto& r : readers) tp_channels += static_cast<std::size_t>(r->channels());
    TruePeakMeter true_peak(tp_channels, rate);
    std::unique_ptr<LeqmMeter> leqm;
    if (opts.run_leqm) leqm = std::make_unique<LeqmMeter>(rate);
    // Programme loudness: a single file as it is, a set interleaved over the
    // shortest file.
    ProgrammeLoudness programme(programme_roles(paths, readers, out.info), rate);
    std::vector<float> prog_frames(single ? 0 : AUDIO_READ_BLOCK * nfiles);
    bool prog_open = true;
    std::vector<float> full_scale;
    for (const auto& r : readers) full_scale.push_back(r->positive_full_scale());

    // Dialogue-gated step: which channels, in which roles.
    std::unique_ptr<DialogGate> gate;
    GateChannels gated;
    if (opts.run_voxa) {
        if (auto g = gate_channels(paths, readers)) {
            gated = std::move(*g);
            try {
                gate = std::make_unique<DialogGate>(gated.roles, gated.lengths, rate, ctx.voxa);
                if (!gate->wants_samples()) {
                    const GatedLoudness result = gate->finish();
                    out.dialog_lufs = result.lufs;
                    out.dialog_info = result.info;
                    out.speech_pct = result.speech_pct;
                    gate.reset();
                }
            } catch (const std::exception& e) {
                out.dialog_info = e.what();
                gate.reset();
            }
        } else {
            out.dialog_info = UNKNOWN_LAYOUT_INFO;
        }
    }

    std::vector<std::vector<float>> raw(nfiles);
    std::vector<std::vector<float>> mono(single ? 0 : nfiles);
    std::vector<const float*> mono_ptr(mono.size());
    std::vector<std::size_t> got(nfiles, 0);
    std::vector<bool> ended(nfiles, false);
    std::vector<float> mix(AUDIO_READ_BLOCK);
    bool mix_open = true;
    std::int64_t gate_done = 0;
    bool gate_open = gate != nullptr;
    std::optional<GateThread> gate_thread;
    if (gate_open) gate_thread.emplace(*gate);

    for (;;) {
        if (ctx.cancelled && ctx.cancelled->load(std::memory_order_relaxed)) throw Aborted{};
        bool any = false;
        for (std::size_t i = 0; i < nfiles; ++i) {
            got[i] = ended[i] ? 0 : readers[i]->read(raw[i], AUDIO_READ_BLOCK);
            if (got[i] == 0) ended[i] = true;
            any = any || got[i] > 0;
        }
        if (!any) break;

        // Peaks and clipped samples over every sample of every file; each
        // file's own mono signal when there are several.
        for (std::size_t i = 0, base = 0; i < nfiles; ++i) {
            const std::size_t ch = static_cast<std::size_t>(readers[i]->channels());
            for (std::size_t c = 0; c < ch; ++c) true_peak.push(base + c, raw[i].data() + c, got[i], ch);
            base += ch;
        }
        if (single) {
            peaks.add_channels(raw[0].data(), got[0], first_channels, full_scale[0]);
        } else {
            for (std::size_t i = 0; i < nfiles; ++i) {
                const std::size_t ch = static_cast<std::size_t>(readers[i]->channels());
                peaks.add_all(raw[i].data(), got[i] * ch, i, full_scale[i]);
                if (ch == 1) {
                    mono_ptr[i] = raw[i].data(); // a mono file is its own mono signal
                    continue;
                }
                mono[i].resize(got[i]);
                mono_mix(raw[i].data(), got[i], ch, mono[i].data());
                mono_ptr[i] = mono[i].data();
            }
        }

        // Programme loudness.
        if (single) {
            programme.push(raw[0].data(), got[0]);
        } else if (prog_open) {
            std::size_t n = AUDIO_READ_BLOCK;
            for (std::size_t i = 0; i < nfiles; ++i) n = std::min(n, got[i]);
            n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), mix_len - programme.pushed()));
            for (std::size_t i = 0; i < nfiles; ++i) {
                const float* m = mono_ptr[i];
                for (std::size_t k = 0; k < n; ++k) prog_frames[k * nfiles + i] = m[k];
            }
            programme.push(prog_frames.data(), n);
            if (n == 0 || programme.pushed() >= mix_len) prog_open = false;
        }

        // The mono mix, as far as every file has samples.
        if (mix_open) {
            std::size_t n = AUDIO_READ_BLOCK;
            for (std::size_t i = 0; i < nfiles; ++i) n = std::min(n, got[i]);
            n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), mix_len - mix_meter.pushed()));
            const float* m = mix.data();
            if (single && first_channels == 1) m = raw[0].data(); // the file is the mix
            else if (single) mono_mix(raw[0].data(), n, first_channels, mix.data());
            else mean_of(mono_ptr, n, mix.data());
            mix_meter.push(m, n);
            if (leqm) leqm->push(m, n);
            if (n == 0 || mix_meter.pushed() >= mix_len) mix_open = false;
        }

        // Dialogue-gated step.
        if (gate_open) {
            std::size_t n = AUDIO_READ_BLOCK;
            for (std::size_t g = 0; g < gated.source.size(); ++g)
                if (gate->channel_needed(g)) n = std::min(n, got[single ? 0 : gated.source[g]]);
            n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), gate->min_len() - gate_done));
            if (n > 0) {
                std::vector<std::vector<float>> block = gate_thread->buffers(gated.source.size());
                for (std::size_t g = 0; g < gated.source.size(); ++g) {
                    if (!gate->channel_needed(g)) {
                        block[g].clear();
                        continue;
                    }
                    if (single && first_channels == 1) {
                        block[g].assign(raw[0].data(), raw[0].data() + n);
                    } else if (single) {
                        block[g].resize(n);
                        const std::size_t c = gated.source[g];
                        for (std::size_t k = 0; k < n; ++k) block[g][k] = raw[0][k * first_channels + c];
                    } else {
                        const float* m = mono_ptr[gated.source[g]];
                        block[g].assign(m, m + n);
                    }
                }
                gate_thread->push(std::move(block), n);
            }
            gate_done += static_cast<std::int64_t>(n);
            if (n == 0 || gate_done >= gate->min_len()) gate_open = false;
        }
    }

    if (mix_meter.pushed() == 0) {
        std::size_t shortest = 0;
        for (std::size_t i = 1; i < nfiles; ++i)
            if (readers[i]->frames() < readers[shortest]->frames()) shortest = i;
        throw AudioReadError("No audio samples in " + base_name(paths[shortest]));
    }
    for (std::size_t m = 0; m < (single ? first_channels : nfiles); ++m)
        if (peaks.not_finite(m))
            throw AudioReadError("'" + base_name(paths[single ? 0 : m]) + "' holds NaN or infinite samples");
    out.ch_peaks_db = peaks.peaks_db();
    out.clip_count = peaks.clip_count();
    out.wf_max = mix_meter.wf_max();
    out.wf_min = mix_meter.wf_min();
    true_peak.finish();
    out.true_peak = true_peak.peak_dbtp();
    out.peak_time = rate > 0 ? true_peak.peak_position() / rate : NaN;
    if (leqm) out.leqm = leqm->result();
    if (gate_thread) {
        try {
            const GatedLoudness result = gate_thread->finish();
            out.dialog_lufs = result.lufs;
            out.dialog_info = result.info;
            out.speech_pct = result.speech_pct;
        } catch (const std::exception& e) {
            // A failing dialogue-gated step never fails the clip.
            out.dialog_info = e.what();
        }
    }
    ProgrammeFigures figures = programme.finish();
    out.lufs = figures.lufs;
    out.lra = figures.lra;
    out.st_data = std::move(figures.st_data);
    return out;
}

} // namespace

LoudnessResult _analyse(const std::string& name, const std::string& track, std::vector<std::string> filepaths,
                        std::int64_t start_samples, const AnalysisOptions& analysis_opts,
                        const AnalysisContext& context) {
    std::sort(filepaths.begin(), filepaths.end());
    if (filepaths.empty()) throw AnalysisError("No audio files for clip " + name);
    std::optional<SampleMeasures> measures;
    try {
        measures = measure_samples(filepaths, analysis_opts, context);
    } catch (const Aborted&) {
        throw AnalysisError("Analysis cancelled");
    }

    const SampleMeasures& m = *measures;
    LoudnessResult r;
    r.name = name;
    r.track = track;
    r.file = filepaths.size() == 1 ? filepaths[0]
                                   : base_name(filepaths[0]) + " (+" + std::to_string(filepaths.size() - 1) + " ch files)";
    r.files = filepaths;
    r.duration = m.sample_rate > 0 ? static_cast<double>(m.first_frames) / m.sample_rate : NaN;
    r.sample_rate = m.sample_rate;
    r.channels = m.channels;
    r.bit_depth = bit_depth_from_subtype(sndfile_subtype_name(m.first_format));
    r.lufs = m.lufs;
    r.lra = m.lra;
    r.true_peak = m.true_peak;
    r.leqm = m.leqm;
    r.peak_time = m.peak_time;
    r.wf_max = m.wf_max;
    r.wf_min = m.wf_min;
    r.st_data = m.st_data;
    r.clip_count = m.clip_count;
    r.ch_peaks_db = m.ch_peaks_db;
    r.ch_labels = m.ch_labels;
    const SessionMeta meta = context.session_meta.value_or(SessionMeta{m.sample_rate, 24.0, "00:00:00:00"});
    r.fps = meta.fps;
    r.start_tc = _samples_to_tc(start_samples, meta.sample_rate, meta.fps, meta.start_tc);
    r.bwf_time_ref = _read_bext_time_reference(filepaths[0]);
    r.dialnorm = dialnorm_from_lufs(r.lufs);
    r.dialog_lufs = m.dialog_lufs;
    r.dialog_info = m.dialog_info;
    r.speech_pct = m.speech_pct;
    r.info = m.info;
    return r;
}

} // namespace mql
