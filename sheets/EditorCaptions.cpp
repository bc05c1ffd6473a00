#include "sheets/EditorCaptions.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "platform/FieldLink.h"
#include "sheets/SheetControls.h"

namespace EditorCaptions {

namespace {

bool hasLetter(const QString& text)
{
    for (const QChar c : text)
        if (c.isLetter()) return true;
    return false;
}

bool sameRow(const QRect& a, const QRect& b)
{
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return overlap >= std::min(a.height(), b.height()) / 2;
}

bool overlapsAcross(const QRect& a, const QRect& b)
{
    return std::min(a.right(), b.right()) - std::max(a.left(), b.left()) > 0;
}

struct Around {
    QList<const QLabel*> labels;
    QList<QRect> editors;  // the other editors of the parent
};

Around around(const QWidget* editor)
{
    Around a;
    for (const QObject* child : editor->parentWidget()->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (!w || w == editor || w->isHidden()) continue;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (!label->text().trimmed().isEmpty()) a.labels << label;
        } else if (SheetControls::isEditor(SheetControls::kindOf(w))) {
            a.editors << w->geometry();
        }
    }
    return a;
}

// Whether an editor stands on the row between x from and x to.
bool editorBetween(const Around& a, const QRect& row, int from, int to)
{
    for (const QRect& e : a.editors)
        if (sameRow(e, row) && e.left() >= from && e.right() <= to) return true;
    return false;
}

// The nearest label left of place on its row, with no editor between; nullptr when none.
const QLabel* leftOf(const Around& a, const QRect& place)
{
    const QLabel* best = nullptr;
    for (const QLabel* l : a.labels) {
        const QRect g = l->geometry();
        if (!sameRow(g, place) || g.left() >= place.left() || g.right() > place.left() + 2) continue;
        if (editorBetween(a, place, g.right(), place.left())) continue;
        if (!best || g.right() > best->geometry().right()) best = l;
    }
    return best;
}

// The nearest label above place overlapping it across; nullptr when none.
const QLabel* above(const Around& a, const QRect& place)
{
    const QLabel* best = nullptr;
    for (const QLabel* l : a.labels) {
        const QRect g = l->geometry();
        if (g.bottom() > place.top() + 2 || sameRow(g, place) || !overlapsAcross(g, place)) continue;
        if (!best || g.bottom() > best->geometry().bottom()) best = l;
    }
    return best;
}

// The heading of a column of editors above place: the nearest label above it, across most of it,
// alone on its row, with only editors of place's column between (the inventory's "Hauteur: " over
// every species' height).
const QLabel* headingOf(const Around& a, const QRect& place)
{
    const QLabel* heading = above(a, place);
    if (!heading) return nullptr;
    const QRect g = heading->geometry();
    if (std::min(g.right(), place.right()) - std::max(g.left(), place.left()) < place.width() / 2) return nullptr;
    // a heading stands alone on its row: a label with a box beside it captions that box
    for (const QRect& e : a.editors)
        if (sameRow(e, g)) return nullptr;
    for (const QRect& e : a.editors)
        if (e.top() > heading->geometry().bottom() && e.bottom() < place.top() && overlapsAcross(e, place) &&
            std::abs(e.left() - place.left()) > 3)
            return nullptr;
    return heading;
}

// A label of place's row that holds a word, left of it: the nearest one, or the first of the row;
// nullptr when none.
const QLabel* wordLeftOf(const Around& a, const QRect& place, bool nearest)
{
    const QLabel* best = nullptr;
    for (const QLabel* l : a.labels) {
        const QRect g = l->geometry();
        if (!sameRow(g, place) || g.right() > place.left() + 2 || !hasLetter(l->text())) continue;
        if (!best || (nearest ? g.right() > best->geometry().right() : g.left() < best->geometry().left())) best = l;
    }
    return best;
}

// The label just right of place when it is a unit ("%", "Tiges/ha", "m2"): no caption of the box
// after it ("Autre:", "Feuillus"), nor a name ("NO_RAP").
const QLabel* unitOf(const Around& a, const QRect& place)
{
    for (const QLabel* l : a.labels) {
        const QRect g = l->geometry();
        if (!sameRow(g, place) || g.left() < place.right() - 2 || g.left() - place.right() > 8) continue;
        const QString t = l->text().simplified();
        if (!hasLetter(t)) return l;
        int letters = 0;
        for (const QChar c : t) letters += c.isLetter() ? 1 : 0;
        const bool unit = t.size() <= 8 && !t.contains(':') && (t.contains('/') || letters <= 2);
        bool captionsABox = false;  // another box starts just after it
        for (const QRect& e : a.editors)
            captionsABox = captionsABox || (sameRow(e, place) && e.left() >= g.right() && e.left() <= g.right() + 12);
        return unit && !captionsABox ? l : nullptr;
    }
    return nullptr;
}

QString text(const QLabel* label) { return label ? label->text().simplified() : QString(); }

QString joined(const QString& a, const QString& b)
{
    if (a.isEmpty()) return b;
    if (b.isEmpty() || a.endsWith(b)) return a;
    return a + ' ' + b;
}

} // namespace

// A caption as a message names its box: without the colon that leads to the box.
static QString plain(QString caption)
{
    caption = caption.simplified();
    while (caption.endsWith(':') || caption.endsWith(' ')) caption.chop(1);
    return caption;
}

QString captionOf(const QWidget* editor)
{
    if (!editor || !editor->parentWidget()) return {};
    const Around a = around(editor);
    const QRect place = editor->geometry();
    const QLabel* left = leftOf(a, place);
    QString caption, unit;
    if (left && hasLetter(left->text()) && text(left).size() > 2) {
        caption = text(left);
    } else if (left && hasLetter(left->text())) {
        // a letter naming one of the row's boxes ("% $ FSC" T and E)
        caption = joined(text(wordLeftOf(a, place, false)), text(left));
    } else if (left) {
        // a unit between two editors (the previous box's), or alone at the start of its row (this one's)
        const QLabel* start = wordLeftOf(a, place, true);
        caption = start ? text(start) : text(above(a, left->geometry()));
        if (!start) unit = text(left);
    } else {
        caption = text(wordLeftOf(a, place, true));
    }
    if (const QLabel* right = unitOf(a, place)) unit = text(right);
    caption = joined(text(headingOf(a, place)), plain(caption));
    return unit.isEmpty() ? caption : plain(caption) + QStringLiteral(" (") + unit + ')';
}

void nameBoundEditors(QWidget* sheet)
{
    QList<QWidget*> all = sheet->findChildren<QWidget*>();
    for (QWidget* w : all)
        if (FieldLink* link = FieldLink::linkOf(w)) {
            QPointer<QWidget> editor(w);
            link->setCaption([editor] { return captionOf(editor); });
        }
}

} // namespace EditorCaptions
