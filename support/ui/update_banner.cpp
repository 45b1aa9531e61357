/*
 * Shows a strip with the number of a newer version, a button that opens its download page and one
 * that hides the strip. It is built hidden; _show_update_banner() fills in the text and url_ and
 * reveals it. The download button reads url_ when clicked, and reports a browser that will not
 * start to the log and, if one was set, to the prompter.
 */
#include "support/ui/update_banner.h"

#include "ui/look.h"
#include "ui/prompter.h"

#include "support/ui/web_link.h"
#include "ui/failure_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace mql {

UpdateBanner::UpdateBanner(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("update_banner"));
    setStyleSheet(look_sheet("QFrame { background: @ok_ground; border: 1px solid @go; border-radius: 4px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    text_label_ = new QLabel(this);
    text_label_->setAccessibleDescription(QStringLiteral("Newer release"));
    // QLabel is a QFrame too, so the banner's own rule would give the text a second border and
    // ground; both are cleared here.
    text_label_->setStyleSheet(
        look_sheet("color: @news_text; font-size: 11px; border: none; background: transparent;"));
    download_btn_ = new QPushButton(QStringLiteral("Download"), this);
    download_btn_->setStyleSheet(look_sheet("QPushButton { background: @go; color: white; border: none; border-radius: 3px; padding: 3px 10px; "
        "font-size: 11px; } QPushButton:hover { background: @go_hover; }"));
    dismiss_btn_ = new QPushButton(QStringLiteral("✕"), this);
    dismiss_btn_->setObjectName(QStringLiteral("update_dismiss"));
    dismiss_btn_->setAccessibleName(QStringLiteral("Dismiss"));
    dismiss_btn_->setFixedSize(22, 22);
    dismiss_btn_->setStyleSheet(look_sheet("QPushButton { color: @news_link; background: transparent; border: 1px solid @go_hover; border-radius: 3px; "
        "font-size: 13px; padding: 0px; } QPushButton:hover { color: white; background: @go; }"));
    row->addWidget(text_label_, 1);
    row->addWidget(download_btn_);
    row->addWidget(dismiss_btn_);
    // Reached by Tab, never the window's first focus when the banner appears.
    download_btn_->setFocusPolicy(Qt::TabFocus);
    dismiss_btn_->setFocusPolicy(Qt::TabFocus);
    connect(download_btn_, &QPushButton::clicked, this, [this] {
        // Ends here when there is no address or the browser took it; only a failed attempt goes on
        // to the report.
        if (url_.isEmpty() || open_web_address(url_)) return;
        log_outcome(QStringLiteral("Could not start a web browser for the download page."), QStringLiteral("warning"));
        // The prompter is optional: without one the failure is only logged.
        if (prompter_)
            prompter_->warning(QStringLiteral("Download"),
                               QStringLiteral("No web browser could be started. The download page is:\n%1").arg(url_));
    });
    connect(dismiss_btn_, &QPushButton::clicked, this, &QWidget::hide);
    // An explicit hide is needed, because a child widget otherwise appears together with its
    // parent.
    hide();
}

// A later call replaces both text and address, so the button leads to the version announced last.
void UpdateBanner::_show_update_banner(const QString& version, const QString& url)
{
    const QString text = QStringLiteral("Update available: v%1").arg(version);
    log_outcome(text, QStringLiteral("info"));
    text_label_->setText(text);
    url_ = url;
    show();
}

} // namespace mql
