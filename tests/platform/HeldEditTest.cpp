// A record's edit while another workstation works on the same database, on both engines: nothing
// is locked while the user types, the other workstation never waits, and what it changed meanwhile
// is met at the Save, which refuses in French with nothing written and the edit kept whole.
#include <QSqlError>
#include <QSqlQuery>

#include "DatasetFixture.h"
#include "platform/DatasetSql.h"
#include "platform/RecordEdit.h"

using namespace DatasetTesting;

namespace {

class HeldEditTest : public DatasetTest {
protected:
    void SetUp() override
    {
        DatasetTest::SetUp();
        if (IsSkipped()) return;
        const bool pg = GetParam() == Engine::Postgres;
        execSql(db, QString("CREATE TABLE Banque_f (ID %1, NO_ACT VARCHAR(4), CODE_INT VARCHAR(3), "
                            "SUPERFICIE DOUBLE PRECISION, ETAT VARCHAR(2), NO_FACT VARCHAR(10))")
                        .arg(pg ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT"));
        execSql(db, "CREATE TABLE Compteur (ID INTEGER PRIMARY KEY, SUIVANT INTEGER)");
        execSql(db, "INSERT INTO Compteur (ID, SUIVANT) VALUES (1, 100)");
        for (const char* code : {"VM", "EC"})
            execSql(db, "INSERT INTO Banque_f (NO_ACT, CODE_INT, SUPERFICIE, ETAT) VALUES ('0001', :c, 2, 'PE')",
                    {{"c", code}});
        record = owners();
        RecordEdit::holdTransaction(record.get());
        lines = std::make_unique<Dataset>(db, "Banque_f");
        lines->setSql("SELECT * FROM Banque_f ORDER BY ID");
        lines->setGuardedFields({"ETAT", "NO_FACT"});
        lines->open();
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
        RecordEdit::settle();  // the program waits for the user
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
    const QVariant pid = pg ? queryValue(db, "SELECT pg_backend_pid()") : QVariant();
    OtherWorkstation other(db);
    QSqlDatabase b = other.db();
    if (!pg) {
        // The other workstation does not wait at all: any lock left would refuse it at once.
        b.close();
        b.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        ASSERT_TRUE(b.open());
    }
    typeEdit();
    const QString before = "VM 2 PE, EC 2 PE";
    EXPECT_EQ(linesOf(b), before) << "the other workstation sees nothing of an edit not saved";
    if (pg) {
        EXPECT_EQ(queryValue(b, "SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :p AND state <> 'idle'", {{"p", pid}})
                      .toInt(),
                  0);
    }
    // The other workstation writes the same tables, another record's rows, without waiting.
    QSqlQuery write(b);
    EXPECT_TRUE(write.exec("UPDATE Inf_prod SET NOM_PROD = 'Gagnon-Roy' WHERE NO_ACT = '0004'")) << write.lastError().text().toStdString();
    EXPECT_TRUE(write.exec("INSERT INTO Banque_f (NO_ACT, CODE_INT, SUPERFICIE, ETAT) VALUES ('0004', 'EP', 7, 'PE')"))
        << write.lastError().text().toStdString();

    // The edit's own workstation sees its rows as they will be stored.
    EXPECT_EQ(queryValue(db, "SELECT SUM(SUPERFICIE) FROM Banque_f WHERE NO_ACT = '0001'").toDouble(), 6.75);
    RecordEdit::settle();

    ASSERT_TRUE(record->post());
    EXPECT_FALSE(record->isEditing());
    EXPECT_EQ(linesOf(b), "VM 3.5 PE, EC 2 PE, PL 1.25 PE, EP 7 PE");
    EXPECT_EQ(queryValue(b, "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0001'").toString(), "Tremblay-Roy");
    EXPECT_EQ(queryValue(b, "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0004'").toString(), "Gagnon-Roy");
    // The line added in the edit is stored under the key its dataset holds.
    lines->last();
    EXPECT_EQ(queryValue(b, "SELECT CODE_INT FROM Banque_f WHERE ID = :id", {{"id", lines->field("ID").value()}}).toString(),
              "PL");

    // Cancel: nothing of the edit ever reached the database, the lines read again.
    typeEdit();
    record->cancel();
    EXPECT_EQ(linesOf(b), "VM 3.5 PE, EC 2 PE, PL 1.25 PE, EP 7 PE");
}

TEST_P(HeldEditTest, AnotherWorkstationsChangeIsMetAtTheSaveNeverByWaiting)
{
    struct Case {
        const char* name;
        const char* other;     // what the other workstation saves while A types
        const char* refusal;   // empty: A's save goes through
        const char* afterSave; // the lines once A saved (again, after a refusal)
    };
    const Case cases[] = {
        {"another line of the record", "UPDATE Banque_f SET SUPERFICIE = 9 WHERE CODE_INT = 'EC'", "",
         "VM 3.5 PE, EC 9 PE, PL 1.25 PE"},
        {"the same line's area", "UPDATE Banque_f SET SUPERFICIE = 4 WHERE CODE_INT = 'VM'",
         "SUPERFICIE : « 4 » (la vôtre : « 3.5 »)", "VM 3.5 PE, EC 2 PE, PL 1.25 PE"},
        {"the same line invoiced", "UPDATE Banque_f SET ETAT = 'PF', NO_FACT = '2026070006' WHERE CODE_INT = 'VM'",
         "ETAT : « PF » (la vôtre : « PE »)", "VM 3.5 PF2026070006, EC 2 PE, PL 1.25 PE"},
        {"the same line deleted", "DELETE FROM Banque_f WHERE CODE_INT = 'VM'", "a été supprimé par un autre poste",
         "EC 2 PE, PL 1.25 PE"},
    };
    OtherWorkstation other(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        execSql(db, "DELETE FROM Banque_f");
        for (const char* code : {"VM", "EC"})
            execSql(db, "INSERT INTO Banque_f (NO_ACT, CODE_INT, SUPERFICIE, ETAT) VALUES ('0001', :c, 2, 'PE')",
                    {{"c", code}});
        execSql(db, "UPDATE Inf_prod SET NOM_PROD = 'Tremblay' WHERE NO_ACT = '0001'");
        lines->refresh();
        record->refresh();
        record->first();
        typeEdit();
        const QString stored = linesOf(other.db());
        QSqlQuery write(other.db());
        ASSERT_TRUE(write.exec(c.other)) << write.lastError().text().toStdString();
        const QString byOther = linesOf(other.db());
        if (*c.refusal) {
            QString message;
            try {
                record->post();
            } catch (const DatasetError& e) {
                message = e.text;
            }
            EXPECT_TRUE(message.contains(c.refusal)) << message.toStdString();
            EXPECT_TRUE(message.contains("Banque_f") && message.contains("rien n'a été enregistré")) << message.toStdString();
            EXPECT_TRUE(record->isEditing()) << "the edit goes on";
            EXPECT_EQ(record->field("NOM_PROD").asString(), "Tremblay-Roy");
            EXPECT_EQ(linesOf(other.db()), byOther) << "nothing of A's edit written";
            EXPECT_EQ(queryValue(other.db(), "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0001'").toString(), "Tremblay");
        }
        // Saving (again, after being told) keeps A's values and the other's other changes.
        ASSERT_TRUE(record->post());
        EXPECT_EQ(linesOf(other.db()), c.afterSave) << "stored before: " << stored.toStdString();
        EXPECT_EQ(queryValue(other.db(), "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0001'").toString(), "Tremblay-Roy");
    }
}

TEST_P(HeldEditTest, ACommandOutsideTheEditStaysDoneWhateverItsCancel)
{
    OtherWorkstation other(db);
    typeEdit();
    // A counter taken during the edit, and a row written by a command: done at once, for good.
    int taken = 0;
    {
        RecordEdit::Outside outside(db);
        inRetriedTransaction(db, [&] {
            execSql(db, "UPDATE Compteur SET SUIVANT = SUIVANT + 1 WHERE ID = 1");
            taken = queryValue(db, "SELECT SUIVANT FROM Compteur WHERE ID = 1").toInt() - 1;
        });
        execSql(db, "UPDATE Municipa SET NOM_MUNIC = 'Lévis-Est' WHERE CODE_MUNIC = 'M2'");
    }
    EXPECT_EQ(taken, 100);
    EXPECT_EQ(queryValue(other.db(), "SELECT SUIVANT FROM Compteur").toInt(), 101);
    // The other workstation takes the next number without waiting.
    QSqlQuery write(other.db());
    ASSERT_TRUE(write.exec("UPDATE Compteur SET SUIVANT = SUIVANT + 1"));
    record->cancel();
    EXPECT_EQ(queryValue(other.db(), "SELECT SUIVANT FROM Compteur").toInt(), 102);
    EXPECT_EQ(queryValue(other.db(), "SELECT NOM_MUNIC FROM Municipa WHERE CODE_MUNIC = 'M2'").toString(), "Lévis-Est");
    EXPECT_EQ(linesOf(other.db()), "VM 2 PE, EC 2 PE");
    // Within the edit, the same statements belong to it and go with its Cancel.
    typeEdit();
    execSql(db, "UPDATE Compteur SET SUIVANT = SUIVANT + 1 WHERE ID = 1");
    EXPECT_EQ(queryValue(db, "SELECT SUIVANT FROM Compteur").toInt(), 103);
    record->cancel();
    EXPECT_EQ(queryValue(db, "SELECT SUIVANT FROM Compteur").toInt(), 102);
}

// The quotes of a prescription's lines live in a database of their own: what a record's edit writes
// there follows its Cancel and its Save too, under the keys its lines were given.
TEST_P(HeldEditTest, ADatabaseTakenAlongAndWorkOutsideItFollowTheRecordsCancelAndSave)
{
    TestSupport::AnyDb quotes(GetParam() == Engine::Postgres);
    ASSERT_TRUE(quotes.valid());
    const QSqlDatabase q = quotes.db();
    execSql(q, "CREATE TABLE Devis_Presc (No_Ref_Presc INTEGER, Sentier VARCHAR(20))");
    RecordEdit::takeAlong(q, db);
    Dataset quote(q, "Devis_Presc");
    quote.setSql("SELECT * FROM Devis_Presc");
    quote.open();
    const auto quoteOfNewLine = [&] {
        typeEdit();
        lines->last();
        ASSERT_TRUE(quote.append());
        quote.field("No_Ref_Presc").setValue(lines->field("ID").value());
        quote.field("Sentier").setValue("Court");
        ASSERT_TRUE(quote.post());
        RecordEdit::settle();
    };
    const auto stored = [&] {
        RecordEdit::settle();
        QSqlQuery read(q);
        read.exec("SELECT No_Ref_Presc, Sentier FROM Devis_Presc");
        QStringList out;
        while (read.next()) out << read.value(0).toString() + " " + read.value(1).toString();
        return out.join(", ");
    };
    // Work outside the database (points added to a map layer) waits for the Save likewise.
    QStringList layer;
    quoteOfNewLine();
    RecordEdit::whenSaved(db, [&] { layer << "point"; });
    EXPECT_EQ(stored(), "") << "nothing written before the Save";
    record->cancel();
    EXPECT_TRUE(layer.isEmpty());
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(quote.recordCount(), 0) << "the quote read again";

    quoteOfNewLine();
    RecordEdit::whenSaved(db, [&] { layer << "point"; });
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
