/*
 * Registers with RecordEdit, for one catalogue, how records and their rows hang together during an
 * edit. declareRecord marks five record datasets, and belongsTo ties each child dataset to the
 * records whose edit carries it. setLockingColumns, by table name, and setGuardedFields, on the
 * open datasets, name the columns that take a row out of the user's hands. describeRows gives each
 * table a phrase built from the row's key columns, plus captions pairing columns with the labels
 * their pages and grids show. The describers read a row as a column-to-value map and use only
 * trimmed text.
 */
#include "shell/rules/EditOwnership.h"

#include "platform/Dataset.h"
#include "platform/RecordEdit.h"
#include "shell/DatasetCatalogue.h"

namespace EditOwnership {

namespace {

// A missing column yields an empty string, since QVariantMap::value returns a null QVariant whose
// text is empty.
QString text(const QVariantMap& row, const char* column) { return row.value(QLatin1String(column)).toString().trimmed(); }

// Shared by the Banque_f and Rap_mem describers, whose rows carry both the report and the
// prescription numbers.
QString ofReport(const QVariantMap& row)
{
    return QStringLiteral("du rapport %1 de la prescription %2").arg(text(row, "NO_RAP"), text(row, "NO_PRESC"));
}

} // namespace

void declare(const DatasetCatalogue& c)
{
    // An owner's, a lot's, a stand's, a prescription's and a report's edits keep the rows typed in
    // their grids and pages meanwhile, even those saved with a grid's own ✔.
    for (Dataset* record : {c.wwInf_prod, c.wwInf_prop, c.Inf_peup, c.Inf_pres, c.Inf_rap}) RecordEdit::declareRecord(record);
    // Certificates and calls have a single owning record, the owner, unlike the visits and remarks
    // below.
    RecordEdit::belongsTo(c.wwAction_p, {c.wwInf_prod});
    RecordEdit::belongsTo(c.wwinf_appel, {c.wwInf_prod});
    // A lot's visits and texts go with the lot's edit, or its owner's when only the owner is edited.
    RecordEdit::belongsTo(c.wwSuivie_p, {c.wwInf_prop, c.wwInf_prod});
    RecordEdit::belongsTo(c.mem_prop, {c.wwInf_prop, c.wwInf_prod});
    // A stand's inventory and descriptive texts go with the stand's edit only.
    for (Dataset* rows : {c.wwInf_inv, c.mem_peup}) RecordEdit::belongsTo(rows, {c.Inf_peup});
    for (Dataset* rows : {c.wwPresc_inv, c.Demande, c.Pres_memo}) RecordEdit::belongsTo(rows, {c.Inf_pres});
    // The works lines: a prescription's, or a stand's planned ones typed in the stand sheet.
    RecordEdit::belongsTo(c.Banque_t, {c.Inf_pres, c.Inf_peup});
    // Report plant requests live in Demande_exec, separate from Demande, so they join the report's
    // edit and never a prescription's.
    for (Dataset* rows : {c.Banque_f, c.Demande_exec, c.Rap_memo}) RecordEdit::belongsTo(rows, {c.Inf_rap});

    // A works line invoiced, a prescription dispatched: no longer the user's to change, whatever
    // another edit of them holds.
    RecordEdit::setLockingColumns(QStringLiteral("Banque_f"), {QStringLiteral("ETAT"), QStringLiteral("NO_FACT")});
    RecordEdit::setLockingColumns(QStringLiteral("Inf_pres"), {QStringLiteral("ENVOYE"), QStringLiteral("NO_ENVOI")});
    // Each dataset is also given the same two columns directly; the null check skips a catalogue
    // that lacks that dataset, while the table-level call above always runs.
    if (c.Banque_f) c.Banque_f->setGuardedFields({QStringLiteral("ETAT"), QStringLiteral("NO_FACT")});
    if (c.Inf_pres) c.Inf_pres->setGuardedFields({QStringLiteral("ENVOYE"), QStringLiteral("NO_ENVOI")});

    // The third argument varies by table and is passed to RecordEdit as it stands; for NO_ACT " 12
    // " the phrase begins "le propriétaire 12", trimmed.
    RecordEdit::describeRows(QStringLiteral("Inf_prod"), [](const QVariantMap& r) {
        return QStringLiteral("le propriétaire %1 (%2)").arg(text(r, "NO_ACT"), text(r, "NOM_PROD"));
    }, false, {{"NOM_PROD", "Nom"}, {"ADRESSE", "Adresse"}, {"MUNICIP", "Municipalité"}, {"CODE_POST", "Code postal"}});
    RecordEdit::describeRows(QStringLiteral("Inf_prop"), [](const QVariantMap& r) {
        return QStringLiteral("la propriété %1 du propriétaire %2").arg(text(r, "NO_PROP"), text(r, "NO_ACT"));
    }, true, {{"ALTITUDE", "Altitude"}, {"SUP_T", "Totale"}, {"SUP_B", "Boisée"}, {"LOT", "Lot"}});
    RecordEdit::describeRows(QStringLiteral("Inf_peup"), [](const QVariantMap& r) {
        // Falls back on ID_PEUP when NO_PEUP is blank, so a stand not yet numbered is still named.
        return QStringLiteral("le peuplement %1").arg(text(r, "NO_PEUP").isEmpty() ? text(r, "ID_PEUP") : text(r, "NO_PEUP"));
    }, false, {{"SUPERF", "Superficie"}});
    RecordEdit::describeRows(QStringLiteral("Inf_pres"), [](const QVariantMap& r) {
        return QStringLiteral("la prescription %1").arg(text(r, "NO_PRESC"));
    }, true, {{"ENVOYE", "Envoyée"}, {"NO_ENVOI", "No envoi"}});
    // Inf_rap and Inf_inv get no caption list; only the phrase names their rows.
    RecordEdit::describeRows(QStringLiteral("Inf_rap"), [](const QVariantMap& r) {
        return QStringLiteral("le rapport %1 de la prescription %2").arg(text(r, "NO_RAP"), text(r, "NO_PRESC"));
    }, false);
    RecordEdit::describeRows(QStringLiteral("Banque_t"), [](const QVariantMap& r) {
        return QStringLiteral("la ligne de travaux %1 de la prescription %2").arg(text(r, "CODE_INT"), text(r, "NO_PRESC"));
    }, true, {{"SUPERF_P", "Superficie"}, {"ENV_BUDGET", "Env. budgétaire"}, {"PROGRAM", "Programme"}, {"ETAT", "État"}});
    RecordEdit::describeRows(QStringLiteral("Banque_f"), [](const QVariantMap& r) {
        // CODE_ACT takes precedence; CODE_INT names the line only when CODE_ACT is blank.
        const QString work = text(r, "CODE_ACT").isEmpty() ? text(r, "CODE_INT") : text(r, "CODE_ACT");
        return QStringLiteral("la ligne de travaux %1 %2").arg(work, ofReport(r));
    }, true, {{"SUPERFICIE", "Superficie"}, {"ETAT", "État"}, {"NO_FACT", "No facture"}, {"ENV_BUDGET", "Env. budgétaire"},
        {"TAUX", "Taux"}, {"TAUX_EXEC", "Taux d'exécution"}, {"TAUX_TECH", "Taux technique"}});
    // QUANTITE_P and QUANTITE_E share the caption "Quantité".
    RecordEdit::describeRows(QStringLiteral("Demande"), [](const QVariantMap& r) {
        return QStringLiteral("la demande de plants %1 de la prescription %2").arg(text(r, "ESSENCE"), text(r, "NO_PRESC"));
    }, true, {{"QUANTITE_P", "Quantité"}, {"QUANTITE_E", "Quantité"}});
    RecordEdit::describeRows(QStringLiteral("Inf_appel"), [](const QVariantMap& r) {
        return QStringLiteral("l'appel du %1 au propriétaire %2").arg(text(r, "DATE_APPEL"), text(r, "NO_ACT"));
    }, false, {{"DATE_APPEL", "Date"}, {"DESCRIPTIO", "Description"}, {"RESP", "Responsable"}});

    // The other parts of the records, by the captions of their pages and grids.
    RecordEdit::describeRows(QStringLiteral("Rap_mem"), [](const QVariantMap& r) {
        // With NO_RAP "2" and NO_PRESC "P1", ofReport makes this read "la description du rapport 2
        // de la prescription P1".
        return QStringLiteral("la description %1").arg(ofReport(r));
    }, true, {{"DESCRIP", "Description"}, {"DEROG_REG", "Dérogation à un règlement"}, {"AJUST_PPMV", "Ajustement au PPMV"},
        {"JUST_PPMV", "Justification ou précision"}});
    RecordEdit::describeRows(QStringLiteral("Pres_mem"), [](const QVariantMap& r) {
        return QStringLiteral("la description de la prescription %1").arg(text(r, "NO_PRESC"));
    }, true, {{"DESCRIP", "Description"}, {"MOD_INTERV", "Modalité d'intervention"}, {"TYPE_MOD", "Type de modalité"},
        {"DEROG_REG", "Dérogation à un règlement"}, {"AJUST_PPMV", "Ajustement au PPMV"}, {"JUST_PPMV", "Justification ou précision"}});
    RecordEdit::describeRows(QStringLiteral("Presc_inv"), [](const QVariantMap& r) {
        return QStringLiteral("l'inventaire de l'essence %1 de la prescription %2").arg(text(r, "ESSENCE"), text(r, "NO_PRESC"));
    }, false, {{"ESSENCE", "Ess"}, {"TNM_NB_HA", "Tnm"}, {"TNM_PR_HA", "Tnm prév."}, {"TM_NB_HA", "Tm"}});
    RecordEdit::describeRows(QStringLiteral("Mem_prop"), [](const QVariantMap& r) {
        return QStringLiteral("la page Remarques de la propriété %1 du propriétaire %2").arg(text(r, "NO_PROP"), text(r, "NO_ACT"));
    }, true, {{"MEMO_GEN", "Remarques générales"}, {"MEMO_OBJ", "Objectifs"}, {"MEMO_TRAV", "Travaux"}});
    RecordEdit::describeRows(QStringLiteral("Suivie_p"), [](const QVariantMap& r) {
        // A visit is named by its date text and the lot's ID_PROP, not by NO_PROP as the remarks
        // page is.
        return QStringLiteral("la visite du %1 de la propriété %2").arg(text(r, "DATE_V"), text(r, "ID_PROP"));
    }, true, {{"REMARQUE", "Remarque"}});
    RecordEdit::describeRows(QStringLiteral("Action"), [](const QVariantMap& r) {
        return QStringLiteral("l'action %1 du propriétaire %2").arg(text(r, "TYPE_ACT"), text(r, "NO_ACT"));
    }, true, {{"TYPE_ACT", "Type d'action"}, {"NO_CERT", "No.cert."}, {"NB_ACT", "Nb."}, {"VALEUR", "Valeur"},
        {"ANNULE", "Annulée"}, {"DATE_EMIS", "Date d'émission"}});
    // Named by ID_PEUP, the key it shares with its stand, since the inventory row holds no NO_PEUP
    // here.
    RecordEdit::describeRows(QStringLiteral("Inf_inv"), [](const QVariantMap& r) {
        return QStringLiteral("l'inventaire du peuplement %1").arg(text(r, "ID_PEUP"));
    }, false);
    // Named by ID_PEUP alone, as the inventory is, whereas the stand itself prefers NO_PEUP.
    RecordEdit::describeRows(QStringLiteral("Mem_peup"), [](const QVariantMap& r) {
        return QStringLiteral("la page Textes descriptifs du peuplement %1").arg(text(r, "ID_PEUP"));
    }, true, {{"MEMO_PEUP", "Peuplement"}, {"MEMO_TRAV", "Travaux"}, {"MEMO_FAUN", "Faune"}, {"MEMO_PPMV", "Ppmv"},
        {"MEMO_FAU2", "Faune 2"}, {"MEMO_FAU3", "Faune 3"}, {"MEMO_FAU4", "Faune 4"}});
}

} // namespace EditOwnership
