#pragma once
// A record whose edit takes along what is written on its connection meanwhile (the rows of its
// grids and pages, and what their rules write): from its edit() or insert() on, nothing of it
// reaches the database until its post(), which writes it all with the record in one short
// transaction; its cancel() forgets it (the datasets that wrote then read their rows again).
//
// No transaction and no lock is held while the user types: each write runs once, in a transaction
// that replays what the edit wrote before it and is undone as soon as the program waits for the
// user again, and is kept in the edit's journal. Every statement of the program during the edit
// sees the rows as the edit will store them. At post() the journal runs again in the transaction
// that writes the record: a row another workstation changed or deleted since it was read there
// refuses the save in French, the edit and every typed value kept; a lost connection, once back,
// saves it all. A program stopped midway leaves nothing of it.
//
// While such an edit is open, it counts as modified once anything was written; a unit of work run
// with inTransaction is undone alone when it throws and is kept with the record. A record edited
// within another record's edit keeps its part of the journal apart, dropped alone by its cancel;
// one edited within a command's own transaction leaves that transaction in charge.
#include <QSqlDatabase>
#include <functional>

class Dataset;

namespace RecordEdit {

void holdTransaction(Dataset* record);

// Ends the transactions that replay held edits, as the program does each time it waits for the
// user (a test without an event loop calls it where the user would type).
void settle();

// What is written on companion during the edit of a record of records (the quotes of its works
// lines) follows that record's Save and Cancel too: written after the record at its Save.
void takeAlong(const QSqlDatabase& companion, const QSqlDatabase& records);

// Work outside the database that belongs to the record edited on db (points added to a map
// layer by an import into it): done once the record is saved, forgotten by its Cancel; done at
// once when no record's edit holds db. At the Save a failure is told, the record staying saved.
void whenSaved(const QSqlDatabase& db, const std::function<void()>& work);

// Whether a record's edit holds db now.
bool isHeld(const QSqlDatabase& db);

// A command that must stand on its own while a record is edited (a counter, a command run from a
// window left open): within this scope the statements on db go straight to the database, and its
// transactions commit, whatever the record's Save or Cancel.
class Outside {
public:
    explicit Outside(const QSqlDatabase& db);
    ~Outside();
    Outside(const Outside&) = delete;
    Outside& operator=(const Outside&) = delete;
private:
    QString connection_;
};

} // namespace RecordEdit
