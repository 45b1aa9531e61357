// The analysis options dialog: defaults, restoring the saved choice, what it
// hands back and saves, its buttons and accessible names.
#include "loudness/standards.h"
#include "loudness/ui/analysis_options_dialog.h"
#include "testlib/testlib.h"
#include "ui/look.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace mql {
namespace {

// Removes the saved options file before and after each test, so that no test starts from a choice
// another one left behind.
class AnalysisOptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        apply_look(*qApp);
        QFile::remove(analysis_opts_path());
    }
    void TearDown() override { QFile::remove(analysis_opts_path()); }

    // Tick states in the order of DELIVERY_STANDARDS, which is the order the expected vectors
    // below rely on. A missing box is reported and counts as unticked instead of being
    // dereferenced.
    static std::vector<bool> ticks(const AnalysisOptionsDialog& dlg) {
        std::vector<bool> t;
        for (const auto& [name, spec] : DELIVERY_STANDARDS) {
            QCheckBox* box = dlg.standard_box(name);
            // This has to be an EXPECT: the ASSERT macros return without a value and do not
            // compile in a function that returns one.
            EXPECT_NE(box, nullptr) << name;
            t.push_back(box && box->isChecked());
        }
        return t;
    }
};

TEST_F(AnalysisOptionsDialogTest, WithoutAFileEverythingIsTickedAndNamed) {
    AnalysisOptionsDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Analysis Options"));
    EXPECT_TRUE(dlg.isModal());
    // Equal minimum and maximum fix the width.
    EXPECT_EQ(dlg.minimumWidth(), 380);
    EXPECT_EQ(dlg.maximumWidth(), 380);
    EXPECT_EQ(ticks(dlg), std::vector<bool>(7, true));
    EXPECT_EQ(dlg.workers_spin()->minimum(), 1);
    EXPECT_EQ(dlg.workers_spin()->maximum(), max_workers_limit());
    EXPECT_EQ(dlg.workers_spin()->value(), default_max_workers());
    // A name without a box gives null, not a new box.
    EXPECT_EQ(dlg.standard_box("Custom"), nullptr);

    // Labels are the display labels; every control has an accessible name.
    EXPECT_EQ(dlg.standard_box("Broadcast US")->text(), QStringLiteral("US Broadcast / ATSC A/85"));
    EXPECT_EQ(dlg.standard_box("Amazon")->accessibleName(), QStringLiteral("Amazon (preset)"));
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        // Check boxes and push buttons both derive from QAbstractButton. Other children, such as
        // labels, are left out of the check.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }
    EXPECT_EQ(dlg.run_button()->text(), QStringLiteral("Run Analysis"));
    EXPECT_EQ(dlg.run_button()->accessibleName(), QStringLiteral("Run Analysis"));
    EXPECT_EQ(dlg.cancel_button()->accessibleName(), QStringLiteral("Cancel"));

    // The note keeps its five leading spaces on both lines; the ampersand shows.
    auto* note = dlg.findChild<QLabel*>(QStringLiteral("note"));
    ASSERT_NE(note, nullptr);
    // The label holds HTML, in which runs of plain spaces collapse. Rendering it in a document
    // gives the text as shown, which must equal what a screen reader is told.
    QTextDocument shown;
    shown.setHtml(note->text());
    EXPECT_EQ(shown.toPlainText(), note->accessibleName());
    EXPECT_EQ(note->accessibleName(), QStringLiteral("     Measurements are chosen automatically based on selected standards.\n"
                                           "     (Netflix / Amazon \u2192 Dialogue-gated LUFS, Cinema Trailer \u2192 Leq(m))"));
    auto* heading = dlg.findChild<QLabel*>(QStringLiteral("standards_heading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QStringLiteral("STANDARDS & REFERENCE PROFILES"));
    // Plain text format keeps the ampersand in the heading from being read as markup.
    EXPECT_EQ(heading->textFormat(), Qt::PlainText);
}

TEST_F(AnalysisOptionsDialogTest, RunAnalysisIsTheDefaultAndAccepts) {
    AnalysisOptionsDialog dlg;
    EXPECT_TRUE(dlg.run_button()->isDefault());
    EXPECT_FALSE(dlg.cancel_button()->isDefault());
    // With autoDefault on, the Cancel button would take over the Enter key as soon as it had the
    // focus.
    EXPECT_FALSE(dlg.cancel_button()->autoDefault());
    // open() returns at once, unlike exec(), so the click can follow here without an event loop.
    dlg.open();
    dlg.run_button()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    dlg.open();
    dlg.cancel_button()->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(AnalysisOptionsDialogTest, SavedChoiceComesBack) {
    // A file from an earlier run: Netflix and Amazon unticked, one worker.
    test::write_file(analysis_opts_path().toStdString(),
                     R"({"enabled_standards": ["EBU R128", "Broadcast US", "YouTube", "Theatrical", "Cinema Trailer"],)"
                     R"( "known_standards": ["EBU R128", "Netflix", "Amazon", "Broadcast US", "YouTube",)"
                     R"( "Theatrical", "Cinema Trailer"], "max_workers": 1})");
    // The saved choice is read while the dialog is built, so the file has to be in place before
    // this line.
    AnalysisOptionsDialog dlg;
    // The two false entries are Netflix and Amazon, second and third in the order of the
    // standards.
    EXPECT_EQ(ticks(dlg), (std::vector<bool>{true, false, false, true, true, true, true}));
    EXPECT_EQ(dlg.workers_spin()->value(), 1);

    dlg.standard_box("Cinema Trailer")->setChecked(false);
    dlg.standard_box("Amazon")->setChecked(true);
    dlg.workers_spin()->setValue(dlg.workers_spin()->maximum());
    // Amazon was ticked last but comes back second: the list follows the order of the standards,
    // not the order of the clicks.
    const AnalysisOptions opts = dlg.get_opts();
    EXPECT_EQ(opts.enabled_standards,
              (std::vector<std::string>{"EBU R128", "Amazon", "Broadcast US", "YouTube", "Theatrical"}));
    EXPECT_EQ(opts.known_standards.size(), 7u);
    // Both flags follow from the ticks: Amazon is on, which asks for the dialogue measurement, and
    // Cinema Trailer is off, so Leq(m) is not needed.
    EXPECT_TRUE(opts.run_voxa);
    EXPECT_FALSE(opts.run_leqm);
    EXPECT_EQ(opts.max_workers, max_workers_limit());
    AnalysisOptionsDialog::save_opts(opts);

    // A second dialog has only the file to go by, so equal options show that each compared field
    // survives saving and loading.
    AnalysisOptionsDialog again;
    EXPECT_EQ(again.get_opts(), opts);
}

TEST_F(AnalysisOptionsDialogTest, AnUnusableFileKeepsTheDefaults) {
    test::write_file(analysis_opts_path().toStdString(), R"({"enabled_standards": [], "max_workers": "1"})");
    AnalysisOptionsDialog dlg;
    // An empty list does not untick everything, and a worker count given as a string is not
    // converted; both fall back to the defaults.
    EXPECT_EQ(ticks(dlg), std::vector<bool>(7, true));
    EXPECT_EQ(dlg.workers_spin()->value(), default_max_workers());
    // Saving where a folder stands in the way fails quietly.
    QFile::remove(analysis_opts_path());
    // A folder at the file's own path blocks writing even for a user whom permissions would not
    // stop.
    ASSERT_TRUE(QDir().mkpath(analysis_opts_path()));
    AnalysisOptionsDialog::save_opts(dlg.get_opts());
    // rmdir removes only an empty folder, so success also shows that nothing was written into it.
    // TearDown could not clear it, as QFile::remove does not delete folders.
    EXPECT_TRUE(QDir().rmdir(analysis_opts_path()));
}

} // namespace
} // namespace mql
