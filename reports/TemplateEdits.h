#pragma once
// What the administrator changed in the template designer, applied to the template as it was
// read. The designer writes every value again in its own units and rounding (band heights and
// item geometry in points, snapped to its grid) and drops what it does not know; saving its
// document as is would move what nobody touched. So the template keeps every element and
// attribute that the designer's document did not change between opening and saving.
#include <QDomDocument>
#include <QDomElement>

namespace TemplateEdits {

// original: the template's report:content as read from its file; opened: the designer's document
// right after laying the template out; saved: its document when saving. Answers a new document
// holding original with the differences between opened and saved applied: attributes and texts
// changed, items and sections added or removed. Elements are matched by what names them: an
// item by its name, a section by its type, a group by its column, anything else by its tag and
// its rank among its unnamed siblings of that tag.
QDomDocument apply(const QDomElement& original, const QDomElement& opened, const QDomElement& saved);

// Whether the designer's document changed since opened: lengths that differ by less than a
// thousandth of a point are the same.
bool changed(const QDomElement& opened, const QDomElement& now);

} // namespace TemplateEdits
