// Clip resolution for the loudness report: the selected tracks' clips, exported
// and enumerated through the stand-in, turned into the clip file map.
#include "loudness/clip_resolution.h"

#include "testlib/stand_in_session.h"
#include "timeline/edl_parser.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

using namespace mql;
namespace fs = std::filesystem;

namespace {

// Builds small sessions in a StandInSession, connects a real client to each, and compares the clip
// map from resolve_clips_for_analysis with the expected entries in map order. For the rows that
// succeed, the session text exported on the way is then parsed again and resolved by the route the
// sort uses, which must give the same files. A second test checks the failure when no server can
// be reached. In each row the session has to be filled before it is started, and started before
// the client connects.
struct Expected {
    std::string display;
    std::string track;
    std::vector<std::string> files;  // file names, in map order
    std::int64_t start;
};

// The build function fills the session, and the options name the commands that the server is to
// refuse. With fails set, an error is required and the expected list is left empty, as no partial
// map may come back.
struct ResolutionCase {
    const char* what;
    std::function<void(test::StandInSession&)> build;
    sim::SimOptions options;
    std::vector<Expected> expected;
    bool fails = false;
};

// Drops the folders, which depend on where the session was created at run time, and keeps the
// order, which is part of what is checked.
std::vector<std::string> file_names(const std::vector<std::string>& paths)
{
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(fs::path(p).filename().string());
    return out;
}

TEST(ClipResolution, ExamplesAsOneTable)
{
    // Refusals are keyed by command name, with the error text as value. Two separate option sets
    // let each step of the resolution fail while the other still works.
    sim::SimOptions export_fails;
    export_fails.fail["CId_ExportSessionInfoAsText"] = "No session tracks";
    sim::SimOptions clip_list_fails;
    clip_list_fails.fail["CId_GetClipList"] = "Clip list unavailable";

    // The refused rows use a session that would otherwise resolve to one clip, so their empty map
    // comes from the refusal and not from an empty session.
    const auto one_clip = [](test::StandInSession& s) {
        const auto d = s.add_file("Audio Files/Dx_01.wav");
        s.add_track({"DX", "Mono", true, {{"Dx_01", 0, 4800, {d}}}});
    };

    const std::vector<ResolutionCase> cases = {
        {"per-channel files of one stereo clip: one entry, .L first",
         [](test::StandInSession& s) {
             // The right channel is registered first, so the expected order with .L in front does
             // not simply follow the order in which the files were added.
             const auto r = s.add_file("Audio Files/Dx_04.R.wav");
             const auto l = s.add_file("Audio Files/Dx_04.L.wav");
             s.add_track({"Dialog", "Stereo", true, {{"Dx_04", 4800, 9600, {l, r}}}});
         },
         {},
         {{"Dx_04", "Dialog", {"Dx_04.L.wav", "Dx_04.R.wav"}, 4800}}},
        {"a recording of the same name in another folder is not a channel of the clip",
         [](test::StandInSession& s) {
             const auto a = s.add_file("Audio Files/Dx_04.wav");
             const auto b = s.add_file("Imported/Dx_04.wav");
             s.add_track({"DX", "Mono", true, {{"Dx_04", 0, 4800, {a}}}});
             s.add_track({"Alt", "Mono", true, {{"Dx_04 alt", 0, 4800, {b}}}});
         },
         {},
         {{"Dx_04", "DX", {"Dx_04.wav"}, 0}, {"Dx_04 alt", "Alt", {"Dx_04.wav"}, 0}}},
        {"channel files beside a plain file of their stem: each clip keeps its own",
         [](test::StandInSession& s) {
             const auto l = s.add_file("Audio Files/Amb.L.wav");
             const auto r = s.add_file("Audio Files/Amb.R.wav");
             const auto m = s.add_file("Audio Files/Amb.wav");
             s.add_track({"Amb", "Stereo", true, {{"Amb", 0, 4800, {l, r}}}});
             s.add_track({"FX", "Mono", true, {{"Room", 0, 4800, {m}}}});
         },
         {},
         {{"Amb", "Amb", {"Amb.L.wav", "Amb.R.wav"}, 0}, {"Room", "FX", {"Amb.wav"}, 0}}},
        {"the same clip twice on a track and once more on another: its first appearance",
         [](test::StandInSession& s) {
             const auto f = s.add_file("Audio Files/Fx_01.wav");
             const auto m = s.add_file("Audio Files/Music.wav");
             // First appearance goes by track order and not by time: Fx_01 is expected at 9600 on
             // FX A, although FX B has it at 0 and FX A again at 20000.
             s.add_track({"FX A", "Mono", true, {{"Fx_01", 9600, 14400, {f}}, {"Fx_01", 20000, 24800, {f}}}});
             s.add_track({"FX B", "Mono", true, {{"Fx_01", 0, 4800, {f}}, {"Music", 100, 4900, {m}}}});
         },
         {},
         {{"Fx_01", "FX A", {"Fx_01.wav"}, 9600}, {"Music", "FX B", {"Music.wav"}, 100}}},
        {"unselected tracks are left out; no selection gives an empty map without error",
         [](test::StandInSession& s) {
             const auto g = s.add_file("Audio Files/Guide.wav");
             s.add_track({"Guide", "Mono", false, {{"Guide", 0, 4800, {g}}}});
         },
         {},
         {}},
        {"export refused",
         one_clip,
         export_fails,
         {},
         true},
        {"clip list refused",
         one_clip,
         clip_list_fails,
         {},
         true},
    };

    for (const ResolutionCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::StandInSession s;
        c.build(s);
        ASSERT_TRUE(s.start(c.options)) << s.error();
        auto client = std::make_shared<PTSLClient>(s.address());
        client->connect();
        // The directory must outlive the resolution, because the exported text in it is read again
        // further down.
        test::TempDir tmp;
        const ClipResolution r = resolve_clips_for_analysis(client, tmp.path("session_info_mql.txt"));
        EXPECT_EQ(r.error.has_value(), c.fails) << (r.error ? r.error->message : "");
        // Stops the test on a wrong count, so that the loop below cannot index past the end of the
        // expected list.
        ASSERT_EQ(r.clips.size(), c.expected.size());
        std::size_t i = 0;
        for (const auto& [display, entry] : r.clips) {
            const Expected& e = c.expected[i++];
            EXPECT_EQ(display, e.display);
            EXPECT_EQ(entry.track, e.track);
            EXPECT_EQ(file_names(entry.paths), e.files);
            EXPECT_EQ(entry.start, e.start);
            // The names compared above have lost their folders, so the full paths are checked here
            // for being absolute.
            for (const auto& p : entry.paths) EXPECT_TRUE(fs::path(p).is_absolute()) << p;
        }
        // The sort resolves the same clips to the same files.
        if (!c.fails) {
            // Reads the export that the resolution itself wrote. Rows that are meant to fail are
            // skipped, as they have no map to compare.
            const ClipData clip_data = parse_edl(tmp.path("session_info_mql.txt"));
            const ResolvedMap sorted = _build_resolved_map(clip_data, enumerate_session_media(*client),
                                                           ScanClock::now()).resolved;
            ASSERT_EQ(sorted.size(), r.clips.size());
            for (const auto& [display, entry] : r.clips) {
                const auto* paths = sorted.find(display);
                ASSERT_NE(paths, nullptr) << display;
                EXPECT_EQ(*paths, entry.paths) << display;
            }
        }
    }
}

// Covers both forms of "not connected": a client whose connection attempt failed on a closed port,
// and no client at all. Either must report a lost connection and an empty map.
TEST(ClipResolution, AbsentProToolsFailsAtOnceWithTheConnectionMessage)
{
    test::TempDir tmp;
    for (const bool with_client : {true, false}) {
        auto client = with_client ? std::make_shared<PTSLClient>("127.0.0.1:" + std::to_string(test::closed_port()))
                                  : nullptr;
        if (client) {
            try {
                // A failed connection is the state being set up here, so its exception is
                // swallowed; the test is about what the resolution does with such a client.
                client->connect();
            } catch (const PtslError&) {
            }
        }
        const auto t0 = std::chrono::steady_clock::now();
        const ClipResolution r = resolve_clips_for_analysis(client, tmp.path("session_info_mql.txt"));
        // A generous bound that still tells an immediate failure from waiting or repeated
        // attempts; the steady clock keeps it independent of changes to the system time.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
        ASSERT_TRUE(r.error.has_value());
        EXPECT_TRUE(r.error->connection_lost()) << r.error->message;
        EXPECT_TRUE(r.clips.empty());
    }
}

} // namespace
