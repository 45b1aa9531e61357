// The report settings dialog and its logo drop zone: restoring and saving the
// settings file, the short-term box, trimming, and which dropped files count.
#include "report/ui/logo_drop_zone.h"
#include "report/ui/report_settings_dialog.h"
#include "testlib/scripted_prompter.h"
#include "testlib/testlib.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace mql {
namespace {

class ReportSettings : public ::testing::Test {
protected:
    // The dialog reads a fixed settings path outside dir_, so the file is removed before and after
    // each test to keep one test's choices out of the next.
    void SetUp() override { QFile::remove(report_settings_path()); }
    void TearDown() override { QFile::remove(report_settings_path()); }

    // The format is given explicitly, so the file holds PNG data whatever extension the name
    // carries.
    std::string image_file(const std::string& name, int w = 60, int h = 30) {
        const std::string path = dir_.path(name);
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        EXPECT_TRUE(img.save(QString::fromStdString(path), "PNG"));
        return path;
    }
    // Finds a control by its object name, which for the settings is the same as the key in the
    // file. A missing one is reported by name before the caller uses the pointer.
    template <typename T>
    static T* child(const QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    test::TempDir dir_;
    test::ScriptedPrompter prompter_;
};

TEST_F(ReportSettings, WithoutAFileEverythingIsEmptyAndTicked) {
    ReportSettingsDialog dlg(prompter_);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Report Settings"));
    EXPECT_EQ(dlg.get_opts(), ReportOptions{});
    EXPECT_EQ(dlg.logo_zone()->text(), QStringLiteral("Drop logo\nhere"));
    // Every control has an accessible name.
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        // Check boxes and push buttons are both covered by QAbstractButton. Labels and plain
        // containers are passed over.
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<LogoDropZone*>(w)) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className() << " "
                                                        << w->objectName().toStdString();
        }
    }
    EXPECT_EQ(child<QLineEdit>(dlg, "company")->accessibleName(), QStringLiteral("Company"));
    EXPECT_EQ(child<QLineEdit>(dlg, "contact")->placeholderText(), QStringLiteral("Email / phone"));
}

TEST_F(ReportSettings, SavedChoicesComeBackTrimmed) {
    // The picture must really exist, because a restored logo path whose file is gone is dropped.
    const std::string logo = image_file("Logo.png");
    {
        ReportSettingsDialog dlg(prompter_);
        child<QLineEdit>(dlg, "author_name")->setText(QStringLiteral("  Ann Example "));
        child<QLineEdit>(dlg, "company")->setText(QStringLiteral("\tExample Post"));
        dlg.logo_zone()->set_logo(QString::fromStdString(logo));
        child<QCheckBox>(dlg, "include_matrix")->setChecked(false);
        child<QCheckBox>(dlg, "include_paths")->setChecked(false);
        // get_opts() already trims the texts. The first dialog is destroyed at the end of this
        // block, so the second can get its values only from the saved file.
        ReportSettingsDialog::save_opts(dlg.get_opts());
    }
    ReportSettingsDialog again(prompter_);
    ReportOptions want;
    want.author_name = "Ann Example";
    want.company = "Example Post";
    want.logo_path = logo;
    want.include_matrix = false;
    want.include_paths = false;
    EXPECT_EQ(again.get_opts(), want);
    // The picture replaces the hint text; an empty text together with a pixmap shows that the logo
    // was loaded, not merely its path kept.
    EXPECT_TRUE(again.logo_zone()->text().isEmpty());
    EXPECT_FALSE(again.logo_zone()->pixmap().isNull());
}

TEST_F(ReportSettings, WaveformGraphsOffDisablesAndClearsTheShortTermOverlay) {
    ReportSettingsDialog dlg(prompter_);
    auto* graphs = child<QCheckBox>(dlg, "include_graphs");
    auto* st = child<QCheckBox>(dlg, "include_st");
    graphs->setChecked(false);
    EXPECT_FALSE(st->isEnabled());
    // The box keeps its tick while disabled, and get_opts() reports the overlay as off because the
    // graphs are off. Ticking the graphs again thus brings the user's earlier choice back.
    EXPECT_TRUE(st->isChecked());
    EXPECT_FALSE(dlg.get_opts().include_st);
    ReportSettingsDialog::save_opts(dlg.get_opts());
    ReportSettingsDialog again(prompter_);
    // This dialog knows only the file, where the overlay was saved as false, so here the tick is
    // gone; the first dialog still has its own.
    EXPECT_FALSE(child<QCheckBox>(again, "include_st")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(again, "include_st")->isEnabled());
    graphs->setChecked(true);
    EXPECT_TRUE(st->isEnabled());
}

TEST_F(ReportSettings, RestoreStopsAtABrokenFileOrValue) {
    const std::string logo = image_file("logo.png");
    // A path as a JSON string (Windows' backslashes escaped).
    auto quoted = [](const std::string& path) { return nlohmann::json(path).dump(); };
    // In the second case company, logo and matrix are taken, the text value for include_graphs
    // ends the restore, and include_paths stays ticked although the file says false. The values
    // already applied are not rolled back.
    struct Case {
        const char* what;
        std::string text;
        std::string company;
        bool matrix, graphs;
        std::string logo_path;
    } cases[] = {
        {"malformed", "{\"company\": \"Lost\"", "", true, true, ""},
        {"a wrong value stops the restore there",
         "{\"company\": \"Kept\", \"logo_path\": " + quoted(logo) + ", \"include_matrix\": false, "
         "\"include_graphs\": \"no\", \"include_paths\": false}",
         "Kept", false, true, logo},
        {"a removed logo", "{\"logo_path\": " + quoted(dir_.path("gone.png")) + "}", "", true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_file(report_settings_path().toStdString(), c.text);
        ReportSettingsDialog dlg(prompter_);
        const ReportOptions o = dlg.get_opts();
        EXPECT_EQ(o.company, c.company);
        EXPECT_EQ(o.include_matrix, c.matrix);
        EXPECT_EQ(o.include_graphs, c.graphs);
        EXPECT_TRUE(o.include_paths); // after the stop: left as it was
        EXPECT_EQ(o.logo_path, c.logo_path);
    }
}

// The caller owns the returned object; the tests hold it in a unique_ptr.
QMimeData* files(const QStringList& paths) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const auto& p : paths) urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

TEST_F(ReportSettings, DropZoneTakesLocalImageFilesOnly) {
    // Only the last extension counts, in any letter case, so "logo.png.txt" is refused. None of
    // these files is created: entering the zone is judged by name alone, and the content is looked
    // at on the drop.
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"Logo.PNG", true},  {"logo.jpg", true},  {"logo.JPEG", true}, {"logo.webp", true},
                 {"logo.gif", false}, {"logo.svg", false}, {"logo.png.txt", false}};
    LogoDropZone zone;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The event keeps only a pointer to this data, so it is declared first and outlives the
        // event.
        std::unique_ptr<QMimeData> mime(files({dir_.qpath(QString::fromLatin1(c.name))}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&zone, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
    }
    QMimeData text;
    // A path given as plain text is not a file address, so it is refused although the name would
    // fit.
    text.setText(QStringLiteral("/tmp/logo.png"));
    QDragEnterEvent plain(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&zone, &plain);
    EXPECT_FALSE(plain.isAccepted());
}

// Drops reach a widget only from a real drag; the test hands them over directly.
class DropTarget : public LogoDropZone {
public:
    using LogoDropZone::dropEvent;
};

TEST_F(ReportSettings, DroppingAnUnreadableImageIsRefusedWithAMessage) {
    DropTarget zone;
    // The zone reports problems through the prompter, so the test can read the warning instead of
    // a message box waiting for a click.
    zone.set_prompter(&prompter_);
    // In Qt's spelling, as a dropped file's address gives it back ("/" on Windows too).
    const QString good = QDir::fromNativeSeparators(QString::fromStdString(image_file("Good.PNG")));
    // Must be connected before the first drop, since a spy records only signals sent after it was
    // created.
    QSignalSpy changed(&zone, &LogoDropZone::logo_changed);

    // Two files are dropped and the first is taken. The second does not exist, and the absence of
    // a warning shows that it was not tried.
    std::unique_ptr<QMimeData> first(files({good, dir_.qpath(QStringLiteral("other.png"))}));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, first.get(), Qt::LeftButton, Qt::NoModifier);
    zone.dropEvent(&drop);
    EXPECT_EQ(zone.path(), good);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), good);
    EXPECT_TRUE(prompter_.calls.empty());

    // The name passes the extension test, so the refusal here comes from failing to read the
    // content.
    test::write_file(dir_.path("fake.png"), "not an image");
    std::unique_ptr<QMimeData> fake(files({dir_.qpath(QStringLiteral("fake.png"))}));
    QDropEvent bad(QPointF(5, 5), Qt::CopyAction, fake.get(), Qt::LeftButton, Qt::NoModifier);
    zone.dropEvent(&bad);
    EXPECT_EQ(zone.path(), good); // the earlier logo stays
    // Still one signal, from the good drop: a refused file does not announce a change.
    EXPECT_EQ(changed.size(), 1);
    ASSERT_NE(prompter_.last(), nullptr);
    EXPECT_EQ(prompter_.last()->kind, QStringLiteral("warning"));
    EXPECT_EQ(prompter_.last()->title, QStringLiteral("Logo Not Usable"));
    EXPECT_TRUE(prompter_.last()->text.contains(QStringLiteral("fake.png")));
}

TEST_F(ReportSettings, BrowseAndClear) {
    ReportSettingsDialog dlg(prompter_);
    const QString logo = QString::fromStdString(image_file("logo.png"));
    // One answer is queued for the file dialog. The first click uses it up, and the second finds
    // none, which counts as cancelling.
    prompter_.paths.push_back(logo);
    child<QPushButton>(dlg, "browse_logo")->click();
    ASSERT_NE(prompter_.last(), nullptr);
    EXPECT_EQ(prompter_.last()->kind, QStringLiteral("open_file"));
    EXPECT_EQ(prompter_.last()->title, QStringLiteral("Select Logo"));
    // The same four extensions that the drop zone accepts; the two ways of choosing a logo should
    // stay in step.
    EXPECT_EQ(prompter_.last()->extra, QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
    EXPECT_EQ(dlg.get_opts().logo_path, logo.toStdString());

    child<QPushButton>(dlg, "browse_logo")->click(); // cancelled: nothing changes
    EXPECT_EQ(dlg.get_opts().logo_path, logo.toStdString());

    child<QPushButton>(dlg, "clear_logo")->click();
    EXPECT_EQ(dlg.get_opts().logo_path, "");
    // Clearing brings the hint back as well as emptying the path, so the zone looks as it did
    // before a logo was chosen.
    EXPECT_EQ(dlg.logo_zone()->text(), QStringLiteral("Drop logo\nhere"));
}

TEST_F(ReportSettings, SavePdfAcceptsAndCancelRejects) {
    for (const char* name : {"save_pdf", "cancel"}) {
        // Each button gets a fresh dialog, because a click closes the dialog and fixes its result.
        ReportSettingsDialog dlg(prompter_);
        // show() returns at once, where exec() would block in its own event loop and the click
        // below would never be reached.
        dlg.show();
        child<QPushButton>(dlg, name)->click();
        EXPECT_EQ(dlg.result(), std::string(name) == "save_pdf" ? QDialog::Accepted : QDialog::Rejected) << name;
    }
}

} // namespace
} // namespace mql
