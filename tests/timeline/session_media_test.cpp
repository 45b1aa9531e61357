// Session media resolution: stem keys, the maps built from the two PTSL replies,
// the clip lookup order and the resolved map, and the two requests on the wire.
#include "timeline/session_media.h"

#include "base/platform/file_system.h"

#include "testlib/stand_in_session.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

using namespace mql;
using ojson = nlohmann::ordered_json;

namespace {

// Three cuts in a fixed order: "/s/Dx_04.L.wav" loses its folder, then ".wav", then ".L", leaving
// "Dx_04". The extension has to go first, since a channel suffix is only recognised at the end of
// the name. "Take.01.wav" stops at "Take.01" because ".01" is no channel suffix.
TEST(StemKey, DropsFolderLastExtensionAndOneChannelSuffix)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/s/Dx_04.L.wav", "Dx_04"},
        {"/s/Music.wav", "Music"},
        {"/s/Amb_R.aif", "Amb"},
        {"/s/.wav", ".wav"},            // only a leading dot: no extension
        {"/s/..wav", "..wav"},
        // Either separator ends a component on Windows only; elsewhere "\\" is part of a name.
        {"C:\\Media\\Boom.R.wav", platform::WINDOWS_PATHS ? "Boom" : "C:\\Media\\Boom"},
        {"/s/Dx\\04.wav", platform::WINDOWS_PATHS ? "04" : "Dx\\04"},
        {"/s/Take.01.wav", "Take.01"},
        {"/s/Boom_01.ls.wav", "Boom_01.ls"},  // suffixes are case-sensitive
        {"/s/NoExt", "NoExt"},
    };
    for (const auto& [path, stem] : cases) EXPECT_EQ(stem_key(path), stem) << path;
}

// Unlike _strip_channel_suffix, which turns ".L" into an empty string, this one returns the name
// unchanged when nothing would be left, so a clip called "_L" keeps a usable name.
TEST(ClipDisplayName, StripsOneSuffixButNeverToNothing)
{
    EXPECT_EQ(clip_display_name("Dx_04.L"), "Dx_04");
    EXPECT_EQ(clip_display_name("Amb_Rs"), "Amb");
    EXPECT_EQ(clip_display_name("_L"), "_L");
    EXPECT_EQ(clip_display_name("Music"), "Music");
}

// Builds an EDL from names alone. The clips of a track start at 0, 1000, 2000 and so on, each 100
// samples long, with equal display and raw names.
ClipData clips_of(std::initializer_list<std::pair<std::string, std::vector<std::string>>> tracks)
{
    ClipData data;
    for (const auto& [track, names] : tracks) {
        // Creates the track even when its list of names is empty.
        auto& list = data[track];
        std::int64_t start = 0;
        // The comma operator finishes push_back before start moves on, so the first clip gets
        // 0-100 and the second 1000-1100.
        for (const auto& n : names) list.push_back({n, n, start, start + 100}), start += 1000;
    }
    return data;
}

// The arrays hold bare entries; the loop in ResolvedMap wraps them in reply objects. The text in
// what is the failure message and also selects the key of the clip reply.
struct ResolveCase {
    const char* what;
    ojson files;            // file_locations
    ojson clips;            // clip list entries
    ClipData edl;
    ResolvedMap expected;
};

// Takes the id first although the object lists the path first. Both are strings, so swapped
// arguments would compile.
ojson loc(const std::string& id, const std::string& path) { return {{"path", path}, {"file_id", id}}; }
ojson clip(const std::string& name, const std::string& id) { return {{"clip_full_name", name}, {"file_id", id}}; }

TEST(ResolvedMap, ExamplesAsOneTable)
{
    // A clip is looked up in the clip list first, ignoring case, and then by file stem, where case
    // counts. So "music" finds a clip entry "Music" but not a lone file Music.wav. The channel
    // files of the same stem and folder then join in: entry "Dx_04.L" leads to the L file, and the
    // R file beside it is added. A plain file stays apart: "Bed" resolves to Amb.wav and does not
    // pick up Amb.L.wav or Amb.R.wav.
    const std::vector<ResolveCase> cases = {
        {"channel files found by stem, sorted",
         {loc("f2", "/s/Dx_04.R.wav"), loc("f1", "/s/Dx_04.L.wav")}, ojson::array(),
         clips_of({{"Boom", {"Dx_04"}}}),
         {{"Dx_04", {"/s/Dx_04.L.wav", "/s/Dx_04.R.wav"}}}},
        {"clip-list entry with channel suffix matches first, widened by stem",
         {loc("f1", "/s/Dx_04.L.wav"), loc("f2", "/s/Dx_04.R.wav")}, {clip("Dx_04.L", "f1")},
         clips_of({{"Boom", {"Dx_04"}}}),
         {{"Dx_04", {"/s/Dx_04.L.wav", "/s/Dx_04.R.wav"}}}},
        {"clip names ignore case",
         {loc("f1", "/s/Take 3.wav")}, {clip("Music", "f1")},
         clips_of({{"MX", {"music"}}}),
         {{"music", {"/s/Take 3.wav"}}}},
        {"stems keep case: a file no clip names does not match another case",
         {loc("f1", "/s/Music.wav")}, ojson::array(),
         clips_of({{"MX", {"music"}}}),
         {}},
        {"first occurrence of a display name wins",
         {loc("f1", "/s/first.wav"), loc("f2", "/s/second.wav")}, {clip("Amb", "f1"), clip("Amb_L", "f2")},
         clips_of({{"A", {"Amb"}}, {"B", {"Amb_L"}}}),
         {{"Amb", {"/s/first.wav"}}}},
        {"channel files widen within their folder only",
         {loc("f1", "/s/A/Dx_05.L.wav"), loc("f2", "/s/B/Dx_05.R.wav"), loc("f3", "/s/A/Dx_05.R.wav")},
         ojson::array(),
         clips_of({{"Boom", {"Dx_05"}}}),
         {{"Dx_05", {"/s/A/Dx_05.L.wav", "/s/A/Dx_05.R.wav"}}}},
        {"two recordings of one name in two folders are not one clip",
         {loc("f1", "/s/Audio Files/Dx_04.wav"), loc("f2", "/s/Imported/Dx_04.wav")}, ojson::array(),
         clips_of({{"DX", {"Dx_04"}}}),
         {{"Dx_04", {"/s/Audio Files/Dx_04.wav"}}}},
        {"a plain file does not join the channel files of its stem, nor they it",
         {loc("f1", "/s/Amb.L.wav"), loc("f2", "/s/Amb.R.wav"), loc("f3", "/s/Amb.wav"), loc("f4", "/s/Room.wav")},
         {clip("Amb.L", "f1"), clip("Amb.R", "f2"), clip("Bed", "f3")},
         clips_of({{"Amb", {"Amb", "Bed"}}}),
         {{"Amb", {"/s/Amb.L.wav", "/s/Amb.R.wav"}}, {"Bed", {"/s/Amb.wav"}}}},
        {"a clip entry whose file is not on the timeline adds nothing",
         {loc("f1", "/s/Other.wav")}, {clip("Ghost", "f9")},
         clips_of({{"A", {"Ghost"}}}),
         {}},
        {"a location without file id still matches by stem",
         {{{"path", "/s/Room.wav"}}}, ojson::array(),
         clips_of({{"Amb", {"Room"}}}),
         {{"Room", {"/s/Room.wav"}}}},
        {"a clip named like a channel suffix keeps its name",
         {loc("f1", "/s/Tone.wav")}, {clip("_L", "f1")},
         clips_of({{"T", {"_L"}}}),
         {{"_L", {"/s/Tone.wav"}}}},
        {"resolved entries follow EDL order; unresolved clips are left out",
         {loc("f1", "/s/b.wav"), loc("f2", "/s/a.wav")}, ojson::array(),
         clips_of({{"T1", {"b", "zzz"}}, {"T2", {"a"}}}),
         {{"b", {"/s/b.wav"}}, {"a", {"/s/a.wav"}}}},
        {"replies under clip_list are read too; empty names and ids skipped",
         {loc("f1", "/s/x.wav")}, {clip("", "f1"), clip("Named", ""), clip("Alias", "f1")},
         clips_of({{"T", {"alias"}}}),
         {{"alias", {"/s/x.wav"}}}},
    };
    for (const auto& c : cases) {
        const ojson file_reply = {{"file_locations", c.files}};
        // One case sends its entries under "clip_list" to show that both keys are accepted. It is
        // recognised by that word in its description, so rewording the description would silently
        // move it back to "clips".
        const std::string key = std::string(c.what).find("clip_list") != std::string::npos ? "clip_list" : "clips";
        const ojson clip_reply = {{key, c.clips}};
        const SessionMediaMaps maps = build_session_media_maps(file_reply, clip_reply);
        const ResolveResult r = _build_resolved_map(c.edl, maps, ScanClock::now());
        EXPECT_EQ(r.resolved, c.expected) << c.what;
        // matched counts resolved names, not files: the first case finds two files and still
        // counts 1.
        EXPECT_EQ(r.stats.matched, static_cast<std::int64_t>(c.expected.size())) << c.what;
    }
}

TEST(SessionMediaMaps, KeysAndDistinctPathLists)
{
    // f1 is listed twice and f3 has a null path, to show what duplicates and unusable paths do to
    // each map.
    const ojson files = {{"file_locations",
                          {loc("f1", "/s/Dx_04.L.wav"), loc("f2", "/s/Dx_04.R.wav"), loc("f1", "/s/Dx_04.L.wav"),
                           {{"file_id", "f3"}, {"path", nullptr}}}}};
    const ojson clips = {{"clips", {clip("Dx_04.L", "f1"), clip("Dx_04.R", "f2"), clip("DX_04.L", "f1")}}};
    const SessionMediaMaps m = build_session_media_maps(files, clips);
    EXPECT_EQ(m.file_by_id.size(), 3u);  // any location with both keys, whatever the values
    // "Dx_04.L" and "DX_04.L" share one lower-case key, and their common path is listed once.
    EXPECT_EQ(m.clip_name_to_paths.at("dx_04.l"), (PathList{"/s/Dx_04.L.wav"}));
    // Each entry is also filed under its name without the channel suffix. Both channels meet
    // there, which is how the EDL name "Dx_04" finds them.
    EXPECT_EQ(m.clip_name_to_paths.at("dx_04"), (PathList{"/s/Dx_04.L.wav", "/s/Dx_04.R.wav"}));
    // Stem keys keep their case, unlike the clip-name keys above, and the repeated f1 adds no
    // second path.
    EXPECT_EQ(m.stem_to_paths.at("Dx_04"), (PathList{"/s/Dx_04.L.wav", "/s/Dx_04.R.wav"}));
}

TEST(ScanStats, CountsFilesClipsAndMatchesAndRoundsSeconds)
{
    // The clip reply is a null value rather than an object with an empty list; it must be
    // accepted, leaving the stems as the only way to match.
    const SessionMediaMaps maps =
        build_session_media_maps({{"file_locations", {loc("f1", "/s/A.wav"), loc("f2", "/s/B.wav")}}}, {});
    const ResolveResult none = _build_resolved_map({}, maps, ScanClock::now());
    // An EDL without clips does not make the stats empty, and the two files are still counted.
    EXPECT_FALSE(none.stats.empty);
    EXPECT_EQ(none.stats.files, 2);
    EXPECT_EQ(none.stats.clips, 0);
    EXPECT_EQ(none.stats.matched, 0);

    const ResolveResult r = _build_resolved_map(clips_of({{"T", {"A", "A", "C"}}}), maps, ScanClock::now());
    // Every EDL row counts, so the repeated A makes 3 clips, while matched counts the name A once
    // and C has no file.
    EXPECT_EQ(r.stats.clips, 3);
    EXPECT_EQ(r.stats.matched, 1);

    EXPECT_EQ(format_scan_seconds(3.5), "3.5");
    // Seconds are rounded to two decimals and trailing zeros are dropped: 3.456 gives "3.46", 3.5
    // stays "3.5" and 0.004 shrinks to "0".
    EXPECT_EQ(format_scan_seconds(3.456), "3.46");
    EXPECT_EQ(format_scan_seconds(0.004), "0");
}

TEST(EnumerateSessionMedia, AsksForTimelineFilesThenClipsInOnePageEach)
{
    test::StandInSession s;
    const std::string l = s.add_file("Audio Files/Dx_04.L.wav");
    const std::string r = s.add_file("Audio Files/Dx_04.R.wav");
    s.add_track({"Boom", "Stereo", true, {{"Dx_04", 0, 4800, {l, r}}}});
    ASSERT_TRUE(s.start()) << s.error();
    PTSLClient client(s.address());
    client.connect();
    // Connecting may send commands of its own; clearing the record here leaves only those of the
    // enumeration to be counted.
    s.server().clear_commands();

    const SessionMediaMaps maps = enumerate_session_media(client, 10);
    const auto cmds = s.server().commands();
    // Exactly two commands also means that no further page was requested. The check is fatal
    // because the lines below index into the list.
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].command, "CId_GetFileLocation");
    // Compared as parsed JSON, because the spacing of the body on the wire need not match that of
    // a dump.
    EXPECT_EQ(ojson::parse(cmds[0].body), pt::timeline_files_request());
    EXPECT_EQ(cmds[1].command, "CId_GetClipList");
    EXPECT_EQ(ojson::parse(cmds[1].body), pt::clip_list_request());
    EXPECT_EQ(maps.file_by_id.size(), 2u);
    const auto paths = resolve_clip_paths(maps, "Dx_04");
    // Has to hold before the pointer-like result is dereferenced below.
    ASSERT_TRUE(paths);
    ASSERT_EQ(paths->size(), 2u);
    EXPECT_NE(paths->front().find("Dx_04.L.wav"), std::string::npos);
}

TEST(EnumerateSessionMedia, FileRequestFailureStopsBeforeTheClipList)
{
    test::StandInSession s;
    s.add_track({"Dx", "Mono", true, {{"A", 0, 4800, {s.add_file("Audio Files/A.wav")}}}});
    sim::SimOptions options;
    options.fail["CId_GetFileLocation"] = "Disk offline";
    ASSERT_TRUE(s.start(options)) << s.error();
    PTSLClient client(s.address());
    client.connect();
    s.server().clear_commands();
    try {
        enumerate_session_media(client, 10);
        FAIL() << "no error";
    } catch (const PtslError& e) {
        EXPECT_NE(std::string(e.what()).find("Disk offline"), std::string::npos);
    }
    const auto cmds = s.server().commands();
    // A single recorded command proves that the error ended the enumeration at once: the clip list
    // was never requested.
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].command, "CId_GetFileLocation");
}

} // namespace
