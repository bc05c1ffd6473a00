#pragma once
// Whether a line box shows a text whole, for the tests of texts cut on screen.
#include <QLineEdit>
#include <QString>

namespace TestSupport {

// Put in the box (its record unaware: no typing signal), the text's end is reached without
// scrolling it. The box is drawn to place its text, hidden or not; its own text is put back.
inline bool showsWhole(QLineEdit* box, const QString& text)
{
    const QString kept = box->text();
    box->setText(text);
    box->setCursorPosition(0);
    box->grab();
    const int start = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    box->setCursorPosition(text.size());
    box->grab();
    const int end = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    box->setText(kept);
    return end - start >= box->fontMetrics().horizontalAdvance(text) - 1;
}

} // namespace TestSupport
