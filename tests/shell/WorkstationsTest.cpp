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

namespace {

enum class Engine { Sqlite, Postgres };

// Records each workstation creates: enough for the two to meet many times, few enough to stay quick.
constexpr int kEach = 100;

struct Outcome {
    QStringList created;   // keys saved
    QStringList refused;   // saves or creations refused, with the reason
    QStringList messages;  // messages shown
    int retries = 0;       // transactions run again after a contention refusal
    int writers = 0;       // workstations that saved at least one record
    QStringList reads;     // "lu N" of the workstations that opened at the signal
};

// Starts the workstations, lets them go at one moment, and gathers what each did.
Outcome runWorkstations(int stations, const QStringList& arguments,
                        const std::function<QStringList(int)>& own = [](int) { return QStringList(); })
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < stations; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(KALDO_TEST_POSTE), arguments + own(i) + QStringList{"--poste", QString::number(i)});
        processes.push_back(std::move(p));
    }
    // What a workstation says while it opens (messages) comes before it is ready.
    QVector<QString> opening(stations);
    for (int i = 0; i < stations; ++i) {
        QProcess& p = *processes[i];
        EXPECT_TRUE(p.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        QByteArray line;
        while (line != "pret" && clock.elapsed() < 30000) {
            while (!p.canReadLine() && clock.elapsed() < 30000) p.waitForReadyRead(1000);
            if (!p.canReadLine()) break;
            line = p.readLine().trimmed();
            if (line != "pret") opening[i] += QString::fromUtf8(line) + '\n';
        }
        EXPECT_EQ(line, "pret");
    }
    // Written at once: QProcess holds written bytes until asked to send them.
    for (auto& p : processes) {
        p->write("go\n");
        p->waitForBytesWritten(5000);
    }
    Outcome outcome;
    for (int i = 0; i < stations; ++i) {
        auto& p = processes[i];
        p->closeWriteChannel();
        EXPECT_TRUE(p->waitForFinished(120000)) << "a workstation did not finish in time";
        if (p->state() != QProcess::NotRunning) p->kill(), p->waitForFinished(5000);
        EXPECT_EQ(p->exitCode(), 0);
        bool finished = false;
        bool wrote = false;
        for (const QString& line : (opening[i] + QString::fromUtf8(p->readAllStandardOutput())).split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("cree ")) outcome.created << line.mid(5), wrote = true;
            else if (line.startsWith("lu ")) outcome.reads << line.mid(3);
            else if (line.startsWith("refus")) outcome.refused << line;
            else if (line.startsWith("message ")) outcome.messages << line.mid(8);
            else if (line.startsWith("reprises ")) outcome.retries += line.mid(9).toInt();
            else if (line == "fin") finished = true;
            else ADD_FAILURE() << line.toStdString();
        }
        EXPECT_TRUE(finished);
        outcome.writers += wrote;
    }
    return outcome;
}

// Workstations started once that open the database together tour after tour (--tours): each tour
// they say "pret", before() runs, they open at one moment, work, say "fin", and all keep the
// database open until every one has said it; then they close it (their locks let go).
QVector<Outcome> runTours(int stations, int tours, const QStringList& arguments, const std::function<void(int)>& before,
                          const std::function<QStringList(int)>& own = [](int) { return QStringList(); })
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < stations; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(KALDO_TEST_POSTE),
                 arguments + own(i) + QStringList{"--tours", QString::number(tours), "--poste", QString::number(i)});
        EXPECT_TRUE(p->waitForStarted(10000));
        processes.push_back(std::move(p));
    }
    // The lines of one workstation up to the one awaited (that one left out).
    auto linesUntil = [](QProcess& p, const QByteArray& awaited) {
        QStringList lines;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            while (!p.canReadLine() && clock.elapsed() < 60000 && p.state() == QProcess::Running) p.waitForReadyRead(500);
            if (!p.canReadLine()) break;
            const QByteArray line = p.readLine().trimmed();
            if (line == awaited) return lines;
            lines << QString::fromUtf8(line);
        }
        ADD_FAILURE() << "a workstation did not say " << awaited.constData() << ": " << lines.join('\n').toStdString();
        return lines;
    };
    auto tell = [&] {
        for (auto& p : processes) p->write("go\n");
        for (auto& p : processes) p->waitForBytesWritten(5000);
    };
    QVector<Outcome> outcomes;
    for (int t = 0; t < tours; ++t) {
        Outcome outcome;
        for (auto& p : processes) linesUntil(*p, "pret");
        before(t);
        tell();
        for (auto& p : processes) {
            bool wrote = false;
            for (const QString& line : linesUntil(*p, "fin")) {
                if (line.startsWith("cree ")) outcome.created << line.mid(5), wrote = true;
                else if (line.startsWith("lu ")) outcome.reads << line.mid(3);
                else if (line.startsWith("refus")) outcome.refused << line;
                else if (line.startsWith("message ")) outcome.messages << line.mid(8);
                else if (line.startsWith("reprises ")) outcome.retries += line.mid(9).toInt();
                else ADD_FAILURE() << line.toStdString();
            }
            outcome.writers += wrote;
        }
        tell();  // every one has had its try: they close
        outcomes << outcome;
    }
    for (auto& p : processes) {
        p->closeWriteChannel();
        EXPECT_TRUE(p->waitForFinished(30000));
        if (p->state() != QProcess::NotRunning) p->kill(), p->waitForFinished(5000);
        EXPECT_EQ(p->exitCode(), 0);
    }
    return outcomes;
}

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

// The serials of the numbers saved: every one of first..first+total-1, none twice.
void expectSerials(const QStringList& numbers, const QString& prefix, int first, int digits, int total = 2 * kEach)
{
    QSet<int> serials;
    for (const QString& n : numbers) {
        EXPECT_TRUE(n.startsWith(prefix)) << n;
        serials.insert(n.right(digits).toInt());
    }
    QSet<int> expected;
    for (int i = 0; i < total; ++i) expected.insert(first + i);
    EXPECT_EQ(serials, expected);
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
    const Outcome o = run("invoices");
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
        if (QString(c.what) == "dispatches") {
            // Each dispatch says what it holds, after the notice of a number given meanwhile.
            static const QRegularExpression done(" ?L'envoi 202307\\d{4} de l'agence 01 comprend 1 prescription\\.$");
            EXPECT_EQ(o.messages.filter(done).size(), kTotal) << o.messages.join("\n").toStdString();
            for (QString& m : o.messages) m.remove(done);
            o.messages.removeAll(QString());
        }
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

// A SQLite file on a network share (a share taken as such by the workstations), reached by two
// machines: the first to open it writes it, the other reads it and is told who writes.
class SqliteOnAShare : public testing::Test {
protected:
    void SetUp() override
    {
        const NetworkShare::Probe previous =
            NetworkShare::setProbe([](const QString&) { return NetworkShare::Filesystem{0x6969, "nfs4"}; });
        {
            QSqlDatabase db = DbConnection::openSqlite("share_setup", file(), true);
            RulesFixture fill(db); // owner 0041, its lot, the municipality, agency 01 at 240015
        }
        DbConnection::closeConnection("share_setup");
        NetworkShare::setProbe(previous);
        ASSERT_FALSE(QFileInfo::exists(file() + ".verrou")) << "let go with its connection";
    }
    QString file() const { return dir_.filePath("DataKaldo.mdb"); }
    QStringList arguments(int count) const
    {
        return {"--sqlite", file(), "--partage", "--create", "prescriptions", "--count", QString::number(count)};
    }
    QVariant value(const QString& sql)
    {
        QVariant v;
        {
            QSqlDatabase db = DbConnection::openSqlite("share_check", file(), false);
            v = queryValue(db, sql);
        }
        DbConnection::closeConnection("share_check");
        return v;
    }
    QTemporaryDir dir_;
};

TEST_F(SqliteOnAShare, OneWorkstationWritesTheOtherOnlyReads)
{
    const Outcome o = runWorkstations(2, arguments(kEach));
    // One wrote every prescription under consecutive numbers; the other was told, once, who
    // writes, and saved nothing.
    EXPECT_EQ(o.created.size(), kEach);
    expectSerials(o.created, "0103207", 240015, 6, kEach);
    EXPECT_EQ(o.refused.size(), kEach);
    for (const QString& r : o.refused)
        EXPECT_TRUE(r.contains("La base de données est ouverte en lecture seule sur ce poste")) << r;
    const QStringList told = o.messages.filter("l'a ouverte en écriture depuis le");
    ASSERT_EQ(told.size(), 1) << o.messages.join('\n');
    EXPECT_TRUE(told[0].contains(QSysInfo::machineHostName())) << told[0];
    EXPECT_TRUE(told[0].contains(file() + ".verrou")) << told[0];
    EXPECT_EQ(value("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inf_pres").toInt(), kEach);
    EXPECT_FALSE(QFileInfo::exists(file() + ".verrou")) << "the writer let go when it ended";
}

// The lock a workstation of this host left when it was killed: a process that is gone.
QByteArray staleLock()
{
    QProcess gone;
    gone.start("sh", {"-c", "echo $$"});
    gone.waitForFinished(5000);
    const QByteArray pid = gone.readAllStandardOutput().trimmed();
    return "hote=" + QSysInfo::machineHostName().toUtf8() + "\nmachine=" + ProcessOwner::machineId().toUtf8() +
           "\nutilisateur=marie\nprocessus=" + pid +
           "\ndepuis=2024-05-01T08:30:00\n";
}

TEST_F(SqliteOnAShare, ManyWorkstationsTakingOverOneStaleLockLeaveOneWriterEveryTime)
{
    constexpr int Tours = 60;
    constexpr int Stations = 6;
    constexpr int Each = 2;
    const QByteArray stale = staleLock();
    const QVector<Outcome> tours = runTours(Stations, Tours, arguments(Each), [&](int) {
        EXPECT_FALSE(QFileInfo::exists(file() + ".verrou")) << "the writer of the last tour let go";
        TestSupport::writeFile(file() + ".verrou", stale);
    });
    QMap<int, int> toursByWriters;
    QStringList numbers;
    for (const Outcome& o : tours) {
        ++toursByWriters[o.writers];
        numbers += o.created;
        EXPECT_EQ(o.reads.size(), Stations) << "every workstation reads";
        EXPECT_EQ(o.messages.filter("inconnu"), QStringList());
    }
    std::cout << "tours by number of writers:";
    for (auto it = toursByWriters.cbegin(); it != toursByWriters.cend(); ++it)
        std::cout << ' ' << it.key() << " writer(s): " << it.value();
    std::cout << std::endl;
    EXPECT_EQ(toursByWriters, (QMap<int, int>{{1, Tours}}));
    EXPECT_EQ(numbers.size(), Tours * Each);
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), numbers.size()) << "a number given twice";
    EXPECT_EQ(value("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inf_pres").toInt(), numbers.size());
    EXPECT_FALSE(QFileInfo::exists(file() + ".verrou"));
}

TEST_F(SqliteOnAShare, MachinesOpeningAtOneMomentOneWritesTheOthersReadAndKnowWhoWrites)
{
    constexpr int Tours = 30;
    constexpr int Machines = 6;
    const QString agencies = value("SELECT COUNT(*) FROM agence").toString();
    // Each machine is one workstation under a name of its own; each tour the file is as a local
    // program leaves it: in write-ahead log mode.
    const QVector<Outcome> tours = runTours(
        Machines, Tours, arguments(1),
        [&](int) {
            DbConnection::openSqlite("share_local", file(), false);
            DbConnection::closeConnection("share_local");
        },
        [](int m) { return QStringList{"--hote", QString("poste-%1").arg(m)}; });
    QMap<int, int> toursByWriters;
    for (const Outcome& o : tours) {
        ++toursByWriters[o.writers];
        EXPECT_EQ(o.reads.filter(QRegularExpression("^" + agencies + "$")).size(), Machines)
            << "every machine reads the database: " << o.reads.join(' ').toStdString();
        const QStringList told = o.messages.filter("l'a ouverte en écriture depuis le");
        EXPECT_EQ(told.size(), Machines - 1) << o.messages.join('\n').toStdString();
        for (const QString& t : told) EXPECT_FALSE(t.contains("inconnu")) << t.toStdString();
        EXPECT_EQ(o.refused.filter("lecture seule").size(), Machines - 1) << o.refused.join('\n').toStdString();
    }
    std::cout << "tours by number of writers:";
    for (auto it = toursByWriters.cbegin(); it != toursByWriters.cend(); ++it)
        std::cout << ' ' << it.key() << " writer(s): " << it.value();
    std::cout << std::endl;
    EXPECT_EQ(toursByWriters, (QMap<int, int>{{1, Tours}}));
    EXPECT_EQ(value("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inf_pres").toInt(), Tours);
}

TEST_F(SqliteOnAShare, TheSessionsEndLetsGoOfTheLock)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess station;
        station.start(QStringLiteral(KALDO_TEST_POSTE), arguments(1) + QStringList{"--attendre-fin", "--poste", "0"});
        ASSERT_TRUE(station.waitForStarted(10000));
        auto waitFor = [&](const QByteArray& said) {
            QByteArray line;
            while (line != said) {
                while (!station.canReadLine() && station.waitForReadyRead(30000)) {
                }
                if (!station.canReadLine()) return false;
                line = station.readLine().trimmed();
            }
            return true;
        };
        ASSERT_TRUE(waitFor("pret"));
        station.write("go\n");
        ASSERT_TRUE(waitFor("fin"));
        ASSERT_TRUE(QFileInfo::exists(file() + ".verrou"));
        ::kill(pid_t(station.processId()), signal);
        ASSERT_TRUE(station.waitForFinished(10000));
        EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(station.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(file() + ".verrou"));
    }
}

TEST_F(SqliteOnAShare, ALockWhoseProcessIsGoneIsTakenOverOneOfAnotherHostIsNot)
{
    // A workstation of this host that was killed leaves its lock behind.
    QProcess killed;
    killed.start(QStringLiteral(KALDO_TEST_POSTE), arguments(5) + QStringList{"--poste", "0"});
    ASSERT_TRUE(killed.waitForStarted(10000));
    QByteArray line;
    while (line != "pret") {
        while (!killed.canReadLine() && killed.waitForReadyRead(30000)) {
        }
        ASSERT_TRUE(killed.canReadLine());
        line = killed.readLine().trimmed();
    }
    ASSERT_TRUE(QFileInfo::exists(file() + ".verrou"));
    killed.kill();
    killed.waitForFinished(5000);
    ASSERT_TRUE(QFileInfo::exists(file() + ".verrou"));
    Outcome o = runWorkstations(1, arguments(5));
    EXPECT_EQ(o.created.size(), 5);
    EXPECT_EQ(o.refused, QStringList());
    EXPECT_EQ(o.messages.filter("lecture seule"), QStringList());

    // Another machine's lock: its process cannot be looked at from here.
    TestSupport::writeFile(file() + ".verrou",
                           "hote=poste-rouge\nutilisateur=marie\nprocessus=4242\ndepuis=2024-05-01T08:30:00\n");
    o = runWorkstations(1, arguments(5));
    EXPECT_EQ(o.created, QStringList());
    ASSERT_EQ(o.messages.filter("poste-rouge").size(), 1) << o.messages.join('\n');
    EXPECT_TRUE(o.messages.filter("poste-rouge")[0].contains(
        "le poste poste-rouge (utilisateur marie, processus 4242) l'a ouverte en écriture depuis le 01/05/2024 à 08:30:00"))
        << o.messages.join('\n');
    EXPECT_TRUE(QFileInfo::exists(file() + ".verrou")) << "another machine's lock stays";
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inf_pres").toInt(), 5);

    // Another machine under this host's name (systems install under one default name), whose process
    // number is ended here, and a lock of an older version that names no machine: neither holder is
    // taken for gone.
    const QByteArray ownMachine = "machine=" + ProcessOwner::machineId().toUtf8() + "\n";
    const QByteArray locks[] = {QByteArray(staleLock()).replace(ownMachine, "machine=0123456789abcdef\n"),
                                QByteArray(staleLock()).replace(ownMachine, "")};
    for (const QByteArray& lock : locks) {
        SCOPED_TRACE(lock.toStdString());
        TestSupport::writeFile(file() + ".verrou", lock);
        o = runWorkstations(1, arguments(5));
        EXPECT_EQ(o.created, QStringList());
        EXPECT_EQ(o.messages.filter("lecture seule").size(), 1) << o.messages.join('\n');
        EXPECT_TRUE(QFileInfo::exists(file() + ".verrou"));
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inf_pres").toInt(), 5);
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
