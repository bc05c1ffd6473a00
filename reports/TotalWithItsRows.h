#pragma once
// Laid-out pages where a report's rows stand apart from what belongs with them. The report engine
// keeps nothing together: it starts a new page for whatever no longer fits, so that a group's
// heading can end a page while its first row opens the next, and the report's totals (its report
// footer, and the footers of the groups its last row closes) can stand alone at the top of the last
// page. The pages are mended after the layout: the last row of the page before the totals (with the
// group headers just above it and the group footers just under it) moves onto the last page above
// them; then, in one pass from the first page, the headings at the foot of a page move to the top
// of the next page, above their first row. The sections of the page receiving them shift down; as
// the engine would have laid them out had it broken the page earlier. Nothing moves when the
// receiving page has no room for it; page count and page numbers stay.
class ORODocument;

namespace TotalWithItsRows {

// Moves the headings and the rows where they fit on their new page; true when it moved any.
// Pages it cannot read with certainty (no page header nor footer to tell the pages apart, a
// drawing it cannot tell from a section's background) are left as laid out.
bool keep(ORODocument& pages);

} // namespace TotalWithItsRows
