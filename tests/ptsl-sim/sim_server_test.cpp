// The Pro Tools stand-in, driven in-process through the generated PTSL stub.
#include "sim_server.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <regex>

using namespace mql::sim;
using namespace mql::sim::test;

namespace {

// Holds a temporary session, a server in this process and a registered client. There is no SetUp:
// each test calls start() itself, since the options have to be complete before the server is
// built.
class SimFixture : public ::testing::Test {
protected:
    // Registration goes through the normal command path, so it counts as the first command for
    // exit_after and is the first entry of the command log. The function returns void because the
    // ASSERT macros need that. It may be called again once the previous server is stopped, as
    // FaultSwitches does.
    void start(SimOptions options = {}) {
        session_file = make_fixture_session(dir.root_path());
        server = std::make_unique<SimServer>(std::move(options));
        std::string error;
        ASSERT_TRUE(server->start(session_file.string(), "127.0.0.1:0", &error)) << error;
        ASSERT_GT(server->port(), 0);
        client = std::make_unique<RawClient>(server->port());
        const Reply reg = client->send(ptsl::CId_RegisterConnection,
                                       ojson{{"company_name", "Brackwater"}, {"application_name", "Marquell"}});
        ASSERT_TRUE(reg.completed());
        // Set after the reply, so registration itself goes out with an empty session id and later
        // commands carry the one received.
        client->session_id = reg.body.value("session_id", "");
    }

    Reply rename(const std::string& from, const std::string& to, bool rename_file = true) {
        return client->send(ptsl::CId_RenameTargetClip,
                            ojson{{"clip_name", from}, {"new_name", to}, {"rename_file", rename_file}});
    }

    // A complete, valid request that writes to a file. Tests change single keys of it, so that a
    // refusal can be traced to the key they changed.
    ojson export_body(const fs::path& out, const std::string& tracks = "SelectedTracksOnly") {
        return ojson{{"include_file_list", false},     {"include_clip_list", false},
                     {"include_markers", false},       {"include_plugin_list", false},
                     {"include_track_edls", true},     {"show_sub_frames", false},
                     {"include_user_timestamps", false}, {"track_list_type", tracks},
                     {"fade_handling_type", "ShowCrossfades"}, {"location_type", "TLType_Samples"},
                     {"text_as_file_format", "UTF8"},  {"output_type", "ESI_File"},
                     {"output_path", out.string()}};
    }

    // A limit of 0 asks for the whole list. Names come per channel, such as "Dx_04.L", in the
    // server's order, so two results can be compared directly to see whether anything changed.
    std::vector<std::string> clip_names() {
        const Reply r = client->send(ptsl::CId_GetClipList, ojson{{"pagination_request", {{"limit", 0}, {"offset", 0}}}});
        std::vector<std::string> names;
        for (const auto& c : r.body["clips"]) names.push_back(c["clip_full_name"].get<std::string>());
        return names;
    }

    // Members are destroyed in reverse order: the client first, then the server, and the folder
    // last, when nothing uses its files any more.
    TempDir dir;
    fs::path session_file;
    std::unique_ptr<SimServer> server;
    std::unique_ptr<RawClient> client;
};

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

} // namespace

TEST_F(SimFixture, RegistrationAndVersion) {
    start();
    const Reply again = client->send(ptsl::CId_RegisterConnection, ojson{{"company_name", "x"}});
    // The pattern is that of a random (version 4) UUID: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(client->session_id, uuid)) << client->session_id;
    // Registering again gives a new id instead of repeating the first one.
    EXPECT_NE(again.body.value("session_id", ""), client->session_id);

    const Reply v = client->send(ptsl::CId_GetPTSLVersion);
    ASSERT_TRUE(v.completed());
    // Compares the whole body, so an extra key would fail as well as a wrong number.
    EXPECT_EQ(v.body, (ojson{{"version", 2025}, {"version_minor", 10}, {"version_revision", 0}}));
    EXPECT_EQ(v.response.header().command(), ptsl::CId_GetPTSLVersion);
}

TEST_F(SimFixture, ExportMatchesProToolsLayout) {
    start();
    const fs::path out = dir.root_path() / "session_info_mql.txt";
    const Reply r = client->send(ptsl::CId_ExportSessionInfoAsText, export_body(out));
    ASSERT_TRUE(r.completed()) << r.response.response_error_json();
    // With ESI_File the text goes to output_path, and the reply carries an empty session_info.
    EXPECT_EQ(r.response.response_body_json(), R"({"session_info":""})");
    // Compared as a whole with the stored text, so column padding, tabs and blank lines matter as
    // much as the names.
    EXPECT_EQ(read_file(out), read_file(fs::path(MQL_SIM_FIXTURES) / "small_session_selected.txt"));

    // All tracks adds the unselected one; as a string the same text comes back in the reply.
    ojson all = export_body(out, "AllTracks");
    // output_path is still in the body here, but the output type decides where the text goes.
    all["output_type"] = "ESI_String";
    const Reply s = client->send(ptsl::CId_ExportSessionInfoAsText, all);
    ASSERT_TRUE(s.completed());
    const std::string text = s.body.value("session_info", "");
    EXPECT_NE(text.find("TRACK NAME:\tGuide\n"), std::string::npos);
    // Positions are right-aligned in 14 characters: 0 has thirteen spaces before it and 96000 has
    // nine.
    EXPECT_NE(text.find("Guide_01                      \t             0\t         96000"), std::string::npos);
}

TEST_F(SimFixture, ExportRefusesBadRequests) {
    start();
    struct Case {
        std::string key;
        ojson value;
        std::string type;
    };
    // An output file in a folder that does not exist counts as not found. An unknown word, an
    // unsupported location type and text in place of a boolean are invalid parameters.
    const std::vector<Case> cases = {
        {"output_path", (dir.root_path() / "missing" / "x.txt").string(), "PT_FileNotFound"},
        {"track_list_type", "SomeTracks", "PT_InvalidParameter"},
        {"location_type", "TLType_TimeCode", "PT_InvalidParameter"},
        {"include_track_edls", "yes", "PT_InvalidParameter"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that one key at a time is wrong.
        ojson body = export_body(dir.root_path() / "x.txt");
        body[c.key] = c.value;
        const Reply r = client->send(ptsl::CId_ExportSessionInfoAsText, body);
        EXPECT_TRUE(r.failed()) << c.key;
        EXPECT_EQ(r.first_error_type(), c.type) << c.key;
        EXPECT_FALSE(r.first_is_warning());
    }
}

// One rename and what must follow from it, both in the reply and in the audio folder.
struct RenameCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    std::string label;
    std::string clip;
    std::string new_name;
    std::string outcome;                  // "ok", "warning" or an error type
    std::vector<std::string> present;     // audio files (under "Audio Files/") afterwards
    std::vector<std::string> absent;
};

class RenameTest : public SimFixture, public ::testing::WithParamInterface<RenameCase> {};

// Checks the reply against the expected outcome first and the disk afterwards. In the two outcomes
// that refuse the rename, the clip list must equal the one taken before it.
TEST_P(RenameTest, RenamesClipAndFilesOrRefuses) {
    const RenameCase& c = GetParam();
    start();
    // A file of that name already lies in the folder: it must never be overwritten.
    write_file(dir.root_path() / "Audio Files" / "Taken.wav", "keep me");
    const auto before = clip_names();

    const Reply r = rename(c.clip, c.new_name);
    // A refusal is part of the reply, not a failed call, so the transport status is good for all
    // outcomes.
    ASSERT_TRUE(r.status.ok());
    if (c.outcome == "ok") {
        EXPECT_TRUE(r.completed()) << r.response.response_error_json();
        EXPECT_TRUE(r.errors.empty());
        EXPECT_FALSE(contains(clip_names(), c.clip));
    } else if (c.outcome == "warning") {
        // A warning comes with a completed command, though nothing was renamed. A caller that
        // looks at the completion alone would take this for success.
        EXPECT_TRUE(r.completed());
        EXPECT_TRUE(r.first_is_warning());
        EXPECT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(clip_names(), before);
    } else {
        EXPECT_TRUE(r.failed());
        EXPECT_EQ(r.first_error_type(), c.outcome);
        EXPECT_FALSE(r.first_is_warning());
        EXPECT_EQ(clip_names(), before);
    }
    for (const auto& f : c.present) EXPECT_TRUE(fs::exists(dir.root_path() / "Audio Files" / f)) << f;
    for (const auto& f : c.absent) EXPECT_FALSE(fs::exists(dir.root_path() / "Audio Files" / f)) << f;
    // Checked after all cases, and by content, since a file that had been replaced would still
    // exist under this name.
    EXPECT_EQ(read_file(dir.root_path() / "Audio Files" / "Taken.wav"), "keep me");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameTest,
    ::testing::Values(
        RenameCase{"Mono", "Dx_01", "Dx_101", "ok", {"Dx_101.wav"}, {"Dx_01.wav"}},
        RenameCase{"StereoPerChannelFiles", "Dx_05", "Dx_500", "ok", {"Dx_500.L.wav", "Dx_500.R.wav"},
                   {"Dx_05.L.wav", "Dx_05.R.wav"}},
        RenameCase{"NonAscii", "Café Ambiance", "Ambiance – naïve", "ok", {"Ambiance – naïve.wav"},
                   {"Café Ambiance.wav"}},
        RenameCase{"NextToFades", "Dx_04", "Dx_400", "warning", {"Dx_04.L.wav", "Dx_04.R.wav"}, {"Dx_400.L.wav"}},
        RenameCase{"FadeInOnly", "Scene 12.wav", "Sc12", "warning", {"Scene 12.wav"}, {"Sc12.wav"}},
        RenameCase{"InCrossfade", "Room Tone", "RT", "warning", {"Room Tone.wav"}, {"RT.wav"}},
        RenameCase{"NameOfAnotherClip", "Dx_01", "Door Slam", "PT_UnknownError", {"Dx_01.wav"}, {}},
        RenameCase{"NameOfAnOffTimelineFile", "Dx_01", "Wild Line 07", "PT_UnknownError", {"Dx_01.wav"}, {}},
        RenameCase{"FileExistsOnDisk", "Dx_01", "Taken", "OS_DuplicateName", {"Dx_01.wav"}, {}},
        RenameCase{"UnknownClip", "Nope_99", "Dx_99", "PT_UnknownError", {}, {"Dx_99.wav"}},
        RenameCase{"PathInName", "Dx_01", "../Dx_01", "PT_InvalidParameter", {"Dx_01.wav"}, {}},
        RenameCase{"EmptyName", "Dx_01", "", "PT_InvalidParameter", {"Dx_01.wav"}, {}}),
    [](const auto& info) { return info.param.label; });

// A taken name and an unknown clip share the type PT_UnknownError, so the message text is what
// tells them apart.
TEST_F(SimFixture, DuplicateNameMessageSaysItExists) {
    start();
    const Reply r = rename("Dx_01", "Door Slam");
    EXPECT_NE(r.first_error_message().find("already exists"), std::string::npos) << r.first_error_message();
    EXPECT_NE(rename("Nope", "X").first_error_message().find("not found"), std::string::npos);
}

TEST_F(SimFixture, RenameWithoutFileAndRefusedClipSwitch) {
    SimOptions options;
    // Naming a clip here makes its rename end as a warning, although Dx_01 can otherwise be
    // renamed.
    options.refuse_clips = {"Dx_01"};
    start(options);
    const Reply refused = rename("Dx_01", "Dx_1");
    EXPECT_TRUE(refused.completed());
    EXPECT_TRUE(refused.first_is_warning());

    // With rename_file false the clip gets its new name while the audio file, and the path the
    // session holds for it, stay as they were.
    const Reply r = rename("Guide_01", "Guide_1", false);
    ASSERT_TRUE(r.completed());
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(fs::exists(dir.root_path() / "Audio Files" / "Guide_01.wav"));
    const auto s = server->session();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->tracks[5].clips[0].name, "Guide_1");
    EXPECT_EQ(s->find_file("f-guide")->path_text, "Audio Files/Guide_01.wav");
}

TEST_F(SimFixture, SaveWritesRenamesBackAndCloseOpenCycle) {
    start();
    // Done before saving, so that the session file read back below can show the change.
    ASSERT_TRUE(rename("Dx_05", "Dx_500").completed());
    const Reply path = client->send(ptsl::CId_GetSessionPath);
    ASSERT_TRUE(path.completed());
    const std::string session_path = path.body["session_path"]["path"];
    // The server was given this file at the start and reports it as an absolute path.
    EXPECT_EQ(fs::path(session_path), fs::absolute(session_file));
    EXPECT_TRUE(path.body["session_path"]["info"]["is_online"].get<bool>());

    ASSERT_TRUE(client->send(ptsl::CId_SaveSession).completed());
    const Session saved = load_session(session_file);
    EXPECT_EQ(saved.tracks[1].clips[1].name, "Dx_500");
    // The path is saved relative to the session's folder, as it was before, with the new file name
    // in it.
    EXPECT_EQ(saved.find_file("f-dx05L")->path_text, "Audio Files/Dx_500.L.wav");
    for (const auto& e : fs::directory_iterator(dir.root_path()))  // no temporary file left behind
        EXPECT_EQ(e.path().filename().string().rfind(".small_session", 0), std::string::npos);

    // Closing without saving loses nothing here, because the rename was saved just above.
    ASSERT_TRUE(client->send(ptsl::CId_CloseSession, ojson{{"save_on_close", false}}).completed());
    // The bodies are empty objects, so the closed session has to be what is reported, not a
    // missing parameter. Closing a second time is refused in the same way.
    for (auto cmd : {ptsl::CId_GetSessionName, ptsl::CId_GetClipList, ptsl::CId_SaveSession,
                     ptsl::CId_ExportSessionInfoAsText, ptsl::CId_CloseSession}) {
        const Reply r = client->send(cmd, std::string("{}"));
        EXPECT_TRUE(r.failed()) << ptsl::CommandId_Name(cmd);
        EXPECT_EQ(r.first_error_type(), "PT_NoOpenedSession");
    }
    // The version does not depend on a session and is still answered.
    EXPECT_TRUE(client->send(ptsl::CId_GetPTSLVersion).completed());

    const Reply missing = client->send(ptsl::CId_OpenSession, ojson{{"session_path", (dir.root_path() / "no.json").string()}});
    // A failed open leaves no session open, which is why the next one can succeed.
    EXPECT_EQ(missing.first_error_type(), "PT_FileNotFound");
    ASSERT_TRUE(client->send(ptsl::CId_OpenSession, ojson{{"session_path", session_path}}).completed());
    EXPECT_EQ(client->send(ptsl::CId_GetSessionName).body, (ojson{{"session_name", "Smoke Test"}}));
    // The name comes from the file this time: the session was closed and loaded again.
    EXPECT_TRUE(contains(clip_names(), "Dx_500.L"));
    // Opening is refused while a session is open, even for the same file.
    EXPECT_TRUE(client->send(ptsl::CId_OpenSession, ojson{{"session_path", session_path}}).failed());
}

TEST_F(SimFixture, FileLocationsFiltersAndPages) {
    start();
    // Removed behind the server's back. The file must stay in the list, as the session still
    // refers to it, but be reported as offline.
    fs::remove(dir.root_path() / "Audio Files" / "Dx_01.wav");
    // Reduces the absolute paths to file names, as the folder differs from run to run.
    auto paths = [](const Reply& r) {
        std::vector<std::string> out;
        for (const auto& f : r.body["file_locations"]) out.push_back(fs::path(f["path"].get<std::string>()).filename().string());
        return out;
    };
    const Reply on = client->send(ptsl::CId_GetFileLocation,
                                  ojson{{"file_filters", {"OnTimeline_Files"}}, {"pagination_request", {{"limit", 0}, {"offset", 0}}}});
    ASSERT_TRUE(on.completed());
    EXPECT_EQ(on.body["file_locations"].size(), 11u);
    EXPECT_FALSE(contains(paths(on), "Wild Line 07.wav"));
    EXPECT_EQ(on.body["file_locations"][0]["file_id"], "f-dx01");
    EXPECT_FALSE(on.body["file_locations"][0]["info"]["is_online"].get<bool>());
    EXPECT_TRUE(fs::path(on.body["file_locations"][1]["path"].get<std::string>()).is_absolute());
    // The limit and offset of the request are repeated, and total is the number of files that
    // passed the filter.
    EXPECT_EQ(on.body["pagination_response"], (ojson{{"total", 11}, {"limit", 0}, {"offset", 0}}));

    // Without a pagination request the whole list comes back.
    const Reply all = client->send(ptsl::CId_GetFileLocation, ojson{{"file_filters", {"All_Files"}}});
    EXPECT_EQ(all.body["file_locations"].size(), 12u);
    const Reply off = client->send(ptsl::CId_GetFileLocation, ojson{{"file_filters", {"NotOnTimeline_Files"}}});
    EXPECT_EQ(paths(off), std::vector<std::string>{"Wild Line 07.wav"});

    // int64 values may come as strings.
    const Reply page = client->send(ptsl::CId_GetFileLocation,
                                    ojson{{"file_filters", {"All_Files"}}, {"pagination_request", {{"limit", "2"}, {"offset", "3"}}}});
    ASSERT_TRUE(page.completed()) << page.response.response_error_json();
    // Offset 3 skips the first three files and limit 2 takes the fourth and fifth: the right
    // channel of Dx_04 and the left channel of Dx_05.
    EXPECT_EQ(paths(page), (std::vector<std::string>{"Dx_04.R.wav", "Dx_05.L.wav"}));
    // The total counts the files before paging, so it is 12 and not 2.
    EXPECT_EQ(page.body["pagination_response"]["total"], 12);

    const Reply bad = client->send(ptsl::CId_GetFileLocation, ojson{{"file_filters", {"Shiny_Files"}}});
    EXPECT_EQ(bad.first_error_type(), "PT_InvalidParameter");
}

TEST_F(SimFixture, ClipListNamesChannelsAndFiles) {
    start();
    const Reply r = client->send(ptsl::CId_GetClipList, ojson{{"pagination_request", {{"limit", 0}, {"offset", 0}}}});
    ASSERT_TRUE(r.completed());
    const ojson& clips = r.body["clips"];
    ASSERT_EQ(clips.size(), 12u);
    // A stereo clip gives one entry per channel. Both share the root name, while the full name has
    // the channel suffix and each entry points to its own file.
    EXPECT_EQ(clips[2]["clip_full_name"], "Dx_04.L");
    EXPECT_EQ(clips[2]["clip_root_name"], "Dx_04");
    EXPECT_EQ(clips[2]["file_id"], "f-dx04L");
    EXPECT_EQ(clips[3]["file_id"], "f-dx04R");
    EXPECT_EQ(clips[2]["clip_type"], "ClipType_Audio");
    EXPECT_EQ(clips[2]["end_point"]["position"], 96000);
    EXPECT_EQ(clips[11]["clip_full_name"], "Wild Line 07");  // whole-file clip of an unused file
    // A set drops repeats, so equal sizes mean that no two entries share an id, the channels of
    // one clip included.
    std::set<std::string> ids;
    for (const auto& c : clips) ids.insert(c["clip_id"].get<std::string>());
    EXPECT_EQ(ids.size(), clips.size());
}

TEST_F(SimFixture, ClipListKeySwitchAndInt64Strings) {
    SimOptions options;
    // Replaces the key of the list in the reply: the usual "clips" must then be absent, not just
    // joined by a second key.
    options.clip_list_key = "clip_list";
    // Turns 64-bit numbers in replies into text, as JSON made from protobuf messages does: 96000
    // becomes "96000". Strings in the request are read as well.
    options.int64_as_strings = true;
    start(options);
    const Reply r = client->send(ptsl::CId_GetClipList, ojson{{"pagination_request", {{"limit", "0"}, {"offset", "0"}}}});
    ASSERT_TRUE(r.completed());
    EXPECT_FALSE(r.body.contains("clips"));
    ASSERT_EQ(r.body["clip_list"].size(), 12u);
    EXPECT_EQ(r.body["clip_list"][2]["end_point"]["position"], "96000");
    EXPECT_EQ(r.body["pagination_response"]["total"], "12");
}

TEST_F(SimFixture, MalformedBodiesAreHardErrors) {
    start();
    // In turn: text that is no JSON, JSON that is no object, a name of the wrong type and a
    // missing clip name.
    for (const std::string body : {"{not json", "[1, 2]", "{\"clip_name\": 5, \"new_name\": \"x\"}", "{\"new_name\": \"x\"}"}) {
        const Reply r = client->send(ptsl::CId_RenameTargetClip, body);
        EXPECT_TRUE(r.failed()) << body;
        EXPECT_EQ(r.first_error_type(), "PT_InvalidParameter") << body;
    }
    // The broken bodies have left the server and its session usable.
    EXPECT_TRUE(client->send(ptsl::CId_GetSessionName).completed());
    const Reply unknown = client->send(ptsl::CId_CreateSession, std::string("{}"));
    EXPECT_TRUE(unknown.failed());
}

TEST_F(SimFixture, CommandLogKeepsRequestsByteForByte) {
    SimOptions options;
    options.log_file = (dir.root_path() / "commands.log").string();
    start(options);
    const std::string body = "{\"clip_name\": \"Caf\\u00e9 Ambiance\", \"new_name\": \"Caf\\u00e9 2\", \"rename_file\": true}";
    ASSERT_TRUE(client->send(ptsl::CId_RenameTargetClip, body).completed());
    ASSERT_TRUE(client->send(ptsl::CId_GetSessionName).completed());

    const auto log = server->commands();
    // Registration from start(), the rename and the session name.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].command, "CId_RegisterConnection");
    EXPECT_EQ(log[0].session_id, "");
    // The keys stay in the order in which start() wrote them. A sorting JSON type would put
    // application_name first.
    EXPECT_EQ(log[0].body, R"({"company_name":"Brackwater","application_name":"Marquell"})");
    EXPECT_EQ(log[1].command, "CId_RenameTargetClip");
    EXPECT_EQ(log[1].command_id, 63);
    EXPECT_EQ(log[1].body, body);
    EXPECT_EQ(log[1].session_id, client->session_id);
    EXPECT_EQ(log[1].version, 2025);
    EXPECT_EQ(log[1].version_minor, 10);
    // A command sent without a body is logged with an empty string, not with an empty object.
    EXPECT_EQ(log[2].body, "");
    // Numbers start at 1, so the third command has number 3.
    EXPECT_EQ(log[2].seq, 3);

    // The log file holds one JSON object per line, which is why it can be parsed line by line.
    std::istringstream lines(read_file(options.log_file));
    std::vector<ojson> entries;
    for (std::string line; std::getline(lines, line);) entries.push_back(ojson::parse(line));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1]["command"], "CId_RenameTargetClip");
    // The body is stored as a string inside the entry. Parsing the entry removes just that outer
    // layer of escapes and gives back the bytes that were sent.
    EXPECT_EQ(entries[1]["body"], body);
    EXPECT_EQ(entries[1]["session_id"], client->session_id);
    // The log keeps the escape as it came, while the rename itself uses the decoded letter.
    EXPECT_TRUE(fs::exists(dir.root_path() / "Audio Files" / "Café 2.wav"));
}

TEST_F(SimFixture, DelayAndFailSwitches) {
    SimOptions options;
    options.delay_ms["CId_GetClipList"] = 3000;
    // Commands may be named with or without the CId_ prefix. The text becomes the error message,
    // and an empty text gets a default one.
    options.fail["CId_SaveSession"] = "Disk full";
    options.fail["GetSessionPath"] = "";
    start(options);
    // The client gives up after 0.2 seconds, long before the 3 second delay has passed.
    const Reply slow = client->send(ptsl::CId_GetClipList, std::string(), 0.2);
    EXPECT_EQ(slow.status.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
    // Other commands are not held up by a delayed one.
    EXPECT_TRUE(client->send(ptsl::CId_GetPTSLVersion, std::string(), 2).completed());

    const Reply save = client->send(ptsl::CId_SaveSession);
    EXPECT_TRUE(save.failed());
    EXPECT_EQ(save.first_error_type(), "PT_UnknownError");
    EXPECT_EQ(save.first_error_message(), "Disk full");
    EXPECT_FALSE(client->send(ptsl::CId_GetSessionPath).first_error_message().empty());
    server->stop();  // ends the delayed call at once
}

TEST_F(SimFixture, ExitAfterInProcessStopsAnswering) {
    SimOptions options;
    options.exit_after = 3;
    // That leaves two more answers before the limit of three is reached, and the call after them
    // fails.
    start(options);  // registration is the first command
    EXPECT_TRUE(client->send(ptsl::CId_GetSessionName).completed());
    EXPECT_TRUE(client->send(ptsl::CId_GetSessionName).completed());
    const Reply after = client->send(ptsl::CId_GetSessionName, std::string(), 3);
    EXPECT_FALSE(after.status.ok());
    // In-process the server stops answering and sets this flag instead of ending the process,
    // which would take the test program with it.
    EXPECT_TRUE(server->exited());
}

// The misbehaving Pro Tools: a warning-only answer carries nothing out, a hang
// holds one call, a death before or after acting leaves the session as it was or
// as it became, and given bytes are sent as they are.
TEST_F(SimFixture, FaultSwitches) {
    struct Case {
        const char* label;
        // Applies the case's one switch to fresh options, before the server is built from them.
        std::function<void(SimOptions&)> set;
        bool renamed;       // the second rename (Dx_01 -> A2) was carried out
        bool answered;      // the second rename got an answer at all
        bool gone;          // the stand-in has quit afterwards
    };
    // The counts refer to renames alone, so the registration in start() does not use one up. With
    // a count of 2 the first rename goes through and the second meets the fault. The warning has
    // no count and applies to both.
    const std::vector<Case> cases = {
        {"warning only", [](SimOptions& o) { o.warn["RenameTargetClip"] = ""; }, false, true, false},
        {"die before acting", [](SimOptions& o) { o.die_before["CId_RenameTargetClip"] = 2; }, false, false, true},
        {"die after acting", [](SimOptions& o) { o.die_after["CId_RenameTargetClip"] = 2; }, true, false, true},
        {"hang", [](SimOptions& o) { o.hang_on["CId_RenameTargetClip"] = 2; }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimOptions options;
        c.set(options);
        start(options);
        const Reply first = rename("Dx_05", "A1");
        // The short deadline ends the wait in the hanging case, where no answer ever comes.
        const Reply second = client->send(ptsl::CId_RenameTargetClip,
                                          ojson{{"clip_name", "Dx_01"}, {"new_name", "A2"}, {"rename_file", true}}, 1.5);
        EXPECT_EQ(second.status.ok(), c.answered) << second.status.error_message();
        if (std::string(c.label) == "warning only") {
            EXPECT_TRUE(first.completed());
            EXPECT_TRUE(second.completed());
            ASSERT_EQ(second.errors.size(), 1u);
            EXPECT_TRUE(second.first_is_warning());
            // An empty warning text is replaced by this default, which gives the command its full
            // name even though the switch used the short one.
            EXPECT_EQ(second.first_error_message(), "CId_RenameTargetClip was accepted but not carried out");
        } else {
            EXPECT_TRUE(first.completed());
        }
        if (std::string(c.label) == "hang") {
            // A hang is a silent server, not a broken connection, so the client sees its own
            // deadline pass.
            EXPECT_EQ(second.status.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
        }
        // The session can still be read after a simulated death, since the server object lives on
        // in this process.
        const auto session = server->session();
        ASSERT_TRUE(session);
        const fs::path audio = dir.root_path() / "Audio Files";
        EXPECT_EQ(fs::exists(audio / "A2.wav"), c.renamed);
        EXPECT_EQ(fs::exists(audio / "Dx_01.wav"), !c.renamed);
        EXPECT_EQ(server->exited(), c.gone);
        if (c.gone) {
            EXPECT_FALSE(client->send(ptsl::CId_GetSessionName, std::string(), 2).status.ok());
        } else {
            // A hang holds the one call, and other commands are still answered.
            EXPECT_TRUE(client->send(ptsl::CId_GetSessionName, std::string(), 2).completed());
        }
        server->stop();
        server.reset();
        // Clears the audio files before the session is made again. The A2.wav left by "die after
        // acting" would otherwise still be there in the "hang" round, which expects no such file.
        fs::remove_all(dir.root_path() / "Audio Files");
    }

    SimOptions options;
    // Deliberately incomplete JSON, which the server has to pass on without parsing or repairing
    // it.
    options.reply_body["CId_GetSessionName"] = "[1, 2";
    options.reply_error["CId_SaveSession"] = R"({"error": "no list"})";
    start(options);
    const Reply body = client->send(ptsl::CId_GetSessionPath);  // other commands answer as usual
    EXPECT_TRUE(body.completed());
    ptsl::Request req;
    req.mutable_header()->set_command(ptsl::CId_GetSessionName);
    grpc::ClientContext ctx;
    ptsl::Response raw;
    // Uses a bare stub and looks at the raw response, so that the check does not depend on how
    // RawClient treats a body that is no JSON.
    auto stub = ptsl::PTSL::NewStub(grpc::CreateChannel("127.0.0.1:" + std::to_string(server->port()),
                                                        grpc::InsecureChannelCredentials()));
    ASSERT_TRUE(stub->SendGrpcRequest(&ctx, req, &raw).ok());
    EXPECT_EQ(raw.response_body_json(), "[1, 2");
    // The reply still claims success: the body alone is broken.
    EXPECT_EQ(raw.header().status(), ptsl::Completed);
    const Reply save = client->send(ptsl::CId_SaveSession);
    EXPECT_TRUE(save.failed());
    // Here the error text is replaced, and the command counts as failed without a failure message
    // having been set.
    EXPECT_EQ(save.response.response_error_json(), R"({"error": "no list"})");
}

TEST(SimSwitches, ParsesCommandLine) {
    SimOptions o;
    std::vector<std::string> rest;
    std::string error;
    // Values may follow as a separate argument or after an equals sign. In
    // "--delay=CId_SaveSession=5" the first sign ends the switch and the second ends the command
    // name.
    ASSERT_TRUE(parse_sim_switches({"--session", "s.json", "--delay", "GetClipList=250", "--delay=CId_SaveSession=5",
                                    "--refuse-clip", "Dx 1", "--fail", "CId_CloseSession=No way", "--exit-after", "4",
                                    "--clip-list-key", "clip_list", "--log", "c.log"},
                                   o, rest, &error))
        << error;
    // Switches the parser does not know are handed back in their order for the program itself,
    // which takes --session.
    EXPECT_EQ(rest, (std::vector<std::string>{"--session", "s.json"}));
    // Short names are stored with the CId_ prefix, so one command has one key however it was
    // written.
    EXPECT_EQ(o.delay_ms.at("CId_GetClipList"), 250);
    EXPECT_EQ(o.delay_ms.at("CId_SaveSession"), 5);
    EXPECT_TRUE(o.refuse_clips.count("Dx 1"));
    EXPECT_EQ(o.fail.at("CId_CloseSession"), "No way");
    EXPECT_EQ(o.exit_after, 4);
    EXPECT_EQ(o.clip_list_key, "clip_list");
    EXPECT_EQ(o.log_file, "c.log");

    TempDir dir;
    const fs::path bytes = dir.root_path() / "deep.json";
    // The switches for given replies take a file, and the options then hold its content, not its
    // path.
    write_file(bytes, "[[[[");
    SimOptions f;
    ASSERT_TRUE(parse_sim_switches({"--warn", "SaveSession", "--warn=CloseSession=Not now", "--hang",
                                    "RenameTargetClip=3", "--die-before", "OpenSession", "--die-after=SaveSession=2",
                                    "--reply-body", "GetClipList=" + bytes.string(), "--reply-error",
                                    "CId_ExportSessionInfoAsText=" + bytes.string()},
                                   f, rest, &error))
        << error;
    // A warning may come without a text, which is stored as an empty string.
    EXPECT_EQ(f.warn.at("CId_SaveSession"), "");
    EXPECT_EQ(f.warn.at("CId_CloseSession"), "Not now");
    EXPECT_EQ(f.hang_on.at("CId_RenameTargetClip"), 3);
    // Without a number the fault strikes at the first such command.
    EXPECT_EQ(f.die_before.at("CId_OpenSession"), 1);
    EXPECT_EQ(f.die_after.at("CId_SaveSession"), 2);
    EXPECT_EQ(f.reply_body.at("CId_GetClipList"), "[[[[");
    EXPECT_EQ(f.reply_error.at("CId_ExportSessionInfoAsText"), "[[[[");
    // Covers an unknown command, a missing value, counts of zero, a list key that is not supported
    // and a file that cannot be read. A count of zero is refused because counting starts at 1.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--delay", "Bogus=5"},
                                               {"--delay", "GetClipList"}, {"--exit-after", "0"},
                                               {"--clip-list-key", "list"}, {"--fail"},
                                               {"--hang", "SaveSession=0"}, {"--die-after", "Nope"},
                                               {"--reply-body", "GetClipList=/no/such/file"},
                                               {"--reply-error", "GetClipList"}}) {
        SimOptions x;
        EXPECT_FALSE(parse_sim_switches(bad, x, rest, &error)) << bad[0];
    }
}

TEST(SimSession, RejectsInconsistentSessionFiles) {
    const ojson good = ojson::parse(read_file(fs::path(MQL_SIM_FIXTURES) / "small_session.json"));
    // Shows that the unchanged document loads. Without this, the failures below could have a cause
    // other than the change under test.
    EXPECT_NO_THROW(session_from_json(good, "/tmp/x.json"));
    // Each entry makes one change to a valid document and breaks one rule, such as an end set to 0
    // or a second clip moved to the start of the timeline so that it covers its neighbour.
    const std::vector<std::pair<std::string, std::function<void(ojson&)>>> breakers = {
        {"stereo clip with one file", [](ojson& d) { d["tracks"][1]["clips"][0]["files"] = {"f-dx04L"}; }},
        {"unknown file id", [](ojson& d) { d["tracks"][0]["clips"][0]["files"] = {"nope"}; }},
        {"unknown layout", [](ojson& d) { d["tracks"][0]["layout"] = "Octo"; }},
        {"end before start", [](ojson& d) { d["tracks"][0]["clips"][0]["end"] = 0; }},
        {"fades longer than clip", [](ojson& d) { d["tracks"][0]["clips"][0]["fade_in"] = 50000; }},
        {"crossfade swallowing a clip", [](ojson& d) { d["tracks"][2]["clips"][1]["start"] = 0; }},
        {"duplicate track", [](ojson& d) { d["tracks"][1]["name"] = "Dialog"; }},
        {"bad timecode format", [](ojson& d) { d["timecode_format"] = "23.98"; }},
        {"position as text", [](ojson& d) { d["tracks"][0]["clips"][0]["start"] = "soon"; }},
    };
    for (const auto& [label, change] : breakers) {
        // A fresh copy for each case, as the changes would otherwise add up and hide which one was
        // refused.
        ojson doc = good;
        change(doc);
        // The type matters: text in place of a position must also surface as SessionError, not as
        // an exception of the JSON library.
        EXPECT_THROW(session_from_json(doc, "/tmp/x.json"), SessionError) << label;
    }
}
