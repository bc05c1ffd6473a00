#pragma once
// Leaving a row that the user may be typing into, as a data-aware control does when it moves off
// it: a changed row is posted, an untouched one dropped. A refused post has shown its message (the
// rule's, or the engine's error here) and leaves the row pending with what was typed.
class Dataset;

namespace PendingEdit {

// True when the dataset is closed or browsing afterwards.
bool settle(Dataset* ds);

} // namespace PendingEdit
