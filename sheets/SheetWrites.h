#pragma once
// What a sheet's boxes, lists, check boxes, grids and grid navigators may write, and when, found
// by walking the sheet's widgets each time (so that an editor bound later is not forgotten):
//   - the boxes of a record (owner, lot, stand, prescription, report) start its edit when typed
//     in, unless the record is locked (a prescription already sent): then they only show it; a
//     grid of records (the lots) is typed in only within the edit, as leaving its row saves it;
//   - those of the record's rows (its works lines, plants, inventory, calls, visits, texts) are
//     written only within the record's edit, so that its Save and Cancel take them along;
//   - those of any other dataset shown beside (a municipality's agency), and the record's key
//     fields, only show.
// Line editors and texts are made read-only (their text can still be selected and scrolled; a
// field link giving them back their writing is overruled), grids read-only, the other editors and
// the rows' navigators disabled. Buttons are the sheet's own business (RecordParts).
// A key typed into a box or grid that takes none now is never dropped without a word: typed into
// a record's rows outside its edit, it starts the edit through the record's navigator, as ▲ does
// (the same preparations), and goes in; a locked record, or a grid row its rules keep from being
// changed, says why and nothing opens; a sheet without a record (deleted meanwhile) takes no
// typing and says that "+" makes one.
//
//   SheetWrites::guard(sheet, {{prescriptions, {lines, plants, species, texts}, [&] { return sent(); }, {"NO_PRESC"}}});
#include <QList>
#include <QStringList>
#include <functional>

class Dataset;
class QWidget;

namespace SheetWrites {

struct Record {
    Dataset* record = nullptr;
    // Its rows; rows of several records (a lot's visits, typed within its owner's edit too) are
    // listed under each: a key typed outside any edit starts the edit of the record whose
    // navigator the user sees, else of the one listed last.
    QList<Dataset*> rows;
    // Whether the record may not be written at all now; unset: never locked.
    std::function<bool()> locked;
    // Fields of the record that are never typed (its key).
    QStringList keys;
    // Told when a key is typed into one of its boxes while it is locked.
    QString lockedMessage;
};

// From now on the sheet's editors follow the records' states and locks (checked again when a
// record changes state or row, and when the sheet is shown).
void guard(QWidget* sheet, const QList<Record>& records);

} // namespace SheetWrites
