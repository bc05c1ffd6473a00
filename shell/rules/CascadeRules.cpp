/*
 * Deletes the rows that depend on an owner, lot, stand, prescription, report or works code. Each
 * public delete function wraps its deletes in inTransaction, so they succeed or fail together. The
 * BeforeDelete handlers read the deleted record's key from its dataset and call the matching
 * delete function. The AfterDelete handlers then re-read, through RuleSupport, the datasets found
 * in the rules that showed those rows. A before handler must run while the record is still
 * current, because its key comes from the dataset's fields.
 */
#include "shell/rules/CascadeRules.h"

#include <QStringList>

#include "platform/Dataset.h"
#include "shell/rules/RuleSupport.h"

using RuleSupport::deleteRows;

namespace CascadeRules {

// Only works lines in this state leave with a stand; lines in any other state stay.
static const QString kPlanned = QStringLiteral("PG");

// Opens no transaction of its own; Banque_t is filtered on both the stand and the planned state.
static void deleteStandRowsIn(const QSqlDatabase& db, const QString& idPeup)
{
    deleteRows(db, QStringLiteral("Inf_inv"), {{"ID_PEUP", idPeup}});
    deleteRows(db, QStringLiteral("Mem_peup"), {{"ID_PEUP", idPeup}});
    deleteRows(db, QStringLiteral("Banque_t"), {{"ID_PEUP", idPeup}, {"ETAT", kPlanned}});
}

// One statement per table whatever the number of stands: a lot of a few hundred stands is
// replaced at once by the field-form import.
static void deleteLotStandsIn(const QSqlDatabase& db, const QString& idProp)
{
    // The subquery finds the lot's stands through Inf_peup, so the three child tables must be
    // cleared while those stand rows still exist.
    const QString ofLot = QStringLiteral(" WHERE ID_PEUP IN (SELECT ID_PEUP FROM Inf_peup WHERE ID_PROP = :lot)");
    execSql(db, QStringLiteral("DELETE FROM Inf_inv") + ofLot, {{"lot", idProp}});
    execSql(db, QStringLiteral("DELETE FROM Mem_peup") + ofLot, {{"lot", idProp}});
    execSql(db, QStringLiteral("DELETE FROM Banque_t") + ofLot + QStringLiteral(" AND ETAT = :etat"),
            {{"lot", idProp}, {"etat", kPlanned}});
    // Last on purpose: deleting the stands first would empty the subquery above and leave their
    // inventories, texts and planned lines behind.
    deleteRows(db, QStringLiteral("Inf_peup"), {{"ID_PROP", idProp}});
}

void deleteOwnerRows(const QSqlDatabase& db, const QString& noAct)
{
    // The calls and remarks go too: the next new owner may take this number and would inherit them.
    inTransaction(db, [&] {
        for (const char* table : {"Action", "Inf_appel", "Mem_prop"})
            deleteRows(db, QLatin1String(table), {{"NO_ACT", noAct}});
    });
}

void deleteLotRows(const QSqlDatabase& db, const QString& idProp)
{
    // The guards have refused a lot that still has stands or works lines: its visits remain.
    inTransaction(db, [&] { deleteRows(db, QStringLiteral("Suivie_p"), {{"ID_PROP", idProp}}); });
}

// The static helpers hold only the deletes; these public functions add the transaction around
// them.
void deleteStandRows(const QSqlDatabase& db, const QString& idPeup)
{
    inTransaction(db, [&] { deleteStandRowsIn(db, idPeup); });
}

void deleteLotStands(const QSqlDatabase& db, const QString& idProp)
{
    inTransaction(db, [&] { deleteLotStandsIn(db, idProp); });
}

void deletePrescriptionRows(const QSqlDatabase& db, const QString& noPresc)
{
    inTransaction(db, [&] {
        // Banque_t rows go here by prescription number alone, whatever their state, unlike a
        // stand's deletion, which takes only "PG" lines.
        for (const char* table : {"Pres_mem", "Presc_inv", "Demande", "Banque_t"})
            deleteRows(db, QLatin1String(table), {{"NO_PRESC", noPresc}});
    });
}

void deleteReportRows(const QSqlDatabase& db, const QString& noPresc, const QString& noRap)
{
    inTransaction(db, [&] {
        // Rows are matched on both numbers, so a report with the same NO_RAP under another
        // prescription keeps its rows.
        for (const char* table : {"Banque_f", "Demande", "Rap_mem"})
            deleteRows(db, QLatin1String(table), {{"NO_PRESC", noPresc}, {"NO_RAP", noRap}});
    });
}

void deleteWorksRows(const QSqlDatabase& db, const QString& codeInt)
{
    inTransaction(db, [&] {
        deleteRows(db, QStringLiteral("Taux"), {{"CODE_INT", codeInt}});
        deleteRows(db, QStringLiteral("Mem_trav"), {{"CODE_INT", codeInt}});
        // The required-field flags too: the next new work may take this code.
        deleteRows(db, QStringLiteral("Presc_ty"), {{"CODE_INT", codeInt}});
    });
}

// Reads the current record's field as text; nothing checks that it is filled before it is used as
// a delete key.
static QString key(Dataset& ds, const char* field) { return ds.field(QLatin1String(field)).asString(); }

void ownerBeforeDelete(Dataset& ds, const Rules&) { deleteOwnerRows(ds.database(), key(ds, "NO_ACT")); }
void lotBeforeDelete(Dataset& ds, const Rules&) { deleteLotRows(ds.database(), key(ds, "ID_PROP")); }
void standBeforeDelete(Dataset& ds, const Rules&) { deleteStandRows(ds.database(), key(ds, "ID_PEUP")); }
void prescriptionBeforeDelete(Dataset& ds, const Rules&) { deletePrescriptionRows(ds.database(), key(ds, "NO_PRESC")); }
void reportBeforeDelete(Dataset& ds, const Rules&)
{
    deleteReportRows(ds.database(), key(ds, "NO_PRESC"), key(ds, "NO_RAP"));
}
void worksBeforeDelete(Dataset& ds, const Rules&) { deleteWorksRows(ds.database(), key(ds, "CODE_INT")); }

// The names are dataset names known to the rules, not table names: wwAction_p shows Action rows
// and mem_prop shows Mem_prop rows.
static void reread(const Rules& rules, std::initializer_list<const char*> names)
{
    for (const char* name : names) RuleSupport::reread(rules.find(QLatin1String(name)));
}

// Each list names the datasets of the tables emptied by the matching delete function, in the same
// order.
void ownerAfterDelete(Dataset&, const Rules& rules) { reread(rules, {"wwAction_p", "wwinf_appel", "mem_prop"}); }
void lotAfterDelete(Dataset&, const Rules& rules) { reread(rules, {"wwSuivie_p"}); }
void standAfterDelete(Dataset&, const Rules& rules) { reread(rules, {"wwInf_inv", "mem_peup", "Banque_t"}); }
void prescriptionAfterDelete(Dataset&, const Rules& rules)
{
    reread(rules, {"Pres_memo", "wwPresc_inv", "Demande", "Banque_t"});
}
// A report's plant requests sit in the Demande table but are shown by Demande_exec, so that
// dataset is the one re-read.
void reportAfterDelete(Dataset&, const Rules& rules) { reread(rules, {"Banque_f", "Demande_exec", "Rap_memo"}); }
void worksAfterDelete(Dataset&, const Rules& rules) { reread(rules, {"Taux", "wwMemotrav", "wwPresc_ty"}); }

} // namespace CascadeRules
