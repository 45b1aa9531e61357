#include "loudness/clip_analysis.h"

#include "base/app_paths.h"
#include "loudness/audio_reader.h"
#include "loudness/ebur128_output.h"
#include "loudness/leqm.h"
#include "loudness/voxa_loudness.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace mql {

namespace {

constexpr std::size_t READ_BLOCK = 65536; // frames per decoded block and file
constexpr std::size_t ENVELOPE_POINTS = 2000;

std::string base_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// File name without its last extension.
std::string stem_of(const std::string& path) {
    const std::string b = base_name(path);
    const auto dot = b.rfind('.');
    return dot == std::string::npos || dot == 0 ? b : b.substr(0, dot);
}

double round_half_even(double v) {
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(saved);
    return r;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

const std::map<std::string, std::string>& role_to_ffmpeg_channel() {
    static const std::map<std::string, std::string> m = {
        {"L", "FL"},    {"R", "FR"},    {"C", "FC"},    {"LFE", "LFE"}, {"LFE1", "LFE"}, {"Ls", "SL"},
        {"Rs", "SR"},   {"Lss", "SL"},  {"Rss", "SR"},  {"Lrs", "BL"},  {"Rrs", "BR"},
    };
    return m;
}

const std::vector<std::pair<std::set<std::string>, std::string>>& ffmpeg_layouts() {
    static const std::vector<std::pair<std::set<std::string>, std::string>> v = {
        {{"FL", "FR"}, "stereo"},
        {{"FL", "FR", "FC"}, "3.0"},
        {{"FL", "FR", "FC", "LFE"}, "3.1"},
        {{"FL", "FR", "FC", "LFE", "SL", "SR"}, "5.1(side)"},
        {{"FL", "FR", "FC", "LFE", "BL", "BR"}, "5.1"},
        {{"FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR"}, "7.1"},
    };
    return v;
}

// FFmpeg reads "proto:..." as a protocol; a relative path goes through the
// file protocol so that a name with a colon can never be taken for one.
std::string ffmpeg_input(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return "file:" + path;
}

} // namespace

std::string default_ffmpeg_executable() {
    const QString found = ffmpeg_path();
    if (!found.isEmpty()) return found.toStdString();
#if defined(_WIN32)
    return _resource_path({QStringLiteral("ffmpeg_bin"), QStringLiteral("ffmpeg.exe")}).toStdString();
#else
    return _resource_path({QStringLiteral("ffmpeg_bin"), QStringLiteral("ffmpeg")}).toStdString();
#endif
}

std::string ffmpeg_filter_graph(const std::vector<std::string>& sorted_paths) {
    const std::size_t n = sorted_paths.size();
    std::string labels;
    for (std::size_t i = 0; i < n; ++i) labels += "[" + std::to_string(i) + ":a]";
    std::vector<std::string> channels;
    bool all = true;
    for (const auto& p : sorted_paths) {
        const std::string stem = stem_of(p);
        const auto dot = stem.rfind('.');
        const auto* table = &role_to_ffmpeg_channel();
        auto it = dot == std::string::npos ? table->end() : table->find(stem.substr(dot + 1));
        if (it == table->end()) {
            all = false;
            break;
        }
        channels.push_back(it->second);
    }
    if (all && n > 0) {
        const std::set<std::string> distinct(channels.begin(), channels.end());
        for (const auto& [set, layout] : ffmpeg_layouts()) {
            if (set != distinct) continue;
            std::string map;
            for (std::size_t i = 0; i < n; ++i) {
                if (i) map += "|";
                map += std::to_string(i) + ".0-" + channels[i];
            }
            return labels + "join=inputs=" + std::to_string(n) + ":channel_layout=" + layout + ":map=" + map +
                   "[merged];[merged]ebur128=peak=true[out]";
        }
    }
    return labels + "amerge=inputs=" + std::to_string(n) + "[merged];[merged]ebur128=peak=true[out]";
}

std::vector<std::string> ffmpeg_arguments(const std::string& exe, const std::vector<std::string>& sorted_paths) {
    std::vector<std::string> a = {exe, "-hide_banner", "-nostats"};
    if (sorted_paths.size() == 1) {
        a.insert(a.end(), {"-i", ffmpeg_input(sorted_paths[0]), "-filter:a", "ebur128=peak=true", "-f", "null", "-"});
        return a;
    }
    for (const auto& p : sorted_paths) a.insert(a.end(), {"-i", ffmpeg_input(p)});
    a.insert(a.end(), {"-filter_complex", ffmpeg_filter_graph(sorted_paths), "-map", "[out]", "-f", "null", "-"});
    return a;
}

std::string _samples_to_tc(std::int64_t samples, int sample_rate, double fps, const std::string& session_start_tc) {
    std::int64_t nominal = static_cast<std::int64_t>(round_half_even(fps));
    if (!(fps == fps) || nominal < 1) nominal = 24;
    std::int64_t h = 0, m = 0, s = 0, f = 0;
    {
        std::string t = session_start_tc;
        std::replace(t.begin(), t.end(), ';', ':');
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            const auto c = t.find(':', start);
            parts.push_back(t.substr(start, c == std::string::npos ? std::string::npos : c - start));
            if (c == std::string::npos) break;
            start = c + 1;
        }
        std::int64_t v[4] = {0, 0, 0, 0};
        bool ok = parts.size() >= 4;
        for (int i = 0; ok && i < 4; ++i) {
            std::string p = parts[static_cast<std::size_t>(i)];
            const auto b = p.find_first_not_of(" \t");
            const auto e = p.find_last_not_of(" \t");
            p = b == std::string::npos ? std::string() : p.substr(b, e - b + 1);
            char* end = nullptr;
            errno = 0;
            const long long x = p.empty() ? 0 : std::strtoll(p.c_str(), &end, 10);
            if (p.empty() || errno != 0 || *end != '\0') ok = false;
            else v[i] = x;
        }
        if (ok) {
            h = v[0];
            m = v[1];
            s = v[2];
            f = v[3];
        }
    }
    const std::int64_t start_frames = (h * 3600 + m * 60 + s) * nominal + f;
    std::int64_t clip_frames = 0;
    if (sample_rate > 0 && std::isfinite(fps))
        clip_frames = static_cast<std::int64_t>(round_half_even(static_cast<double>(samples) * fps / sample_rate));
    const std::int64_t total = start_frames + clip_frames;
    const std::int64_t ff = floor_mod(total, nominal);
    const std::int64_t seconds = floor_div(total, nominal);
    const std::int64_t ss = floor_mod(seconds, 60);
    const std::int64_t mm = floor_mod(floor_div(seconds, 60), 60);
    const std::int64_t hh = floor_div(seconds, 3600);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld:%02lld", static_cast<long long>(hh),
                  static_cast<long long>(mm), static_cast<long long>(ss), static_cast<long long>(ff));
    return buf;
}

std::optional<std::uint64_t> _read_bext_time_reference(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    unsigned char hdr[12];
    if (!in.read(reinterpret_cast<char*>(hdr), 12)) return std::nullopt;
    if (std::memcmp(hdr, "RIFF", 4) != 0 || std::memcmp(hdr + 8, "WAVE", 4) != 0) return std::nullopt;
    auto le32 = [](const unsigned char* p) {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    };
    for (;;) {
        unsigned char ck[8];
        if (!in.read(reinterpret_cast<char*>(ck), 8)) return std::nullopt;
        const std::uint32_t size = le32(ck + 4);
        if (std::memcmp(ck, "bext", 4) == 0) {
            if (size < 346) return std::nullopt;
            unsigned char data[346];
            if (!in.read(reinterpret_cast<char*>(data), 346)) return std::nullopt;
            return static_cast<std::uint64_t>(le32(data + 338)) | static_cast<std::uint64_t>(le32(data + 342)) << 32;
        }
        const std::uint64_t skip = static_cast<std::uint64_t>(size) + (size & 1u);
        if (!in.seekg(static_cast<std::streamoff>(skip), std::ios::cur)) return std::nullopt;
    }
}

int bit_depth_from_subtype(const std::string& name) {
    // Codecs whose names carry a codec number or a bit rate, not a sample size.
    static const std::set<std::string> no_size = {"GSM610", "G721_32", "G723_24", "G723_40",
                                                  "NMS_ADPCM_16", "NMS_ADPCM_24", "NMS_ADPCM_32"};
    if (no_size.count(name)) return 0;
    const auto b = name.find_first_of("0123456789");
    if (b == std::string::npos) return 0;
    const auto e = name.find_first_not_of("0123456789", b);
    return std::atoi(name.substr(b, e == std::string::npos ? std::string::npos : e - b).c_str());
}

std::string channel_label_for_stem(const std::string& stem) {
    static const char* const suffixes[] = {".L", ".R", ".C", ".Ls", ".Rs", ".LFE", ".Lfe",
                                           "_L", "_R", "_C", "_Ls", "_Rs", "_LFE"};
    for (const char* suf : suffixes) {
        const std::size_t n = std::strlen(suf);
        if (stem.size() >= n && stem.compare(stem.size() - n, n, suf) == 0) {
            std::string label(suf + 1);
            for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return label;
        }
    }
    return stem;
}

std::optional<int> dialnorm_from_lufs(double lufs) {
    if (!std::isfinite(lufs)) return std::nullopt;
    return static_cast<int>(round_half_even(lufs));
}

// ---------------------------------------------------------------- the measurement

namespace {

// The FFmpeg child has ended without a measurement: our own work stops early.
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
    std::vector<float> wf_max, wf_min;
    double leqm = NaN;
    double dialog_lufs = NaN;
    std::string dialog_info;
};

SampleMeasures measure_samples(const std::vector<std::string>& paths, const AnalysisOptions& opts,
                               const AnalysisContext& ctx, const std::atomic<bool>& abort) {
    SampleMeasures out;
    std::vector<std::unique_ptr<SndReader>> readers;
    for (const auto& p : paths) readers.push_back(std::make_unique<SndReader>(p));
    const std::size_t nfiles = readers.size();
    const bool single = nfiles == 1;
    SndReader& first = *readers[0];
    out.sample_rate = first.sample_rate();
    out.first_frames = first.frames();
    out.first_format = first.format();
    const int rate = first.sample_rate();

    // Peaks: per channel of the one file, or per file.
    const std::size_t npeaks = single ? static_cast<std::size_t>(first.channels()) : nfiles;
    std::vector<float> peak_mag(npeaks, 0.0f);
    if (single) {
        out.channels = first.channels();
        for (int c = 0; c < first.channels(); ++c) out.ch_labels.push_back("Ch" + std::to_string(c + 1));
    } else {
        out.channels = static_cast<int>(nfiles);
        for (const auto& p : paths) out.ch_labels.push_back(channel_label_for_stem(stem_of(p)));
    }

    // The mix runs over the shortest file; its length fixes the envelope up front.
    std::int64_t mix_len = first.frames();
    for (const auto& r : readers) mix_len = std::min(mix_len, r->frames());
    mix_len = std::max<std::int64_t>(mix_len, 0);
    const std::size_t points = static_cast<std::size_t>(std::min<std::int64_t>(ENVELOPE_POINTS, mix_len));
    const std::int64_t slice = std::max<std::int64_t>(1, points ? mix_len / static_cast<std::int64_t>(points) : 1);
    const std::int64_t env_len = static_cast<std::int64_t>(points) * slice;
    out.wf_max.assign(points, 0.0f);
    out.wf_min.assign(points, 0.0f);

    std::unique_ptr<LeqmMeter> leqm;
    if (opts.run_leqm) leqm = std::make_unique<LeqmMeter>(rate);

    // Dialogue-gated step: which channels, in which roles.
    std::unique_ptr<DialogGate> gate;
    std::vector<int> gate_source; // one file: its channel per gate channel; several: file index
    if (opts.run_voxa) {
        std::vector<std::string> roles;
        std::vector<std::int64_t> lengths;
        bool known = true;
        if (single) {
            if (auto role = _parse_channel_suffix(paths[0])) {
                roles.push_back(*role);
                gate_source.push_back(0);
            } else if (first.channels() == 1) {
                roles.push_back("L");
                gate_source.push_back(0);
            } else if (first.channels() == 2 || first.channels() == 6) {
                const auto& order = *_INTERLEAVE_ORDERS.find(first.channels() == 2 ? "stereo" : "5.1_smpte");
                for (int c = 0; c < first.channels(); ++c) {
                    roles.push_back(order[static_cast<std::size_t>(c)]);
                    gate_source.push_back(c);
                }
            } else {
                known = false;
            }
            lengths.assign(roles.size(), first.frames());
        } else {
            for (std::size_t i = 0; i < nfiles; ++i) {
                roles.push_back(_parse_channel_suffix(paths[i]).value_or("L"));
                gate_source.push_back(static_cast<int>(i));
                lengths.push_back(readers[i]->frames());
            }
        }
        if (!known) {
            out.dialog_info = "Unknown channel layout \u2014 specify interleave order";
        } else {
            try {
                gate = std::make_unique<DialogGate>(roles, lengths, rate, ctx.voxa);
                if (!gate->wants_samples()) {
                    const GatedLoudness g = gate->finish();
                    out.dialog_lufs = g.lufs;
                    out.dialog_info = g.info;
                    gate.reset();
                }
            } catch (const std::exception& e) {
                out.dialog_info = e.what();
                gate.reset();
            }
        }
    }

    // Decode all files in lockstep, block by block.
    std::vector<std::vector<float>> raw(nfiles);
    std::vector<std::vector<float>> mono(single ? 0 : nfiles);
    std::vector<std::size_t> got(nfiles, 0);
    std::vector<bool> ended(nfiles, false);
    std::vector<float> mix(READ_BLOCK);
    std::vector<std::vector<float>> gate_ch(gate ? gate_source.size() : 0);
    std::vector<const float*> gate_ptr(gate_ch.size(), nullptr);
    std::int64_t mix_done = 0;     // mix samples produced
    bool mix_open = true;
    float best = -1.0f;
    std::int64_t best_at = -1;
    std::int64_t gate_done = 0;
    bool gate_open = gate != nullptr;

    for (;;) {
        if (abort.load(std::memory_order_relaxed) || (ctx.cancelled && ctx.cancelled->load()))
            throw Aborted{};
        bool any = false;
        for (std::size_t i = 0; i < nfiles; ++i) {
            got[i] = ended[i] ? 0 : readers[i]->read(raw[i], READ_BLOCK);
            if (got[i] == 0) ended[i] = true;
            any = any || got[i] > 0;
        }
        if (!any) break;

        // Peaks and clipped samples over every sample of every file.
        for (std::size_t i = 0; i < nfiles; ++i) {
            const std::size_t ch = static_cast<std::size_t>(readers[i]->channels());
            const float* x = raw[i].data();
            const std::size_t n = got[i];
            if (single) {
                for (std::size_t c = 0; c < ch; ++c) {
                    float pk = peak_mag[c];
                    std::int64_t clipped = 0;
                    for (std::size_t k = 0; k < n; ++k) {
                        const float a = std::fabs(x[k * ch + c]);
                        pk = a > pk ? a : pk;
                        clipped += a >= 1.0f;
                    }
                    peak_mag[c] = pk;
                    out.clip_count += clipped;
                }
            } else {
                float pk = peak_mag[i];
                std::int64_t clipped = 0;
                for (std::size_t k = 0; k < n * ch; ++k) {
                    const float a = std::fabs(x[k]);
                    pk = a > pk ? a : pk;
                    clipped += a >= 1.0f;
                }
                peak_mag[i] = pk;
                out.clip_count += clipped;
                // The file's own mono signal.
                mono[i].resize(n);
                if (ch == 1) {
                    std::copy(x, x + n, mono[i].begin());
                } else {
                    for (std::size_t k = 0; k < n; ++k) {
                        double s = 0.0;
                        for (std::size_t c = 0; c < ch; ++c) s += x[k * ch + c];
                        mono[i][k] = static_cast<float>(s / static_cast<double>(ch));
                    }
                }
            }
        }

        // The mono mix, as far as every file has samples.
        if (mix_open) {
            std::size_t n = READ_BLOCK;
            for (std::size_t i = 0; i < nfiles; ++i) n = std::min(n, got[i]);
            n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), mix_len - mix_done));
            if (single) {
                const std::size_t ch = static_cast<std::size_t>(first.channels());
                const float* x = raw[0].data();
                if (ch == 1) {
                    std::copy(x, x + n, mix.begin());
                } else {
                    for (std::size_t k = 0; k < n; ++k) {
                        double s = 0.0;
                        for (std::size_t c = 0; c < ch; ++c) s += x[k * ch + c];
                        mix[k] = static_cast<float>(s / static_cast<double>(ch));
                    }
                }
            } else {
                for (std::size_t k = 0; k < n; ++k) {
                    double s = 0.0;
                    for (std::size_t i = 0; i < nfiles; ++i) s += mono[i][k];
                    mix[k] = static_cast<float>(s / static_cast<double>(nfiles));
                }
            }
            for (std::size_t k = 0; k < n; ++k) {
                const float a = std::fabs(mix[k]);
                if (a > best) {
                    best = a;
                    best_at = mix_done + static_cast<std::int64_t>(k);
                }
            }
            // Envelope slices.
            for (std::size_t k = 0; k < n; ++k) {
                const std::int64_t g = mix_done + static_cast<std::int64_t>(k);
                if (g >= env_len) break;
                const std::size_t s = static_cast<std::size_t>(g / slice);
                if (g % slice == 0) {
                    out.wf_max[s] = out.wf_min[s] = mix[k];
                } else {
                    out.wf_max[s] = std::max(out.wf_max[s], mix[k]);
                    out.wf_min[s] = std::min(out.wf_min[s], mix[k]);
                }
            }
            if (leqm) leqm->push(mix.data(), n);
            mix_done += static_cast<std::int64_t>(n);
            if (n == 0 || mix_done >= mix_len) mix_open = false;
        }

        // Dialogue-gated step.
        if (gate_open) {
            std::size_t n = READ_BLOCK;
            for (std::size_t g = 0; g < gate_source.size(); ++g) {
                if (!gate->channel_needed(g)) continue;
                const std::size_t src = single ? 0 : static_cast<std::size_t>(gate_source[g]);
                n = std::min(n, got[src]);
            }
            n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), gate->min_len() - gate_done));
            for (std::size_t g = 0; g < gate_source.size(); ++g) {
                if (!gate->channel_needed(g)) continue;
                if (single) {
                    const std::size_t ch = static_cast<std::size_t>(first.channels());
                    const std::size_t c = static_cast<std::size_t>(gate_source[g]);
                    gate_ch[g].resize(n);
                    for (std::size_t k = 0; k < n; ++k) gate_ch[g][k] = raw[0][k * ch + c];
                    gate_ptr[g] = gate_ch[g].data();
                } else {
                    gate_ptr[g] = mono[static_cast<std::size_t>(gate_source[g])].data();
                }
            }
            gate->push(gate_ptr, n);
            gate_done += static_cast<std::int64_t>(n);
            if (n == 0 || gate_done >= gate->min_len()) gate_open = false;
        }
    }

    if (mix_done == 0) {
        std::size_t shortest = 0;
        for (std::size_t i = 1; i < nfiles; ++i)
            if (readers[i]->frames() < readers[shortest]->frames()) shortest = i;
        throw AudioReadError("No audio samples in " + base_name(paths[shortest]));
    }
    if (mix_done < env_len) { // a file ended before its stated length
        const std::size_t filled = static_cast<std::size_t>(mix_done / slice);
        out.wf_max.resize(filled);
        out.wf_min.resize(filled);
    }
    for (float pk : peak_mag) out.ch_peaks_db.push_back(20.0 * std::log10(std::max<double>(pk, 1e-10)));
    if (best_at < 0) best_at = 0; // no comparable sample (all NaN): the first one
    out.peak_time = rate > 0 ? static_cast<double>(best_at) / rate : NaN;
    if (leqm) out.leqm = leqm->result();
    if (gate) {
        const GatedLoudness g = gate->finish();
        out.dialog_lufs = g.lufs;
        out.dialog_info = g.info;
    }
    return out;
}

} // namespace

LoudnessResult _analyse(const std::string& name, const std::string& track, std::vector<std::string> filepaths,
                        std::int64_t start_samples, const AnalysisOptions& analysis_opts,
                        const AnalysisContext& context) {
    std::sort(filepaths.begin(), filepaths.end());
    if (filepaths.empty()) throw AnalysisError("No audio files for clip " + name);
    const std::string exe = context.ffmpeg.empty() ? default_ffmpeg_executable() : context.ffmpeg;

    // FFmpeg measures in its own process while we decode and compute here.
    Ebur128OutputParser parser;
    ChildExit child_exit;
    std::atomic<bool> ffmpeg_failed{false};
    std::unique_ptr<ChildProcess> child;
    try {
        child = std::make_unique<ChildProcess>(ffmpeg_arguments(exe, filepaths), context.registry);
    } catch (const ProcessStartError& e) {
        throw AnalysisError(std::string("ffmpeg failed to start (") + e.what() + "). ffmpeg path: '" + exe + "'");
    }
    std::exception_ptr drain_error;
    std::thread drain([&] {
        try {
            child_exit = child->wait([&](const char* d, std::size_t n) { parser.feed(d, n); });
            parser.finish();
        } catch (...) {
            drain_error = std::current_exception();
        }
        // A child that ended without a usable summary fails the clip whatever
        // our own arithmetic gives; it can stop.
        if (drain_error || child_exit.signalled || !parser.has_summary()) ffmpeg_failed = true;
    });

    std::optional<SampleMeasures> measures;
    std::exception_ptr measure_error;
    try {
        measures = measure_samples(filepaths, analysis_opts, context, ffmpeg_failed);
    } catch (const Aborted&) {
    } catch (...) {
        measure_error = std::current_exception();
    }
    drain.join();
    child.reset();
    if (drain_error) std::rethrow_exception(drain_error);

    // The failure rules, in their order. A child killed by a signal has no
    // valid summary even when FFmpeg printed its early placeholder one.
    if (!parser.has_summary() || child_exit.signalled) {
        for (const auto& p : filepaths)
            if (!QFileInfo::exists(QString::fromStdString(p)))
                throw AnalysisError("Audio file not found on disk: " + base_name(p));
        throw AnalysisError("ffmpeg produced no measurement (exit " + std::to_string(child_exit.code) +
                            "). Output: " + parser.snippet().toStdString());
    }
    if (measure_error) std::rethrow_exception(measure_error);
    if (!measures) throw AnalysisError("Analysis cancelled");

    const Ebur128Readings readings = parser.readings();
    const SampleMeasures& m = *measures;
    LoudnessResult r;
    r.name = name;
    r.track = track;
    r.file = filepaths.size() == 1 ? filepaths[0]
                                   : base_name(filepaths[0]) + " (+" + std::to_string(filepaths.size() - 1) + " ch files)";
    r.duration = m.sample_rate > 0 ? static_cast<double>(m.first_frames) / m.sample_rate : NaN;
    r.sample_rate = m.sample_rate;
    r.channels = m.channels;
    r.bit_depth = bit_depth_from_subtype(sndfile_subtype_name(m.first_format));
    r.lufs = readings.lufs;
    r.lra = readings.lra;
    r.true_peak = readings.true_peak;
    r.leqm = m.leqm;
    r.peak_time = m.peak_time;
    r.wf_max = m.wf_max;
    r.wf_min = m.wf_min;
    r.st_data = readings.st_data;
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
    return r;
}

} // namespace mql
