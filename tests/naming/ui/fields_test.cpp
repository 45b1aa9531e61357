// Custom fields and iterators in the naming form: ids, rows, chips, renaming,
// removal, the names they give, and a preset's fields replacing them.
#include "naming/element_registry.h"
#include "naming/ui/field_rows.h"
#include "naming/ui/fields_section.h"
#include "naming/ui/naming_bar.h"
#include "naming/ui/naming_convention_builder.h"
#include "naming/ui/naming_form.h"
#include "naming/ui/preset_row.h"
#include "naming/ui/preview_panel.h"
#include "testlib/naming_form_parts.h"
#include "ui/auto_width_combo_box.h"
#include "ui/naming_chip.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace mql;

namespace {

// A naming form in a window of its own, fields coloured from a fixed seed.
struct Form {
    QWidget window;
    ElementRegistry registry;
    NamingForm* form;
    FieldsSection& fields;

    Form() : form(new NamingForm(registry, &window, &window)), fields(*test::parts(*form).fields)
    {
        fields.colours().seed(1);
        form->finish_setup();
    }
    NamingBar* active() const { return test::parts(*form).active_bar; }
    NamingBar* inactive() const { return test::parts(*form).inactive_bar; }
    std::vector<std::string> field_ids() const
    {
        std::vector<std::string> ids;
        for (const auto& [id, entry] : fields.custom_entries()) ids.push_back(id);
        for (const auto& [id, entry] : fields.iterator_entries()) ids.push_back(id);
        return ids;
    }
    QString sample() const { return test::parts(*form).sample_label->text(); }
};

// The colour a widget paints at `at`, inside its border.
QColor painted(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }
// The delete button's face, held down.
QColor pressed_face(QPushButton* button)
{
    button->setDown(true);
    const QColor face = painted(button, QPoint(4, button->height() / 2));
    button->setDown(false);
    return face;
}
// A line edit's background, right of its text.
QColor input_background(QLineEdit* edit)
{
    const QImage image = edit->grab().toImage();
    return image.pixelColor(image.width() - 5, image.height() / 2);
}

PresetRecord record_with(const std::vector<std::string>& ids)
{
    PresetRecord r;
    for (const std::string& id : ids) {
        if (id.starts_with("custom_"))
            r.custom.insert_or_assign(id, CustomFieldEntry{"L " + id, "#123456", "v"});
        else
            r.iterators.insert_or_assign(id, IteratorFieldEntry{"L " + id, "#654321", {}});
        r.active.push_back(id);
    }
    return r;
}

} // namespace

TEST(Fields, IdsAcrossAddsDeletesAndPresetLoads)
{
    // Steps: "+c" / "+i" add a field (its id is recorded), "-<id>" deletes one,
    // "load a,b" replaces every field with a preset's fields a and b.
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::vector<std::string> added;  // ids the adds got, in order
        std::vector<std::string> after;  // the fields at the end in creation order, custom before iterators
    };
    const Case cases[] = {
        {"one running number for both kinds", {"+c", "+i", "-custom_1", "+c"}, {"custom_1", "iter_2", "custom_3"},
         {"custom_3", "iter_2"}},
        {"a deleted id is never given out again", {"+i", "-iter_1", "+i", "-iter_2", "+c"},
         {"iter_1", "iter_2", "custom_3"}, {"custom_3"}},
        {"a loaded custom_5 is skipped when the count reaches it", {"load custom_5", "+c", "+c", "+c", "+c"},
         {"custom_2", "custom_3", "custom_4", "custom_6"}, {"custom_5", "custom_2", "custom_3", "custom_4", "custom_6"}},
        {"loaded fields raise the count", {"+c", "+i", "load custom_1,custom_2,iter_3", "+i"}, {"custom_1", "iter_2", "iter_6"},
         {"custom_1", "custom_2", "iter_3", "iter_6"}},
        {"a loaded iterator id is skipped too", {"load iter_2", "+i", "+c"}, {"iter_3", "custom_4"}, {"custom_4", "iter_2", "iter_3"}},
        {"a load clears what was there, even with no fields", {"+c", "+i", "load", "+c"}, {"custom_1", "iter_2", "custom_3"},
         {"custom_3"}},
        {"an id a later load brings back is free again", {"+c", "load custom_1", "+c"}, {"custom_1", "custom_3"},
         {"custom_1", "custom_3"}},
    };
    for (const Case& c : cases) {
        Form f;
        std::vector<std::string> added;
        for (const std::string& step : c.steps) {
            if (step == "+c") {
                added.push_back(f.fields.add_custom_field());
            } else if (step == "+i") {
                added.push_back(f.fields.add_iterator_field());
            } else if (step.starts_with("-")) {
                f.fields.remove_custom_field(step.substr(1));
                f.fields.remove_iterator_field(step.substr(1));
            } else {
                std::vector<std::string> ids;
                const QString list = QString::fromStdString(step.substr(4)).trimmed();
                for (const QString& id : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) ids.push_back(id.toStdString());
                f.form->apply_preset(record_with(ids));
            }
        }
        EXPECT_EQ(added, c.added) << c.name;
        std::vector<std::string> after = f.field_ids();
        EXPECT_EQ(after, c.after) << c.name;
        // Every field is a registry entry and an element of the builder, and nothing else is.
        std::vector<std::string> registered;
        for (const auto& [id, def] : f.registry.defs())
            if (!is_builtin_element(id)) registered.push_back(id);
        std::sort(registered.begin(), registered.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(registered, after) << c.name;
        EXPECT_EQ(f.registry.ids().size(), BUILTIN_ELEMENT_IDS.size() + after.size()) << c.name;
    }
}

TEST(Fields, CustomFieldRowChipRenameAndRemoval)
{
    Form f;
    QSignalSpy changes(f.form, &NamingForm::settings_changed);
    QTest::mouseClick(test::add_custom_button(f.fields), Qt::LeftButton);
    ASSERT_EQ(f.fields.custom_entries().size(), 1u);
    const test::CustomRow row = test::custom_row(f.fields, "custom_1");
    EXPECT_GE(changes.count(), 1);

    // Registry, chip at the end of the active bar, row texts.
    FieldColourSource same_seed(1);
    EXPECT_EQ(f.registry.label("custom_1"), QStringLiteral("Custom 1"));
    EXPECT_EQ(f.registry.colour("custom_1").toStdString(), same_seed.next(FieldKind::Custom));
    EXPECT_EQ(f.active()->chip_ids().back(), "custom_1");
    EXPECT_EQ(row->name_input->text(), QStringLiteral("Custom 1"));
    EXPECT_EQ(row->name_input->toolTip(), QStringLiteral("Click to rename this field"));
    EXPECT_EQ(row->value_input->placeholderText(), QStringLiteral("Value for custom field 1"));
    EXPECT_EQ(row->value_input->toolTip(), QStringLiteral("Fixed text value inserted at this position in the clip name"));
    EXPECT_EQ(row->delete_btn->text(), QStringLiteral("✕"));
    EXPECT_EQ(pressed_face(row->delete_btn), QColor(QStringLiteral("#1a0a0a")));
    EXPECT_EQ(input_background(row->value_input), QColor(QStringLiteral("#2d2d2d")));

    // The value reaches the sample name; the name never does, an empty one shows the id.
    row->value_input->setText(QStringLiteral("DX"));
    EXPECT_TRUE(f.sample().endsWith(QStringLiteral("_DX"))) << f.sample().toStdString();
    row->name_input->setText(QStringLiteral("Dialogue stem"));
    NamingChip* chip = f.active()->chips().back();
    EXPECT_EQ(chip->label(), QStringLiteral("Dialogue stem"));
    EXPECT_EQ(chip->width(), NamingChip::width_for_label(13));
    EXPECT_FALSE(f.sample().contains(QStringLiteral("Dialogue")));
    row->name_input->clear();
    EXPECT_EQ(f.active()->chips().back()->label(), QStringLiteral("custom_1"));

    // Highlighting the element lights the row's inputs in its colour at 0.8.
    f.form->on_chip_clicked(QStringLiteral("custom_1"));
    EXPECT_TRUE(row->value_input->styleSheet().contains(f.registry.rgba("custom_1", 0.8)));
    EXPECT_TRUE(row->name_input->styleSheet().contains(QStringLiteral("border: 1px solid transparent")));
    // Unlit again, the inputs show the list's look.
    f.form->on_chip_clicked(QStringLiteral("custom_1"));
    EXPECT_EQ(input_background(row->value_input), QColor(QStringLiteral("#2d2d2d")));

    // Parked on the inactive bar the row stays and the value leaves the names.
    f.inactive()->add_chip("custom_1");
    f.active()->remove_chip("custom_1");
    EXPECT_FALSE(f.sample().contains(QStringLiteral("DX")));
    EXPECT_TRUE(f.fields.custom_entries().contains("custom_1"));

    // The delete button removes it from the bar that holds it, the registry and the form.
    QTest::mouseClick(row->delete_btn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(f.fields.custom_entries().contains("custom_1"));
    EXPECT_FALSE(f.inactive()->contains("custom_1"));
    EXPECT_FALSE(f.registry.known("custom_1"));
    EXPECT_EQ(f.fields.field_count(), 0);
    EXPECT_FALSE(f.fields.findChild<QScrollArea*>(QStringLiteral("field_list"))->isVisibleTo(f.form));
    EXPECT_FALSE(f.form->highlighted_element().has_value());
}

TEST(Fields, IteratorRowDefaultsAndSettings)
{
    Form f;
    QTest::mouseClick(test::add_iterator_button(f.fields), Qt::LeftButton);
    const test::IteratorRow row = test::iterator_row(f.fields, "iter_1");
    EXPECT_EQ(f.registry.label("iter_1"), QStringLiteral("Iter 1"));
    FieldColourSource same_seed(1);
    EXPECT_EQ(f.registry.colour("iter_1").toStdString(), same_seed.next(FieldKind::Iterator));
    EXPECT_EQ(row->prefix_input->text(), QString());
    EXPECT_EQ(row->prefix_input->placeholderText(), QStringLiteral("Prefix/Suffix"));
    EXPECT_EQ(row->format_combo->currentText(), QStringLiteral("1"));
    EXPECT_EQ(row->format_combo->count(), 5);
    EXPECT_EQ(row->start_input->text(), QStringLiteral("1"));
    EXPECT_TRUE(row->reset_check->isChecked());
    EXPECT_EQ(row->reset_check->toolTip(), QStringLiteral("Checked: restart counter on each new track\n"
                                                          "Unchecked: count continuously across all tracks"));

    // Every setting is a settings change and reaches the sample name (track "TrackName", clip 1).
    QSignalSpy changes(f.form, &NamingForm::settings_changed);
    row->prefix_input->setText(QStringLiteral("T"));
    row->format_combo->setCurrentText(QStringLiteral("001"));
    row->start_input->setText(QStringLiteral("5"));
    row->reset_check->setChecked(false);
    EXPECT_EQ(changes.count(), 4);
    EXPECT_TRUE(f.sample().endsWith(QStringLiteral("_T005"))) << f.sample().toStdString();

    // A preset's format outside the list falls back to the first item.
    FieldsSection::IteratorArgs args;
    args.format = "0001";
    const std::string id = f.fields.add_iterator_field(args);
    EXPECT_EQ(test::iterator_row(f.fields, id)->format_combo->currentText(), QStringLiteral("1"));

    // Highlight: the inputs take the colour, "Type" and "From" only lighten their text.
    f.form->on_chip_clicked(QStringLiteral("iter_1"));
    EXPECT_TRUE(row->prefix_input->styleSheet().contains(f.registry.rgba("iter_1", 0.8)));
    EXPECT_TRUE(row->format_combo->styleSheet().contains(f.registry.rgba("iter_1", 0.8)));
    EXPECT_TRUE(row->type_label->styleSheet().contains(QStringLiteral("#a0a0a0")));
    EXPECT_FALSE(row->reset_check->styleSheet().contains(QStringLiteral("rgba")));
    f.form->on_chip_clicked(QStringLiteral("iter_1"));
    row->from_label->ensurePolished();
    EXPECT_EQ(row->from_label->palette().color(QPalette::WindowText), QColor(QStringLiteral("#606060")));
    EXPECT_EQ(input_background(row->prefix_input), QColor(QStringLiteral("#2d2d2d")));
}

TEST(Fields, IteratorsAndCustomFieldsInComposedNames)
{
    // Two tracks of 2 and 3 clips; the names of all five clips in preview order.
    struct Case {
        const char* name;
        const char* prefix;
        const char* format;
        const char* start;
        bool per_track;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"T001 from 5, per track", "T", "001", "5", true, {"T005", "T006", "T005", "T006", "T007"}},
        {"T001 from 5, across tracks", "T", "001", "5", false, {"T005", "T006", "T007", "T008", "T009"}},
        {"letters from 3, per track", "", "A", "3", true, {"C", "D", "C", "D", "E"}},
        {"lower-case letters across tracks", "", "a", "25", false, {"y", "z", "aa", "ab", "ac"}},
        {"01 from 0, across tracks", "", "01", "0", false, {"00", "01", "02", "03", "04"}},
        {"a letter start counts as 1", "x", "1", "C", true, {"x1", "x2", "x1", "x2", "x3"}},
    };
    ClipData clips;
    clips["Dialog"] = {{"a", "a", 0, 1}, {"b", "b", 1, 2}};
    clips["Music"] = {{"c", "c", 0, 1}, {"d", "d", 1, 2}, {"e", "e", 2, 3}};
    for (const Case& c : cases) {
        Form f;
        FieldsSection::IteratorArgs args;
        args.prefix = c.prefix;
        args.format = c.format;
        args.start = c.start;
        args.per_track = c.per_track;
        const std::string iter = f.fields.add_iterator_field(args);
        // Only the iterator is active.
        for (const std::string& id : f.form->naming_inputs().active_elements)
            if (id != iter) f.active()->remove_chip(id);
        PreviewPanel panel(f.registry);
        panel.build_rows(clips, f.form->naming_inputs());
        std::vector<std::string> names;
        for (const RenameRow& r : panel.rename_rows()) names.push_back(r.new_name);
        EXPECT_EQ(names, c.names) << c.name;
    }

    // A custom field with an empty value adds nothing, not even a separator.
    Form f;
    const std::string custom = f.fields.add_custom_field();
    FieldsSection::IteratorArgs args;
    args.prefix = "T";
    args.format = "001";
    args.start = "5";
    args.per_track = false;
    const std::string iter = f.fields.add_iterator_field(args);
    for (const std::string& id : f.form->naming_inputs().active_elements)
        if (id != "track") f.active()->remove_chip(id);
    f.active()->add_chip(custom, 0);
    f.active()->add_chip(iter);
    PreviewPanel panel(f.registry);
    panel.build_rows(clips, f.form->naming_inputs());
    std::vector<std::string> names;
    for (const RenameRow& r : panel.rename_rows()) names.push_back(r.new_name);
    EXPECT_EQ(names, (std::vector<std::string>{"Dialog_T005", "Dialog_T006", "Music_T007", "Music_T008", "Music_T009"}));
    test::custom_row(f.fields, custom)->value_input->setText(QStringLiteral("FINAL"));
    panel.build_rows(clips, f.form->naming_inputs());
    EXPECT_EQ(panel.rename_rows().front().new_name, "FINAL_Dialog_T005");
}

TEST(Fields, PresetFieldsReplaceTheLayout)
{
    Form f;
    f.window.show();
    f.fields.add_custom_field();
    f.fields.add_iterator_field();
    f.form->on_chip_clicked(QStringLiteral("custom_1"));

    PresetRecord r;
    r.active = {"iter_4", "track", "custom_9", "ghost", "track", "date"};
    r.inactive = {"custom_3", "date", "project"};
    r.custom.insert_or_assign("custom_3", CustomFieldEntry{"Stem", "#00ff00", "DX"});
    r.custom.insert_or_assign("custom_7", CustomFieldEntry{"Bad colour", "red", ""});
    r.iterators.insert_or_assign("iter_4", IteratorFieldEntry{"Take", "#0000ff", IteratorSettings{"T", "01", "3", false}});
    QSignalSpy changes(f.form, &NamingForm::settings_changed);
    f.form->apply_preset(r);
    EXPECT_GE(changes.count(), 1);

    // The hand-made fields are gone; the preset's are there with their labels and colours.
    EXPECT_EQ(f.field_ids(), (std::vector<std::string>{"custom_3", "custom_7", "iter_4"}));
    EXPECT_EQ(f.registry.label("custom_3"), QStringLiteral("Stem"));
    EXPECT_EQ(f.registry.colour("custom_3"), QStringLiteral("#00ff00"));
    EXPECT_EQ(f.registry.colour("iter_4"), QStringLiteral("#0000ff"));
    const QString replaced = f.registry.colour("custom_7");
    EXPECT_NE(replaced, QStringLiteral("red"));
    EXPECT_TRUE(is_hex_colour(replaced.toStdString()));
    const test::IteratorRow it = test::iterator_row(f.fields, "iter_4");
    EXPECT_EQ(it->prefix_input->text(), QStringLiteral("T"));
    EXPECT_EQ(it->format_combo->currentText(), QStringLiteral("01"));
    EXPECT_EQ(it->start_input->text(), QStringLiteral("3"));
    EXPECT_FALSE(it->reset_check->isChecked());

    // Registered ids only, each in one bar, the first place it is named; custom_7 is in neither.
    EXPECT_EQ(f.active()->chip_ids(), (std::vector<std::string>{"iter_4", "track", "date"}));
    EXPECT_EQ(f.inactive()->chip_ids(), (std::vector<std::string>{"custom_3", "project"}));
    EXPECT_EQ(f.sample(), QStringLiteral("Preview: T03_TrackName_") + QDate::currentDate().toString(QStringLiteral("yyMMdd")));

    // Rows a preset brought in: no tooltips or placeholder, no pressed look, highlight at 0.5.
    const test::CustomRow row = test::custom_row(f.fields, "custom_3");
    EXPECT_EQ(row->value_input->text(), QStringLiteral("DX"));
    EXPECT_TRUE(row->name_input->toolTip().isEmpty());
    EXPECT_TRUE(row->value_input->toolTip().isEmpty());
    EXPECT_TRUE(row->value_input->placeholderText().isEmpty());
    EXPECT_EQ(pressed_face(row->delete_btn), QColor(QStringLiteral("#3a1a1a")));
    f.form->on_chip_clicked(QStringLiteral("custom_3"));
    EXPECT_TRUE(row->value_input->styleSheet().contains(QStringLiteral("rgba(0,255,0,0.5)")));
    EXPECT_TRUE(it->name_input->toolTip() == QStringLiteral("Click to rename"));
    f.form->on_chip_clicked(QStringLiteral("iter_4"));
    EXPECT_TRUE(it->prefix_input->styleSheet().contains(QStringLiteral("rgba(0,0,255,0.8)")));

    // The field list and the bars fill while hidden: afterwards every row and chip shows.
    EXPECT_TRUE(f.fields.findChild<QScrollArea*>(QStringLiteral("field_list"))->isVisible());
    for (const auto& [id, e] : f.fields.custom_entries())
        EXPECT_TRUE(test::custom_row(f.fields, id).widget->isVisible()) << id;
    for (const auto& [id, e] : f.fields.iterator_entries())
        EXPECT_TRUE(test::iterator_row(f.fields, id).widget->isVisible()) << id;
    for (NamingBar* bar : {f.active(), f.inactive()}) {
        EXPECT_TRUE(bar->isVisible());
        for (NamingChip* chip : bar->chips()) EXPECT_TRUE(chip->isVisible()) << chip->element_id();
    }
}

TEST(Fields, APresetsRowsAreBuiltInViewThenWhileIdle)
{
    // Many fields: 30 custom fields with values, then 30 iterators with settings,
    // one of them with a format outside the list.
    PresetRecord r;
    for (int i = 1; i <= 60; ++i) {
        const std::string n = std::to_string(i);
        if (i <= 30) {
            r.custom.insert_or_assign("custom_" + n, CustomFieldEntry{"C" + n, "#123456", "V" + n});
            r.active.push_back("custom_" + n);
        } else {
            const IteratorSettings settings{"P" + n, i == 31 ? "0001" : "001", n, i % 2 == 0};
            r.iterators.insert_or_assign("iter_" + n, IteratorFieldEntry{"I" + n, "#654321", settings});
            r.active.push_back("iter_" + n);
        }
    }
    const auto loaded = [&r] {
        auto f = std::make_unique<Form>();
        f->window.resize(600, 700);
        f->window.show();
        QApplication::processEvents();
        f->form->apply_preset(r);
        return f;
    };
    const auto list_area = [](Form& f) { return f.fields.findChild<QScrollArea*>(QStringLiteral("field_list")); };

    {
        std::unique_ptr<Form> f = loaded();
        // Only the rows in view exist yet; the rest are gaps of a row's height.
        EXPECT_GT(f->fields.rows_waiting(), 0);
        EXPECT_EQ(f->fields.field_count(), 60);
        EXPECT_EQ(f->fields.rows_waiting() + f->fields.findChildren<CustomFieldRow*>().size() +
                      f->fields.findChildren<IteratorFieldRow*>().size(),
                  60);

        // What a waiting field holds is what the form reads and saves; a format outside
        // the list reads as the first of it, as its row will show it.
        const NamingInputs in = f->form->naming_inputs();
        EXPECT_EQ(in.custom_values.at("custom_30"), "V30");
        EXPECT_EQ(in.iterators.at("iter_60"), (IteratorSettings{"P60", "001", "60", true}));
        EXPECT_EQ(in.iterators.at("iter_31").format, "1");
        const PresetRecord saved = f->form->preset_record();
        EXPECT_EQ(saved.custom.at("custom_29").value, "V29");
        EXPECT_EQ(saved.iterators.at("iter_59").settings, (IteratorSettings{"P59", "001", "59", false}));

        // A waiting field can go, and one lit while waiting shows lit once its row is built.
        f->fields.remove_custom_field("custom_30");
        f->form->on_chip_clicked(QStringLiteral("iter_50"));
        // The gaps are as tall as the rows: the list does not jump as they are built.
        const int height_waiting = f->fields.rows_height();

        // While the window is idle every row is built, in list order, each where its gap was.
        for (int i = 0; i < 500 && f->fields.rows_waiting() > 0; ++i) QTest::qWait(5);
        ASSERT_EQ(f->fields.rows_waiting(), 0);
        QApplication::processEvents();
        std::vector<const QWidget*> rows;
        for (const std::string& id : f->field_ids())
            rows.push_back(id.starts_with("custom_") ? static_cast<QWidget*>(test::custom_row(f->fields, id).widget)
                                                     : test::iterator_row(f->fields, id).widget);
        ASSERT_EQ(rows.size(), 59u);
        EXPECT_EQ(f->fields.rows_height(), height_waiting);
        EXPECT_EQ(height_waiting, 59 * FIELD_ROW_HEIGHT + 58 * 4);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(rows[i]->isVisible()) << i;
            EXPECT_EQ(rows[i]->y(), static_cast<int>(i) * (FIELD_ROW_HEIGHT + 4)) << i;
            EXPECT_EQ(rows[i]->height(), FIELD_ROW_HEIGHT) << i;
        }
        EXPECT_FALSE(test::custom_row(f->fields, "custom_30"));
        EXPECT_EQ(test::custom_row(f->fields, "custom_29")->value_input->text(), QStringLiteral("V29"));
        EXPECT_EQ(test::iterator_row(f->fields, "iter_31")->format_combo->currentText(), QStringLiteral("1"));
        EXPECT_TRUE(test::iterator_row(f->fields, "iter_50")->prefix_input->styleSheet().contains(
            f->registry.rgba("iter_50", 0.8)));
    }
    {
        // Scrolled to the bottom before the window was idle: every row up to it is built.
        std::unique_ptr<Form> f = loaded();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar* bar = list_area(*f)->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        ASSERT_GT(f->fields.rows_waiting(), 0);
        bar->setValue(bar->maximum());
        EXPECT_EQ(f->fields.rows_waiting(), 0);
    }
    {
        // The wheel over an iterator's format box goes on to the list (scrolling it)
        // and keeps the format, unless the box has focus.
        std::unique_ptr<Form> f = loaded();
        AutoWidthComboBox* format = test::iterator_row(f->fields, "iter_31")->format_combo;
        const auto wheel_down = [format] {
            const QPointF at(format->width() / 2.0, format->height() / 2.0);
            QWheelEvent event(at, format->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(format, &event);
            return event.isAccepted();
        };
        EXPECT_FALSE(wheel_down());
        EXPECT_EQ(format->currentText(), QStringLiteral("1"));
        format->setFocus();
        EXPECT_TRUE(wheel_down());
        EXPECT_EQ(format->currentText(), QStringLiteral("01"));
    }
    {
        // A field added while rows wait gets its row after all of them.
        std::unique_ptr<Form> f = loaded();
        ASSERT_GT(f->fields.rows_waiting(), 0);
        const std::string id = f->fields.add_custom_field();
        EXPECT_EQ(f->fields.rows_waiting(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(test::custom_row(f->fields, id).widget->y(), 60 * (FIELD_ROW_HEIGHT + 4));
        EXPECT_EQ(f->field_ids()[30], id);
    }
}
