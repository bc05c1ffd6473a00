/*
 * Runs the owner-and-lot sheet's data work over the datasets of a DatasetCatalogue and direct SQL
 * on one connection. ownerChanged and lotChanged form a chain: a new owner reopens its lots,
 * certificates, calls and remarks, then the visits of the current lot. owner_ and loaded_ remember
 * which owner is loaded; the commands that rewrite rows clear loaded_, so the following
 * ownerChanged reloads even for the same owner. Commands first settle pending edits through settle
 * and stop when a post is refused. Changes of many rows run inside inTransaction; renumber also
 * renames files and puts its rows back when a file cannot follow.
 */
#include "sheets/OwnerLots.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/Questions.h"
#include "platform/Paths.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"

namespace {

// The left joins keep a lot listed even when its municipality or cadastral unit code has no match;
// the names then come back null.
const QString kLots = QStringLiteral(
    "SELECT Inf_prop.*, Municipa.Nom_munic, U_cadast.Nom_cadas FROM Inf_prop "
    "LEFT JOIN Municipa ON Municipa.Code_munic = Inf_prop.Municip "
    "LEFT JOIN U_cadast ON U_cadast.Code_cadas = Inf_prop.Unite_c "
    "WHERE Inf_prop.NO_ACT = :Pno_act ORDER BY Inf_prop.NO_PROP, Inf_prop.LOT");

// A dataset missing from the catalogue is skipped.
void reopen(Dataset* ds, const QString& sql, const QVariantMap& params)
{
    if (ds) ds->reopen(sql, params);
}

} // namespace

OwnerLots::OwnerLots(const QSqlDatabase& db, DatasetCatalogue& data) : db_(db), data_(data) {}

bool OwnerLots::settle(Dataset* ds)
{
    // No dataset, or one not in edit, counts as settled. A DatasetError raised by the post is
    // shown to the user and read as a refusal.
    if (!ds || !ds->isEditing()) return true;
    try {
        return ds->post();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }
}

bool OwnerLots::ownerChanged()
{
    const QString owner = currentText(data_.wwInf_prod, "NO_ACT");
    if (loaded_ && owner == owner_) return true;  // a field of the same owner changed: nothing to reload
    // Every dependent dataset, the visits included, is settled before anything reopens. The first
    // refusal returns false with all of them still on the old owner.
    for (Dataset* ds : {data_.wwInf_prop, data_.wwAction_p, data_.wwinf_appel, data_.mem_prop, data_.wwSuivie_p})
        if (!settle(ds)) return false;
    const QVariantMap p{{QStringLiteral("Pno_act"), owner}};
    reopen(data_.wwInf_prop, kLots, p);
    reopen(data_.wwAction_p, QStringLiteral("SELECT * FROM Action WHERE NO_ACT = :Pno_act ORDER BY NO_ACT"), p);
    reopen(data_.wwinf_appel,
           QStringLiteral("SELECT * FROM Inf_appel WHERE NO_ACT = :Pno_act ORDER BY DATE_APPEL DESC"), p);
    reopen(data_.mem_prop,
           QStringLiteral("SELECT ID, NO_ACT, NO_PROP, MEMO_GEN, MEMO_OBJ, MEMO_TRAV FROM Mem_prop WHERE NO_ACT = :Pno_act"), p);
    // owner_ and loaded_ are set before the visits reload, so a refused visit edit still leaves
    // this owner counted as loaded.
    owner_ = owner;
    loaded_ = true;
    return lotChanged();
}

bool OwnerLots::lotChanged(const QString& parcel)
{
    Dataset* visits = data_.wwSuivie_p;
    if (!visits || !settle(visits)) return false;
    // The visits follow the lot current in wwInf_prop. For example, parcel " 12 " adds NO_PARC =
    // '12' to the filter, while a blank parcel keeps all the lot's visits.
    QVariantMap p{{QStringLiteral("Pid"), currentText(data_.wwInf_prop, "ID_PROP")}};
    QString sql = QStringLiteral("SELECT * FROM Suivie_p WHERE ID_PROP = :Pid");
    if (!parcel.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND NO_PARC = :Pparc");
        p.insert(QStringLiteral("Pparc"), parcel.trimmed());
    }
    reopen(visits, sql + QStringLiteral(" ORDER BY DATE_V DESC"), p);
    return true;
}

void OwnerLots::transfer(const QString& idProp, const QString& oldPhotoKey, const QString& target,
                         const QString& pictureRoot)
{
    if (target.isEmpty() || idProp.isEmpty()) return;
    if (!settle(data_.wwInf_prop)) return;
    // The lot leaves its owner as property number '99'; its ID_PROP is unchanged.
    execSql(db_, QStringLiteral("UPDATE Inf_prop SET NO_ACT = :Pno_act, NO_PROP = '99' WHERE ID_PROP = :Pid"),
            {{QStringLiteral("Pno_act"), target}, {QStringLiteral("Pid"), idProp}});
    const QString folder = Paths::findExisting(Paths::join(pictureRoot, QStringLiteral("JPG_PAF")));
    if (!folder.isEmpty()) {
        const QString from = Paths::findExisting(QDir(folder).filePath(Paths::safeFileName(oldPhotoKey + QStringLiteral(".jpg"))));
        // For example, target "0042" gives the new photo name "004299.jpg".
        const QString to = QDir(folder).filePath(Paths::safeFileName(target + QStringLiteral("99.jpg")));
        // A photo already under the new name stays; this one keeps its old name.
        if (!from.isEmpty() && !QFile::exists(to)) QFile::rename(from, to);
    }
    // The current owner did not change, so loaded_ is cleared to make ownerChanged reopen the lots
    // without the moved one.
    loaded_ = false;
    ownerChanged();
}

namespace {

// The tables whose NO_ACT follows an owner's renumbering, Inf_prod itself included.
const char* const kOwnerTables[] = {"Inf_prod", "Inf_prop", "Action", "Inf_appel", "Mem_prop", "Archive"};

// The owner's documents: the files of the Documents folder named after its number and a dash.
QStringList ownerDocuments(const QString& folder, const QString& noAct)
{
    if (folder.isEmpty()) return {};
    // Hidden files count too, and the list is sorted by name, so the renames run in a fixed order.
    return QDir(folder).entryList({noAct + QStringLiteral("-*")}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void renumberRows(const QSqlDatabase& db, const QString& from, const QString& to)
{
    for (const char* table : kOwnerTables)
        execSql(db, QStringLiteral("UPDATE %1 SET NO_ACT = :Pnew WHERE NO_ACT = :Pold").arg(QLatin1String(table)),
                {{QStringLiteral("Pnew"), to}, {QStringLiteral("Pold"), from}});
}

} // namespace

OwnerLots::Renumbered OwnerLots::renumber(const QString& oldNo, const QString& newNo, const QString& dataRoot)
{
    // For example, "0042" passes, while "42" or "00042" returns Invalid before anything is read.
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    if (!fourDigits.match(newNo).hasMatch()) return Renumbered::Invalid;
    const auto numberTaken = [&] {
        return queryValue(db_, QStringLiteral("SELECT COUNT(*) FROM Inf_prod WHERE NO_ACT = :Pnew"),
                          {{QStringLiteral("Pnew"), newNo}})
                   .toInt() > 0;
    };
    // Said before the question rather than after a Oui; checked again within the transaction.
    if (numberTaken()) return Renumbered::Taken;
    // Without a data root or a Documents folder there are no documents, and only the rows change.
    const QString folder = dataRoot.isEmpty() ? QString() : Paths::findExisting(Paths::join(dataRoot, QStringLiteral("Documents")));
    const QStringList documents = ownerDocuments(folder, oldNo);
    // renamed swaps the number prefix: "1234-acte.pdf" going from 1234 to 5678 becomes
    // "5678-acte.pdf".
    const auto renamed = [&](const QString& name, const QString& from, const QString& to) { return to + name.mid(from.size()); };
    // A document already under the new number would be overwritten, or the two mixed up.
    for (const QString& name : documents)
        if (QFile::exists(QDir(folder).filePath(renamed(name, oldNo, newNo)))) {
            Messages::show(QStringLiteral("Le document « %1 » existe déjà dans le dossier Documents : le no. d'actionnaire "
                                          "%2 n'a pas été changé.")
                               .arg(renamed(name, oldNo, newNo), oldNo));
            return Renumbered::Failed;
        }
    if (!Questions::yes(Questions::Id::RenumberOwner, {oldNo, newNo})) return Renumbered::Declined;
    Dataset* owners = data_.wwInf_prod;
    // A refused edit of the owner stops here as Invalid, before any row or file changes.
    if (!settle(owners)) return Renumbered::Invalid;
    bool taken = false;
    inTransaction(db_, [&] {
        // If the number was taken since the first check, the lambda writes nothing and the result
        // is Taken.
        taken = numberTaken();
        if (taken) return;
        // The calls, remarks and the documents' list follow their owner; photos keep their names.
        renumberRows(db_, oldNo, newNo);
    });
    if (taken) return Renumbered::Taken;
    // The files once the rows are committed: a file that cannot be renamed puts back the names
    // and the rows, so that rows and files always agree.
    QStringList moved;
    // Each successful rename is noted in moved, so a later failure can undo exactly those.
    for (const QString& name : documents) {
        if (QFile::rename(QDir(folder).filePath(name), QDir(folder).filePath(renamed(name, oldNo, newNo)))) {
            moved << name;
            continue;
        }
        // The renames back are not checked. The rows then go back to oldNo in a transaction of
        // their own.
        for (const QString& back : moved)
            QFile::rename(QDir(folder).filePath(renamed(back, oldNo, newNo)), QDir(folder).filePath(back));
        try {
            inTransaction(db_, [&] { renumberRows(db_, newNo, oldNo); });
        } catch (const DatasetError& e) {
            Messages::show(QStringLiteral("Le propriétaire porte maintenant le no. %1, mais le document « %2 » n'a pas pu "
                                          "être renommé dans le dossier Documents et garde le no. %3 : renommez-le "
                                          "« %4 » pour qu'il figure dans ses archives.\n%5")
                               .arg(newNo, name, oldNo, renamed(name, oldNo, newNo), e.text));
            // When the rows cannot be put back, the new number stands, the message names the file
            // to rename by hand, and the loop ends on the path to Done below.
            break;
        }
        Messages::show(QStringLiteral("Le document « %1 » du dossier Documents n'a pas pu être renommé (fichier ouvert ou "
                                      "dossier protégé ?) : le no. d'actionnaire %2 n'a pas été changé.")
                           .arg(name, oldNo));
        loaded_ = false;
        ownerChanged();
        return Renumbered::Failed;
    }
    // The owner list is reread and stays on the renumbered owner; clearing loaded_ then makes
    // ownerChanged reopen its lots and the rest under newNo.
    if (owners && owners->active()) {
        owners->refresh();
        owners->locate(QStringLiteral("NO_ACT"), newNo);
    }
    loaded_ = false;
    ownerChanged();
    return Renumbered::Done;
}

namespace {

// The records a lot hands to its run's reference lot, as the question names them.
const struct {
    // The table whose ID_PROP names the lot its rows belong to.
    const char* table;
    // The plural label that follows that table's count in the question.
    const char* label;
} HandedOver[] = {{"Inf_peup", "peuplement(s)"},
                  {"Inf_pres", "prescription(s)"},
                  {"Banque_r", "ligne(s) de travaux en cours"},
                  {"Banque_t", "ligne(s) de travaux prévus"}};

// The owner's lots in their order, each with the first lot of its run of one property number.
struct RunLot {
    // id and lot are this row's ID_PROP and trimmed LOT; reference and referenceLot are those of
    // the first row of its run, equal to id and lot for that first row.
    QString id, lot, reference, referenceLot;
};

QList<RunLot> runLots(const QSqlDatabase& db, const QString& noAct)
{
    // A dataset of its own, apart from the sheet's wwInf_prop, so reading the lots moves none of
    // the sheet's cursors.
    Dataset lots(db);
    lots.setSql(QStringLiteral("SELECT ID_PROP, NO_PROP, LOT FROM Inf_prop WHERE NO_ACT = :Pno_act ORDER BY NO_PROP, LOT"));
    lots.setParam(QStringLiteral("Pno_act"), noAct);
    lots.open();
    QList<RunLot> out;
    QString property;
    for (lots.first(); !lots.eof(); lots.next()) {
        const QString id = lots.field(QStringLiteral("ID_PROP")).asString();
        const QString prop = lots.field(QStringLiteral("NO_PROP")).asString();
        const QString lot = lots.field(QStringLiteral("LOT")).asString().trimmed();
        // A run starts at the first row and at each change of NO_PROP, compared untrimmed. For
        // example, rows A (property 1, lot 3), B (property 1, lot 5) and C (property 2, lot 1) get
        // references A, A and C.
        if (out.isEmpty() || prop != property) {
            property = prop;
            out << RunLot{id, lot, id, lot};
        } else {
            out << RunLot{id, lot, out.last().reference, out.last().referenceLot};
        }
    }
    return out;
}

} // namespace

bool OwnerLots::reorganise(const QString& noAct)
{
    if (!Global_v::Mode_administrateur) {
        Messages::show(QStringLiteral("Vous ne pouvez pas effectuer cette opération"));
        return false;
    }
    if (!settle(data_.wwInf_prop)) return false;
    // What moves, said before anything does: nothing brings it back but retyping.
    QStringList moves;
    for (const RunLot& lot : runLots(db_, noAct)) {
        // Reference lots hand nothing over; lots with a blank ID_PROP are skipped here and in the
        // transaction.
        if (lot.id == lot.reference || lot.id.trimmed().isEmpty()) continue;
        QStringList counts;
        for (const auto& records : HandedOver) {
            const int n = queryValue(db_, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_PROP = :Pid").arg(QLatin1String(records.table)),
                                     {{QStringLiteral("Pid"), lot.id}})
                              .toInt();
            if (n > 0) counts << QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(records.label));
        }
        // A lot with a blank number is named by its ID_PROP; a line reads, for example, "- du lot
        // 5 au lot 3 : 2 peuplement(s), 1 prescription(s)".
        const auto name = [](const QString& lotNo, const QString& id) { return lotNo.isEmpty() ? id : lotNo; };
        if (!counts.isEmpty())
            moves << QStringLiteral("- du lot %1 au lot %2 : %3")
                         .arg(name(lot.lot, lot.id), name(lot.referenceLot, lot.reference), counts.join(QStringLiteral(", ")));
    }
    // With nothing to move, no question is asked, but the lots are still marked O or N below.
    if (!moves.isEmpty() && !Questions::yes(Questions::Id::ReorganiseLots, {moves.join(QLatin1Char('\n'))})) return false;
    inTransaction(db_, [&] {
        // The runs are read again inside the transaction, so the marks follow the rows as they are
        // then, not the counted list.
        for (const RunLot& lot : runLots(db_, noAct)) {
            if (lot.id == lot.reference) {
                execSql(db_, QStringLiteral("UPDATE Inf_prop SET REFERENCE = 'O' WHERE ID_PROP = :Pid"),
                        {{QStringLiteral("Pid"), lot.id}});
                continue;
            }
            if (lot.id.trimmed().isEmpty()) continue;
            // Every handed-over row moves to the run's reference before this lot is marked N.
            for (const auto& records : HandedOver)
                execSql(db_, QStringLiteral("UPDATE %1 SET ID_PROP = :Pref WHERE ID_PROP = :Pid").arg(QLatin1String(records.table)),
                        {{QStringLiteral("Pref"), lot.reference}, {QStringLiteral("Pid"), lot.id}});
            execSql(db_, QStringLiteral("UPDATE Inf_prop SET REFERENCE = 'N' WHERE ID_PROP = :Pid"),
                    {{QStringLiteral("Pid"), lot.id}});
        }
    });
    loaded_ = false;
    ownerChanged();
    Messages::show(QStringLiteral("Mise à jour terminée !!!"));
    return true;
}

QVariantMap OwnerLots::duplicateValues(Dataset& lot)
{
    QVariantMap values;
    for (const char* f : {"NO_PROP", "UNITE_C", "RANG", "MUNICIP", "U_EVAL", "DATE_SIGN", "DATE_ECHE", "TENURE",
                          "NO_PLAN_G", "DATE_PSG", "ZONE", "REG_ECOL", "ECHELLE", "FEUILLET", "NO_PHOTO1", "NO_PHOTO2"}) {
        const QVariant v = lot.value(QString::fromLatin1(f));
        // Dates and nulls keep their type; every other value is copied as text. LOT and ID_PROP
        // are not among the copied columns.
        values.insert(QString::fromLatin1(f), v.type() == QVariant::Date || v.isNull() ? v : QVariant(v.toString()));
    }
    // ALTITUDE alone is copied as a whole number.
    values.insert(QStringLiteral("ALTITUDE"), lot.value(QStringLiteral("ALTITUDE")).isNull()
                                                  ? QVariant()
                                                  : QVariant(lot.value(QStringLiteral("ALTITUDE")).toInt()));
    return values;
}

bool OwnerLots::duplicate()
{
    Dataset* lots = data_.wwInf_prop;
    if (!lots || !lots->active() || lots->isEmpty() || !settle(lots)) return false;
    // The values are read before append, which makes the new row current.
    const QVariantMap values = duplicateValues(*lots);
    if (!lots->append()) return false;
    // Null values are skipped, so those fields keep what the append gave them.
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!it.value().isNull()) lots->field(it.key()).setValue(it.value());
    return true;
}

QString OwnerLots::keywordText(const QString& profil, const QString& french, const QString& english)
{
    // For example, " Anglophone " gives english; an empty or any other profile gives french.
    return profil.trimmed().toUpper() == QLatin1String("ANGLOPHONE") ? english : french;
}

// ---- cadastral unit, rang and municipality of a lot ----

void OwnerLots::rangEntered()
{
    Dataset* rangs = data_.wwRang;
    if (!rangs) return;
    if (!rangs->active()) rangs->open();
    // The unit code is matched as text: a filter value is always quoted.
    QString unit = currentText(data_.wwInf_prop, "UNITE_C").trimmed();
    // Single quotes are doubled: unit O'X gives the filter UNITE_C = 'O''X'.
    const QString filter = QStringLiteral("UNITE_C = '%1'").arg(unit.replace(QLatin1Char('\''), QStringLiteral("''")));
    // Already on the unit's rangs (the list opened after the box was entered): left as it is.
    if (rangs->filtered() && rangs->filter() == filter) return;
    rangs->setFilter(filter);
    rangs->setFiltered(true);
    // The unit's first rang becomes current; a unit without rangs leaves the filtered list empty.
    rangs->first();
}

bool OwnerLots::rangLeft(const QString& name)
{
    Dataset* rangs = data_.wwRang;
    if (!rangs) return false;
    const QString typed = name.trimmed();
    const QString unit = currentText(data_.wwInf_prop, "UNITE_C").trimmed();
    // A blank name, or a lot without a unit, adds nothing.
    bool known = typed.isEmpty() || unit.isEmpty();
    if (!known) {
        if (!rangs->active()) rangs->open();
        // Rangs not yet filtered are first narrowed to the lot's unit. The name must match exactly
        // after trimming, letter case included.
        if (!rangs->filtered()) rangEntered();
        for (rangs->first(); !rangs->eof() && !known; rangs->next())
            known = rangs->value(QStringLiteral("NOM")).toString().trimmed() == typed;
    }
    bool added = false;
    if (!known) {
        rangs->append();
        rangs->field(QStringLiteral("UNITE_C")).setValue(unit);
        rangs->field(QStringLiteral("NOM")).setValue(typed);
        // For example, "Rang Sud" gets code "Ra".
        rangs->field(QStringLiteral("CODE")).setValue(typed.left(2));
        added = rangs->post();
        // A refused post is cancelled, so the rangs are not left holding a half-made row.
        if (!added && rangs->isEditing()) rangs->cancel();
    }
    // Whether or not a rang was added, the filter is dropped so all rangs show again.
    if (rangs->active()) rangs->setFiltered(false);
    return added;
}

void OwnerLots::municipalityListOpened()
{
    // The data module's municipality filter reads the unit current in the cadastral units.
    Dataset* units = data_.wwcadastre;
    Dataset* munic = data_.wwMunicipa;
    if (!units || !munic) return;
    if (!units->active()) units->open();
    if (!munic->active()) munic->open();
    units->locate(QStringLiteral("CODE_CADAS"), currentText(data_.wwInf_prop, "UNITE_C").trimmed());
    munic->setFiltered(true);
}

void OwnerLots::municipalityListClosed()
{
    Dataset* lot = data_.wwInf_prop;
    Dataset* munic = data_.wwMunicipa;
    if (!munic) return;
    // The filter is dropped before the search, so the lot's municipality is found among all of
    // them.
    if (munic->active()) munic->setFiltered(false);
    // Only a lot in edit whose region is still blank takes one; a region already set is never
    // overwritten.
    if (!lot || !lot->isEditing() || !lot->value(QStringLiteral("REG_ECOL")).toString().trimmed().isEmpty()) return;
    const QString code = lot->value(QStringLiteral("MUNICIP")).toString().trimmed();
    if (code.isEmpty() || !munic->active() || !munic->locate(QStringLiteral("CODE_MUNIC"), code)) return;
    const QString region = munic->value(QStringLiteral("REG_ECOL")).toString();
    // A municipality with a blank region leaves the lot's region blank.
    if (!region.trimmed().isEmpty()) lot->field(QStringLiteral("REG_ECOL")).setValue(region);
}

void OwnerLots::signatureDateEntered()
{
    Dataset* lot = data_.wwInf_prop;
    if (lot && lot->isEditing()) lot->field(QStringLiteral("DATE_RES_U")).clear();
}
