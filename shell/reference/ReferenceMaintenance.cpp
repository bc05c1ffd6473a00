/*
 * Changes reference data across many rows: it recodes a municipality, cadastral unit or ecological
 * sub-region column of Inf_prop, reloads Stock_98 from a dBASE file, and renumbers an invoice
 * together with its current and archived lines. Recoding and renumbering come in pairs: the
 * question function plans without writing and returns the confirmation text or the refusal, and
 * the action function plans again inside its transaction before writing, so the checks hold for
 * the rows it updates. Every function returns an Outcome of success and a French message, and a
 * DatasetError becomes a failure saying nothing was changed.
 */
#include "shell/reference/ReferenceMaintenance.h"

#include <QDate>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>

#include "billing/InvoiceNumbering.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DbConnection.h"
#include "platform/DbfReader.h"
#include "platform/Formats.h"
#include "platform/Paths.h"
#include "sheets/ValidationDatabase.h"
#include "shell/AgencyOfLot.h"

namespace ReferenceMaintenance {

// The index of each choice is the one recodingColumn and recoded take: 0 municipality, 1 cadastral
// unit, 2 ecological sub-region.
QStringList recodingChoices()
{
    return {QStringLiteral("de municipalité"), QStringLiteral("de cadastre"),
            QStringLiteral("de sous région écologique")};
}

QString recodingColumn(int choice)
{
    // The column name goes into the statement's text, so it only ever comes from this list.
    static const QStringList columns{QStringLiteral("MUNICIP"), QStringLiteral("UNITE_C"),
                                     QStringLiteral("REG_ECOL")};
    // Any other index gives an empty name, which checkTyped refuses before recoded is
    // dereferenced.
    return choice >= 0 && choice < columns.size() ? columns[choice] : QString();
}

namespace {

// What a recoded column's readers need of its codes: a width, and a row of their table: for
// municipalities and cadastral units in the main database (the lists and transfers join on it),
// for sub-regions in the validation database of the lots' agencies (the provincial validation
// and the transfers read them there).
struct Recoded {
    const char* what;      // "de municipalité" in the messages
    // The longest new code accepted, checked in checkTyped: 5 for municipalities, 4 otherwise.
    int width;
    const char* table;     // nullptr: the code's table is each agency's Reg_Eco
    // The column of table that must hold the new code.
    const char* keyColumn;
};

const Recoded* recoded(int choice)
{
    static const Recoded columns[] = {{"de municipalité", 5, "Municipa", "CODE_MUNIC"},
                                      {"d'unité de cadastre", 4, "U_cadast", "CODE_CADAS"},
                                      {"de sous-région écologique", 4, nullptr, nullptr}};
    // The bound 3 is the array's size; any other choice gives nullptr.
    return choice >= 0 && choice < 3 ? &columns[choice] : nullptr;
}

QString lots(qlonglong n) { return n == 1 ? QStringLiteral("1 lot") : QStringLiteral("%1 lots").arg(n); }

// Starts with a space because it is appended after a sentence.
const QString NothingChanged = QStringLiteral(" Aucun lot n'a été modifié.");

// The validation database of an agency, on a connection of this check's own, closed after.
class ValidationConnection {
public:
    // Every instance uses the same connection name; ecoRegionOfAgencies opens them one after
    // another, each destroyed before the next.
    explicit ValidationConnection(const QString& folder)
        : db_(ValidationDatabase::open(QStringLiteral("kaldo_recodage_sous_region"), folder))
    {
    }
    ~ValidationConnection()
    {
        // Dropping this handle first leaves no QSqlDatabase of this object on the connection when
        // it is closed.
        db_ = QSqlDatabase();
        DbConnection::closeConnection(QStringLiteral("kaldo_recodage_sous_region"));
    }
    const QSqlDatabase& db() const { return db_; }

private:
    QSqlDatabase db_;
};

// newCode as the Reg_Eco table of every agency whose lots carry oldCode writes it (the first
// agency's spelling); "" with the refusal when an agency, its validation database or the code in
// it is missing. Throws DatasetError when the main database cannot be read.
QString ecoRegionOfAgencies(const QSqlDatabase& db, const QString& oldCode, const QString& newCode, QString* refusal)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Each distinct tenure and municipality of the lots carrying the old code decides one agency,
    // so every agency involved is checked.
    DatasetSql::run(q, QStringLiteral("SELECT DISTINCT TENURE, MUNICIP FROM Inf_prop WHERE REG_ECOL = :ancien"),
                    {{QStringLiteral("ancien"), oldCode}});
    // Keyed by folder, so agencies sharing one validation database are checked once; the map's key
    // order decides which spelling is kept.
    QMap<QString, QString> folders; // provincial folder -> agency code
    while (q.next()) {
        const QString tenure = q.value(0).toString(), municipality = q.value(1).toString();
        const AgencyOfLot::Agency agency =
            AgencyOfLot::find(db, tenure, AgencyOfLot::municipalityAgence(db, municipality));
        // A single lot without an agency or a folder refuses the whole recoding.
        if (!agency.found || agency.cheminMrn.trimmed().isEmpty()) {
            *refusal = QStringLiteral("Le code de sous-région écologique « %1 » ne peut pas être vérifié : les lots de "
                                      "la municipalité « %2 » (tenure « %3 ») n'ont pas d'agence dont les fichiers du "
                                      "SIGGA donnent les sous-régions.")
                           .arg(newCode, municipality, tenure) +
                       NothingChanged;
            return {};
        }
        folders.insert(Paths::native(agency.cheminMrn), agency.code);
    }
    QString stored;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        QVariant found;
        try {
            // Opened and closed for each folder inside the try, so a DatasetError raised there
            // becomes a refusal naming its agency.
            const ValidationConnection validation(it.key());
            // MIN gives one row even when no code matches (null in that case), and otherwise the
            // code as the table writes it.
            found = queryValue(validation.db(), QStringLiteral("SELECT MIN(Sous_regio) FROM Reg_Eco WHERE Sous_regio = :code"),
                               {{QStringLiteral("code"), newCode}});
        } catch (const DatasetError& e) {
            *refusal = QStringLiteral("Le code de sous-région écologique « %1 » ne peut pas être vérifié dans la base de "
                                      "validation de l'agence %2 : %3\nAucun lot n'a été modifié.")
                           .arg(newCode, it.value(), e.text);
            return {};
        }
        if (found.isNull() || found.toString().isEmpty()) {
            *refusal = QStringLiteral("Le code de sous-région écologique « %1 » n'existe pas dans la table des "
                                      "sous-régions (Reg_Eco) de l'agence %2 : la validation provinciale refuserait les "
                                      "lots qui le porteraient.")
                           .arg(newCode, it.value()) +
                       NothingChanged;
            return {};
        }
        // The first folder's spelling is kept; later folders only confirm that the code exists.
        if (stored.isEmpty()) stored = found.toString();
    }
    // With no lot on the old code there is no folder, and the typed code comes back; planRecoding
    // then refuses for lack of lots.
    return stored.isEmpty() ? newCode : stored;
}

} // namespace

namespace {

// What a recoding would do, read without writing: the code the lots would take and how many
// carry the old one, or why it is refused.
struct RecodingPlan {
    QString refusal;
    // column is the Inf_prop column; stored is the code written into the lots, which may be
    // spelled differently from the typed one.
    QString column, stored;
    qlonglong lots = 0;
};

// The checks that need no database.
RecodingPlan checkTyped(int choice, const QString& oldCode, const QString& newCode)
{
    RecodingPlan plan;
    plan.column = recodingColumn(choice);
    // An empty column means an out-of-range choice, caught here before recoded(choice) below would
    // give nullptr.
    if (oldCode.isEmpty() || newCode.isEmpty() || plan.column.isEmpty()) {
        plan.refusal = QStringLiteral("Vous devez saisir un ancien et un nouveau code!!");
        return plan;
    }
    const Recoded& target = *recoded(choice);
    // For a municipality, "123456" is too long and " 1234" has a leading blank; both are refused.
    if (newCode.size() > target.width || newCode.trimmed() != newCode)
        plan.refusal = QStringLiteral("Le code %1 « %2 » n'est pas valide : il a au plus %3 caractères, sans blanc "
                                      "au début ni à la fin. Aucun lot n'a été modifié.")
                           .arg(QString::fromUtf8(target.what), newCode)
                           .arg(target.width);
    return plan;
}

// Throws DatasetError when the main database cannot be read.
RecodingPlan planRecoding(const QSqlDatabase& db, int choice, const QString& oldCode, const QString& newCode)
{
    RecodingPlan plan = checkTyped(choice, oldCode, newCode);
    if (!plan.refusal.isEmpty()) return plan;
    const Recoded& target = *recoded(choice);
    const QString what = QString::fromUtf8(target.what);
    plan.stored = newCode;
    // Table and key column come from the fixed array, never from what was typed, so only those
    // names are formatted into the statement.
    if (target.table &&
        queryValue(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :code")
                           .arg(QLatin1String(target.table), QLatin1String(target.keyColumn)),
                   {{"code", newCode}})
                .toLongLong() == 0) {
        plan.refusal = QStringLiteral("Le code %1 « %2 » n'existe pas dans sa liste : les lots qui le porteraient "
                                      "sortiraient des listes. Aucun lot n'a été modifié.")
                           .arg(what, newCode);
        return plan;
    }
    // Sub-regions have no table here: each agency's own Reg_Eco decides, and its spelling replaces
    // the typed code.
    if (!target.table) {
        plan.stored = ecoRegionOfAgencies(db, oldCode, newCode, &plan.refusal);
        if (!plan.refusal.isEmpty()) return plan;
    }
    // The lots are counted only once the new code has passed its table or agency checks.
    plan.lots = queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Inf_prop WHERE %1 = :ancien").arg(plan.column),
                           {{"ancien", oldCode}})
                    .toLongLong();
    if (plan.lots == 0) {
        plan.refusal =
            QStringLiteral("Aucun lot ne porte le code %1 « %2 » : rien n'a été modifié.").arg(what, oldCode);
        return plan;
    }
    // The code the lots would take is the one they carry (typed in other letters, as its table
    // writes it): a replacement would change nothing.
    if (plan.stored == oldCode)
        plan.refusal = (plan.stored == newCode
                            ? QStringLiteral("L'ancien et le nouveau code %1 sont le même code « %2 »").arg(what, oldCode)
                            : QStringLiteral("Le code %1 « %2 » s'écrit « %3 » dans sa table, comme les lots le "
                                             "portent déjà")
                                  .arg(what, newCode, plan.stored)) +
                       QStringLiteral(" : rien n'a été modifié.");
    return plan;
}

} // namespace

// Only reads, outside any transaction; recode takes the plan again before it writes.
Outcome recodingQuestion(const QSqlDatabase& db, int choice, const QString& oldCode, const QString& newCode)
{
    RecodingPlan plan;
    try {
        plan = planRecoding(db, choice, oldCode, newCode);
    } catch (const DatasetError& e) {
        return {false, QStringLiteral("Les lots ne peuvent pas être lus ; aucun lot n'a été modifié.\n%1").arg(e.text)};
    }
    if (!plan.refusal.isEmpty()) return {false, plan.refusal};
    return {true, QStringLiteral("Remplacer le code %1 « %2 » par « %3 » dans %4 ? Cette modification ne peut pas être "
                                 "annulée : les lots qui portent déjà « %3 » ne s'en distingueront plus.")
                      .arg(QString::fromUtf8(recoded(choice)->what), oldCode, plan.stored,
                           plan.lots == 1 ? QStringLiteral("le lot qui le porte")
                                          : QStringLiteral("les %1 lots qui le portent").arg(plan.lots))};
}

Outcome recode(const QSqlDatabase& db, int choice, const QString& oldCode, const QString& newCode)
{
    // Typed checks need no database, so they refuse before a transaction opens.
    RecodingPlan plan = checkTyped(choice, oldCode, newCode);
    if (!plan.refusal.isEmpty()) return {false, plan.refusal};
    qlonglong changed = 0;
    try {
        // Planned again inside the transaction so that the checks and the count cover the rows the
        // update changes; a refusal leaves the lambda before any write.
        inTransaction(db, [&] {
            plan = planRecoding(db, choice, oldCode, newCode);
            if (!plan.refusal.isEmpty()) return;
            // The result of execSql is reported as the number of lots changed.
            changed = execSql(db, QStringLiteral("UPDATE Inf_prop SET %1 = :nouveau WHERE %1 = :ancien").arg(plan.column),
                              {{"nouveau", plan.stored}, {"ancien", oldCode}});
        });
    } catch (const DatasetError& e) {
        return {false, QStringLiteral("La mise à jour des lots a échoué ; aucun lot n'a été modifié.\n%1").arg(e.text)};
    }
    // A refusal found inside the transaction is only known once the transaction has ended.
    if (!plan.refusal.isEmpty()) return {false, plan.refusal};
    return {true, QStringLiteral("Mise à jour terminée!!\n%1 : code %2 « %3 » remplacé par « %4 ».")
                      .arg(lots(changed), QString::fromUtf8(recoded(choice)->what), oldCode, plan.stored)};
}

// This order is the column order of the insert statement, of its placeholders and of the source
// index list.
QStringList stockColumns()
{
    return {QStringLiteral("NO_STOCK"), QStringLiteral("ESSENCE"), QStringLiteral("TYPE"),
            QStringLiteral("CC"),       QStringLiteral("PROV"),    QStringLiteral("PEPIN")};
}

// A dBASE value as the text the stock table keeps.
static QVariant asText(const QVariant& value)
{
    // A null value stays null, typed as text.
    if (value.isNull()) return QVariant(QVariant::String);
    switch (value.type()) {
    case QVariant::Double: return Formats::number(value.toDouble());
    case QVariant::Date: return Formats::date(value.toDate());
    // Booleans are stored as the letters T and F.
    case QVariant::Bool: return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    default: return value.toString();
    }
}

Outcome importStock(const QSqlDatabase& db, const QString& dbfPath)
{
    const QString name = QFileInfo(dbfPath).fileName();
    DbfReader dbf;
    if (!dbf.open(dbfPath))
        return {false, QStringLiteral("Les codes de stock n'ont pas été importés.\n%1").arg(dbf.error())};
    const QStringList columns = stockColumns();
    QVector<int> sourceIndex;
    QStringList missing;
    // Every missing column is collected so that the message names them all at once.
    for (const QString& column : columns) {
        sourceIndex << dbf.fieldIndex(column);
        if (sourceIndex.last() < 0) missing << column;
    }
    if (!missing.isEmpty())
        return {false, QStringLiteral("Le fichier %1 n'a pas la colonne %2 : les codes de stock n'ont pas été "
                                      "importés.")
                           .arg(name, missing.join(QStringLiteral(", ")))};

    // Gives INSERT INTO Stock_98 (NO_STOCK, ESSENCE, ...) VALUES (:NO_STOCK, :ESSENCE, ...);
    // joining with ", :" adds each following colon.
    const QString insert = QStringLiteral("INSERT INTO Stock_98 (%1) VALUES (:%2)")
                               .arg(columns.join(QStringLiteral(", ")), columns.join(QStringLiteral(", :")));
    // Counts the rows read, so the message names the row that failed; it stays 0 when the failure
    // comes before the first row.
    int row = 0;
    QString readError;
    try {
        inTransaction(db, [&] {
            // The table is emptied inside the transaction, together with the inserts, so the
            // failure message can say the codes were not changed.
            execSql(db, QStringLiteral("DELETE FROM Stock_98"));
            const bool read = dbf.forEachRow([&](const QVariantList& values) {
                ++row;
                QVariantMap bound;
                // A column index beyond the row gives a null value, stored as a null text.
                for (int i = 0; i < columns.size(); ++i) bound.insert(columns[i], asText(values.value(sourceIndex[i])));
                execSql(db, insert, bound);
                return true;
            });
            if (!read) {
                readError = dbf.error();
                // A read error is thrown as a DatasetError so it ends the transaction like a
                // database error and reaches the same message.
                throw DatasetError(readError);
            }
        });
    } catch (const DatasetError& e) {
        return {false, QStringLiteral("L'importation des codes de stock a échoué à la ligne %1 du fichier %2 ; "
                                      "les codes de stock n'ont pas été modifiés.\n%3")
                           .arg(row)
                           .arg(name, e.text)};
    }
    // Success carries no message.
    return {true, QString()};
}

namespace {

// What a renumbering would do, read without writing: the lines that would follow the invoice, or
// why it is refused (throws DatasetError for a missing invoice or a database that cannot be read).
struct RenumberingPlan {
    QString refusal;
    qlonglong current = 0, archived = 0;
};

QString typedRenumberingProblem(const QString& oldNumber, const QString& newNumber)
{
    // The old number is chosen, not typed, so only emptiness is checked.
    if (oldNumber.isEmpty()) return QStringLiteral("Vous devez choisir la facture à renuméroter.");
    if (newNumber.trimmed().isEmpty()) return QStringLiteral("Vous devez saisir le nouveau numéro de facture.");
    const QString problem = InvoiceNumbering::formProblem(newNumber);
    // The new number's own form is judged by InvoiceNumbering, and its text becomes the refusal.
    if (!problem.isEmpty()) return problem + QStringLiteral(" : le numéro de facture n'a pas été modifié.");
    return {};
}

qlonglong linesUnder(const QSqlDatabase& db, const char* table, const QString& number)
{
    return queryValue(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NO_FACT = :n").arg(QLatin1String(table)),
                      {{"n", number}})
        .toLongLong();
}

RenumberingPlan planRenumbering(const QSqlDatabase& db, const QString& oldNumber, const QString& newNumber)
{
    RenumberingPlan plan;
    plan.refusal = typedRenumberingProblem(oldNumber, newNumber);
    if (!plan.refusal.isEmpty()) return plan;
    // A number already held by an invoice is refused before any lines are counted.
    if (queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Facture WHERE NUMERO = :n"), {{"n", newNumber}}).toLongLong() > 0) {
        plan.refusal = QStringLiteral("Impossible !!! No. de facture existant ");
        return plan;
    }
    // Lines left under the new number (of an invoice deleted after a closing archived its lines)
    // would become lines of this invoice.
    for (const char* table : {"Banque_f", "Banque_h"})
        if (const qlonglong under = linesUnder(db, table, newNumber)) {
            plan.refusal = QStringLiteral("Impossible : %1 ligne(s) de travaux %2 (table %3) portent déjà le numéro %4, "
                                          "qu'aucune facture n'a ; elles deviendraient des lignes de la facture %5. Le "
                                          "numéro de facture n'a pas été modifié.")
                               .arg(under)
                               .arg(qstrcmp(table, "Banque_h") == 0 ? QStringLiteral("archivée(s)")
                                                                    : QStringLiteral("courante(s)"),
                                    QLatin1String(table), newNumber, oldNumber);
            return plan;
        }
    // Thrown rather than refused, so both callers report it with the message that the number was
    // not changed.
    if (queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Facture WHERE NUMERO = :n"), {{"n", oldNumber}}).toLongLong() == 0)
        throw DatasetError(QStringLiteral("La facture %1 est introuvable.").arg(oldNumber));
    plan.current = linesUnder(db, "Banque_f", oldNumber);
    plan.archived = linesUnder(db, "Banque_h", oldNumber);
    return plan;
}

// "ses 6 lignes, dont 4 archivées", "sa ligne archivée", "aucune ligne".
QString linesMoved(qlonglong current, qlonglong archived)
{
    // Example: 2 current and 4 archived give "ses 6 lignes, dont 4 archivées"; 0 and 1 give "sa
    // ligne archivée".
    const qlonglong all = current + archived;
    if (all == 0) return QStringLiteral("aucune ligne");
    const QString text = all == 1 ? QStringLiteral("sa ligne") : QStringLiteral("ses %1 lignes").arg(all);
    if (archived == 0) return text;
    if (all == 1) return text + QStringLiteral(" archivée");
    return text + (archived == all ? QStringLiteral(", toutes archivées")
                   : archived == 1 ? QStringLiteral(", dont 1 archivée")
                                   : QStringLiteral(", dont %1 archivées").arg(archived));
}

} // namespace

Outcome renumberingQuestion(const QSqlDatabase& db, const QString& oldNumber, const QString& newNumber)
{
    RenumberingPlan plan;
    try {
        plan = planRenumbering(db, oldNumber, newNumber);
    } catch (const DatasetError& e) {
        return {false, QStringLiteral("Le numéro de facture n'a pas été modifié.\n%1").arg(e.text)};
    }
    if (!plan.refusal.isEmpty()) return {false, plan.refusal};
    return {true, QStringLiteral("La facture %1 deviendra %2 avec %3. Voulez-vous réellement changer son numéro ?")
                      .arg(oldNumber, newNumber, linesMoved(plan.current, plan.archived))};
}

Outcome renumberInvoice(const QSqlDatabase& db, const QString& oldNumber, const QString& newNumber)
{
    // Typed problems are refused before any database access.
    if (const QString typed = typedRenumberingProblem(oldNumber, newNumber); !typed.isEmpty()) return {false, typed};
    RenumberingPlan plan;
    qlonglong current = 0, archived = 0;
    try {
        inTransaction(db, [&] {
            // Checked inside the transaction so that no other workstation takes the number between.
            plan = planRenumbering(db, oldNumber, newNumber);
            if (!plan.refusal.isEmpty()) return;
            // Every line of the invoice follows it, current or archived by a year closing: a line
            // left under the old number would belong to no invoice.
            const QVariantMap values{{"nouveau", newNumber}, {"ancien", oldNumber}};
            // The line counts come from these updates, not from the plan, so the message says what
            // was actually moved.
            current = execSql(db, QStringLiteral("UPDATE Banque_f SET NO_FACT = :nouveau WHERE NO_FACT = :ancien"), values);
            archived = execSql(db, QStringLiteral("UPDATE Banque_h SET NO_FACT = :nouveau WHERE NO_FACT = :ancien"), values);
            // The invoice row is renamed last, after its lines, all within the one transaction.
            execSql(db, QStringLiteral("UPDATE Facture SET NUMERO = :nouveau WHERE NUMERO = :ancien"), values);
        });
    } catch (const DatasetError& e) {
        return {false, QStringLiteral("Le numéro de facture n'a pas été modifié.\n%1").arg(e.text)};
    }
    // A refusal from inside the transaction is returned once it has ended, with nothing written.
    if (!plan.refusal.isEmpty()) return {false, plan.refusal};
    return {true, QStringLiteral("Modification réussie\nLa facture %1 devient %2 avec %3.")
                      .arg(oldNumber, newNumber, linesMoved(current, archived))};
}

} // namespace ReferenceMaintenance
