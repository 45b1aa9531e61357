// The main window frame: geometry, header, menu, diagnostics actions and the
// status label following the connection, driven offscreen.
#include "app/app_paths.h"
#include "app/diagnostics_log.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "ptsl/connection_supervisor.h"
#include "support/fake_ptsl_server.h"
#include "support/scripted_prompter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace mql;

namespace {

// Binding to port 0 makes the system pick a free port. The probe closes its socket when it goes
// out of scope, so by the time the caller has the number this listener is gone and a connection
// there finds nobody.
int unused_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Matches the colour exactly and only on fully opaque pixels, so blended edge pixels never count.
// The alpha byte of `colour` is masked away before comparing.
bool has_pixel(const QImage& img, QRgb colour)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) == 255 && (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
}

// Finds whatever still looks white: more than half opaque and lightness above 200 of 255. The
// greys expected of the logos stay well below that, #606060 at 96 and #484848 at 72, and faint
// edge pixels are ignored.
bool has_light_pixel(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // fromRgba keeps the alpha of the pixel. The plain QColor(QRgb) constructor would make
            // it opaque, and fully transparent white would then count as light.
            const QColor c = QColor::fromRgba(img.pixel(x, y));
            if (c.alpha() > 128 && c.lightness() > 200) return true;
        }
    return false;
}

} // namespace

// Each slot builds its own window through make_window and checks it through widgets, the log and
// the recorded message boxes. Qt Test runs init before each of them, so a window starts with a
// data folder, and therefore a log, of its own.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // Shared with the window made last, so a test can read which boxes that window showed.
    // make_window replaces it, which drops the calls recorded for an earlier window.
    std::shared_ptr<test::ScriptedPrompter> prompter_;

    std::unique_ptr<MainWindow> make_window(const std::string& address)
    {
        prompter_ = std::make_shared<test::ScriptedPrompter>();
        MainWindowOptions opts;
        opts.ptsl_address = address;
        opts.prompter = prompter_;
        return std::make_unique<MainWindow>(opts);
    }

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        // The folder carries the name of the running test, for example data-application_menu. The
        // exact log counts further down depend on this, as lines from other tests would add to
        // them. It has to be set before the window is made, because the window logs while it is
        // constructed.
        qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data-%1").arg(QTest::currentTestFunction())).toUtf8());
    }

    void frame_geometry_and_header()
    {
        auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
        // Children of a window that was never shown report isVisible() as false, so without this
        // the two hidden-panel checks below would prove nothing.
        w->show();
        QCOMPARE(w->windowTitle(), QStringLiteral("Marquell"));
        QCOMPARE(w->minimumWidth(), 610);
        QCOMPARE(w->size(), QSize(630, 880));
        auto* left = w->findChild<QWidget*>(QStringLiteral("left_panel"));
        QVERIFY(left);
        QCOMPARE(left->width(), 590);
        QVERIFY(!w->findChild<QFrame*>(QStringLiteral("divider"))->isVisible());
        QVERIFY(!w->findChild<QWidget*>(QStringLiteral("right_panel"))->isVisible());

        // Nothing listens: the label keeps its first text and colour.
        QCOMPARE(w->pt_status_label()->text(), QStringLiteral("Connecting to Pro Tools..."));
        QCOMPARE(w->pt_status_label()->styleSheet(), QStringLiteral("font-size: 10px; color: #e8a030;"));
        QVERIFY(!w->_pt_connected());
        // The attempt fails, yet the next check still expects a client object: being disconnected
        // does not mean client() is null.
        QVERIFY(!w->_ensure_pt_connection());
        QVERIFY(w->client());

        // Both logos ship in the resource folder: product left, status, maker right.
        auto* product = w->findChild<QLabel*>(QStringLiteral("product_logo"));
        auto* maker = w->findChild<QLabel*>(QStringLiteral("maker_logo"));
        QVERIFY(product && maker);
        QCOMPARE(product->pixmap().height(), 60);
        QCOMPARE(maker->pixmap().height(), 40);
        QVERIFY(product->x() < w->pt_status_label()->x());
        QVERIFY(w->pt_status_label()->x() < maker->x());
        QCOMPARE(maker->cursor().shape(), Qt::PointingHandCursor);
    }

    void status_follows_the_connection()
    {
        // The server must be up before the window is made. No event loop runs between construction
        // and the first check, so the constructor itself has to have connected.
        test::FakePtslServer server;
        auto w = make_window(server.address());
        QCOMPARE(w->pt_status_label()->text(), QStringLiteral("Connected to Pro Tools"));
        QCOMPARE(w->pt_status_label()->styleSheet(), QStringLiteral("font-size: 10px; color: #4caf50;"));
        QVERIFY(w->_pt_connected());
        QCOMPARE(w->client()->session_id(), std::string("fake-session-1"));

        // A feature reporting a connection error.
        w->_apply_pt_status(false);
        QCOMPARE(w->pt_status_label()->text(), QStringLiteral("Waiting for Pro Tools..."));
        QCOMPARE(w->pt_status_label()->styleSheet(), QStringLiteral("font-size: 10px; color: #e8a030;"));
        // Kept to show that reconnecting swaps in a new client instead of reviving the one
        // reported as broken, although the server never went away.
        const auto old_client = w->client();
        QVERIFY(w->_ensure_pt_connection());
        QVERIFY(w->client() != old_client);
        QCOMPARE(w->pt_status_label()->text(), QStringLiteral("Connected to Pro Tools"));

        // The counts follow the steps above: "Connecting" once at construction, "Connected" at
        // construction and again after the reconnect, "Waiting" once from the reported error. The
        // reconnect must not log "Connecting" a second time.
        const QString log = read_log_text();
        QCOMPARE(log.count(QStringLiteral("[WARNING] Connecting to Pro Tools...")), 1);
        QCOMPARE(log.count(QStringLiteral("[INFO] Connected to Pro Tools")), 2);
        QCOMPARE(log.count(QStringLiteral("[WARNING] Waiting for Pro Tools...")), 1);
    }

    void application_menu()
    {
        auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
        const auto menus = w->menuBar()->actions();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus[0]->text(), QStringLiteral("Marquell"));
        const auto entries = menus[0]->menu()->actions();
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0]->text(), QStringLiteral("About Marquell"));
        QCOMPARE(entries[0]->menuRole(), QAction::AboutRole);
        // A single & in an action text marks a shortcut letter, so a literal one is written twice.
        // iconText() gives the text with that escape resolved.
        QCOMPARE(entries[1]->text(), QStringLiteral("License Agreement && Privacy Policy…"));
        QCOMPARE(entries[1]->iconText(), QStringLiteral("License Agreement & Privacy Policy…"));
        QCOMPARE(entries[2]->text(), QStringLiteral("Copy Diagnostics to Clipboard"));
        QCOMPARE(entries[3]->text(), QStringLiteral("Show Diagnostics Log in Finder"));
        // Set explicitly because on macOS Qt otherwise guesses from the text of an entry whether
        // it belongs in the application menu.
        for (int i = 1; i < 4; ++i) QCOMPARE(entries[i]->menuRole(), QAction::ApplicationSpecificRole);
    }

    void diagnostics_actions()
    {
        auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
        auto entries = w->menuBar()->actions()[0]->menu()->actions();
        entries[2]->trigger();
        // Read again after the copy, so a line logged once the text was on the clipboard would
        // make the two differ.
        QCOMPARE(QApplication::clipboard()->text(), read_log_text());
        // Rules out that both sides were merely empty or held a placeholder; this line was logged
        // when the window was made.
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("Connecting to Pro Tools...")));
        QVERIFY(prompter_->last());
        QCOMPARE(prompter_->last()->kind, QStringLiteral("information"));
        QCOMPARE(prompter_->last()->title, QStringLiteral("Diagnostics"));
        QCOMPARE(prompter_->last()->text, QStringLiteral("Copied to clipboard."));
    }

    void diagnostics_without_a_writable_data_folder()
    {
        // A regular file stands where a parent folder is needed, so creating the data folder below
        // it fails whatever rights the user has.
        const QString blocker = dir_.filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Replaces the folder chosen by init, and does so before the window is made so that its
        // first log lines are already lost.
        qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/data")).toUtf8());
        auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
        auto entries = w->menuBar()->actions()[0]->menu()->actions();
        entries[2]->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("(no diagnostics recorded yet)"));
        entries[3]->trigger();
        QCOMPARE(prompter_->last()->title, QStringLiteral("Diagnostics"));
        QCOMPARE(prompter_->last()->text, QStringLiteral("Nothing has been logged yet."));
    }

    void logo_recolouring()
    {
        // Checks both directions: the requested grey is present, and no light pixel of the source
        // drawing survives.
        const QImage maker = _make_logo_pixmap(_resource_path({QStringLiteral("bkwLogo.svg")}), 40,
                                               QStringLiteral("#484848")).toImage();
        QCOMPARE(maker.height(), 40);
        QVERIFY(has_pixel(maker, qRgb(0x48, 0x48, 0x48)));
        QVERIFY(!has_light_pixel(maker));

        const QImage product = _make_product_logo_pixmap(_resource_path({QStringLiteral("bkw_marquell.svg")})).toImage();
        QCOMPARE(product.height(), 60);
        QVERIFY(has_pixel(product, qRgb(0x60, 0x60, 0x60)));
        QVERIFY(!has_light_pixel(product));  // the white plate is gone

        // A missing file yields a null pixmap from both functions, not a blank one of the
        // requested height.
        QVERIFY(_make_logo_pixmap(dir_.filePath(QStringLiteral("missing.svg")), 40, QStringLiteral("#484848")).isNull());
        QVERIFY(_make_product_logo_pixmap(dir_.filePath(QStringLiteral("missing.svg"))).isNull());
    }

    // apply_look changes the application-wide palette and style sheet, and nothing here restores
    // them. Qt Test runs slots in the order they are declared, so being last keeps the look away
    // from the other tests.
    void look_palette_and_style_sheet()
    {
        apply_look(*qApp);
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(QStringLiteral("#1e1e1e")));
        QCOMPARE(qApp->palette().color(QPalette::Highlight), QColor(QStringLiteral("#3a5a8a")));
        QCOMPARE(qApp->palette().color(QPalette::PlaceholderText), QColor(QStringLiteral("#8A8A8A")));
        QCOMPARE(qApp->palette().color(QPalette::Link), QColor(QStringLiteral("#569cd6")));
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("QToolTip { background-color: #2a2a2a;")));
    }
};

// Supplies main() with the QApplication that the widgets, the clipboard and qApp need. The class
// is defined in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
