#pragma once
// The parts of a sheet through which the rows of a record's companions are typed (its grids, their
// navigators, a button that saves a page): usable only while the record is being edited or
// inserted, so that whatever they write goes with the record's Save and Cancel, and a record that
// cannot be edited (a prescription already sent) cannot be typed in through them either. A grid
// outside the edit shows its rows read-only; other parts are disabled.
//
//   RecordParts::follow({prescriptions}, {worksGrid, speciesGrid});
#include <QList>
#include <QStringList>

class Dataset;

class DbNavigator;
class QWidget;

namespace RecordParts {

// The parts follow whether one of records is being edited or inserted, from now on.
void follow(const QList<Dataset*>& records, const QList<QWidget*>& parts);
// The other way round, for a sheet's commands that commit on their own (a lot's transfer, an
// owner's renumbering): disabled while one of records is being edited or inserted, so that the
// record's Cancel never undoes them.
void unavailableDuring(const QList<Dataset*>& records, const QList<QWidget*>& commands);
// Once a record navigator's ✔ saved a record that was stored before its edit, the record is read
// again: what another workstation changed meanwhile in the fields this edit left alone, merged by
// the Save, shows at once.
void readAgainWhenSaved(const QList<DbNavigator*>& navigators);

// Before a record's edit begins: the record shown is read again. Same while the record of the same
// key (keyColumns) is still the one shown; Gone when another workstation deleted it meanwhile;
// Unread when the read failed (its message shown).
enum class Stored { Same, Gone, Unread };
Stored readAgain(Dataset& record, const QStringList& keyColumns);

// The one preparation of a record's edit, whichever way it begins (its ▲, or a key typed into its
// sheet, which goes through ▲): the record and every row its sheet shows of it (rows) read again,
// so that what another workstation saved meanwhile is what the user sees and types on. False (no
// edit) when the record was deleted meanwhile (gone is said) or could not be read (said too).
bool readAgainBeforeEdit(Dataset& record, const QStringList& keyColumns, const QList<Dataset*>& rows, const QString& gone);

} // namespace RecordParts
