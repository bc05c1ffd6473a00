/*
 * Sets up the forest test world on top of the transfer world and gives tests helpers to run the
 * program's forest validation and transfer and to read its files back. The constructor writes an
 * empty exchange file for each forest file name, with the program's layout plus four extra fields.
 * copyPrescription fills the temporary table copie, renumbers it and hands it to copyRows, which
 * appends and drops it, so copyRows needs copie to exist first.
 */
#include "ForestWorld.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "DbfReadBack.h"
#include "platform/DbfWriter.h"
#include "platform/Messages.h"

ForestWorld::ForestWorld(Engine engine) : TransferWorld(engine)
{
    // Without a server nothing is written, so callers check available() before using the folder.
    if (!available()) return;
    const QVector<DbfField> extra = {{"F_PETIT", 'N', 4, 0}, {"F_ENTIER", 'N', 9, 0}, {"F_REEL", 'N', 10, 2},
                                     {"F_TEXTE", 'C', 20, 0}};
    for (const QString& name : ForestTransfer::fileNames()) {
        QString error;
        EXPECT_TRUE(DbfWriter::write(folder() + "/" + name, ForestTransfer::layout(name) + extra, {}, &error))
            << error.toStdString();
    }
    onMain("INSERT INTO constant (NOM_RECL) VALUES ('Jean Tremblay (1234) ing.f.')");
}

void ForestWorld::copyPrescription(const QString& no)
{
    const QString from = NoPresc;
    struct Table {
        const char* name;
        const char* where;
        bool hasId;
    };
    // Demande copies only rows whose NO_RAP is empty; Inf_pres copies keep their ID because hasId
    // is false.
    for (const Table& t : {Table{"Inf_pres", "", false}, Table{"Banque_t", "", true},
                           Table{"Demande", " AND NO_RAP = ''", true}, Table{"Pres_mem", "", true},
                           Table{"Presc_inv", "", true}}) {
        // The false condition gives copie the table's columns and no rows, so the insert below
        // starts empty.
        onMain(QString("CREATE TEMP TABLE copie AS SELECT * FROM %1 WHERE 1 = 0").arg(t.name));
        onMain(QString("INSERT INTO copie SELECT * FROM %1 WHERE NO_PRESC = ?%2").arg(t.name, t.where), {from});
        onMain("UPDATE copie SET NO_PRESC = ?", {no});
        copyRows(t.name, t.hasId);
    }
}

void ForestWorld::copyRows(const QString& table, bool newId)
{
    // The columns named, so that the table's key gives the copies new numbers on either engine.
    QSqlQuery q(main());
    // The empty result still carries the full column list in its record.
    q.exec("SELECT * FROM copie WHERE 1 = 0");
    QStringList columns;
    for (int i = 0; i < q.record().count(); ++i)
        if (!newId || q.record().fieldName(i).compare("ID", Qt::CaseInsensitive) != 0) columns << q.record().fieldName(i);
    onMain(QString("INSERT INTO %1 (%2) SELECT %2 FROM copie").arg(table, columns.join(", ")));
    onMain("DROP TABLE copie");
}

void ForestWorld::setDictionary(const QVector<ForestTransfer::DictionaryRow>& rows)
{
    onValidation("DELETE FROM Dict_champ_v");
    for (const ForestTransfer::DictionaryRow& r : rows)
        onValidation("INSERT INTO Dict_champ_v (TABLE_RES, CHAMP_RES, CHAMP_SIG, EXP_CODE) VALUES (?, ?, ?, ?)",
                     {r.table, r.column, r.field, r.expCode ? "1" : "0"});
}

ForestValidationResult ForestWorld::validateForest(const TransferSelection& selection, QStringList* shown)
{
    // Messages shown during the run are recorded and copied out only when shown is given.
    Messages::Recorder recorder;
    const ForestValidationResult result = ForestValidation(context).run(selection);
    if (shown) *shown = recorder.shown;
    return result;
}

bool ForestWorld::transfer(const TransferSelection& selection, QString* error, QStringList* memo,
                           DbfFileSet::FileOps* ops)
{
    ForestTransfer t(main(), validation(), folder(), context.columnKind);
    const bool ok = t.run(selection, nullptr, ops);
    if (error) *error = t.error();
    if (memo) *memo = t.memo();
    return ok;
}

QVector<QMap<QString, QString>> ForestWorld::readBack(const QString& fileName) const
{
    QString error;
    const auto rows = DbfReadBack::rows(folder() + "/" + fileName, &error);
    EXPECT_FALSE(rows.isEmpty()) << error.toStdString();
    QVector<QMap<QString, QString>> out;
    // Row 0 holds the field names; each later row becomes one map keyed by them.
    for (int i = 1; i < rows.size(); ++i) {
        QMap<QString, QString> record;
        for (int c = 0; c < rows[0].size(); ++c) record[rows[0][c]] = rows[i][c];
        out << record;
    }
    return out;
}
