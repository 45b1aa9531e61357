// Custom fields, iterators and naming presets in the real main window, offscreen:
// save, load into a new window, export, import, delete, refused files, failed
// writes, the window height and the accessible names.
#include "base/app_paths.h"
#include "base/diagnostics_log.h"
#include "naming/element_registry.h"
#include "naming/presets.h"
#include "naming/ui/field_rows.h"
#include "naming/ui/fields_section.h"
#include "naming/ui/naming_bar.h"
#include "naming/ui/naming_convention_builder.h"
#include "naming/ui/naming_form.h"
#include "naming/ui/preset_row.h"
#include "testlib/main_window_driver.h"
#include "testlib/naming_form_parts.h"
#include "testlib/host.h"
#include "testlib/testlib.h"
#include "ui/auto_width_combo_box.h"
#include "ui/naming_chip.h"
#include "ui/screen.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>


using namespace mql;
using test::MainWindowDriver;

namespace {

// Everything a preset restores, read from the widgets, the chips and the registry.
struct Layout {
    // Ids in bar order. The vectors compare element by element, so two layouts with the same chips
    // in another order are not equal.
    std::vector<std::string> active, inactive;
    std::vector<QString> chip_labels;
    // Rows differ in length: a custom field fills five entries (id, label, colour, name, value),
    // an iterator eight (id, label, colour, name, prefix, format, start, reset). Custom fields
    // come first.
    std::vector<std::vector<QString>> fields;  // id, label, colour, then the row's inputs
    QString sample;
    // Compares every member, so a new member joins the comparison by itself, but it proves nothing
    // until layout_of fills it in.
    bool operator==(const Layout&) const = default;
};

// Takes a snapshot that no later change of the window alters, as every value is copied out. Tests
// take one before and one after an action, or one in each of two windows, and compare them.
Layout layout_of(MainWindowDriver& w)
{
    NamingForm& form = w.form();
    Layout l;
    l.active = test::parts(form).active_bar->chip_ids();
    l.inactive = test::parts(form).inactive_bar->chip_ids();
    for (NamingBar* bar : {test::parts(form).active_bar, test::parts(form).inactive_bar})
        for (NamingChip* chip : bar->chips()) l.chip_labels.push_back(chip->label());
    const ElementRegistry& reg = w->registry();
    const FieldsSection& fields = *test::parts(form).fields;
    // Only the id is used from each entry. The label and colour come from the registry and the
    // texts from the row's widgets, so a load that updates one side but not the other still shows
    // as a difference.
    for (const auto& [id, entry] : fields.custom_entries()) {
        const test::CustomRow row = test::custom_row(fields, id);
        const QString qid = QString::fromStdString(id);
        l.fields.push_back({qid, reg.label(id), reg.colour(id), row->name_input->text(), row->value_input->text()});
    }
    for (const auto& [id, entry] : fields.iterator_entries()) {
        const test::IteratorRow row = test::iterator_row(fields, id);
        const QString qid = QString::fromStdString(id);
        l.fields.push_back({qid, reg.label(id), reg.colour(id), row->name_input->text(), row->prefix_input->text(),
                            row->format_combo->currentText(), row->start_input->text(),
                            row->reset_check->isChecked() ? QStringLiteral("per track") : QStringLiteral("across")});
    }
    // The sample text is the result of the whole layout, so it also catches a form whose parts
    // were restored but whose sample was not refreshed.
    l.sample = test::parts(form).sample_label->text();
    return l;
}

// The scroll area that holds the field rows.
QScrollArea* field_list(const NamingForm& form)
{
    // Looks the list up by its object name. findChild returns null when no child has that name,
    // and the callers use the pointer unchecked, so a renamed widget crashes these tests rather
    // than failing an expectation.
    return test::parts(form).fields->findChild<QScrollArea*>(QStringLiteral("field_list"));
}

// Item 0 is the placeholder, so the size of the result is the number of presets plus one, and the
// first preset is at index 1.
std::vector<QString> combo_items(MainWindowDriver& w)
{
    std::vector<QString> items;
    for (int i = 0; i < w.presets().preset_combo->count(); ++i) items.push_back(w.presets().preset_combo->itemText(i));
    return items;
}

// Opens without the Text flag, so line ends are not translated and the result is the exact content
// on disk. A file that cannot be opened gives a marker text, which keeps it distinct from an empty
// file.
std::string bytes_of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

NamingBar* inactive_bar(MainWindowDriver& w) { return test::parts(w.form()).inactive_bar; }

// Moves a chip to the inactive bar. The function returns void because ASSERT_TRUE needs that; a
// failed assertion leaves only this function, and the calling test runs on with the failure
// recorded.
void park(MainWindowDriver& w, const std::string& id)
{
    NamingBar* bar = inactive_bar(w);
    // The drop point lies 8 pixels inside the bottom right corner, behind the chips already there.
    // Chips parked one after another therefore keep the order of the calls, which the expected
    // "inactive" list relies on.
    ASSERT_TRUE(test::drop_on_bar(bar, QString::fromStdString(id), QPoint(bar->width() - 8, bar->height() - 8)));
}

// GoogleTest builds a new fixture for each test, so no preset, log line or exported file passes
// from one test to the next. The windows are locals of the test bodies and are gone before the
// directories are removed.
class Presets : public ::testing::Test {
protected:
    // Must run before any window exists, because a window lists the presets of the data home when
    // it is created. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(data_home.isValid());
        test::set_data_home(data_home.path());
    }
    // The address handed to each window. No test of this fixture starts a server on that port;
    // presets work without a connection.
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
    QTemporaryDir data_home;
    // Import and export files live outside the data home, so listings of the data home show only
    // what the program itself put there.
    QTemporaryDir files;
    int port = test::closed_port();
};

} // namespace

TEST_F(Presets, SavedLayoutLoadsIntoANewWindowAndTheFileIsIndentedAscii)
{
    // Declared outside the block so that it outlives the first window. That window is destroyed
    // before the second one is made, so the layout can reach the second only through the presets
    // file.
    Layout saved;
    {
        MainWindowDriver a(address());
        EXPECT_EQ(combo_items(a), std::vector<QString>{QStringLiteral("— select preset —")});
        const std::string stem = a.add_custom_field();
        const std::string take = a.add_iterator_field();
        const std::string spare = a.add_custom_field();
        // Both kinds of field draw their numbers from one counter, hence 1, 2, 3 across custom and
        // iterator ids. These are assertions because the expected file text below spells the ids
        // out.
        ASSERT_EQ(stem, "custom_1");
        ASSERT_EQ(take, "iter_2");
        ASSERT_EQ(spare, "custom_3");
        const test::CustomRow stem_row = test::custom_row(a.form(), stem);
        stem_row->name_input->setText(QStringLiteral("Bühne ✓"));
        stem_row->value_input->setText(QStringLiteral("DX"));
        const test::IteratorRow take_row = test::iterator_row(a.form(), take);
        take_row->name_input->setText(QStringLiteral("Take"));
        take_row->prefix_input->setText(QStringLiteral("T"));
        take_row->format_combo->setCurrentText(QStringLiteral("001"));
        take_row->start_input->setText(QStringLiteral("5"));
        // Unchecked is the state that has to appear as "per_track": false in the file and as
        // "across" in the snapshot.
        take_row->reset_check->setChecked(false);
        // "date" is parked before the spare field, and the file must list them in that order.
        park(a, "date");
        park(a, spare);

        // The blanks around the name are on purpose: the drop-down and the file must both hold the
        // trimmed "Dialog Ü".
        a.save_preset(QStringLiteral("  Dialog Ü  "));
        const test::ScriptedPrompter::Call* asked = a.prompter().last();
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->kind, QStringLiteral("get_text"));
        EXPECT_EQ(asked->title, QStringLiteral("Save Preset"));
        EXPECT_EQ(asked->text, QStringLiteral("Preset name:"));
        EXPECT_EQ(a.presets().preset_combo->currentText(), QStringLiteral("Dialog Ü"));
        // Taken while the first window still exists; this is the reference the second window is
        // measured against.
        saved = layout_of(a);

        const ElementRegistry& reg = a->registry();
        // The test does not fix which colours new fields get, so it reads them from the registry
        // and splices them into the expected text.
        const auto colour = [&](const char* id) { return reg.colour(id).toStdString(); };
        // Compares the whole file byte for byte: two blanks per level, escapes for non-ASCII
        // characters, keys in a fixed order and no line end after the last brace. A field with an
        // empty value still has its "value" key.
        EXPECT_EQ(bytes_of(preset_file_path()),
                  "{\n"
                  "  \"Dialog \\u00dc\": {\n"
                  "    \"active\": [\n"
                  "      \"project\",\n      \"version\",\n      \"clip_type\",\n      \"format\",\n"
                  "      \"track\",\n      \"ov_dub\",\n      \"language\",\n      \"fps\",\n"
                  "      \"bit_depth\",\n      \"sample_rate\",\n      \"custom_1\",\n      \"iter_2\"\n"
                  "    ],\n"
                  "    \"inactive\": [\n"
                  "      \"date\",\n      \"custom_3\"\n"
                  "    ],\n"
                  "    \"custom\": {\n"
                  "      \"custom_1\": {\n"
                  "        \"name\": \"B\\u00fchne \\u2713\",\n"
                  "        \"color\": \"" + colour("custom_1") + "\",\n"
                  "        \"value\": \"DX\"\n"
                  "      },\n"
                  "      \"custom_3\": {\n"
                  "        \"name\": \"Custom 3\",\n"
                  "        \"color\": \"" + colour("custom_3") + "\",\n"
                  "        \"value\": \"\"\n"
                  "      }\n"
                  "    },\n"
                  "    \"iterators\": {\n"
                  "      \"iter_2\": {\n"
                  "        \"name\": \"Take\",\n"
                  "        \"color\": \"" + colour("iter_2") + "\",\n"
                  "        \"prefix\": \"T\",\n"
                  "        \"format\": \"001\",\n"
                  "        \"start\": \"5\",\n"
                  "        \"per_track\": false\n"
                  "      }\n"
                  "    }\n"
                  "  }\n"
                  "}");
    }

    // A second window on the same data home. It has nothing from the first one except the file.
    MainWindowDriver b(address());
    EXPECT_EQ(combo_items(b), (std::vector<QString>{QStringLiteral("— select preset —"), QStringLiteral("Dialog Ü")}));
    EXPECT_EQ(b.presets().preset_combo->currentIndex(), 0);
    // Choosing an entry loads nothing; "Load" does.
    b.presets().preset_combo->setCurrentIndex(1);
    EXPECT_TRUE(test::parts(b.form()).fields->custom_entries().empty());
    ASSERT_TRUE(b.load_preset(QStringLiteral("Dialog Ü")));
    // Equality covers ids and colours too, so the load must bring the fields back under their old
    // ids instead of numbering them anew.
    EXPECT_EQ(layout_of(b), saved);
    EXPECT_TRUE(field_list(b.form())->isVisible());
    // A field added after the load gets a number of its own.
    EXPECT_EQ(b.add_custom_field(), "custom_4");
}

// One window carries its state through all the steps: each builds on the presets, the selection
// and the fields left by those before it, so steps cannot be reordered or dropped on their own.
TEST_F(Presets, ExportImportOverwriteQuestionAndDelete)
{
    MainWindowDriver w(address());
    // "Plain" is saved before the custom field exists and "Effects" after it. That difference
    // shows later whether "Plain" was really overwritten.
    w.save_preset(QStringLiteral("Plain"));
    const std::string id = w.add_custom_field();
    test::custom_row(w.form(), id)->value_input->setText(QStringLiteral("FX"));
    w.save_preset(QStringLiteral("Effects"));
    EXPECT_EQ(combo_items(w).size(), 3u);

    // Nothing selected: a warning, no file dialog.
    w.presets().preset_combo->setCurrentIndex(0);
    // Clearing drops the recorded calls only. Paths and answers already queued stay, which the
    // import below depends on: it queues first and clears afterwards.
    w.prompter().clear();
    test::click(w.presets().export_btn);
    ASSERT_EQ(w.prompter().calls.size(), 1u);
    EXPECT_EQ(w.prompter().last()->kind, QStringLiteral("warning"));
    EXPECT_EQ(w.prompter().last()->title, QStringLiteral("Export Preset"));
    EXPECT_EQ(w.prompter().last()->text, QStringLiteral("Please select a preset to export."));

    // Export writes exactly the selected preset, in the preset-file format.
    w.presets().preset_combo->setCurrentText(QStringLiteral("Effects"));
    const QString exported = files.filePath(QStringLiteral("effects.mqlpreset"));
    // The path must be queued before the click, because the file dialog is answered while the
    // click is being handled.
    w.prompter().paths.push_back(exported);
    test::click(w.presets().export_btn);
    EXPECT_EQ(w.prompter().last()->kind, QStringLiteral("save_file"));
    EXPECT_EQ(w.prompter().last()->title, QStringLiteral("Export Preset"));
    EXPECT_EQ(w.prompter().last()->text, QStringLiteral("Effects.mqlpreset"));
    EXPECT_EQ(w.prompter().last()->extra, QStringLiteral("MQL Preset (*.mqlpreset)"));
    // The expected text is built from the stored record with the program's own writer, so the
    // comparison proves that the export holds this one preset and uses the same format as the
    // presets file.
    PresetMap only;
    only.insert_or_assign("Effects", load_preset_file(preset_file_path()).at("Effects"));
    EXPECT_EQ(bytes_of(exported), presets_to_text(only));

    // A two-preset file: the new one is added, the existing one is asked about and declined.
    const QString two = files.filePath(QStringLiteral("two.json"));
    test::write_file(two.toStdString(),
                     R"({"Music": {"active": ["track"]}, "Plain": {"active": ["date"], "inactive": ["track"]}})");
    const std::string plain_before = load_preset_file(preset_file_path()).at("Plain").dump();
    w.prompter().paths.push_back(two);
    w.prompter().answers.push_back(Prompter::Answer::No);
    w.prompter().clear();
    test::click(w.presets().import_btn);
    // Two calls for a file with two presets: the file dialog and one question. "Music" is new and
    // is added without asking.
    ASSERT_EQ(w.prompter().calls.size(), 2u);
    EXPECT_EQ(w.prompter().calls[0].kind, QStringLiteral("open_file"));
    EXPECT_EQ(w.prompter().calls[0].title, QStringLiteral("Import Preset"));
    // For an open dialog the recorded text is the folder it starts in; for the save dialog above
    // it is the proposed file name.
    EXPECT_EQ(w.prompter().calls[0].text, QDir::currentPath());
    EXPECT_EQ(w.prompter().calls[0].extra, QStringLiteral("MQL Preset (*.mqlpreset);;JSON (*.json)"));
    EXPECT_EQ(w.prompter().calls[1].kind, QStringLiteral("question"));
    EXPECT_EQ(w.prompter().calls[1].title, QStringLiteral("Preset exists"));
    EXPECT_EQ(w.prompter().calls[1].text, QStringLiteral("Preset \"Plain\" already exists. Overwrite?"));
    EXPECT_EQ(w.prompter().calls[1].buttons, Prompter::YesButton | Prompter::NoButton);
    EXPECT_EQ(combo_items(w), (std::vector<QString>{QStringLiteral("— select preset —"), QStringLiteral("Plain"),
                                                   QStringLiteral("Effects"), QStringLiteral("Music")}));
    EXPECT_EQ(w.presets().preset_combo->currentText(), QStringLiteral("Plain"));  // the file's last name
    // Compared as dumped text, so the declined record must be unchanged in its content and in the
    // order of its keys.
    EXPECT_EQ(load_preset_file(preset_file_path()).at("Plain").dump(), plain_before);

    // The same file again, overwriting: the record changes and keeps its place.
    w.prompter().paths.push_back(two);
    // Two answers this time, because "Music" came in with the first import and now exists as well.
    // With only one queued, the second question would have no scripted answer.
    w.prompter().answers.push_back(Prompter::Answer::Yes);
    w.prompter().answers.push_back(Prompter::Answer::Yes);
    test::click(w.presets().import_btn);
    // The imported record replaces the old one as a whole: "inactive" is now exactly the list from
    // the file.
    EXPECT_EQ(load_preset_file(preset_file_path()).at("Plain").at("inactive"), preset_json::array({"track"}));
    // Index 1 is the first place after the placeholder, where "Plain" stood from the start. An
    // overwrite that removed and appended the record would move it to the end.
    EXPECT_EQ(combo_items(w)[1], QStringLiteral("Plain"));

    // An exported file imports back as it was; an empty object changes nothing.
    w.presets().preset_combo->setCurrentText(QStringLiteral("Effects"));
    w.prompter().paths.push_back(exported);
    w.prompter().answers.push_back(Prompter::Answer::Yes);
    test::click(w.presets().import_btn);
    EXPECT_EQ(load_preset_file(preset_file_path()).at("Effects"), only.at("Effects"));
    const QString empty = files.filePath(QStringLiteral("empty.mqlpreset"));
    test::write_file(empty.toStdString(), "{}");
    w.prompter().paths.push_back(empty);
    test::click(w.presets().import_btn);
    // With no name in the file there is no last name to select, so the earlier selection stays.
    EXPECT_EQ(w.presets().preset_combo->currentText(), QStringLiteral("Effects"));
    EXPECT_EQ(combo_items(w).size(), 4u);

    // Saving under an existing name asks first: No keeps the old preset, Yes replaces it in its place.
    w.prompter().clear();
    const std::string kept = bytes_of(preset_file_path());
    w.prompter().answers.push_back(Prompter::Answer::No);
    w.save_preset(QStringLiteral("Plain"));
    ASSERT_TRUE(w.prompter().shown(QStringLiteral("Preset exists"), QStringLiteral("Preset \"Plain\" already exists. Overwrite?")));
    // The default is the answer that loses nothing, so a box closed without a choice keeps the
    // stored preset.
    EXPECT_EQ(w.prompter().last()->default_answer, Prompter::Answer::No);
    EXPECT_EQ(bytes_of(preset_file_path()), kept);
    w.prompter().answers.push_back(Prompter::Answer::Yes);
    w.save_preset(QStringLiteral("Plain"));
    EXPECT_EQ(combo_items(w)[1], QStringLiteral("Plain"));
    // The form still holds the custom field added at the start, so the overwritten "Plain" has
    // one. The imported record had no "custom" key at all, and at() would throw on it.
    EXPECT_EQ(load_preset_file(preset_file_path()).at("Plain").at("custom").size(), 1u);

    // Deleting asks first (Cancel is the default and keeps it); deleting the selected
    // preset leaves the placeholder selected; the placeholder deletes nothing.
    const std::string before_delete = bytes_of(preset_file_path());
    // No answer is queued for this click, so the box ends with its default, Cancel.
    test::click(w.presets().delete_btn);
    ASSERT_TRUE(w.prompter().shown(QStringLiteral("Delete Preset"), QStringLiteral("Delete the preset \"Plain\"?")));
    EXPECT_EQ(w.prompter().last()->default_answer, Prompter::Answer::Cancel);
    EXPECT_EQ(bytes_of(preset_file_path()), before_delete);
    w.prompter().answers.push_back(Prompter::Answer::Yes);
    test::click(w.presets().delete_btn);
    EXPECT_EQ(w.presets().preset_combo->currentIndex(), 0);
    EXPECT_EQ(combo_items(w), (std::vector<QString>{QStringLiteral("— select preset —"), QStringLiteral("Effects"),
                                                   QStringLiteral("Music")}));
    const std::string before = bytes_of(preset_file_path());
    // The placeholder is selected now. Both buttons must leave the file alone, and the field count
    // below shows that Load did not clear the form either.
    test::click(w.presets().delete_btn);
    test::click(w.presets().load_btn);
    EXPECT_EQ(bytes_of(preset_file_path()), before);
    EXPECT_EQ(test::parts(w.form()).fields->custom_entries().size(), 1u);
}

// An import is all or nothing. Several cases put a usable "Good" preset beside the defect, and it
// must not get in.
TEST_F(Presets, UnusableImportFilesChangeNothing)
{
    struct Case {
        const char* name;
        // A std::string rather than a QString, because one case needs a byte sequence that is not
        // valid UTF-8.
        std::string bytes;
        // Only the start is compared, since the JSON parser adds its own details after "parse
        // error".
        QString box_text;  // start of the "Import Error" text
    };
    // A record that is valid by itself, so each case fails only for the defect built around it.
    // Its first 30 characters end right after the key "custom", before the colon, which gives the
    // truncated case.
    const std::string record = R"({"active": ["track"], "custom": {"custom_1": {"name": "A", "color": "#000000"}}})";
    // Each limit is tested with text that is otherwise well formed. The oversized file, for
    // instance, is a small valid preset followed by as many blanks as the limit has bytes, so
    // nothing but its size can refuse it.
    const Case cases[] = {
        {"truncated JSON", R"({"Good": )" + record.substr(0, 30), QStringLiteral("Could not read file:\nparse error")},
        {"a number where text belongs", R"({"Good": )" + record + R"(, "Bad": {"custom": {"custom_1": {"name": 7, "color": "#000000"}}}})",
         QStringLiteral("Could not import preset \"Bad\":\n\"name\" of custom field \"custom_1\" is a number, not text")},
        {"an array where an object belongs", R"({"Bad": {"iterators": [{"name": "a"}]}})",
         QStringLiteral("Could not import preset \"Bad\":\n\"iterators\" is a list, not an object of iterators")},
        {"a missing colour", R"({"Bad": {"iterators": {"iter_1": {"name": "a"}}}})",
         QStringLiteral("Could not import preset \"Bad\":\niterator \"iter_1\" has no \"color\"")},
        {"an id of the wrong form", R"({"Bad": {"custom": {"custom-1": {"name": "a", "color": "#000000"}}}})",
         QStringLiteral("Could not import preset \"Bad\":\n\"custom-1\" is not a custom field id")},
        {"records at the top level", R"([)" + record + R"(])",
         QStringLiteral("Could not read file:\nthe file holds a list, not an object of presets")},
        {"invalid UTF-8", "{\"Caf\xe9\": " + record + "}", QStringLiteral("Could not read file:\nthe file is not UTF-8 text")},
        {"an oversized file", R"({"Good": )" + record + "}" + std::string(MAX_PRESET_IMPORT_BYTES, ' '),
         QStringLiteral("Could not read file:\nthe file is larger than 4 MB")},
        // 120 KB that once overflowed the stack when the record was copied.
        {"nesting 60,000 levels deep", R"({"Good": {"active": ["track"], "x": )" + std::string(60000, '[') +
                                           std::string(60000, ']') + "}}",
         QStringLiteral("Could not read file:\nthe file nests its contents more than 16 levels deep")},
        {"20,000 keys in one record", [] {
             // The lambda is called on the spot to build the text. With "active" the record has
             // 20,001 keys, far over the limit of 1000 entries named in the message.
             std::string wide = R"({"Good": {"active": ["track"])";
             for (int i = 0; i < 20000; ++i) wide += ", \"k" + std::to_string(i) + "\": 0";
             return wide + "}}";
         }(),
         QStringLiteral("Could not read file:\nthe file holds an object of more than 1000 entries")},
    };

    MainWindowDriver w(address());
    // A field with a value and a saved preset give the window something to lose; in an empty
    // window an import that wiped the form or the file could go unnoticed.
    const std::string id = w.add_custom_field();
    test::custom_row(w.form(), id)->value_input->setText(QStringLiteral("DX"));
    w.save_preset(QStringLiteral("Keep"));
    const std::string file_before = bytes_of(preset_file_path());
    const Layout layout_before = layout_of(w);
    const std::vector<QString> items_before = combo_items(w);

    // All cases run in the same window and are compared with the same three snapshots, so damage
    // done by one case also shows in those after it.
    for (const Case& c : cases) {
        const QString path = files.filePath(QString::fromLatin1(c.name) + QStringLiteral(".mqlpreset"));
        test::write_file(path.toStdString(), c.bytes);
        // Cleared for each case, so that last() and count() below speak of this import only.
        w.prompter().clear();
        w.prompter().paths.push_back(path);
        test::click(w.presets().import_btn);
        const test::ScriptedPrompter::Call* box = w.prompter().last();
        ASSERT_TRUE(box) << c.name;
        EXPECT_EQ(box->kind, QStringLiteral("critical")) << c.name;
        EXPECT_EQ(box->title, QStringLiteral("Import Error")) << c.name;
        EXPECT_TRUE(box->text.startsWith(c.box_text)) << c.name << ": " << box->text.toStdString();
        EXPECT_EQ(w.prompter().count(QStringLiteral("question")), 0) << c.name;
        EXPECT_EQ(bytes_of(preset_file_path()), file_before) << c.name;
        EXPECT_EQ(layout_of(w), layout_before) << c.name;
        EXPECT_EQ(combo_items(w), items_before) << c.name;
    }
    // One log line for each case, ten in all, with no double reports. count() returns the signed
    // qsizetype, hence the cast of the array size.
    EXPECT_EQ(read_log_text().count(QStringLiteral("[WARNING] Preset import failed: ")), static_cast<qsizetype>(std::size(cases)));
    // The log gives the preset and the problem on one line, while the message box breaks the line
    // between them.
    EXPECT_TRUE(read_log_text().contains(
        QStringLiteral("Preset import failed: preset \"Bad\": iterator \"iter_1\" has no \"color\"")));
}

// Unknown keys do not make an import fail; they are left out of what is stored, at the level of
// the record and inside each field.
TEST_F(Presets, ImportedRecordsKeepOnlyTheKeysARecordDefines)
{
    std::string wide = R"({"Wide": {"active": ["track"], )";
    // The 900 extra keys plus "active" and "custom" make 902 entries, below the limit of 1000, and
    // the nested lists stay well under 16 levels. The file is therefore accepted and the extra
    // keys reach the step that drops them.
    for (int i = 0; i < 900; ++i) wide += "\"k" + std::to_string(i) + "\": [[" + std::to_string(i) + "]], ";
    wide += R"("custom": {"custom_1": {"name": "A", "color": "#000000", "junk": [1]}}}})";
    const QString path = files.filePath(QStringLiteral("wide.mqlpreset"));
    test::write_file(path.toStdString(), wide);

    MainWindowDriver w(address());
    w.prompter().paths.push_back(path);
    test::click(w.presets().import_btn);
    EXPECT_EQ(w.prompter().count(QStringLiteral("critical")) + w.prompter().count(QStringLiteral("warning")), 0);
    // Nothing is filled in either: the stored record has no "inactive", no "iterators" and no
    // "value" for the field, since the file had none.
    EXPECT_EQ(bytes_of(preset_file_path()), "{\n"
                                            "  \"Wide\": {\n"
                                            "    \"active\": [\n"
                                            "      \"track\"\n"
                                            "    ],\n"
                                            "    \"custom\": {\n"
                                            "      \"custom_1\": {\n"
                                            "        \"name\": \"A\",\n"
                                            "        \"color\": \"#000000\"\n"
                                            "      }\n"
                                            "    }\n"
                                            "  }\n"
                                            "}");
    ASSERT_TRUE(w.load_preset(QStringLiteral("Wide")));
    // "custom_1" is defined in the record but not listed as active, so it takes no part in the
    // names.
    EXPECT_EQ(w.form().naming_inputs().active_elements, (std::vector<std::string>{"track"}));
}

// A presets file that cannot be read is never written over: the next change
// sets it aside under a name that says so, and the user is told once.
TEST_F(Presets, AnUnreadablePresetsFileIsSetAsideNotOverwritten)
{
    // The text breaks off inside a key of the second preset. The first preset is complete, yet the
    // file as a whole does not parse, so not even "Mix" is listed.
    const std::string damaged = "{\n  \"Mix\": {\"active\": [\"track\"]},\n  \"Stems\": {\"acti";
    test::write_file(preset_file_path().toStdString(), damaged);
    MainWindowDriver w(address());
    EXPECT_EQ(combo_items(w).size(), 1u);  // nothing listed, nothing said yet
    EXPECT_EQ(w.prompter().calls.size(), 0u);

    w.save_preset(QStringLiteral("New"));
    // The end of the name is not known to the test, so the file is found by a pattern.
    const QStringList aside = QDir(QFileInfo(preset_file_path()).absolutePath())
                                  .entryList({QStringLiteral("presets.json.unreadable-*")}, QDir::Files);
    // Must be an assertion, because the next line takes the first entry.
    ASSERT_EQ(aside.size(), 1);
    const QString aside_path = QFileInfo(preset_file_path()).absolutePath() + QLatin1Char('/') + aside[0];
    // Set aside means renamed or copied without loss: the bytes are those of the damaged file.
    EXPECT_EQ(bytes_of(aside_path), damaged);
    EXPECT_EQ(w.prompter().count(QStringLiteral("warning")), 1);
    const test::ScriptedPrompter::Call* box = w.prompter().last();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, QStringLiteral("Presets File Unreadable"));
    EXPECT_TRUE(box->text.contains(aside_path)) << box->text.toStdString();
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("[WARNING] Unreadable presets file set aside as ") + aside_path));
    // Only "New" is in the fresh file; nothing is salvaged from the damaged one.
    EXPECT_EQ(load_preset_file(preset_file_path()).size(), 1u);
    EXPECT_EQ(combo_items(w).size(), 2u);

    // Told once: the new file reads, later changes say nothing.
    w.save_preset(QStringLiteral("Other"));
    // The prompter was not cleared since the first save, so a count of one means that the second
    // save added no warning.
    EXPECT_EQ(w.prompter().count(QStringLiteral("warning")), 1);
    EXPECT_EQ(load_preset_file(preset_file_path()).size(), 2u);
}

TEST_F(Presets, HandEditedRecordsThatCannotBeUsedAreRefusedOnLoad)
{
    // Written by hand: three records that cannot be used between two that can.
    test::write_file(preset_file_path().toStdString(), R"({
  "Fine": {"active": ["custom_2", "track"], "custom": {"custom_2": {"name": "Stem", "color": "not a colour", "value": "DX"}}},
  "No name": {"custom": {"custom_1": {"color": "#112233"}}},
  "Odd id": {"iterators": {"iterator_1": {"name": "a", "color": "#112233"}}},
  "Not a record": ["track"],
  "Flags": {"active": ["iter_3"], "iterators": {"iter_3": {"name": "I", "color": "#112233", "per_track": "no"}}}
})");
    MainWindowDriver w(address());
    // The placeholder and all five names. Unusable records are listed too and are refused only
    // when someone loads them.
    EXPECT_EQ(combo_items(w).size(), 6u);
    // Puts a field on the form, so that a load which clears the form before it checks the record
    // would change the snapshot.
    w.add_iterator_field();
    const Layout before = layout_of(w);
    const std::string file_before = bytes_of(preset_file_path());
    const struct {
        const char* name;
        const char* problem;
    } refused[] = {
        {"No name", "custom field \"custom_1\" has no \"name\""},
        {"Odd id", "\"iterator_1\" is not an iterator id (iter_ followed by a number)"},
        {"Not a record", "the preset is a list, not an object of settings"},
        {"Flags", "\"per_track\" of iterator \"iter_3\" is text, not true or false"},
    };
    for (const auto& r : refused) {
        w.prompter().clear();
        // The result is true although the preset is refused, so it does not say that the layout
        // changed. The message box and the unchanged snapshot tell that.
        ASSERT_TRUE(w.load_preset(QString::fromUtf8(r.name)));
        ASSERT_TRUE(w.prompter().last()) << r.name;
        EXPECT_EQ(w.prompter().last()->kind, QStringLiteral("critical"));
        EXPECT_EQ(w.prompter().last()->title, QStringLiteral("Load Error"));
        // Both texts go in with one arg() call, which replaces the two markers in a single pass; a
        // percent sign inside a name or problem would not be taken for a marker.
        EXPECT_EQ(w.prompter().last()->text,
                  QStringLiteral("Could not load preset \"%1\":\n%2").arg(QString::fromUtf8(r.name), QString::fromUtf8(r.problem)));
        EXPECT_EQ(layout_of(w), before) << r.name;
    }
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("[WARNING] Preset load failed: preset \"No name\"")));

    // The usable record loads; its malformed colour becomes a new one.
    w.prompter().clear();
    ASSERT_TRUE(w.load_preset(QStringLiteral("Fine")));
    // A malformed colour is no reason to refuse a record, unlike the absent name above, and it is
    // not reported.
    EXPECT_EQ(w.prompter().calls.size(), 0u);
    EXPECT_EQ(w.form().naming_inputs().active_elements, (std::vector<std::string>{"custom_2", "track"}));
    EXPECT_TRUE(is_hex_colour(w->registry().colour("custom_2").toStdString()));
    // Loading does not write the repaired colour back; the file keeps the text "not a colour".
    EXPECT_EQ(bytes_of(preset_file_path()), file_before);

    // Saving another preset keeps the records it cannot use as they were.
    const PresetMap stored = load_preset_file(preset_file_path());
    w.save_preset(QStringLiteral("New"));
    const PresetMap after = load_preset_file(preset_file_path());
    // Every record from before must still be there and be equal, the refused ones included. at()
    // throws if one was dropped, and that fails the test too.
    for (const auto& [name, record] : stored) EXPECT_EQ(after.at(name), record) << name;
}

TEST_F(Presets, AFailedWriteKeepsTheOldFileAndIsLogged)
{
    MainWindowDriver w(address());
    w.save_preset(QStringLiteral("First"));
    const std::string before = bytes_of(preset_file_path());
    // Guards the comparison below: with an empty file here, "unchanged" would prove nothing.
    ASSERT_FALSE(before.empty());
    // A layout whose file text is far larger than what the file system lets through.
    const std::string id = w.add_custom_field();
    // Makes the next file text longer than 20,000 bytes. If the larger of the log and the old file
    // had 1,000 bytes, the limit would be 5,096, so the presets cannot be written while the error
    // can still be logged.
    test::custom_row(w.form(), id)->value_input->setText(QString(20000, QLatin1Char('x')));

    // A file-size limit binds every user, root included; the log stays below it.
    const qint64 log_size = QFileInfo(log_file_path()).size();
    {
        // The limit holds only while this object lives. The block ends before the checks and the
        // last save, which need to write normally again.
        test::FileSizeLimit limit(
            static_cast<std::uint64_t>(std::max<qint64>(log_size, static_cast<qint64>(before.size())) + 4096));
        // Where the limit cannot be set, the save would succeed and the checks would fail for no
        // reason, so the test is skipped with the cause given.
        if (!limit.active()) GTEST_SKIP() << limit.why_not();
        w.save_preset(QStringLiteral("Second"));
    }

    EXPECT_EQ(bytes_of(preset_file_path()), before);
    // Hidden files are listed as well, so a partly written temporary file left beside the presets
    // would show up.
    EXPECT_EQ(QDir(QFileInfo(preset_file_path()).absolutePath()).entryList({QStringLiteral("presets*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("presets.json")});
    EXPECT_TRUE(read_log_text().contains(QStringLiteral("[ERROR] UNHANDLED EXCEPTION:\nPresetWriteError: could not "
                                                        "write the presets to ")));
    // The operation stopped there: the drop-down is as it was, and the window goes on working.
    EXPECT_EQ(combo_items(w).size(), 2u);
    // The same name and the same layout go through once the limit is lifted, so the failed attempt
    // left no state that blocks a later save.
    w.save_preset(QStringLiteral("Second"));
    EXPECT_EQ(combo_items(w).size(), 3u);
}

TEST_F(Presets, WindowHeightFollowsTheFieldRows)
{
    MainWindowDriver w(address());
    // Resizing may wait in the event queue, so heights are read only after the pending events ran.
    // The same holds after each change below.
    QApplication::processEvents();
    NamingForm& form = w.form();
    // The base height is optional; the next line may only dereference it once it is known to be
    // set.
    ASSERT_TRUE(form.base_window_height());
    const int base = *form.base_window_height();
    // The tallest the window may grow by itself. On a screen with 800 usable pixels this is 740,
    // and the field list may take half of that, 370.
    const int limit = available_screen_size()->height() - 60;
    // The window is never taller than the target unless its content needs more (the
    // chips of new fields widen the bars too).
    const auto fitted = [&](int target) { return std::max(target, w->minimumSizeHint().height()); };
    QScrollArea* list = field_list(form);
    EXPECT_FALSE(list->isVisible());

    w.add_custom_field();
    QApplication::processEvents();
    EXPECT_TRUE(list->isVisible());
    const int one_row = test::parts(form).fields->rows_height();
    EXPECT_EQ(list->maximumHeight(), one_row);
    // Below the limit the window grows by exactly the height of the rows, so the other parts of
    // the form keep their space.
    EXPECT_EQ(w->height(), fitted(std::min(base + one_row, limit)));

    // Enough rows to pass half the screen: the rows scroll, the window stops at the limit.
    for (int i = 0; i < 40; ++i) w.add_iterator_field();
    QApplication::processEvents();
    EXPECT_EQ(list->maximumHeight(), limit / 2);
    // The rows need more height than the list has, so they can only be reached by scrolling.
    EXPECT_GT(test::parts(form).fields->rows_height(), list->height());
    EXPECT_EQ(w->height(), fitted(limit));

    test::parts(form).fields->remove_all_fields();
    QApplication::processEvents();
    // Compared with the plain base height: once the fields are gone their chips no longer raise
    // the minimum, and the window must shrink all the way back.
    EXPECT_EQ(w->height(), base);
    EXPECT_FALSE(list->isVisible());
    // A hidden list with a maximum of zero takes no height from the form.
    EXPECT_EQ(list->maximumHeight(), 0);
}

TEST_F(Presets, FieldAndPresetControlsHaveAccessibleNames)
{
    MainWindowDriver w(address());
    w.add_custom_field();
    w.add_iterator_field();
    QApplication::processEvents();
    // Asks Qt's accessibility layer for the name, as assistive software does. A widget without an
    // interface gives an empty name and so fails the check below.
    const auto name_of = [](QWidget* widget) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        return a ? a->text(QAccessible::Name) : QString();
    };
    for (QWidget* widget :
         {static_cast<QWidget*>(test::parts(w.form()).fields), static_cast<QWidget*>(w.presets().parentWidget())}) {
        // findChildren goes through all levels, so controls in nested rows are checked, and a
        // control added later is covered without a change here. Check boxes count as
        // QAbstractButton.
        for (QWidget* control : widget->findChildren<QWidget*>()) {
            if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control)
                && !qobject_cast<QComboBox*>(control))
                continue;
            EXPECT_FALSE(name_of(control).trimmed().isEmpty()) << control->metaObject()->className();
        }
    }
    // These ids follow from the order in which the fields were added above, and the default labels
    // "Custom 1" and "Iter 2" in the expected names carry the same numbers.
    const test::CustomRow c = test::custom_row(w.form(), "custom_1");
    const test::IteratorRow i = test::iterator_row(w.form(), "iter_2");
    // Names of row parts start with or contain the field's label, so that the same control in two
    // rows can be told apart by ear. Buttons with a caption are expected to be named exactly like
    // it, blanks included.
    const std::vector<std::pair<QWidget*, const char*>> expected = {
        {test::button_with_text(w.form(), QStringLiteral("+  Custom field")), "+  Custom field"},
        {test::button_with_text(w.form(), QStringLiteral("+  Iterator")), "+  Iterator"},
        {c->delete_btn, "Delete Custom 1"}, {c->name_input, "Custom 1 name"}, {c->value_input, "Custom 1 value"},
        {i->delete_btn, "Delete Iter 2"}, {i->name_input, "Iter 2 name"}, {i->prefix_input, "Iter 2 prefix"},
        {i->format_combo, "Iter 2 format"}, {i->start_input, "Iter 2 start"}, {i->reset_check, "Iter 2 Reset/Track"},
        {w.presets().preset_combo, "Preset"}, {w.presets().load_btn, "Load"}, {w.presets().save_btn, "Save"},
        {w.presets().delete_btn, "Delete"}, {w.presets().export_btn, "Export"}, {w.presets().import_btn, "Import"},
    };
    // Drop-downs tell their current item as their name on this platform; the name set is what a
    // label relation carries.
    for (const auto& [widget, name] : expected) EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(name)) << name;

    // A renamed field renames its row's parts.
    c->name_input->setText(QStringLiteral("Reel"));
    // The text was set by the program, not typed, so the names must follow changes that QLineEdit
    // does not report as edits by the user.
    EXPECT_EQ(c->value_input->accessibleName(), QStringLiteral("Reel value"));
    EXPECT_EQ(c->delete_btn->accessibleName(), QStringLiteral("Delete Reel"));
}
