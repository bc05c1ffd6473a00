#include "shell/reference/ReferenceMaintenance.h"

#include <QDate>
#include <QFileInfo>

#include "billing/InvoiceNumbering.h"
#include "platform/Dataset.h"
#include "platform/DbfReader.h"
#include "platform/Formats.h"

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

// What a recoded column's readers need of its codes: a width, and for municipalities and cadastral
// units a row of their table, which the lists and transfers join on.
struct Recoded {
    const char* what;      // "de municipalité" in the messages
    int width;
    const char* table;     // nullptr: the code has no table of its own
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
            changed = execSql(db, QStringLiteral("UPDATE Inf_prop SET %1 = :nouveau WHERE %1 = :ancien").arg(column),
                              {{"nouveau", newCode}, {"ancien", oldCode}});
        });
    } catch (const DatasetError& e) {
        return {false, QStringLiteral("La mise à jour des lots a échoué ; aucun lot n'a été modifié.\n%1").arg(e.text)};
    }
    if (!refusal.isEmpty()) return {false, refusal};
    if (changed <= 0)
        return {false, QStringLiteral("Aucun lot ne porte le code %1 « %2 » : rien n'a été modifié.").arg(what, oldCode)};
    return {true, QStringLiteral("Mise à jour terminée!!\n%1 : code %2 « %3 » remplacé par « %4 ».")
                      .arg(lots(changed), what, oldCode, newCode)};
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
