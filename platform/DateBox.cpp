/*
 * A line edit for a date, typed or picked from a popup calendar. The constructor adds the calendar
 * button and keeps the box at least wide enough for a whole date, recomputing that width when the
 * font or style changes. The calendar is made on first opening, and a pick goes through the same
 * signals as typing. An unbound box checks its own text on leaving; accepted_ keeps its last good
 * text to put back.
 */
#include "platform/DateBox.h"

#include <QAction>
#include <QCalendarWidget>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include "platform/Formats.h"
#include "platform/Messages.h"
#include "platform/TypedInput.h"

DateBox::DateBox(QWidget* parent, Use use) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("aaaa-mm-jj"));
    QAction* open = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("Calendrier"));
    connect(open, &QAction::triggered, this, &DateBox::showCalendar);
    // Only an unbound box reads its text on leaving; a bound box leaves its text as typed.
    if (use == Use::Unbound) connect(this, &QLineEdit::editingFinished, this, &DateBox::leftUnbound);
    setMinimumWidth(wholeWidth());
}

int DateBox::wholeWidth() const
{
    const QFontMetrics fm = fontMetrics();
    const int text = qMax(fm.horizontalAdvance(placeholderText()), fm.horizontalAdvance(QStringLiteral("0000-00-00")));
    // The button beside the text takes an icon with its padding and a margin of a quarter icon.
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    // For example, a 16-pixel icon gives 16 + 6 + 4 = 26 pixels.
    const int button = icon + 6 + icon / 4;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    const QMargins margins = textMargins();
    // Two pixels of the line edit's own margin on each side, and one for the cursor.
    return text + button + frame + margins.left() + margins.right() + 2 * 2 + 1;
}

void DateBox::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) setMinimumWidth(wholeWidth());
}

void DateBox::showCalendar()
{
    if (isReadOnly()) return;
    // The calendar is created once and owned by the box; as a Qt::Popup it closes on a click
    // outside it.
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setFirstDayOfWeek(Qt::Sunday);
        connect(calendar_, &QCalendarWidget::clicked, this, &DateBox::picked);
        connect(calendar_, &QCalendarWidget::activated, this, &DateBox::picked);
    }
    const std::optional<QDate> current = TypedInput::date(text());
    // Text that is no date opens the calendar on today.
    calendar_->setSelectedDate(current ? *current : QDate::currentDate());
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus();
    emit calendarShown();
}

std::optional<QDate> DateBox::date(QString* problem) const
{
    if (problem) problem->clear();
    // An empty box gives no date with problem left empty, which callers read as no date rather
    // than a wrong one.
    if (text().trimmed().isEmpty()) return std::nullopt;
    return TypedInput::date(text(), problem);
}

void DateBox::setDate(const QDate& date)
{
    accepted_ = date.isValid() ? Formats::date(date) : QString();
    setText(accepted_);
}

std::optional<QDate> DateBox::requiredDate(const QString& label) const
{
    QString problem;
    const std::optional<QDate> typed = date(&problem);
    if (!typed)
        Messages::show(problem.isEmpty() ? QStringLiteral("« %1 » : tapez une date, aaaa-mm-jj ou jj/mm/aaaa.").arg(label)
                                         : problem);
    return typed;
}

void DateBox::picked(const QDate& date)
{
    if (calendar_) calendar_->hide();
    const QString t = Formats::date(date);
    setText(t);
    setModified(true);
    // setText alone emits no textEdited, so it is sent here.
    emit textEdited(t);  // a pick is the user's edit, as typing is
    // An unbound box reads the picked date at once through leftUnbound.
    emit editingFinished();
    setFocus();
}

void DateBox::leftUnbound()
{
    QString problem;
    const std::optional<QDate> typed = date(&problem);
    // A good date is shown again in the one form, as "13/12/2026" becomes "2026-12-13"; an empty
    // box stays empty and clears accepted_.
    if (typed || problem.isEmpty()) {
        setDate(typed ? *typed : QDate());
        return;
    }
    // Put back first: the message box takes the focus, and this box is left a second time.
    setText(accepted_);
    Messages::show(problem);
}
