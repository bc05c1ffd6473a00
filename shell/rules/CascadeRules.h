#pragma once
// The dependent rows that leave with a deleted owner, lot, stand, prescription, report or works
// entry. Each runs in one transaction (joining the deletion's own when there is one).
#include <QSqlDatabase>
#include <QString>

class Dataset;
class Rules;

namespace CascadeRules {

// Share certificates, calls and remarks of an owner.
void deleteOwnerRows(const QSqlDatabase& db, const QString& noAct);
// The follow-up visits of a lot (a lot with stands or works lines is refused before).
void deleteLotRows(const QSqlDatabase& db, const QString& idProp);
// Inventory, texts and planned ("PG") works of a stand; its prescribed works stay.
void deleteStandRows(const QSqlDatabase& db, const QString& idPeup);
// The stands of a lot with their inventories, texts and planned works, as deleteStandRows for
// each; the lot's other rows stay.
void deleteLotStands(const QSqlDatabase& db, const QString& idProp);
// Texts, species, plant requests and works lines of a prescription.
void deletePrescriptionRows(const QSqlDatabase& db, const QString& noPresc);
// Works lines, plant requests and texts of a report.
void deleteReportRows(const QSqlDatabase& db, const QString& noPresc, const QString& noRap);
// Rates, texts and required-field flags of a works code.
void deleteWorksRows(const QSqlDatabase& db, const QString& codeInt);

// Dataset events: the rows above for the record being deleted, then the open datasets that
// showed them re-read.
void ownerBeforeDelete(Dataset& ds, const Rules& rules);
void lotBeforeDelete(Dataset& ds, const Rules& rules);
void standBeforeDelete(Dataset& ds, const Rules& rules);
void prescriptionBeforeDelete(Dataset& ds, const Rules& rules);
void reportBeforeDelete(Dataset& ds, const Rules& rules);
void worksBeforeDelete(Dataset& ds, const Rules& rules);
void ownerAfterDelete(Dataset& ds, const Rules& rules);
void lotAfterDelete(Dataset& ds, const Rules& rules);
void standAfterDelete(Dataset& ds, const Rules& rules);
void prescriptionAfterDelete(Dataset& ds, const Rules& rules);
void reportAfterDelete(Dataset& ds, const Rules& rules);
void worksAfterDelete(Dataset& ds, const Rules& rules);

} // namespace CascadeRules
