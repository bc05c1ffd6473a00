/*
 * Gathers everything a provincial validation reads besides the record itself. open must succeed
 * first: it sets the agency, its folder and the validation connection that find and exchangeKinds
 * depend on. mainLookup reads the main database through the context. exchangeKinds reads the
 * header of a dBASE file in the agency folder and caches the column kinds by file name.
 */
#include "sheets/ProvincialReferences.h"

#include <QSqlError>
#include <QSqlQuery>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "sheets/ValidationDatabase.h"

bool ProvincialReferences::open(const QString& tenure, const QString& codeMunic, bool requireAgencyNumber)
{
    // The agency is looked up from the tenure together with the agency of the lot's municipality.
    // The folder is derived before the checks, so folder() holds a path even when open fails.
    agency_ = AgencyOfLot::find(context_.main, tenure, AgencyOfLot::municipalityAgence(context_.main, codeMunic));
    folder_ = Paths::native(agency_.cheminMrn);
    if (!agency_.found || agency_.cheminMrn.trimmed().isEmpty()) {
        Messages::show(QStringLiteral("Agence introuvable"));
        return false;
    }
    // The checks run in this order, so only the first failing one's message is shown, and the
    // database is opened only after all of them pass.
    if (!ValidationDatabase::isProvincialFolder(folder_)) {
        Messages::show(QStringLiteral("Chemin SIGGA erroné!!!"));
        return false;
    }
    if (requireAgencyNumber && agency_.noAgence.trimmed().isEmpty()) {
        Messages::show(QStringLiteral("No. officiel de votre agence introuvable"));
        return false;
    }
    try {
        validation_ = ValidationDatabase::open(context_.validationConnection, folder_);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }
    return true;
}

QSqlRecord ProvincialReferences::find(const QString& table, const QStringList& columns,
                                      const QVariantList& values) const
{
    QStringList conditions;
    // Each column gets a positional "= ?", joined with AND. The values must therefore come in the
    // same order as the columns.
    for (const QString& column : columns) conditions << column + QStringLiteral(" = ?");
    QSqlQuery q(validation_);
    q.setForwardOnly(true);
    try {
        DatasetSql::runPositional(
            q, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, conditions.join(QStringLiteral(" AND "))), values);
    } catch (const DatasetError& e) {
        // The database layer's error is wrapped so that the message names the validation table
        // that could not be read.
        throw DatasetError(QStringLiteral("Lecture de la table %1 de la base de validation impossible : %2").arg(table, e.text));
    }
    return q.next() ? q.record() : QSqlRecord();
}

QString ProvincialReferences::mainLookup(const QString& table, const QString& keyColumn, const QString& key,
                                         const QString& resultColumn, bool* found) const
{
    QSqlQuery q(context_.main);
    q.setForwardOnly(true);
    // Both sides are upper-cased, so key "abc" matches a stored "ABC". When several rows match,
    // only the first is used.
    DatasetSql::runPositional(q, QStringLiteral("SELECT %1 FROM %2 WHERE UPPER(%3) = UPPER(?)").arg(resultColumn, table, keyColumn),
                              {key});
    const bool hasRow = q.next();
    if (found) *found = hasRow;
    return hasRow ? q.value(0).toString() : QString();
}

const QHash<QString, DbfField::Kind>* ProvincialReferences::exchangeKinds(const QString& fileName, QString* error)
{
    // The cache key is the lower-cased file name, so "TRAV.DBF" and "trav.dbf" share one entry.
    const QString key = fileName.toLower();
    auto it = kinds_.constFind(key);
    if (it != kinds_.constEnd()) return &it.value();
    DbfReader dbf;
    // A failed read is not cached, so a later call tries the file again.
    if (!dbf.open(Paths::join(folder_, fileName))) {
        if (error) *error = dbf.error();
        return nullptr;
    }
    QHash<QString, DbfField::Kind> kinds;
    for (const DbfField& f : dbf.fields()) kinds.insert(f.name.toUpper(), f.kind());
    return &kinds_.insert(key, kinds).value();
}
