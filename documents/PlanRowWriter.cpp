/*
 * Writes a plan's row set into the six work tables in one transaction and deletes a job's rows
 * from them by key. writeTable converts each PlanRow into a WorkRow and leaves out optional cells
 * whose columns the table lacks. Rows written with write live until deleteJob is called with the
 * same key.
 */
#include "documents/PlanRowWriter.h"

#include <QSet>

#include "documents/PrintRows.h"
#include "platform/Dataset.h"

namespace {

// The same six tables that write fills; deleteJob clears the key from each of them.
const QStringList Tables{"Paf_prod", "Paf_text", "Paf_prop", "Paf_peup", "Paf_trav", "PAF_ANN"};

// The plan's optional cells name columns that older work tables lack: those are left out, any
// other missing column is refused by the row writer.
void writeTable(const QSqlDatabase& db, const QString& table, const QVector<PlanRow>& rows)
{
    // An empty row list opens no writer, so a table is looked up only when it gets rows.
    if (rows.isEmpty()) return;
    PrintRows::TableWriter writer(db, table);
    QSet<QString> missing;
    QSet<QString> present;
    for (const PlanRow& row : rows) {
        WorkRow work;
        for (const PlanRow::Cell& cell : row.cells()) {
            if (cell.optional) {
                // Presence is cached by upper-cased name for this table, so hasColumn is asked
                // once per optional column whatever its letter case.
                const QString key = cell.column.toUpper();
                if (!present.contains(key) && !missing.contains(key))
                    (writer.hasColumn(cell.column) ? present : missing).insert(key);
                // Only optional cells are skipped; a missing non-optional column reaches
                // writer.insert, which refuses it.
                if (missing.contains(key)) continue;
            }
            work.set(cell.column, cell.value);
        }
        writer.insert(work);
    }
}

} // namespace

namespace PlanRowWriter {

void write(const QSqlDatabase& db, const PlanRowSet& rows)
{
    // One transaction over all six tables: an error in any of them leaves none written.
    inTransaction(db, [&] {
        writeTable(db, QStringLiteral("Paf_prod"), rows.prod);
        writeTable(db, QStringLiteral("Paf_text"), rows.text);
        writeTable(db, QStringLiteral("Paf_prop"), rows.prop);
        writeTable(db, QStringLiteral("Paf_peup"), rows.peup);
        writeTable(db, QStringLiteral("Paf_trav"), rows.trav);
        writeTable(db, QStringLiteral("PAF_ANN"), rows.ann);
    });
}

void deleteJob(const QSqlDatabase& db, const QString& jobKey)
{
    // The deletion also runs in one transaction, so a failure leaves every table's rows of the key
    // in place.
    inTransaction(db, [&] { PrintRows::deleteKey(db, Tables, jobKey); });
}

} // namespace PlanRowWriter
