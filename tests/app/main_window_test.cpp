// The main window frame: geometry, header, menu, diagnostics actions and the
// status label following the connection, driven offscreen.
#include "base/app_paths.h"
#include "base/diagnostics_log.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "ptsl/connection_supervisor.h"
#include "testlib/fake_ptsl_server.h"
#include "testlib/scripted_prompter.h"
#include "testlib/testlib.h"
#include "ui/look.h"
#include "ui/svg_pixmap.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <gtest/gtest.h>

using namespace mql;

namespace {

int unused_port() { return test::closed_port(); }

bool has_pixel(const QImage& img, QRgb colour)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) == 255 && (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
}

bool has_light_pixel(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = QColor::fromRgba(img.pixel(x, y));
            if (c.alpha() > 128 && c.lightness() > 200) return true;
        }
    return false;
}

} // namespace

class MainWindowFrame : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    std::shared_ptr<test::ScriptedPrompter> prompter_;

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data-%1").arg(QString::fromUtf8(info->name()))).toUtf8());
    }

    std::unique_ptr<MainWindow> make_window(const std::string& address)
    {
        prompter_ = std::make_shared<test::ScriptedPrompter>();
        MainWindowOptions opts;
        opts.ptsl_address = address;
        opts.prompter = prompter_;
        return std::make_unique<MainWindow>(opts);
    }
};

TEST_F(MainWindowFrame, FrameGeometryAndHeader)
{
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Marquell"));
    EXPECT_EQ(w->minimumWidth(), 610);
    EXPECT_EQ(w->size(), QSize(630, 880));
    auto* left = w->findChild<QWidget*>(QStringLiteral("left_panel"));
    EXPECT_TRUE(left);
    EXPECT_EQ(left->width(), 590);
    EXPECT_FALSE(w->findChild<QFrame*>(QStringLiteral("divider"))->isVisible());
    EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("right_panel"))->isVisible());

    // Nothing listens: the label keeps its first text and colour.
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Connecting to Pro Tools..."));
    EXPECT_EQ(w->pt_status_label()->styleSheet(), QStringLiteral("font-size: 10px; color: #e8a030;"));
    EXPECT_FALSE(w->_pt_connected());
    EXPECT_FALSE(w->_ensure_pt_connection());
    EXPECT_TRUE(w->client());

    // Both logos ship in the resource folder: product left, status, maker right.
    auto* product = w->findChild<QLabel*>(QStringLiteral("product_logo"));
    auto* maker = w->findChild<QLabel*>(QStringLiteral("maker_logo"));
    EXPECT_TRUE(product && maker);
    EXPECT_EQ(product->pixmap().height(), 60);
    EXPECT_EQ(maker->pixmap().height(), 40);
    EXPECT_TRUE(product->x() < w->pt_status_label()->x());
    EXPECT_TRUE(w->pt_status_label()->x() < maker->x());
    EXPECT_EQ(maker->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(MainWindowFrame, StatusFollowsTheConnection)
{
    test::FakePtslServer server;
    auto w = make_window(server.address());
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Connected to Pro Tools"));
    EXPECT_EQ(w->pt_status_label()->styleSheet(), QStringLiteral("font-size: 10px; color: #4caf50;"));
    EXPECT_TRUE(w->_pt_connected());
    EXPECT_EQ(w->client()->session_id(), std::string("fake-session-1"));

    // A feature reporting a connection error.
    w->_apply_pt_status(false);
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Waiting for Pro Tools..."));
    EXPECT_EQ(w->pt_status_label()->styleSheet(), QStringLiteral("font-size: 10px; color: #e8a030;"));
    const auto old_client = w->client();
    EXPECT_TRUE(w->_ensure_pt_connection());
    EXPECT_TRUE(w->client() != old_client);
    EXPECT_EQ(w->pt_status_label()->text(), QStringLiteral("Connected to Pro Tools"));

    const QString log = read_log_text();
    EXPECT_EQ(log.count(QStringLiteral("[WARNING] Connecting to Pro Tools...")), 1);
    EXPECT_EQ(log.count(QStringLiteral("[INFO] Connected to Pro Tools")), 2);
    EXPECT_EQ(log.count(QStringLiteral("[WARNING] Waiting for Pro Tools...")), 1);
}

TEST_F(MainWindowFrame, ApplicationMenu)
{
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    const auto menus = w->menuBar()->actions();
    EXPECT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("Marquell"));
    const auto entries = menus[0]->menu()->actions();
    EXPECT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("About Marquell"));
    EXPECT_EQ(entries[0]->menuRole(), QAction::AboutRole);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("License Agreement && Privacy Policy…"));
    EXPECT_EQ(entries[1]->iconText(), QStringLiteral("License Agreement & Privacy Policy…"));
    EXPECT_EQ(entries[2]->text(), QStringLiteral("Copy Diagnostics to Clipboard"));
    EXPECT_EQ(entries[3]->text(), QStringLiteral("Show Diagnostics Log in Finder"));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(entries[i]->menuRole(), QAction::ApplicationSpecificRole);
}

TEST_F(MainWindowFrame, DiagnosticsActions)
{
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    auto entries = w->menuBar()->actions()[0]->menu()->actions();
    entries[2]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), read_log_text());
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Connecting to Pro Tools...")));
    EXPECT_TRUE(prompter_->last());
    EXPECT_EQ(prompter_->last()->kind, QStringLiteral("information"));
    EXPECT_EQ(prompter_->last()->title, QStringLiteral("Diagnostics"));
    EXPECT_EQ(prompter_->last()->text, QStringLiteral("Copied to clipboard."));
}

TEST_F(MainWindowFrame, DiagnosticsWithoutAWritableDataFolder)
{
    const QString blocker = dir_.filePath(QStringLiteral("blocker"));
    QFile f(blocker);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/data")).toUtf8());
    auto w = make_window("127.0.0.1:" + std::to_string(unused_port()));
    auto entries = w->menuBar()->actions()[0]->menu()->actions();
    entries[2]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("(no diagnostics recorded yet)"));
    entries[3]->trigger();
    EXPECT_EQ(prompter_->last()->title, QStringLiteral("Diagnostics"));
    EXPECT_EQ(prompter_->last()->text, QStringLiteral("Nothing has been logged yet."));
}

TEST_F(MainWindowFrame, LogoRecolouring)
{
    const QImage maker = _make_logo_pixmap(_resource_path({QStringLiteral("bkwLogo.svg")}), 40,
                                           QStringLiteral("#484848")).toImage();
    EXPECT_EQ(maker.height(), 40);
    EXPECT_TRUE(has_pixel(maker, qRgb(0x48, 0x48, 0x48)));
    EXPECT_FALSE(has_light_pixel(maker));

    const QImage product = _make_product_logo_pixmap(_resource_path({QStringLiteral("bkw_marquell.svg")})).toImage();
    EXPECT_EQ(product.height(), 60);
    EXPECT_TRUE(has_pixel(product, qRgb(0x60, 0x60, 0x60)));
    EXPECT_FALSE(has_light_pixel(product));  // the white plate is gone

    EXPECT_TRUE(_make_logo_pixmap(dir_.filePath(QStringLiteral("missing.svg")), 40, QStringLiteral("#484848")).isNull());
    EXPECT_TRUE(_make_product_logo_pixmap(dir_.filePath(QStringLiteral("missing.svg"))).isNull());
}

TEST_F(MainWindowFrame, LookPaletteAndStyleSheet)
{
    apply_look(*qApp);
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor(QStringLiteral("#1e1e1e")));
    EXPECT_EQ(qApp->palette().color(QPalette::Highlight), QColor(QStringLiteral("#3a5a8a")));
    EXPECT_EQ(qApp->palette().color(QPalette::PlaceholderText), QColor(QStringLiteral("#8A8A8A")));
    EXPECT_EQ(qApp->palette().color(QPalette::Link), QColor(QStringLiteral("#569cd6")));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QToolTip { background-color: #2a2a2a;")));
}
