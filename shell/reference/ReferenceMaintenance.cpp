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
    return choice >= 0 && choice < columns.size() ? columns[choice] : QString();
}

namespace {

// What a recoded column's readers need of its codes: a width, and a row of their table: for
// municipalities and cadastral units in the main database (the lists and transfers join on it),
// for sub-regions in the validation database of the lots' agencies (the provincial validation
// and the transfers read them there).
struct Recoded {
    const char* what;      // "de municipalité" in the messages
    int width;
    const char* table;     // nullptr: the code's table is each agency's Reg_Eco
    const char* keyColumn;
};

const Recoded* recoded(int choice)
{
    static const Recoded columns[] = {{"de municipalité", 5, "Municipa", "CODE_MUNIC"},
                                      {"d'unité de cadastre", 4, "U_cadast", "CODE_CADAS"},
                                      {"de sous-région écologique", 4, nullptr, nullptr}};
    return choice >= 0 && choice < 3 ? &columns[choice] : nullptr;
}

QString lots(qlonglong n) { return n == 1 ? QStringLiteral("1 lot") : QStringLiteral("%1 lots").arg(n); }

const QString NothingChanged = QStringLiteral(" Aucun lot n'a été modifié.");

// The validation database of an agency, on a connection of this check's own, closed after.
class ValidationConnection {
public:
    explicit ValidationConnection(const QString& folder)
        : db_(ValidationDatabase::open(QStringLiteral("kaldo_recodage_sous_region"), folder))
    {
    }
    ~ValidationConnection()
    {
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
    DatasetSql::run(q, QStringLiteral("SELECT DISTINCT TENURE, MUNICIP FROM Inf_prop WHERE REG_ECOL = :ancien"),
                    {{QStringLiteral("ancien"), oldCode}});
    QMap<QString, QString> folders; // provincial folder -> agency code
    while (q.next()) {
        const QString tenure = q.value(0).toString(), municipality = q.value(1).toString();
        const AgencyOfLot::Agency agency =
            AgencyOfLot::find(db, tenure, AgencyOfLot::municipalityAgence(db, municipality));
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
            const ValidationConnection validation(it.key());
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
        if (stored.isEmpty()) stored = found.toString();
    }
    return stored.isEmpty() ? newCode : stored;
}

} // namespace

Outcome recode(const QSqlDatabase& db, int choice, const QString& oldCode, const QString& newCode)
{
    const QString column = recodingColumn(choice);
    if (oldCode.isEmpty() || newCode.isEmpty() || column.isEmpty())
        return {false, QStringLiteral("Vous devez saisir un ancien et un nouveau code!!")};
    const Recoded& target = *recoded(choice);
    const QString what = QString::fromUtf8(target.what);
    if (newCode.size() > target.width || newCode.trimmed() != newCode)
        return {false, QStringLiteral("Le code %1 « %2 » n'est pas valide : il a au plus %3 caractères, sans blanc "
                                      "au début ni à la fin. Aucun lot n'a été modifié.")
                           .arg(what, newCode)
                           .arg(target.width)};
    qlonglong changed = 0;
    QString refusal;
    QString stored = newCode;
    try {
        inTransaction(db, [&] {
            if (target.table &&
                queryValue(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :code")
                                   .arg(QLatin1String(target.table), QLatin1String(target.keyColumn)),
                           {{"code", newCode}})
                        .toLongLong() == 0) {
                refusal = QStringLiteral("Le code %1 « %2 » n'existe pas dans sa liste : les lots qui le porteraient "
                                         "sortiraient des listes. Aucun lot n'a été modifié.")
                              .arg(what, newCode);
                return;
            }
            if (!target.table) {
                stored = ecoRegionOfAgencies(db, oldCode, newCode, &refusal);
                if (!refusal.isEmpty()) return;
            }
            changed = execSql(db, QStringLiteral("UPDATE Inf_prop SET %1 = :nouveau WHERE %1 = :ancien").arg(column),
                              {{"nouveau", stored}, {"ancien", oldCode}});
        });
    } catch (const DatasetError& e) {
        return {false, QStringLiteral("La mise à jour des lots a échoué ; aucun lot n'a été modifié.\n%1").arg(e.text)};
    }
    if (!refusal.isEmpty()) return {false, refusal};
    if (changed <= 0)
        return {false, QStringLiteral("Aucun lot ne porte le code %1 « %2 » : rien n'a été modifié.").arg(what, oldCode)};
    return {true, QStringLiteral("Mise à jour terminée!!\n%1 : code %2 « %3 » remplacé par « %4 ».")
                      .arg(lots(changed), what, oldCode, stored)};
}

QStringList stockColumns()
{
    return {QStringLiteral("NO_STOCK"), QStringLiteral("ESSENCE"), QStringLiteral("TYPE"),
            QStringLiteral("CC"),       QStringLiteral("PROV"),    QStringLiteral("PEPIN")};
}

// A dBASE value as the text the stock table keeps.
static QVariant asText(const QVariant& value)
{
    if (value.isNull()) return QVariant(QVariant::String);
    switch (value.type()) {
    case QVariant::Double: return Formats::number(value.toDouble());
    case QVariant::Date: return Formats::date(value.toDate());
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
    for (const QString& column : columns) {
        sourceIndex << dbf.fieldIndex(column);
        if (sourceIndex.last() < 0) missing << column;
    }
    if (!missing.isEmpty())
        return {false, QStringLiteral("Le fichier %1 n'a pas la colonne %2 : les codes de stock n'ont pas été "
                                      "importés.")
                           .arg(name, missing.join(QStringLiteral(", ")))};

    const QString insert = QStringLiteral("INSERT INTO Stock_98 (%1) VALUES (:%2)")
                               .arg(columns.join(QStringLiteral(", ")), columns.join(QStringLiteral(", :")));
    int row = 0;
    QString readError;
    try {
        inTransaction(db, [&] {
            execSql(db, QStringLiteral("DELETE FROM Stock_98"));
            const bool read = dbf.forEachRow([&](const QVariantList& values) {
                ++row;
                QVariantMap bound;
                for (int i = 0; i < columns.size(); ++i) bound.insert(columns[i], asText(values.value(sourceIndex[i])));
                execSql(db, insert, bound);
                return true;
            });
            if (!read) {
                readError = dbf.error();
                throw DatasetError(readError);
            }
        });
    } catch (const DatasetError& e) {
        return {false, QStringLiteral("L'importation des codes de stock a échoué à la ligne %1 du fichier %2 ; "
                                      "les codes de stock n'ont pas été modifiés.\n%3")
                           .arg(row)
                           .arg(name, e.text)};
    }
    return {true, QString()};
}

Outcome renumberInvoice(const QSqlDatabase& db, const QString& oldNumber, const QString& newNumber)
{
    if (oldNumber.isEmpty()) return {false, QStringLiteral("Vous devez choisir la facture à renuméroter.")};
    if (newNumber.trimmed().isEmpty()) return {false, QStringLiteral("Vous devez saisir le nouveau numéro de facture.")};
    const QString problem = InvoiceNumbering::formProblem(newNumber);
    if (!problem.isEmpty()) return {false, problem + QStringLiteral(" : le numéro de facture n'a pas été modifié.")};
    bool exists = false;
    int lines = 0;
    try {
        inTransaction(db, [&] {
            // Checked inside the transaction so that no other workstation takes the number between.
            exists = queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Facture WHERE NUMERO = :n"), {{"n", newNumber}})
                         .toLongLong() > 0;
            if (exists) return;
            if (queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Facture WHERE NUMERO = :n"), {{"n", oldNumber}})
                    .toLongLong() == 0)
                throw DatasetError(QStringLiteral("La facture %1 est introuvable.").arg(oldNumber));
            const QVariantMap values{{"nouveau", newNumber}, {"ancien", oldNumber}};
            lines = execSql(db, QStringLiteral("UPDATE Banque_f SET NO_FACT = :nouveau WHERE NO_FACT = :ancien"), values);
            execSql(db, QStringLiteral("UPDATE Facture SET NUMERO = :nouveau WHERE NUMERO = :ancien"), values);
        });
    } catch (const DatasetError& e) {
        return {false, QStringLiteral("Le numéro de facture n'a pas été modifié.\n%1").arg(e.text)};
    }
    if (exists) return {false, QStringLiteral("Impossible !!! No. de facture existant ")};
    return {true, QStringLiteral("Modification réussie\nLa facture %1 devient %2 avec %3.")
                      .arg(oldNumber, newNumber,
                           lines == 0   ? QStringLiteral("aucune ligne")
                           : lines == 1 ? QStringLiteral("sa ligne")
                                        : QStringLiteral("ses %1 lignes").arg(lines))};
}

} // namespace ReferenceMaintenance
