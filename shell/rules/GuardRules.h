#pragma once
// Guards of the records: the edits and deletions refused with their message (or silently), the
// species limit and the provincial validation of a saved prescription, the saving of a
// prescription's or report's pending child rows with it.
class Dataset;
class Rules;

namespace GuardRules {

void ownerBeforePost(Dataset& ds, const Rules& rules);
void ownerBeforeDelete(Dataset& ds, const Rules& rules);
// Share certificates: inserting, editing and deleting are for the administrator.
void certificateChange(Dataset& ds, const Rules& rules);
void lotBeforeDelete(Dataset& ds, const Rules& rules);
void prescriptionBeforePost(Dataset& ds, const Rules& rules);
void prescriptionBeforeDelete(Dataset& ds, const Rules& rules);
// A prescription's or report's edit cancelled: the child rows typed with it are dropped too.
void prescriptionAfterCancel(Dataset& ds, const Rules& rules);
void reportAfterCancel(Dataset& ds, const Rules& rules);
void standAfterCancel(Dataset& ds, const Rules& rules);
void ownerAfterCancel(Dataset& ds, const Rules& rules);
void speciesBeforePost(Dataset& ds, const Rules& rules);
void reportPlantsBeforeEdit(Dataset& ds, const Rules& rules);
void reportBeforePost(Dataset& ds, const Rules& rules);
void reportBeforeDelete(Dataset& ds, const Rules& rules);
// An item of a pick list (a dictionary's description, a keyword table's keyword) is neither blank
// nor a second copy of an item of the same list, whatever its case and blanks.
void choiceBeforePost(Dataset& ds, const Rules& rules);
// A work still named by works lines stays: its lines would lose it and the next new work take its code.
void worksBeforeDelete(Dataset& ds, const Rules& rules);

} // namespace GuardRules
