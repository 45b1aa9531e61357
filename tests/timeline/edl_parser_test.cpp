// Session-info parsing: track EDLs, header values, channel suffixes, and the
// export request body.
#include "timeline/edl_parser.h"
#include "timeline/session_export.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace mql;

namespace {

const std::string FIXTURES = MQL_TIMELINE_FIXTURES;

// Writes session-info text the way Pro Tools lays it out.
std::string pad_right(const std::string& s, std::size_t w) { return s.size() >= w ? s : s + std::string(w - s.size(), ' '); }
// Both pads count bytes and never cut. Text that already fills w comes back whole, so a long clip
// name widens its cell instead of losing its end, and a name with non-ASCII letters gets fewer
// spaces than its visible width suggests.
std::string pad_left(const std::string& s, std::size_t w) { return s.size() >= w ? s : std::string(w - s.size(), ' ') + s; }

// One event row, either a clip or a fade written as "(fade in)" and the like. Positions are
// samples; the duration cell is derived from them in event_row.
struct Ev {
    std::string name;
    std::int64_t start, end;
};

// The parser takes its columns from these titles, so their order must match the cells event_row
// writes. The padding only imitates the exported layout; tabs separate the cells.
std::string title_row()
{
    return "CHANNEL \tEVENT   \t" + pad_right("CLIP NAME", 30) + "\t" + pad_right("START TIME", 14) + "\t" +
           pad_right("END TIME", 14) + "\t" + pad_right("DURATION", 14) + "\tSTATE\n";
}

// Numbers are right-aligned in 14 bytes, so start 0 becomes 13 spaces and "0".
// FadeRowsAndMalformedLines searches for exactly that text to swap in a bad value; changing this
// width means changing that test too.
std::string event_row(int ch, int ev, const Ev& e)
{
    return pad_right(std::to_string(ch), 8) + "\t" + pad_right(std::to_string(ev), 8) + "\t" + pad_right(e.name, 30) +
           "\t" + pad_left(std::to_string(e.start), 14) + "\t" + pad_left(std::to_string(e.end), 14) + "\t" +
           pad_left(std::to_string(e.end - e.start), 14) + "\tUnmuted\n";
}

// Lays the channels out one after another under a single title row: all rows of channel 1, then
// all rows of channel 2. Channel and event numbers are 1-based, and the event number restarts with
// each channel. With no channels the track has its title row and no events.
std::string track_block(const std::string& name, const std::vector<std::vector<Ev>>& channels)
{
    std::string s = "TRACK NAME:\t" + name + "\nCOMMENTS:\t\nUSER DELAY:\t0 Samples\nSTATE: \n" + title_row();
    for (std::size_t c = 0; c < channels.size(); ++c) {
        // Blank lines go between channels only, so the parser must not take a blank line as the
        // end of the track.
        if (c) s += "\n\n";
        for (std::size_t i = 0; i < channels[c].size(); ++i)
            s += event_row(static_cast<int>(c + 1), static_cast<int>(i + 1), channels[c][i]);
    }
    return s + "\n\n";
}

// The header is fixed at 48000 Hz and 24 frames, and its counts stay at 1 however many tracks are
// passed. The tests with two or three tracks therefore also show that parsing does not depend on
// those counts.
std::string session(const std::string& tracks)
{
    return "SESSION NAME:\tTest\nSAMPLE RATE:\t48000.000000\nBIT DEPTH:\t24-bit\n"
           "SESSION START TIMECODE:\t00:00:00:00\nTIMECODE FORMAT:\t24 Frame\n# OF AUDIO TRACKS:\t1\n"
           "# OF AUDIO CLIPS:\t1\n# OF AUDIO FILES:\t1\n\n\nT R A C K  L I S T I N G\n" +
           tracks;
}

// The display name comes first, then the raw name. Swapping them still compiles, and goes
// unnoticed wherever both are equal, as in rec("A", "A", ...).
ClipRecord rec(std::string name, std::string raw, std::int64_t start, std::int64_t end)
{
    return ClipRecord{std::move(name), std::move(raw), start, end};
}

// Returns the names in the iteration order of ClipData. Comparing that list checks that tracks
// keep session order: "VO", "Room Tone", "Music", "Ambience" would come out differently from a
// sorted map.
std::vector<std::string> track_names(const ClipData& data)
{
    std::vector<std::string> names;
    for (const auto& [name, clips] : data) names.push_back(name);
    return names;
}

// Each test gets its own folder, which QTemporaryDir deletes with the fixture, so names such as
// "cut.txt" cannot clash between tests.
class TempFiles : public ::testing::Test {
protected:
    std::string write(const std::string& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromStdString(name));
        QFile f(path);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The file closes when f goes out of scope, which flushes the bytes before the caller can
        // open the returned path.
        return path.toStdString();
    }
    QTemporaryDir dir;
};

} // namespace

// ---- Whole files ----------------------------------------------------------------

TEST(EdlParser, RealisticSessionWithFadesCrossfadesAndChannels)
{
    const ClipData data = parse_edl(FIXTURES + "/session_basic.txt");
    ASSERT_EQ(track_names(data), (std::vector<std::string>{"VO", "Room Tone", "Music", "Ambience"}));

    // Mono: fade-in moves the start back, the crossfade widens both neighbours,
    // the fade-out the end; 'Take.01' keeps its digits.
    EXPECT_EQ(data.at("VO"), (std::vector<ClipRecord>{
                                 rec("Scene 12", "Scene 12.wav", 0, 98400),
                                 rec("Scene 13", "Scene 13.wav", 96000, 204800),
                                 rec("Take.01", "Take.01", 300000, 350000),
                             }));
    // Stereo: one record per clip, channel suffix gone from the raw name, and the
    // fades of channel 2 land on their own clips, not on the track's last record.
    EXPECT_EQ(data.at("Room Tone"), (std::vector<ClipRecord>{
                                        rec("Room_A", "Room_A", 48000, 489600),
                                        rec("Room_B", "Room_B", 600000, 702400),
                                        rec("Room_C", "Room_C", 700000, 912000),
                                    }));
    // A track without clips keeps its entry with an empty list; at() would throw if the track had
    // been dropped.
    EXPECT_TRUE(data.at("Music").empty());
    // 5.1: six channels fold into one record per clip, .LFE included.
    EXPECT_EQ(data.at("Ambience"), (std::vector<ClipRecord>{rec("Amb_01", "Amb_01", 1000, 2000),
                                                            rec("Amb_02", "Amb_02", 3000, 4000)}));
}

TEST(EdlParser, ColumnTitleRowsMoveTheColumnsAcrossTracks)
{
    const ClipData data = parse_edl(FIXTURES + "/reordered_columns.txt");
    EXPECT_EQ(data.at("FX"), (std::vector<ClipRecord>{rec("Door", "Door.wav", 100, 200), rec("Steps", "Steps", 300, 400)}));
    // The second title row has no "END TIME": the end column stays where the first put it.
    EXPECT_EQ(data.at("Foley"), (std::vector<ClipRecord>{rec("Cloth", "Cloth", 500, 900)}));
}

TEST(EdlParser, StereoTrackFadesStayOnTheirClips)
{
    // Channel 1's rows come first, then channel 2's: a naive "last clip" rule would
    // move B's end to A's fade-out end and start C at B's crossfade on channel 2.
    auto channel = [](const std::string& sfx) {
        // Each channel carries all three kinds of fade: a fade-out after A, a fade-in before B and
        // a crossfade between B and C. Only the suffix differs, so both channels describe the same
        // three clips.
        return std::vector<Ev>{{"A." + sfx, 1000, 2000}, {"(fade out)", 2000, 2500},
                               {"(fade in)", 2800, 3000}, {"B." + sfx, 3000, 4000},
                               {"(cross fade)", 4000, 4200}, {"C." + sfx, 4200, 5000}};
    };
    const std::string text = session(track_block("Dialog (Stereo)", {channel("L"), channel("R")}));
    const ClipData data = parse_edl_text(text);
    // The fade-out 2000-2500 takes A's end from 2000 to 2500. The fade-in at 2800 takes B's start
    // from 3000 to 2800. The crossfade 4000-4200 counts for both sides: B ends at 4200 and C
    // starts at 4000, so the two records overlap by 200 samples. Channel 2 repeats the rows and
    // must leave these values as they are.
    EXPECT_EQ(data.at("Dialog"), (std::vector<ClipRecord>{rec("A", "A", 1000, 2500), rec("B", "B", 2800, 4200),
                                                          rec("C", "C", 4000, 5000)}));
}

TEST(EdlParser, NoTrackSelectedGivesEmptyClipData)
{
    // A header with no track block and a wholly empty text both give an empty result, not an
    // error.
    EXPECT_TRUE(parse_edl_text(session("")).empty());
    EXPECT_TRUE(parse_edl_text("").empty());
}

TEST(EdlParser, LineEndingsAndByteOrderMarkDoNotMatter)
{
    const std::string lf = session(track_block("VO", {{{"(fade in)", 0, 10}, {"Line 1", 10, 100}}}));
    std::string crlf, cr;
    // Builds the same session with the two other line endings: "\r\n" for each newline, and a bare
    // "\r".
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    const ClipData expected{{"VO", {rec("Line 1", "Line 1", 0, 100)}}};
    EXPECT_EQ(parse_edl_text(lf), expected);
    EXPECT_EQ(parse_edl_text(crlf), expected);
    EXPECT_EQ(parse_edl_text(cr), expected);
    // The three bytes of a UTF-8 byte order mark stand directly before "SESSION NAME:" and must
    // neither count as invalid text nor disturb the tracks.
    EXPECT_EQ(parse_edl_text("\xEF\xBB\xBF" + lf), expected);
}

// ---- Clip names ------------------------------------------------------------------

struct NameCase {
    std::string track;  // track name line, with layout
    // The outer list holds the channels, the inner one the rows of a channel, as track_block takes
    // them.
    std::vector<std::vector<Ev>> channels;
    std::vector<ClipRecord> expected;
};

// GoogleTest finds this overload through the argument's type; without it a failing case would be
// printed as raw bytes. Several cases share the track "VO", so the index in the test name is what
// tells them apart.
void PrintTo(const NameCase& c, std::ostream* os) { *os << "track " << c.track; }

class ClipNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ClipNames, DisplayAndRawNames)
{
    const NameCase& c = GetParam();
    const ClipData data = parse_edl_text(session(track_block(c.track, c.channels)));
    // Fatal on purpose: the next line dereferences begin(), which an empty result does not allow.
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data.begin()->second, c.expected);
}

// The display name loses a suffix made of a few letters: "Amb" (3) goes, while "Ambience" (8) and
// the digits of "Take.01" stay. Letters are counted, not bytes, since "Äöü" takes six bytes in
// UTF-8 and still comes off. The raw name changes only on a multichannel track and only for a
// channel role: on "Dialog (Stereo)", "Dialog.L" becomes "Dialog" while "Mix.wav" stays. "(Mono)"
// does not count as multichannel, so "Line.L" keeps its raw name.
INSTANTIATE_TEST_SUITE_P(
    EdlParser, ClipNames,
    ::testing::Values(
        // Short alphabetic suffixes come off the display name only.
        NameCase{"VO", {{{"Scene 12.wav", 0, 10}, {"Take.01", 20, 30}, {"Music.Ambience", 40, 50},
                         {"Music.Amb", 60, 70}, {"Ends with dot.", 80, 90}, {"Dialog.L", 100, 110}}},
                 {rec("Scene 12", "Scene 12.wav", 0, 10), rec("Take.01", "Take.01", 20, 30),
                  rec("Music.Ambience", "Music.Ambience", 40, 50), rec("Music", "Music.Amb", 60, 70),
                  rec("Ends with dot.", "Ends with dot.", 80, 90), rec("Dialog", "Dialog.L", 100, 110)}},
        // Letters of any script count; five letters do not.
        NameCase{"VO", {{{"Straße.Äöü", 0, 10}, {"Straße.Äöüßx", 20, 30}}},
                 {rec("Straße", "Straße.Äöü", 0, 10), rec("Straße.Äöüßx", "Straße.Äöüßx", 20, 30)}},
        // Multichannel: channel lines fold; role suffixes also leave the raw name,
        // other suffixes (and mixed case roles) as the table says.
        NameCase{"Dialog (Stereo)", {{{"Dialog.L", 0, 10}, {"Mix.wav", 20, 30}}, {{"Dialog.R", 0, 10}, {"Mix.wav", 20, 30}}},
                 {rec("Dialog", "Dialog", 0, 10), rec("Mix", "Mix.wav", 20, 30)}},
        NameCase{"Fx (5.1)", {{{"Boom.Lfe", 0, 10}}, {{"Boom.LFE", 0, 10}}}, {rec("Boom", "Boom", 0, 10)}},
        // Without a layout suffix the same lines fold by name and start but keep the raw name.
        NameCase{"Dialog", {{{"Dialog.L", 0, 10}}, {{"Dialog.R", 0, 10}}}, {rec("Dialog", "Dialog.L", 0, 10)}},
        NameCase{"VO (Mono)", {{{"Line.L", 0, 10}}}, {rec("Line", "Line.L", 0, 10)}},
        // Same name at another start is another clip.
        NameCase{"VO", {{{"Loop.wav", 0, 10}, {"Loop.wav", 10, 20}}},
                 {rec("Loop", "Loop.wav", 0, 10), rec("Loop", "Loop.wav", 10, 20)}}));

// ---- Event lines and fades ---------------------------------------------------------

TEST(EdlParser, FadeRowsAndMalformedLines)
{
    // Fade names are matched whatever their case. "(FADE IN)" 5-10 waits for the next clip and
    // moves A's start from 10 to 5; "(Fade Out)" 20-30 then moves A's end from 20 to 30. B touches
    // no fade and keeps 40-50.
    std::string text = session(track_block("VO", {{{"(fade out)", 0, 5}, {"(FADE IN)", 5, 10}, {"A", 10, 20},
                                                   {"(Fade Out)", 20, 30}, {"B", 40, 50}}}));
    // A fractional start, too few cells and a stray comment line are skipped.
    text += "TRACK NAME:\tFX\n" + title_row() + event_row(1, 1, {"Frac", 0, 10}).replace(
                                                     event_row(1, 1, {"Frac", 0, 10}).find("             0"), 14,
                                                     "        1200.5") +
            "1\t1\tShort\t100\n" + "just a note\n" + event_row(1, 2, {"Kept", 300, 400}) + "\n\n";
    const ClipData data = parse_edl_text(text);
    // A leading fade-out has no clip to widen and is ignored.
    EXPECT_EQ(data.at("VO"), (std::vector<ClipRecord>{rec("A", "A", 5, 30), rec("B", "B", 40, 50)}));
    // Only the bad rows are lost, not the rest of the track: "Kept" follows all three of them and
    // is still read. The bad start "1200.5" fills the same 14 bytes as the cell it replaces, so
    // the row is wrong in its value alone.
    EXPECT_EQ(data.at("FX"), (std::vector<ClipRecord>{rec("Kept", "Kept", 300, 400)}));
}

TEST(EdlParser, PendingFadeInDoesNotCrossTracks)
{
    // Track A ends with a fade-in that no clip follows. If it stayed pending, X on track B would
    // start at 0 instead of 100.
    const std::string text = session(track_block("A", {{{"(fade in)", 0, 50}}}) + track_block("B", {{{"X", 100, 200}}}));
    EXPECT_EQ(parse_edl_text(text).at("B"), (std::vector<ClipRecord>{rec("X", "X", 100, 200)}));
}

TEST(EdlParser, TrackMetAgainStartsAfreshInItsPlace)
{
    // "A (Stereo)" loses its layout suffix and so becomes the track "A" a second time.
    const std::string text = session(track_block("A", {{{"Old", 0, 10}}}) + track_block("B", {{{"Y", 0, 10}}}) +
                                     track_block("A (Stereo)", {{{"New.L", 5, 10}}, {{"New.R", 5, 10}}}));
    const ClipData data = parse_edl_text(text);
    // The second block replaces the clips ("Old" is gone) but not the position: A still comes
    // before B, where it was first met.
    EXPECT_EQ(track_names(data), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(data.at("A"), (std::vector<ClipRecord>{rec("New", "New", 5, 10)}));
}

TEST(EdlParser, TrackNameLayoutSuffix)
{
    // Only the last bracket is a layout, so "Music (Alt) (Stereo)" keeps "(Alt)". Even the empty
    // "()" is removed from the track's name.
    const std::string text = session(track_block("Music (Alt) (Stereo)", {{{"M.L", 0, 1}}}) +
                                     track_block("Plain", {}) + track_block("Odd ()", {{{"O.L", 0, 1}}}));
    const ClipData data = parse_edl_text(text);
    EXPECT_EQ(track_names(data), (std::vector<std::string>{"Music (Alt)", "Plain", "Odd"}));
    // "(Stereo)" makes the track multichannel, so ".L" leaves the raw name too.
    EXPECT_EQ(data.at("Music (Alt)").at(0).raw_name, "M");
    EXPECT_EQ(data.at("Odd").at(0).raw_name, "O.L");  // empty layout: not multichannel
}

// ---- Files that cannot be read ---------------------------------------------------------

using EdlFiles = TempFiles;

TEST_F(EdlFiles, UnreadableFilesAreErrors)
{
    EXPECT_THROW(parse_edl(FIXTURES + "/latin1.txt"), EdlError);
    EXPECT_THROW(parse_edl(dir.filePath("missing.txt").toStdString()), EdlError);
    EXPECT_THROW(parse_edl(dir.path().toStdString()), EdlError);  // a folder
    // Overlong encodings and UTF-16 surrogates are not UTF-8 either.
    EXPECT_THROW(parse_edl(write("overlong.txt", QByteArray("TRACK NAME:\tA\xC0\xAF\n"))), EdlError);
    // ED A0 80 would encode the surrogate U+D800, and C0 AF above spells "/" in two bytes where
    // one is enough. The file below ends after E2 82, the first two bytes of a three-byte
    // character, so the text must also be checked at its very end.
    EXPECT_THROW(parse_edl(write("surrogate.txt", QByteArray("TRACK NAME:\tA\xED\xA0\x80\n"))), EdlError);
    EXPECT_THROW(parse_edl(write("cut.txt", QByteArray("TRACK NAME:\tA\xE2\x82"))), EdlError);
    // Parses the file again to look at the message. A parse that did not throw would pass this
    // block silently; the first EXPECT_THROW of this test covers that case.
    try {
        parse_edl(FIXTURES + "/latin1.txt");
    } catch (const EdlError& e) {
        EXPECT_NE(std::string(e.what()).find("UTF-8"), std::string::npos) << e.what();
    }
    // A non-ASCII UTF-8 file is fine, and the header of a non-UTF-8 file still reads.
    const std::string ok = write("utf8.txt", QByteArray::fromStdString(session(track_block("Café", {{{"Crème.wav", 0, 1}}}))));
    EXPECT_EQ(parse_edl(ok).at("Café").at(0).name, "Crème");
    // Reading the header does not demand valid UTF-8, although parse_edl refuses the same file.
    // The comparison is exact: 24000/1001 is 23.97602..., so a rate stored as 23.976 would fail.
    EXPECT_EQ(_parse_edl_header(FIXTURES + "/latin1.txt").fps, 24000.0 / 1001.0);
}

TEST_F(EdlFiles, DebugSwitchPrintsDecisionsAndLogs)
{
    test::set_data_home(dir.filePath("data"));
    // The variable belongs to the whole process, so it has to be removed again before the silent
    // run below and before later tests.
    qputenv("MQL_DEBUG_EDL", "1");
    // Track X has no title row, and its one row has "x" and "y" where numbers belong. That yields
    // the "parse failure under X" line and an entry with 0 clips in the summary.
    const std::string path = write("dbg.txt", QByteArray::fromStdString(session(
        track_block("VO", {{{"(fade in)", 0, 5}, {"A", 5, 10}, {"(fade out)", 10, 20}}}) + "TRACK NAME:\tX\n1\t1\tBad\tx\ty\n")));
    ::testing::internal::CaptureStdout();
    parse_edl(path);
    const std::string out = ::testing::internal::GetCapturedStdout();
    qunsetenv("MQL_DEBUG_EDL");
    std::istringstream lines(out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // rfind with position 0 matches only at the start of the line. Every printed line needs
        // the prefix, including each line of the raw file dump.
        EXPECT_EQ(line.rfind("[MQL_DEBUG_EDL] ", 0), 0u) << line;
        ++count;
    }
    // Proves that the loop above had lines to check. The bound is loose, so one more or one fewer
    // message does not break the test.
    EXPECT_GT(count, 20);
    for (const char* needle : {"=== end raw file ===", "EDL header row:", "EDL parse failure under X", "fade-in",
                               "merged into 'A'", "EDL parsed result: 'VO': 1 clip(s), 'X': 0 clip(s)"})
        EXPECT_NE(out.find(needle), std::string::npos) << needle;

    // Without the switch nothing is printed.
    ::testing::internal::CaptureStdout();
    parse_edl(path);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// ---- Header --------------------------------------------------------------------------

struct HeaderCase {
    // Raw header text, passed to the parser without the fixed header of session(), so a case can
    // leave fields out and see the defaults.
    std::string text;
    int sample_rate;
    double fps;
    std::string start_tc;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.sample_rate << " Hz, " << c.fps << " fps, " << c.start_tc;
}

class Header : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(Header, Values)
{
    const SessionMeta meta = parse_edl_header_text(GetParam().text);
    EXPECT_EQ(meta.sample_rate, GetParam().sample_rate);
    // Allows for rounding in the last digits only; 29.97 instead of 30000/1001 (29.97002...) would
    // still fail.
    EXPECT_DOUBLE_EQ(meta.fps, GetParam().fps);
    EXPECT_EQ(meta.start_tc, GetParam().start_tc);
}

// The rates 23.976, 29.97 and 59.94 become exact fractions over 1001, while 25 stays 25. A sample
// rate may hold a thousands comma ("44,100" gives 44100) or a fraction, which is cut ("192000.5"
// gives 192000). Zero is treated like text that is no number. In the case with the lone dot, 88200
// was read before the stop and is kept, but the start timecode after it is never reached.
INSTANTIATE_TEST_SUITE_P(
    EdlParser, Header,
    ::testing::Values(
        HeaderCase{"SAMPLE RATE:\t96000.000000\nTIMECODE FORMAT:\t29.97 Drop Frame\nSESSION START TIMECODE:\t01:00:00:00\n",
                   96000, 30000.0 / 1001.0, "01:00:00:00"},
        HeaderCase{"SAMPLE RATE:\t44,100\nTIMECODE FORMAT:\t23.976 Frame\n", 44100, 24000.0 / 1001.0, "00:00:00:00"},
        HeaderCase{"TIMECODE FORMAT:\t59.94 Frame\n", 48000, 60000.0 / 1001.0, "00:00:00:00"},
        HeaderCase{"TIMECODE FORMAT:\t25 Frame\nSESSION START TIMECODE:\t  \n", 48000, 25.0, "00:00:00:00"},
        // Values that are not numbers keep the previous ones.
        HeaderCase{"SAMPLE RATE:\t48k\nTIMECODE FORMAT:\tFrame\n", 48000, 24.0, "00:00:00:00"},
        HeaderCase{"SAMPLE RATE:\t0\nTIMECODE FORMAT:\t0 Frame\n", 48000, 24.0, "00:00:00:00"},
        // A run of dots only stops the header there.
        HeaderCase{"SAMPLE RATE:\t88200\nTIMECODE FORMAT:\t. Frame\nSESSION START TIMECODE:\t01:00:00:00\n", 88200, 24.0,
                   "00:00:00:00"},
        // The first unindented "TRACK NAME:" ends the header; an indented one does not.
        HeaderCase{"  TRACK NAME:\tx\nSAMPLE RATE:\t32000\nTRACK NAME:\tVO\nSAMPLE RATE:\t96000\n", 32000, 24.0,
                   "00:00:00:00"},
        HeaderCase{"  SESSION START TIMECODE:\t00:59:50:00  \r\n  SAMPLE RATE:   192000.5\r\n", 192000, 24.0,
                   "00:59:50:00"}));

TEST(EdlHeader, FilesAndDefaults)
{
    // A file that cannot be opened gives the defaults here, whereas parse_edl throws EdlError for
    // one.
    const SessionMeta defaults = _parse_edl_header("/nonexistent/session_info.txt");
    EXPECT_EQ(defaults, SessionMeta{});
    // The literal values are checked as well, because the comparison with SessionMeta{} would
    // still pass if a default changed.
    EXPECT_EQ(defaults.sample_rate, 48000);
    EXPECT_EQ(defaults.fps, 24.0);
    EXPECT_EQ(defaults.start_tc, "00:00:00:00");
    const SessionMeta meta = _parse_edl_header(FIXTURES + "/reordered_columns.txt");
    EXPECT_EQ(meta.sample_rate, 44100);
    EXPECT_DOUBLE_EQ(meta.fps, 30000.0 / 1001.0);
    EXPECT_EQ(meta.start_tc, "00:59:58:00");
}

// ---- Channel suffixes ------------------------------------------------------------------

TEST(ChannelSuffix, Strip)
{
    // One suffix at most is removed, and only in a listed spelling: ".Ls" goes, ".ls" stays, and
    // "Dialog.L.R" loses just ".R". The dot and underscore forms are separate entries, so ".Lss"
    // is stripped while "_Lss" is not. Nothing guards against an empty result: ".L" becomes "".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Boom_01.Ls", "Boom_01"}, {"Boom_01.ls", "Boom_01.ls"}, {"Room.LFE", "Room"}, {"Room.Lfe", "Room"},
        {"Room_LFE", "Room"},      {"Room_Lfe", "Room"},         {"Mix.Rtm", "Mix"},   {"Mix_Rs", "Mix"},
        {"Dialog.L.R", "Dialog.L"}, {"Plain", "Plain"},          {"Music.Lss", "Music"}, {"Wide_Lss", "Wide_Lss"},
        {".L", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(_strip_channel_suffix(in), out) << in;
    EXPECT_EQ(CHANNEL_SUFFIXES.size(), 20u);
    // The role tokens are the suffixes without dots/underscores, lower-cased, each once.
    std::vector<std::string> derived;
    // Drops the leading dot or underscore and lower-cases the rest, so ".LFE" and "_Lfe" both give
    // "lfe".
    for (auto s : CHANNEL_SUFFIXES) {
        std::string t(s.substr(1));
        // The cast to unsigned char is required: tolower has undefined behaviour for a negative
        // char value.
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Keeps the first occurrence and its place, so the comparison below also fixes the order
        // of CHANNEL_ROLE_TOKENS. A new suffix with a new role needs its token at the matching
        // position.
        if (std::find(derived.begin(), derived.end(), t) == derived.end()) derived.push_back(t);
    }
    EXPECT_EQ(derived, (std::vector<std::string>(CHANNEL_ROLE_TOKENS.begin(), CHANNEL_ROLE_TOKENS.end())));
}

// ---- Export request ----------------------------------------------------------------------

TEST(SessionExport, BodyKeysInOrder)
{
    // The dump is compared as text, so a moved key fails just as a changed value does.
    const ojson body = pt::export_session_info_body("/tmp/x/session_info_mql.txt");
    EXPECT_EQ(body.dump(),
              R"({"include_file_list":false,"include_clip_list":false,"include_markers":false,)"
              R"("include_plugin_list":false,"include_track_edls":true,"show_sub_frames":false,)"
              R"("include_user_timestamps":false,"track_list_type":"SelectedTracksOnly",)"
              R"("fade_handling_type":"ShowCrossfades","location_type":"TLType_Samples",)"
              R"("text_as_file_format":"UTF8","output_type":"ESI_File","output_path":"/tmp/x/session_info_mql.txt"})");
    // The second argument replaces the track selection; left out, it is "SelectedTracksOnly" as in
    // the body above.
    EXPECT_EQ(pt::export_session_info_body("p", "AllTracks")["track_list_type"], "AllTracks");
}

TEST(SessionExport, TemporaryFilePaths)
{
    // Qt returns the temporary folder with forward slashes, while the paths under test use the
    // platform's separators; on Windows the prefix would not match without this conversion.
    const std::string temp = QDir::toNativeSeparators(QDir::tempPath()).toStdString();
    EXPECT_EQ(session_info_path().rfind(temp, 0), 0u);
    EXPECT_TRUE(session_info_path().ends_with("session_info_mql.txt"));
    // The two file names differ, so one export cannot overwrite the other.
    EXPECT_TRUE(sort_session_info_path().ends_with("session_info_mql_sort.txt"));
}
