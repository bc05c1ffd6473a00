// A main database carried from its SQLite file onto a PostgreSQL server database.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "shell/DemoData.h"
#include "shell/MainSchema.h"
#include "shell/SchemaDefinition.h"
#include "shell/ServerCarryOver.h"

using TestSupport::PostgresDb;
using TestSupport::SqliteDb;

namespace {

// A small main database with what goes wrong between the engines: quotes and accents, dates and
// empty dates, yes/no columns, reals, a memo over several lines with tabs, backslashes and other
// controls, a text "\N", the sector table, an integer key whose highest number was deleted, and columns an older
// program added.
void fill(const QSqlDatabase& db)
{
    QString error;
    ASSERT_TRUE(MainSchema::ensure(db, &error)) << error.toStdString();
    ASSERT_TRUE(MainSchema::createSecteur(db, &error)) << error.toStdString();
    inTransaction(db, [&] {
        execSql(db, "INSERT INTO Inf_prod (NO_ACT, NOM_PROD, DATE_NAIS, ABON_JOURN, MUNICIP) "
                    "VALUES ('0041', 'L''Heureux', '1961-07-14', 1, 'Saint-Éloi')");
        execSql(db, "INSERT INTO Inf_prod (NO_ACT, NOM_PROD, DATE_NAIS, ABON_JOURN) VALUES ('0042', 'D''Amour', '', 0)");
        execSql(db, "INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0043', 'Gagnon')");
        execSql(db, "INSERT INTO Inf_prop (ID_PROP, NO_ACT, SUP_T, DATE_SIGN) VALUES ('LOT0000001', '0041', 12.35, '2023-02-28')");
        // Doubles that only their seventeenth digit or their exponent tells apart.
        execSql(db, "INSERT INTO Inf_prop (ID_PROP, NO_ACT, SUP_T) VALUES ('LOT0000002', '0042', :s)", {{"s", 0.1 + 0.2}});
        execSql(db, "INSERT INTO Inf_prop (ID_PROP, NO_ACT, SUP_T) VALUES ('LOT0000003', '0042', :s)", {{"s", -1.5e-300}});
        execSql(db, "INSERT INTO Inf_prop (ID_PROP, NO_ACT, SUP_T) VALUES ('LOT0000004', '0042', :s)", {{"s", 0.0005}});
        execSql(db, "INSERT INTO SECTEUR (SECTEUR, TENURE, COMPTEUR) VALUES ('S1', '1', 12), ('S2', '2', 7)");
        execSql(db, "INSERT INTO agence (CODE, PROGRAMME, REGION_ADM, CONS_FOR, NEXT_PRESC) VALUES ('01', 'AR', '01', '07', 240015)");
        for (int i = 1; i <= 3; ++i)
            execSql(db, "INSERT INTO Inf_appel (NO_ACT, DATE_APPEL, DESCRIPTIO) VALUES ('0041', '2024-01-0' || :i, :d)",
                    {{"i", i}, {"d", QStringLiteral("Appel n° %1\nrappeler « après » 17 h\tplan C:\\Lots\\N%1.pdf\r\n\b\f\v\x01").arg(i)}});
        execSql(db, "DELETE FROM Inf_appel WHERE ID = 3");
        execSql(db, "ALTER TABLE Suivie_p ADD COLUMN \"Note ancienne\" TEXT");
        execSql(db, "ALTER TABLE Suivie_p ADD COLUMN \"Compteur ancien\" INTEGER");
        execSql(db, "INSERT INTO Suivie_p (ID_PROP, DATE_V, TRAV_A_F, \"Note ancienne\", \"Compteur ancien\") "
                    "VALUES ('LOT0000001', '2022-09-30', 1, 'à revoir', 9007199254740993)");
        // A text that reads as the server's own mark of an empty value when poured in bulk.
        execSql(db, "INSERT INTO Suivie_p (ID_PROP, DATE_V, TRAV_A_F, \"Note ancienne\") VALUES ('LOT0000001', '2022-10-01', 0, '\\N')");
    });
}

// Every row of a table read through the dataset layer, by key: column → text as the program shows it.
// An empty date text of the file is no date, as on the server.
QMap<QString, QMap<QString, QString>> rows(const QSqlDatabase& db, const QString& table)
{
    const SchemaDefinition::Table* t = SchemaDefinition::table(table);
    Dataset ds(db);
    ds.setTableName(table);
    ds.open();
    QMap<QString, QMap<QString, QString>> out;
    for (ds.first(); !ds.eof(); ds.next()) {
        QMap<QString, QString> row;
        for (const QString& name : ds.fieldNames()) {
            const bool date = SchemaDefinition::columnKind(table, name) == SchemaDefinition::Kind::Date;
            const bool none = ds.field(name).isNull() || (date && ds.field(name).asString().isEmpty());
            row.insert(name.toUpper(), none ? "<null>" : ds.field(name).asString());
        }
        out.insert(ds.field(t ? t->key : ds.fieldNames().first()).asString(), row);
    }
    return out;
}

class ServerCarryOverTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!server.valid()) GTEST_SKIP() << "no PostgreSQL test server";
        fill(file.db());
    }
    qlonglong serverOwners() { return ServerCarryOver::ownerCount(server.db()); }

    SqliteDb file;
    PostgresDb server;
};

TEST_F(ServerCarryOverTest, CopiesEveryCellAndSetsKeyCountersPastTheFile)
{
    const ServerCarryOver::Result result = ServerCarryOver::carryOver(file.db(), server.db());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.tables.size(), MainSchema::tableNames(file.db()).size());
    for (const QString& table : MainSchema::tableNames(file.db())) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(rows(server.db(), table), rows(file.db(), table));
    }
    // Spot checks of what the comparison above would miss if both sides read alike wrongly.
    EXPECT_EQ(queryValue(server.db(), "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0041'").toString(), "L'Heureux");
    EXPECT_EQ(queryValue(server.db(), "SELECT DATE_NAIS FROM Inf_prod WHERE NO_ACT = '0041'").toDate(), QDate(1961, 7, 14));
    EXPECT_TRUE(queryValue(server.db(), "SELECT DATE_NAIS FROM Inf_prod WHERE NO_ACT = '0042'").isNull());
    EXPECT_EQ(queryValue(server.db(), "SELECT COMPTEUR FROM SECTEUR WHERE SECTEUR = 'S1'").toInt(), 12);
    EXPECT_EQ(queryValue(server.db(), "SELECT \"Note ancienne\" FROM Suivie_p WHERE TRAV_A_F = 1").toString(), "à revoir");
    // Past the integers a double holds exactly.
    EXPECT_EQ(queryValue(server.db(), "SELECT \"Compteur ancien\" FROM Suivie_p WHERE TRAV_A_F = 1").toLongLong(), 9007199254740993LL);
    EXPECT_EQ(MainSchema::version(server.db()), MainSchema::version(file.db()));

    // New rows on the server take keys past every key the file ever gave (3 was deleted).
    execSql(server.db(), "INSERT INTO Inf_appel (NO_ACT) VALUES ('0043')");
    EXPECT_EQ(queryValue(server.db(), "SELECT MAX(ID) FROM Inf_appel").toInt(), 4);
    execSql(server.db(), "INSERT INTO SECTEUR (SECTEUR, TENURE, COMPTEUR) VALUES ('S3', '1', 0)");
    EXPECT_EQ(queryValue(server.db(), "SELECT ID FROM SECTEUR WHERE SECTEUR = 'S3'").toInt(), 3);
    // The program's own structure check finds nothing to do on the server.
    QString error;
    EXPECT_TRUE(MainSchema::ensure(server.db(), &error)) << error.toStdString();
}

TEST_F(ServerCarryOverTest, RefusesAServerHoldingDataUnlessToldToReplaceIt)
{
    ASSERT_TRUE(ServerCarryOver::carryOver(file.db(), server.db()).ok);
    execSql(file.db(), "INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0044', 'Nouveau')");
    execSql(server.db(), "UPDATE Inf_prod SET NOM_PROD = 'Changé sur le serveur' WHERE NO_ACT = '0043'");

    const ServerCarryOver::Result refused = ServerCarryOver::carryOver(file.db(), server.db());
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.serverNotEmpty);
    EXPECT_TRUE(refused.error.contains("contient déjà 3 propriétaire")) << refused.error.toStdString();
    EXPECT_EQ(serverOwners(), 3);
    EXPECT_EQ(queryValue(server.db(), "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0043'").toString(), "Changé sur le serveur");

    // Reference rows alone are data too: agencies set up on the server are not dropped silently.
    execSql(server.db(), "DELETE FROM Inf_prod");
    EXPECT_TRUE(ServerCarryOver::carryOver(file.db(), server.db()).serverNotEmpty);

    ServerCarryOver::Options replace;
    replace.replace = true;
    const ServerCarryOver::Result replaced = ServerCarryOver::carryOver(file.db(), server.db(), replace);
    ASSERT_TRUE(replaced.ok) << replaced.error.toStdString();
    EXPECT_EQ(serverOwners(), 4);
}

// Another workstation in the middle of a record's edit keeps views over its tables: the
// replacement names that workstation in French, not the server's text, and leaves the server as
// it was.
TEST_F(ServerCarryOverTest, AReplacementDuringAnotherWorkstationsEditNamesIt)
{
    ASSERT_TRUE(ServerCarryOver::carryOver(file.db(), server.db()).ok);
    {
        QSqlDatabase other = QSqlDatabase::cloneDatabase(server.db(), "poste_b");
        other.setConnectOptions("application_name=poste-b");
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        QSqlQuery q(other);
        if (!server.schema().isEmpty()) ASSERT_TRUE(q.exec("SET search_path TO " + server.schema()));
        ASSERT_TRUE(q.exec("CREATE TEMP VIEW kd_fiche AS SELECT * FROM inf_prod")) << q.lastError().text().toStdString();
        ServerCarryOver::Options replace;
        replace.replace = true;
        const ServerCarryOver::Result refused = ServerCarryOver::carryOver(file.db(), server.db(), replace);
        EXPECT_FALSE(refused.ok);
        // Tests running beside this one have sessions on the same server database: they may be named too.
        EXPECT_TRUE(refused.error.contains("est utilisée par un autre poste : ")) << refused.error.toStdString();
        EXPECT_TRUE(refused.error.contains("poste-b (")) << refused.error.toStdString();
        EXPECT_TRUE(refused.error.endsWith("Rien n'a été copié.")) << refused.error.toStdString();
        EXPECT_FALSE(refused.error.contains("depend")) << refused.error.toStdString();
        EXPECT_EQ(serverOwners(), 3);
        other.close();
    }
    QSqlDatabase::removeDatabase("poste_b");
    ServerCarryOver::Options replace;
    replace.replace = true;
    const ServerCarryOver::Result replaced = ServerCarryOver::carryOver(file.db(), server.db(), replace);
    EXPECT_TRUE(replaced.ok) << replaced.error.toStdString();
}

// A table the server will not drop while no other session is there to name (a view of the
// server's own depends on it): the reason is said in French, not in the server's words.
TEST(ServerCarryOverAlone, AReplacementRefusedWithNoOtherSessionSaysWhyInFrench)
{
    TestSupport::OwnPostgresServer own;
    if (!own.valid()) GTEST_SKIP() << "no PostgreSQL server of the test's own";
    SqliteDb file;
    fill(file.db());
    {
        QSqlDatabase server = own.connect("carry_alone");
        ASSERT_TRUE(server.isOpen());
        ASSERT_TRUE(ServerCarryOver::carryOver(file.db(), server).ok);
        execSql(server, "CREATE VIEW vue_producteurs AS SELECT NO_ACT FROM inf_prod");
        ServerCarryOver::Options replace;
        replace.replace = true;
        const ServerCarryOver::Result refused = ServerCarryOver::carryOver(file.db(), server, replace);
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.error.contains("n'a pas pu être remplacée : d'autres objets de la base de données en dépendent. "
                                           "Rien n'a été copié."))
            << refused.error.toStdString();
        for (const char* english : {"cannot", "depend on", "ERROR", "DETAIL"})
            EXPECT_FALSE(refused.error.contains(english)) << refused.error.toStdString();
        EXPECT_EQ(queryValue(server, "SELECT COUNT(*) FROM Inf_prod").toInt(), 3) << "the server as it was";
    }
    QSqlDatabase::removeDatabase("carry_alone");
}

TEST_F(ServerCarryOverTest, AFailureLeavesTheServerAsItWas)
{
    const QStringList fileTables = MainSchema::tableNames(file.db());
    struct Case {
        const char* name;
        const char* breakFile;      // SQL run on the file first, if any
        bool failAtLastTable;
        const char* inMessage;
        const char* changedOnServer = nullptr;  // a table whose rows a trigger changes on their way in
        const char* change = nullptr;
    };
    const Case cases[] = {
        {"failure at the last table", nullptr, true, "interrompue"},
        {"date that is no date", "UPDATE Inf_prod SET DATE_NAIS = '31/02/2023' WHERE NO_ACT = '0043'", false, "DATE_NAIS (clé 0043)"},
        {"text wider than its column", "UPDATE Inf_prod SET CODE_POST = 'G0X 1A0 QC' WHERE NO_ACT = '0042'", false, "CODE_POST (clé 0042)"},
        // The comparison after the copy sees what the server stored, to the last bit.
        {"a text changed on the server", nullptr, false, "La table Inf_prod diffère", "Inf_prod",
         "NEW.nom_prod := NEW.nom_prod || ' '"},
        {"a real changed in its last bits", nullptr, false, "La table Inf_prop diffère", "Inf_prop",
         "NEW.sup_t := NEW.sup_t * (1 + 1e-15)"},
        {"a date moved by a day", nullptr, false, "La table Inf_appel diffère", "Inf_appel",
         "NEW.date_appel := NEW.date_appel + 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SqliteDb broken;
        fill(broken.db());
        if (c.breakFile) execSql(broken.db(), c.breakFile);
        PostgresDb empty;
        ServerCarryOver::Options options;
        QStringList seen;
        if (c.failAtLastTable)
            options.beforeTable = [&](const QString& table) {
                seen << table;
                if (seen.size() == fileTables.size()) throw DatasetError("Copie interrompue");
            };
        if (c.changedOnServer)
            options.beforeTable = [&](const QString& table) {
                if (table != c.changedOnServer) return;
                QSqlQuery q(empty.db());
                ASSERT_TRUE(q.exec(QStringLiteral("CREATE FUNCTION changed_on_server() RETURNS trigger AS $$ BEGIN %1; "
                                                  "RETURN NEW; END $$ LANGUAGE plpgsql").arg(c.change)))
                    << q.lastError().text();
                ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER changed_on_server BEFORE INSERT ON %1 FOR EACH ROW "
                                                  "EXECUTE FUNCTION changed_on_server()").arg(table)))
                    << q.lastError().text();
            };
        const ServerCarryOver::Result result = ServerCarryOver::carryOver(broken.db(), empty.db(), options);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(c.inMessage)) << result.error.toStdString();
        EXPECT_EQ(MainSchema::tableNames(empty.db()), QStringList());
    }
}

} // namespace

namespace {

// The command killed at different moments of its work leaves the server database as it was.
TEST(ServerCarryOverKilled, LeavesTheServerDatabaseEmpty)
{
    PostgresDb admin;
    if (!admin.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    QTemporaryDir dir;
    const QString file = dir.filePath("MDB/DataKaldo.mdb");
    {
        QSqlDatabase db = DbConnection::openSqlite("killed_source", file, true);
        DemoData::Options options;
        options.owners = 300;
        QString error;
        ASSERT_TRUE(DemoData::fill(db, options, &error)) << error.toStdString();
    }
    DbConnection::closeConnection("killed_source");
    const QString database = "kaldo_tue_" + QString::number(QCoreApplication::applicationPid());
    execSql(admin.db(), "DROP DATABASE IF EXISTS " + database);
    execSql(admin.db(), "CREATE DATABASE " + database);
    const QString settings = TestSupport::writeFile(
        dir.filePath("kaldo.conf"),
        QStringLiteral("[BaseDeDonnees]\nPilote=QPSQL\nHote=%1\nPort=%2\nBase=%3\nUtilisateur=%4\nMotDePasse=%5\n")
            .arg(qEnvironmentVariable("KALDO_TEST_PG_HOST"), qEnvironmentVariable("KALDO_TEST_PG_PORT"), database,
                 qEnvironmentVariable("KALDO_TEST_PG_USER"), qEnvironmentVariable("KALDO_TEST_PG_PASSWORD"))
            .toUtf8());
    QSqlDatabase server = QSqlDatabase::cloneDatabase(admin.db(), "killed_server");
    server.setDatabaseName(database);
    ASSERT_TRUE(server.open());
    for (int afterTables : {1, 8, 25, 40}) {
        SCOPED_TRACE(afterTables);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KALDO_SETTINGS", settings);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(KALDO_TOOLS_DIR "/kaldo_serveur"), {"--fichier", file});
        ASSERT_TRUE(tool.waitForStarted(10000));
        // Killed once that many tables are reported copied (the rest still to come).
        int seen = 0;
        QElapsedTimer clock;
        clock.start();
        while (seen < afterTables && tool.state() == QProcess::Running && clock.elapsed() < 60000) {
            tool.waitForReadyRead(100);
            while (tool.canReadLine()) seen += tool.readLine().startsWith("  ") ? 1 : 0;
        }
        ASSERT_EQ(tool.state(), QProcess::Running) << "the command ended before it was killed";
        tool.kill(); // SIGKILL
        tool.waitForFinished(10000);
        EXPECT_EQ(MainSchema::tableNames(server), QStringList());
    }
    server.close();
    server = QSqlDatabase();
    QSqlDatabase::removeDatabase("killed_server");
    QSqlQuery(admin.db()).exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + database + "'");
    execSql(admin.db(), "DROP DATABASE IF EXISTS " + database);
}

} // namespace

// Settings holding what the command does not know would name another server or account than
// the one meant: named, and nothing copied (no server is reached).
TEST(ServerCarryOverCommand, RefusesSettingsItDoesNotKnow)
{
    QTemporaryDir dir;
    const QString settings = TestSupport::writeFile(dir.filePath("Kaldo.conf"),
                                                    "[BaseDeDonnees]\nPilote=QPSQL\nHot=10.0.0.5\nBase=kaldo\n");
    SqliteDb file;
    fill(file.db());
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KALDO_SETTINGS", settings);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(KALDO_TOOLS_DIR "/kaldo_serveur"), {"--fichier", file.path()});
    ASSERT_TRUE(tool.waitForFinished(30000));
    const QString said = QString::fromUtf8(tool.readAll());
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(said.contains("Le fichier de réglages " + settings + " contient ce que le programme ne connaît pas, et ne "
                              "lit donc pas : le réglage BaseDeDonnees/Hot (pour BaseDeDonnees/Hote ?). Corrigez ce "
                              "fichier ; rien n'a été copié."))
        << said.toStdString();
}
