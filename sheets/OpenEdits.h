#pragma once
// The records a user is editing or inserting when the program closes. What their sheets hold
// typed (the record and the rows left in its grids and pages) is never lost unasked nor half
// saved: the user saves it all, as the sheet's ✔ does, drops it all, as its ✘ does, or stays.
//
//   if (!OpenEdits::settleBeforeClosing({{ownerSheet, lotNavigator}, {ownerSheet, ownerNavigator}}, true))
//       event->ignore();
#include <QList>
#include <QString>

class DbNavigator;
class QWidget;

namespace OpenEdits {

// "Une fiche est en cours de modification. Enregistrer les modifications avant de quitter ?"
extern const QString ClosingQuestion;

// A record of a sheet: the sheet and the record's navigator in it.
struct Record {
    QWidget* sheet = nullptr;
    DbNavigator* navigator = nullptr;
};

// records: a record edited within another's before it. When a record being edited holds typed
// values and ask is true, the question is asked (Oui, Non, Annuler); Oui saves each record through
// its navigator, Non or ask false cancels each (records holding nothing typed are cancelled
// unasked). True when the program may close; false on Annuler or when a save was refused (its
// message told why; the record stays in edit for the correction).
bool settleBeforeClosing(const QList<Record>& records, bool ask);

} // namespace OpenEdits
