#include "shell/rules/KeyRules.h"

#include <QDate>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSet>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/Formats.h"
#include "platform/RecordEdit.h"
#include "shell/Global_v.h"
#include "shell/rules/LotRemarks.h"
#include "shell/rules/NewRecordKeys.h"
#include "shell/rules/RuleSupport.h"

using RuleSupport::refuse;

namespace KeyRules {

static const QString kAlphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

QString New_random_id(const RandomSource& random)
{
    QString id;
    id.reserve(10);
    for (int i = 0; i < 10; ++i) {
        const quint32 n = random ? random(36) : QRandomGenerator::global()->bounded(36u);
        id += kAlphabet.at(int(n % 36));
    }
    return id;
}

QString newUniqueId(const QSqlDatabase& db, const QString& table, const QString& column, const RandomSource& random)
{
    // 36^10 keys: a repeat is already unlikely, but a repeated key would only be refused when
    // the row is saved, after the user typed it in.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString id = New_random_id(random);
        if (RuleSupport::countRows(db, table, {{column, id}}) == 0) return id;
    }
    throw DatasetError(QStringLiteral("Impossible de trouver une nouvelle clé pour la table %1.").arg(table));
}

std::optional<int> nextOwnerNumber(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::run(q, QStringLiteral("SELECT NO_ACT FROM Inf_prod"), {});
    QSet<int> used;
    int highest = 0;
    while (q.next()) {
        bool ok = false;
        const int n = q.value(0).toString().trimmed().toInt(&ok);
        if (!ok || n < 1 || n > 9999) continue;
        used.insert(n);
        highest = std::max(highest, n);
    }
    if (highest < 9999) return highest + 1;
    for (int n = 9998; n >= 1; --n)
        if (!used.contains(n)) return n;
    return std::nullopt;
}

// ---- Prescription numbers ----

static QString padded(qlonglong n, int width)
{
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

// A counter as the serial writes it: zero-padded to 6 digits up to 900000, as stored above.
QString counterText(qlonglong n)
{
    return n <= 900000 ? padded(n, 6) : QString::number(n);
}

static void checkWidth(const QString& what, const QString& value, int width)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    if (value.size() != width || value.contains(blank))
        refuse(QStringLiteral("Impossible de numéroter la prescription : %1 (« %2 ») doit avoir %3 caractères.")
                   .arg(what, value)
                   .arg(width));
}

static qlonglong asCounter(const QVariant& value, const QString& what)
{
    bool ok = false;
    const qlonglong n = value.toString().trimmed().toLongLong(&ok);
    if (value.isNull() || !ok || n < 0)
        refuse(QStringLiteral("Impossible de numéroter la prescription : %1 n'est pas un nombre.").arg(what));
    return n;
}

struct AgencyRow {
    QVariant id;
    QString code, region, conseiller;
    QVariant nextPresc;
};

// The first agency row of the code, in the order the rows were made.
static std::optional<AgencyRow> findAgency(const QSqlDatabase& db, const QString& code)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::run(q,
                    QStringLiteral("SELECT ID, CODE, REGION_ADM, CONS_FOR, NEXT_PRESC FROM agence "
                                   "WHERE UPPER(CODE) = UPPER(:code) ORDER BY ID"),
                    {{"code", code}});
    if (!q.next()) return std::nullopt;
    return AgencyRow{q.value(0), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4)};
}

// Moves a counter by one and answers its value before the move. Writing first locks the row, so
// that no other workstation reads the same value before this transaction ends.
qlonglong takeCounter(const QSqlDatabase& db, const QString& table, const QString& column, const QVariant& id,
                      const QString& what)
{
    const QVariantMap key{{"id", id}};
    execSql(db, QStringLiteral("UPDATE %1 SET %2 = %2 + 1 WHERE ID = :id").arg(table, column), key);
    const QVariant moved = queryValue(db, QStringLiteral("SELECT %2 FROM %1 WHERE ID = :id").arg(table, column), key);
    return asCounter(moved, what) - 1;
}

// Moves the first applicable sector counter by one and answers its value before the move;
// nullopt when no sector row applies.
static std::optional<qlonglong> takeSectorCounter(const QSqlDatabase& db, const PrescriptionSource& source)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::run(q, QStringLiteral("SELECT * FROM SECTEUR ORDER BY ID"), {});
    const QSqlRecord record = q.record();
    const int idCol = record.indexOf(QStringLiteral("ID"));
    const int secteurCol = record.indexOf(QStringLiteral("SECTEUR"));
    const int tenureCol = record.indexOf(QStringLiteral("TENURE"));
    QVariant id;
    while (q.next()) {
        if (q.value(secteurCol).toString() != source.secteur) continue;
        if (tenureCol >= 0 && q.value(tenureCol).toString() != source.tenure) continue;
        id = q.value(idCol);
        break;
    }
    q.finish();
    if (!id.isValid()) return std::nullopt;
    return takeCounter(db, QStringLiteral("SECTEUR"), QStringLiteral("COMPTEUR"), id,
                       QStringLiteral("le compteur du secteur ") + source.secteur);
}

QString newPrescriptionNumber(const QSqlDatabase& db, const PrescriptionSource& source)
{
    const QString code = source.agenceMunicipalite.left(2);
    const std::optional<AgencyRow> agency = findAgency(db, code);
    if (!agency)
        refuse(QStringLiteral("Impossible de numéroter la prescription : aucune agence ne porte le code « %1 » "
                              "de la municipalité du lot.")
                   .arg(code));
    const QString unite = source.uniteLot.trimmed().isEmpty() ? source.uniteCadastre.left(3) : source.uniteLot.trimmed();
    checkWidth(QStringLiteral("la région administrative de l'agence"), agency->region, 2);
    checkWidth(QStringLiteral("l'unité d'aménagement"), unite, 3);
    checkWidth(QStringLiteral("le numéro de conseiller de l'agence"), agency->conseiller, 2);
    const QString prefix = agency->region + unite + agency->conseiller;

    QString serial;
    RuleSupport::DeferredMessages deferred;
    // Workstations numbering at one moment meet on the counter: a transaction the server refuses
    // for that runs again whole. A number taken is taken for good, whatever becomes of the edit
    // under way (an owner's, whose prescription this is).
    RecordEdit::Outside outside(db);
    inRetriedTransaction(db, [&] {
        if (source.modeSecteur) {
            const QString year =
                counterText(asCounter(agency->nextPresc, QStringLiteral("le compteur de prescriptions de l'agence ") +
                                                             agency->code))
                    .left(2);
            const std::optional<qlonglong> counter = takeSectorCounter(db, source);
            if (!counter)
                refuse(QStringLiteral("Impossible de numéroter la prescription : aucun compteur de secteur ne "
                                      "s'applique au secteur « %1 » (tenure « %2 »).")
                           .arg(source.secteur, source.tenure));
            serial = year + padded(*counter, 4);
        } else {
            serial = counterText(takeCounter(db, QStringLiteral("agence"), QStringLiteral("NEXT_PRESC"), agency->id,
                                             QStringLiteral("le compteur de prescriptions de l'agence ") + agency->code));
        }
        // A wider serial would push the year out of characters 8-9.
        checkWidth(QStringLiteral("le numéro séquentiel"), serial, 6);
    });
    return prefix + serial;
}

// ---- Dataset events ----

void ownerBeforeInsert(Dataset& ds, const Rules&)
{
    const std::optional<int> next = nextOwnerNumber(ds.database());
    if (!next)
        refuse(QStringLiteral("Tous les numéros de propriétaire de 0001 à 9999 sont utilisés : impossible "
                              "d'ajouter un propriétaire."));
    Global_v::No_act_suivant = padded(*next, 4);
}

// The number of a new owner is prepared when the insertion starts, and shown; another
// workstation may save an owner under it before this one is saved. The table is locked while the
// number is checked and the row written: a number taken meanwhile gives way to the next free one.
static QString renumberedOwner;

void ownerBeforeWrite(Dataset& ds, const Rules& rules)
{
    renumberedOwner.clear();
    if (ds.state() != Dataset::State::Insert) return;
    const QSqlDatabase db = ds.database();
    if (db.driverName() == QLatin1String("QPSQL"))
        execSql(db, QStringLiteral("LOCK TABLE Inf_prod IN SHARE ROW EXCLUSIVE MODE")); // SQLite: locked already
    const QString prepared = ds.field(QStringLiteral("NO_ACT")).asString();
    if (RuleSupport::countRows(db, QStringLiteral("Inf_prod"), {{"NO_ACT", prepared}}) == 0) return;
    const std::optional<int> next = nextOwnerNumber(db);
    if (!next) return; // every number taken: the database refuses the row, and the sheet says so
    const QString number = padded(*next, 4);
    const QString preparedName = QStringLiteral("Nouveau propriétaire ") + prepared;
    if (ds.field(QStringLiteral("NOM_PROD")).asString() == preparedName)
        ds.field(QStringLiteral("NOM_PROD")).setValue(QStringLiteral("Nouveau propriétaire ") + number);
    ds.field(QStringLiteral("NO_ACT")).setValue(number);
    Global_v::No_act_suivant = number;
    renumberedOwner = prepared;
    // What was typed under the number shown (calls, certificates, lots, remarks) goes with it.
    NewRecordKeys::follow(ds, {{rules.find(QStringLiteral("wwinf_appel")), QStringLiteral("NO_ACT")},
                               {rules.find(QStringLiteral("wwAction_p")), QStringLiteral("NO_ACT")},
                               {rules.find(QStringLiteral("wwInf_prop")), QStringLiteral("NO_ACT")},
                               {rules.find(QStringLiteral("mem_prop")), QStringLiteral("NO_ACT")}});
}

void ownerAfterPost(Dataset& ds, const Rules&)
{
    NewRecordKeys::forget(ds);
    if (renumberedOwner.isEmpty()) return;
    Messages::show(QStringLiteral("Le numéro %1 a été pris par un autre poste pendant la saisie : le propriétaire est "
                                  "enregistré sous le numéro %2.")
                       .arg(renumberedOwner, ds.field(QStringLiteral("NO_ACT")).asString()));
    renumberedOwner.clear();
}

void ownerNewRecord(Dataset& ds, const Rules&)
{
    NewRecordKeys::started(ds, QStringLiteral("NO_ACT"), Global_v::No_act_suivant);
    ds.field(QStringLiteral("NO_ACT")).setValue(Global_v::No_act_suivant);
    ds.field(QStringLiteral("NOM_PROD")).setValue(QStringLiteral("Nouveau propriétaire ") + Global_v::No_act_suivant);
    Global_v::Champ_cle_courant = QStringLiteral("ID_PROP");
    Global_v::Item_associe = false;
}

void lotNewRecord(Dataset& ds, const Rules& rules)
{
    const QString id = newUniqueId(ds.database(), QStringLiteral("Inf_prop"), QStringLiteral("ID_PROP"));
    NewRecordKeys::started(ds, QStringLiteral("ID_PROP"), id);
    ds.field(QStringLiteral("ID_PROP")).setValue(id);
    ds.field(QStringLiteral("NO_ACT")).setValue(rules.current(QStringLiteral("wwInf_prod"), QStringLiteral("NO_ACT")));
    ds.field(QStringLiteral("REFERENCE")).setValue(QStringLiteral("N"));
    ds.field(QStringLiteral("SIGGA")).setValue(QStringLiteral("N"));
    // Unticked boxes, as the sheet's check boxes write them: every reader tests "O".
    ds.field(QStringLiteral("CERTIFIE")).setValue(QStringLiteral("N"));
    ds.field(QStringLiteral("TAXE_CERT")).setValue(QStringLiteral("N"));
    Global_v::Cle_courante = id;
    Global_v::Theme_actif = Global_v::Layer_lot;
}

void standNewRecord(Dataset& ds, const Rules&)
{
    ds.field(QStringLiteral("ID_PEUP"))
        .setValue(newUniqueId(ds.database(), QStringLiteral("Inf_peup"), QStringLiteral("ID_PEUP")));
    ds.field(QStringLiteral("ID_PROP")).setValue(Global_v::Id_prop_courant);
    Global_v::Theme_actif = Global_v::Layer_peuplement;
}

// Ends a pending edit of a text dataset as moving off the row would: saved when typed in,
// dropped otherwise.
static void settle(Dataset& ds)
{
    if (ds.isEditing() && (!ds.isModified() || !ds.post())) ds.cancel();
}

// Opens a text dataset on the given key when no user has opened it, so that a row can be added.
static void openOn(Dataset& ds, const QString& sql, const QVariantMap& params)
{
    if (ds.active()) return;
    if (ds.sql().trimmed().isEmpty() || !ds.sql().contains(QLatin1Char(':'))) ds.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) ds.setParam(it.key(), it.value());
    ds.open();
}

// The number of a new prescription is taken before its insertion starts: the counter is
// committed at once, while the new record's own edit keeps its rows until it is saved.
static QString preparedPrescription;

void prescriptionBeforeInsert(Dataset& ds, const Rules& rules)
{
    PrescriptionSource source;
    source.agenceMunicipalite = rules.current(QStringLiteral("wwMunicipa"), QStringLiteral("AGENCE"));
    source.secteur = rules.current(QStringLiteral("wwMunicipa"), QStringLiteral("SECTEUR"));
    source.uniteLot = rules.current(QStringLiteral("wwInf_prop"), QStringLiteral("UNITE_A"));
    source.tenure = rules.current(QStringLiteral("wwInf_prop"), QStringLiteral("TENURE"));
    source.uniteCadastre = rules.current(QStringLiteral("wwcadastre"), QStringLiteral("UNITE_A"));
    source.modeSecteur = Global_v::Mode_secteur;
    preparedPrescription = newPrescriptionNumber(ds.database(), source);
}

void prescriptionNewRecord(Dataset& ds, const Rules& rules)
{
    const QString number = preparedPrescription;
    if (Dataset* memo = rules.find(QStringLiteral("Pres_memo"))) {
        openOn(*memo, QStringLiteral("SELECT * FROM Pres_mem WHERE NO_PRESC = :Pno_presc"), {{"Pno_presc", number}});
        settle(*memo);
        if (memo->append()) memo->field(QStringLiteral("NO_PRESC")).setValue(number);
    }
    ds.field(QStringLiteral("ID_PROP")).setValue(Global_v::Id_prop_courant);
    ds.field(QStringLiteral("NO_PRESC")).setValue(number);
    ds.field(QStringLiteral("IMPRIMEE")).setValue(false);
    ds.field(QStringLiteral("ENVOYE")).setValue(false);
    // Unticked boxes and a prescription not held back from a dispatch, as the lists and transfers read them.
    for (const char* flag : {"REJETE", "BIODIVERS", "FRICHE"}) ds.field(QLatin1String(flag)).setValue(QStringLiteral("N"));
    ds.field(QStringLiteral("DATE_PRESC")).setValue(Formats::date(QDate::currentDate()));
    Global_v::Cle_courante = number;
    Global_v::Theme_actif = Global_v::Layer_prescription;
    if (rules.context().ajouterNoeud) rules.context().ajouterNoeud(number, QStringLiteral("C"), number);
}

void reportBeforeInsert(Dataset& ds, const Rules&)
{
    // The highest number + 1, not the count + 1, which repeats a number after a deletion.
    const std::optional<qlonglong> highest = RuleSupport::highestNumber(
        ds.database(), QStringLiteral("Inf_rap"), QStringLiteral("NO_RAP"), {{"NO_PRESC", Global_v::No_presc_courant}});
    const qlonglong next = highest.value_or(0) + 1;
    if (next > 9) refuse(QStringLiteral("Une prescription ne peut pas avoir plus de 9 rapports d'exécution."));
    Global_v::No_rap_suivant = QString::number(next);
}

void reportNewRecord(Dataset& ds, const Rules& rules)
{
    const QString presc = Global_v::No_presc_courant;
    const QString rap = Global_v::No_rap_suivant;
    NewRecordKeys::started(ds, QStringLiteral("NO_RAP"), rap);
    const QString today = Formats::date(QDate::currentDate());
    Dataset* lines = rules.find(QStringLiteral("Banque_f"));
    Dataset* plants = rules.find(QStringLiteral("Demande_exec"));
    if (lines) lines->disableControls();
    if (plants) plants->disableControls();
    struct Enable {
        Dataset *a, *b;
        ~Enable() { if (a) a->enableControls(); if (b) b->enableControls(); }
    } enable{lines, plants};

    // The text row is made at the report's Save, under the number it is saved with (the one shown
    // may be taken meanwhile): typed before, it waits in its dataset.
    if (Dataset* memo = rules.find(QStringLiteral("Rap_memo"))) settle(*memo);
    ds.field(QStringLiteral("NO_PRESC")).setValue(presc);
    ds.field(QStringLiteral("NO_RAP")).setValue(rap);
    ds.field(QStringLiteral("IMPRIMEE")).setValue(false);
    ds.field(QStringLiteral("DATE_EXC")).setValue(today);
    if (Dataset* works = rules.find(QStringLiteral("Liste_trav"))) {
        works->close();
        works->setSql(QStringLiteral(
            "SELECT D.Code_act, D.Code_trav, B.Code_int, T.Taux_subv, T.Taux_tech, B.No_ligne, B.Env_budget, "
            "B.Classe_t FROM Banque_t B, Travaux D, Taux T WHERE B.No_presc = :Pno_presc AND B.Code_int = D.Code_int "
            "AND B.Code_int = T.Code_int AND B.Env_budget = T.Env_budget"));
        works->setParam(QStringLiteral("Pno_presc"), presc);
        works->open();
    }
    Global_v::Theme_actif = Global_v::Layer_travaux;
    if (rules.context().ajouterNoeud)
        rules.context().ajouterNoeud(QStringLiteral("No. %1 (%2)").arg(rap, today), QStringLiteral("R"),
                                     presc + QLatin1Char('-') + rap);
}

// The number of a new report is the highest + 1 when its insertion starts; another workstation
// may save a report under it before this one is saved: the next free one is taken then, and the
// rows typed under the first one follow (NewRecordKeys).
static void takeFreeReportNumber(Dataset& ds)
{
    const QSqlDatabase db = ds.database();
    const QString presc = ds.field(QStringLiteral("NO_PRESC")).asString();
    const QString shown = ds.field(QStringLiteral("NO_RAP")).asString();
    if (RuleSupport::countRows(db, QStringLiteral("Inf_rap"), {{"NO_PRESC", presc}, {"NO_RAP", shown}}) == 0) return;
    const qlonglong next =
        RuleSupport::highestNumber(db, QStringLiteral("Inf_rap"), QStringLiteral("NO_RAP"), {{"NO_PRESC", presc}}).value_or(0) + 1;
    // Told by the save's refusal, once no transaction is held.
    if (next > 9)
        throw DatasetError(QStringLiteral("Le rapport d'exécution no %1 a été ajouté par un autre poste pendant la saisie, et "
                                          "la prescription %2 a déjà 9 rapports : celui-ci ne peut pas être enregistré.")
                               .arg(shown, presc));
    ds.field(QStringLiteral("NO_RAP")).setValue(QString::number(next));
}

// The rows the report's parts hold under its number (its works lines, plants and text), which
// follow the number it is saved with.
static QList<NewRecordKeys::Rows> reportParts(const Rules& rules)
{
    return {{rules.find(QStringLiteral("Banque_f")), QStringLiteral("NO_RAP")},
            {rules.find(QStringLiteral("Demande_exec")), QStringLiteral("NO_RAP")},
            {rules.find(QStringLiteral("Rap_memo")), QStringLiteral("NO_RAP")}};
}

bool reportNumberTaken(Dataset& ds)
{
    return ds.state() == Dataset::State::Insert &&
           RuleSupport::countRows(ds.database(), QStringLiteral("Inf_rap"),
                                  {{"NO_PRESC", ds.field(QStringLiteral("NO_PRESC")).asString()},
                                   {"NO_RAP", ds.field(QStringLiteral("NO_RAP")).asString()}}) > 0;
}

void reportBeforePost(Dataset& ds, const Rules& rules)
{
    if (ds.state() != Dataset::State::Insert) return;
    takeFreeReportNumber(ds);
    // The parts already kept by the edit go with it now, so that none is stored under a number
    // another workstation took (a text row of that number would refuse them all).
    NewRecordKeys::follow(ds, reportParts(rules));
    const QSqlDatabase db = ds.database();
    const QString presc = ds.field(QStringLiteral("NO_PRESC")).asString();
    const QString rap = ds.field(QStringLiteral("NO_RAP")).asString();
    // The rows still being typed are saved under it.
    const auto typed = [&](Dataset* rows) {
        return rows && rows->isEditing() && rows->hasField(QStringLiteral("NO_RAP")) &&
               rows->field(QStringLiteral("NO_PRESC")).asString() == presc;
    };
    for (const char* name : {"Banque_f", "Demande_exec", "Rap_memo"})
        if (Dataset* rows = rules.find(QLatin1String(name)); typed(rows)) rows->field(QStringLiteral("NO_RAP")).setValue(rap);
    // A text row left by a report whose creation was abandoned would double this one's (the one
    // typed in, and those this report's insert wrote, stay); one whose report exists stays too.
    Dataset* memo = rules.find(QStringLiteral("Rap_memo"));
    const bool textTyped = typed(memo);
    QVariantList own = memo ? NewRecordKeys::writtenIds(ds, *memo) : QVariantList();
    if (textTyped && memo->state() == Dataset::State::Edit) own << memo->value(QStringLiteral("ID"));
    QVariantMap values{{"p", presc}, {"r", rap}, {"p2", presc}, {"r2", rap}, {"own", -1}};
    QStringList ownKeys{QStringLiteral(":own")};
    for (int i = 0; i < own.size(); ++i) {
        if (own.at(i).isNull()) continue;
        ownKeys << QStringLiteral(":own%1").arg(i);
        values.insert(QStringLiteral("own%1").arg(i), own.at(i));
    }
    execSql(db,
            QStringLiteral("DELETE FROM Rap_mem WHERE NO_PRESC = :p AND NO_RAP = :r AND ID NOT IN (%1) AND NOT EXISTS "
                           "(SELECT 1 FROM Inf_rap WHERE NO_PRESC = :p2 AND NO_RAP = :r2)")
                .arg(ownKeys.join(QStringLiteral(", "))),
            values);
    // Every report has its text row, typed in or not.
    if (!memo || textTyped) return;
    if (memo->isEditing()) memo->cancel();  // another prescription's row: not this report's
    memo->reopen(QStringLiteral("SELECT * FROM Rap_mem WHERE NO_PRESC = :Pno_presc AND NO_RAP = :Pno_rap"),
                 {{QStringLiteral("Pno_presc"), presc}, {QStringLiteral("Pno_rap"), rap}});
    if (memo->isEmpty() && !memo->append()) throw SilentAbort{};
}

void reportBeforeWrite(Dataset& ds, const Rules& rules)
{
    if (ds.state() != Dataset::State::Insert) return;
    // Taken between the checks above and this transaction: the next one, all rows following.
    takeFreeReportNumber(ds);
    NewRecordKeys::follow(ds, reportParts(rules));
}

void reportAfterPost(Dataset& ds, const Rules& rules)
{
    const QString shown = DatasetValue::text(NewRecordKeys::startKey(ds));
    NewRecordKeys::forget(ds);
    const QString presc = ds.field(QStringLiteral("NO_PRESC")).asString();
    const QString number = ds.field(QStringLiteral("NO_RAP")).asString();
    if (shown.isEmpty() || shown == number) return;
    if (rules.context().renommerNoeud)
        rules.context().renommerNoeud(presc + QLatin1Char('-') + shown, presc + QLatin1Char('-') + number);
    Messages::show(QStringLiteral("Le rapport d'exécution no %1 de la prescription %2 a été ajouté par un autre poste "
                                  "pendant la saisie : celui-ci est enregistré sous le no %3, avec ses lignes de "
                                  "travaux, ses plants et son texte.")
                       .arg(shown, presc, number));
}

void newRecordEnded(Dataset& ds, const Rules&) { NewRecordKeys::forget(ds); }

void lotBeforeWrite(Dataset& ds, const Rules& rules)
{
    // The remarks and visits typed before the lot's property number (or with none: the Save gives
    // it one) are stored under the number it is saved with.
    Dataset* remarks = rules.find(QStringLiteral("mem_prop"));
    NewRecordKeys::follow(ds, {{remarks, QStringLiteral("NO_ACT"), QStringLiteral("NO_ACT")},
                               {remarks, QStringLiteral("NO_PROP"), QStringLiteral("NO_PROP")},
                               {rules.find(QStringLiteral("wwSuivie_p")), QStringLiteral("NO_PROP"), QStringLiteral("NO_PROP")}});
    if (ds.state() != Dataset::State::Insert) return;
    // The remarks typed while the owner had no lot hold no property number, and a lot's remarks
    // page reads them by its own: the lot added takes them, one row with what it had already.
    LotRemarks::gather(ds.database(), ds.value(QStringLiteral("NO_ACT")).toString(),
                       ds.value(QStringLiteral("NO_PROP")).toString());
}

void lotAfterPost(Dataset& ds, const Rules& rules)
{
    const bool inserted = NewRecordKeys::startKey(ds).isValid();
    NewRecordKeys::forget(ds);
    // The visits and remarks shown hold the keys they were saved with.
    if (!inserted) return;
    RuleSupport::reread(rules.find(QStringLiteral("wwSuivie_p")));
    RuleSupport::reread(rules.find(QStringLiteral("mem_prop")));
}

void lotRowWritten(Dataset& ds, const Rules& rules)
{
    if (Dataset* lot = rules.find(QStringLiteral("wwInf_prop"))) NewRecordKeys::written(*lot, ds);
}

void ownerRowWritten(Dataset& ds, const Rules& rules)
{
    if (Dataset* owner = rules.find(QStringLiteral("wwInf_prod"))) NewRecordKeys::written(*owner, ds);
}

void reportRowWritten(Dataset& ds, const Rules& rules)
{
    if (Dataset* report = rules.find(QStringLiteral("Inf_rap"))) NewRecordKeys::written(*report, ds);
}

void worksNewRecord(Dataset& ds, const Rules& rules)
{
    // Read from the table, not the dataset: its filter hides the inactive entries, whose codes
    // are taken all the same. Codes that are not whole numbers ("A1", "B") are skipped.
    const std::optional<qlonglong> highest =
        RuleSupport::highestNumber(ds.database(), QStringLiteral("TRAVAUX"), QStringLiteral("CODE_INT"));
    const qlonglong next = highest.value_or(0) + 1;
    if (next > 999) refuse(QStringLiteral("Tous les codes de travaux de 1 à 999 sont utilisés."));
    const QString code = QString::number(next);
    ds.field(QStringLiteral("CODE_INT")).setValue(code);
    if (Dataset* memo = rules.find(QStringLiteral("wwMemotrav"))) {
        settle(*memo);
        memo->close();
        if (memo->sql().trimmed().isEmpty()) memo->setSql(QStringLiteral("SELECT * FROM Mem_trav WHERE Code_int = :Mcode_int"));
        memo->setParam(QStringLiteral("Mcode_int"), code);
        memo->open();
        if (memo->append()) memo->field(QStringLiteral("CODE_INT")).setValue(code);
    }
}

} // namespace KeyRules
