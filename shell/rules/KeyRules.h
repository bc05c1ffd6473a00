#pragma once
// Keys and numbers of new records: owner numbers, lot and stand keys, prescription numbers from
// the agency or sector counters, report numbers and works codes, with what else a new owner,
// lot, stand, prescription, report or works entry receives at its creation.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class Dataset;
class Rules;

namespace KeyRules {

// A whole number below bound, uniformly drawn. Unset: the program's generator, seeded once.
using RandomSource = std::function<quint32(quint32 bound)>;

// 10 characters drawn from "0"-"9" and "A"-"Z".
QString New_random_id(const RandomSource& random = {});
// A random key that no row of table has yet in column.
QString newUniqueId(const QSqlDatabase& db, const QString& table, const QString& column,
                    const RandomSource& random = {});

// The next owner number: the highest one + 1, or when 9999 is taken the highest free number;
// 1 for the first owner; nullopt when 0001 to 9999 are all taken.
std::optional<int> nextOwnerNumber(const QSqlDatabase& db);

// Where a new prescription number comes from: the current municipality, lot and cadastral unit.
struct PrescriptionSource {
    QString agenceMunicipalite; // AGENCE of the municipality (its first 2 characters name the agency)
    QString secteur;            // SECTEUR of the municipality
    QString uniteLot;           // UNITE_A of the lot
    QString uniteCadastre;      // UNITE_A of the cadastral unit
    QString tenure;             // TENURE of the lot
    bool modeSecteur = false;
};
// Region (2) + management unit (3) + adviser (2) + serial (6), the agency or sector counter
// moved in the same transaction. Throws SilentAbort after a message when no number can be made
// (no agency, no sector, a component of the wrong width, a counter that is not a number); no
// counter moves then.
QString newPrescriptionNumber(const QSqlDatabase& db, const PrescriptionSource& source);
// The serial of a prescription number: the counter zero-padded to 6 digits up to 900000.
QString counterText(qlonglong n);
// Moves the counter column of the table's row ID = id by one, inside the caller's transaction,
// and answers its value before the move; refuses (SilentAbort after a message naming what) when
// the stored value is not a number.
qlonglong takeCounter(const QSqlDatabase& db, const QString& table, const QString& column, const QVariant& id,
                      const QString& what);

// Dataset events.
void ownerBeforeInsert(Dataset& ds, const Rules& rules);
void ownerNewRecord(Dataset& ds, const Rules& rules);
void ownerBeforeWrite(Dataset& ds, const Rules& rules);
void ownerAfterPost(Dataset& ds, const Rules& rules);
void lotNewRecord(Dataset& ds, const Rules& rules);
void standNewRecord(Dataset& ds, const Rules& rules);
void prescriptionBeforeInsert(Dataset& ds, const Rules& rules);
void prescriptionNewRecord(Dataset& ds, const Rules& rules);
void reportBeforeInsert(Dataset& ds, const Rules& rules);
void reportNewRecord(Dataset& ds, const Rules& rules);
// A new report's Save: the next free number when the one shown was taken meanwhile, the rows
// typed under it following, its text row made under the number it is saved with.
void reportBeforePost(Dataset& ds, const Rules& rules);
// Whether the number of the report being inserted was taken by another workstation meanwhile.
bool reportNumberTaken(Dataset& ds);
void reportBeforeWrite(Dataset& ds, const Rules& rules);
void reportAfterPost(Dataset& ds, const Rules& rules);
// The rows a new owner's or report's grids write follow its number when its Save changes it
// (NewRecordKeys): noted as they are written, forgotten once the record is saved or dropped.
void ownerRowWritten(Dataset& ds, const Rules& rules);
void reportRowWritten(Dataset& ds, const Rules& rules);
void newRecordEnded(Dataset& ds, const Rules& rules);
// A new lot's remarks and visits follow its keys as it is saved (NewRecordKeys), and so do its
// owner's remarks typed while it had no lot.
void lotBeforeWrite(Dataset& ds, const Rules& rules);
void lotAfterPost(Dataset& ds, const Rules& rules);
void lotRowWritten(Dataset& ds, const Rules& rules);
void worksNewRecord(Dataset& ds, const Rules& rules);

} // namespace KeyRules
