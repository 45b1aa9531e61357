// The About dialog: layout texts, the recoloured logo, the credits and their links.
#include "support/ui/about_dialog.h"

#include "base/app_paths.h"
#include "base/version.h"
#include "support/credits.h"
#include "support/ui/web_link.h"
#include "support/url_catcher.h"
#include "testlib/testlib.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace mql;
using mql::test::UrlCatcher;

namespace {

// The labels hold rich text. Passing it through a document removes the tags and resolves entities,
// so the comparisons see what the user reads. Links vanish on the way, which is why the href
// checks use the label's text() instead.
QString plain(const QLabel* label)
{
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

} // namespace

TEST(AboutDialog, HeaderCreditsAndClose)
{
    AboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Marquell"));
    // Equal minimum and maximum fix the width at 480, whatever the texts need.
    EXPECT_EQ(dialog.minimumWidth(), 480);
    EXPECT_EQ(dialog.maximumWidth(), 480);
    // Its credits scroll, so it fits a 1366×768 screen.
    EXPECT_LE(dialog.minimumHeight(), 768 - 60);
    EXPECT_TRUE(dialog.isModal());

    // A label that is not found gives "<missing>" and no null access, so a renamed object fails
    // its comparison and the rest of the test still runs.
    const auto text_of = [&](const char* name) {
        const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(text_of("about_product"), QStringLiteral("Marquell"));
    EXPECT_EQ(text_of("about_version"), QStringLiteral("Version %1").arg(QString::fromUtf8(APP_VERSION)));
    EXPECT_EQ(text_of("about_tagline"), QStringLiteral("Pro Tools Clip Renaming Tool"));
    // An assertion, since the next line uses the label without asking again.
    ASSERT_NE(dialog.findChild<QLabel*>(QStringLiteral("about_logo")), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("about_logo"))->pixmap().height(), 72);

    QStringList titles;
    for (const QLabel* t : dialog.findChildren<QLabel*>(QStringLiteral("credit_title"))) titles << t->text();
    // The exact count guards the indexes below. A credit that is added or reordered shifts them,
    // and these numbers must then follow.
    ASSERT_EQ(titles.size(), 5);
    EXPECT_EQ(titles[0], QStringLiteral("AVID PTSL SDK"));
    EXPECT_EQ(titles[2], QStringLiteral("QT"));
    EXPECT_EQ(titles[3], QStringLiteral("OPEN SOURCE COMPONENTS"));

    const auto texts = dialog.findChildren<QLabel*>(QStringLiteral("credit_text"));
    // Index 2 is read below, so fewer than three texts must end the test here.
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(plain(texts[0]), QStringLiteral("Uses the Avid Pro Tools Scripting Language SDK under license. "
                                              "Distribution rights covered by signed NDA with Avid Technology."));
    EXPECT_EQ(plain(texts[2]),
              QStringLiteral("This application uses Qt, licensed under the GNU Lesser General Public License v3."));
    EXPECT_TRUE(texts[2]->text().contains(QStringLiteral("href=\"https://www.qt.io/\"")));
    // Compared with today's date, so the year in the dialog has to follow the clock and cannot be
    // a fixed text.
    EXPECT_TRUE(plain(dialog.findChild<QLabel*>(QStringLiteral("about_rights")))
                    .contains(QString::number(QDate::currentDate().year())));

    // One line per component in use: name, purpose, licence.
    const auto lines = dialog.findChildren<QLabel*>(QStringLiteral("component_line"));
    const auto components = open_source_components();
    // The loop uses one index for both lists, so their sizes must agree first.
    ASSERT_EQ(static_cast<std::size_t>(lines.size()), components.size());
    for (std::size_t i = 0; i < components.size(); ++i) {
        const auto& c = components[i];
        EXPECT_EQ(plain(lines[int(i)]), c.name + QStringLiteral("  ") + c.purpose + QStringLiteral("  ") + c.licence);
        // Looks at the raw rich text, because the address of the link is not part of the plain
        // text.
        EXPECT_TRUE(lines[int(i)]->text().contains(QStringLiteral("href=\"%1\"").arg(c.url)));
    }

    // Every control has an accessible name.
    for (const QLabel* l : dialog.findChildren<QLabel*>()) {
        // Only labels with clickable links count as controls here; plain text labels are passed
        // over.
        if (l->textInteractionFlags() & Qt::LinksAccessibleByMouse) {
            EXPECT_FALSE(l->accessibleName().isEmpty()) << l->text().toStdString();
        }
    }
    ASSERT_NE(dialog.close_button(), nullptr);
    EXPECT_EQ(dialog.close_button()->accessibleName(), QStringLiteral("Close"));
    EXPECT_EQ(dialog.close_button()->height(), 36);

    // exec() does not return until the dialog closes, so the click has to be scheduled beforehand.
    // With the dialog as context, the timer cannot fire after the dialog is gone.
    QTimer::singleShot(50, &dialog, [&] { QTest::mouseClick(dialog.close_button(), Qt::LeftButton); });
    dialog.exec();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(AboutDialog, CreditLinksOpenInTheBrowser)
{
    // Takes over the two web schemes for the length of the test, so the address ends up in
    // `opened` where it can be compared.
    UrlCatcher catcher({QStringLiteral("https"), QStringLiteral("http")});
    AboutDialog dialog;
    const auto texts = dialog.findChildren<QLabel*>(QStringLiteral("credit_text"));
    ASSERT_GE(texts.size(), 3);
    // Emits the signal directly, which spares the test from finding the link's position inside the
    // label.
    emit texts[2]->linkActivated(QStringLiteral("https://www.qt.io/"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("https://www.qt.io/")));
}

TEST(WebLink, OnlyHttpAndHttpsReachTheDesktop)
{
    // Schemes that must be refused are caught as well. If one of them were passed on, it would be
    // counted here and fail the row.
    UrlCatcher catcher({QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("javascript"),
                        QStringLiteral("mqlhelper"), QStringLiteral("ftp")});
    // The rows cover a scheme in capitals, which is accepted, and a path without scheme, a web
    // address without host and an empty text, which are refused.
    struct Case {
        const char* address;
        bool opened;
    };
    const Case cases[] = {
        {"https://brackwater.com/download", true},
        {"HTTP://mirror.studio.lan/marquell", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/etc/passwd", false},
        {"mqlhelper://run?cmd=x", false},
        {"ftp://mirror.lan/m.deb", false},
        {"https:///no-host", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // The catcher is shared by the rows and keeps what it caught, so a row is judged by how
        // much the list grew: 1 if opened, otherwise 0.
        const qsizetype before = catcher.opened.size();
        EXPECT_EQ(open_web_address(QString::fromUtf8(c.address)), c.opened) << c.address;
        EXPECT_EQ(catcher.opened.size() - before, c.opened ? 1 : 0) << c.address;
    }
}
