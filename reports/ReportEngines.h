#pragma once
// Report engines kept between renderings. Building an engine reads the whole template into the
// engine's items (with their property sets and fonts): for a one-page document that costs several
// times the layout of the page itself. An engine built for a template is kept and lays out the
// next documents of the same template (same text) over their own data sources. The script engine
// is not kept with it: the report library builds one at the start of every layout and deletes it
// at the end, script or not, and offers no way to keep it or to lay out without it.
//
// Only templates laid out entirely while the pages are made are kept: no script (a script may
// change the items for the documents after it) and only the item kinds whose layout keeps no
// state (labels, fields, texts, lines, check boxes, images, bar codes). The pages of each layout
// belong to the caller.
#include <QDomElement>

class KReportPreRenderer;

namespace ReportEngines {

// The kept engine of this content, built and kept on its first use; nullptr when the content
// cannot be kept (the caller then builds an engine of its own) or is not a valid template.
// Kept engines are released before the application goes.
KReportPreRenderer* engineFor(const QDomElement& content);

// Whether an engine built on this content could be kept (exposed for the tests).
bool keepable(const QDomElement& content);

// Releases every kept engine (the pages they laid out stay with their owners).
void clear();

// Number of engines kept.
int count();

} // namespace ReportEngines
