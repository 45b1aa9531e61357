/*
 * Builds the modal window that names the application and credits the outside technology it uses.
 * The constructor puts together a header of centred texts, a scrolling body of titled sections and
 * a close button below it. The fixed texts from credits() and the lines that component_line()
 * makes of open_source_components() are HTML; rich_text() turns them into labels and section()
 * sets a heading above them and takes them over as child widgets. Links clicked in these labels go
 * to open_web_address() instead of being opened by Qt.
 */
#include "support/ui/about_dialog.h"

#include "ui/look.h"

#include "base/app_paths.h"
#include "base/version.h"
#include "support/credits.h"
#include "support/ui/web_link.h"
#include "ui/logo_pixmap.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace mql {

namespace {

// Looked up once, during static initialisation, so the links keep the colour found then.
const QString LINK_COLOUR = look_sheet("@accent");
// Licence names on the dark body: readable, a step below the purpose text.
const QString LICENCE_COLOUR = look_sheet("@placeholder");
constexpr int MINIMUM_HEIGHT = 480;
constexpr int PREFERRED_HEIGHT = 870;

// Both texts are escaped because they land inside HTML: a quote in `url` would end the href
// attribute early, and a "<" in `text` would start a tag. The three values are filled in by one
// arg() call, so a "%2" inside an address is not taken for a placeholder.
QString link(const QString& url, const QString& text)
{
    return QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none;\">%3</a>")
        .arg(url.toHtmlEscaped(), LINK_COLOUR, text.toHtmlEscaped());
}

// The format is given by the caller, so Qt does not guess from the content whether a text is HTML.
// Wrapping is on by default; the header turns it off again for its one-line texts.
QLabel* text_label(const QString& text, const QString& style, QWidget* parent, Qt::TextFormat format)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(format);
    label->setStyleSheet(style);
    label->setWordWrap(true);
    return label;
}

// `title` is shown as plain text and `html` as rich text, so anything put into `html` must already
// be escaped.
struct Credit {
    QString title;
    QString html;
};

// look_sheet() works on the bare template and the component's own texts are filled in afterwards,
// so it does not see them. Purpose and licence are escaped here and the name and address in
// link(); the non-breaking spaces go in as they are, since escaping would show the entity as text.
// %2 is used twice, once for each gap.
QString component_line(const CreditedComponent& c)
{
    const QString nbsp2 = QStringLiteral("&nbsp;&nbsp;");
    return look_sheet("%1%2<span style=\"color: @text_faint;\">%3</span>%2<span style=\"color: %5;\">%4</span>")
        .arg(link(c.url, c.name), nbsp2, c.purpose.toHtmlEscaped(), c.licence.toHtmlEscaped(),
             LICENCE_COLOUR);
}

// The order of the entries is the order of the sections in the dialog, ahead of the component
// list.
std::vector<Credit> credits()
{
    std::vector<Credit> list;
    list.push_back({QStringLiteral("AVID PTSL SDK"),
                    QStringLiteral("Uses the Avid Pro Tools Scripting Language SDK under license. Distribution "
                                   "rights covered by signed NDA with Avid Technology.")});
    list.push_back({QStringLiteral("LIBVOXA SPEECH CLASSIFIER"),
                    QStringLiteral("Dialogue-gated loudness uses libvoxa, the speech classifier written by "
                                   "Brackwater for Marquell, licensed to you under the Marquell License "
                                   "Agreement. Patent notice: Brackwater holds no patents on libvoxa and no "
                                   "third-party patent licence applies to it.")});
    list.push_back({QStringLiteral("QT"),
                    QStringLiteral("This application uses %1, licensed under the %2.")
                        .arg(link(QStringLiteral("https://www.qt.io/"), QStringLiteral("Qt")),
                             link(QStringLiteral("https://www.gnu.org/licenses/lgpl-3.0.html"),
                                  QStringLiteral("GNU Lesser General Public License v3")))});
    return list;
}

// Returns a box that holds the heading above `body_widget`. The box becomes the owner of
// `body_widget`, which may therefore be created without a parent; the caller still has to add the
// box to a layout.
QWidget* section(const QString& title, QWidget* body_widget, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* heading = text_label(title,
                               look_sheet("color: @accent; font-size: 10px; font-weight: bold; "
                                              "letter-spacing: 1px;"),
                               box, Qt::PlainText);
    heading->setObjectName(QStringLiteral("credit_title"));
    heading->setAccessibleName(title);
    v->addWidget(heading);
    body_widget->setParent(box);
    v->addWidget(body_widget);
    return box;
}

// The label is created without a parent, so the caller must hand it to section() or add it to a
// widget's layout, or nothing will delete it. Callers that need another object name set it
// afterwards, over "credit_text".
QLabel* rich_text(const QString& html, const QString& style, const QString& accessible_name)
{
    auto* label = text_label(html, style, nullptr, Qt::RichText);
    label->setObjectName(QStringLiteral("credit_text"));
    label->setAccessibleName(accessible_name);
    // With this off, a click on a link raises linkActivated, and the address passes the scheme
    // check of open_web_address(). Turned on, Qt would open the address itself and the signal
    // would not be raised.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& url) { open_web_address(url); });
    return label;
}

} // namespace

// Header, scroll area and button are added to `outer` from top to bottom. Only the scroll area
// gets a stretch factor, so it takes up the spare height.
AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Marquell"));
    setObjectName(QStringLiteral("about_dialog"));
    setModal(true);
    setFixedWidth(480);
    // The credits scroll inside the dialog, so it fits a laptop screen of 768
    // pixels; where the screen has room it opens tall enough to show them all.
    setMinimumHeight(MINIMUM_HEIGHT);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("about_header"));
    // Asks Qt to paint the style sheet's background on this bare container. The selector names the
    // object, so the child labels do not take the rule over.
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(look_sheet("QWidget#about_header { background: @darkest; }"));
    auto* h = new QVBoxLayout(header);
    h->setContentsMargins(32, 28, 32, 24);
    h->setSpacing(10);

    // The device pixel ratio is passed along so that the logo can be made to suit the screen's
    // density.
    const QPixmap logo = load_logo_pixmap(resource_path({QStringLiteral("bkw_marquell_about.png")}),
                                           devicePixelRatioF());
    // Without a usable picture the header simply starts with the product name.
    if (!logo.isNull()) {
        auto* logo_label = new QLabel(header);
        logo_label->setObjectName(QStringLiteral("about_logo"));
        logo_label->setAccessibleName(QStringLiteral("Marquell logo"));
        logo_label->setPixmap(logo);
        logo_label->setStyleSheet(QStringLiteral("background: transparent;"));
        h->addWidget(logo_label, 0, Qt::AlignHCenter);
    }
    // One-line texts sit centred at their own width; wrapped texts take the full
    // width with their lines centred.
    const auto add_header_text = [&](const QString& text, const QString& style, const char* name, bool wrap) {
        // The background rule is appended to `style`, so each style passed in must end with a
        // semicolon.
        auto* label = text_label(text, style + QStringLiteral(" background: transparent;"), header, Qt::PlainText);
        label->setObjectName(QString::fromLatin1(name));
        label->setAccessibleName(text);
        label->setAlignment(Qt::AlignHCenter);
        // Overrides the wrapping that text_label() turned on. A wrapped label is added below
        // without an alignment, because an aligned one would be held to its own preferred width
        // instead of filling the row.
        label->setWordWrap(wrap);
        if (wrap)
            h->addWidget(label);
        else
            h->addWidget(label, 0, Qt::AlignHCenter);
    };
    add_header_text(QString::fromUtf8(PRODUCT_NAME),
                    look_sheet("color: @text; font-size: 20px; font-weight: bold;"), "about_product", false);
    add_header_text(QStringLiteral("Version %1").arg(QString::fromUtf8(APP_VERSION)),
                    look_sheet("color: @text_dim; font-size: 12px;"), "about_version", false);
    add_header_text(QStringLiteral("Pro Tools Clip Renaming Tool"), look_sheet("color: @text_faint; font-size: 11px;"),
                    "about_tagline", false);
    add_header_text(QStringLiteral("“Every clip deserves a name someone can find at three in the morning.”"),
                    look_sheet("color: @border_strong; font-size: 10px; font-style: italic; margin-top: 6px;"),
                    "about_quote", true);
    add_header_text(QStringLiteral("For the assistants, editors and mixers who keep the sessions tidy, the "
                                   "deliveries on spec and the lights on long after everyone else has gone home."),
                    look_sheet("color: @plum; font-size: 10px; margin-top: 10px;"), "about_dedication", true);
    outer->addWidget(header);

    // Body: the credits.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("about_body"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    body->setStyleSheet(look_sheet("QWidget#about_body { background: @window; }"));
    auto* b = new QVBoxLayout(body);
    b->setContentsMargins(32, 24, 32, 28);
    b->setSpacing(16);
    const QString credit_style = look_sheet("color: @text_quiet; font-size: 11px; line-height: 1.5;");
    // The title serves twice, as the heading and as the accessible name of the text under it.
    for (const Credit& c : credits()) b->addWidget(section(c.title, rich_text(c.html, credit_style, c.title), body));

    // Has no parent until section() takes it over below; the lines are owned by it as soon as its
    // layout receives them.
    auto* components = new QWidget();
    auto* lines = new QVBoxLayout(components);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    for (const CreditedComponent& c : open_source_components()) {
        QLabel* line = rich_text(component_line(c), QStringLiteral("font-size: 11px; margin-top: 4px;"), c.name);
        // Replaces the name given by rich_text(), so component lines can be told apart from the
        // credit texts.
        line->setObjectName(QStringLiteral("component_line"));
        lines->addWidget(line);
    }
    b->addWidget(section(QStringLiteral("OPEN SOURCE COMPONENTS"), components, body));

    auto* rights = rich_text(QStringLiteral("© %1 Brackwater. All rights reserved. Marquell and the Brackwater "
                                            "logo are trademarks of Brackwater.")
                                 .arg(QDate::currentDate().year()),
                             credit_style, QStringLiteral("Rights notice"));
    rights->setObjectName(QStringLiteral("about_rights"));
    b->addWidget(section(QStringLiteral("RIGHTS"), rights, body));
    // When the body is taller than its content, the spare height gathers here instead of spreading
    // the sections apart.
    b->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("about_scroll"));
    scroll->setAccessibleName(QStringLiteral("Credits"));
    // Lets the body follow the width of the view, so its labels wrap to fit; this is needed
    // because the horizontal scroll bar is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(look_sheet("QScrollArea { background: @window; border: none; }"));
    // Comes after the body's layout is in place, as QScrollArea requires, and makes the scroll
    // area the owner of the body.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Sits outside the scroll area, so it stays in view wherever the credits are scrolled to.
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setObjectName(QStringLiteral("about_close"));
    close_->setAccessibleName(QStringLiteral("Close"));
    close_->setFixedHeight(36);
    close_->setStyleSheet(look_sheet("QPushButton { background: @button; border: 1px solid @line; border-radius: 0px; "
                                         "color: @text; font-size: 13px; } "
                                         "QPushButton:hover { background: @border; }"));
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    outer->addWidget(close_);

    // The opening height is the preferred one, cut to the screen's available height less 60 and
    // then raised to the minimum. An available height of 1080 leaves 1020 and gives 870; 768
    // leaves 708 and gives 708; 500 leaves 440 and gives 480. With no screen known, the preferred
    // height is used.
    const QScreen* screen = parent ? parent->screen() : this->screen();
    const int room = screen ? screen->availableGeometry().height() - 60 : PREFERRED_HEIGHT;
    resize(480, std::max(MINIMUM_HEIGHT, std::min(PREFERRED_HEIGHT, room)));
}

} // namespace mql
