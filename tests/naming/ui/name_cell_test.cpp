// The editable, coloured new-name cell of a preview row.
#include "naming/element_registry.h"
#include "naming/ui/colored_name_widget.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace mql;

TEST(ColoredNameWidget, JoinsNonEmptyValuesAndHighlightsOneElement)
{
    ElementRegistry registry;
    ColoredNameWidget cell({{"date", "260131"}, {"language", ""}, {"track", "Dialog"}}, registry);
    EXPECT_EQ(cell.text(), QStringLiteral("260131_Dialog"));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(cell.segment_background(i).has_value());
    cell.set_highlighted_element(std::string("track"));
    EXPECT_FALSE(cell.segment_background(0).has_value());
    ASSERT_TRUE(cell.segment_background(2).has_value());
    EXPECT_EQ(cell.segment_background(2)->name(), QStringLiteral("#35594d"));
    cell.set_highlighted_element(std::nullopt);
    EXPECT_FALSE(cell.segment_background(2).has_value());
}

TEST(ColoredNameWidget, SegmentColourComesFromTheRegistry)
{
    ElementRegistry registry;
    ASSERT_TRUE(registry.add("iter_1", "Iter 1", "#102030"));
    ColoredNameWidget cell({{"iter_1", "T001"}, {"custom_9", "X"}}, registry);
    cell.set_highlighted_element(std::string("iter_1"));
    ASSERT_TRUE(cell.segment_background(0).has_value());
    EXPECT_EQ(cell.segment_background(0)->name(), QStringLiteral("#102030"));
    // An id the registry does not hold gets the fallback colour.
    cell.set_highlighted_element(std::string("custom_9"));
    EXPECT_EQ(cell.segment_background(1)->name(), QStringLiteral("#444444"));
    registry.remove("iter_1");
    cell.set_highlighted_element(std::string("iter_1"));
    EXPECT_EQ(cell.segment_background(0)->name(), QStringLiteral("#444444"));
}

TEST(ColoredNameWidget, EditedNameIsSentAndStaysPlain)
{
    ElementRegistry registry;
    ColoredNameWidget cell({{"project", "MyFilm"}, {"track", "Dialog"}}, registry);
    cell.show();
    cell.start_editing();
    auto* editor = cell.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("MyFilm_Dialog"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("MyFilm_Dialog"));
    editor->setText(QStringLiteral("Custom Name"));
    // While the editor is open its text is what will be sent.
    EXPECT_TRUE(cell.is_editing());
    EXPECT_EQ(cell.text(), QStringLiteral("Custom Name"));

    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(cell.is_editing());
    EXPECT_EQ(cell.text(), QStringLiteral("Custom Name"));
    ASSERT_EQ(cell.segments().size(), 1u);
    cell.set_highlighted_element(std::string("project"));
    EXPECT_FALSE(cell.segment_background(0).has_value());
}

TEST(ColoredNameWidget, SeparatorsAreReadableButQuieterThanTheValues)
{
    ElementRegistry registry;
    ColoredNameWidget cell({{"project", "A"}, {"track", "B"}}, registry);
    cell.resize(cell.sizeHint());
    QImage img(cell.size(), QImage::Format_RGB32);
    img.fill(QColor(QStringLiteral("#1e1e1e")));
    cell.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    // Inked column runs, left to right: "A", "_", "B"; the lightest pixel of each.
    std::vector<int> runs;
    bool in_run = false;
    for (int x = 0; x < img.width(); ++x) {
        int lightest = 0;
        for (int y = 0; y < img.height(); ++y) lightest = std::max(lightest, img.pixelColor(x, y).lightness());
        const bool inked = lightest > 0x30;
        if (inked && !in_run) runs.push_back(0);
        if (inked) runs.back() = std::max(runs.back(), lightest);
        in_run = inked;
    }
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_GE(runs[0], 0xf0);
    EXPECT_GE(runs[2], 0xf0);
    // The thin separator as drawn: clearly lighter than the list's #1e1e1e (a #555
    // separator peaks near #474747), clearly darker than the white values.
    EXPECT_GE(runs[1], 0x70);
    EXPECT_LE(runs[1], 0xa0);
}
