// The loudness report's clip resolution for a large session, end to end against
// the in-process stand-in: session-info export, EDL parse, the two enumeration
// requests and matching. Default: 40 mono tracks x 500 clips = 20,000 clips.
// Beside it, the matching alone against the obvious alternative: looking every
// EDL clip up by a linear search through the clip list reply.
//   ./bench_clip_resolution [tracks] [clips_per_track] [runs]
#include "bench/median.h"
#include "loudness/clip_resolution.h"
#include "timeline/edl_parser.h"
#include "timeline/session_export.h"

#include "bench/large_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using mql::bench::median;

// Resolution without the maps: for each clip, walk the clip list for its name and
// then the file list for the clip's file.
std::size_t linear_match(const mql::ClipData& clip_data, const mql::ojson& files, const mql::ojson& clips)
{
    std::size_t found = 0;
    for (const auto& [track, records] : clip_data) {
        for (const auto& rec : records) {
            for (const auto& c : clips) {
                if (c.value("clip_full_name", "") != rec.name) continue;
                const std::string id = c.value("file_id", "");
                for (const auto& f : files)
                    if (f.value("file_id", "") == id) {
                        ++found;
                        break;
                    }
                break;
            }
        }
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int tracks = argc > 1 ? std::atoi(argv[1]) : 40;
    const int per_track = argc > 2 ? std::atoi(argv[2]) : 500;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    mql::bench::LargeSession large;
    if (!large.start(tracks, per_track)) return 1;
    auto shared_client = std::make_shared<mql::PTSLClient>(large.address());
    shared_client->connect();
    mql::PTSLClient& client = *shared_client;
    const std::string edl = large.path("session_info_mql.txt");

    std::vector<double> totals;
    std::size_t entries = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const mql::ClipResolution res = mql::resolve_clips_for_analysis(shared_client, edl);
        totals.push_back(t.nsecsElapsed() / 1e9);
        if (res.error) {
            std::fprintf(stderr, "resolution failed: %s\n", res.error->message.c_str());
            return 1;
        }
        entries = res.clips.size();
    }

    // Matching alone, on the same replies.
    const mql::ClipData clip_data = mql::parse_edl(edl);
    const mql::ojson files = mql::pt::timeline_files(client);
    const mql::ojson clips = mql::pt::clip_list(client);
    std::vector<double> ours, linear;
    std::size_t linear_found = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const mql::SessionMediaMaps maps = mql::build_session_media_maps(files, clips);
        const mql::ClipFileMap map = mql::build_clip_file_map(clip_data, maps);
        ours.push_back(t.nsecsElapsed() / 1e9);
        if (r == 0) {  // the linear search is slow: once is enough
            t.restart();
            linear_found = linear_match(clip_data, files.value("file_locations", mql::ojson::array()),
                                        clips.contains("clips") ? clips["clips"] : clips.value("clip_list", mql::ojson::array()));
            linear.push_back(t.nsecsElapsed() / 1e9);
        }
        (void)map;
    }

    std::printf("resolution of %d clips on %d tracks (export, parse, both requests, matching): median %.3f s over %d runs, "
                "%zu entries\n",
                tracks * per_track, tracks, median(totals), runs, entries);
    std::printf("matching alone: maps %.4f s, linear search %.3f s (%zu found): %.0fx\n", median(ours), linear.front(),
                linear_found, linear.front() / median(ours));
    return 0;
}
