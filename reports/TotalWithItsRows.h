#pragma once
// Laid-out pages where the report's totals (its report footer, and the footers of the groups its
// last row closes) would stand alone at the top of the last page, away from the rows they total.
// The report engine keeps nothing together: it starts a new page for a total that no longer fits
// under the last row. The pages are mended after the layout: the last row of the page before
// (with the group headers just above it, and the group footers just under it) moves onto the last
// page above the totals, as the engine would have laid it out had it broken the page before that
// row. Page count and page numbers stay.
class ORODocument;

namespace TotalWithItsRows {

// Moves the rows when the totals stand alone and the rows fit on their page; true when it moved them.
// Pages it cannot read with certainty (no page header nor footer to tell the pages apart, a
// drawing it cannot tell from a section's background) are left as laid out.
bool keep(ORODocument& pages);

} // namespace TotalWithItsRows
