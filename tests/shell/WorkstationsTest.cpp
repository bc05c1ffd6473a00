// Several workstations creating records at one moment on one database: real processes, each
// with the data module's datasets and rules, on one SQLite file and on one server database.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

#include "TestSupport.h"
#include "platform/DbConnection.h"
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
};

// Starts the workstations, lets them go at one moment, and gathers what each did.
Outcome runWorkstations(int stations, const QStringList& arguments)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < stations; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(KALDO_TEST_POSTE), arguments + QStringList{"--poste", QString::number(i)});
        processes.push_back(std::move(p));
    }
    for (auto& p : processes) {
        EXPECT_TRUE(p->waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        while (!p->canReadLine() && clock.elapsed() < 30000) p->waitForReadyRead(1000);
        EXPECT_EQ(p->readLine().trimmed(), "pret");
    }
    // Written at once: QProcess holds written bytes until asked to send them.
    for (auto& p : processes) {
        p->write("go\n");
        p->waitForBytesWritten(5000);
    }
    Outcome outcome;
    for (auto& p : processes) {
        p->closeWriteChannel();
        EXPECT_TRUE(p->waitForFinished(120000)) << "a workstation did not finish in time";
        if (p->state() != QProcess::NotRunning) p->kill(), p->waitForFinished(5000);
        EXPECT_EQ(p->exitCode(), 0);
        bool finished = false;
        for (const QString& line : QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("cree ")) outcome.created << line.mid(5);
            else if (line.startsWith("refus")) outcome.refused << line;
            else if (line.startsWith("message ")) outcome.messages << line.mid(8);
            else if (line == "fin") finished = true;
            else ADD_FAILURE() << line.toStdString();
        }
        EXPECT_TRUE(finished);
    }
    return outcome;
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
void expectAllSavedOnce(const Outcome& o, const QString& notice = QString())
{
    EXPECT_EQ(o.refused, QStringList());
    QStringList messages = o.messages;
    if (!notice.isEmpty()) messages = messages.filter(QRegularExpression("^(?!.*" + QRegularExpression::escape(notice) + ")"));
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(o.created.size(), 2 * kEach);
    EXPECT_EQ(QSet<QString>(o.created.begin(), o.created.end()).size(), 2 * kEach);
}

// The serials of the numbers saved: every one of first..first+199, none twice.
void expectSerials(const QStringList& numbers, const QString& prefix, int first, int digits)
{
    QSet<int> serials;
    for (const QString& n : numbers) {
        EXPECT_TRUE(n.startsWith(prefix)) << n;
        serials.insert(n.right(digits).toInt());
    }
    QSet<int> expected;
    for (int i = 0; i < 2 * kEach; ++i) expected.insert(first + i);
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

INSTANTIATE_TEST_SUITE_P(Engines, WorkstationsTest, testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const testing::TestParamInfo<Engine>& info) {
                             return info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL";
                         });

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
