#pragma once
// The naming form's "Date" group: "Today", the date format and the button that
// opens the calendar for a custom date, which shows the chosen date in the format.
#include <QDate>
#include <QGroupBox>

#include <string>

class QCheckBox;
class QPushButton;

namespace mql {

class AutoWidthComboBox;
class ElementHighlighter;
class Prompter;

class DateGroup : public QGroupBox {
    Q_OBJECT
public:
    // Ties its inputs to the "date" element in `highlighter`. The calendar is asked
    // for through the prompter; without one, it opens over `dialog_parent`.
    DateGroup(ElementHighlighter& highlighter, QWidget* dialog_parent, QWidget* parent = nullptr);
    void set_prompter(Prompter* prompter) { prompter_ = prompter; }

    bool use_today() const;
    std::string date_format() const;
    QDate selected_date() const { return selected_date_; }

    // Enables the inputs for an active date element; the date button only while
    // "Today" is off.
    void set_element_active(bool active);
signals:
    // "Today" or the custom date changed: composed names are stale.
    void changed();
    // Only the format changed: the names shown change, an open preview is not stale.
    void format_changed();

private:
    void show_date(const QDate& date);
    void open_calendar();
    // Takes the calendar's date (button text, `changed`).
    void set_selected_date(const QDate& date);

    QWidget* dialog_parent_ = nullptr;
    Prompter* prompter_ = nullptr;
    QCheckBox* today_check_ = nullptr;
    AutoWidthComboBox* format_combo_ = nullptr;
    QPushButton* date_btn_ = nullptr;
    QDate selected_date_;
    bool element_active_ = true;
};

} // namespace mql
