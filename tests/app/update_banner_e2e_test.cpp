// The update check as the main window runs it, against a local HTTPS server whose
// test authority is added to a copy of the root-certificate set.
#include "app/main_window.h"
#include "base/app_paths.h"
#include "base/diagnostics_log.h"
#include "base/startup_env.h"
#include "base/version.h"
#include "support/https_test_server.h"
#include "support/update_checker.h"
#include "testlib/scripted_prompter.h"
#include "support/url_catcher.h"
#include "testlib/testlib.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace mql;
using mql::test::HttpsTestServer;
using mql::test::TempDir;
using mql::test::UrlCatcher;

namespace {

// Runs a real main window's update check against a local server and looks at what the user would
// see: the banner label, the Download button and the address handed to the browser. SetUp writes
// the test certificates and a combined root set into a temporary folder. Each test then starts a
// server, sets its answer and only afterwards calls window_checking, which points the update
// address at that server and waits for the check to end. The root set override lives outside the
// fixture, so TearDown clears it before the temporary folder goes.
class UpdateBannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        const auto pki = mql::test::make_test_pki(dir_.qpath(), &error);
        ASSERT_TRUE(pki.has_value()) << error.toStdString();
        pki_ = *pki;
        // A copy of the resource folder's set plus the test authority.
        QFile bundle(resource_path({QString::fromUtf8(ROOT_CERTIFICATES_FILE)}));
        QFile ca(pki_.trusted_ca);
        QFile copy(dir_.qpath(QStringLiteral("cacert.pem")));
        ASSERT_TRUE(ca.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly));
        // The line feed keeps the bundle's last line from running into the first line of the test
        // authority. If the bundle cannot be opened, the copy holds the test authority alone.
        if (bundle.open(QIODevice::ReadOnly)) copy.write(bundle.readAll() + "\n");
        copy.write(ca.readAll());
        // QFile buffers its writes: closing puts the last bytes on disk before anyone else reads
        // the file by name.
        copy.close();
        _set_update_root_certificates_for_testing(copy.fileName());
        saved_url_ = qgetenv(UPDATE_URL_ENV);
    }
    void TearDown() override
    {
        _set_update_root_certificates_for_testing({});
        qputenv(UPDATE_URL_ENV, saved_url_);
    }

    // A main window whose update check asks `server`; returns once the check is done.
    std::unique_ptr<MainWindow> window_checking(const HttpsTestServer& server)
    {
        // Set before the window is made, so that a check started during construction already asks
        // this server.
        qputenv(UPDATE_URL_ENV, server.url().toUtf8());
        MainWindowOptions opts;
        opts.ptsl_address = "127.0.0.1:" + std::to_string(mql::test::closed_port());
        opts.prompter = std::make_shared<mql::test::ScriptedPrompter>();
        auto window = std::make_unique<MainWindow>(opts);
        auto* runner = window->findChild<UpdateCheckRunner*>();
        // An ASSERT cannot be used in a function that returns a value, hence the null check that
        // follows.
        EXPECT_NE(runner, nullptr);
        if (runner) {
            // The spy misses a signal emitted before it exists, so nothing that runs the event
            // loop belongs between making the window and this line. wait() runs the loop itself,
            // for at most 15 seconds.
            QSignalSpy done(runner, &UpdateCheckRunner::check_finished);
            EXPECT_TRUE(done.wait(15000));
        }
        QCoreApplication::processEvents();
        // A child counts as visible only when its window is shown, and the tests ask isVisible().
        window->show();
        return window;
    }

    // Finds hidden labels as well, so a caller must check visibility separately; null when no
    // label's text starts that way.
    static QLabel* banner_label(QWidget* w)
    {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("Update available"))) return l;
        return nullptr;
    }
    static QPushButton* download_button(QWidget* w)
    {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Download")) return b;
        return nullptr;
    }

    TempDir dir_;
    mql::test::TestPki pki_;
    QByteArray saved_url_;
};

} // namespace

TEST_F(UpdateBannerTest, NewerReleaseShowsTheBannerAndDownloadOpensItsPage)
{
    HttpsTestServer server(pki_.trusted_cert, pki_.trusted_key);
    ASSERT_TRUE(server.listen());
    // One more piece makes a newer version of whatever is running: 1.0.0 becomes 1.0.0.1.
    const QString newer = QString::fromUtf8(APP_VERSION) + QStringLiteral(".1");
    server.body = QStringLiteral(R"({"version": "%1", "download_url": "https://brackwater.test/download"})")
                      .arg(newer)
                      .toUtf8();
    // Must exist before the click, which would otherwise reach the desktop's browser.
    UrlCatcher browser({QStringLiteral("https"), QStringLiteral("http")});
    auto window = window_checking(server);
    ASSERT_EQ(server.requests.size(), 1);

    QLabel* label = banner_label(window.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Update available: v%1").arg(newer));
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("[INFO] Update available: v%1").arg(newer)));

    QPushButton* download = download_button(window.get());
    ASSERT_NE(download, nullptr);
    QTest::mouseClick(download, Qt::LeftButton);
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QUrl(QStringLiteral("https://brackwater.test/download")));

    // Closing the window stops the check's thread.
    auto* runner = window->findChild<UpdateCheckRunner*>();
    // The unique_ptr still owns the window after close(), so its child `runner` can still be
    // asked.
    window->close();
    EXPECT_FALSE(runner->is_running());
}

TEST_F(UpdateBannerTest, ARecordPointingAtALocalFileShowsNothingAndOpensNothing)
{
    HttpsTestServer server(pki_.trusted_cert, pki_.trusted_key);
    ASSERT_TRUE(server.listen());
    // The version is far ahead, so the download address is what has to keep the banner away.
    server.body = R"({"version": "99.0", "download_url": "file:///etc/passwd"})";
    UrlCatcher browser({QStringLiteral("https"), QStringLiteral("http")});
    auto window = window_checking(server);
    // Shows that the check did reach the server; without this, a missing banner would prove
    // nothing.
    ASSERT_EQ(server.requests.size(), 1);
    QLabel* label = banner_label(window.get());
    EXPECT_TRUE(label == nullptr || !label->isVisible());
    QPushButton* download = download_button(window.get());
    if (download && download->isVisible()) QTest::mouseClick(download, Qt::LeftButton);
    EXPECT_TRUE(browser.opened.isEmpty());
}
