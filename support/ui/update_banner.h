#pragma once
// The green notice at the top of the main window that a newer version can be
// downloaded. Hidden until an update is announced; dismissing it hides it for
// the rest of the run.
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace mql {

class Prompter;

class UpdateBanner : public QFrame {
    Q_OBJECT
public:
    explicit UpdateBanner(QWidget* parent = nullptr);

    QLabel* text_label() const { return text_label_; }
    QPushButton* download_button() const { return download_btn_; }
    QPushButton* dismiss_button() const { return dismiss_btn_; }
    const QString& url() const { return url_; }
    // Where "Download" says so when no browser can be started (it gives the address).
    void set_prompter(Prompter* prompter) { prompter_ = prompter; }

public slots:
    // Logs "Update available: v{version}", shows that text, points "Download" at `url`
    // and shows the banner.
    void _show_update_banner(const QString& version, const QString& url);

private:
    QLabel* text_label_ = nullptr;
    QPushButton* download_btn_ = nullptr;
    QPushButton* dismiss_btn_ = nullptr;
    QString url_;
    Prompter* prompter_ = nullptr;
};

} // namespace mql
