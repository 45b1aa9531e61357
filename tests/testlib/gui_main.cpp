// Main of the widget test programs: offscreen platform
// and a private application data folder.

#include "base/startup_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    mql::configure_regexp_engine(); // as the programs do, before any is compiled
    // MQL_TEST_SCREEN=1366x768 gives the offscreen platform one screen of that
    // size (in device pixels; QT_SCALE_FACTOR then scales it as a desktop would).
    QTemporaryDir screen_dir;
    const QString screen = qEnvironmentVariable("MQL_TEST_SCREEN");
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(screen);
    // A plain "offscreen" (as ./run sets it) takes the screen too.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((platform.isEmpty() || platform == "offscreen") && size.hasMatch()) {
        const QString config = screen_dir.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral("{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": %1,"
                                      " \"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                           .arg(size.captured(1), size.captured(2))
                           .toUtf8());
        file.close();
        // Qt splits the platform's arguments at ':', so a drive letter's colon
        // (Windows) would cut the path: the file is named relative to here then.
        const QString named = config.contains(QLatin1Char(':')) ? QDir::current().relativeFilePath(config) : config;
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + named).toUtf8());
    }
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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
