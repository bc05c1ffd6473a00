/*
 * Rebuilds the Archive table from the files of the Documents folder under the data root. Names are
 * first split and checked against the column widths, outside any transaction. Then, in one
 * transaction, the dates already stored are read, every row is deleted, and one row per accepted
 * file is inserted. A file keeps its earliest stored date unless it was modified after that date,
 * in which case it gets today. The Result carries the row count, the refused names and a French
 * message for each outcome.
 */
#include "shell/ArchiveRefresh.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/Dataset.h"
#include "platform/Paths.h"
#include "shell/SchemaDefinition.h"

namespace ArchiveRefresh {

namespace {

// The column's width in the main schema, capped by limit when limit > 0; 0 when unbounded.
int columnWidth(const QString& column, int limit)
{
    // The width comes from the schema's Archive table; a missing table or column gives width 0.
    const SchemaDefinition::Table* table = SchemaDefinition::table(QStringLiteral("Archive"));
    const SchemaDefinition::Column* definition = table ? table->column(column) : nullptr;
    const int width = definition ? definition->width : 0;
    // E.g. schema 255 with limit 200 gives 200; schema 150 with limit 200 gives 150; schema 0 with
    // limit 200 gives 200; limit 0 keeps the schema width.
    if (limit > 0 && (width <= 0 || limit < width)) return limit;
    return width;
}

QDate storedDate(const QVariant& value)
{
    if (value.type() == QVariant::Date || value.type() == QVariant::DateTime) return value.toDate();
    // A text value is read from its first ten characters as an ISO date, so a time after the date
    // does not spoil it.
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// The newline keeps NO_ACT and Fichier apart within one hash key.
QString key(const QString& noAct, const QString& fichier) { return noAct + QLatin1Char('\n') + fichier; }

} // namespace

Result run(const QSqlDatabase& db, const QString& dataRoot, const QDate& today)
{
    Result result;
    // An empty data root skips the lookup, and the message below then names an empty path.
    const QString documents = dataRoot.isEmpty() ? QString() : Paths::findExisting(Paths::join(dataRoot, "Documents"));
    if (documents.isEmpty() || !QFileInfo(documents).isDir()) {
        result.message = QStringLiteral("Vous devez créer un répertoire Documents sous ") + dataRoot;
        return result;
    }

    const int noActWidth = columnWidth(QStringLiteral("NO_ACT"), 0);
    const int fichierWidth = columnWidth(QStringLiteral("Fichier"), FichierWidth);
    struct Row {
        QString noAct;
        QString fichier;
        QDate modified;
    };
    QVector<Row> files;
    const QFileInfoList entries =
        QDir(documents).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const int dash = name.indexOf(QLatin1Char('-'));
        // The split is at the first dash: "123-plan-a.pdf" gives NO_ACT "123" and Fichier
        // "plan-a.pdf"; a name with no dash gives an empty NO_ACT and the whole name as Fichier.
        Row row{dash < 0 ? QString() : name.left(dash), dash < 0 ? name : name.mid(dash + 1),
                entry.lastModified().date()};
        // A name too long for its column is refused, never truncated; a NO_ACT width of 0 puts no
        // limit on NO_ACT.
        if (row.fichier.size() > fichierWidth || (noActWidth > 0 && row.noAct.size() > noActWidth)) {
            result.refused << name;
            continue;
        }
        files << row;
    }

    try {
        inTransaction(db, [&] {
            // The dates of the rows already listed, read before they are replaced.
            QHash<QString, QDate> listed;
            QSqlQuery read(db);
            read.setForwardOnly(true);
            if (!read.exec(QStringLiteral("SELECT NO_ACT, Fichier, Date_ass FROM Archive")))
                throw DatasetError(read.lastError().text());
            while (read.next()) {
                const QString k = key(read.value(0).toString(), read.value(1).toString());
                const QDate date = storedDate(read.value(2));
                // For duplicate keys the earliest valid date wins; rows with unreadable dates are
                // skipped.
                if (date.isValid() && (!listed.contains(k) || date < listed[k])) listed.insert(k, date);
            }
            read.finish();

            // The delete follows the read in the same transaction, so the old dates are already in
            // listed.
            execSql(db, QStringLiteral("DELETE FROM Archive"));
            for (const Row& row : files) {
                const QDate kept = listed.value(key(row.noAct, row.fichier));
                // E.g. a file modified on or before its stored date keeps that date; one modified
                // later, or not listed before, gets today.
                const QDate date = kept.isValid() && row.modified <= kept ? kept : today;
                execSql(db, QStringLiteral("INSERT INTO Archive (NO_ACT, Fichier, Date_ass) VALUES (:no_act, :fichier, :date_ass)"),
                        {{QStringLiteral("no_act"), row.noAct},
                         {QStringLiteral("fichier"), row.fichier},
                         {QStringLiteral("date_ass"), date}});
            }
        });
    } catch (const DatasetError& e) {
        // Nothing was written, so the refused list is dropped and the message says the previous
        // list stands.
        result.refused.clear();
        result.message = QStringLiteral("Les archives n'ont pas été actualisées ; la liste précédente est conservée.\n") + e.text;
        return result;
    }
    result.done = true;
    // rows counts the accepted files, not the directory entries.
    result.rows = files.size();
    if (result.refused.isEmpty())
        result.message = QStringLiteral("Archives actualisées : %1 document(s) listé(s).").arg(result.rows);
    else
        result.message = QStringLiteral("Ces fichiers du répertoire Documents n'ont pas été ajoutés aux archives, "
                                        "leur nom est trop long pour la table des archives (au plus %1 caractères "
                                        "avant le premier « - » et %2 après) :\n%3")
                             .arg(noActWidth)
                             .arg(fichierWidth)
                             .arg(result.refused.join(QLatin1Char('\n')));
    return result;
}

} // namespace ArchiveRefresh
