#pragma once
// A date box: the date is typed whole, as "2026-12-13" or "13/12/2026", or picked in a calendar
// opened from the button at its right edge; empty means no date, and Tab leaves it like any box.
// Bound with FieldLink as a line edit: the dataset reads the typed text (TypedInput::date), refuses
// a date the calendar does not have and stores the one form yyyy-mm-dd.
// Unbound (a filter of a window, no field behind it): the box reads its text itself on leaving,
// shows it again as yyyy-mm-dd, or refuses it in French and puts back the date it held before.
#include <QDate>
#include <QLineEdit>
#include <optional>

class QCalendarWidget;

class DateBox : public QLineEdit {
    Q_OBJECT
public:
    enum class Use { Bound, Unbound };
    explicit DateBox(QWidget* parent = nullptr, Use use = Use::Bound);
    // Opens the calendar on the box's date (today when it holds none).
    void showCalendar();
    QCalendarWidget* calendar() const { return calendar_; }
    // The narrowest width that shows a whole date and the hint beside the calendar button; the
    // box never gets narrower, whatever place a sheet gives it.
    int wholeWidth() const;

    // The date typed or picked; nothing when the box is empty, or when its text is no date (the
    // French reason then in problem, left empty for an empty box).
    std::optional<QDate> date(QString* problem = nullptr) const;
    // Shows date in the one form; a null date empties the box.
    void setDate(const QDate& date);
    // The date a required box holds; nothing, after saying so in French, when it is empty (the box
    // named by label) or its text is no date.
    std::optional<QDate> requiredDate(const QString& label) const;

signals:
    void calendarShown();

protected:
    void changeEvent(QEvent* event) override;

private:
    void picked(const QDate& date);
    void leftUnbound();
    QCalendarWidget* calendar_ = nullptr;
    QString accepted_;  // unbound: the text last read as a date, or empty
};
