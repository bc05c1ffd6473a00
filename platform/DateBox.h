#pragma once
// A date box: the date is typed whole, as "2026-12-13" or "13/12/2026", or picked in a calendar
// opened from the button at its right edge; empty means no date, and Tab leaves it like any box.
// Bound with FieldLink as a line edit: the dataset reads the typed text (TypedInput::date), refuses
// a date the calendar does not have and stores the one form yyyy-mm-dd.
#include <QLineEdit>

class QCalendarWidget;

class DateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);
    // Opens the calendar on the box's date (today when it holds none).
    void showCalendar();
    QCalendarWidget* calendar() const { return calendar_; }

private:
    void picked(const QDate& date);
    QCalendarWidget* calendar_ = nullptr;
};
