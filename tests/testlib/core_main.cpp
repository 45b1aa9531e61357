// Main of the widget-free test programs: a core application object and a private
// application data folder (the diagnostics log and every state file go there,
// also for the programs the tests start).
#include "base/startup_env.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    mql::configure_regexp_engine(); // as the programs do, before any is compiled
    // The programs the tests start (the command line's PDF drawing) run offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data_home;
    qputenv("XDG_DATA_HOME", data_home.path().toUtf8());
    qputenv("APPDATA", data_home.path().toUtf8()); // the same on Windows
    // A private temporary folder too: files with fixed names there (the session
    // exports) must not be shared by test programs running side by side.
    QTemporaryDir temp;
    qputenv("TMPDIR", temp.path().toUtf8());
    qputenv("TMP", temp.path().toUtf8()); // Windows' names for it
    qputenv("TEMP", temp.path().toUtf8());
    // No test reaches the internet: the update check of a main window under test
    // requests nothing (not an https address). Update-check tests use local servers.
    qputenv("MQL_UPDATE_URL", "none");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
