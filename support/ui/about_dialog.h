#pragma once
// About Marquell: product, version and purpose, and the credits of the outside
// technology the application uses.
#include <QDialog>
#include <QImage>
#include <QString>

class QPushButton;

namespace mql {

// The product logo as the About dialog shows it: every "fill: #fff" of the drawing
// becomes "fill: none", the drawing's own fill becomes #484848, and it is rendered
// `height` pixels high (width in proportion, truncated) on a transparent image.
// Null image when the file is missing or is not a drawing.
QImage _about_logo_image(const QString& svg_path, int height = 72);

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QPushButton* close_button() const { return close_; }

private:
    QPushButton* close_ = nullptr;
};

} // namespace mql
