// The CSV log as bytes: columns, one precision for every real, every file of a
// clip, and text cells that a spreadsheet must not run.
#include "loudness/result_csv.h"

#include <gtest/gtest.h>

namespace mql {
namespace {

// 23 fixed columns, then one for each standard asked for, here EBU. The records below count their
// commas against this layout, so a new column changes them too.
const char* const HEADING =
    "name,track,file,duration,sample_rate,channels,bit_depth,lufs,lra,true_peak,leqm,peak_time,"
    "start_tc,clip_count,ch_peaks_db,dialnorm,bwf_time_ref,fps,dialog_lufs,dialog_info,speech_pct,info,error,EBU\r\n";

// Values picked to show the formatting: -0.0 must print as 0.00, -12.345 as -12.35, 24000/1001 as
// 23.98, and the NaN dialogue loudness as an empty cell. The `file` text does not reach the log;
// the paths in `files` do, joined by semicolons.
LoudnessResult stereo_pair() {
    LoudnessResult r;
    r.name = "Dx_04";
    r.track = "DX 1";
    r.file = "Dx_04.L.wav (+1 ch files)";
    r.files = {"/media/Dx_04.L.wav", "/media/Dx_04.R.wav"};
    r.duration = 2.7213541666666665;
    r.sample_rate = 48000;
    r.channels = 2;
    r.bit_depth = 24;
    r.lufs = -23.25;
    r.lra = 4.0;
    r.true_peak = -0.0;
    r.leqm = 78.123456789012345;
    r.peak_time = 1.005;  // stored just below 1.005
    r.start_tc = "01:00:10:00";
    r.clip_count = 3;
    r.ch_peaks_db = {-3.0, -12.345};
    r.ch_labels = {"L", "R"};
    r.dialnorm = -23;
    r.bwf_time_ref = 172800000;
    r.fps = 24000.0 / 1001.0;
    r.dialog_lufs = NaN;
    r.dialog_info = "VOXA on L, R | 12/40 blocks speech (30%)";
    return r;
}

// The verdict is fail although -23.25 lies within the EBU range, because a true peak of 0 is above
// the limit of -1. Only the dialog_info cell is quoted, as it contains a comma. The error record
// keeps its place in the columns, with its verdict cell empty.
TEST(ResultCsv, OneRecordAsBytes) {
    const LoudnessResult failed = LoudnessResult::make_error("Gone", "FX", "/media/Gone.wav", "Audio file not found");
    EXPECT_EQ(loudness_results_csv({stereo_pair(), failed}, {"EBU R128"}),
              std::string(HEADING) +
                  "Dx_04,DX 1,/media/Dx_04.L.wav;/media/Dx_04.R.wav,2.72,48000,2,24,-23.25,4.00,0.00,78.12,1.00,"
                  "01:00:10:00,3,L=-3.00;R=-12.35,-23,172800000,23.98,,\"VOXA on L, R | 12/40 blocks speech (30%)\",,,,"
                  "fail\r\n"
                  "Gone,FX,/media/Gone.wav,,,,,,,,,,,,,,,,,,,,Audio file not found,\r\n");
}

// The speech share, the note on channel roles, and after a dialogue-gated
// standard's verdict the measure that decided it.
TEST(ResultCsv, SpeechShareAndTheMeasureThatDecided) {
    // At 1.25 % speech Netflix judges the programme at -24 and passes it, while Amazon judges the
    // dialogue at -20, above its upper end of -25, and fails it. EBU R128 passes at its lower end
    // of -24 and gets no basis column.
    LoudnessResult r = stereo_pair();
    r.lufs = -24.0;
    r.true_peak = -3.0;
    r.dialog_lufs = -20.0;
    r.speech_pct = 1.25;
    r.info = "Channel role not in the file name of A.wav: counted as a full-weight front channel";
    const LoudnessResult failed = LoudnessResult::make_error("Gone", "FX", "/media/Gone.wav", "Audio file not found");
    const std::string csv = loudness_results_csv({r, failed}, {"Netflix", "Amazon", "EBU R128"});
    const auto eol = csv.find("\r\n");
    EXPECT_EQ(csv.substr(0, eol).substr(csv.find("dialog_info")),
              "dialog_info,speech_pct,info,error,NFLX,NFLX_basis,AMZN,AMZN_basis,EBU");
    // Cuts out the second line, the first record, without its line end. The share keeps two
    // decimals in its own cell but is shown as a whole percent in the basis.
    const std::string line = csv.substr(eol + 2, csv.find("\r\n", eol + 2) - eol - 2);
    EXPECT_NE(line.find(",1.25,Channel role not in the file name of A.wav: counted as a full-weight front channel,,"
                        "pass,\"programme, speech 1 %\",fail,\"dialogue, speech 1 %\",pass"),
              std::string::npos)
        << line;
    // An error record leaves every cell after its error empty, the basis columns too.
    EXPECT_NE(csv.find("Audio file not found,,,,,\r\n"), std::string::npos) << csv;
}

TEST(ResultCsv, TextCellsThatASpreadsheetWouldRunStartWithAnApostrophe) {
    struct Case {
        std::string text;
        std::string cell;
    };
    // A leading =, +, -, @, tab or carriage return gets an apostrophe. That happens before
    // quoting, so the apostrophe stands inside the quotes when the cell also holds a comma, a
    // quote or a carriage return.
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tTab", "'\tTab"},
        {"\rReturn", "\"'\rReturn\""},
        {"Dx=01", "Dx=01"},  // only the first character counts
        {"", ""},
    };
    for (const Case& c : cases) {
        LoudnessResult r = LoudnessResult::make_error(c.text, c.text, c.text, c.text);
        const std::string csv = loudness_results_csv({r}, {});
        const std::string line = csv.substr(csv.find("\r\n") + 2);
        const std::string cell = c.cell;
        // The 19 commas after the file cell's own stand for the 19 empty columns between file and
        // error. With no standards asked for, the error cell ends the line.
        EXPECT_EQ(line, cell + "," + cell + "," + cell + "," + std::string(19, ',') + cell + "\r\n") << c.text;
    }
    // Figures are numbers, never neutralised.
    const std::string csv = loudness_results_csv({stereo_pair()}, {});
    // A negative figure starts with a minus sign as "-2+3" does, yet must stay a number for the
    // spreadsheet.
    EXPECT_NE(csv.find(",-23.25,"), std::string::npos);
    EXPECT_EQ(csv.find("'-"), std::string::npos);
}

} // namespace
} // namespace mql
