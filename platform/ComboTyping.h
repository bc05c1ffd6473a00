#pragma once
// What is typed in a list box stays what is typed: an editable list box of the program never
// completes a prefix in its text by itself ("PAMV" does not become "PAMV-AI" on the next Tab).
// Its list still opens from its arrow and its readers still take a code or a whole item. A code
// typed while its list is open (opened by a click) reaches the box as when the list is closed.
namespace ComboTyping {

// Installs it for every list box of the program, the grids' cell editors included (once the
// application object exists).
void installTypedTextKept();

} // namespace ComboTyping
