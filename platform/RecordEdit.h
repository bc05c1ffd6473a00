#pragma once
// A record whose edit takes along what is written on its connection meanwhile (the rows of its
// grids and pages): from its edit() or insert() on, everything written there waits in one
// transaction, committed by its post(), undone by its cancel() (the datasets that wrote then read
// their rows again; a program stopped midway leaves none of it). While such an edit is open, it
// counts as modified once anything was written; a unit of work run with inTransaction is undone
// alone when it throws and is committed with the record. A record edited within another record's
// edit holds a savepoint of that transaction instead; one edited within a command's own
// transaction leaves that transaction in charge.
class Dataset;

namespace RecordEdit {

void holdTransaction(Dataset* record);

} // namespace RecordEdit
