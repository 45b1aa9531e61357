// The editable, coloured new-name cell of a preview row.
#include "naming/colored_name_widget.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace mql;

TEST(ColoredNameWidget, JoinsNonEmptyValuesAndHighlightsOneElement)
{
    // The empty language value adds neither text nor a second separator: the three segments give
    // 260131_Dialog, not 260131__Dialog.
    ColoredNameWidget cell({{"date", "260131"}, {"language", ""}, {"track", "Dialog"}});
    EXPECT_EQ(cell.text(), QStringLiteral("260131_Dialog"));
    EXPECT_FALSE(cell.display_html().contains(QStringLiteral("background-color")));
    cell.set_highlighted_element(std::string("track"));
    EXPECT_TRUE(cell.display_html().contains(QStringLiteral("background-color:#35594d")));
    // A single occurrence means that the date beside the highlighted track stays unmarked.
    EXPECT_EQ(cell.display_html().count(QStringLiteral("background-color")), 1);
}

TEST(ColoredNameWidget, ValuesAreEscapedInTheDisplay)
{
    // The value looks like markup: display_html() must carry it as entities or it would be
    // rendered as bold text, while text() keeps the raw characters.
    ColoredNameWidget cell(NameSegments{{"project", "<b>A&B</b>"}});
    EXPECT_TRUE(cell.display_html().contains(QStringLiteral("&lt;b&gt;A&amp;B&lt;/b&gt;")));
    EXPECT_EQ(cell.text(), QStringLiteral("<b>A&B</b>"));
}

TEST(ColoredNameWidget, EditedNameIsSentAndStaysPlain)
{
    ColoredNameWidget cell({{"project", "MyFilm"}, {"track", "Dialog"}});
    cell.show();
    cell.start_editing();
    auto* editor = cell.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("MyFilm_Dialog"));
    // The whole joined name is selected, so typing replaces it at once.
    EXPECT_EQ(editor->selectedText(), QStringLiteral("MyFilm_Dialog"));
    editor->setText(QStringLiteral("Custom Name"));
    // While the editor is open its text is what will be sent.
    EXPECT_TRUE(cell.is_editing());
    EXPECT_EQ(cell.text(), QStringLiteral("Custom Name"));

    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(cell.is_editing());
    EXPECT_EQ(cell.text(), QStringLiteral("Custom Name"));
    // The typed name is now one segment, no longer tied to project or track, so highlighting
    // project finds nothing to mark.
    ASSERT_EQ(cell.segments().size(), 1u);
    cell.set_highlighted_element(std::string("project"));
    EXPECT_FALSE(cell.display_html().contains(QStringLiteral("background-color")));
}
