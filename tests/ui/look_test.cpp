// The application look as drawn: the menu's frame and highlighted entry, the
// check-box indicator, the drop-down arrow and the calendar, rendered offscreen
// and read back pixel by pixel.
#include "ui/date_picker_dialog.h"
#include "ui/look.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace mql;

namespace {

// Colours within a few steps of each other (edges are antialiased).
bool near(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor at(const QImage& img, QPoint p) { return img.pixelColor(p); }

// The lightest pixel of `area` (all of `img` when empty).
int max_lightness(const QImage& img, QRect area = {})
{
    if (area.isEmpty()) area = img.rect();
    int best = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) best = std::max(best, img.pixelColor(x, y).lightness());
    return best;
}

QImage render(QWidget& w)
{
    w.show();
    QApplication::processEvents();
    return w.grab().toImage();
}

class Look : public ::testing::Test {
protected:
    void SetUp() override { apply_look(*qApp); }
};

} // namespace

TEST_F(Look, MenuHasAFrameAndHighlightsTheEntryUnderKeyboardAndPointer)
{
    QMenu menu;
    QAction* about = menu.addAction(QStringLiteral("About Marquell"));
    QAction* copy = menu.addAction(QStringLiteral("Copy Diagnostics to Clipboard"));
    QAction* show = menu.addAction(QStringLiteral("Show Diagnostics Log in File Manager"));
    menu.popup(QPoint(0, 0));
    QApplication::processEvents();
    // A point of each row clear of its text.
    const auto row_point = [&](QAction* a) {
        const QRect r = menu.actionGeometry(a);
        return QPoint(r.right() - 3, r.center().y());
    };

    QTest::keyClick(&menu, Qt::Key_Down);
    ASSERT_EQ(menu.activeAction(), about);
    QImage img = menu.grab().toImage();
    EXPECT_EQ(at(img, row_point(about)), QColor(QStringLiteral("#3a5a8a")));
    EXPECT_EQ(at(img, row_point(copy)), QColor(QStringLiteral("#252525")));
    EXPECT_EQ(at(img, QPoint(0, img.height() / 2)), QColor(QStringLiteral("#555555")));
    EXPECT_EQ(at(img, QPoint(img.width() / 2, img.height() - 1)), QColor(QStringLiteral("#555555")));

    QTest::mouseMove(&menu, menu.actionGeometry(show).center());
    QApplication::processEvents();
    ASSERT_EQ(menu.activeAction(), show);
    img = menu.grab().toImage();
    EXPECT_EQ(at(img, row_point(show)), QColor(QStringLiteral("#3a5a8a")));
    EXPECT_EQ(at(img, row_point(about)), QColor(QStringLiteral("#252525")));
    // The highlighted entry's text is white.
    EXPECT_EQ(max_lightness(img, menu.actionGeometry(show)), 255);
    EXPECT_LT(max_lightness(img, menu.actionGeometry(about)), 255);
    menu.hide();
}

TEST_F(Look, CheckBoxIndicatorShowsInEveryState)
{
    struct Case {
        bool checked;
        bool enabled;
        const char* border;
        const char* fill;
        int mark_min;  // lightness range of the brightest pixel inside the box
        int mark_max;
    };
    // Unticked: the box alone, as light as its fill. Ticked: a mark in the text
    // colour, or in the disabled grey.
    const Case cases[] = {
        {false, true, "#696969", "#2d2d2d", 0x2d, 0x2d},
        {true, true, "#696969", "#2d2d2d", 0xc0, 0xd4},
        {false, false, "#333333", "#252525", 0x25, 0x25},
        {true, false, "#333333", "#252525", 0x45, 0x55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "checked " << c.checked << " enabled " << c.enabled);
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* box = new QCheckBox(QStringLiteral("Today"));
        box->setChecked(c.checked);
        box->setEnabled(c.enabled);
        layout->addWidget(box);
        render(host);
        const QImage img = box->grab().toImage();
        QStyleOptionButton opt;
        opt.initFrom(box);
        const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
        ASSERT_GE(r.width(), 12);
        EXPECT_TRUE(near(at(img, QPoint(r.left(), r.center().y())), QColor(QString::fromLatin1(c.border))))
            << at(img, QPoint(r.left(), r.center().y())).name().toStdString();
        EXPECT_TRUE(near(at(img, QPoint(r.right(), r.center().y())), QColor(QString::fromLatin1(c.border))));
        const QRect inside = r.adjusted(2, 2, -2, -2);
        EXPECT_TRUE(near(at(img, inside.topLeft()), QColor(QString::fromLatin1(c.fill))));
        const int mark = max_lightness(img, inside);
        EXPECT_GE(mark, c.mark_min);
        EXPECT_LE(mark, c.mark_max);
    }
}

TEST_F(Look, DropDownArrowSitsInsideTheRoundedBorder)
{
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("24fps"), QStringLiteral("25fps")});
        combo->setEnabled(enabled);
        combo->setFixedSize(120, 28);
        layout->addWidget(combo);
        render(host);
        const QImage img = combo->grab().toImage();
        // Inside the border, the right end holds the field's fill and the arrow:
        // nothing darker than the fill (no button box with its shadow lines).
        const QColor fill(QString::fromLatin1(enabled ? "#2d2d2d" : "#252525"));
        const QRect end(img.width() - 24, 2, 22, img.height() - 4);
        for (int y = end.top(); y <= end.bottom(); ++y)
            for (int x = end.left(); x <= end.right(); ++x)
                ASSERT_GE(img.pixelColor(x, y).lightness(), fill.lightness()) << x << "," << y;
        // The arrow in the text colour, greyed when disabled.
        const int arrow = max_lightness(img, end);
        if (enabled)
            EXPECT_GE(arrow, 0xc0);
        else
            EXPECT_TRUE(arrow >= 0x45 && arrow <= 0x55) << arrow;
    }
}

TEST_F(Look, CalendarUsesThePaletteForWeekendsAndNavigation)
{
    DatePickerDialog dialog(QDate(2026, 1, 31));
    dialog.show();
    QApplication::processEvents();
    const QImage img = dialog.calendar()->grab().toImage();
    // No red weekend numbers anywhere.
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            red += c.red() > 120 && c.red() > c.green() + 60 && c.red() > c.blue() + 60 ? 1 : 0;
        }
    EXPECT_EQ(red, 0);

    // Month navigation: a light grey glyph, no coloured icon.
    for (const char* name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
        SCOPED_TRACE(name);
        auto* button = dialog.calendar()->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button);
        const QImage glyph = button->grab().toImage();
        int light = 0;
        int coloured = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x) {
                const QColor c = glyph.pixelColor(x, y);
                light += c.lightness() > 0xc0 ? 1 : 0;
                coloured += c.saturation() > 60 && c.value() > 60 ? 1 : 0;
            }
        EXPECT_GT(light, 4);
        EXPECT_EQ(coloured, 0);
    }
}
