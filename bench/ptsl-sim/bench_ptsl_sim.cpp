// Cost of the stand-in's biggest answers on large sessions: the session-info
// export and the clip list (handler work and reply size).
#include "command_handlers.h"
#include "session_info_text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

using namespace mql::sim;

namespace {

// `tracks` stereo tracks of `clips` clips each, every third clip with fades.
ojson big_session(int tracks, int clips) {
    ojson doc;
    doc["session_name"] = "Bench";
    doc["timecode_format"] = "24 Frame";
    doc["files"] = ojson::array();
    doc["tracks"] = ojson::array();
    // The counter runs on across tracks and is raised before use, so every file id is unique: the
    // first clip gets f1 and f2, the second f3 and f4.
    int file = 0;
    for (int t = 0; t < tracks; ++t) {
        ojson track{{"name", "Track " + std::to_string(t)}, {"layout", "Stereo"}, {"clips", ojson::array()}};
        for (int c = 0; c < clips; ++c) {
            const std::string name = "Clip_" + std::to_string(t) + "_" + std::to_string(c);
            ojson ids = ojson::array();
            for (const char* ch : {"L", "R"}) {
                const std::string id = "f" + std::to_string(++file);
                doc["files"].push_back({{"id", id}, {"path", "Audio Files/" + name + "." + ch + ".wav"}});
                ids.push_back(id);
            }
            // Clips on a track start 100000 apart and last 90000, leaving a gap of 10000 so they
            // never overlap. With 500 clips the last one ends at 49990000, which still fits an
            // int.
            ojson clip{{"name", name}, {"start", c * 100000}, {"end", c * 100000 + 90000}, {"files", ids}};
            if (c % 3 == 0) {
                clip["fade_in"] = 480;
                clip["fade_out"] = 960;
            }
            track["clips"].push_back(clip);
        }
        doc["tracks"].push_back(track);
    }
    return doc;
}

// The session is built and parsed before the loop, so the timing covers only the making of the
// text. The argument is the track count: at 500 clips each, 2, 20 and 100 tracks give 1000, 10000
// and 50000 clips.
void BM_SessionInfoText(benchmark::State& state) {
    const Session s = session_from_json(big_session(static_cast<int>(state.range(0)), 500), "/tmp/bench.json");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = session_info_text(s, {});
        bytes = text.size();
        // Marks the text as used, so the compiler cannot drop the work being measured.
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["clips"] = static_cast<double>(state.range(0) * 500);
    state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SessionInfoText)->Arg(2)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ClipListReply(benchmark::State& state) {
    // Handlers open sessions from files; go through the JSON form once.
    const std::string path = "/tmp/bench_ptsl_sim_" + std::to_string(::getpid()) + ".json";
    std::string error;
    write_file_atomically(path, big_session(static_cast<int>(state.range(0)), 500).dump(), &error);
    // Writing and opening the session stay outside the loop; each iteration times one handle call
    // with the same request.
    SessionHost host(HandlerOptions{});
    host.open(path);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const CommandReply r = host.handle(125, R"({"pagination_request": {"limit": 0, "offset": 0}})");
        bytes = r.body.size();
        benchmark::DoNotOptimize(r.body.data());
    }
    std::remove(path.c_str());
    // Counts two entries per clip, one for each of its channel files, so 2 tracks give 2000.
    state.counters["clip_entries"] = static_cast<double>(state.range(0) * 500 * 2);
    state.counters["reply_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ClipListReply)->Arg(2)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
