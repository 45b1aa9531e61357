// marquell-loudness --pdf: the report of a batch run, written without a
// display, with failed clips in it and the run's standards as its columns.
#include "pdf_probe.h"
#include "report/report_options.h"
#include "testlib/testlib.h"

#include <QByteArray>
#include <QtGlobal>

#include <vector>

#include <gtest/gtest.h>

namespace mql {
namespace {

// Runs the command-line program on small generated tones and reads back the PDF it writes. The
// fixture puts the audio into a temporary directory; each test passes those paths, and often
// settings saved beforehand, through a helper that returns the exit code and hands back the error
// text. The codes expected are 0 for a full run, 1 when a clip could not be measured and 2 for
// wrong usage.
int cli(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::string out;
    return test::run_program(MQL_LOUDNESS_CLI, args, &out, err);
}

// Runs without any display or platform setting, as on a build server (and
// without the font folder the Windows test run gives Qt's offscreen platform).
class NoDisplay {
public:
    NoDisplay() {
        for (const char* name : NAMES) {
            saved_.push_back(qgetenv(name));
            qunsetenv(name);
        }
    }
    ~NoDisplay() {
        for (std::size_t i = 0; i < saved_.size(); ++i)
            if (!saved_[i].isEmpty()) qputenv(NAMES[i], saved_[i]);
    }

private:
    static constexpr const char* NAMES[] = {"QT_QPA_PLATFORM", "DISPLAY", "QT_QPA_FONTDIR"};
    std::vector<QByteArray> saved_;
};

class CliPdf : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_wav(dir_.path("Tone.wav"), test::sine(48000 * 3, 1000.0, 0.125), 1);
        test::write_wav(dir_.path("Mix.L.wav"), test::sine(48000 * 2, 440.0, 0.2), 1);
        test::write_wav(dir_.path("Mix.R.wav"), test::sine(48000 * 2, 550.0, 0.2), 1);
    }
    test::TempDir dir_;
};

TEST_F(CliPdf, WritesTheReportAlsoWhenAClipFailed) {
    ReportOptions settings;
    settings.company = "Batch QC House";
    settings.include_paths = false;
    ASSERT_TRUE(save_report_settings(settings, dir_.qpath(QStringLiteral("settings.json"))));
    const std::string pdf = dir_.path("out/report.pdf");
    std::string err;
    {
        // Lives only in this block, so the variables are back before the PDF is examined.
        NoDisplay no_display;
        // Three clips go in: a single file, a path that does not exist, and two mono files joined
        // by a comma, which are measured as one clip named "Mix".
        EXPECT_EQ(cli({"--pdf", pdf, "--session", "Reel 2 Stems", "--report-settings", dir_.path("settings.json"),
                       "-s", "EBU,TRLR", "-q", dir_.path("Tone.wav"), dir_.path("Missing.wav"),
                       dir_.path("Mix.L.wav") + "," + dir_.path("Mix.R.wav")},
                      &err),
                  1) // as without --pdf: a clip could not be measured
            << err;
    }
    const auto d = test::dump_pdf(pdf);
    EXPECT_NE(d.find("Reel 2 Stems"), nullptr);
    EXPECT_NE(d.find("Batch QC House"), nullptr);
    EXPECT_NE(d.find("EBU = EBU R128   TRLR = Cinema Trailer"), nullptr) << d.text();
    const std::string all = d.text();
    EXPECT_NE(all.find("Analysis failed: Audio file not found on disk: Missing.wav"), std::string::npos) << all;
    EXPECT_EQ(all.find("DG LUFS"), std::string::npos);          // no dialogue-gated standard chosen
    EXPECT_NE(all.find("Leq(m) dB SPL"), std::string::npos);    // the trailer standard measures Leq(m)
    EXPECT_EQ(all.find(dir_.path("Tone.wav")), std::string::npos); // paths left out by the settings
    // The failed clip keeps its outline entry and its place between the others. The size is
    // asserted first because the entries are then indexed.
    ASSERT_EQ(d.outline.size(), 3u);
    EXPECT_EQ(d.outline[0].title, "Tone");
    EXPECT_EQ(d.outline[1].title, "Missing");
    EXPECT_EQ(d.outline[2].title, "Mix");
    EXPECT_EQ(d.images.size(), 2u); // graphs of the two measured clips
}

TEST_F(CliPdf, TakesTheApplicationsReportSettingsByDefault) {
    ReportOptions settings;
    settings.author_name = "Default Author";
    // Saved where the program looks when no --report-settings is given, so this process and the
    // program must resolve the same path.
    ASSERT_TRUE(save_report_settings(settings, report_settings_path()));
    const std::string pdf = dir_.path("report.pdf");
    std::string err;
    ASSERT_EQ(cli({"--pdf", pdf, "-q", "--no-dialog", dir_.path("Tone.wav")}, &err), 0) << err;
    const auto d = test::dump_pdf(pdf);
    EXPECT_NE(d.find("Prepared by:  Default Author"), nullptr) << d.text();
    EXPECT_NE(d.find("Session"), nullptr);
    EXPECT_NE(d.find("Clip"), nullptr);
}

TEST_F(CliPdf, UsageErrors) {
    std::string err;
    EXPECT_EQ(cli({"--pdf", "", dir_.path("Tone.wav")}, &err), 2);
    EXPECT_EQ(cli({"--pdf", dir_.path("r.pdf"), "--report-settings", dir_.path("nope.json"), dir_.path("Tone.wav")},
                  &err),
              2);
    // The message must name the settings file that could not be read, and the check below shows
    // that the run stopped before creating any PDF.
    EXPECT_NE(err.find("nope.json"), std::string::npos) << err;
    EXPECT_FALSE(test::fs::exists(dir_.path("r.pdf")));
}

} // namespace
} // namespace mql
