#pragma once
// A user's keys and clicks, sent to a print window's widgets as the window system sends them.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace WindowInput {

inline void key(QWidget* w, int k, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// The box's text replaced: selected whole, cleared, the new text typed key by key, then Tab.
// True when Tab took the focus out of the box.
inline bool retype(QLineEdit* box, const QString& text)
{
    box->window()->show();
    QApplication::setActiveWindow(box->window());
    box->setFocus();
    box->selectAll();
    key(box, Qt::Key_Delete);
    for (QChar c : text) key(box, 0, QString(c));
    key(box, Qt::Key_Tab);
    return !box->hasFocus();
}

inline void click(QAbstractButton* button)
{
    const QPoint at = button->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &release);
}

} // namespace WindowInput
