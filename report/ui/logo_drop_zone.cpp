/*
 * Turns a dropped or chosen image file into the logo shown in a fixed 140 by 90 label. Drags are
 * judged by file name alone; the content is first decoded at the drop, in offer_logo, which turns
 * an unreadable file away before set_logo could clear the current logo. path_ changes only in
 * set_logo, and it is empty whenever the placeholder shows.
 */
#include "report/ui/logo_drop_zone.h"

#include "ui/look.h"

#include "ui/prompter.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

namespace mql {

namespace {

const QString PLACEHOLDER_STYLE = look_sheet("QLabel { border: 1px dashed @line; border-radius: 4px; color: @text_faint; font-size: 10px; background: @window; }");
const QString LOGO_STYLE = look_sheet("QLabel { border: 1px solid @border_strong; border-radius: 4px; background: @window; }");

// Only the first file of a drag counts. A drag without URLs, or one whose first URL is not a local
// file, gives an empty string, which accepts_file_name refuses.
QString first_local_file(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty()) return {};
    return mime->urls().first().toLocalFile();
}

// The image as the zone shows it. A large image is decoded straight at that
// size where its format can (JPEG), so that a camera-sized logo does not hold
// up the window.
QImage read_image(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // This flag is part of every quarter turn, mirrored or not. size() and setScaledSize() both
    // work on the image before it is turned: a turned 4000x3000 photo is fitted as 3000x4000,
    // giving 64x86, and handed back as 86x64.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    QSize size = reader.size();
    if (size.isValid()) {
        if (turned) size.transpose();
        const QSize fit = size.scaled(136, 86, Qt::KeepAspectRatio);
        // Only shrinks: a smaller image is decoded at its own size and enlarged later by set_logo.
        // If the format can't tell its size beforehand, the whole image is decoded.
        if (fit.width() < size.width()) reader.setScaledSize(turned ? fit.transposed() : fit);
    }
    return reader.read();
}

} // namespace

LogoDropZone::LogoDropZone(QWidget* parent) : QLabel(parent) {
    setFixedSize(140, 90);
    setAlignment(Qt::AlignCenter);
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Company logo"));
    setAccessibleDescription(QStringLiteral("Drop a PNG, JPEG or WebP image here"));
    show_placeholder();
}

bool LogoDropZone::accepts_file_name(const QString& path) {
    const QString lower = path.toLower();
    return !path.isEmpty() && (lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".jpg")) ||
                               lower.endsWith(QLatin1String(".jpeg")) || lower.endsWith(QLatin1String(".webp")));
}

void LogoDropZone::show_placeholder() {
    setPixmap(QPixmap());
    setText(QStringLiteral("Drop logo\nhere"));
    setStyleSheet(PLACEHOLDER_STYLE);
}

void LogoDropZone::set_logo(const QString& path) {
    QImage image;
    if (!path.isEmpty() && QFileInfo(path).isFile()) image = read_image(path);
    if (image.isNull()) {
        path_.clear();
        show_placeholder();
    } else {
        path_ = path;
        // A QLabel holds either text or a pixmap, so the placeholder's text goes before the logo
        // is set.
        setText(QString());
        setPixmap(QPixmap::fromImage(image.scaled(136, 86, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        setStyleSheet(LOGO_STYLE);
    }
    emit logo_changed(path_);
}

bool LogoDropZone::offer_logo(const QString& path) {
    // A trial decode, because set_logo answers an unreadable file by clearing the logo.
    if (read_image(path).isNull()) {
        if (prompter_)
            prompter_->warning(QStringLiteral("Logo Not Usable"),
                               QStringLiteral("\u201c%1\u201d is not an image that can be read. "
                                              "Choose a PNG, JPEG or WebP image.")
                                   .arg(QFileInfo(path).fileName()));
        return false;
    }
    set_logo(path);
    return true;
}

void LogoDropZone::dragEnterEvent(QDragEnterEvent* event) {
    if (accepts_file_name(first_local_file(event->mimeData()))) event->acceptProposedAction();
    else event->ignore();
}

void LogoDropZone::dragMoveEvent(QDragMoveEvent* event) {
    if (accepts_file_name(first_local_file(event->mimeData()))) event->acceptProposedAction();
    else event->ignore();
}

void LogoDropZone::dropEvent(QDropEvent* event) {
    const QString path = first_local_file(event->mimeData());
    if (!accepts_file_name(path)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    offer_logo(path);
}

} // namespace mql
