// The quote database on the server: carried over from its file with the main database, opened by
// the data module when the program works on the server, shared by the workstations.
#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "billing/OperationQuotes.h"
#include "billing/QuoteDatabase.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Settings.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/ServerCarryOver.h"
#include "shell/TDataModule1.h"

using TestSupport::PostgresDb;
using TestSupport::ServerSettings;
using TestSupport::SqliteDb;

namespace {

// A small quote file with what goes wrong between the engines: accents and quotes, a memo over
// lines with a tab, a text "\N", a rate with more digits than the server's REAL keeps, a deleted
// highest key, another workstation's print selection, and a column an agency added.
void fillQuotes(const QSqlDatabase& db)
{
    QString error;
    ASSERT_TRUE(QuoteDatabase::ensure(db, &error)) << error.toStdString();
    inTransaction(db, [&] {
        execSql(db, "ALTER TABLE Devis_Presc ADD COLUMN \"Note du poste\" TEXT");
        execSql(db, "INSERT INTO Devis_Presc (No_Ref_Presc, Date_creation, D_Acces, D_Remarques, \"Note du poste\") "
                    "VALUES (11, '2024-04-02', 'Accès « nord » chez L''Heureux; ', :m, 'à revoir')",
                    {{"m", QStringLiteral("Première ligne\nDeuxième\tligne\r\nC:\\Lots\\12")}});
        execSql(db, "INSERT INTO Devis_Presc (No_Ref_Presc, Date_creation, D_Transport) VALUES (12, '2024-04-03', '\\N')");
        execSql(db, "INSERT INTO Devis_Presc (No_Ref_Presc, Date_creation) VALUES (13, '2024-04-04')");
        execSql(db, "DELETE FROM Devis_Presc WHERE No_Ref_Presc = 13");
        execSql(db, "INSERT INTO devis_acces (Type_Acces, Description_Acces) VALUES ('Nord', 'Chemin d''accès au nord')");
        execSql(db, "INSERT INTO Devis_Trav_Taux (description_taux, taux) VALUES ('Taux réduit', 0.123456789012345)");
        execSql(db, "INSERT INTO tmp_sel (CLE_SESSION, idpresc) VALUES ('autre-poste', 11)");
    });
}

// A main database with one owner.
void fillMain(const QSqlDatabase& db)
{
    QString error;
    ASSERT_TRUE(MainSchema::ensure(db, &error)) << error.toStdString();
    execSql(db, "INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0041', 'L''Heureux')");
}

// Every row of a table through the dataset layer, by ID: column → text as the program shows it.
QMap<QString, QMap<QString, QString>> rows(const QSqlDatabase& db, const QString& table)
{
    Dataset ds(db);
    ds.setTableName(table);
    ds.open();
    QMap<QString, QMap<QString, QString>> out;
    for (ds.first(); !ds.eof(); ds.next()) {
        QMap<QString, QString> row;
        for (const QString& name : ds.fieldNames())
            row.insert(name.toUpper(), ds.field(name).isNull() ? "<null>" : ds.field(name).asString());
        out.insert(ds.field("ID").asString(), row);
    }
    return out;
}

QStringList fileTables(const QSqlDatabase& db)
{
    QStringList names;
    QSqlQuery q(db);
    q.exec("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'");
    while (q.next()) names << q.value(0).toString();
    return names;
}

class ServerQuotes : public testing::Test {
protected:
    void SetUp() override
    {
        if (!quoteServer.valid()) GTEST_SKIP() << "no PostgreSQL test server";
        fillQuotes(quoteFile.db());
    }
    SqliteDb quoteFile;
    PostgresDb quoteServer;
};

TEST_F(ServerQuotes, CarriedOverCellByCellWithKeysPastTheFile)
{
    const ServerCarryOver::Result result =
        ServerCarryOver::carryOver(quoteFile.db(), quoteServer.db(), {}, ServerCarryOver::quoteDatabase());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QStringList tables = fileTables(quoteFile.db());
    EXPECT_EQ(result.tables.size(), tables.size());
    for (const QString& table : tables) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(rows(quoteServer.db(), table), rows(quoteFile.db(), table));
    }
    const QSqlDatabase server = quoteServer.db();
    EXPECT_EQ(queryValue(server, "SELECT D_Acces FROM Devis_Presc WHERE No_Ref_Presc = 11").toString(),
              "Accès « nord » chez L'Heureux; ");
    EXPECT_EQ(queryValue(server, "SELECT D_Transport FROM Devis_Presc WHERE No_Ref_Presc = 12").toString(), "\\N");
    EXPECT_EQ(queryValue(server, "SELECT taux FROM Devis_Trav_Taux").toDouble(), 0.123456789012345);

    // A quote made on the server takes a key past every key the file gave (3 was deleted).
    execSql(server, "INSERT INTO Devis_Presc (No_Ref_Presc) VALUES (14)");
    EXPECT_EQ(queryValue(server, "SELECT ID FROM Devis_Presc WHERE No_Ref_Presc = 14").toInt(), 4);
    // The program's first start on the server completes nothing but the key of one quote per line.
    QString error;
    ASSERT_TRUE(QuoteDatabase::ensure(server, &error)) << error.toStdString();
    EXPECT_THROW(execSql(server, "INSERT INTO Devis_Presc (No_Ref_Presc) VALUES (11)"), DatasetError);
}

// The tool carries both databases; a failure of either leaves both server databases as they were.
TEST_F(ServerQuotes, BothDatabasesOrNeither)
{
    SqliteDb mainFile;
    fillMain(mainFile.db());
    const int lastQuoteTable = fileTables(quoteFile.db()).size();
    struct Case {
        const char* name;
        const char* breakQuotes;     // SQL run on a copy of the quote file first, if any
        bool failAtLastQuoteTable;
        bool quotesOnServer;         // the quote server database already holds a quote
        const char* inMessage;
    };
    const Case cases[] = {
        {"failure at the quotes' last table", nullptr, true, false, "interrompue"},
        {"a quote value the server refuses", "UPDATE tmp_sel SET idpresc = 'onze'", false, false, "tmp_sel, colonne idpresc"},
        {"quotes already on the server", nullptr, false, true, "contient déjà des données (table devis_presc)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SqliteDb quotes;
        fillQuotes(quotes.db());
        if (c.breakQuotes) execSql(quotes.db(), c.breakQuotes);
        PostgresDb mainServer, quoteTarget;
        if (c.quotesOnServer) {
            ASSERT_TRUE(QuoteDatabase::ensure(quoteTarget.db()));
            execSql(quoteTarget.db(), "INSERT INTO Devis_Presc (No_Ref_Presc, D_Acces) VALUES (99, 'Saisi sur le serveur')");
        }
        ServerCarryOver::Options quoteOptions;
        int seen = 0;
        if (c.failAtLastQuoteTable)
            quoteOptions.beforeTable = [&](const QString&) {
                if (++seen == lastQuoteTable) throw DatasetError("Copie interrompue");
            };
        const ServerCarryOver::BothResults both = ServerCarryOver::carryOverWithQuotes(
            mainFile.db(), mainServer.db(), quotes.db(), quoteTarget.db(), {}, quoteOptions);
        EXPECT_FALSE(both.ok());
        EXPECT_TRUE(both.quotesFailed);
        EXPECT_EQ(both.quotes.serverNotEmpty, c.quotesOnServer);
        EXPECT_TRUE(both.main.error.contains(c.inMessage)) << both.main.error.toStdString();
        EXPECT_EQ(MainSchema::tableNames(mainServer.db()), QStringList());
        if (c.quotesOnServer) {
            // Without two-phase commits, quotes beside an empty main database may be a run cut
            // between its two commits: the refusal says that a replacing run completes it.
            EXPECT_TRUE(both.main.error.contains("si une copie précédente a été interrompue entre l'enregistrement des "
                                                 "devis et celui de la base principale, la commande relancée avec "
                                                 "--remplacer la termine"))
                << both.main.error.toStdString();
            EXPECT_EQ(queryValue(quoteTarget.db(), "SELECT COUNT(*) FROM Devis_Presc").toInt(), 1);
            ServerCarryOver::Options replace;
            replace.replace = true;
            const ServerCarryOver::BothResults replaced = ServerCarryOver::carryOverWithQuotes(
                mainFile.db(), mainServer.db(), quotes.db(), quoteTarget.db(), replace);
            ASSERT_TRUE(replaced.ok()) << replaced.main.error.toStdString();
            EXPECT_EQ(replaced.quotes.tables.size(), lastQuoteTable);
            EXPECT_EQ(ServerCarryOver::ownerCount(mainServer.db()), 1);
            EXPECT_EQ(queryValue(quoteTarget.db(), "SELECT COUNT(*) FROM Devis_Presc WHERE No_Ref_Presc IN (11, 12)").toInt(), 2);
            EXPECT_EQ(queryValue(quoteTarget.db(), "SELECT COUNT(*) FROM Devis_Presc").toInt(), 2);
        } else {
            EXPECT_EQ(MainSchema::tableNames(quoteTarget.db()), QStringList());
        }
    }
}

// On a server that takes two-phase commits, both databases are prepared before either is
// committed: a run cut anywhere leaves both copied or neither once the command runs again. The
// cut is played by leaving a run's prepared transactions behind, as a killed command does.
TEST(ServerQuotesTwoPhase, ACutRunIsCompletedOrUndoneByTheNextOne)
{
    TestSupport::OwnPostgresServer server;
    if (!server.valid()) GTEST_SKIP() << "no PostgreSQL server of the test's own";
    {
        QSqlDatabase admin = server.connect("two_phase_admin");
        execSql(admin, "ALTER SYSTEM SET max_prepared_transactions = 4");
    }
    QSqlDatabase::removeDatabase("two_phase_admin");
    ASSERT_TRUE(server.restart());
    SqliteDb mainFile, quoteFile;
    fillMain(mainFile.db());
    fillQuotes(quoteFile.db());
    const struct {
        const char* name;
        bool quotesPrepared, mainPrepared; // what the cut run left
        bool copiedByRecovery;
        const char* told;
    } cases[] = {
        {"cut before either was prepared", false, false, false, nullptr},
        {"cut after the quotes were prepared", true, false, false, "a été annulée sur la base"},
        {"cut after both were prepared", true, true, true, "a été terminée sur la base"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString mainName = QStringLiteral("principale_%1").arg(++n), quoteName = QStringLiteral("devis_%1").arg(n);
        {
            QSqlDatabase admin = server.connect("two_phase_admin");
            execSql(admin, "CREATE DATABASE " + mainName);
            execSql(admin, "CREATE DATABASE " + quoteName);
        }
        QSqlDatabase::removeDatabase("two_phase_admin");
        auto connect = [&](const QString& connection, const QString& database) {
            QSqlDatabase db = server.connect(connection);
            db.close();
            db.setDatabaseName(database);
            db.open();
            return db;
        };
        {
            // The cut run: each database carried over as far as the case says, then dropped.
            QSqlDatabase mainServer = connect("cut_main", mainName), quoteServer = connect("cut_quotes", quoteName);
            const QString run = QStringLiteral("kaldo_copie_coupee%1").arg(n);
            ServerCarryOver::Options prepared;
            prepared.prepareAs = run + "_devis";
            if (c.quotesPrepared)
                ASSERT_TRUE(ServerCarryOver::carryOver(quoteFile.db(), quoteServer, prepared, ServerCarryOver::quoteDatabase()).prepared);
            prepared.prepareAs = run + "_principale";
            if (c.mainPrepared) ASSERT_TRUE(ServerCarryOver::carryOver(mainFile.db(), mainServer, prepared).prepared);
        }
        QSqlDatabase::removeDatabase("cut_main");
        QSqlDatabase::removeDatabase("cut_quotes");
        {
            QSqlDatabase mainServer = connect("next_main", mainName), quoteServer = connect("next_quotes", quoteName);
            EXPECT_EQ(MainSchema::tableNames(mainServer), QStringList()) << "nothing committed by the cut run";
            const ServerCarryOver::BothResults both =
                ServerCarryOver::carryOverWithQuotes(mainFile.db(), mainServer, quoteFile.db(), quoteServer, {});
            ASSERT_TRUE(both.ok()) << both.main.error.toStdString();
            EXPECT_EQ(both.completedEarlier, c.copiedByRecovery);
            EXPECT_EQ(both.twoPhase, !c.copiedByRecovery);
            if (c.told) {
                ASSERT_FALSE(both.recovered.isEmpty());
                for (const QString& line : both.recovered) EXPECT_TRUE(line.contains(c.told)) << line.toStdString();
            } else {
                EXPECT_EQ(both.recovered, QStringList());
            }
            EXPECT_EQ(ServerCarryOver::ownerCount(mainServer), 1);
            EXPECT_EQ(queryValue(quoteServer, "SELECT COUNT(*) FROM Devis_Presc").toInt(), 2);
            EXPECT_EQ(queryValue(mainServer, "SELECT COUNT(*) FROM pg_prepared_xacts").toInt(), 0) << "nothing left waiting";
        }
        QSqlDatabase::removeDatabase("next_main");
        QSqlDatabase::removeDatabase("next_quotes");
    }
}

TEST(ServerQuotesWorkstations, AQuoteSavedOnOneIsSeenByTheOther)
{
    PostgresDb admin;
    if (!admin.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    ServerSettings settings(admin, {"devis"});
    Settings::setValue(Settings::DbQuoteName, settings.name(0));
    const QDate today(2024, 4, 2);
    {
        const QSqlDatabase first = DbConnection::openQuoteServer("poste_1");
        const QSqlDatabase second = DbConnection::openQuoteServer("poste_2");
        ASSERT_TRUE(QuoteDatabase::ensure(first));
        ASSERT_TRUE(QuoteDatabase::ensure(second)); // the second start finds the structure made
        Dataset one(first), two(second);
        OperationQuotes::save(one, 11, today);
        OperationQuotes::appendCategory(one, "D_Acces", "Chemin d'accès « nord »");
        OperationQuotes::openQuote(two, 11);
        ASSERT_EQ(two.recordCount(), 1);
        EXPECT_EQ(two.field("D_Acces").asString(), "Chemin d'accès « nord »; ");
        EXPECT_EQ(two.field("Date_creation").asDate(), today);
        // And back: remarks typed on the second workstation reach the first.
        two.edit();
        two.field("D_Remarques").setValue("Vu avec M. L'Heureux");
        OperationQuotes::save(two, 11, today.addDays(1));
        OperationQuotes::openQuote(one, 11);
        EXPECT_EQ(one.field("D_Remarques").asString(), "Vu avec M. L'Heureux");
        EXPECT_EQ(one.field("Date_MAJ").asDate(), today.addDays(1));
    }
    DbConnection::closeConnection("poste_1");
    DbConnection::closeConnection("poste_2");
}

// The command finds the quote file beside the main one, reaches both server databases before it
// copies anything, and names the database of each line it prints.
TEST(ServerQuotesCommand, CarriesTheQuoteFileBesideTheMainOne)
{
    PostgresDb admin;
    if (!admin.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    ServerSettings settings(admin, {"cmd_principale", "cmd_devis"});
    Settings::setValue(Settings::DbName, settings.name(0));
    QTemporaryDir root;
    const QString mainPath = root.filePath("MDB/DataKaldo.mdb"), quotePath = root.filePath("MDB/Bd1_be.mdb");
    {
        SqliteDb main, quotes;
        fillMain(main.db());
        fillQuotes(quotes.db());
        QDir().mkpath(root.filePath("MDB"));
        ASSERT_TRUE(QFile::copy(main.path(), mainPath));
        ASSERT_TRUE(QFile::copy(quotes.path(), quotePath));
    }
    QSqlDatabase mainServer = QSqlDatabase::cloneDatabase(admin.db(), "cmd_main");
    mainServer.setDatabaseName(settings.name(0));
    ASSERT_TRUE(mainServer.open());
    struct Case {
        const char* name;
        bool quoteFile;
        const char* quoteDatabase;   // "" : the setting left empty
        int exitCode;
        QStringList inOutput;
    };
    const Case cases[] = {
        {"quote database not named", true, "", 1, {"BaseDeDonnees/BaseDevis"}},
        {"both databases", true, "devis", 0,
         {"[base principale] Inf_prod : 1 lignes", "[base des devis] Devis_Presc : 2 lignes",
          "[base des devis] devis_acces : 1 lignes", "base des devis : 11 tables"}},
        {"no quote file", false, "devis", 0, {"Pas de base des devis", "base principale : "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.quoteFile) QFile::remove(quotePath);
        Settings::setValue(Settings::DbQuoteName, *c.quoteDatabase ? settings.name(1) : QString());
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(KALDO_TOOLS_DIR "/kaldo_serveur"), {"--data-root", root.path(), "--remplacer"});
        ASSERT_TRUE(tool.waitForFinished(120000));
        const QString output = QString::fromUtf8(tool.readAll());
        EXPECT_EQ(tool.exitCode(), c.exitCode) << output.toStdString();
        for (const QString& expected : c.inOutput) EXPECT_TRUE(output.contains(expected)) << output.toStdString();
        // Refused before anything was copied.
        if (c.exitCode != 0) EXPECT_EQ(MainSchema::tableNames(mainServer), QStringList());
        else EXPECT_EQ(ServerCarryOver::ownerCount(mainServer), 1);
    }
    mainServer.close();
    mainServer = QSqlDatabase();
    QSqlDatabase::removeDatabase("cmd_main");
}

// On the server the data module opens the server's quote database, never a file of the data root;
// a setting that would keep the quotes apart is refused with what to set.
TEST(ServerQuotesWorkstations, TheDataModuleOpensTheServersQuoteDatabase)
{
    PostgresDb admin;
    if (!admin.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    ServerSettings settings(admin, {"principale", "devis"});
    Settings::setValue(Settings::DbName, settings.name(0));
    QTemporaryDir root;
    {
        // A quote file left in the data root from the single-workstation days.
        SqliteDb stale;
        fillQuotes(stale.db());
        QDir().mkpath(root.filePath("MDB"));
        ASSERT_TRUE(QFile::copy(stale.path(), root.filePath("MDB/Bd1_be.mdb")));
    }
    struct Case {
        const char* name;
        QString quoteDatabase;
        const char* inMessage; // nullptr: opened
    };
    const Case cases[] = {
        {"no quote database named", "", "BaseDeDonnees/BaseDevis"},
        {"the main database named again", settings.name(0), "porte le nom de la base principale"},
        {"a quote database of its own", settings.name(1), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::setValue(Settings::DbQuoteName, c.quoteDatabase);
        Global_v::reset();
        Global_v::Path_geomatique = root.path();
        TDataModule1 module;
        const bool ok = module.wwc();
        EXPECT_TRUE(module.ADOConnection_kaldo().isOpen());
        if (c.inMessage) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(module.lastError().contains(c.inMessage)) << module.lastError().toStdString();
            EXPECT_TRUE(module.lastError().contains(settings.file())) << module.lastError().toStdString();
            EXPECT_FALSE(module.ADOConnection_FDM().isOpen());
            continue;
        }
        EXPECT_TRUE(ok) << module.lastError().toStdString();
        const QSqlDatabase quotes = module.ADOConnection_FDM();
        ASSERT_TRUE(quotes.isOpen());
        EXPECT_TRUE(DbConnection::isPostgres(quotes));
        EXPECT_EQ(quotes.databaseName(), settings.name(1));
        EXPECT_EQ(queryValue(quotes, "SELECT COUNT(*) FROM Devis_Presc").toInt(), 0);
        EXPECT_EQ(module.FDM_DevisOperation->database().databaseName(), settings.name(1));
    }
    Global_v::reset();
}

} // namespace
