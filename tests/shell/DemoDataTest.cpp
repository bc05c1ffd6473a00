/*
 * Checks the demonstration data written by DemoData against a live database. Row counts must match
 * the Counts it reports, and every row must find the row it hangs from. Stored values must equal
 * what StandInventory and the sheets would compute, and prescription numbers must follow the
 * agency or sector counters. The TEST_P cases use the database the EngineTest fixture gives
 * through db(); the others build their own SQLite database or a whole data root, or run the
 * kaldo_demo tool as a separate process. scalar and column turn a query into one value or one list
 * and record a failure, without stopping the test, when the query fails.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "TestSupport.h"
#include "map/ConfigGis.h"
#include "platform/DbConnection.h"
#include "sheets/StandInventory.h"
#include "shell/DemoData.h"
#include "shell/DemoRecords.h"
#include "shell/MainSchema.h"
#include "shell/SchemaDefinition.h"

namespace {

// Returns the first column of the first row; on a failed query or no row it records a failure and
// returns an invalid QVariant, which toInt reads as 0, so a broken query in a count-must-be-zero
// check still fails through ADD_FAILURE instead of passing.
QVariant scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        ADD_FAILURE() << sql << ": " << q.lastError().text();
        return {};
    }
    return q.value(0);
}

// Collects the first column of every row as text; a failed query is recorded and leaves the list
// empty.
QStringList column(const QSqlDatabase& db, const QString& sql)
{
    QStringList values;
    QSqlQuery q(db);
    if (!q.exec(sql)) ADD_FAILURE() << sql << ": " << q.lastError().text();
    while (q.next()) values << q.value(0).toString();
    return values;
}

} // namespace

class DemoDataTest : public EngineTest {};
ON_BOTH_ENGINES(DemoDataTest);

TEST_P(DemoDataTest, RecordsHangTogetherAndFollowTheNumbering)
{
    DemoData::Options options;
    options.owners = 25;
    DemoData::Counts counts;
    QString error;
    // fill reports through counts what it wrote; the tallies that follow compare those numbers
    // with the rows actually stored.
    ASSERT_TRUE(DemoData::fill(db(), options, &error, &counts)) << error;

    struct Count { const char* table; int expected; };
    const Count tallies[] = {{"Inf_prod", counts.owners}, {"Inf_prop", counts.lots}, {"Inf_peup", counts.stands},
                             {"Inf_pres", counts.prescriptions}, {"Inf_rap", counts.reports}};
    for (const Count& c : tallies) EXPECT_EQ(scalar(db(), QString("SELECT COUNT(*) FROM ") + c.table).toInt(), c.expected) << c.table;
    EXPECT_EQ(counts.owners, 25);
    EXPECT_GT(counts.reports, 0);
    // worksLines is compared with the sum over the three works tables together, not with any one
    // of them.
    EXPECT_EQ(scalar(db(), "SELECT (SELECT COUNT(*) FROM Banque_t) + (SELECT COUNT(*) FROM Banque_f) + "
                           "(SELECT COUNT(*) FROM Banque_h)").toInt(),
              counts.worksLines);

    // Every row finds what it hangs from, as the sheets, print jobs and invoicing join them.
    struct Orphans { const char* what; const char* sql; };
    // Each query counts rows whose parent is missing, so every entry must give 0; the agency check
    // takes the first two characters of a municipality's AGENCE as the agency code.
    const Orphans orphans[] = {
        {"lot without owner", "SELECT COUNT(*) FROM Inf_prop L WHERE NOT EXISTS (SELECT 1 FROM Inf_prod P WHERE P.NO_ACT = L.NO_ACT)"},
        {"lot without municipality", "SELECT COUNT(*) FROM Inf_prop L WHERE NOT EXISTS (SELECT 1 FROM Municipa M WHERE M.CODE_MUNIC = L.MUNICIP)"},
        {"lot without cadastral unit", "SELECT COUNT(*) FROM Inf_prop L WHERE NOT EXISTS (SELECT 1 FROM U_cadast U WHERE U.CODE_CADAS = L.UNITE_C)"},
        {"stand without lot", "SELECT COUNT(*) FROM Inf_peup S WHERE NOT EXISTS (SELECT 1 FROM Inf_prop L WHERE L.ID_PROP = S.ID_PROP)"},
        {"stand without inventory", "SELECT COUNT(*) FROM Inf_peup S WHERE NOT EXISTS (SELECT 1 FROM Inf_inv I WHERE I.ID_PEUP = S.ID_PEUP)"},
        {"stand of unknown type", "SELECT COUNT(*) FROM Inf_peup S WHERE NOT EXISTS (SELECT 1 FROM Peuple T WHERE T.CODE_PEUP = S.NOM_P)"},
        {"prescription without lot", "SELECT COUNT(*) FROM Inf_pres C WHERE NOT EXISTS (SELECT 1 FROM Inf_prop L WHERE L.ID_PROP = C.ID_PROP)"},
        {"prescription without texts", "SELECT COUNT(*) FROM Inf_pres C WHERE NOT EXISTS (SELECT 1 FROM Pres_mem T WHERE T.NO_PRESC = C.NO_PRESC)"},
        {"report without prescription", "SELECT COUNT(*) FROM Inf_rap R WHERE NOT EXISTS (SELECT 1 FROM Inf_pres C WHERE C.NO_PRESC = R.NO_PRESC)"},
        {"executed line without report", "SELECT COUNT(*) FROM Banque_f F WHERE NOT EXISTS (SELECT 1 FROM Inf_rap R WHERE R.NO_PRESC = F.NO_PRESC AND R.NO_RAP = F.NO_RAP)"},
        {"archived line without report", "SELECT COUNT(*) FROM Banque_h F WHERE NOT EXISTS (SELECT 1 FROM Inf_rap R WHERE R.NO_PRESC = F.NO_PRESC AND R.NO_RAP = F.NO_RAP)"},
        {"prescribed line without prescription", "SELECT COUNT(*) FROM Banque_t T WHERE T.NO_PRESC IS NOT NULL AND NOT EXISTS (SELECT 1 FROM Inf_pres C WHERE C.NO_PRESC = T.NO_PRESC)"},
        {"plan line without stand", "SELECT COUNT(*) FROM Banque_t T WHERE T.ETAT = 'PG' AND NOT EXISTS (SELECT 1 FROM Inf_peup S WHERE S.ID_PEUP = T.ID_PEUP)"},
        {"works line without rate", "SELECT COUNT(*) FROM Banque_t T WHERE NOT EXISTS (SELECT 1 FROM Taux X WHERE X.CODE_INT = T.CODE_INT AND X.ENV_BUDGET = T.ENV_BUDGET)"},
        {"executed line of unknown work", "SELECT COUNT(*) FROM Banque_f F WHERE NOT EXISTS (SELECT 1 FROM TRAVAUX D WHERE D.CODE_INT = F.CODE_INT)"},
        {"invoiced line without invoice", "SELECT COUNT(*) FROM Banque_f F WHERE F.ETAT = 'PF' AND NOT EXISTS (SELECT 1 FROM Facture I WHERE I.NUMERO = F.NO_FACT)"},
        {"invoice state without number", "SELECT COUNT(*) FROM Banque_f F WHERE (F.ETAT = 'PF') <> (F.NO_FACT IS NOT NULL)"},
        {"municipality of no agency", "SELECT COUNT(*) FROM Municipa M WHERE NOT EXISTS (SELECT 1 FROM agence A WHERE A.CODE = SUBSTR(M.AGENCE, 1, 2))"},
    };
    for (const Orphans& o : orphans) EXPECT_EQ(scalar(db(), o.sql).toInt(), 0) << o.what;
    // Stands whose plan holds two works and three: the plan's works page repeats a stand's volume
    // on each of its lines, which its total must count once.
    for (int lines : {2, 3})
        EXPECT_GT(scalar(db(), QString("SELECT COUNT(*) FROM (SELECT ID_PEUP FROM Banque_t WHERE ETAT = 'PG' "
                                       "GROUP BY ID_PEUP HAVING COUNT(*) = %1) S").arg(lines)).toInt(), 0)
            << lines << " lines";

    // Prescription numbers: region, management unit of the lot, adviser, then the agency's serial;
    // each agency's counter is past every serial it gave.
    QSqlQuery q(db());
    // Joins each prescription to its lot, the lot's municipality and the agency of programme AR
    // whose code is the first two characters of that municipality's AGENCE, giving the parts its
    // number is built from.
    ASSERT_TRUE(q.exec("SELECT C.NO_PRESC, A.REGION_ADM, L.UNITE_A, A.CONS_FOR, A.NEXT_PRESC FROM Inf_pres C "
                       "JOIN Inf_prop L ON L.ID_PROP = C.ID_PROP JOIN Municipa M ON M.CODE_MUNIC = L.MUNICIP "
                       "JOIN agence A ON A.CODE = SUBSTR(M.AGENCE, 1, 2) AND A.PROGRAMME = 'AR'"));
    int checked = 0;
    while (q.next()) {
        const QString no = q.value(0).toString();
        // A number is 13 characters: 7 made of region, management unit and adviser, then a
        // 6-character serial.
        ASSERT_EQ(no.size(), 13) << no;
        EXPECT_EQ(no.left(7), q.value(1).toString() + q.value(2).toString() + q.value(3).toString()) << no;
        // Only serials whose first two characters are 23 are compared with the agency counter, as
        // a whole six-digit number: a serial 230012 needs NEXT_PRESC above 230012.
        if (no.mid(7, 2) == "23") EXPECT_LT(no.mid(7).toInt(), q.value(4).toInt()) << no;
        ++checked;
    }
    // checked equal to the number of prescriptions proves every prescription found its AR agency;
    // one missing from the join would drop out of the loop unseen.
    EXPECT_EQ(checked, counts.prescriptions);
    // The LIKE pattern with a doubled quote matches names holding an apostrophe, of which the data
    // must include at least one.
    EXPECT_GT(scalar(db(), "SELECT COUNT(*) FROM Inf_prod WHERE NOM_PROD LIKE '%''%'").toInt(), 0) << "no name with an apostrophe";
    EXPECT_GT(scalar(db(), "SELECT COUNT(*) FROM Inf_prod WHERE OCCUPATION = 'Anglophone'").toInt(), 0);
    // Without options.sectors no SECTEUR table is created.
    EXPECT_FALSE(MainSchema::tableExists(db(), "SECTEUR"));
}

// What the demonstration stores is what the program itself would compute from it: a new user
// who opens a record and saves it unchanged sees no value move.
TEST_P(DemoDataTest, RecordsObeyTheProgramsOwnRules)
{
    DemoData::Options options;
    options.owners = 25;
    QString error;
    ASSERT_TRUE(DemoData::fill(db(), options, &error)) << error;

    // Species volumes with each species' own coefficients, as the stand sheet recomputes them.
    QHash<QString, StandInventory::Coefficients> coefficients;
    QSqlQuery essences(db());
    ASSERT_TRUE(essences.exec("SELECT CODE_ESS, Coef_def, Solide_app FROM Essence"));
    while (essences.next()) coefficients.insert(essences.value(0).toString(), {essences.value(1).toDouble(), essences.value(2).toDouble()});
    QSqlQuery inventory(db());
    ASSERT_TRUE(inventory.exec("SELECT * FROM Inf_inv"));
    int volumes = 0;
    while (inventory.next())
        for (const QString& code : SchemaDefinition::speciesCodes()) {
            const QVariant st = inventory.value("ST_" + code);
            if (st.isNull()) continue;
            const auto k = coefficients.value(code);
            EXPECT_NEAR(inventory.value("VOL_H_" + code).toDouble(),
                        StandInventory::speciesVolume(st.toDouble(), inventory.value("HAUT_" + code).toDouble(), k.coefDef,
                                                      k.solideApp),
                        0.001)
                << code;
            ++volumes;
        }
    // At least one volume was compared, so the loop cannot pass by finding nothing.
    EXPECT_GT(volumes, 0);
    // A works line's total rate is its technical and execution rates added, as the report keeps it.
    for (const char* table : {"Banque_f", "Banque_h"})
        EXPECT_EQ(scalar(db(), QString("SELECT COUNT(*) FROM %1 WHERE ABS(TAUX - TAUX_TECH - TAUX_EXEC) > 0.005").arg(table))
                      .toInt(),
                  0)
            << table;
    // What the prescription sheet stores: its typed works lines name neither a lot nor a priority
    // (a stand plan's lines do), its boxes left unticked hold "N".
    EXPECT_GT(scalar(db(), "SELECT COUNT(*) FROM Banque_t WHERE NO_PRESC IS NOT NULL").toInt(), 0);
    // Lines typed on a prescription, those with NO_PRESC, must leave ID_PROP and PRIORITE null and
    // have ETAT PS or PE.
    EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM Banque_t WHERE NO_PRESC IS NOT NULL AND "
                           "(ID_PROP IS NOT NULL OR PRIORITE IS NOT NULL OR ETAT NOT IN ('PS', 'PE'))").toInt(),
              0);
    EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM Inf_pres WHERE REJETE IS NULL OR BIODIVERS IS NULL OR FRICHE IS NULL")
                  .toInt(),
              0);
    // The stands a reference lot carries share out the wooded areas of its property's lots.
    EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM Inf_prop R WHERE R.REFERENCE = 'O' AND ABS("
                           "(SELECT COALESCE(SUM(S.SUPERF), 0) FROM Inf_peup S WHERE S.ID_PROP = R.ID_PROP) - "
                           "(SELECT SUM(L.SUP_B) FROM Inf_prop L WHERE L.NO_ACT = R.NO_ACT AND L.NO_PROP = R.NO_PROP)) > 0.05")
                  .toInt(),
              0);
}

// The pick lists the prescription and report sheets offer exist, and what a user picks from them,
// like what the records hold, passes the province's checks: plant types of the validation's list,
// objectives starting with 1 to 5, contractors starting with their kind.
TEST_P(DemoDataTest, PickListsHoldWhatTheProvincialChecksAccept)
{
    DemoData::Options options;
    options.owners = 10;
    QString error;
    ASSERT_TRUE(DemoData::fill(db(), options, &error)) << error;
    // Returns the DESCRIPTION entries of one dictionary in Liste_choix_dict; the dictionary name
    // goes into the SQL as is.
    const auto items = [&](const char* dictionary) {
        return column(db(), QString("SELECT DESCRIPTION FROM Liste_choix_dict WHERE DICTIONNAIRE = '%1'").arg(dictionary));
    };
    for (const char* dictionary : {"DENSITE", "TYPE_PLANT", "METHODE", "ESPACEMENT", "OBJR", "EXECUTANT"})
        EXPECT_FALSE(items(dictionary).isEmpty()) << dictionary;
    for (const QString& type : items("TYPE_PLANT"))
        EXPECT_TRUE(type.size() == 2 && QString("RC/RN/RS/NS/NT/").contains(type)) << type.toStdString();
    // An objective passes when its first character is one of the digits 1 to 5.
    for (const QString& objective : items("OBJR")) EXPECT_TRUE(QString("12345").contains(objective.left(1))) << objective.toStdString();
    // Contractors offered by the pick list and those stored on prescriptions and reports are
    // checked alike.
    QStringList contractors = items("EXECUTANT");
    contractors << column(db(), "SELECT DISTINCT EXECUTANT FROM Inf_pres WHERE EXECUTANT IS NOT NULL")
                << column(db(), "SELECT DISTINCT EXECUTANT FROM Inf_rap WHERE EXECUTANT IS NOT NULL");
    for (const QString& contractor : contractors)
        EXPECT_TRUE(QString("PCEA").contains(contractor.left(1)) && !contractor.isEmpty()) << contractor.toStdString();
}

TEST_P(DemoDataTest, SectorNumberingTakesTheSectorCounters)
{
    DemoData::Options options;
    options.owners = 15;
    // With sectors set, fill creates SECTEUR and numbers prescriptions from its counters instead
    // of the agencies'.
    options.sectors = true;
    QString error;
    ASSERT_TRUE(DemoData::fill(db(), options, &error)) << error;
    ASSERT_TRUE(MainSchema::tableExists(db(), "SECTEUR"));
    // The agencies' counters do not move; a prescription's serial is the year and its sector's
    // counter, which is past every number it gave.
    EXPECT_EQ(column(db(), "SELECT DISTINCT NEXT_PRESC FROM agence"), QStringList{QString::number(DemoRecords::FirstPrescription)});
    QSqlQuery q(db());
    // Each prescription is joined to the SECTEUR row of its municipality's sector and its lot's
    // tenure, whose COMPTEUR is the counter it drew from.
    ASSERT_TRUE(q.exec("SELECT C.NO_PRESC, S.COMPTEUR FROM Inf_pres C JOIN Inf_prop L ON L.ID_PROP = C.ID_PROP "
                       "JOIN Municipa M ON M.CODE_MUNIC = L.MUNICIP "
                       "JOIN SECTEUR S ON S.SECTEUR = M.SECTEUR AND S.TENURE = L.TENURE"));
    int numbered = 0;
    while (q.next()) {
        const QString no = q.value(0).toString();
        // The two characters after the 7-character prefix must be 23 or 21; the rest of the number
        // must stay below the sector's COMPTEUR.
        EXPECT_TRUE(no.mid(7, 2) == "23" || no.mid(7, 2) == "21") << no;
        EXPECT_LT(no.mid(9).toInt(), q.value(1).toInt()) << no;
        ++numbered;
    }
    // numbered equal to the total proves each prescription found a sector row, so none escaped the
    // checks above.
    EXPECT_EQ(numbered, scalar(db(), "SELECT COUNT(*) FROM Inf_pres").toInt());
    EXPECT_GT(numbered, 0);
}

TEST_P(DemoDataTest, ADatabaseWithOwnersIsLeftAlone)
{
    DemoData::Options options;
    options.owners = 3;
    QString error;
    ASSERT_TRUE(DemoData::fill(db(), options, &error)) << error;
    const int lots = scalar(db(), "SELECT COUNT(*) FROM Inf_prop").toInt();
    // A second fill on a database that already has owners must refuse, naming the owners in its
    // error, and add nothing.
    EXPECT_FALSE(DemoData::fill(db(), options, &error));
    EXPECT_TRUE(error.contains("propriétaires")) << error;
    EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM Inf_prop").toInt(), lots);
    // The six agency rows are not written a second time.
    EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM agence").toInt(), 6);
}

TEST(DemoDataSeed, TheSameSeedGivesTheSameData)
{
    // Each call fills its own SqliteDb and returns lot ids then prescription numbers in sorted
    // order, so two runs compare row for row.
    auto keys = [](quint32 seed) {
        TestSupport::SqliteDb db;
        DemoData::Options options;
        options.owners = 8;
        options.seed = seed;
        QString error;
        EXPECT_TRUE(DemoData::fill(db.db(), options, &error)) << error;
        return column(db.db(), "SELECT ID_PROP FROM Inf_prop ORDER BY ID_PROP") +
               column(db.db(), "SELECT NO_PRESC FROM Inf_pres ORDER BY NO_PRESC");
    };
    const QStringList first = keys(7);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(keys(7), first);
    // A different seed must change at least one key.
    EXPECT_NE(keys(8), first);
}

TEST(DemoDataRoot, CreatesFoldersSettingsAndDatabaseOnce)
{
    QTemporaryDir dir;
    DemoData::Options options;
    // The root's name holds an accented letter, spaces and an apostrophe, so path handling meets
    // all three.
    options.dataRoot = dir.filePath("Données de l'agence");
    options.owners = 5;
    QString error;
    DemoData::Counts counts;
    ASSERT_TRUE(DemoData::createDataRoot(options, &error, &counts)) << error;
    for (const QString& folder : DemoData::dataRootFolders())
        EXPECT_TRUE(QFileInfo(QDir(options.dataRoot).filePath(folder)).isDir()) << folder;
    ConfigGis settings;
    ASSERT_TRUE(settings.read(QDir(options.dataRoot).filePath("Config_gis.ini"), &error)) << error;
    // The Config_gis.ini written into the root must read back with zone 8.
    EXPECT_EQ(settings.zone(), 8);

    const QString mainDb = QDir(options.dataRoot).filePath("MDB/DataKaldo.mdb");
    {
        // Opened under its own connection name once createDataRoot has returned, and closed after
        // db leaves the scope.
        QSqlDatabase db = DbConnection::openSqlite("demo_root_check", mainDb, false);
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM Inf_prod").toInt(), 5);
        // Each agency's provincial folder exists, with its valid/ folder.
        for (const QString& folder : column(db, "SELECT DISTINCT CHEMIN_MRN FROM agence"))
            EXPECT_TRUE(QFileInfo(folder + "/valid").isDir()) << folder;
    }
    DbConnection::closeConnection("demo_root_check");

    // A second run refuses and leaves the database as it was.
    QFile file(mainDb);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // A second call on the same root refuses with "existe déjà" and leaves the database's bytes as
    // they were.
    EXPECT_FALSE(DemoData::createDataRoot(options, &error));
    EXPECT_TRUE(error.contains("existe déjà")) << error;
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST(DemoDataOwners, NumbersKeepToFourCharacters)
{
    // Up to 9999 the number is four zero-padded digits; past it the expected values start with a
    // letter, as 10036, which is 36 past 10000, gives A010 and 20000 gives A7PS, up to ZZZZ for
    // MaxOwners.
    const struct {
        int n;
        const char* number;
    } cases[] = {{1, "0001"}, {9999, "9999"}, {10000, "A000"}, {10001, "A001"}, {10036, "A010"},
                 {20000, "A7PS"}, {DemoRecords::MaxOwners, "ZZZZ"}};
    for (const auto& c : cases) EXPECT_EQ(DemoRecords::ownerNumber(c.n), c.number) << c.n;
    // 20 000 owners: all distinct, none wider than the column.
    QSet<QString> seen;
    // Every number from 1 to 20000 must be four characters, and the set must end with 20000
    // distinct values.
    for (int n = 1; n <= 20000; ++n) {
        const QString number = DemoRecords::ownerNumber(n);
        ASSERT_EQ(number.size(), 4) << n;
        seen.insert(number);
    }
    EXPECT_EQ(seen.size(), 20000);
    DemoData::Options tooMany;
    // One owner past MaxOwners must be refused with an error about four characters.
    tooMany.owners = DemoRecords::MaxOwners + 1;
    QString error;
    TestSupport::SqliteDb sqlite;
    EXPECT_FALSE(DemoData::fill(sqlite.db(), tooMany, &error));
    EXPECT_TRUE(error.contains("quatre caractères")) << error;
}

// The tool makes a whole demonstration root, map and sample workbooks included, for as few as
// one or two owners.
TEST(DemoDataRoot, TheToolMakesSmallDemonstrations)
{
    for (const char* owners : {"1", "2"}) {
        QTemporaryDir dir;
        QProcess tool;
        // Runs kaldo_demo from KALDO_TOOLS_DIR on a fresh data root with one owner, then with two.
        tool.start(QStringLiteral(KALDO_TOOLS_DIR "/kaldo_demo"), {"--data-root", dir.filePath("Donnees"), "--owners", owners});
        // Waits up to 120000 ms; a tool still running after that fails the pass.
        ASSERT_TRUE(tool.waitForFinished(120000)) << owners;
        EXPECT_EQ(tool.exitCode(), 0) << owners << ": " << QString::fromUtf8(tool.readAllStandardError()).toStdString();
        // The project file Projet/Defaut.ttkgp must exist in the root the tool made.
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("Donnees/Projet/Defaut.ttkgp"))) << owners;
    }
}
