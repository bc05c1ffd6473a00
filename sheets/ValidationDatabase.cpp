/*
 * Keeps the schema of the local SQLite validation store as a list of column declarations and index
 * statements. createTables uses it to build or widen the tables, and tableNames uses it to list
 * them. databasePath places the file under the provincial folder, and open attaches that file as a
 * named connection. refreshFromDbf then replaces, inside one transaction, each table present in
 * the database that has a like-named dBASE file. On a new file createTables must run first, since
 * the refresh walks only the tables the database already holds.
 */
#include "sheets/ValidationDatabase.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>
#include <utility>
#include <vector>

#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/DbfCopy.h"
#include "platform/Paths.h"

namespace ValidationDatabase {

namespace {

// Each text column gets NOCASE collation, so SQLite's comparisons and lookups on it ignore letter
// case; the macro is undefined right after the list so it does not reach the rest of the file.
#define T " TEXT COLLATE NOCASE"

// The columns the program reads; the province's files may carry more, which the refresh drops.
const std::vector<std::pair<const char*, const char*>> tables = {
    {"Prod", "Statut" T ", Date_expir DATE"},
    {"lot", "No_cadas_n" T ", Canton" T ", Rang" T ", Lot" T ", Partlot" T ", Statut" T ", Ville" T
            ", debut_enr DATE, Fin_enr DATE, Date_exp DATE, Matricule" T ", Unite" T ", Plan_s" T ", Membre_ogc" T},
    {"Region", "Code" T},
    {"Uniam", "uniam" T},
    {"Conseil", "NO" T},
    {"Reg_Eco", "Sous_regio" T ", No_seq INTEGER, Rg_eco" T},
    {"Terr_Act", "Code_pr" T ", NO_TERR INTEGER"},
    {"Terrain", "Numero INTEGER"},
    {"Prog", "prg_code" T},
    {"Taux", "Code_pr" T ", Prog" T ", Annee INTEGER, EXECUTION REAL, TECHNIQUE REAL"},
    {"Activite", "Code_pr" T ", Type_activ" T ", Note REAL"},
    {"Essence", "abrev" T},
    {"Stock", "No_stock" T ", ESSENCE" T ", Type" T},
    {"Preforet", "Code_pr" T ", Nom_champ" T ", Descriptio" T},
    {"Rapforet", "Code_pr" T ", Nom_champ" T ", Descriptio" T},
    {"Dict_champ_v", "Champ_res" T ", Table_res" T ", Champ_sig" T ", Oui_non BOOLEAN, Pct_on BOOLEAN, Exp_code" T},
};

#undef T

// Indexes on the lookup keys; IF NOT EXISTS lets createTables run again on a database that already
// has them.
const char* const indexes[] = {
    "CREATE INDEX IF NOT EXISTS lot_cadastre ON lot (No_cadas_n)",
    "CREATE INDEX IF NOT EXISTS lot_rang ON lot (Canton, Rang, Lot)",
    "CREATE INDEX IF NOT EXISTS prod_statut ON Prod (Statut)",
    "CREATE INDEX IF NOT EXISTS taux_cle ON Taux (Code_pr, Prog, Annee)",
    "CREATE INDEX IF NOT EXISTS preforet_cle ON Preforet (Code_pr, Nom_champ)",
    "CREATE INDEX IF NOT EXISTS rapforet_cle ON Rapforet (Code_pr, Nom_champ)",
};

} // namespace

QStringList tableNames()
{
    QStringList names;
    // Names come out in the vector's order, which is the order createTables creates them.
    for (const auto& t : tables) names << QString::fromLatin1(t.first);
    return names;
}

QString databasePath(const QString& provincialFolder)
{
    return Paths::resolve(Paths::join({provincialFolder, QStringLiteral("valid"), QStringLiteral("Sigga_valid.mdb")}));
}

bool isProvincialFolder(const QString& provincialFolder)
{
    // A blank or whitespace-only folder is refused before any file check; otherwise the folder
    // counts only when Presc.dbf is found in it.
    return !provincialFolder.trimmed().isEmpty() &&
           Paths::exists(Paths::join(provincialFolder, QStringLiteral("Presc.dbf")));
}

bool createTables(const QSqlDatabase& db, QString* error)
{
    try {
        // Any DatasetError thrown by execSql inside the transaction leaves it by exception and
        // becomes the false return below.
        inTransaction(db, [&] {
            for (const auto& t : tables) {
                const QString table = QString::fromLatin1(t.first);
                execSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(table, QString::fromLatin1(t.second)));
                // A database made by an older version gains the columns added since.
                const QSqlRecord present = db.record(table);
                // The declaration is split on commas and each piece's first word is taken as the
                // column name, e.g. " Canton TEXT COLLATE NOCASE" gives "Canton"; this relies on
                // no declaration holding a comma.
                for (const QString& column : QString::fromLatin1(t.second).split(QLatin1Char(','))) {
                    const QString name = column.trimmed().section(QLatin1Char(' '), 0, 0);
                    if (present.indexOf(name) < 0)
                        execSql(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, column.trimmed()));
                }
            }
            // Indexes come last because they name columns that the ALTER TABLE steps above may
            // have just added.
            for (const char* sql : indexes) execSql(db, QString::fromLatin1(sql));
        });
    } catch (const DatasetError& e) {
        if (error)
            *error = QStringLiteral("La création de la base de validation a échoué : %1").arg(e.text);
        return false;
    }
    return true;
}

QSqlDatabase open(const QString& connectionName, const QString& provincialFolder)
{
    return DbConnection::openSqlite(connectionName, databasePath(provincialFolder), false);
}

int refreshFromDbf(const QSqlDatabase& db, const QString& dbfFolder, QString* error)
{
    int replaced = 0;
    try {
        inTransaction(db, [&] {
            // The loop walks the tables actually in the database, not the list above, so any user
            // table with a matching file is replaced.
            for (const QString& table : db.tables(QSql::Tables)) {
                // Table "lot" looks for lot.dbf in dbfFolder; an empty result means no file, and
                // the table is left untouched.
                const QString dbf = Paths::findExisting(Paths::join(dbfFolder, table + QStringLiteral(".dbf")));
                if (dbf.isEmpty()) continue;
                QString message;
                // A negative count from the copy is turned into a DatasetError, so the whole
                // refresh answers -1 instead of a partial count.
                if (DbfCopy::copyDbfIntoTable(dbf, db, table, &message) < 0) throw DatasetError(message);
                ++replaced;
            }
        });
    } catch (const DatasetError& e) {
        if (error) *error = e.text;
        return -1;
    }
    // E.g. three tables with files and the rest without gives 3; a folder with no matching files
    // gives 0.
    return replaced;
}

} // namespace ValidationDatabase
