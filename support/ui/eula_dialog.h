#pragma once
// The licence agreement and privacy policy: in acceptance mode at the first start
// ("I Agree" only after the whole text was scrolled through), read-only from the
// application menu.
#include <QDialog>
#include <QString>

class QPushButton;
class QTextBrowser;

namespace mql {

// Scroll bar positions within this many units of the end count as the end.
inline constexpr int EULA_SCROLL_SLACK = 4;

class EulaDialog : public QDialog {
    Q_OBJECT
public:
    // `read_only`: a "Close" button alone (accepts); otherwise "Decline" (rejects)
    // and "I Agree" (accepts). `text`: the terms shown (default: eula_text()).
    explicit EulaDialog(bool read_only, QWidget* parent = nullptr, const QString& text = {});

    bool read_only() const { return read_only_; }
    QTextBrowser* text_view() const { return text_; }
    QPushButton* agree_button() const { return agree_; }    // acceptance mode only
    QPushButton* decline_button() const { return decline_; } // acceptance mode only
    QPushButton* close_button() const { return close_; }    // read-only mode only

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The scroll-to-end rule: a text that fits, or a scroll bar within
    // EULA_SCROLL_SLACK of its end, enables "I Agree" for good.
    void _check_scrolled_to_end();

    bool read_only_;
    QTextBrowser* text_ = nullptr;
    QPushButton* agree_ = nullptr;
    QPushButton* decline_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace mql
