/*
 * Carries out the prescription sheet's database commands through SQL statements and the
 * catalogue's shared datasets. Planned works of a lot can be taken into a prescription, deleted or
 * given a programmed area. A prescription can be renumbered across its tables and map layer, or
 * moved to another lot. Writes run inside inTransaction, and a DatasetError becomes a shown
 * message; SilentAbort marks a dataset edit or post that refused and has already spoken. transfer
 * records in taken_ what each work held before, and giveBack later reads taken_ to restore those
 * works, so giveBack only restores works that this same object transferred.
 */
#include "sheets/PrescriptionCommands.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <functional>
#include <limits>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Formats.h"
#include "platform/Questions.h"
#include "platform/RecordEdit.h"
#include "shell/AgencyOfLot.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/rules/KeyRules.h"
#include "shell/rules/RuleSupport.h"

using RuleSupport::refuse;

namespace {

// Shown when the prescription still has an edit open: renumbering and moving act only on a saved
// row.
const QString kUnsaved = QStringLiteral("Vous devez sauvegarder votre prescription !!!");
// Refusal used when the computed number already belongs to a row of Inf_pres.
const QString kTaken = QStringLiteral("Ce numéro de prescription ne peut pas être changer !!");

// NULL becomes an empty string, so every trimmed().isEmpty() test below treats NULL and blank
// alike.
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// A prescription sent (as the database holds it now: another workstation may have sent it since
// it was read) is locked outside administrator mode: said, and true.
bool refusedAsSent(const QSqlDatabase& db, const QString& number)
{
    // In administrator mode the query is not even run.
    if (Global_v::Mode_administrateur) return false;
    const QVariant sent = queryValue(db, QStringLiteral("SELECT NO_ENVOI FROM Inf_pres WHERE NO_PRESC = :n"), {{"n", number}});
    // A blank or NULL NO_ENVOI counts as not sent, and nothing is shown.
    if (text(sent).trimmed().isEmpty()) return false;
    Messages::show(QStringLiteral("Enregistrement vérouillé !!!"));
    return true;
}

// Whether the line is still a planned work of the lot, with no prescription.
bool stillPlanned(const QSqlDatabase& db, qlonglong id, const QString& idProp, QVariant* envelope = nullptr,
                  QVariant* line = nullptr)
{
    // Forward-only because the single row is read once.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::run(q, QStringLiteral("SELECT ETAT, ID_PROP, NO_PRESC, ENV_BUDGET, NO_LIGNE FROM Banque_t WHERE ID = :id"),
                    {{"id", id}});
    // A line ID no longer in Banque_t is not planned.
    if (!q.next()) return false;
    // Three conditions must all hold: state PG, the same lot, and no prescription number. For
    // example, a line another workstation has taken into a prescription has NO_PRESC set and is
    // rejected.
    if (text(q.value(0)).trimmed() != QLatin1String("PG") || text(q.value(1)) != idProp ||
        !text(q.value(2)).trimmed().isEmpty())
        return false;
    // The out-parameters are filled only on success; transfer keeps them so that giveBack can
    // restore the envelope and line number.
    if (envelope) *envelope = q.value(3);
    if (line) *line = q.value(4);
    return true;
}

// A zero count shows nothing.
void sayStale(int stale)
{
    if (stale > 0)
        Messages::show(QStringLiteral("%1 travaux de la liste ne sont plus des travaux planifiés du lot : ils ont été "
                                      "ignorés. Rechargez la liste avec « M.A.J PAF ».")
                           .arg(stale));
}

// Runs change on each listed line still planned on the lot, all in one transaction, and says how
// many were not. True when at least one line was changed; false, with the message shown, when the
// transaction failed and nothing was changed.
bool changeStillPlanned(const QSqlDatabase& db, const QString& idProp, const QVector<qlonglong>& ids,
                        const std::function<void(qlonglong id)>& change)
{
    // Counts the listed IDs that stillPlanned rejected; they are skipped, not failed.
    int stale = 0;
    try {
        inTransaction(db, [&] {
            for (qlonglong id : ids) {
                if (!stillPlanned(db, id, idProp)) {
                    ++stale;
                    continue;
                }
                // change runs inside the same transaction, so a DatasetError it throws ends the
                // whole loop in the catch below.
                change(id);
            }
        });
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }
    sayStale(stale);
    // Example: 3 IDs with 1 stale give 1 < 3, true. With all 3 stale the result is false although
    // no error occurred, and sayStale has already told why.
    return stale < ids.size();
}

// A line number as a whole number; empty or not a number sorts after the numbered lines.
qlonglong lineOrder(const QVariant& v)
{
    // Example: "12" gives 12 and " 3 " gives 3, while "" or "A" give the largest qlonglong, so
    // they sort after every numbered line.
    bool ok = false;
    const qlonglong n = text(v).trimmed().toLongLong(&ok);
    return ok ? n : std::numeric_limits<qlonglong>::max();
}

// Posts a pending edit before a command writes the same rows by SQL. A null dataset or one not
// editing needs nothing and answers true. A failed post answers false.
bool settle(Dataset* ds)
{
    if (!ds || !ds->isEditing()) return true;
    return ds->post();
}

} // namespace

// Holds a reference, so the catalogue must outlive these commands.
PrescriptionCommands::PrescriptionCommands(DatasetCatalogue& data) : data_(data) {}

// Every statement goes through the prescription dataset's connection, so they share its
// transactions.
QSqlDatabase PrescriptionCommands::db() const { return data_.Inf_pres->database(); }

// ---- Management plan ----

QVector<PrescriptionCommands::PlanItem> PrescriptionCommands::loadPlan(const QString& idProp) const
{
    QSqlQuery q(db());
    q.setForwardOnly(true);
    // The inner join to Inf_peup drops works whose stand row is gone. The left join keeps works
    // with no matching TRAVAUX row, whose code is then empty.
    DatasetSql::run(q,
                    QStringLiteral("SELECT B.ID, P.NO_PEUP, P.NOM_P, T.CODE_TRAV, B.SUPERF_P, B.NO_LIGNE FROM Banque_t B "
                                   "JOIN Inf_peup P ON P.ID_PEUP = B.ID_PEUP "
                                   "LEFT JOIN TRAVAUX T ON T.CODE_INT = B.CODE_INT "
                                   "WHERE B.ID_PROP = :id AND B.ETAT = 'PG' ORDER BY B.ID"),
                    {{"id", idProp}});
    // Pairs each item with its sort key, so the key stays out of PlanItem.
    struct Row {
        PlanItem item;
        qlonglong order;
    };
    QVector<Row> rows;
    while (q.next()) {
        PlanItem item;
        item.id = q.value(0).toLongLong();
        // The code is padded or cut to exactly 7 characters so the list columns line up: "AB"
        // becomes "AB" plus five spaces, and "ABCDEFGHI" becomes "ABCDEFG".
        const QString codeTrav = text(q.value(3)).leftJustified(7, QLatin1Char(' '), true);
        // A NULL area leaves the text ending with the space after the code.
        item.text = text(q.value(1)) + QLatin1Char(' ') + text(q.value(2)) + QLatin1Char(' ') + codeTrav +
                    QLatin1Char(' ') + (q.value(4).isNull() ? QString() : Formats::number(q.value(4).toDouble()));
        rows.push_back({item, lineOrder(q.value(5))});
    }
    // Line order the same on both engines (empty line numbers last), then creation order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
    QVector<PlanItem> out;
    for (const Row& r : rows) out << r.item;
    return out;
}

bool PrescriptionCommands::transfer(const QString& noPresc, const QString& idProp, const QVector<qlonglong>& ids)
{
    // An empty list or number does nothing and shows no message.
    if (ids.isEmpty() || noPresc.isEmpty()) return false;
    // The works become the prescription's lines: they go with its edit's Save or Cancel.
    if (!data_.Inf_pres || !data_.Inf_pres->isEditing()) {
        Messages::show(QStringLiteral("Vous devez être en édition/insertion."));
        return false;
    }
    Dataset* lines = data_.Banque_t;
    // Local until the transaction has succeeded, then merged into taken_, so a failed transfer
    // leaves taken_ as it was.
    QHash<qlonglong, Former> taken;
    int stale = 0;
    // Its statements go with the prescription's edit, as its lines do.
    const RecordEdit::Within within(data_.Inf_pres);
    try {
        // A pending line edit is posted first; if it is refused, false is returned before any
        // statement runs.
        if (!settle(lines)) return false;
        RuleSupport::DeferredMessages deferred;
        inTransaction(db(), [&] {
            // Receives the IDs in their final numbering sequence: the prescription's own lines
            // first, by NO_LIGNE and then ID, then each newly taken ID in list order.
            QVector<qlonglong> order;
            {
                QSqlQuery q(db());
                q.setForwardOnly(true);
                DatasetSql::run(q, QStringLiteral("SELECT ID, NO_LIGNE FROM Banque_t WHERE NO_PRESC = :n ORDER BY ID"),
                                {{"n", noPresc}});
                QVector<QPair<qlonglong, qlonglong>> own;
                while (q.next()) own.push_back({lineOrder(q.value(1)), q.value(0).toLongLong()});
                std::stable_sort(own.begin(), own.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (const auto& o : own) order << o.second;
            }
            for (qlonglong id : ids) {
                Former former;
                // An ID already in order counts as stale too, so a duplicate in ids is taken only
                // once, because its first pass appended it to order.
                if (order.contains(id) || !stillPlanned(db(), id, idProp, &former.envelope, &former.line)) {
                    ++stale;
                    continue;
                }
                former.noPresc = noPresc;
                // ENV_BUDGET is cleared here; its former value sits in former for giveBack.
                execSql(db(),
                        QStringLiteral("UPDATE Banque_t SET NO_PRESC = :n, ETAT = 'PS', ENV_BUDGET = NULL WHERE ID = :id"),
                        {{QStringLiteral("n"), noPresc}, {QStringLiteral("id"), id}});
                taken.insert(id, former);
                order << id;
            }
            // Nothing taken: the lambda returns with no write, so no renumbering is done.
            if (taken.isEmpty()) return;
            // The count includes the prescription's own lines. Example: 7 own lines plus 3 ticked
            // make 10, which is refused.
            if (order.size() > 9) refuse(QStringLiteral("Une prescription ne peut pas avoir plus de 9 lignes de travaux."));
            // The lines are numbered through the dataset, so that the works-line rules set their rates.
            lines->close();
            lines->setSql(QStringLiteral("SELECT * FROM Banque_t WHERE NO_PRESC = :Pno_presc ORDER BY ID"));
            lines->setParam(QStringLiteral("Pno_presc"), noPresc);
            lines->open();
            for (int k = 0; k < order.size(); ++k) {
                // A line not found is skipped, and its number k+1 is used by no line.
                if (!lines->locate(QStringLiteral("ID"), order[k])) continue;
                // A false edit or post means a rule refused and has said why; SilentAbort carries
                // no message.
                if (!lines->edit()) throw SilentAbort{};
                lines->field(QStringLiteral("NO_LIGNE")).setValue(QString::number(k + 1));
                if (!lines->post()) throw SilentAbort{};
            }
        });
    } catch (const SilentAbort&) {
        // Cancels the half-made edit and refreshes, so the dataset drops values the table no
        // longer holds.
        if (lines->isEditing()) lines->cancel();
        if (lines->active()) lines->refresh();
        return false;
    } catch (const DatasetError& e) {
        if (lines->isEditing()) lines->cancel();
        if (lines->active()) lines->refresh();
        Messages::show(e.text);
        return false;
    }
    // QHash::insert replaces an earlier entry for the same line ID.
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) taken_.insert(it.key(), it.value());
    if (lines->active()) lines->refresh();
    sayStale(stale);
    // Stale-only lists yield false after the stale message.
    return !taken.isEmpty();
}

// Only lines still planned on this lot are deleted; a line taken meanwhile by a prescription is
// left alone.
bool PrescriptionCommands::erase(const QString& idProp, const QVector<qlonglong>& ids)
{
    if (ids.isEmpty()) return false;
    return changeStillPlanned(db(), idProp, ids, [&](qlonglong id) {
        execSql(db(), QStringLiteral("DELETE FROM Banque_t WHERE ID = :id"), {{QStringLiteral("id"), id}});
    });
}

bool PrescriptionCommands::setProgrammedArea(const QString& idProp, const QVector<qlonglong>& ids, const QString& area,
                                             const QDate& today)
{
    // A blank area returns false with no message; header callers rely on this.
    if (ids.isEmpty() || area.trimmed().isEmpty()) return false;
    bool ok = false;
    const double value = Formats::toNumber(area, &ok);
    if (!ok) {
        Messages::show(QStringLiteral("La superficie programmée « %1 » n'est pas un nombre : rien n'a été changé.").arg(area));
        return false;
    }
    // The program is "M" followed by the first four characters of today's date as Formats::date
    // writes it.
    const QString program = QStringLiteral("M") + Formats::date(today).left(4);
    return changeStillPlanned(db(), idProp, ids, [&](qlonglong id) {
        execSql(db(), QStringLiteral("UPDATE Banque_t SET SUPERF_P = :s, PROGRAM = :p WHERE ID = :id"),
                {{QStringLiteral("s"), value}, {QStringLiteral("p"), program}, {QStringLiteral("id"), id}});
    });
}

void PrescriptionCommands::giveBack(const QString& noPresc)
{
    // A blank number does nothing.
    if (noPresc.trimmed().isEmpty()) return;
    const QVariantMap n{{QStringLiteral("n"), noPresc}};
    try {
        // If a prescription with this number exists, for example one that has since been saved,
        // nothing is changed and taken_ keeps its entries.
        if (queryValue(db(), QStringLiteral("SELECT COUNT(*) FROM Inf_pres WHERE NO_PRESC = :n"), n).toLongLong() > 0) return;
        inTransaction(db(), [&] {
            for (auto it = taken_.cbegin(); it != taken_.cend(); ++it) {
                // Only works taken for this number go back.
                if (it.value().noPresc != noPresc) continue;
                // The extra NO_PRESC test restores a work only if it still carries this number.
                execSql(db(),
                        QStringLiteral("UPDATE Banque_t SET ETAT = 'PG', NO_PRESC = NULL, ENV_BUDGET = :e, NO_LIGNE = :l "
                                       "WHERE ID = :id AND NO_PRESC = :n"),
                        {{QStringLiteral("e"), it.value().envelope},
                         {QStringLiteral("l"), it.value().line},
                         {QStringLiteral("id"), it.key()},
                         {QStringLiteral("n"), noPresc}});
            }
            // Restoring runs first: the Banque_t DELETE afterwards then removes only lines made
            // for this prescription, not the taken works that have just been released.
            for (const char* table : {"Banque_t", "Demande", "Presc_inv", "Pres_mem"})
                execSql(db(), QStringLiteral("DELETE FROM %1 WHERE NO_PRESC = :n").arg(QLatin1String(table)), n);
        });
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return;
    }
    // taken_ forgets these works only after the transaction succeeded; on failure the entries stay
    // for a later call.
    for (auto it = taken_.begin(); it != taken_.end();)
        it = it.value().noPresc == noPresc ? taken_.erase(it) : std::next(it);
    // Datasets on these tables are refreshed because their rows may be gone; a pending edit is
    // cancelled first.
    for (Dataset* ds : {data_.Banque_t, data_.Demande, data_.wwPresc_inv, data_.Pres_memo})
        if (ds && ds->active()) {
            if (ds->isEditing()) ds->cancel();
            ds->refresh();
        }
}

// ---- Number ----

QString PrescriptionCommands::renumber()
{
    Dataset* presc = data_.Inf_pres;
    // No prescription shown: empty result, no message.
    if (!presc || !presc->active() || presc->isEmpty()) return {};
    if (presc->isEditing()) {
        Messages::show(kUnsaved);
        return {};
    }
    const QString old = currentText(presc, "NO_PRESC");
    // The lock is read from the table, not from the dataset.
    if (refusedAsSent(db(), old)) return {};
    // The prescription's own lot, municipality and cadastral unit, read from the tables: the
    // datasets' current rows may be another lot's, left there by another command.
    QString tenure, uniteLot, agence, secteur, uniteCadastre;
    try {
        QSqlQuery lot(db());
        lot.setForwardOnly(true);
        DatasetSql::run(lot,
                        QStringLiteral("SELECT L.TENURE, L.UNITE_A, M.AGENCE, M.SECTEUR, C.UNITE_A FROM Inf_prop L "
                                       "LEFT JOIN Municipa M ON UPPER(M.CODE_MUNIC) = UPPER(L.MUNICIP) "
                                       "LEFT JOIN U_cadast C ON UPPER(C.CODE_CADAS) = UPPER(L.UNITE_C) "
                                       "WHERE L.ID_PROP = :id"),
                        {{"id", currentText(presc, "ID_PROP")}});
        if (lot.next()) {
            tenure = text(lot.value(0));
            uniteLot = text(lot.value(1)).trimmed();
            agence = text(lot.value(2));
            secteur = text(lot.value(3));
            uniteCadastre = text(lot.value(4));
        }
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return {};
    }
    // The programme code comes from the lot's tenure; an unknown lot leaves every value empty.
    const QString programme = AgencyOfLot::programmeCode(tenure);
    const QVariantMap o{{QStringLiteral("o"), old}};
    // Billed works on the old number, as PF rows in Banque_f or any row in Banque_h, refuse the
    // change before the question is asked.
    if (queryValue(db(), QStringLiteral("SELECT COUNT(*) FROM Banque_f WHERE NO_PRESC = :o AND ETAT = 'PF'"), o).toLongLong() >= 1 ||
        queryValue(db(), QStringLiteral("SELECT COUNT(*) FROM Banque_h WHERE NO_PRESC = :o"), o).toLongLong() > 0) {
        Messages::show(QStringLiteral("Travaux facturés sur cette prescription, vous ne pouvez pas changer le numéro !!"));
        return {};
    }
    // Declining happens before any write, so no counter is taken.
    if (!Questions::yes(Questions::Id::RenumberPrescription)) return {};

    // The agency code is its first two characters. The unit is the lot's own UNITE_A, or else the
    // first three characters of the cadastral unit's.
    const QString code = agence.left(2);
    const QString unite = uniteLot.isEmpty() ? uniteCadastre.left(3) : uniteLot;
    QString fresh;
    bool rekeyed = false;
    try {
        RuleSupport::DeferredMessages deferred;
        inTransaction(db(), [&] {
            QSqlQuery q(db());
            q.setForwardOnly(true);
            // When several agency rows share code and programme, the one with the lowest ID is
            // used.
            DatasetSql::run(q,
                            QStringLiteral("SELECT ID, REGION_ADM, CONS_FOR, ACTIF_PRES, NEXT_PRESC FROM agence "
                                           "WHERE CODE = :c AND PROGRAMME = :p ORDER BY ID"),
                            {{"c", code}, {"p", programme}});
            // The lines after read q's row, so this refusal must leave the lambda.
            if (!q.next())
                refuse(QStringLiteral("Aucune agence ne porte le code « %1 » pour le programme « %2 » : le numéro de "
                                      "la prescription ne peut pas être changé.")
                           .arg(code, programme));
            QVariant counterId = q.value(0);
            QVariant nextPresc = q.value(4);
            // The prefix joins region, unit and advisor; the check below requires exactly 7
            // characters in all.
            const QString prefix = text(q.value(1)) + unite + text(q.value(2));
            // With ACTIF_PRES "N" the counter comes from the first row ordered by CODE and ID,
            // while the prefix stays the one from the matched row.
            if (text(q.value(3)).trimmed() == QLatin1String("N")) {
                // The counters are then those of the first agency row.
                QSqlQuery first(db());
                first.setForwardOnly(true);
                DatasetSql::run(first, QStringLiteral("SELECT ID, NEXT_PRESC FROM agence ORDER BY CODE, ID"), {});
                if (first.next()) {
                    counterId = first.value(0);
                    nextPresc = first.value(1);
                }
            }
            // Releases the agency query before further statements run on the same connection.
            q.finish();
            if (prefix.size() != 7)
                refuse(QStringLiteral("Le préfixe « %1 » (région, unité d'aménagement, conseiller) doit avoir 7 caractères : "
                                      "le numéro de la prescription ne peut pas être changé.")
                           .arg(prefix));
            const QString what = QStringLiteral("le compteur de prescriptions de l'agence ") + code;
            // When the prefix is unchanged, characters 8 to 13 of the old number are kept and no
            // counter is taken.
            if (prefix == old.left(7)) {
                fresh = prefix + old.mid(7, 6);
            } else if (!Global_v::Mode_secteur) {
                // Outside sector mode the agency row's NEXT_PRESC counter is taken.
                fresh = prefix + KeyRules::counterText(KeyRules::takeCounter(db(), QStringLiteral("agence"),
                                                                             QStringLiteral("NEXT_PRESC"), counterId, what));
            } else {
                bool ok = false;
                // In sector mode NEXT_PRESC must be a whole number; its counter text supplies the
                // two characters after the prefix.
                const qlonglong year = text(nextPresc).trimmed().toLongLong(&ok);
                if (!ok) refuse(QStringLiteral("Le numéro ne peut pas être changé : %1 n'est pas un nombre.").arg(what));
                QSqlQuery s(db());
                s.setForwardOnly(true);
                DatasetSql::run(s, QStringLiteral("SELECT * FROM SECTEUR ORDER BY ID"), {});
                const QSqlRecord r = s.record();
                // TENURE is matched only when SECTEUR has more than two columns; otherwise the
                // sector is matched on SECTEUR alone.
                const int tenureCol = r.count() > 2 ? r.indexOf(QStringLiteral("TENURE")) : -1;
                QVariant sectorId;
                while (s.next()) {
                    if (text(s.value(r.indexOf(QStringLiteral("SECTEUR")))) != secteur) continue;
                    if (tenureCol >= 0 && text(s.value(tenureCol)) != tenure) continue;
                    sectorId = s.value(r.indexOf(QStringLiteral("ID")));
                    break;
                }
                s.finish();
                if (!sectorId.isValid())
                    refuse(QStringLiteral("Aucun compteur de secteur ne s'applique au secteur « %1 » (tenure « %2 ») : le "
                                          "numéro de la prescription ne peut pas être changé.")
                               .arg(secteur, tenure));
                const qlonglong counter = KeyRules::takeCounter(db(), QStringLiteral("SECTEUR"), QStringLiteral("COMPTEUR"),
                                                                sectorId, QStringLiteral("le compteur du secteur ") + secteur);
                // The sector counter is padded to four digits: 37 gives "0037".
                fresh = prefix + KeyRules::counterText(year).left(2) + QString::number(counter).rightJustified(4, QLatin1Char('0'));
            }
            const QVariantMap both{{QStringLiteral("n"), fresh}, {QStringLiteral("o"), old}};
            // Counts rows already holding the new number; any such row refuses with kTaken.
            if (queryValue(db(), QStringLiteral("SELECT COUNT(*) FROM Inf_pres WHERE NO_PRESC = :n"), both).toLongLong() > 0)
                refuse(kTaken);
            // The same old-to-new map is applied to all nine tables, Inf_pres included.
            for (const char* table :
                 {"Banque_t", "Banque_h", "Banque_f", "Demande", "Rap_mem", "Presc_inv", "Pres_mem", "Inf_pres", "Inf_rap"})
                execSql(db(), QStringLiteral("UPDATE %1 SET NO_PRESC = :n WHERE NO_PRESC = :o").arg(QLatin1String(table)),
                        both);
            // The map is re-keyed last, after the table updates and inside the same transaction;
            // an unset modifCle skips it.
            if (modifCle) {
                if (!modifCle(Global_v::Layer_prescription, old, fresh, QStringLiteral("ID_PRESC")))
                    refuse(QStringLiteral("Les parcelles de la carte n'ont pu être enregistrées : le numéro de la "
                                          "prescription n'a pas été changé."));
                // Records that the map now holds the new key, so the catch below can write the old
                // key back.
                rekeyed = true;
            }
        });
    } catch (const SilentAbort&) {
        // Nothing shown: whoever aborted has spoken.
        return {};
    } catch (const DatasetError& e) {
        // Written to the map but not to the database: the parcels take their former number back.
        if (rekeyed && modifCle) modifCle(Global_v::Layer_prescription, fresh, old, QStringLiteral("ID_PRESC"));
        Messages::show(e.text);
        return {};
    }
    // Reopened on the new number, since the old parameter would no longer find the row.
    presc->close();
    presc->setParam(QStringLiteral("Pno_presc"), fresh);
    presc->open();
    // The globals follow the new number only after success.
    Global_v::No_presc_courant = fresh;
    Global_v::Cle_courante = fresh;
    return fresh;
}

// ---- Move ----

bool PrescriptionCommands::canMove() const
{
    Dataset* presc = data_.Inf_pres;
    // No prescription shown: false with no message.
    if (!presc || !presc->active() || presc->isEmpty()) return false;
    if (presc->isEditing()) {
        Messages::show(kUnsaved);
        return false;
    }
    if (refusedAsSent(db(), currentText(presc, "NO_PRESC"))) return false;
    // Any execution report forbids the move.
    if (queryValue(db(), QStringLiteral("SELECT COUNT(*) FROM Inf_rap WHERE NO_PRESC = :n"),
                   {{QStringLiteral("n"), currentText(presc, "NO_PRESC")}})
            .toLongLong() > 0) {
        Messages::show(QStringLiteral("Un rapport d'exécution est existant, vous n'avez pas le droit d'effectuer cette "
                                      "opération."));
        return false;
    }
    return true;
}

bool PrescriptionCommands::move(const QString& newIdProp)
{
    Dataset* presc = data_.Inf_pres;
    // canMove shows its own refusals.
    if (newIdProp.trimmed().isEmpty() || !canMove()) return false;
    // The flag is saved here and restored below on every path, since both catches fall through; it
    // is off only during this post.
    const bool validation = Global_v::Valid_sigga_actif;
    bool moved = false;
    try {
        inTransaction(db(), [&] {
            // Checked again with the update: a report may have been written since the question.
            if (queryValue(db(), QStringLiteral("SELECT COUNT(*) FROM Inf_rap WHERE NO_PRESC = :n"),
                           {{QStringLiteral("n"), currentText(presc, "NO_PRESC")}})
                    .toLongLong() > 0)
                refuse(QStringLiteral("Un rapport d'exécution est existant, vous n'avez pas le droit d'effectuer cette "
                                      "opération."));
            Global_v::Valid_sigga_actif = false;
            // A false edit or post is silent: the refusing rule has spoken.
            if (!presc->edit()) throw SilentAbort{};
            presc->field(QStringLiteral("ID_PROP")).setValue(newIdProp);
            if (!presc->post()) throw SilentAbort{};
            moved = true;
        });
    } catch (const SilentAbort&) {
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    Global_v::Valid_sigga_actif = validation;
    // A post that failed leaves the edit open, and it is cancelled here.
    if (!moved && presc->isEditing()) presc->cancel();
    return moved;
}
