#include "shell/rules/GuardRules.h"

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Messages.h"
#include "platform/Rounding.h"
#include "shell/Global_v.h"
#include "shell/rules/PendingRows.h"
#include "shell/rules/RuleSupport.h"

using RuleSupport::countRows;
using RuleSupport::refuse;

namespace GuardRules {

static const QString kRefus = QStringLiteral("Vous ne pouvez pas effectuer cette opération");

static QString text(Dataset& ds, const char* field) { return ds.field(QLatin1String(field)).asString(); }

void ownerBeforePost(Dataset& ds, const Rules& rules)
{
    if (text(ds, "NOM_PROD").trimmed().isEmpty()) refuse(QStringLiteral("Vous devez inscrire un nom !"));
    // A certificate, a call, a visit or the remarks still being typed within the owner's edit go
    // with its ✔, never left pending to be written later outside it.
    const QList<Dataset*> rows = PendingRows::goingWith(
        ds, {rules.find(QStringLiteral("wwAction_p")), rules.find(QStringLiteral("wwinf_appel")),
             rules.find(QStringLiteral("wwSuivie_p")), rules.find(QStringLiteral("mem_prop"))});
    PendingRows::dropUntyped(rows);
    PendingRows::postTogether(ds.database(), rows);
}

void ownerBeforeDelete(Dataset& ds, const Rules& rules)
{
    const QString noAct = text(ds, "NO_ACT");
    // Counted in the table: the lot list of a sheet may show another owner's lots or none.
    if (countRows(ds.database(), QStringLiteral("Inf_prop"), {{"NO_ACT", noAct}}) > 0)
        refuse(QStringLiteral("Vous devez transférrer les lots du propriétaire avant de le détruire"));
    // The owner's share certificates leave with the owner; changing them is for the administrator.
    if (!rules.administrateur() && countRows(ds.database(), QStringLiteral("Action"), {{"NO_ACT", noAct}}) > 0)
        refuse(kRefus);
}

void certificateChange(Dataset&, const Rules& rules)
{
    if (!rules.administrateur()) refuse(kRefus);
}

void choiceBeforePost(Dataset& ds, const Rules&)
{
    const bool dictionary = ds.hasField(QStringLiteral("DICTIONNAIRE")) && ds.hasField(QStringLiteral("DESCRIPTION"));
    const bool keywords = ds.hasField(QStringLiteral("MOT_CLE")) && ds.hasField(QStringLiteral("DESCRIP"));
    if (!dictionary && !keywords) return;
    const char* column = dictionary ? "DESCRIPTION" : "MOT_CLE";
    const QString item = text(ds, column).trimmed();
    if (item.isEmpty())
        refuse(dictionary ? QStringLiteral("Un élément de la liste doit avoir une description.")
                          : QStringLiteral("Un mot clé ne peut pas être vide."));
    const QString table = ds.updateTable().isEmpty() ? DatasetSql::firstFromTable(ds.sql()) : ds.updateTable();
    if (!DatasetSql::isPlainName(table)) return;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UPPER(TRIM(%2)) = UPPER(:Pitem)")
                      .arg(DatasetSql::quoteTable(ds.database(), table), QLatin1String(column));
    QVariantMap values{{QStringLiteral("Pitem"), item}};
    if (dictionary) {
        sql += QStringLiteral(" AND DICTIONNAIRE = :Pdict");
        values.insert(QStringLiteral("Pdict"), text(ds, "DICTIONNAIRE"));
    }
    const QVariant id = ds.hasField(QStringLiteral("ID")) ? ds.value(QStringLiteral("ID")) : QVariant();
    if (!id.isNull()) {
        sql += QStringLiteral(" AND ID <> :Pid");
        values.insert(QStringLiteral("Pid"), id);
    }
    if (queryValue(ds.database(), sql, values).toLongLong() > 0)
        refuse(QStringLiteral("« %1 » est déjà dans la liste.").arg(item));
}

void lotBeforeDelete(Dataset& ds, const Rules& rules)
{
    const QString idProp = text(ds, "ID_PROP");
    const QSqlDatabase db = ds.database();
    if (countRows(db, QStringLiteral("Inf_pres"), {{"ID_PROP", idProp}}) > 0)
        refuse(QStringLiteral("Impossible il y a des prescriptions reliées à ce lot !!"));
    // Only the lot row and its visits go with the question "Supprimer l'enregistrement ?": stands
    // and works lines are records of their own, and their polygons would stay on the map.
    for (const char* table : {"Inf_peup", "Banque_t", "Banque_r"})
        if (countRows(db, QLatin1String(table), {{"ID_PROP", idProp}}) > 0)
            refuse(QStringLiteral("Impossible il y a des peuplements ou des travaux reliés à ce lot !!"));
    const auto& polygons = rules.context().polygonesDuLot;
    if (polygons && polygons(idProp) > 0)
        refuse(QStringLiteral("Impossible il y a un polygone relié à ce lot sur la carte : effacez-le d'abord !!"));
}

// Rows a dataset holds, its pending insertion included.
static int rowsWithPending(Dataset* ds)
{
    if (!ds || !ds->active()) return 0;
    return ds->recordCount();
}

// Characters 8-9 of a prescription number, the two-digit year, compared as text.
static bool provincialYear(const QString& noPresc)
{
    const QString year = noPresc.mid(7, 2);
    return year > QLatin1String("05") && year < QLatin1String("80");
}

void prescriptionBeforePost(Dataset& ds, const Rules& rules)
{
    // Deleted by another workstation meanwhile: none of its rows is posted (a row deleted with it
    // would refuse under its table's name); the Save says the prescription is gone and leaves it.
    if (RuleSupport::deletedMeanwhile(ds, QStringLiteral("Inf_pres"), {QStringLiteral("NO_PRESC")})) return;
    // Kept as text, read as numbers by the prints and the province: no negative height nor age.
    RuleSupport::requireAmount(ds, "Inf_pres", "HAUT", QStringLiteral("Hauteur"));
    RuleSupport::requireAmount(ds, "Inf_pres", "AGE", QStringLiteral("Age"));
    Dataset* species = rules.find(QStringLiteral("wwPresc_inv"));
    if (rowsWithPending(species) > 8) refuse(QStringLiteral("Impossible de sauvegarder. Nombre d'essences > 8"));

    bool validated = false, refused = false;
    PendingRows::dropUntyped({rules.find(QStringLiteral("Banque_t"))});
    try {
        // The child rows and the validation stand or fall together: a refused prescription
        // leaves none of its rows saved.
        PendingRows::postTogether(
            ds.database(),
            {rules.find(QStringLiteral("Banque_t")), rules.find(QStringLiteral("Demande")), species,
             rules.find(QStringLiteral("Pres_memo"))},
            [&] {
                const auto& validate = rules.context().validerPrescription;
                if (!Global_v::Valid_sigga_actif || !validate || !provincialYear(text(ds, "NO_PRESC"))) return;
                Global_v::Msg_avert_sigga.clear();
                const bool valid = validate(ds, rules.get(QStringLiteral("wwInf_prop")),
                                            rules.get(QStringLiteral("wwInf_prod")), rules.get(QStringLiteral("Demande")),
                                            rules.get(QStringLiteral("Banque_t")), rules.get(QStringLiteral("wwPresc_inv")),
                                            rules.get(QStringLiteral("Pres_memo")), QStringLiteral("P"));
                if (!valid) {
                    refused = true;
                    throw SilentAbort{};
                }
                validated = true;
            });
    } catch (const SilentAbort&) {
        // Shown once nothing is held in the database any more.
        if (refused) Messages::show(Global_v::Msg_erreur_sigga);
        throw;
    }
    if (validated && !Global_v::Msg_avert_sigga.isEmpty()) Messages::show(Global_v::Msg_avert_sigga);
}

void prescriptionBeforeDelete(Dataset& ds, const Rules&)
{
    if (countRows(ds.database(), QStringLiteral("Inf_rap"), {{"NO_PRESC", text(ds, "NO_PRESC")}}) > 0)
        refuse(QStringLiteral("Impossible il y a des rapports d'exécution liés à cette prescription !!"));
}

void speciesBeforePost(Dataset& ds, const Rules&)
{
    const double surface = ds.field(QStringLiteral("SURFT_HA")).asFloat();
    if (surface != 0 && surface < 0.5) refuse(QStringLiteral("Surface terrière doit ëtre supérieur ou égale à 0.5"));
    if (surface != 0) {
        const double residual = ds.field(QStringLiteral("SURFT_RES")).asFloat();
        ds.field(QStringLiteral("POURC_ENL")).setValue(Rounding::halfEven((surface - residual) / surface * 10000, 0) / 100);
    }
    if (ds.field(QStringLiteral("POURC_ENL")).asFloat() < 0) refuse(QStringLiteral("Prélèvement doit être supérieur à 0"));
}

void reportPlantsBeforeEdit(Dataset&, const Rules& rules)
{
    if (!rules.rapportEnEdition()) throw SilentAbort{};
}

void reportBeforePost(Dataset& ds, const Rules& rules)
{
    // Deleted by another workstation meanwhile: as a prescription.
    if (RuleSupport::deletedMeanwhile(ds, QStringLiteral("Inf_rap"), {QStringLiteral("NO_PRESC"), QStringLiteral("NO_RAP")}))
        return;
    // The pending works line is saved with the report whatever the year of the prescription:
    // left unsaved it would be lost with the sheet.
    PendingRows::dropUntyped({rules.find(QStringLiteral("Banque_f"))});
    PendingRows::postTogether(ds.database(), {rules.find(QStringLiteral("Demande_exec")), rules.find(QStringLiteral("Rap_memo")),
                                              rules.find(QStringLiteral("Banque_f"))});
}

void prescriptionAfterCancel(Dataset&, const Rules& rules)
{
    PendingRows::cancelTogether({rules.find(QStringLiteral("Banque_t")), rules.find(QStringLiteral("Demande")),
                                 rules.find(QStringLiteral("wwPresc_inv")), rules.find(QStringLiteral("Pres_memo"))});
}

void reportAfterCancel(Dataset&, const Rules& rules)
{
    PendingRows::cancelTogether({rules.find(QStringLiteral("Demande_exec")), rules.find(QStringLiteral("Rap_memo")),
                                 rules.find(QStringLiteral("Banque_f"))});
}

void standAfterCancel(Dataset&, const Rules& rules)
{
    PendingRows::cancelTogether({rules.find(QStringLiteral("wwInf_inv")), rules.find(QStringLiteral("Banque_t")),
                                 rules.find(QStringLiteral("mem_peup"))});
}

void ownerAfterCancel(Dataset&, const Rules& rules)
{
    PendingRows::cancelTogether({rules.find(QStringLiteral("wwInf_prop")), rules.find(QStringLiteral("wwAction_p")),
                                 rules.find(QStringLiteral("wwinf_appel")), rules.find(QStringLiteral("mem_prop")),
                                 rules.find(QStringLiteral("wwSuivie_p"))});
}

void reportBeforeDelete(Dataset& ds, const Rules&)
{
    // Read in the table, not in a sheet's list: an invoiced line (state other than "PE", or an
    // invoice number) blocks the deletion, without a message.
    const QVariant invoiced = queryValue(
        ds.database(),
        QStringLiteral("SELECT COUNT(*) FROM Banque_f WHERE NO_PRESC = :p AND NO_RAP = :r AND "
                       "(ETAT IS NULL OR ETAT <> :pe OR TRIM(COALESCE(NO_FACT, '')) <> '')"),
        {{"p", text(ds, "NO_PRESC")}, {"r", text(ds, "NO_RAP")}, {"pe", QStringLiteral("PE")}});
    if (invoiced.toLongLong() > 0) throw SilentAbort{};
    // Lines archived at a year closing are invoiced lines of another table: they block it too.
    const QVariant archived =
        queryValue(ds.database(), QStringLiteral("SELECT COUNT(*) FROM Banque_h WHERE NO_PRESC = :p AND NO_RAP = :r"),
                   {{"p", text(ds, "NO_PRESC")}, {"r", text(ds, "NO_RAP")}});
    if (archived.toLongLong() > 0) throw SilentAbort{};
}

void worksBeforeDelete(Dataset& ds, const Rules&)
{
    const QString code = text(ds, "CODE_INT");
    for (const char* table : {"Banque_t", "Banque_f", "Banque_h", "Banque_r"})
        if (countRows(ds.database(), QLatin1String(table), {{"CODE_INT", code}}) > 0)
            refuse(QStringLiteral("Le travail %1 est utilisé par des lignes de travaux : il ne peut pas être détruit. "
                                  "Décochez « Actif » pour ne plus l'offrir.")
                       .arg(code));
}

} // namespace GuardRules
