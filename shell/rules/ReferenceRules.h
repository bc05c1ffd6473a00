#pragma once
// Rules of the reference tables that the records read: a row or code they name stays, and what
// is stored is what their readers can use.
class Dataset;
class Rules;

namespace ReferenceRules {

// A work has its activity code, and no two active works share one: the lines and the "Act." lists
// find a work by it. Its rates are amounts.
void worksBeforePost(Dataset& ds, const Rules& rules);
// A new work abandoned takes its texts row along.
void worksAfterCancel(Dataset& ds, const Rules& rules);
// Rates are amounts of dollars: never negative, at most two decimals, as the invoicing reads them.
void rateBeforePost(Dataset& ds, const Rules& rules);
// A rate row that works lines use stays: their rates and the invoicing's checks come from it.
void rateBeforeDelete(Dataset& ds, const Rules& rules);
// A municipality or cadastral unit that lots name keeps its row and its code: the lists and the
// transfers join the lots on it.
void referenceBeforeDelete(Dataset& ds, const Rules& rules);
void referenceBeforePost(Dataset& ds, const Rules& rules);
// An item of a pick list written "code - meaning" (a tenure: its first three characters) gives
// the records its code: no two active items of one list give the same code, whatever its case.
void choiceCodeBeforePost(Dataset& ds, const Rules& rules);
// An agency numbers invoices and dispatches with its adviser number: two characters. Its
// programme ("Aide regroupée") is one that an envelope belongs to (Programme), as the lots'
// agencies and the invoicing find it, stored as that table writes it.
void agencyBeforePost(Dataset& ds, const Rules& rules);

} // namespace ReferenceRules
