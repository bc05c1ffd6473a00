#pragma once
// What a record's edit tells the user when a Save or a command is refused (RecordEdit.h): written
// here once, for the dataset layer, the Save and the check of commands alike.
#include <QString>
#include <QStringList>

#include "platform/RecordEdit.h"

namespace RecordEdit {
namespace Texts {

// "État : « PF » (lu : « PE »)": a locking column's value stored now beside the one read.
QString lockedValue(const QString& caption, const QString& stored, const QString& read);
// "Superficie : « 4 » (la vôtre : « 3.5 »)": another's value stored now beside the user's.
QString otherValue(const QString& caption, const QString& stored, const QString& mine);

// A row whose locking columns changed since it was read (a line invoiced, a prescription
// dispatched, here or on another workstation): refused for good.
QString locked(const RowName& name, const QStringList& values);
// A row changed since it was read (by another workstation or a command of this one); saving again
// keeps the user's values.
QString changed(const RowName& name, const QStringList& values);
// A record deleted since it was read.
QString gone(const RowName& name);
// A Save meeting several rows so (gone, locked: per row; values: their differences), told at once.
struct SaveConflict {
    RowName name;
    bool gone = false;
    bool locked = false;
    QStringList values;
};
QString conflicts(const QList<SaveConflict>& rows);
// A row to change or delete that is no longer stored as it was read (deleted, its key changed).
QString notFound(const RowName& name);
// A command whose own write changed a row an edit holds changed.
QString commandRefused(const RowName& name);
// The Save of an edit some of whose writes could not be run again after a lost server connection.
QString notReplayed();
// A ✔ while the database server does not answer.
QString serverAway();
// What went wrong after a Save went through (a read of what it stored, the server gone just
// after the commit): told as such, the Save never as lost.
QString savedThen(const QString& error);

} // namespace Texts
} // namespace RecordEdit
