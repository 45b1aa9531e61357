// The loudness report end to end: "Loudness Report..." on the real main window
// (offscreen, scripted message boxes and pickers), against the Pro Tools stand-in
// serving the demo session's real audio, through the options dialog and the
// report dialog to the saved CSV log and PDF report; and the ways it stops early.
#include "base/diagnostics_log.h"
#include "loudness/ui/analysis_options_dialog.h"
#include "report/ui/loudness_report_dialog.h"
#include "report/ui/report_settings_dialog.h"
#include "demo_session.h"
#include "testlib/widget_lookup.h"
#include "testlib/main_window_driver.h"
#include "testlib/stand_in_session.h"
#include "testlib/testlib.h"

#include <QAbstractItemModel>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMap>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace mql;
using test::MainWindowDriver;

namespace {

QPushButton* button(QWidget* parent, const QString& text)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Clicks `b` from the event loop, so that a modal window it opens does not block
// the timer that asked for the click (a timer does not fire while its own slot runs).
void click_later(QAbstractButton* b)
{
    QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
}

// Whether `w` is met for the first time (it is marked as met); a new dialog may
// well take the address of one that is gone.
bool first_time(QWidget* w)
{
    if (w->property("mql_test_met").toBool()) return false;
    w->setProperty("mql_test_met", true);
    return true;
}

// Runs `step` on every modal window that comes up, every 50 ms, until the test ends.
class ModalPoller {
public:
    explicit ModalPoller(std::function<void(QWidget*)> step) : step_(std::move(step))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* m = QApplication::activeModalWidget()) step_(m);
        });
        timer_.start(50);
    }

private:
    std::function<void(QWidget*)> step_;
    QTimer timer_;
};

int received(sim::SimServer& s, const std::string& command)
{
    int n = 0;
    for (const auto& c : s.commands()) n += c.command == command ? 1 : 0;
    return n;
}

QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(LoudnessReport, DemoSessionToTableCsvAndPdf)
{
    test::TempDir demo;
    std::string error;
    ASSERT_TRUE(sim::generate_demo_session(demo.root_path(), &error)) << error;
    sim::SimServer server;
    ASSERT_TRUE(server.start((demo.root_path() / "session.json").string(), "127.0.0.1:0", &error)) << error;

    std::vector<QString> opened;
    LoudnessReportHooks hooks;
    hooks.report.open_document = [&](const QString& path) {
        opened.push_back(path);
        return true;
    };
    MainWindowDriver w("127.0.0.1:" + std::to_string(server.port()), hooks);

    test::TempDir out;
    const QString csv = QString::fromStdString(out.path("Harbour QC"));      // ".csv" is added
    const QString pdf = QString::fromStdString(out.path("Harbour QC.PDF"));  // kept as typed
    w.prompter().paths = {csv, pdf};

    int options_seen = 0, settings_seen = 0, stage = 0;
    int rows = 0, columns = 0;
    QMap<QString, QString> formats;  // clip -> "SR / Bit / Ch"
    QStringList headings;
    ModalPoller poller([&](QWidget* m) {
        if (auto* o = qobject_cast<AnalysisOptionsDialog*>(m)) {
            if (first_time(o)) ++options_seen, click_later(o->run_button());
            return;
        }
        if (auto* s = qobject_cast<ReportSettingsDialog*>(m)) {
            if (first_time(s)) ++settings_seen, QMetaObject::invokeMethod(s, &QDialog::accept, Qt::QueuedConnection);
            return;
        }
        auto* r = qobject_cast<LoudnessReportDialog*>(m);
        if (!r) return;
        QPushButton* save_pdf = button(r, QStringLiteral("Save PDF Report…"));
        QPushButton* save_csv = button(r, QStringLiteral("Save CSV…"));
        if (!save_pdf || !save_csv || !save_pdf->isEnabled()) return;  // still analysing
        if (stage == 0) {
            stage = 1;
            auto* view = r->findChild<QAbstractItemView*>();
            rows = view->model()->rowCount();
            columns = view->model()->columnCount();
            for (int c = 0; c < columns; ++c)
                headings << view->model()->headerData(c, Qt::Horizontal).toString();
            for (int row = 0; row < rows; ++row)
                formats.insert(view->model()->index(row, 0).data().toString(),
                               view->model()->index(row, 3).data().toString());
            click_later(save_csv);
        } else if (stage == 1) {
            stage = 2;
            click_later(save_pdf);  // the settings dialog comes up on top and is accepted above
        } else if (stage == 2) {
            stage = 3;
            QMetaObject::invokeMethod(r, &QDialog::reject, Qt::QueuedConnection);
        }
    });

    test::click(test::child_named<QPushButton>(w.window(), QStringLiteral("Loudness Report...")));  // returns when the report dialog is closed

    EXPECT_EQ(options_seen, 1);
    EXPECT_EQ(settings_seen, 1);
    EXPECT_EQ(stage, 3);
    // The selected tracks' clips: the six files of the 5.1 stem and both sides of
    // each stereo boom clip are one clip each; the unselected guide track is not there.
    EXPECT_EQ(rows, 13);
    EXPECT_EQ(formats.value(QStringLiteral("Score_2M1")), QStringLiteral("48000 / 24b / 6ch"));
    EXPECT_EQ(formats.value(QStringLiteral("Dx_04")), QStringLiteral("48000 / 24b / 2ch"));
    EXPECT_FALSE(formats.contains(QStringLiteral("Guide_Mix_R2")));
    // The measurements, then a verdict per standard (all of them: none was chosen).
    EXPECT_EQ(headings, (QStringList{"Clip", "Track", "Dur", "SR / Bit / Ch", "LUFS I", "DG LUFS", "Speech %", "dBTP",
                                     "LRA", "Leq(m)", "Dialnorm", "Clips", "EBU", "NFLX", "AMZN", "USB", "YT", "THEA",
                                     "TRLR"}));
    EXPECT_EQ(received(server, "CId_ExportSessionInfoAsText"), 1);
    EXPECT_EQ(received(server, "CId_GetSessionName"), 1);

    // The CSV log: the command-line tool's columns, one row per clip.
    const QList<QByteArray> lines = file_bytes(csv + ".csv").split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().startsWith("name,track,file,duration,sample_rate")) << lines.front().toStdString();
    EXPECT_EQ(lines.size(), rows + 2);  // heading, rows, and the empty piece after the last line end
    EXPECT_TRUE(lines[1].startsWith("Dx_01,DX 1,")) << lines[1].toStdString();

    // The PDF under the name as typed, opened once written.
    EXPECT_TRUE(file_bytes(pdf).startsWith("%PDF-"));
    EXPECT_EQ(opened, (std::vector<QString>{pdf}));
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("Loudness analysis complete: %1 clip(s), 0 error(s).").arg(rows)));
}

struct StopCase {
    const char* what;
    bool absent_pro_tools = false;
    bool selected = true;
    std::optional<QString> missing_dependency;
    bool cancel_options = false;
    // What the user sees: the box's kind and title ("" for none), the text's start.
    std::string kind, title;
    QString text_start;
    QString log_line;
    int exports = 0;
    int options_dialogs = 0;
};

TEST(LoudnessReport, StopsBeforeTheReportWhenItCannotRun)
{
    const std::vector<StopCase> cases = {
        {"a run-time component cannot be loaded: nothing is asked of Pro Tools", false, true,
         QStringLiteral("libvoxa"), false, "critical", "Missing Dependencies",
         QStringLiteral("The loudness analysis needs a component that could not be loaded:\n\nlibvoxa"),
         QStringLiteral("[WARNING] Loudness report unavailable: missing dependency libvoxa"), 0, 0},
        {"no track selected", false, false, std::nullopt, false, "warning", "No Clips",
         QStringLiteral("No clips found on selected tracks.\n\nMake sure Pro Tools is connected, a session is open, "
                        "and the tracks you want to analyse are selected in Pro Tools."),
         {}, 1, 0},
        // Said as it is, as renaming says it (not "No Clips").
        {"Pro Tools not running", true, true, std::nullopt, false, "critical", "Pro Tools Not Connected",
         QStringLiteral("Pro Tools is not connected."),
         QStringLiteral("[WARNING] Loudness report failed: Pro Tools not connected."), 0, 0},
        {"options cancelled: no report", false, true, std::nullopt, true, "", "", {}, {}, 1, 1},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::StandInSession s;
        const std::string f = s.add_file("Audio Files/Dx_01.wav");
        s.add_track({"DX", "Mono", c.selected, {{"Dx_01", 0, 4800, {f}}}});
        ASSERT_TRUE(s.start()) << s.error();

        LoudnessReportHooks hooks;
        if (c.missing_dependency) hooks.missing_dependency = [&c] { return c.missing_dependency; };
        const std::string address = c.absent_pro_tools ? "127.0.0.1:" + std::to_string(test::closed_port()) : s.address();
        MainWindowDriver w(address, hooks);
        w.prompter().clear();

        int options_dialogs = 0, report_dialogs = 0;
        ModalPoller poller([&](QWidget* m) {
            if (!first_time(m)) return;
            if (auto* o = qobject_cast<AnalysisOptionsDialog*>(m)) {
                ++options_dialogs;
                click_later(button(o, c.cancel_options ? QStringLiteral("Cancel") : QStringLiteral("Run Analysis")));
            } else if (auto* r = qobject_cast<LoudnessReportDialog*>(m)) {
                ++report_dialogs;
                QMetaObject::invokeMethod(r, &QDialog::reject, Qt::QueuedConnection);
            }
        });
        test::click(test::child_named<QPushButton>(w.window(), QStringLiteral("Loudness Report...")));

        const auto& calls = w.prompter().calls;
        if (c.kind.empty()) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].kind.toStdString(), c.kind);
            EXPECT_EQ(calls[0].title.toStdString(), c.title);
            EXPECT_TRUE(calls[0].text.startsWith(c.text_start)) << calls[0].text.toStdString();
        }
        if (!c.log_line.isEmpty()) {
            EXPECT_TRUE(read_log_text().contains(c.log_line)) << c.log_line.toStdString();
        }
        EXPECT_EQ(received(s.server(), "CId_ExportSessionInfoAsText"), c.exports);
        EXPECT_EQ(options_dialogs, c.options_dialogs);
        EXPECT_EQ(report_dialogs, 0);
    }
}

TEST(LoudnessReport, ReportTitledWithTheSessionNameOrSession)
{
    for (const bool name_fails : {false, true}) {
        SCOPED_TRACE(name_fails ? "session name refused" : "session name given");
        test::StandInSession s("Harbour Lights");
        const std::string f = s.add_file("Audio Files/Dx_01.wav");
        s.add_track({"DX", "Mono", true, {{"Dx_01", 0, 4800, {f}}}});
        sim::SimOptions options;
        if (name_fails) options.fail["CId_GetSessionName"] = "No session";
        ASSERT_TRUE(s.start(options)) << s.error();
        MainWindowDriver w(s.address());

        QString title;
        ModalPoller poller([&](QWidget* m) {
            if (!first_time(m)) return;
            if (auto* o = qobject_cast<AnalysisOptionsDialog*>(m)) {
                click_later(o->run_button());
            } else if (auto* r = qobject_cast<LoudnessReportDialog*>(m)) {
                title = r->session_name();
                QMetaObject::invokeMethod(r, &QDialog::reject, Qt::QueuedConnection);
            }
        });
        // Measured in process, the clip may be in before the dialog is closed:
        // its results are then at stake and closing asks first ("Close").
        w.prompter().choices.push_back(0);
        test::click(test::child_named<QPushButton>(w.window(), QStringLiteral("Loudness Report...")));
        EXPECT_EQ(title, name_fails ? QStringLiteral("Session") : QStringLiteral("Harbour Lights"));
        for (const auto& call : w.prompter().calls) EXPECT_EQ(call.title, QStringLiteral("Close the Report?"));
    }
}

TEST(LoudnessReport, ClicksWhileProToolsAnswersDoNotActAfterwards)
{
    test::StandInSession s;
    const std::string f = s.add_file("Audio Files/Dx_01.wav");
    s.add_track({"DX", "Mono", true, {{"Dx_01", 0, 4800, {f}}}});
    sim::SimOptions options;
    options.delay_ms["CId_GetClipList"] = 800;
    ASSERT_TRUE(s.start(options)) << s.error();
    MainWindowDriver w(s.address());

    int options_dialogs = 0;
    ModalPoller poller([&](QWidget* m) {
        if (!first_time(m)) return;
        if (auto* o = qobject_cast<AnalysisOptionsDialog*>(m)) ++options_dialogs, click_later(o->cancel_button());
    });
    // While the clip list is awaited, the user clicks "Loudness Report..." and
    // "Generate Preview" again.
    std::thread user([&w] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (QPushButton* b : {test::child_named<QPushButton>(w.window(), QStringLiteral("Loudness Report...")), test::child_named<QPushButton>(w.window(), QStringLiteral("Generate Preview"))}) {
            const QPointF at = QPointF(b->rect().center());
            for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(b, new QMouseEvent(t, at, b->mapToGlobal(at), Qt::LeftButton,
                                                                 t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                 Qt::NoModifier));
        }
    });
    test::click(test::child_named<QPushButton>(w.window(), QStringLiteral("Loudness Report...")));
    user.join();
    QApplication::processEvents();

    EXPECT_EQ(received(s.server(), "CId_ExportSessionInfoAsText"), 1);
    EXPECT_EQ(received(s.server(), "CId_GetClipList"), 1);
    EXPECT_EQ(options_dialogs, 1);
}

} // namespace
