/*
 * Compares and merges DOM trees of a report template. keyed() names every child element with a key
 * so that the same element can be found in two trees, same() compares two trees recursively while
 * letting lengths differ slightly, and merge() walks the designer's document as opened and as
 * saved and replays only their differences onto a copy of the original. changed() and apply() are
 * the two entry points built on these.
 */
#include "reports/TemplateEdits.h"

#include <KReportUnit>
#include <QDomNamedNodeMap>
#include <QHash>
#include <QRegularExpression>
#include <QVector>

namespace TemplateEdits {

namespace {

// order keeps the keys in document order, so that child order can be compared; byKey finds the
// element, and value() gives a null element for an unknown key.
struct Keyed {
    QVector<QString> order;
    QHash<QString, QDomElement> byKey;
    QDomElement value(const QString& key) const { return byKey.value(key); }
    bool contains(const QString& key) const { return byKey.contains(key); }
};

// The children of parent under the key that names each of them.
Keyed keyed(const QDomElement& parent)
{
    Keyed out;
    // Example: the third unnamed report:line under one parent gets "tag|report:line|2"; a second
    // child keyed "item|report:label|a" becomes "item|report:label|a#1".
    QHash<QString, int> unnamed; // rank of an unnamed child among its siblings of the same tag
    QHash<QString, int> seen;    // a key met again gets its rank appended
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        QString key;
        if (child.hasAttribute(QStringLiteral("report:name")))
            key = QStringLiteral("item|%1|%2").arg(tag, child.attribute(QStringLiteral("report:name")));
        else if (tag == QLatin1String("report:section"))
            key = QStringLiteral("section|") + child.attribute(QStringLiteral("report:section-type"));
        else if (tag == QLatin1String("report:group"))
            key = QStringLiteral("group|") + child.attribute(QStringLiteral("report:group-column"));
        else
            key = QStringLiteral("tag|%1|%2").arg(tag).arg(unnamed[tag]++);
        const int again = seen[key]++;
        if (again > 0) key += QStringLiteral("#%1").arg(again);
        out.order << key;
        out.byKey.insert(key, child);
    }
    return out;
}

// The text an element holds itself, not its children's.
QString ownText(const QDomElement& e)
{
    QString text;
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isText() || n.isCDATASection()) text += n.nodeValue();
    return text;
}

// Removes every direct text and CDATA child, then puts the new text first; empty text leaves none.
void setOwnText(QDomDocument& doc, QDomElement& e, const QString& text)
{
    QDomNode n = e.firstChild();
    while (!n.isNull()) {
        const QDomNode next = n.nextSibling();
        if (n.isText() || n.isCDATASection()) e.removeChild(n);
        n = next;
    }
    if (!text.isEmpty()) e.insertBefore(doc.createTextNode(text), e.firstChild());
}

QHash<QString, QString> attributes(const QDomElement& e)
{
    QHash<QString, QString> out;
    const QDomNamedNodeMap map = e.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr a = map.item(i).toAttr();
        out.insert(a.name(), a.value());
    }
    return out;
}

// Two values the designer wrote for the same thing: a length it computed again through the screen's
// pixels may differ in its last digits without anyone having moved anything.
bool sameValue(const QString& a, const QString& b)
{
    if (a == b) return true;
    static const QRegularExpression length(
        QStringLiteral("^\\s*-?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*(pt|cm|mm|in|inch|dm|pi|cc)?\\s*$"));
    // Only values that both read as a number with an optional unit are compared as lengths, so
    // "12pt" and "12.0004pt" are the same, while other strings must match exactly.
    if (!length.match(a).hasMatch() || !length.match(b).hasMatch()) return false;
    return qAbs(KReportUnit::parseValue(a) - KReportUnit::parseValue(b)) < 0.001; // points
}

bool sameAttributes(const QHash<QString, QString>& a, const QHash<QString, QString>& b)
{
    // Equal sizes plus every key of a found in b means both hold the same attribute names.
    if (a.size() != b.size()) return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (!b.contains(it.key()) || !sameValue(it.value(), b.value(it.key()))) return false;
    return true;
}

bool same(const QDomElement& a, const QDomElement& b)
{
    // Text is compared exactly; only attribute values get the length tolerance.
    if (a.tagName() != b.tagName() || !sameAttributes(attributes(a), attributes(b)) || ownText(a) != ownText(b))
        return false;
    const Keyed ka = keyed(a), kb = keyed(b);
    // A different key order, such as moved, added or renamed children, counts as a change.
    if (ka.order != kb.order) return false;
    for (const QString& key : ka.order)
        if (!same(ka.value(key), kb.value(key))) return false;
    return true;
}

// target (of doc) takes what changed from opened to saved.
void merge(QDomDocument& doc, QDomElement target, const QDomElement& opened, const QDomElement& saved)
{
    // Only attributes the designer added or changed beyond the tolerance are written; attributes
    // of target that opened never had are left alone.
    const QHash<QString, QString> before = attributes(opened), after = attributes(saved);
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()) || !sameValue(before.value(it.key()), it.value()))
            target.setAttribute(it.key(), it.value());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key())) target.removeAttribute(it.key());
    if (ownText(opened) != ownText(saved)) setOwnText(doc, target, ownText(saved));

    // target is keyed the same way, so its element with a given key stands for the designer's
    // element with that key.
    const Keyed was = keyed(opened), is = keyed(saved), kept = keyed(target);
    for (const QString& key : is.order) {
        const QDomElement now = is.value(key);
        const QDomElement mine = kept.value(key);
        // A new element replaces the target's element with the same key, or is appended at the
        // end.
        if (!was.contains(key)) { // added in the designer
            const QDomNode added = doc.importNode(now, true);
            if (mine.isNull()) target.appendChild(added);
            else target.replaceChild(added, mine);
        } else if (!mine.isNull()) {
            merge(doc, mine, was.value(key), now);
        } else if (!same(was.value(key), now)) { // the designer's own element, changed by the user
            target.appendChild(doc.importNode(now, true));
        }
    }
    // Keys in opened but not in saved were deleted in the designer, so they are deleted from the
    // template too.
    for (const QString& key : was.order) {
        if (is.contains(key)) continue;
        QDomElement mine = kept.value(key); // removed in the designer
        if (!mine.isNull()) target.removeChild(mine);
    }
}

} // namespace

bool changed(const QDomElement& opened, const QDomElement& now) { return !same(opened, now); }

// original is copied deeply into a fresh document, so the caller's tree stays untouched.
QDomDocument apply(const QDomElement& original, const QDomElement& opened, const QDomElement& saved)
{
    QDomDocument out;
    QDomElement root = out.importNode(original, true).toElement();
    out.appendChild(root);
    merge(out, root, opened, saved);
    return out;
}

} // namespace TemplateEdits
