// The rows a user leaves in a record's grids and pages (posted as the grid moves on) belong to the
// record's edit: its Cancel restores every one, its refused Save writes none of them.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

#include "EachEngine.h"
#include "RulesFixture.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/RecordEdit.h"
#include "shell/Global_v.h"

namespace {

const QString kPresc = "0103207240015";

// The child tables of the three records, as text, to compare before and after.
// The rows as stored, or as record's edit will store them.
QString stored(RulesFixture& f, const Dataset* record = nullptr)
{
    RecordEdit::Within within(record);
    QStringList out;
    const char* const reads[] = {
        "SELECT NO_PRESC, NO_LIGNE, CODE_INT, SUPERF_P, CLASSE_T, ENV_BUDGET FROM Banque_t ORDER BY ID",
        "SELECT NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, SUPERFICIE, ETAT FROM Banque_f ORDER BY ID",
        "SELECT NO_PRESC, ESSENCE, QUANTITE_P FROM Demande ORDER BY ID",
        "SELECT ID_PEUP, HAUT_EPN, VOL_H_EPN FROM Inf_inv ORDER BY ID",
    };
    for (const char* sql : reads) {
        QSqlQuery q(f.db);
        DatasetSql::runPositional(q, QString::fromLatin1(sql), {});
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i) row << DatasetValue::text(q.value(i));
            out << row.join('|');
        }
        out << "--";
    }
    return out.join('\n');
}

// A prescription with two works lines and a plant, and its report with one executed line; a stand
// with its inventory.
void fill(RulesFixture& f)
{
    f.addPrescription(kPresc);
    for (const char* line : {"1", "2"})
        f.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, SUPERF_P, CLASSE_T, ENV_BUDGET, ETAT) "
               "VALUES (:p, :l, '57', 2, '1', 'AR', 'PS')",
               {{"p", kPresc}, {"l", line}});
    f.exec("INSERT INTO Demande (NO_PRESC, ESSENCE, QUANTITE_P) VALUES (:p, 'EPN', 1200)", {{"p", kPresc}});
    f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, '1')", {{"p", kPresc}});
    f.exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, ETAT, CODE_ACT, CODE_INT, ENV_BUDGET, SUPERFICIE) "
           "VALUES (:p, '1', '1', 'PS', 'A57', '57', 'AR', 2)",
           {{"p", kPresc}});
    f.exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP) VALUES ('PEUP000001', 'LOT0000001')");
    f.exec("INSERT INTO Inf_inv (ID_PEUP, HAUT_EPN, VOL_H_EPN) VALUES ('PEUP000001', 10, 80)");
}

// Another workstation's statements, in one transaction on a connection of its own (:p the
// prescription).
void elsewhere(const QSqlDatabase& db, const QStringList& statements)
{
    {
        const QString schema = DatasetSql::isPostgres(db) ? queryValue(db, "SELECT current_schema()").toString() : QString();
        QSqlDatabase other = QSqlDatabase::cloneDatabase(db, "autre_poste");
        ASSERT_TRUE(other.open());
        if (!schema.isEmpty()) QSqlQuery(other).exec("SET search_path TO " + schema);  // a name the test made
        inTransaction(other, [&] {
            for (const QString& sql : statements)
                execSql(other, sql, sql.contains(":p") ? QVariantMap{{"p", kPresc}} : QVariantMap{});
        });
    }
    QSqlDatabase::removeDatabase("autre_poste");
}

// The record's Save: the code and text of its refusal, "saved" when it went through.
QPair<QString, QString> save(Dataset& record)
{
    try {
        if (record.post()) return {QString(), "saved"};
    } catch (const DatasetError& e) {
        return {e.code, e.text};
    }
    return {};
}

void openStand(RulesFixture& f)
{
    Global_v::Id_prop_courant = "LOT0000001";
    Dataset& stands = f.ds("Inf_peup");
    stands.open();
    ASSERT_TRUE(stands.locate("ID_PEUP", "PEUP000001"));
    Dataset& inventory = f.ds("wwInf_inv");
    inventory.setParam("Pid_peup", "PEUP000001");
    inventory.open();
}

// Edits a row, posts it, adds one and posts it, deletes one: what leaving rows in a grid does.
void leaveRows(Dataset& ds, const std::function<void(Dataset&)>& change, const std::function<void(Dataset&)>& add)
{
    ds.first();
    ASSERT_TRUE(ds.edit());
    change(ds);
    ASSERT_TRUE(ds.post());
    if (add) {
        ASSERT_TRUE(ds.append());
        add(ds);
        ASSERT_TRUE(ds.post());
        ds.first();
        ASSERT_TRUE(ds.deleteRecord());
    }
}

TEST(RecordEdit, CancelAfterLeavingChangedRowsRestoresEveryRow)
{
    struct Case {
        const char* record;
        std::function<void(RulesFixture&)> open;
        std::function<void(RulesFixture&)> type;
        const char* grid;        // a dataset that shows the restored rows
        const char* field;
        double shown;
    };
    const Case cases[] = {
        {"Inf_pres", [](RulesFixture& f) { f.openPrescription(kPresc); },
         [](RulesFixture& f) {
             leaveRows(f.ds("Banque_t"), [](Dataset& d) { d.field("CLASSE_T").setValue("3"); },
                       [](Dataset& d) {
                           d.field("CODE_INT").setValue("12");
                           d.field("SUPERF_P").setValue(2);
                       });
             leaveRows(f.ds("Demande"), [](Dataset& d) { d.field("QUANTITE_P").setValue(900); },
                       [](Dataset& d) { d.field("ESSENCE").setValue("SAB"); });
         },
         "Demande", "QUANTITE_P", 1200},
        {"Inf_rap", [](RulesFixture& f) { f.openReport(kPresc, "1"); },
         [](RulesFixture& f) {
             leaveRows(f.ds("Banque_f"), [](Dataset& d) { d.field("SUPERFICIE").setValue(3.5); },
                       [](Dataset& d) {
                           d.field("CODE_ACT").setValue("PMEC");
                           d.field("CODE_INT").setValue("57");
                           d.field("ENV_BUDGET").setValue("AR");
                           d.field("SUPERFICIE").setValue(2);
                       });
         },
         "Banque_f", "SUPERFICIE", 2},
        {"Inf_peup", openStand,
         [](RulesFixture& f) {
             // the stand's edit has put its inventory row in edit
             Dataset& inventory = f.ds("wwInf_inv");
             ASSERT_TRUE(inventory.isEditing());
             inventory.field("HAUT_EPN").setValue(15);
             inventory.field("VOL_H_EPN").setValue(120);
             ASSERT_TRUE(inventory.post());
         },
         "wwInf_inv", "HAUT_EPN", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        onEachEngine([&](const QSqlDatabase& db) {
            RulesFixture f(db);
            fill(f);
            c.open(f);
            const QString before = stored(f);
            Dataset& record = f.ds(c.record);
            ASSERT_TRUE(record.edit());
            c.type(f);
            EXPECT_EQ(stored(f), before) << "nobody else sees the rows typed";
            ASSERT_NE(stored(f, &record), before);
            record.cancel();
            EXPECT_EQ(stored(f), before);
            Dataset& grid = f.ds(c.grid);
            EXPECT_FALSE(grid.isEditing());
            grid.first();
            EXPECT_EQ(grid.field(c.field).asFloat(), c.shown);
            // moving on writes nothing more
            record.next();
            grid.last();
            EXPECT_EQ(stored(f), before);
            EXPECT_EQ(f.messages->shown, QStringList());
        });
    }
}

// The provincial check sees the rows the user left; when it refuses, nothing of the edit is
// written, and Cancel brings the stored rows back.
TEST(RecordEdit, ARefusedSaveWritesNothingTheCheckSawTheRowsLeft)
{
    onEachEngine([&](const QSqlDatabase& db) {
        RulesFixture f(db);
        fill(f);
        f.openPrescription(kPresc);
        Global_v::Valid_sigga_actif = true;
        QString seen;
        f.context.validerPrescription = [&](Dataset&, Dataset&, Dataset&, Dataset&, Dataset& lines, Dataset&, Dataset&,
                                            const QString&) {
            for (lines.first(); !lines.eof(); lines.next()) seen += lines.field("CLASSE_T").asString();
            Global_v::Msg_erreur_sigga = QStringLiteral("Erreur - classe de terrain\r");
            return false;
        };
        const QString before = stored(f);
        Dataset& presc = f.ds("Inf_pres");
        ASSERT_TRUE(presc.edit());
        Dataset& lines = f.ds("Banque_t");
        lines.first();
        ASSERT_TRUE(lines.edit());
        lines.field("CLASSE_T").setValue("3");
        lines.next(); // the user clicks the other line
        EXPECT_FALSE(presc.post());
        EXPECT_EQ(seen, "31");
        EXPECT_EQ(f.messages->shown, QStringList{"Erreur - classe de terrain\r"});
        EXPECT_EQ(presc.state(), Dataset::State::Edit);
        presc.cancel();
        EXPECT_EQ(stored(f), before);
        lines.first();
        EXPECT_EQ(lines.field("CLASSE_T").asString(), "1");
    });
}

// A record another workstation deleted with its rows while its edit held one of them still open in
// a grid: the Save says the record is gone (not that a row of some table cannot be found), the
// record is left, and none of its rows is written back.
TEST(RecordEdit, ARecordDeletedMeanwhileIsLeftWithNoneOfItsRowsWritten)
{
    struct Case {
        const char* record;
        std::function<void(RulesFixture&)> open;
        const char* grid;   // its row still open, typed in
        const char* field;
        QVariant typed;
        QStringList deletes;  // the other workstation's, in one transaction
        QString rows;         // the record's rows left, all tables
    };
    const Case cases[] = {
        {"Inf_pres", [](RulesFixture& f) { f.openPrescription(kPresc); }, "Banque_t", "CLASSE_T", "3",
         {"DELETE FROM Pres_mem WHERE NO_PRESC = :p", "DELETE FROM Demande WHERE NO_PRESC = :p",
          "DELETE FROM Banque_t WHERE NO_PRESC = :p", "DELETE FROM Inf_rap WHERE NO_PRESC = :p",
          "DELETE FROM Banque_f WHERE NO_PRESC = :p", "DELETE FROM Inf_pres WHERE NO_PRESC = :p"},
         "SELECT (SELECT COUNT(*) FROM Inf_pres WHERE NO_PRESC = :p) + (SELECT COUNT(*) FROM Banque_t WHERE NO_PRESC = :p) + "
         "(SELECT COUNT(*) FROM Demande WHERE NO_PRESC = :p)"},
        {"Inf_rap", [](RulesFixture& f) { f.openReport(kPresc, "1"); }, "Banque_f", "SUPERFICIE", 3.5,
         {"DELETE FROM Banque_f WHERE NO_PRESC = :p", "DELETE FROM Inf_rap WHERE NO_PRESC = :p"},
         "SELECT (SELECT COUNT(*) FROM Inf_rap WHERE NO_PRESC = :p) + (SELECT COUNT(*) FROM Banque_f WHERE NO_PRESC = :p)"},
        {"Inf_peup", openStand, "wwInf_inv", "HAUT_EPN", 15,
         {"DELETE FROM Inf_inv WHERE ID_PEUP = 'PEUP000001'", "DELETE FROM Inf_peup WHERE ID_PEUP = 'PEUP000001'"},
         "SELECT (SELECT COUNT(*) FROM Inf_peup WHERE ID_PEUP = 'PEUP000001') + "
         "(SELECT COUNT(*) FROM Inf_inv WHERE ID_PEUP = 'PEUP000001')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        onEachEngine([&](const QSqlDatabase& db) {
            RulesFixture f(db);
            fill(f);
            c.open(f);
            Dataset& record = f.ds(c.record);
            ASSERT_TRUE(record.edit());
            record.fieldWidth(0);  // as its sheet's boxes do: the record's table is read
            Dataset& grid = f.ds(c.grid);
            grid.first();
            if (!grid.isEditing()) ASSERT_TRUE(grid.edit());
            grid.field(c.field).setValue(c.typed);
            elsewhere(db, c.deletes);
            const auto [code, text] = save(record);
            EXPECT_EQ(code, RecordEdit::RecordGone) << text.toStdString();
            EXPECT_TRUE(text.contains("entre-temps")) << text.toStdString();
            EXPECT_FALSE(record.isEditing());
            EXPECT_FALSE(grid.isEditing());
            EXPECT_EQ(f.value(c.rows, {{"p", kPresc}}).toInt(), 0) << "a row of the deleted record written back";
        });
    }
}

// A prescription edited without its sheet (nothing read its table before its Save), a plant
// request added meanwhile, the prescription deleted elsewhere: its Save is refused as gone too,
// never done without a word with the plant stored for a prescription that no longer exists.
TEST(RecordEdit, ARecordDeletedMeanwhileIsRefusedWhenNothingReadItsTableBefore)
{
    onEachEngine([&](const QSqlDatabase& db) {
        RulesFixture f(db);
        fill(f);
        f.openPrescription(kPresc);
        Dataset& record = f.ds("Inf_pres");
        ASSERT_TRUE(record.edit());
        Dataset& plants = f.ds("Demande");
        ASSERT_TRUE(plants.append());
        plants.field("ESSENCE").setValue("SAB");
        plants.field("QUANTITE_P").setValue(500);
        ASSERT_TRUE(plants.post());
        elsewhere(db, {"DELETE FROM Demande WHERE NO_PRESC = :p", "DELETE FROM Banque_t WHERE NO_PRESC = :p",
                       "DELETE FROM Banque_f WHERE NO_PRESC = :p", "DELETE FROM Inf_rap WHERE NO_PRESC = :p",
                       "DELETE FROM Inf_pres WHERE NO_PRESC = :p"});
        const auto [code, text] = save(record);
        EXPECT_EQ(code, RecordEdit::RecordGone) << text.toStdString();
        EXPECT_EQ(f.value("SELECT COUNT(*) FROM Demande WHERE NO_PRESC = :p", {{"p", kPresc}}).toInt(), 0)
            << "a plant request stored for a deleted prescription";
    });
}

} // namespace
