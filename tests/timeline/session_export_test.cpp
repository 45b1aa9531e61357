// Export and parse against the Pro Tools stand-in: the request as it arrives,
// and clip extents (fades and crossfades included) as the session defines them.
#include "ptsl/ptsl_client.h"
#include "sim_server.h"
#include "timeline/edl_parser.h"
#include "timeline/session_export.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace mql;

namespace {

const std::string FIXTURES = MQL_TIMELINE_FIXTURES;

TEST(ExportWithStandIn, SelectedTracksExportAndParse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sim::SimServer server;
    std::string error;
    ASSERT_TRUE(server.start(FIXTURES + "/export_session.json", "127.0.0.1:0", &error)) << error;

    PTSLClient client("127.0.0.1:" + std::to_string(server.port()));
    client.connect(5);
    server.clear_commands();

    const std::string path = dir.filePath("session_info_mql.txt").toStdString();
    export_track_edl(client, path);

    const auto commands = server.commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, "CId_ExportSessionInfoAsText");
    EXPECT_EQ(commands[0].body,
              "{\"include_file_list\": false, \"include_clip_list\": false, \"include_markers\": false, "
              "\"include_plugin_list\": false, \"include_track_edls\": true, \"show_sub_frames\": false, "
              "\"include_user_timestamps\": false, \"track_list_type\": \"SelectedTracksOnly\", "
              "\"fade_handling_type\": \"ShowCrossfades\", \"location_type\": \"TLType_Samples\", "
              "\"text_as_file_format\": \"UTF8\", \"output_type\": \"ESI_File\", \"output_path\": \"" +
                  path + "\"}");

    // Extents equal the session's clips (fades included); channels fold into one record.
    const ClipData data = parse_edl(path);
    const ClipData expected{
        {"Room Tone", {{"Room_A", "Room_A", 1000, 50000}, {"Room_B", "Room_B", 60000, 90000},
                       {"Room_C", "Room_C", 88000, 120000}}},
        {"Dialog", {{"Dx_01", "Dx_01", 0, 48000}, {"Scene 12", "Scene 12.wav", 47000, 96000},
                    {"Dx_03", "Dx_03", 96000, 100000}}},
        {"Empty", {}},
    };
    EXPECT_EQ(data, expected);

    const SessionMeta meta = _parse_edl_header(path);
    EXPECT_EQ(meta.sample_rate, 48000);
    EXPECT_DOUBLE_EQ(meta.fps, 30000.0 / 1001.0);
    EXPECT_EQ(meta.start_tc, "00:59:58:00");
}

TEST(ExportWithStandIn, FailuresComeFromSendCommand)
{
    QTemporaryDir dir;
    sim::SimServer server;
    std::string error;
    ASSERT_TRUE(server.start(FIXTURES + "/export_session.json", "127.0.0.1:0", &error)) << error;
    PTSLClient client("127.0.0.1:" + std::to_string(server.port()));
    client.connect(5);
    // A folder that does not exist: Pro Tools refuses, the error reaches the caller.
    EXPECT_THROW(export_track_edl(client, dir.filePath("missing/session_info_mql.txt").toStdString()), PtslError);
}

// A Pro Tools that replies without writing the file must not get an earlier
// export (the previous preview's or the report's) parsed as the current selection.
TEST(ExportWithStandIn, AReplyWithoutAFileNeverLeavesAnOldExportInPlace)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("session_info_mql.txt").toStdString();
    {
        sim::SimServer server;
        ASSERT_TRUE(server.start(FIXTURES + "/export_session.json"));
        PTSLClient client("127.0.0.1:" + std::to_string(server.port()));
        client.connect(5);
        export_track_edl(client, path);  // a real export leaves a file behind
        ASSERT_FALSE(parse_edl(path).empty());
    }
    sim::SimOptions options;
    options.skip_export_write = true;
    sim::SimServer server(options);
    ASSERT_TRUE(server.start(FIXTURES + "/export_session.json"));
    PTSLClient client("127.0.0.1:" + std::to_string(server.port()));
    client.connect(5);
    try {
        export_track_edl(client, path);
        FAIL() << "an export that wrote nothing must fail";
    } catch (const PtslError&) {
        FAIL() << "not a Pro Tools error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("did not write " + path), std::string::npos) << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
}

} // namespace
