/*
 * Keeps the stand sheet's datasets in step with one lot and one stand: Inf_peup holds a lot's
 * stands, and the works, inventory and texts datasets are reopened for its current stand. open,
 * openLot and showStand choose the lot and row. standChanged must follow any change of current
 * stand, since it alone reloads the children and, in an edit, gives a saved stand its missing
 * inventory and texts rows. loaded_ and childrenLoaded_ remember which stand the children hold, so
 * staying on one stand reopens nothing.
 */
#include "sheets/StandRecords.h"

#include "platform/Dataset.h"
#include "platform/Questions.h"
#include "platform/NameOrder.h"
#include "sheets/OwnerLots.h"
#include "shell/DatasetCatalogue.h"

namespace {

// openLot and lot() recognise the lot query by comparing the dataset's SQL with this exact text,
// so it must not be built any other way.
const QString kLotStands = QStringLiteral("SELECT * FROM Inf_peup WHERE ID_PROP = :Pid_prop ORDER BY NO_PEUP");
const QString kWorks = QStringLiteral("SELECT * FROM Banque_t WHERE ID_PEUP = :Pid_peup");
const QString kInventory = QStringLiteral("SELECT * FROM Inf_inv WHERE ID_PEUP = :Pid_peup");
const QString kTexts = QStringLiteral("SELECT * FROM Mem_peup WHERE ID_PEUP = :Pid_peup");
// The stands of one lot, for the purge's statements.
const QString kStandsOfLot = QStringLiteral("SELECT ID_PEUP FROM Inf_peup WHERE ID_PROP = :Plot");
const QString kPurgeDuringEdit =
    QStringLiteral("Enregistrez ou annulez le peuplement en cours de modification avant l'épuration.");
const QString kNothingToPurge = QStringLiteral("Aucun peuplement à détruire : ce lot n'en a aucun.");

void reopen(Dataset* ds, const QString& sql, const char* param, const QString& value)
{
    // A null dataset is skipped, so an unbound catalogue entry does nothing.
    if (ds) ds->reopen(sql, {{QLatin1String(param), value}});
}

// A saved stand without its inventory or texts row gets it when it is edited, within the edit
// (looking at a stand writes nothing).
void ensureRow(Dataset* ds, const QString& idPeup)
{
    // Only an open dataset with no row that is not already editing gets one, so repeated calls add
    // nothing.
    if (!ds || !ds->active() || !ds->isEmpty() || ds->isEditing()) return;
    if (!ds->append()) return;
    ds->field(QStringLiteral("ID_PEUP")).setValue(idPeup);
    ds->post();
}

} // namespace

StandRecords::StandRecords(DatasetCatalogue& data) : data_(data) {}

bool StandRecords::openLot(DatasetCatalogue& data, const QString& idProp, const QString& idPeup)
{
    Dataset* stands = data.Inf_peup;
    if (!stands) return false;
    // Taken before settling, to decide whether the lot query must be reopened; when it already
    // shows this lot, its current row is kept.
    const bool showing = stands->active() && stands->sql() == kLotStands &&
                         stands->param(QStringLiteral("Pid_prop")).toString() == idProp;
    // Pending stand changes are settled first; if that fails, nothing is reopened.
    if (!OwnerLots::settle(stands)) return false;
    if (!showing) reopen(stands, kLotStands, "Pid_prop", idProp);
    // An empty idPeup leaves the current row as the reopen left it.
    if (!idPeup.isEmpty()) stands->locate(QStringLiteral("ID_PEUP"), idPeup, true);
    return true;
}

bool StandRecords::showStand(DatasetCatalogue& data, const QString& idPeup)
{
    if (!data.Inf_peup) return false;
    // The stand's own lot is looked up, so a stand missing from Inf_peup gives false.
    const QVariant lot = queryValue(data.Inf_peup->database(),
                                    QStringLiteral("SELECT ID_PROP FROM Inf_peup WHERE ID_PEUP = :Pid"),
                                    {{QStringLiteral("Pid"), idPeup}});
    if (!lot.isValid()) return false;
    return openLot(data, lot.toString(), idPeup);
}

QString StandRecords::lot() const
{
    Dataset* stands = data_.Inf_peup;
    // The lot query's parameter names the lot even when it has no stands; otherwise the current
    // row's ID_PROP is used.
    if (stands && stands->active() && stands->sql() == kLotStands) return stands->param(QStringLiteral("Pid_prop")).toString();
    return currentText(stands, "ID_PROP");
}

bool StandRecords::open(const QString& idProp, const QString& idPeup)
{
    // When openLot fails, standChanged is not called.
    return openLot(data_, idProp, idPeup) && standChanged();
}

bool StandRecords::standChanged()
{
    Dataset* stand = data_.Inf_peup;
    if (!stand) return false;
    const QString key = currentText(stand, "ID_PEUP");
    // Children are settled before they are reopened, so their pending writes are not simply
    // replaced. A refused settle leaves loaded_ unchanged, so the next call tries again.
    if (!childrenLoaded_ || key != loaded_) {
        for (Dataset* child : {data_.Banque_t, data_.wwInf_inv, data_.mem_peup})
            if (!OwnerLots::settle(child)) return false;
        reopenChildren(key);
        loaded_ = key;
        childrenLoaded_ = true;
    }
    // Only a stand in Edit gets its missing rows; merely showing it writes nothing.
    if (!key.isEmpty() && stand->state() == Dataset::State::Edit) {
        ensureRow(data_.wwInf_inv, key);
        ensureRow(data_.mem_peup, key);
    }
    return true;
}

void StandRecords::reopenChildren(const QString& idPeup)
{
    reopen(data_.Banque_t, kWorks, "Pid_peup", idPeup);
    reopen(data_.wwInf_inv, kInventory, "Pid_peup", idPeup);
    reopen(data_.mem_peup, kTexts, "Pid_peup", idPeup);
}

const QVector<StandRecords::TextKind>& StandRecords::textKinds()
{
    // The index into this list is the kind passed to openKeywords and addKeyword. Ppmv shares its
    // keyword table with Peuplement, and the four Faune texts share one.
    static const QVector<TextKind> kinds = {
        {"Peuplement", "MEMO_PEUP", "Choix_m_m"}, {"Travaux", "MEMO_TRAV", "Choix_m_t"},
        {"Faune", "MEMO_FAUN", "Choix_m_f"},      {"Ppmv", "MEMO_PPMV", "Choix_m_m"},
        {"Faune 2", "MEMO_FAU2", "Choix_m_f"},    {"Faune 3", "MEMO_FAU3", "Choix_m_f"},
        {"Faune 4", "MEMO_FAU4", "Choix_m_f"},
    };
    return kinds;
}

void StandRecords::openKeywords(int kind)
{
    Dataset* choices = data_.wwChoix_memo;
    if (!choices || kind < 0 || kind >= textKinds().size()) return;
    // Closed before its SQL is replaced.
    choices->close();
    // The table comes from the fixed list above, never from the user.
    choices->setSql(QStringLiteral("SELECT Descrip,Mot_cle,Anglais From %1 ORDER BY MOT_CLE " NAME_ORDER_COLLATE)
                        .arg(textKinds().at(kind).table));
    choices->open();
}

bool StandRecords::addKeyword(int kind, const QString& langue, const QString& french, const QString& english)
{
    Dataset* memo = data_.mem_peup;
    if (!memo || !memo->active() || memo->isEmpty() || kind < 0 || kind >= textKinds().size()) return false;
    const QString column = textKinds().at(kind).column;
    if (!memo->isEditing() && !memo->edit()) return false;
    // The keyword text is appended to what the column already holds.
    memo->field(column).setValue(memo->value(column).toString() + OwnerLots::keywordText(langue, french, english));
    if (!OwnerLots::settle(memo)) return false;
    // Put back in edit after the settle so the texts row stays open for more keywords; the answer
    // is true even if this edit is refused.
    memo->edit();
    return true;
}

bool StandRecords::saveTexts()
{
    Dataset* memo = data_.mem_peup;
    if (!memo || !memo->active() || memo->isEmpty()) return false;
    if (!memo->isEditing() && !memo->edit()) return false;
    return OwnerLots::settle(memo);
}

bool StandRecords::moveStand(const QString& newLot)
{
    Dataset* stand = data_.Inf_peup;
    const QString idPeup = currentText(stand, "ID_PEUP");
    if (newLot.trimmed().isEmpty() || idPeup.isEmpty()) return false;
    // Stand, inventory, works and texts are settled before the SQL runs, since the refresh below
    // rereads the stand from the database.
    if (!settleAll() || !OwnerLots::settle(data_.Banque_t) || !OwnerLots::settle(data_.mem_peup)) return false;
    const QSqlDatabase db = stand->database();
    const QVariantMap p{{QStringLiteral("Plot"), newLot}, {QStringLiteral("Pid"), idPeup}};
    try {
        inTransaction(db, [&] {
            execSql(db, QStringLiteral("UPDATE Inf_peup SET ID_PROP = :Plot WHERE ID_PEUP = :Pid"), p);
            // Its planned works lines go with it; lines of prescriptions and reports stay.
            execSql(db, QStringLiteral("UPDATE Banque_t SET ID_PROP = :Plot WHERE ID_PEUP = :Pid AND ETAT = 'PG'"), p);
        });
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }
    // After the refresh the current stand may differ; standChanged reloads the children when it
    // does.
    stand->refresh();
    return standChanged();
}

bool StandRecords::purge()
{
    Dataset* stand = data_.Inf_peup;
    const QString lot = this->lot();
    if (!stand || lot.isEmpty()) return false;
    // The purge commits at once: within the stand's edit, that edit's Cancel would undo it.
    if (stand->isEditing()) {
        Messages::show(kPurgeDuringEdit);
        return false;
    }
    const QSqlDatabase db = stand->database();
    const QVariantMap p{{QStringLiteral("Plot"), lot}};
    // Counted before the question, so an empty lot is never asked about.
    if (queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Inf_peup WHERE ID_PROP = :Plot"), p).toLongLong() == 0) {
        Messages::show(kNothingToPurge);
        return false;
    }
    if (!Questions::yes(Questions::Id::PurgeStands)) return false;
    int stands = 0;
    try {
        inTransaction(db, [&] {
            // Children are deleted first, because each of these statements finds the lot's stands
            // through Inf_peup, which the last statement empties.
            execSql(db, QStringLiteral("DELETE FROM Banque_t WHERE ETAT = 'PG' AND ID_PEUP IN (%1)").arg(kStandsOfLot), p);
            execSql(db, QStringLiteral("DELETE FROM Inf_inv WHERE ID_PEUP IN (%1)").arg(kStandsOfLot), p);
            execSql(db, QStringLiteral("DELETE FROM Mem_peup WHERE ID_PEUP IN (%1)").arg(kStandsOfLot), p);
            // execSql's answer for the stand delete decides whether completion is announced below.
            stands = execSql(db, QStringLiteral("DELETE FROM Inf_peup WHERE ID_PROP = :Plot"), p);
        });
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }
    // Done is said only when something was destroyed.
    if (stands <= 0) {
        Messages::show(kNothingToPurge);
        return false;
    }
    // What was pending on the destroyed stands goes with them.
    for (Dataset* ds : {data_.Banque_t, data_.wwInf_inv, data_.mem_peup, stand})
        if (ds && ds->isEditing()) ds->cancel();
    if (stand->active()) stand->refresh();
    // Reloads the children for whatever stand remains current, or for none.
    standChanged();
    Messages::show(QStringLiteral("Épuration terminée !!"));
    return true;
}

bool StandRecords::settleAll()
{
    // Only the stands and the inventory; moveStand settles the works and texts itself.
    return OwnerLots::settle(data_.Inf_peup) && OwnerLots::settle(data_.wwInf_inv);
}
