// A record's edit while another workstation works on the same database, on both engines: nothing
// is locked while the user types, no read waits for a writer, the edit owns its record's rows
// alone, and what another workstation did meanwhile is met at the Save, which refuses in French
// with nothing written and the edit kept whole (or, for a record gone or a row locked, for good).
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>
#include <QFile>
#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>

#include "DatasetFixture.h"
#include "platform/DatasetSql.h"
#include "platform/RecordEdit.h"
#include "platform/WaitNotice.h"

using namespace DatasetTesting;

namespace {

class HeldEditTest : public DatasetTest {
protected:
    void SetUp() override
    {
        DatasetTest::SetUp();
        if (IsSkipped()) return;
        const bool pg = GetParam() == Engine::Postgres;
        if (!pg) queryValue(db, "PRAGMA journal_mode = WAL");  // as the program opens its file
        execSql(db, QString("CREATE TABLE Banque_f (ID %1, NO_ACT VARCHAR(4), CODE_INT VARCHAR(3), "
                            "SUPERFICIE DOUBLE PRECISION, ETAT VARCHAR(2), NO_FACT VARCHAR(10), REJETE %2)")
                        .arg(pg ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT", pg ? "SMALLINT" : "YESNO"));
        execSql(db, "CREATE TABLE Compteur (ID INTEGER PRIMARY KEY, SUIVANT INTEGER)");
        execSql(db, "INSERT INTO Compteur (ID, SUIVANT) VALUES (1, 100)");
        resetLines();
        record = owners();
        RecordEdit::declareRecord(record.get());
        lines = std::make_unique<Dataset>(db, "Banque_f");
        lines->setSql("SELECT * FROM Banque_f ORDER BY ID");
        lines->setGuardedFields({"ETAT", "NO_FACT"});
        RecordEdit::setLockingColumns("Banque_f", {"ETAT", "NO_FACT"});
        RecordEdit::belongsTo(lines.get(), {record.get()});
        lines->open();
    }

    void resetLines()
    {
        execSql(db, "DELETE FROM Banque_f");
        for (const char* code : {"VM", "EC"})
            execSql(db, "INSERT INTO Banque_f (NO_ACT, CODE_INT, SUPERFICIE, ETAT) VALUES ('0001', :c, 2, 'PE')",
                    {{"c", code}});
    }

    // A's edit: the owner renamed, the first line's area changed, a line added; then A types on.
    void typeEdit()
    {
        ASSERT_TRUE(record->edit());
        record->field("NOM_PROD").setValue("Tremblay-Roy");
        lines->first();
        ASSERT_TRUE(lines->edit());
        lines->field("SUPERFICIE").setValue(3.5);
        ASSERT_TRUE(lines->post());
        ASSERT_TRUE(lines->append());
        lines->field("NO_ACT").setValue("0001");
        lines->field("CODE_INT").setValue("PL");
        lines->field("SUPERFICIE").setValue(1.25);
        lines->field("ETAT").setValue("PE");
        ASSERT_TRUE(lines->post());
    }

    QString refusalOfSave()
    {
        try {
            record->post();
        } catch (const DatasetError& e) {
            return e.text;
        }
        return QString();
    }

    static QString linesOf(const QSqlDatabase& conn)
    {
        QSqlQuery q(conn);
        q.exec("SELECT CODE_INT, SUPERFICIE, ETAT, NO_FACT FROM Banque_f ORDER BY ID");
        QStringList out;
        while (q.next())
            out << QString("%1 %2 %3%4").arg(q.value(0).toString()).arg(q.value(1).toDouble()).arg(q.value(2).toString(),
                                                                                          q.value(3).toString());
        return out.join(", ");
    }

    std::unique_ptr<Dataset> record;
    std::unique_ptr<Dataset> lines;
};

TEST_P(HeldEditTest, NothingIsHeldInTheDatabaseWhileTheUserTypes)
{
    const bool pg = GetParam() == Engine::Postgres;
    OtherWorkstation other(db);
    QSqlDatabase b = other.db();
    if (!pg) {
        // The other workstation does not wait at all: any lock left would refuse it at once.
        b.close();
        b.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        ASSERT_TRUE(b.open());
    }
    typeEdit();
    EXPECT_EQ(linesOf(b), "VM 2 PE, EC 2 PE") << "the other workstation sees nothing of an edit not saved";
    EXPECT_EQ(linesOf(db), "VM 2 PE, EC 2 PE") << "nor does any other window of this one";
    if (pg) {
        EXPECT_EQ(queryValue(b, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                "state LIKE 'idle in transaction%'").toInt(),
                  0);
    }
    // The other workstation writes the same tables, another record's rows, without waiting.
    QSqlQuery write(b);
    EXPECT_TRUE(write.exec("UPDATE Inf_prod SET NOM_PROD = 'Gagnon-Roy' WHERE NO_ACT = '0004'")) << write.lastError().text().toStdString();
    EXPECT_TRUE(write.exec("INSERT INTO Banque_f (NO_ACT, CODE_INT, SUPERFICIE, ETAT) VALUES ('0004', 'EP', 7, 'PE')"))
        << write.lastError().text().toStdString();

    // The edit's own statements read its rows as they will be stored, and never wait for a writer:
    // here the other workstation holds a write (its row lock, or SQLite's write lock) meanwhile.
    QSqlQuery hold(b);
    ASSERT_TRUE(hold.exec(pg ? "BEGIN" : "BEGIN IMMEDIATE"));
    ASSERT_TRUE(hold.exec("UPDATE Banque_f SET NO_FACT = '' WHERE CODE_INT = 'VM'"));
    QElapsedTimer clock;
    clock.start();
    {
        RecordEdit::Within within(record.get());
        EXPECT_EQ(queryValue(db, "SELECT SUM(SUPERFICIE) FROM Banque_f WHERE NO_ACT = '0001'").toDouble(), 6.75);
        lines->refresh();
        EXPECT_EQ(lines->recordCount(), 4);
    }
    EXPECT_LT(clock.elapsed(), 2000) << "a read of the edit waited for the other workstation's write";
    ASSERT_TRUE(hold.exec("ROLLBACK"));

    ASSERT_TRUE(record->post());
    EXPECT_FALSE(record->isEditing());
    // The line added took its key as it was typed, before the other workstation's.
    EXPECT_EQ(linesOf(b), "VM 3.5 PE, EC 2 PE, PL 1.25 PE, EP 7 PE");
    EXPECT_EQ(queryValue(b, "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0001'").toString(), "Tremblay-Roy");
    EXPECT_EQ(queryValue(b, "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0004'").toString(), "Gagnon-Roy");
    // The line added in the edit is stored under the key its dataset holds.
    ASSERT_TRUE(lines->locate("CODE_INT", "PL"));
    EXPECT_EQ(queryValue(b, "SELECT CODE_INT FROM Banque_f WHERE ID = :id", {{"id", lines->field("ID").value()}}).toString(),
              "PL");

    // Cancel: nothing of the edit ever reached the database, the lines read again.
    typeEdit();
    record->cancel();
    // The line added took its key as it was typed, before the other workstation's.
    EXPECT_EQ(linesOf(b), "VM 3.5 PE, EC 2 PE, PL 1.25 PE, EP 7 PE");
    EXPECT_EQ(lines->recordCount(), 4);
}

TEST_P(HeldEditTest, AnotherWorkstationsChangeIsMetAtTheSaveNeverByWaiting)
{
    struct Case {
        const char* name;
        const char* other;     // what the other workstation saves while A types
        const char* refusal;   // empty: A's save goes through
        bool forGood;          // refused however many times A saves
        const char* stored;    // the lines once A saved again, or cancelled when refused for good
    };
    const Case cases[] = {
        {"another line of the record", "UPDATE Banque_f SET SUPERFICIE = 9 WHERE CODE_INT = 'EC'", "", false,
         "VM 3.5 PE, EC 9 PE, PL 1.25 PE"},
        {"the same line's area", "UPDATE Banque_f SET SUPERFICIE = 4 WHERE CODE_INT = 'VM'",
         "SUPERFICIE : « 4 » (la vôtre : « 3.5 »)", false, "VM 3.5 PE, EC 2 PE, PL 1.25 PE"},
        {"the same line invoiced", "UPDATE Banque_f SET ETAT = 'PF', NO_FACT = '2026070006' WHERE CODE_INT = 'VM'",
         "ETAT : « PF » (lu : « PE »)", true, "VM 2 PF2026070006, EC 2 PE"},
        {"the same line deleted", "DELETE FROM Banque_f WHERE CODE_INT = 'VM'", "a été supprimé entre-temps", false,
         "EC 2 PE, PL 1.25 PE"},
    };
    OtherWorkstation other(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetLines();
        execSql(db, "UPDATE Inf_prod SET NOM_PROD = 'Tremblay' WHERE NO_ACT = '0001'");
        lines->refresh();
        record->refresh();
        record->first();
        typeEdit();
        QSqlQuery write(other.db());
        ASSERT_TRUE(write.exec(c.other)) << write.lastError().text().toStdString();
        const QString byOther = linesOf(other.db());
        for (int attempt = 0; *c.refusal && attempt < (c.forGood ? 3 : 1); ++attempt) {
            const QString message = refusalOfSave();
            EXPECT_TRUE(message.contains(c.refusal)) << message.toStdString();
            EXPECT_TRUE(message.contains("Banque_f", Qt::CaseInsensitive) && message.contains("Rien n'a été enregistré"))
                << message.toStdString();
            EXPECT_TRUE(record->isEditing()) << "the edit goes on";
            EXPECT_EQ(record->field("NOM_PROD").asString(), "Tremblay-Roy");
            EXPECT_EQ(linesOf(other.db()), byOther) << "nothing of A's edit written";
            EXPECT_EQ(queryValue(other.db(), "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0001'").toString(), "Tremblay");
        }
        if (c.forGood) {
            record->cancel();
        } else {
            // Saving again, after being told, keeps A's values and the other's other changes.
            ASSERT_TRUE(record->post());
            EXPECT_EQ(queryValue(other.db(), "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0001'").toString(), "Tremblay-Roy");
        }
        EXPECT_EQ(linesOf(other.db()), c.stored);
    }
}

// A line open in the edit that is deleted meanwhile (by another workstation, or a command of this
// one): leaving it is refused naming the line as the user knows it, nothing written, the rest of
// the edit kept for its Save.
TEST_P(HeldEditTest, ALineDeletedWhileOpenIsNamedWhenLeft)
{
    RecordEdit::describeRows("Banque_f", [](const QVariantMap& row) {
        return QStringLiteral("la ligne de travaux %1 du propriétaire %2").arg(row.value("CODE_INT").toString(),
                                                                              row.value("NO_ACT").toString());
    }, true);
    struct Unnamed {
        ~Unnamed() { RecordEdit::describeRows("Banque_f", {}, false); }
    } unnamed;
    OtherWorkstation other(db);
    ASSERT_TRUE(record->edit());
    record->field("NOM_PROD").setValue("Tremblay-Roy");
    lines->first();
    ASSERT_TRUE(lines->edit());
    lines->field("SUPERFICIE").setValue(3.5);
    QSqlQuery write(other.db());
    ASSERT_TRUE(write.exec("DELETE FROM Banque_f WHERE CODE_INT = 'VM'")) << write.lastError().text().toStdString();
    QString refusal;
    try {
        lines->post();
    } catch (const DatasetError& e) {
        refusal = e.text;
    }
    EXPECT_EQ(refusal, "La ligne de travaux VM du propriétaire 0001 est introuvable : elle a été supprimée ou modifiée "
                       "entre-temps. Rien n'a été enregistré.");
    lines->cancel();
    EXPECT_TRUE(record->post());
    EXPECT_EQ(linesOf(other.db()), "EC 2 PE");
    EXPECT_EQ(queryValue(other.db(), "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0001'").toString(), "Tremblay-Roy");
}

// Two Saves changing the same lines in opposite orders would each hold one line and wait for the
// other's: a Save locks the lines it changes in the order of their keys, whatever the order the
// user changed them in. Here the other workstation holds the higher key's line; the Save, which
// changed it first, waits for it holding the lower one already.
TEST_P(HeldEditTest, ASaveLocksTheLinesItChangesInTheOrderOfTheirKeys)
{
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "SQLite locks its whole file";
    const qlonglong low = queryValue(db, "SELECT MIN(ID) FROM Banque_f").toLongLong();
    const qlonglong high = queryValue(db, "SELECT MAX(ID) FROM Banque_f").toLongLong();
    ASSERT_TRUE(record->edit());
    for (const qlonglong id : {high, low}) {
        ASSERT_TRUE(lines->locate("ID", id));
        ASSERT_TRUE(lines->edit());
        lines->field("SUPERFICIE").setValue(double(100 + id));
        ASSERT_TRUE(lines->post());
    }
    // The other workstation runs in a thread of its own (a connection belongs to its thread).
    const QString schema = queryValue(db, "SELECT current_schema()").toString();
    const QString host = db.hostName(), user = db.userName(), password = db.password(), name = db.databaseName();
    const int port = db.port();
    std::atomic<bool> holding{false}, saveEnded{false};
    std::atomic<int> lowHeldBySave{-1};
    std::thread other([&] {
        {
            QSqlDatabase b = QSqlDatabase::addDatabase("QPSQL", "poste_verrou");
            b.setHostName(host), b.setPort(port), b.setUserName(user), b.setPassword(password), b.setDatabaseName(name);
            if (!b.open()) {
                holding = true;
                return;
            }
            QSqlQuery q(b);
            q.exec("SET search_path TO " + schema);
            q.exec("BEGIN");
            q.exec(QString("UPDATE Banque_f SET NO_FACT = NO_FACT WHERE ID = %1").arg(high));
            holding = true;
            // Until the Save waits for this transaction (for the line held here).
            while (!saveEnded) {
                q.exec("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND locktype = 'transactionid' "
                       "AND transactionid = xid(pg_current_xact_id())");
                if (q.next() && q.value(0).toInt() > 0) break;
                QThread::msleep(5);
            }
            if (!saveEnded) lowHeldBySave = q.exec(QString("SELECT 1 FROM Banque_f WHERE ID = %1 FOR UPDATE NOWAIT").arg(low)) ? 0 : 1;
            q.exec("ROLLBACK");
            b.close();
        }
        QSqlDatabase::removeDatabase("poste_verrou");
    });
    while (!holding) QThread::msleep(5);
    bool saved = false;
    try {
        saved = record->post();
    } catch (const DatasetError& e) {
        ADD_FAILURE() << e.text.toStdString();
    }
    saveEnded = true;
    other.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(lowHeldBySave, 1) << "the Save waited for the higher key's line before locking the lower one";
    EXPECT_EQ(queryValue(db, "SELECT SUM(SUPERFICIE) FROM Banque_f").toLongLong(), 200 + low + high);
}

// On SQLite a line added within the edit takes its key for good in the file, which needs the file's
// write lock: while another program holds it, the line waits for that program's write to end, and
// a wait longer than a moment is said to the user (here the other program ends its write when told).
TEST_P(HeldEditTest, ALineAddedWhileAnotherProgramWritesWaitsItsTurn)
{
    if (GetParam() != Engine::Sqlite) GTEST_SKIP() << "the server's sequences never wait";
    OtherWorkstation other(db);
    ASSERT_TRUE(record->edit());
    QSqlQuery hold(other.db());
    ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE"));
    ASSERT_TRUE(hold.exec("UPDATE Compteur SET SUIVANT = SUIVANT + 1"));
    QStringList told;
    const WaitNotice::Sink before = WaitNotice::install([&](const QString& text) {
        told << text;
        if (!text.isEmpty()) EXPECT_TRUE(hold.exec("COMMIT"));
    });
    ASSERT_TRUE(lines->append());
    lines->field("NO_ACT").setValue("0001");
    lines->field("CODE_INT").setValue("PL");
    lines->field("SUPERFICIE").setValue(1);
    lines->field("ETAT").setValue("PE");
    EXPECT_TRUE(lines->post());
    WaitNotice::install(before);
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_TRUE(told.first().startsWith("Un autre programme enregistre dans la base de données")) << told.first().toStdString();
    EXPECT_EQ(told.last(), QString()) << "the wait's end is said too";
    EXPECT_EQ(queryValue(other.db(), "SELECT SUIVANT FROM Compteur").toInt(), 101) << "the other program's write went first";
    EXPECT_TRUE(record->post());
    EXPECT_EQ(linesOf(other.db()), "VM 2 PE, EC 2 PE, PL 1 PE");
}

// A yes/no column of a row the edit holds is told as the user reads it, "oui" or "non".
TEST_P(HeldEditTest, AYesNoColumnInAConflictReadsOuiOrNon)
{
    // On the server a yes/no column is a whole number, which the dataset showing it knows as yes/no.
    OtherWorkstation other(db);
    execSql(db, "UPDATE Banque_f SET REJETE = 0");
    lines->setBooleanFields({"REJETE"});
    lines->refresh();
    RecordEdit::setLockingColumns("Banque_f", {"ETAT", "NO_FACT", "REJETE"});
    typeEdit();
    QSqlQuery write(other.db());
    ASSERT_TRUE(write.exec("UPDATE Banque_f SET REJETE = 1 WHERE CODE_INT = 'VM'"))
        << write.lastError().text().toStdString();
    const QString message = refusalOfSave();
    RecordEdit::setLockingColumns("Banque_f", {"ETAT", "NO_FACT"});
    EXPECT_TRUE(message.contains("REJETE : « oui » (lu : « non »)")) << message.toStdString();
    record->cancel();
}

// Every row another workstation changed under the edit is told at once, in one message.
TEST_P(HeldEditTest, EveryConflictIsToldInOneMessage)
{
    OtherWorkstation other(db);
    typeEdit();
    lines->first();
    lines->next();
    ASSERT_TRUE(lines->edit());
    lines->field("SUPERFICIE").setValue(5);
    ASSERT_TRUE(lines->post());
    QSqlQuery write(other.db());
    ASSERT_TRUE(write.exec("UPDATE Banque_f SET SUPERFICIE = 8"));
    const QString message = refusalOfSave();
    EXPECT_EQ(message.count("SUPERFICIE : « 8 »"), 2) << message.toStdString();
    EXPECT_TRUE(message.contains("(la vôtre : « 3.5 »)") && message.contains("(la vôtre : « 5 »)")) << message.toStdString();
    ASSERT_TRUE(record->post());
    EXPECT_EQ(linesOf(other.db()), "VM 3.5 PE, EC 5 PE, PL 1.25 PE");
}

// The record itself deleted or locked by another workstation meanwhile: the Save refuses whatever
// the number of times it is pressed, and writes nothing, no orphan row of it either.
TEST_P(HeldEditTest, ARecordGoneOrLockedMeanwhileIsNeverSavedOver)
{
    OtherWorkstation other(db);
    QSqlQuery write(other.db());
    typeEdit();
    ASSERT_TRUE(write.exec("DELETE FROM Inf_prod WHERE NO_ACT = '0001'"));
    QString code;
    try {
        record->post();
    } catch (const DatasetError& e) {
        code = e.code;
        EXPECT_TRUE(e.text.contains("a été supprimé entre-temps")) << e.text.toStdString();
    }
    EXPECT_EQ(code, RecordEdit::RecordGone);
    EXPECT_FALSE(record->isEditing()) << "the sheet leaves the record";
    EXPECT_FALSE(record->locate("NO_ACT", "0001"));
    EXPECT_EQ(linesOf(other.db()), "VM 2 PE, EC 2 PE") << "no row of the deleted record written";

    // A column that locks the record (as a dispatch does a prescription) changed meanwhile.
    record->setGuardedFields({"MUNICIP"});
    record->first();
    ASSERT_TRUE(record->edit());
    record->field("NOM_PROD").setValue("L'Heureux-Roy");
    ASSERT_TRUE(write.exec("UPDATE Inf_prod SET MUNICIP = 'M9' WHERE NO_ACT = '0002'"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString message = refusalOfSave();
        EXPECT_TRUE(message.contains("MUNICIP : « M9 » (lu : « M2 »)")) << message.toStdString();
        EXPECT_TRUE(record->isEditing());
    }
    record->cancel();
    EXPECT_EQ(queryValue(other.db(), "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0002'").toString(), "L'Heureux");
}

// A command (another window's, a counter) stands on its own: done at once whatever becomes of the
// edit; a command that would change a row the edit holds changed is refused with nothing done.
TEST_P(HeldEditTest, ACommandStandsOnItsOwnAndKeepsOffTheEditsRows)
{
    OtherWorkstation other(db);
    typeEdit();
    int taken = 0;
    inRetriedTransaction(db, [&] {
        execSql(db, "UPDATE Compteur SET SUIVANT = SUIVANT + 1 WHERE ID = 1");
        taken = queryValue(db, "SELECT SUIVANT FROM Compteur WHERE ID = 1").toInt() - 1;
    });
    execSql(db, "UPDATE Banque_f SET ETAT = 'PF', NO_FACT = '2026070005' WHERE CODE_INT = 'EC'");
    EXPECT_EQ(taken, 100);
    EXPECT_EQ(queryValue(other.db(), "SELECT SUIVANT FROM Compteur").toInt(), 101);
    // Another workstation changed the line and the owner the edit holds changed: that is the Save's
    // to meet, and a command writing other rows of those tables goes through.
    QSqlQuery elsewhere(other.db());
    ASSERT_TRUE(elsewhere.exec("UPDATE Banque_f SET SUPERFICIE = 4 WHERE CODE_INT = 'VM'"));
    ASSERT_TRUE(elsewhere.exec("UPDATE Inf_prod SET NOM_PROD = 'Tremblay-Gagnon' WHERE NO_ACT = '0001'"));
    execSql(db, "UPDATE Inf_prod SET MUNICIP = 'M7' WHERE NO_ACT = '0002'");
    execSql(db, "UPDATE Banque_f SET NO_FACT = '' WHERE CODE_INT = 'EC'");
    execSql(db, "UPDATE Banque_f SET NO_FACT = '2026070005' WHERE CODE_INT = 'EC'");
    EXPECT_EQ(queryValue(other.db(), "SELECT MUNICIP FROM Inf_prod WHERE NO_ACT = '0002'").toString(), "M7");
    // The line the edit changed: the command is refused, naming it, and changes nothing.
    QString refusal;
    try {
        inTransaction(db, [&] {
            execSql(db, "UPDATE Compteur SET SUIVANT = SUIVANT + 1 WHERE ID = 1");
            execSql(db, "UPDATE Banque_f SET ETAT = 'PF', NO_FACT = '2026070006' WHERE ETAT = 'PE'");
        });
    } catch (const DatasetError& e) {
        refusal = e.text;
    }
    EXPECT_TRUE(refusal.contains("est en cours de modification sur ce poste") && refusal.contains("Banque_f", Qt::CaseInsensitive))
        << refusal.toStdString();
    EXPECT_EQ(queryValue(other.db(), "SELECT SUIVANT FROM Compteur").toInt(), 101);
    record->cancel();
    EXPECT_EQ(linesOf(other.db()), "VM 4 PE, EC 2 PF2026070005") << "the command's line stays invoiced";
    // Within the edit's own code, the same statement goes with the edit and its Cancel.
    typeEdit();
    {
        RecordEdit::Within within(record.get());
        execSql(db, "UPDATE Compteur SET SUIVANT = SUIVANT + 1 WHERE ID = 1");
        EXPECT_EQ(queryValue(db, "SELECT SUIVANT FROM Compteur").toInt(), 102);
        // An outside scope (a counter taken by a rule) stands on its own even there.
        RecordEdit::Outside outside(db);
        execSql(db, "UPDATE Compteur SET SUIVANT = SUIVANT + 10 WHERE ID = 1");
    }
    EXPECT_EQ(queryValue(other.db(), "SELECT SUIVANT FROM Compteur").toInt(), 111);
    record->cancel();
    EXPECT_EQ(queryValue(other.db(), "SELECT SUIVANT FROM Compteur").toInt(), 111);
}

// A Save meeting another workstation's row lock waits once, for the lock's time at most, and names
// that workstation (the server knows it by the name its sessions carry), and that one only: not an
// idle workstation of another role, nor one of the same role inside a transaction of its own.
TEST_P(HeldEditTest, ASaveWaitsOnceForAnotherWorkstationsLockAndNamesIt)
{
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "the server's sessions carry their workstation's name";
    struct Hold {
        const char* what;
        const char* statement;  // the other workstation's, in a transaction left open
    };
    const Hold holds[] = {
        {"a line changed", "UPDATE Banque_f SET NO_FACT = NULL WHERE CODE_INT = 'VM'"},
        {"the record's own row read for update", "SELECT * FROM Inf_prod WHERE NO_ACT = '0001' FOR UPDATE"},
    };
    execSql(db, "SET lock_timeout = '1s'");
    QSqlQuery(db).exec("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kaldo_second') THEN "
                       "CREATE ROLE kaldo_second LOGIN; END IF; END$$");
    QSqlDatabase secondRole = QSqlDatabase::cloneDatabase(db, "second_role");
    secondRole.setUserName("kaldo_second");
    secondRole.setConnectOptions("application_name=poste-C");
    ASSERT_TRUE(secondRole.open()) << "a second role on the test server: " << secondRole.lastError().text().toStdString();
    OtherWorkstation busy(db, "trois1");
    QSqlQuery own(busy.db());
    ASSERT_TRUE(own.exec("SET application_name = 'trois1'"));
    ASSERT_TRUE(own.exec("BEGIN"));
    ASSERT_TRUE(own.exec("UPDATE Compteur SET SUIVANT = SUIVANT + 1"));
    ASSERT_TRUE(own.exec("SELECT COUNT(*) FROM Banque_f"));
    for (const Hold& h : holds) {
        SCOPED_TRACE(h.what);
        OtherWorkstation other(db);
        QSqlQuery hold(other.db());
        ASSERT_TRUE(hold.exec("SET application_name = 'poste-Levis'"));
        typeEdit();
        ASSERT_TRUE(hold.exec("BEGIN"));
        ASSERT_TRUE(hold.exec(h.statement));
        lines->first();
        lines->next();
        ASSERT_TRUE(lines->edit());
        lines->field("SUPERFICIE").setValue(7);
        ASSERT_TRUE(lines->post()) << "typing never waits for the other workstation";
        const QString message = refusalOfSave();
        EXPECT_TRUE(message.contains("sur le poste poste-Levis :") &&
                    message.contains("0001 de la table Inf_prod n'a pas pu être enregistré"))
            << "named by the workstation that holds the row alone, and the record saved: " << message.toStdString();
        EXPECT_TRUE(record->isEditing());
        ASSERT_TRUE(hold.exec("ROLLBACK"));
        ASSERT_TRUE(record->post());
        EXPECT_EQ(linesOf(other.db()), "VM 3.5 PE, EC 7 PE, PL 1.25 PE");
        execSql(other.db(), "DELETE FROM Banque_f WHERE CODE_INT = 'PL'");
        execSql(other.db(), "UPDATE Banque_f SET SUPERFICIE = 2");
        execSql(other.db(), "UPDATE Inf_prod SET NOM_PROD = 'Tremblay' WHERE NO_ACT = '0001'");
        record->refresh();
        lines->refresh();
    }
    own.exec("ROLLBACK");
    secondRole.close();
    secondRole = QSqlDatabase();
    QSqlDatabase::removeDatabase("second_role");
}

// A record edited within another's (a lot within its owner): each Save and Cancel takes exactly its
// own rows, whichever began first.
TEST_P(HeldEditTest, RecordsEditedWithinOneAnotherKeepTheirOwnRows)
{
    OtherWorkstation other(db);
    Dataset towns(db, "wwMunicipa");
    towns.setSql("SELECT * FROM Municipa ORDER BY CODE_MUNIC");
    towns.open();
    RecordEdit::declareRecord(&towns);
    Dataset townLines(db, "Banque_f");
    townLines.setSql("SELECT * FROM Banque_f WHERE NO_ACT = 'M1' ORDER BY ID");
    townLines.open();
    RecordEdit::belongsTo(&townLines, {&towns});
    const auto addLine = [](Dataset& ds, const char* act, const char* code) {
        ASSERT_TRUE(ds.append());
        ds.field("NO_ACT").setValue(act);
        ds.field("CODE_INT").setValue(code);
        ds.field("ETAT").setValue("PE");
        ASSERT_TRUE(ds.post());
    };
    const auto stored = [&](const char* code) {
        return queryValue(other.db(), "SELECT COUNT(*) FROM Banque_f WHERE CODE_INT = :c", {{"c", code}}).toInt();
    };
    // Outer, then inner: the inner's Cancel drops its own rows only.
    ASSERT_TRUE(record->edit());
    ASSERT_TRUE(towns.edit());
    addLine(*lines, "0001", "O1");
    addLine(townLines, "M1", "T1");
    towns.cancel();
    EXPECT_EQ(townLines.recordCount(), 0);
    EXPECT_TRUE(record->isModified()) << "the outer edit keeps its row";
    ASSERT_TRUE(record->post());
    EXPECT_EQ(stored("O1"), 1);
    EXPECT_EQ(stored("T1"), 0);
    // Inner, then outer: the inner's Save writes its own rows only; the outer's Cancel then drops
    // its own and leaves what the inner saved.
    ASSERT_TRUE(towns.edit());
    ASSERT_TRUE(record->edit());
    addLine(*lines, "0001", "O2");
    addLine(townLines, "M1", "T2");
    towns.field("NOM_MUNIC").setValue("Saint-Anselme-Est");
    ASSERT_TRUE(towns.post());
    EXPECT_EQ(stored("T2"), 1);
    EXPECT_EQ(stored("O2"), 0) << "the outer's row waits for the outer's Save";
    record->cancel();
    EXPECT_EQ(stored("O2"), 0);
    EXPECT_EQ(stored("T2"), 1);
    EXPECT_EQ(queryValue(other.db(), "SELECT NOM_MUNIC FROM Municipa WHERE CODE_MUNIC = 'M1'").toString(), "Saint-Anselme-Est");
}

// The quotes of a prescription's lines live in a database of their own: what a record's edit writes
// there follows its Cancel and its Save too, under the keys its lines were given.
TEST_P(HeldEditTest, ADatabaseTakenAlongAndWorkOutsideItFollowTheRecordsCancelAndSave)
{
    TestSupport::AnyDb quotes(GetParam() == Engine::Postgres);
    ASSERT_TRUE(quotes.valid());
    const QSqlDatabase q = quotes.db();
    execSql(q, QString("CREATE TABLE Devis_Presc (ID %1, No_Ref_Presc INTEGER, Sentier VARCHAR(20))")
                   .arg(GetParam() == Engine::Postgres ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT"));
    RecordEdit::takeAlong(q, db);
    Dataset quote(q, "Devis_Presc");
    quote.setSql("SELECT * FROM Devis_Presc");
    quote.open();
    QStringList layer;
    const auto quoteOfNewLine = [&] {
        typeEdit();
        lines->last();
        // The import that writes a line's quote works for the record.
        RecordEdit::Within within(record.get());
        ASSERT_TRUE(quote.append());
        quote.field("No_Ref_Presc").setValue(lines->field("ID").value());
        quote.field("Sentier").setValue("Court");
        ASSERT_TRUE(quote.post());
        RecordEdit::whenSaved(db, [&] { layer << "point"; });
    };
    const auto stored = [&] {
        QSqlQuery read(q);
        read.exec("SELECT No_Ref_Presc, Sentier FROM Devis_Presc");
        QStringList out;
        while (read.next()) out << read.value(0).toString() + " " + read.value(1).toString();
        return out.join(", ");
    };
    // Work outside the database (points added to a map layer) waits for the Save likewise.
    quoteOfNewLine();
    EXPECT_EQ(stored(), "") << "nothing written before the Save";
    record->cancel();
    EXPECT_TRUE(layer.isEmpty());
    EXPECT_EQ(stored(), "");

    quoteOfNewLine();
    const QString line = lines->field("ID").asString();
    ASSERT_TRUE(record->post());
    EXPECT_EQ(stored(), line + " Court");
    EXPECT_EQ(layer, QStringList{"point"});
    RecordEdit::whenSaved(db, [&] { layer << "sans fiche"; });
    EXPECT_EQ(layer.size(), 2) << "done at once when no record is edited";
    EXPECT_EQ(queryValue(db, "SELECT CODE_INT FROM Banque_f WHERE ID = :id", {{"id", line}}).toString(), "PL");
}

INSTANTIATE_TEST_SUITE_P(Engines, HeldEditTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace

namespace {

void makeFile(const QString& path, const char* value)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "kaldo_make_file");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        execSql(db, "CREATE TABLE Fiche (ID INTEGER PRIMARY KEY AUTOINCREMENT, NOM VARCHAR(20))");
        execSql(db, "INSERT INTO Fiche (ID, NOM) VALUES (1, :v)", {{"v", value}});
        db.close();
    }
    QSqlDatabase::removeDatabase("kaldo_make_file");
}

} // namespace

// The edit connection of a SQLite file is kept from one edit to the next; a copy restored in the
// file's place (or another file opened under the same connection) is edited as it is now.
TEST(HeldEditFile, AFilePutInPlaceOfTheOneEditedBeforeIsTheOneEditedNow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DataKaldo.mdb");
    makeFile(path, "avant");
    const auto editAndRead = [&](const char* typed) {
        QSqlDatabase base = QSqlDatabase::addDatabase("QSQLITE", "kaldo_base_kept");
        base.setDatabaseName(path);
        EXPECT_TRUE(base.open());
        QString seen;
        {
            Dataset record(base, "Fiche");
            record.setSql("SELECT * FROM Fiche");
            record.open();
            RecordEdit::declareRecord(&record);
            EXPECT_TRUE(record.edit());
            record.field("NOM").setValue(typed);
            {
                RecordEdit::Within within(&record);
                seen = queryValue(base, "SELECT COUNT(*) FROM Fiche").toString() + " " +
                       queryValue(base, "SELECT NOM FROM Fiche WHERE ID = 1").toString();
            }
            EXPECT_TRUE(record.post());
        }
        base.close();
        base = QSqlDatabase();
        QSqlDatabase::removeDatabase("kaldo_base_kept");
        return seen;
    };
    EXPECT_EQ(editAndRead("un"), "1 avant");
    // A copy restored: another file under the same name.
    const QString copy = dir.filePath("copie.mdb");
    makeFile(copy, "copie");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(copy, path));
    EXPECT_EQ(editAndRead("deux"), "1 copie");
    QSqlDatabase check = QSqlDatabase::addDatabase("QSQLITE", "kaldo_check_file");
    check.setDatabaseName(path);
    ASSERT_TRUE(check.open());
    EXPECT_EQ(queryValue(check, "SELECT NOM FROM Fiche WHERE ID = 1").toString(), "deux") << "saved in the file in place";
    check.close();
}
