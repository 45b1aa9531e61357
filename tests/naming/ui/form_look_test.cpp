// The naming form as drawn under the application look: inputs of an inactive
// element read as disabled, tinted groups show through their labels, and the
// group row keeps its place and sizes whatever the clip type.
#include "naming/element_registry.h"
#include "naming/ui/naming_bar.h"
#include "naming/ui/naming_convention_builder.h"
#include "naming/ui/naming_form.h"
#include "testlib/main_window_driver.h"
#include "testlib/naming_form_parts.h"
#include "ui/auto_width_combo_box.h"
#include "ui/look.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace mql;

namespace {

// The form in a window as wide as the main window's left panel.
struct FormWindow {
    ElementRegistry registry;
    QWidget window;
    NamingForm* form;
    FormWindow()
    {
        apply_look(*qApp);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 10, 20);
        form = new NamingForm(registry, &window, &window);
        layout->addWidget(form);
        layout->addStretch(1);
        window.setFixedWidth(590);
        form->finish_setup();
        window.show();
        settle();
    }
    void settle()
    {
        QApplication::processEvents();
        window.layout()->activate();
        QApplication::processEvents();
    }
};

// The lightest pixel of `w` as shown in its window.
int lightest(QWidget* w)
{
    QWidget* window = w->window();
    const QImage img = window->grab(QRect(w->mapTo(window, QPoint(0, 0)), w->size())).toImage();
    int best = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) best = std::max(best, img.pixelColor(x, y).lightness());
    return best;
}

} // namespace

TEST(NamingFormLook, InputsOfAnInactiveElementReadAsDisabled)
{
    FormWindow f;
    NamingForm& form = *f.form;
    const test::NamingFormParts p(form);
    // Text #d4d4d4 when usable; #555 (check box) and #666 (button) when not.
    EXPECT_GE(lightest(p.today_check), 0xc8);
    EXPECT_FALSE(p.date_btn->isEnabled());
    EXPECT_LE(lightest(p.date_btn), 0x66);
    p.today_check->setChecked(false);
    f.settle();
    EXPECT_GE(lightest(p.date_btn), 0xc8);

    ASSERT_TRUE(test::drop_on_bar(p.inactive_bar, QStringLiteral("date"), QPoint(5, 5)));
    f.settle();
    for (const bool highlighted : {false, true}) {
        SCOPED_TRACE(highlighted ? "highlighted" : "plain");
        form.set_highlight(highlighted ? std::optional<std::string>("date") : std::nullopt);
        f.settle();
        EXPECT_FALSE(p.today_check->isEnabled());
        EXPECT_LE(lightest(p.today_check), 0x55);
        EXPECT_FALSE(p.date_btn->isEnabled());
        EXPECT_LE(lightest(p.date_btn), 0x66);
    }
}

TEST(NamingFormLook, TintedGroupsShowThroughTheirLabels)
{
    FormWindow f;
    NamingForm& form = *f.form;
    const test::NamingFormParts p(form);
    p.clip_type_combo->setCurrentText(QStringLiteral("S_Ep"));
    form.set_highlight(std::string("clip_type"));
    f.settle();
    QImage img = p.clip_type_group->grab().toImage();
    // The tint, seen between a label and its field.
    const QColor tint = img.pixelColor(p.season_input->x() - 2, p.season_input->geometry().center().y());
    EXPECT_NE(tint, QColor(QStringLiteral("#1e1e1e")));
    for (QLabel* label : {p.season_label, p.reel_order_label})
        EXPECT_EQ(img.pixelColor(label->geometry().topLeft() + QPoint(1, 1)), tint) << label->text().toStdString();

    form.set_highlight(std::string("date"));
    f.settle();
    img = p.date_group->grab().toImage();
    const QRect combo = p.date_format_combo->geometry();
    const QColor date_tint = img.pixelColor(combo.center().x(), combo.bottom() + 2);
    EXPECT_NE(date_tint, QColor(QStringLiteral("#1e1e1e")));
    const QRect today = p.today_check->geometry();
    EXPECT_EQ(img.pixelColor(today.right() - 2, today.center().y()), date_tint);
}

TEST(NamingFormLook, ClipTypeChangesMoveNothingAndFieldsShowTheirPlaceholders)
{
    FormWindow f;
    NamingForm& form = *f.form;
    const test::NamingFormParts p(form);
    const auto layout_of = [&] {
        std::vector<QRect> rects;
        for (QWidget* w : std::vector<QWidget*>{p.date_group, p.clip_type_group, p.language_group, p.technical_group,
                                                p.naming_group, p.language_input})
            rects.push_back(QRect(w->mapTo(&f.window, QPoint(0, 0)), w->size()));
        return rects;
    };
    const std::vector<QRect> start = layout_of();
    for (const char* type : {"S_Ep", "Reels", "LP", "S_Ep"}) {
        SCOPED_TRACE(type);
        p.clip_type_combo->setCurrentText(QString::fromLatin1(type));
        f.settle();
        EXPECT_EQ(layout_of(), start);
    }

    // Shown (S_Ep): both fields start at one x and show their whole placeholders.
    EXPECT_FALSE(p.reel_order_input->isHidden());
    EXPECT_EQ(p.season_input->x(), p.reel_order_input->x());
    for (QLineEdit* edit : {p.reel_order_input, p.language_input}) {
        SCOPED_TRACE(edit->placeholderText().toStdString());
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit);
        const QRect text_area = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
        // The line edit keeps 2 pixels clear either side of its text.
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->placeholderText()), text_area.width() - 4);
    }
}

TEST(NamingFormLook, ALongSampleNameWrapsInsteadOfWideningTheWindow)
{
    // The window is not held to its width here, so nothing but the sample line
    // decides whether it must grow.
    ElementRegistry registry;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* form = new NamingForm(registry, &window, &window);
    layout->addWidget(form);
    form->finish_setup();
    window.show();
    QApplication::processEvents();
    const test::NamingFormParts p(*form);
    const int narrowest = window.minimumSizeHint().width();

    // A project name of 300 characters without a space: the sample line has no word
    // boundary to wrap at within it.
    const QString project(300, QLatin1Char('X'));
    p.project_input->setText(project);
    QApplication::processEvents();
    EXPECT_TRUE(p.sample_label->text().contains(project));
    EXPECT_EQ(window.minimumSizeHint().width(), narrowest);
    window.layout()->activate();
    EXPECT_LE(p.sample_label->width(), window.width());
    const int line = p.sample_label->fontMetrics().height();
    EXPECT_GE(p.sample_label->height(), 3 * line);
    // The window grew for the lines: nothing above the line was squeezed for them.
    QApplication::processEvents();
    EXPECT_GE(p.sample_label->height(), p.sample_label->heightForWidth(p.sample_label->width()));
    for (NamingBar* bar : {p.active_bar, p.inactive_bar}) EXPECT_GE(bar->height(), bar->minimumHeight());
    EXPECT_GE(window.height(), window.minimumSizeHint().height());

    // What the line shows is the whole name, on as many lines as it takes.
    const QImage shown = p.sample_label->grab().toImage();
    int inked_rows = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, y).blue() > 150 && shown.pixelColor(x, y).red() < 150) {
                ++inked_rows;
                break;
            }
    EXPECT_GE(inked_rows, 2 * line);
}

TEST(NamingFormLook, ABarShowsAtMostFiveLinesOfChipsAndScrollsBeyond)
{
    FormWindow f;
    const test::NamingFormParts p(*f.form);
    const auto shown_height = [](NamingBar* bar) { return bar->parentWidget()->height(); };
    const int one_line = shown_height(p.inactive_bar);

    // 120 parked fields: far more than five lines of chips.
    PresetRecord r;
    r.active = {"track", "date"};
    for (int i = 1; i <= 120; ++i) {
        const std::string id = "custom_" + std::to_string(i);
        r.custom.insert_or_assign(id, CustomFieldEntry{"Field " + std::to_string(i), "#336699", ""});
        r.inactive.push_back(id);
    }
    f.form->apply_preset(r);
    f.settle();
    EXPECT_EQ(p.inactive_bar->chip_ids().size(), 120u);
    EXPECT_EQ(shown_height(p.inactive_bar), p.inactive_bar->height_for_lines(5));
    EXPECT_GT(p.inactive_bar->height(), shown_height(p.inactive_bar));
    // A bar with one line of chips shows just that line.
    EXPECT_EQ(shown_height(p.active_bar), one_line);

    // Parked again, the bar shrinks back to what its chips need.
    r.inactive.resize(3);
    f.form->apply_preset(r);
    f.settle();
    EXPECT_EQ(shown_height(p.inactive_bar), p.inactive_bar->minimumHeight());
    EXPECT_EQ(p.inactive_bar->height(), shown_height(p.inactive_bar));
}
