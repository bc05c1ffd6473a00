// Several workstations creating records at one moment on one database: real processes, each
// with the data module's datasets and rules, on one SQLite file and on one server database.
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <functional>
#include <iostream>
#include <memory>

#include "TestSupport.h"
#include "platform/DbConnection.h"
#include "platform/NetworkShare.h"
#include "platform/ProcessOwner.h"
#include "shell/MainSchema.h"
#include "rules/RulesFixture.h"
#include "WorkstationRuns.h"

namespace {

enum class Engine { Sqlite, Postgres };

using namespace WorkstationRuns;

class WorkstationsTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Postgres) {
            pg_ = std::make_unique<TestSupport::PostgresDb>();
            if (!pg_->valid()) GTEST_SKIP() << "no PostgreSQL test server";
            db_ = pg_->db();
            target_ = QStringList{"--pg-schema", pg_->schema()};
        } else {
            // The file as the program leaves it: in write-ahead log mode.
            db_ = DbConnection::openSqlite("workstations_setup", dir_.filePath("DataKaldo.mdb"), true);
            target_ = QStringList{"--sqlite", dir_.filePath("DataKaldo.mdb")};
        }
        RulesFixture fill(db_); // owner 0041, its lot, the municipality, agency 01 at 240015
        QString error;
        ASSERT_TRUE(MainSchema::createSecteur(db_, &error)) << error.toStdString();
        execSql(db_, "INSERT INTO SECTEUR (SECTEUR, TENURE, COMPTEUR) VALUES ('S1', '1', 12)");
    }
    void TearDown() override
    {
        db_ = QSqlDatabase();
        pg_.reset();
        DbConnection::closeConnection("workstations_setup");
    }
    Outcome run(const char* what)
    {
        return runWorkstations(2, QStringList{"--create", what, "--count", QString::number(kEach)} + target_);
    }
    QVariant value(const QString& sql) { return queryValue(db_, sql); }

    QTemporaryDir dir_;
    std::unique_ptr<TestSupport::PostgresDb> pg_;
    QSqlDatabase db_;
    QStringList target_;
};

// Each invoice or dispatch says what it holds, after the notice of a number given meanwhile: that
// saying is counted, one per commit, and taken out of the messages.
void expectEachSaysItsContents(QStringList& messages, const QString& what, int total)
{
    static const QRegularExpression invoiced(" ?La facture 202307\\d{4} est faite : 1 ligne facturée\\.$");
    static const QRegularExpression dispatched(" ?L'envoi 202307\\d{4} de l'agence 01 comprend 1 prescription\\.$");
    const QRegularExpression& done = what == "dispatches" ? dispatched : invoiced;
    EXPECT_EQ(messages.filter(done).size(), total) << messages.join("\n").toStdString();
    for (QString& m : messages) m.remove(done);
    messages.removeAll(QString());
}

// Messages other than the expected notice are faults.
void expectAllSavedOnce(const Outcome& o, const QString& notice = QString(), int total = 2 * kEach)
{
    EXPECT_EQ(o.refused, QStringList());
    QStringList messages = o.messages;
    if (!notice.isEmpty()) messages = messages.filter(QRegularExpression("^(?!.*" + QRegularExpression::escape(notice) + ")"));
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(o.created.size(), total);
    EXPECT_EQ(QSet<QString>(o.created.begin(), o.created.end()).size(), total);
}

TEST_P(WorkstationsTest, PrescriptionsOfOneAgencyTakeEveryNumberOnce)
{
    const Outcome o = run("prescriptions");
    expectAllSavedOnce(o);
    expectSerials(o.created, "0103207", 240015, 6);
    EXPECT_EQ(value("SELECT NEXT_PRESC FROM agence WHERE CODE = '01'").toInt(), 240015 + 2 * kEach);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inf_pres").toInt(), 2 * kEach);
    EXPECT_EQ(value("SELECT COUNT(DISTINCT NO_PRESC) FROM Pres_mem").toInt(), 2 * kEach);
}

// Processes that keep every core of the machine busy while they live (killed at the end).
class BusyMachine {
public:
    BusyMachine()
    {
        for (int i = 0; i < std::min(QThread::idealThreadCount(), 4); ++i) {
            auto p = std::make_unique<QProcess>();
            p->start("sh", {"-c", "while :; do :; done"});
            burners_.push_back(std::move(p));
        }
    }
    ~BusyMachine()
    {
        for (auto& p : burners_) p->kill(), p->waitForFinished(5000);
    }
private:
    std::vector<std::unique_ptr<QProcess>> burners_;
};

// Two workstations saving new prescriptions and a report of each at once on a machine kept busy:
// each save's text rows take their keys while the other workstation writes, and wait their turn
// instead of being refused.
TEST_P(WorkstationsTest, PrescriptionsAndReportsOnABusyMachineAreNeverRefused)
{
    constexpr int kCount = 40;
    BusyMachine busy;
    const Outcome o = runWorkstations(2, QStringList{"--create", "rapports", "--count", QString::number(kCount)} + target_);
    QStringList prescriptions, reports;
    for (const QString& key : o.created) (key.contains('-') ? reports : prescriptions) << key;
    EXPECT_EQ(o.refused, QStringList());
    EXPECT_EQ(o.messages, QStringList());
    EXPECT_EQ(prescriptions.size(), 2 * kCount);
    expectSerials(prescriptions, "0103207", 240015, 6, 2 * kCount);
    EXPECT_EQ(reports.size(), 2 * kCount);
    for (const QString& report : reports)
        EXPECT_TRUE(prescriptions.contains(report.section(QLatin1Char('-'), 0, 0)) && report.endsWith("-1")) << report.toStdString();
    EXPECT_EQ(value("SELECT COUNT(DISTINCT NO_PRESC) FROM Pres_mem").toInt(), 2 * kCount);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Rap_mem").toInt(), 2 * kCount);
    EXPECT_EQ(value("SELECT COUNT(DISTINCT NO_PRESC) FROM Rap_mem").toInt(), 2 * kCount);
}

TEST_P(WorkstationsTest, SectorCountersTakeEveryNumberOnce)
{
    const Outcome o = run("sectors");
    expectAllSavedOnce(o);
    expectSerials(o.created, "010320724", 12, 4);
    EXPECT_EQ(value("SELECT COMPTEUR FROM SECTEUR WHERE SECTEUR = 'S1'").toInt(), 12 + 2 * kEach);
    EXPECT_EQ(value("SELECT NEXT_PRESC FROM agence WHERE CODE = '01'").toInt(), 240015);
}

TEST_P(WorkstationsTest, OwnersTakeEveryNumberOnce)
{
    const Outcome o = run("owners");
    // A number taken by the other workstation while this one was typing gives way, and says so.
    expectAllSavedOnce(o, "a été pris par un autre poste");
    expectSerials(o.created, "0", 42, 4);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inf_prod").toInt(), 1 + 2 * kEach);
}

TEST_P(WorkstationsTest, InvoicesTakeEveryNumberOnce)
{
    // One executed works line per invoice, ready to invoice.
    execSql(db_, "UPDATE agence SET NO_FACTURE = 12 WHERE CODE = '01'");
    inTransaction(db_, [&] {
        for (int i = 0; i < 2 * kEach; ++i)
            execSql(db_, "INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_INT, SUPERFICIE, TAUX_TECH, TAUX_EXEC, "
                         "TEX_RED_E, TEX_RED_T, ENV_BUDGET, ETAT, REJETE) "
                         "VALUES ('0103207240015', '1', '1', '57', 1.5, 120, 800, 0, 0, 'AR', 'PE', 'N')");
    });
    Outcome o = run("invoices");
    expectEachSaysItsContents(o.messages, "invoices", 2 * kEach);
    // A proposed number given by the other workstation meanwhile moves on, and says so.
    expectAllSavedOnce(o, "a été donné entre-temps par un autre poste");
    expectSerials(o.created, "202307", 12, 4);
    EXPECT_EQ(value("SELECT NO_FACTURE FROM agence WHERE CODE = '01'").toInt(), 12 + 2 * kEach);
    EXPECT_EQ(value("SELECT COUNT(DISTINCT NUMERO) FROM Facture").toInt(), 2 * kEach);
    EXPECT_EQ(value("SELECT COUNT(DISTINCT NO_FACT) FROM Banque_f WHERE ETAT = 'PF'").toInt(), 2 * kEach);
}

// Four workstations invoicing, then dispatching, for one agency that numbers for both its
// programmes: every commit locks the agency's two counter rows, which four workstations at once
// used to lock in orders that met (the server then refused some commits). Every one commits now,
// under consecutive numbers.
TEST_P(WorkstationsTest, FourWorkstationsInvoiceAndDispatchWithoutARefusal)
{
    constexpr int kStations = 4, kCommits = 60, kTotal = kStations * kCommits;
    execSql(db_, "INSERT INTO agence (CODE, PROGRAMME, REGION_ADM, CONS_FOR, NEXT_PRESC) "
                 "VALUES ('01', 'AI', '01', '07', 240015)");
    execSql(db_, "UPDATE agence SET NO_FACTURE = 12, NEXT_ENVOI = 300 WHERE CODE = '01'");
    inTransaction(db_, [&] {
        for (int i = 0; i < kTotal; ++i) {
            const QString presc = "0103207" + QString::number(250000 + i);
            execSql(db_, "INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_INT, SUPERFICIE, TAUX_TECH, TAUX_EXEC, "
                         "TEX_RED_E, TEX_RED_T, ENV_BUDGET, ETAT, REJETE) "
                         "VALUES ('0103207240015', '1', '1', '57', 1.5, 120, 800, 0, 0, 'AR', 'PE', 'N')");
            execSql(db_, "INSERT INTO Inf_pres (NO_PRESC, ID_PROP, ENVOYE, REJETE) VALUES (:p, 'LOT0000001', 0, 'N')",
                    {{"p", presc}});
            execSql(db_, "INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, SUPERF_P, TAUX_TECH, TAUX_EXEC, ETAT) "
                         "VALUES (:p, '1', '57', 2, 100, 700, 'PS')",
                    {{"p", presc}});
        }
    });
    const struct {
        const char* what;
        const char* notice;
        int first;
        const char* given;
    } cases[] = {
        {"invoices", "a été donné entre-temps par un autre poste", 12,
         "SELECT COUNT(DISTINCT NO_FACT) FROM Banque_f WHERE ETAT = 'PF'"},
        {"dispatches", "a été donné entre-temps par un autre poste", 300,
         "SELECT COUNT(DISTINCT NO_ENVOI) FROM Inf_pres WHERE ENVOYE = 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = runWorkstations(
            kStations, QStringList{"--create", c.what, "--count", QString::number(kCommits)} + target_);
        expectEachSaysItsContents(o.messages, c.what, kTotal);
        expectAllSavedOnce(o, c.notice, kTotal);
        // How often the engine refused a commit that ran again, for the record (not a fault).
        RecordProperty(std::string(c.what) + "_retries", o.retries);
        expectSerials(o.created, "202307", c.first, 4, kTotal);
        EXPECT_EQ(value(c.given).toInt(), kTotal);
    }
    EXPECT_EQ(value("SELECT COUNT(DISTINCT NO_FACTURE) FROM agence WHERE CODE = '01'").toInt(), 1);
    EXPECT_EQ(value("SELECT MIN(NO_FACTURE) FROM agence WHERE CODE = '01'").toInt(), 12 + kTotal);
    EXPECT_EQ(value("SELECT MIN(NEXT_ENVOI) FROM agence WHERE CODE = '01'").toInt(), 300 + kTotal);
}

// Three workstations saving one works line again and again within a record's edit, each its own
// values: a save succeeds only over the value its user read, so no two successful saves read the
// same value (the later would have gone over the earlier without a word), the line ends with the
// last value saved, and every refusal shows the other's value beside the user's.
TEST_P(WorkstationsTest, SavesOfOneLineNeverGoOverAnothersUnseen)
{
    constexpr int kStations = 3, kSaves = 30;
    execSql(db_, "INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_INT, SUPERFICIE, ETAT) "
                 "VALUES ('0103207240015', '1', '1', '57', 1, 'PE')");
    const Outcome o = runWorkstations(kStations, QStringList{"--create", "sauvegardes", "--count", QString::number(kSaves)} + target_);
    EXPECT_EQ(o.messages, QStringList());
    EXPECT_EQ(o.created.size() + o.refused.size(), kStations * kSaves);
    EXPECT_GT(o.created.size(), 0);
    RecordProperty("refused", int(o.refused.size()));  // how often the saves met, for the record
    QMap<double, double> chain;  // value read → value saved over it
    QSet<double> saved;
    for (const QString& line : o.created) {
        const double read = line.section(' ', 0, 0).toDouble(), written = line.section(' ', 1, 1).toDouble();
        EXPECT_FALSE(chain.contains(read)) << "two saves over " << read << ": " << chain.value(read) << " lost";
        chain.insert(read, written);
        saved.insert(written);
    }
    // From the first value, each save read the one before it: the chain runs through every save.
    double at = 1;
    int walked = 0;
    while (chain.contains(at) && walked <= chain.size()) at = chain.value(at), ++walked;
    EXPECT_EQ(walked, o.created.size());
    EXPECT_EQ(value("SELECT SUPERFICIE FROM Banque_f").toDouble(), at);
    static const QRegularExpression both("« [0-9.]+ » \\(la vôtre : « [0-9.]+ »\\)");
    for (const QString& refusal : o.refused) EXPECT_TRUE(both.match(refusal).hasMatch()) << refusal.toStdString();
}

// A workstation killed while a new prescription is typed, its works line and plant already left:
// nothing of the prescription stays, and the database takes the next writer at once.
TEST_P(WorkstationsTest, KilledWhileTypingANewPrescriptionLeavesNoRow)
{
    QProcess station;
    station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    station.start(QStringLiteral(KALDO_TEST_POSTE), QStringList{"--create", "saisie", "--poste", "0"} + target_);
    ASSERT_TRUE(station.waitForStarted(10000));
    QByteArray line;
    while (line != "pret" && station.waitForReadyRead(30000))
        while (station.canReadLine() && line != "pret") line = station.readLine().trimmed();
    ASSERT_EQ(line, "pret");
    station.write("go\n");
    station.waitForBytesWritten(5000);
    while (!line.startsWith("saisie ") && !line.startsWith("erreur") && station.waitForReadyRead(30000))
        while (station.canReadLine() && !line.startsWith("saisie ")) line = station.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("saisie ")) << line.toStdString();
    station.kill(); // SIGKILL
    ASSERT_TRUE(station.waitForFinished(10000));

    const QString number = QString::fromUtf8(line.mid(7));
    EXPECT_EQ(number, "0103207240015");
    for (const char* table : {"Inf_pres", "Banque_t", "Demande", "Pres_mem"})
        EXPECT_EQ(value(QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0) << table;
    // The counter was taken before the typing: the next prescription has the next number.
    EXPECT_EQ(value("SELECT NEXT_PRESC FROM agence WHERE CODE = '01'").toInt(), 240016);
    execSql(db_, "UPDATE agence SET NEXT_PRESC = 240017 WHERE CODE = '01'");
    EXPECT_EQ(value("SELECT NEXT_PRESC FROM agence WHERE CODE = '01'").toInt(), 240017);
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkstationsTest, testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const testing::TestParamInfo<Engine>& info) {
                             return info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL";
                         });

} // namespace

namespace {

// The counter rows of an agency are locked in the order of their ID by every statement that locks
// them (the year closing, the numbering). An invoice that locked them in the order the table held
// them (which changes as rows are updated) met another workstation that holds the first and waits
// for the second: the server refused one of the two for a deadlock. The meeting is played on the
// test server: this test holds the AR row and then asks for the AI row, while a workstation
// commits an invoice in between.
TEST(CounterRowsLockedInOneOrder, AnInvoiceMeetingAnotherWorkstationWaitsItsTurn)
{
    TestSupport::PostgresDb pg;
    if (!pg.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    const QSqlDatabase db = pg.db();
    RulesFixture fill(db); // agency 01 AR
    execSql(db, "INSERT INTO agence (CODE, PROGRAMME, REGION_ADM, CONS_FOR, NEXT_PRESC) VALUES ('01', 'AI', '01', '07', 1)");
    execSql(db, "UPDATE agence SET NO_FACTURE = 12 WHERE CODE = '01'");
    const qlonglong ar = queryValue(db, "SELECT MIN(ID) FROM agence").toLongLong();
    const qlonglong ai = queryValue(db, "SELECT MAX(ID) FROM agence").toLongLong();
    // The AR row written again alone: the table now holds it after the AI row.
    execSql(db, "UPDATE agence SET NOM_AGENCE = 'Vallée' WHERE ID = :id", {{"id", ar}});
    execSql(db, "INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_INT, SUPERFICIE, TAUX_TECH, TAUX_EXEC, "
                "TEX_RED_E, TEX_RED_T, ENV_BUDGET, ETAT, REJETE) "
                "VALUES ('0103207240015', '1', '1', '57', 1.5, 120, 800, 0, 0, 'AR', 'PE', 'N')");

    QSqlDatabase other = QSqlDatabase::cloneDatabase(db, "autre_poste");
    ASSERT_TRUE(other.open());
    execSql(other, "SET search_path TO " + pg.schema());
    const int holder = queryValue(other, "SELECT pg_backend_pid()").toInt();
    ASSERT_TRUE(other.transaction());
    execSql(other, "SELECT ID FROM agence WHERE ID = :id FOR UPDATE", {{"id", ar}});

    QProcess station;
    station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    station.start(QStringLiteral(KALDO_TEST_POSTE),
                  {"--pg-schema", pg.schema(), "--create", "invoices", "--count", "1", "--poste", "0"});
    ASSERT_TRUE(station.waitForStarted(10000));
    QByteArray line;
    while (line != "pret" && station.waitForReadyRead(30000))
        while (station.canReadLine() && line != "pret") line = station.readLine().trimmed();
    ASSERT_EQ(line, "pret");
    station.write("go\n");
    station.waitForBytesWritten(5000);
    // Until the workstation waits for a row this test holds.
    QElapsedTimer clock;
    clock.start();
    while (queryValue(db, "SELECT COUNT(*) FROM pg_stat_activity WHERE :holder = ANY(pg_blocking_pids(pid))",
                      {{"holder", holder}}).toInt() == 0 &&
           clock.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_LT(clock.elapsed(), 20000) << "the workstation never waited";
    // The second row: given at once, the workstation having waited for the first.
    execSql(other, "SELECT ID FROM agence WHERE ID = :id FOR UPDATE", {{"id", ai}});
    execSql(other, "UPDATE agence SET NO_FACTURE = NO_FACTURE + 1 WHERE CODE = '01'");
    ASSERT_TRUE(other.commit());
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("autre_poste");

    station.closeWriteChannel();
    ASSERT_TRUE(station.waitForFinished(30000));
    const QString said = QString::fromUtf8(station.readAllStandardOutput());
    EXPECT_TRUE(said.contains("cree 2023070013")) << said.toStdString();
    // Not even once refused and run again: it waited for the first row only.
    EXPECT_TRUE(said.contains("reprises 0\n")) << said.toStdString();
    EXPECT_FALSE(said.contains("refus")) << said.toStdString();
    EXPECT_EQ(queryValue(db, "SELECT MIN(NO_FACTURE) FROM agence").toInt(), 14);
}

} // namespace


namespace {

// The same meeting at a known moment: another workstation saves an owner under the number this
// one prepared, while the new owner is still being typed in.
TEST(OwnerNumberTakenMeanwhile, GivesWayToTheNextFreeNumberAndSaysSo)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        Dataset& owners = f.ds("wwInf_prod");
        owners.open();
        ASSERT_TRUE(owners.append());
        ASSERT_EQ(owners.field("NO_ACT").asString(), "0042");
        f.exec("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0042', 'Saisi ailleurs')");

        ASSERT_TRUE(owners.post());
        EXPECT_EQ(owners.field("NO_ACT").asString(), "0043");
        EXPECT_EQ(f.value("SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0043'").toString(), "Nouveau propriétaire 0043");
        EXPECT_EQ(f.value("SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0042'").toString(), "Saisi ailleurs");
        ASSERT_EQ(f.messages->shown.size(), 1);
        EXPECT_TRUE(f.messages->shown.first().contains("0042")) << f.messages->shown.first();

        // A name typed in is kept; an owner saved with a free number says nothing.
        f.messages->shown.clear();
        ASSERT_TRUE(owners.append());
        owners.field("NOM_PROD").setValue("Tremblay");
        f.exec("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0044', 'Saisi ailleurs')");
        ASSERT_TRUE(owners.post());
        EXPECT_EQ(f.value("SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0045'").toString(), "Tremblay");
        ASSERT_TRUE(owners.append());
        ASSERT_TRUE(owners.post());
        EXPECT_EQ(owners.field("NO_ACT").asString(), "0046");
        EXPECT_EQ(f.messages->shown.size(), 1);
    });
}

} // namespace
