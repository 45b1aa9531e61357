// The preview list's cells as painted and edited: the new name in its element
// colours, the quiet separators, the editor that a double-click opens, and the
// skip toggle.
#include "naming/element_registry.h"
#include "naming/ui/preview_list.h"
#include "naming/ui/preview_panel.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace mql;

namespace {

// A shown panel with one track of clips named from `inputs`.
struct Preview {
    ElementRegistry registry;
    PreviewPanel panel{registry};
    explicit Preview(NamingInputs inputs, std::vector<std::string> clips = {"Dlg_A"}, std::string track = "Dialog")
    {
        ClipData data;
        for (const std::string& c : clips) data[track].push_back(ClipRecord{c, c, 0, 48000});
        inputs.today = QDate(2026, 1, 31);
        panel.resize(900, 500);
        panel.show();
        panel.build_rows(data, inputs);
        QApplication::processEvents();
    }
    PreviewList* list() const { return panel.list(); }
    QModelIndex first() const { return panel.model().index(panel.model().row_of(panel.model().entry(0).track, 0)); }
    std::optional<QColor> background(std::size_t segment) const
    {
        return list()->delegate()->segment_background(first(), segment);
    }
    // The list's viewport as painted, over its own background.
    QImage render() const
    {
        QImage img(list()->viewport()->size(), QImage::Format_RGB32);
        img.fill(QColor(QStringLiteral("#1e1e1e")));
        list()->viewport()->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    }
};

NamingInputs active(std::vector<std::string> ids)
{
    NamingInputs in;
    in.active_elements = std::move(ids);
    return in;
}

} // namespace

TEST(PreviewCells, JoinsValuesAndHighlightsOneElement)
{
    Preview p(active({"date", "track"}));
    EXPECT_EQ(p.panel.model().entry(1).new_name, "260131_Dialog");
    for (std::size_t i = 0; i < 2; ++i) EXPECT_FALSE(p.background(i).has_value());
    p.panel.set_highlighted_element(std::string("track"));
    EXPECT_FALSE(p.background(0).has_value());
    ASSERT_TRUE(p.background(1).has_value());
    EXPECT_EQ(p.background(1)->name(), QStringLiteral("#35594d"));
    // Painted: the track's colour fills the box behind "Dialog".
    const QRect cell = p.list()->row_geometry(1).name_cell;
    const QImage img = p.render();
    bool coloured = false;
    for (int x = cell.left(); x < std::min(cell.right(), img.width()); ++x)
        coloured = coloured || img.pixelColor(x, cell.center().y()) == QColor(QStringLiteral("#35594d"));
    EXPECT_TRUE(coloured);
    p.panel.set_highlighted_element(std::nullopt);
    EXPECT_FALSE(p.background(1).has_value());
}

TEST(PreviewCells, SegmentColourComesFromTheRegistry)
{
    NamingInputs in = active({"iter_1", "custom_9"});
    in.iterators.insert_or_assign("iter_1", IteratorSettings{"T", "001", "1", true});
    in.custom_values.insert_or_assign("custom_9", "X");
    Preview p(in);
    ASSERT_TRUE(p.registry.add("iter_1", "Iter 1", "#102030"));
    p.panel.set_highlighted_element(std::string("iter_1"));
    ASSERT_TRUE(p.background(0).has_value());
    EXPECT_EQ(p.background(0)->name(), QStringLiteral("#102030"));
    // An id the registry does not hold gets the fallback colour.
    p.panel.set_highlighted_element(std::string("custom_9"));
    EXPECT_EQ(p.background(1)->name(), QStringLiteral("#444444"));
    p.registry.remove("iter_1");
    p.panel.set_highlighted_element(std::string("iter_1"));
    EXPECT_EQ(p.background(0)->name(), QStringLiteral("#444444"));
}

TEST(PreviewCells, EditedNameIsSentAndStaysPlain)
{
    NamingInputs in = active({"project", "track"});
    in.project = "MyFilm";
    Preview p(in);
    PreviewList* list = p.list();
    const QPoint at = list->row_geometry(1).name_cell.center();
    // A double-click on the old name or the heading opens nothing.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->row_geometry(1).old_name.center());
    EXPECT_EQ(list->open_editor(), nullptr);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    auto* editor = qobject_cast<QLineEdit*>(list->open_editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry(), list->row_geometry(1).name_cell);
    EXPECT_EQ(editor->text(), QStringLiteral("MyFilm_Dialog"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("MyFilm_Dialog"));
    EXPECT_EQ(editor->accessibleName(), QStringLiteral("New name"));
    editor->setText(QStringLiteral("Custom Name"));
    // While the editor is open its text is what will be sent.
    EXPECT_EQ(p.panel.rename_rows().front().new_name, "Custom Name");

    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(list->open_editor(), nullptr);
    const PreviewEntry& e = p.panel.model().entry(1);
    EXPECT_EQ(e.new_name, "Custom Name");
    EXPECT_TRUE(e.edited);
    ASSERT_EQ(e.segments.size(), 1u);
    p.panel.set_highlighted_element(std::string("project"));
    EXPECT_FALSE(p.background(0).has_value());
}

TEST(PreviewCells, SeparatorsAreReadableButQuieterThanTheValues)
{
    NamingInputs in = active({"project", "track"});
    in.project = "A";
    Preview p(in, {"Dlg_A"}, "B");
    const QRect cell = p.list()->row_geometry(1).name_cell;
    const QImage img = p.render();
    // Inked column runs inside the cell, left to right: "A", "_", "B"; the lightest pixel of each.
    std::vector<int> runs;
    bool in_run = false;
    for (int x = cell.left(); x <= cell.right() && x < img.width(); ++x) {
        int lightest = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) lightest = std::max(lightest, img.pixelColor(x, y).lightness());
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

TEST(PreviewCells, ToggleSkipsAndIncludesAClip)
{
    Preview p(active({"track"}), {"Dlg_A", "Dlg_B"});
    PreviewList* list = p.list();
    const QRect toggle = list->row_geometry(2).toggle;
    const auto reddest = [&] {
        const QImage img = p.render();
        int best = 0;
        for (int y = toggle.top(); y <= toggle.bottom(); ++y)
            for (int x = toggle.left(); x <= toggle.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                best = std::max(best, c.red() - c.blue());
            }
        return best;
    };
    EXPECT_LT(reddest(), 0x20);  // the blue arrow
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, toggle.center());
    EXPECT_TRUE(p.panel.model().entry(2).skipped);
    EXPECT_FALSE(p.panel.model().entry(1).skipped);
    EXPECT_TRUE(p.panel.rename_rows()[1].skipped);
    EXPECT_GT(reddest(), 0x60);  // the red cross
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, toggle.center());
    EXPECT_FALSE(p.panel.model().entry(2).skipped);
}
