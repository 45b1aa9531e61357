// One figure reads the same in the report table, the CSV log, the PDF and the
// graph, whatever the locale of the process: exact binary ties and negative
// zero included. ctest also runs every report test under de_DE.UTF-8, whose
// decimal separator is a comma.
#include "pdf_probe.h"
#include "base/number_format.h"
#include "loudness/result_csv.h"
#include "report/report_pdf.h"
#include "report/ui/clip_graph.h"
#include "report/ui/loudness_report_dialog.h"
#include "report/ui/report_renderers.h"
#include "testlib/scripted_prompter.h"
#include "testlib/testlib.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QAbstractItemModel>
#include <QTableView>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <locale>
#include <memory>
#include <sstream>

namespace mql {
namespace {

const char* const GERMAN = "de_DE.UTF-8";

// Sets the C and C++ global locales and Qt's default locale for its lifetime.
class LocaleScope {
public:
    explicit LocaleScope(const char* name)
        : c_(std::setlocale(LC_ALL, nullptr)), cpp_(std::locale()), qt_(QLocale())
    {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
        try {
            std::locale::global(std::locale(name));
        } catch (const std::exception&) {
            ok_ = false;
        }
        QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
    }
    ~LocaleScope()
    {
        // std::locale::global also sets the C locale when it has a name: the C one last.
        std::locale::global(cpp_);
        std::setlocale(LC_ALL, c_.c_str());
        QLocale::setDefault(qt_);
    }
    bool ok() const { return ok_; }

private:
    std::string c_;
    std::locale cpp_;
    QLocale qt_;
    bool ok_ = false;
};

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, sep)) out.push_back(cell);
    if (!line.empty() && line.back() == sep) out.emplace_back();
    return out;
}

LoudnessResult record(double v) {
    LoudnessResult r;
    r.name = "Clip";
    r.track = "DX";
    r.file = "/media/Clip.wav";
    r.duration = 5.0;
    r.sample_rate = 48000;
    r.channels = 1;
    r.bit_depth = 24;
    // Every figure of one decimal carries the value under test.
    r.lufs = r.lra = r.true_peak = r.leqm = v;
    r.peak_time = 1.0;
    for (int i = 0; i < 50; ++i) {
        r.wf_max.push_back(0.5f);
        r.wf_min.push_back(-0.5f);
        r.st_data.emplace_back(i * 0.1, -23.0);
    }
    r.fps = 24.0;
    return r;
}

struct Shown {
    std::string table;  // LUFS I, dBTP, LRA, Leq(m), joined by "|"
    std::string csv;    // lufs, lra, true_peak, leqm
    std::string graph;  // the TP label and the integrated loudness label
    int pdf_count = 0;  // the one-decimal text among the PDF's texts
    bool pdf_overview = false;  // the overview's units stand in its headings
};

Shown render(double v, const std::string& one, test::TempDir& dir) {
    Shown s;
    const LoudnessResult r = record(v);

    test::ScriptedPrompter prompter;
    LoudnessReportDialog dlg(ClipFileMap{}, QStringLiteral("S"), std::nullopt, std::nullopt, prompter);
    QElapsedTimer t;
    t.start();
    while (!dlg.status_label()->text().startsWith(QStringLiteral("Done")) && t.elapsed() < 15000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    dlg._on_finished({r});
    const QAbstractItemModel* table = dlg.table()->model();
    for (const char* heading : {"LUFS I", "dBTP", "LRA", "Leq(m)"}) {
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->headerData(c, Qt::Horizontal).toString() == QLatin1String(heading))
                s.table += (s.table.empty() ? "" : "|") + table->index(0, c).data().toString().toStdString();
    }

    const std::string csv = loudness_results_csv({r}, {});
    const std::vector<std::string> lines = split(csv, '\n');
    const std::vector<std::string> head = split(lines.at(0).substr(0, lines.at(0).size() - 1), ',');
    const std::vector<std::string> row = split(lines.at(1).substr(0, lines.at(1).size() - 1), ',');
    for (const char* field : {"lufs", "lra", "true_peak", "leqm"}) {
        const auto at = std::find(head.begin(), head.end(), field) - head.begin();
        s.csv += (s.csv.empty() ? "" : "|") + row.at(at);
    }

    const ClipGraphFigure fig = _draw_clip_graph(r);
    s.graph = fig.tp_text.toStdString() + "|" + fig.lufs_text.toStdString();

    ReportOptions o;
    o.include_graphs = false;
    o.include_ch_peaks = false;
    const std::string pdf = dir.path("figures.pdf");
    generate_report_pdf({r}, pdf, "S", o, gui_report_renderers());
    const test::PdfDump d = test::dump_pdf(pdf);
    s.pdf_count = d.count(one);
    s.pdf_overview = d.find("LUFS I") && d.text().find("Leq(m) dB") != std::string::npos;
    return s;
}

TEST(Figures, ReadTheSameInTableCsvPdfAndGraphUnderEveryLocale)
{
    struct Case {
        double value;
        const char* one;  // one decimal: table, PDF, graph
        const char* two;  // two decimals: CSV
    };
    const Case cases[] = {
        {-23.25, "-23.2", "-23.25"},  // an exact binary tie goes to the even digit
        {-23.35, "-23.4", "-23.35"},  // stored as -23.350000000000001: no tie
        {-0.0, "0.0", "0.00"},        // negative zero has no sign
        {-0.04, "0.0", "-0.04"},      // nor has a figure that rounds to zero
        {-0.125, "-0.1", "-0.12"},    // a tie at two decimals
        {85.05, "85.0", "85.05"},     // stored as 85.049999999999997
    };
    // The process's own locale (de_DE.UTF-8 in ctest's second run), then de_DE
    // set here for C, C++ and Qt.
    for (const bool german : {false, true}) {
        std::unique_ptr<LocaleScope> scope;
        if (german) {
            scope = std::make_unique<LocaleScope>(GERMAN);
            ASSERT_TRUE(scope->ok()) << GERMAN << " is not available (./run generates it)";
        }
        test::TempDir dir;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("value ") + c.two + (german ? " under de_DE" : " in the process's locale"));
            const std::string one = c.one;
            const Shown s = render(c.value, one, dir);
            EXPECT_EQ(format_decimal(c.value, 1), one);
            EXPECT_EQ(s.table, one + "|" + one + "|" + one + "|" + one);
            EXPECT_EQ(s.csv, std::string(c.two) + "|" + c.two + "|" + c.two + "|" + c.two);
            EXPECT_EQ(s.graph, "TP " + one + " dBTP|" + one);
            // The four metric boxes, and the overview's loudness and Leq(m).
            EXPECT_EQ(s.pdf_count, 6);
            EXPECT_TRUE(s.pdf_overview);
        }
    }
}

// ctest's run under de_DE.UTF-8 must really have that locale: otherwise the
// run proves nothing.
TEST(Figures, TheGermanRunHasADecimalComma)
{
    if (qEnvironmentVariable("LC_ALL") != QLatin1String(GERMAN)) GTEST_SKIP() << "not the run under " << GERMAN;
    EXPECT_STREQ(std::localeconv()->decimal_point, ",") << GERMAN << " is not generated (./run generates it)";
}

} // namespace
} // namespace mql
