/*
 * Turns the paths of one clip into an FFmpeg argument list. A single file goes straight through
 * the ebur128 filter; several files become one input each, and a filter graph joins them into one
 * multichannel stream. The role at the end of each file name selects a channel, and the set of
 * channels selects a layout. The graph numbers its inputs by position, so both functions must see
 * the paths in the same order.
 */
#include "loudness/ffmpeg_command.h"

#include "base/app_paths.h"

#include <QString>

#include <filesystem>
#include <map>
#include <set>
#include <utility>

namespace mql {

namespace {

// File name without its last extension.
std::string stem_of(const std::string& path) {
    const std::string b = std::filesystem::path(path).filename().string();
    const auto dot = b.rfind('.');
    // "mix.L.wav" becomes "mix.L", which leaves the role as the last part. A name whose only dot
    // comes first, such as ".wav", stays whole.
    return dot == std::string::npos || dot == 0 ? b : b.substr(0, dot);
}

// Keys are case-sensitive. Ls and Lss both give SL, so a six-file set with Ls and Rs forms
// "5.1(side)", while one with Lrs and Rrs forms "5.1".
const std::map<std::string, std::string>& role_to_ffmpeg_channel() {
    static const std::map<std::string, std::string> m = {
        {"L", "FL"},    {"R", "FR"},    {"C", "FC"},    {"LFE", "LFE"}, {"LFE1", "LFE"}, {"Ls", "SL"},
        {"Rs", "SR"},   {"Lss", "SL"},  {"Rss", "SR"},  {"Lrs", "BL"},  {"Rrs", "BR"},
    };
    return m;
}

// Sets must match exactly: L, R, C, Ls and Rs without an LFE fit no entry and end in the amerge
// graph.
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
    // Only a leading slash counts as absolute here, so a path with a drive letter gets the prefix
    // as well.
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
        // A stem without a dot has no role. One unknown role gives up the layout for the whole
        // clip, since a join needs a channel for each input.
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
                // Each entry sends the first channel of input i to a named channel. Files sorted
                // as C, L, R give "0.0-FC|1.0-FL|2.0-FR", so sorting does not affect which speaker
                // a file feeds.
                map += std::to_string(i) + ".0-" + channels[i];
            }
            return labels + "join=inputs=" + std::to_string(n) + ":channel_layout=" + layout + ":map=" + map +
                   "[merged];[merged]ebur128=peak=none[out]";
        }
    }
    return labels + "amerge=inputs=" + std::to_string(n) + "[merged];[merged]ebur128=peak=none[out]";
}

std::vector<std::string> ffmpeg_arguments(const std::string& exe, const std::vector<std::string>& sorted_paths) {
    std::vector<std::string> a = {exe, "-hide_banner", "-nostats"};
    if (sorted_paths.size() == 1) {
        a.insert(a.end(), {"-i", ffmpeg_input(sorted_paths[0]), "-filter:a", "ebur128=peak=none", "-f", "null", "-"});
        return a;
    }
    // Inputs are added in path order, because "[0:a]" in the graph means the first "-i".
    for (const auto& p : sorted_paths) a.insert(a.end(), {"-i", ffmpeg_input(p)});
    a.insert(a.end(), {"-filter_complex", ffmpeg_filter_graph(sorted_paths), "-map", "[out]", "-f", "null", "-"});
    return a;
}

} // namespace mql
