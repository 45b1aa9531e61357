#pragma once
// About Marquell: product, version and purpose, and the credits of the outside
// technology the application uses.
#include <QDialog>
#include <QString>

class QPushButton;

namespace mql {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QPushButton* close_button() const { return close_; }

private:
    QPushButton* close_ = nullptr;
};

} // namespace mql
