// Parsing a large session-info text: 200 tracks x 500 clips, every other track
// stereo (two channel groups) and every clip with a fade-in and a fade-out.
#include "timeline/edl_parser.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

// Formats one tab-separated line, with the duration computed from the two times: 100480 and 148000
// give 47520. Short names are padded to 30 characters; a text beyond the buffer would be cut by
// snprintf.
std::string row(int channel, int event, const std::string& name, long long start, long long end)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, "%-8d\t%-8d\t%-30s\t%14lld\t%14lld\t%14lld\tUnmuted\n", channel, event, name.c_str(),
                  start, end, end - start);
    return buf;
}

// Odd track numbers are stereo and list their clips twice, once per channel. The counts in the
// header text are fixed at 200 tracks and 100000 clips, so they agree with the arguments that
// session_text() passes and have to change with them.
std::string generate(int tracks, int clips_per_track)
{
    std::string text =
        "SESSION NAME:\tBench\nSAMPLE RATE:\t48000.000000\nBIT DEPTH:\t24-bit\nSESSION START TIMECODE:\t01:00:00:00\n"
        "TIMECODE FORMAT:\t23.976 Frame\n# OF AUDIO TRACKS:\t200\n# OF AUDIO CLIPS:\t100000\n# OF AUDIO FILES:\t0\n\n\n"
        "T R A C K  L I S T I N G\n";
    for (int t = 0; t < tracks; ++t) {
        const bool stereo = t % 2 == 1;
        text += "TRACK NAME:\tTrack " + std::to_string(t) + (stereo ? " (Stereo)" : "") +
                "\nCOMMENTS:\t\nUSER DELAY:\t0 Samples\nSTATE: \n"
                "CHANNEL \tEVENT   \tCLIP NAME                     \tSTART TIME    \tEND TIME      \tDURATION      \tSTATE\n";
        for (int ch = 1; ch <= (stereo ? 2 : 1); ++ch) {
            if (ch > 1) text += "\n\n";
            // Event numbers start again at 1 for the second channel.
            int event = 1;
            for (int c = 0; c < clips_per_track; ++c) {
                const long long start = 100000LL * c;
                std::string name = "Clip_" + std::to_string(t) + "_" + std::to_string(c);
                if (stereo) name += ch == 1 ? ".L" : ".R";
                // The three rows join without a gap: clip 1 has its fade-in at 100000 to 100480,
                // its body up to 148000 and its fade-out up to 148960. The next clip starts at
                // 200000.
                text += row(ch, event++, "(fade in)", start, start + 480);
                text += row(ch, event++, name, start + 480, start + 48000);
                text += row(ch, event++, "(fade out)", start + 48000, start + 48960);
            }
        }
        text += "\n\n";
    }
    return text;
}

// Built on the first call and shared by the benchmarks, which take it by reference before their
// timed loops. It holds 300 channel lists of 1500 rows, 450,000 rows in total.
const std::string& session_text()
{
    static const std::string text = generate(200, 500);
    return text;
}

void BM_ParseEdlText(benchmark::State& state)
{
    const std::string& text = session_text();
    std::size_t clips = 0;
    for (auto _ : state) {
        const mql::ClipData data = mql::parse_edl_text(text);
        clips = 0;
        for (const auto& [name, list] : data) clips += list.size();
        // Makes the count observable, so that the compiler cannot drop the work that leads to it.
        benchmark::DoNotOptimize(clips);
    }
    state.counters["clips"] = static_cast<double>(clips);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    // Lets the library report throughput in bytes per second, from the text size times the number
    // of iterations.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseEdlText)->Unit(benchmark::kMillisecond);

// The whole call as the preview makes it: read, UTF-8 check, parse.
void BM_ParseEdlFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("session_info_mql.txt");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the session file");
        return;
    }
    f.write(session_text().data(), static_cast<qint64>(session_text().size()));
    // Closing flushes Qt's buffer, so the parser, which opens the file by its path, finds the
    // whole text.
    f.close();
    for (auto _ : state) benchmark::DoNotOptimize(mql::parse_edl(path.toStdString()));
}
BENCHMARK(BM_ParseEdlFile)->Unit(benchmark::kMillisecond);

// Gets the whole session text and not just its head, so work spent beyond the header would show in
// the time.
void BM_ParseEdlHeader(benchmark::State& state)
{
    const std::string& text = session_text();
    for (auto _ : state) benchmark::DoNotOptimize(mql::parse_edl_header_text(text));
}
BENCHMARK(BM_ParseEdlHeader)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
