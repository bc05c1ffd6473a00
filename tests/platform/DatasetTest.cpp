// The dataset layer on both engines: navigation, editing and its events, the silent abort, what a
// post writes, filters, locate, bookmarks, calculated and lookup fields, dates and Booleans.
#include "DatasetFixture.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/RecordEdit.h"

using namespace DatasetTesting;

namespace {

// Every TEST_P runs once per engine. owners() and column() come from DatasetFixture.h; these tests
// expect four Inf_prod rows, 0001 to 0004, ordered by NO_ACT.
TEST_P(DatasetTest, NavigatesAndReadsFieldsWhateverTheEngineCallsThem)
{
    auto ds = owners();
    EXPECT_EQ(ds->state(), Dataset::State::Browse);
    EXPECT_EQ(ds->recordCount(), 4);
    EXPECT_TRUE(ds->bof());
    EXPECT_EQ(column(*ds, "no_act"), QStringList({"0001", "0002", "0003", "0004"}));
    EXPECT_TRUE(ds->eof());
    // After a column() pass, eof is set and the cursor stays on the last row, index 3.
    EXPECT_EQ(ds->recNo(), 3);

    QStringList backwards;
    // prior() from the first row sets bof, which ends the loop after 0001.
    for (ds->last(); !ds->bof(); ds->prior()) backwards << ds->field("NO_ACT").asString();
    EXPECT_EQ(backwards, QStringList({"0004", "0003", "0002", "0001"}));

    ds->first();
    // A field name is found whatever its case.
    EXPECT_EQ(ds->field("Sup_T").asString(), "12.5");
    EXPECT_DOUBLE_EQ(ds->field("SUP_T").asFloat(), 12.5);
    // asInteger rounds 12.5 to 13 rather than truncating it.
    EXPECT_EQ(ds->field("SUP_T").asInteger(), 13);
    EXPECT_EQ(ds->field("DATE_NAIS").asDate(), QDate(1950, 1, 2));
    EXPECT_EQ(ds->field("DATE_NAIS").asString(), "1950-01-02");
    EXPECT_TRUE(ds->field("ABON_JOURN").asBoolean());
    ds->moveBy(2);
    EXPECT_EQ(ds->value("NO_ACT").toString(), "0003");
    EXPECT_TRUE(ds->field("ABON_JOURN").asBoolean()) << "-1 reads as true";
    // Row 3 is 0004, where these columns are null. Each reads as empty text, and its date reads as
    // invalid.
    ds->setRecNo(3);
    for (const char* name : {"MUNICIP", "DATE_NAIS", "ABON_JOURN", "SUP_T"}) {
        EXPECT_TRUE(ds->field(name).isNull()) << name;
        EXPECT_EQ(ds->field(name).asString(), "") << name;
    }
    EXPECT_FALSE(ds->field("DATE_NAIS").asDate().isValid());
    // An unknown field name throws; it does not yield a null field.
    EXPECT_THROW(ds->field("ABSENT"), DatasetError);

    ds->close();
    EXPECT_FALSE(ds->active());
    // A closed dataset reports eof and a count of 0.
    EXPECT_TRUE(ds->eof());
    EXPECT_EQ(ds->recordCount(), 0);
}

TEST_P(DatasetTest, NamedParametersAreBoundNeverPasted)
{
    Dataset ds(db);
    // Parameter names match without regard to case, so one setParam("Pnom") binds both :Pnom and
    // :PNOM. A colon inside a quoted literal is not a parameter.
    ds.setSql("SELECT NO_ACT, ':pas_un_parametre' AS TEXTE FROM Inf_prod WHERE NOM_PROD = :Pnom OR NO_ACT = :pNo "
              "OR NOM_PROD = :PNOM");
    ds.setParam("Pnom", "L'Heureux");
    ds.setParam("Pno", "0003");
    ds.open();
    EXPECT_EQ(column(ds, "NO_ACT"), QStringList({"0002", "0003"}));
    EXPECT_EQ(ds.field("TEXTE").asString(), ":pas_un_parametre");

    Dataset missing(db);
    missing.setSql("SELECT * FROM Inf_prod WHERE NO_ACT = :Pno_act");
    // A parameter that was never set makes open() throw and leaves the dataset inactive.
    EXPECT_THROW(missing.open(), DatasetError);
    EXPECT_FALSE(missing.active());

    // execSql returns the number of rows affected. queryValue returns an invalid QVariant when no
    // row matches.
    EXPECT_EQ(execSql(db, "UPDATE Inf_prod SET NOM_PROD = :n WHERE NO_ACT = :no", {{"n", "D'Amour"}, {"no", "0004"}}), 1);
    EXPECT_EQ(queryValue(db, "SELECT NO_ACT FROM Inf_prod WHERE NOM_PROD = :n", {{"n", "D'Amour"}}).toString(), "0004");
    EXPECT_FALSE(queryValue(db, "SELECT NO_ACT FROM Inf_prod WHERE NOM_PROD = :n", {{"n", "personne"}}).isValid());
    EXPECT_THROW(execSql(db, "UPDATE Inexistante SET X = 1"), DatasetError);
}

TEST_P(DatasetTest, PostWritesOnlyTheChangedColumnsOfTheCurrentRowByItsKey)
{
    auto ds = owners();
    ASSERT_TRUE(ds->locate("NO_ACT", "0002"));
    // another workstation changes the same row meanwhile
    execSql(db, "UPDATE Inf_prod SET MUNICIP = 'M9' WHERE NO_ACT = '0002'");

    // The row is changed in the database after it was read, so the post must not write back the
    // stale MUNICIP.
    ASSERT_TRUE(ds->edit());
    EXPECT_EQ(ds->state(), Dataset::State::Edit);
    ds->field("NOM_PROD").setValue("L'Heureux-Roy");
    // Setting SUP_T to the 3 it already holds does not mark it modified, so the post leaves that
    // column out.
    ds->field("SUP_T").setValue(3);  // same value: not a change
    EXPECT_TRUE(ds->isModified("NOM_PROD"));
    EXPECT_FALSE(ds->isModified("SUP_T"));
    EXPECT_EQ(ds->oldValue("NOM_PROD").toString(), "L'Heureux");
    ASSERT_TRUE(ds->post());
    EXPECT_EQ(ds->state(), Dataset::State::Browse);

    EXPECT_EQ(stored("NOM_PROD", "0002").toString(), "L'Heureux-Roy");
    EXPECT_EQ(stored("MUNICIP", "0002").toString(), "M9") << "an unchanged column is not written back";
    for (const char* other : {"0001", "0003", "0004"})
        EXPECT_NE(stored("NOM_PROD", other).toString(), "L'Heureux-Roy") << other;
    EXPECT_EQ(ds->field("NOM_PROD").asString(), "L'Heureux-Roy");

    // the key itself may change: the row is found by its former key
    ASSERT_TRUE(ds->edit());
    // The UPDATE finds the row by the key as it was before the edit, so 0002 becomes 0020 and no
    // row keeps 0002.
    ds->field("NO_ACT").setValue("0020");
    ASSERT_TRUE(ds->post());
    EXPECT_EQ(stored("NOM_PROD", "0020").toString(), "L'Heureux-Roy");
    EXPECT_FALSE(stored("NOM_PROD", "0002").isValid());
}

TEST_P(DatasetTest, ATableWithoutKeyHasOneRowChangedByItsValues)
{
    // The table has no key. The two EPN rows are identical, and PIG sorts last with a null
    // quantity.
    execSql(db, "INSERT INTO Demande (NO_PRESC, ESSENCE, QUANTITE_P) VALUES ('P1', 'EPN', 100), ('P1', 'EPN', 100), "
                "('P1', 'PIG', NULL)");
    Dataset ds(db);
    ds.setSql("SELECT * FROM Demande ORDER BY ESSENCE");
    ds.open();
    ASSERT_TRUE(ds.edit());
    ds.field("QUANTITE_P").setValue(250);
    // Only one of the two identical rows changes to 250; the other keeps 100.
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Demande WHERE QUANTITE_P = 250").toInt(), 1);
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Demande WHERE QUANTITE_P = 100").toInt(), 1);

    // The null in the old values is matched with IS NULL, so the post and the delete both reach
    // this row. The count goes from 3 to 2.
    ds.last();  // the row with a null: found with IS NULL
    ASSERT_TRUE(ds.edit());
    ds.field("QUANTITE_P").setValue(5);
    ASSERT_TRUE(ds.post());
    ASSERT_TRUE(ds.deleteRecord());
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Demande").toInt(), 2);
}

TEST_P(DatasetTest, AJoinedQueryPostsOnlyItsUpdateTable)
{
    auto ds = owners("SELECT Inf_prod.*, Municipa.NOM_MUNIC FROM (Inf_prod LEFT JOIN Municipa ON "
                     "Municipa.CODE_MUNIC = Inf_prod.MUNICIP) ORDER BY NO_ACT");
    // updateTable is the first table in the FROM clause. The joined NOM_MUNIC can be changed in
    // the buffer, but the post writes only to Inf_prod.
    EXPECT_EQ(ds->updateTable(), "Inf_prod");
    EXPECT_EQ(ds->field("nom_munic").asString(), "Saint-Anselme");
    ASSERT_TRUE(ds->edit());
    ds->field("NOM_PROD").setValue("Tremblay-Côté");
    ds->field("NOM_MUNIC").setValue("Ailleurs");
    ASSERT_TRUE(ds->post());
    EXPECT_EQ(stored("NOM_PROD", "0001").toString(), "Tremblay-Côté");
    EXPECT_EQ(queryValue(db, "SELECT NOM_MUNIC FROM Municipa WHERE CODE_MUNIC = 'M1'").toString(), "Saint-Anselme");
}

TEST_P(DatasetTest, InsertPostEditAndDeleteAnAutoincrementedRow)
{
    Dataset ds(db, "Banque_t");
    ds.setSql("SELECT * FROM Banque_t WHERE NO_PRESC = :Pno_presc");
    ds.setParam("Pno_presc", "0102030000001");
    ds.open();
    EXPECT_TRUE(ds.isEmpty());
    // The new row's NO_PRESC comes from the dataset's own parameter, so each appended row fits the
    // query's filter.
    ds.onNewRecord = [](Dataset& d) { d.field("NO_PRESC").setValue(d.param("Pno_presc")); };

    ASSERT_TRUE(ds.append());
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.field("NO_PRESC").asString(), "0102030000001");
    ds.field("CODE_INT").setValue("001");
    ASSERT_TRUE(ds.post());
    // The ID is read back after the insert; before it the autoincremented key is null.
    const QVariant id = ds.field("ID").value();
    ASSERT_FALSE(id.isNull()) << "the new key is read back";
    EXPECT_EQ(queryValue(db, "SELECT CODE_INT FROM Banque_t WHERE ID = :id", {{"id", id}}).toString(), "001");

    ASSERT_TRUE(ds.edit());
    // Comma-decimal text is stored as 2.5.
    ds.field("SUPERF_P").setValue("2,5");  // as typed in an editor
    ASSERT_TRUE(ds.post());
    EXPECT_DOUBLE_EQ(queryValue(db, "SELECT SUPERF_P FROM Banque_t WHERE ID = :id", {{"id", id}}).toDouble(), 2.5);

    ASSERT_TRUE(ds.insert());
    ds.field("CODE_INT").setValue("002");
    ASSERT_TRUE(ds.post());
    // insert() puts the new row before the current one, at position 0, so the first row, 001,
    // moves down to 1.
    EXPECT_EQ(ds.valueAt(1, ds.fieldIndex("CODE_INT")).toString(), "001") << "insert goes before the current row";
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Banque_t").toInt(), 2);

    ASSERT_TRUE(ds.deleteRecord());
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.field("CODE_INT").asString(), "001");
    ASSERT_TRUE(ds.deleteRecord());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Banque_t").toInt(), 0);
    // Deleting from an empty dataset throws.
    EXPECT_THROW(ds.deleteRecord(), DatasetError);

    // setValue outside an edit or insert throws.
    EXPECT_THROW(ds.field("CODE_INT").setValue("x"), DatasetError) << "browse state";
}

// Which event refuses, what the dataset was doing, and the operation that gets refused.
struct AbortCase {
    // Names the hook to replace with the refusing handler; the ternary below maps it to the
    // member.
    const char* event;
    // Brings the dataset into the state it must be in before the refused call. For beforePost and
    // beforeCancel, that is an open edit with NOM_PROD typed.
    std::function<void(Dataset&)> prepare;
    // Returns whether the call reported success. Every case expects false: for the scroll it is
    // "moved off row 1", and for the cancel it is "edit ended".
    std::function<bool(Dataset&)> operation;
};

TEST_P(DatasetTest, ASilentAbortLeavesDatabaseBufferAndStateAsTheyWere)
{
    const AbortCase cases[] = {
        {"beforeEdit", [](Dataset&) {}, [](Dataset& d) { return d.edit(); }},
        {"beforeInsert", [](Dataset&) {}, [](Dataset& d) { return d.insert(); }},
        {"onNewRecord", [](Dataset&) {}, [](Dataset& d) { return d.append(); }},
        {"beforePost", [](Dataset& d) { d.edit(); d.field("NOM_PROD").setValue("Saisi"); },
         [](Dataset& d) { return d.post(); }},
        {"beforeDelete", [](Dataset&) {}, [](Dataset& d) { return d.deleteRecord(); }},
        {"beforeScroll", [](Dataset&) {}, [](Dataset& d) { d.next(); return d.recNo() != 1; }},
        {"beforeCancel", [](Dataset& d) { d.edit(); d.field("NOM_PROD").setValue("Saisi"); },
         [](Dataset& d) { d.cancel(); return !d.isEditing(); }},
    };
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.event);
        // Each case starts from a fresh dataset on row 1, that is 0002 with MUNICIP M2. State,
        // name and count are taken after prepare, so they are the values the abort must keep.
        auto ds = owners();
        ds->setRecNo(1);
        c.prepare(*ds);
        const Dataset::State state = ds->state();
        const QString name = ds->field("NOM_PROD").asString();
        const int count = ds->recordCount();

        Dataset::Event refuse = [](Dataset& d) {
            // The handler changes MUNICIP before it throws. The checks below expect M2 again, so
            // the abort must also undo buffer changes made inside the event.
            if (d.isEditing()) d.field("MUNICIP").setValue("XX");  // a rule's half-done work
            throw SilentAbort();
        };
        const std::string event = c.event;
        (event == "beforeEdit" ? ds->beforeEdit : event == "beforeInsert" ? ds->beforeInsert
         : event == "onNewRecord" ? ds->onNewRecord : event == "beforePost" ? ds->beforePost
         : event == "beforeDelete" ? ds->beforeDelete : event == "beforeScroll" ? ds->beforeScroll
         : ds->beforeCancel) = refuse;

        // The abort must not change the state, the row, the count, the buffer or the table. In the
        // onNewRecord case, this means the appended row is removed again.
        EXPECT_FALSE(c.operation(*ds));
        EXPECT_EQ(ds->state(), state);
        EXPECT_EQ(ds->recNo(), 1);
        EXPECT_EQ(ds->recordCount(), count);
        EXPECT_EQ(ds->field("NO_ACT").asString(), "0002");
        EXPECT_EQ(ds->field("NOM_PROD").asString(), name);
        EXPECT_EQ(ds->field("MUNICIP").asString(), "M2");
        EXPECT_EQ(stored("NOM_PROD", "0002").toString(), "L'Heureux");
        EXPECT_EQ(stored("MUNICIP", "0002").toString(), "M2");
        EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Inf_prod").toInt(), 4);
    }
}

TEST_P(DatasetTest, ADatabaseErrorKeepsTheEditAndItsValues)
{
    auto ds = owners();
    ASSERT_TRUE(ds->edit());
    // NOM_PROD is cleared against its NOT NULL rule. The engine's refusal throws, and the edit
    // stays open with every value kept, so fixing one field lets the post succeed.
    ds->field("NOM_PROD").clear();  // NOT NULL
    ds->field("MUNICIP").setValue("M7");
    EXPECT_THROW(ds->post(), DatasetError);
    EXPECT_EQ(ds->state(), Dataset::State::Edit);
    EXPECT_EQ(ds->field("MUNICIP").asString(), "M7");
    ds->field("NOM_PROD").setValue("Tremblay");
    ASSERT_TRUE(ds->post());
    EXPECT_EQ(stored("MUNICIP", "0001").toString(), "M7");

    // the row went away on another workstation
    execSql(db, "DELETE FROM Inf_prod WHERE NO_ACT = '0001'");
    ASSERT_TRUE(ds->edit());
    ds->field("MUNICIP").setValue("M8");
    // When the row was deleted elsewhere, the post throws with a message containing "introuvable"
    // rather than counting zero rows as saved. The edit stays open.
    try {
        ds->post();
        ADD_FAILURE() << "a vanished row is not reported as saved";
    } catch (const DatasetError& e) {
        EXPECT_TRUE(e.text.contains("introuvable")) << e.text;
    }
    EXPECT_EQ(ds->state(), Dataset::State::Edit);
    ds->cancel();
    // cancel restores the last posted value, M7, not the refused M8.
    EXPECT_EQ(ds->field("MUNICIP").asString(), "M7");
}

// A key already taken is refused in French naming the values, not with the engine's text; the
// row stays on screen to be changed.
TEST_P(DatasetTest, ADuplicateKeyNamesTheValueThatExists)
{
    execSql(db, "CREATE TABLE Taux (ID INTEGER PRIMARY KEY, CODE_INT VARCHAR(3), ENV_BUDGET VARCHAR(10), TAUX_AR DOUBLE PRECISION)");
    execSql(db, "CREATE UNIQUE INDEX Taux_cle ON Taux (CODE_INT, ENV_BUDGET)");
    execSql(db, "INSERT INTO Taux (ID, CODE_INT, ENV_BUDGET, TAUX_AR) VALUES (1, '001', 'FONDS-REG', 10), (2, '001', 'PAMV-AR', 20)");
    // Returns the error text of a failed post, or "saved" when the post did not throw.
    const auto refusal = [](Dataset& ds) {
        try {
            ds.post();
        } catch (const DatasetError& e) {
            return e.text;
        }
        return QString("saved");
    };
    Dataset rates(db, "Taux");
    rates.setSql("SELECT * FROM Taux ORDER BY ID");
    rates.open();
    ASSERT_TRUE(rates.append());
    rates.field("ID").setValue(3);
    rates.field("CODE_INT").setValue("001");
    rates.field("ENV_BUDGET").setValue("FONDS-REG");
    // A unique index on two columns refused the insert. The message joins the values with " / "
    // and lists the index's columns, and the row stays in Insert so it can be corrected.
    EXPECT_EQ(refusal(rates), "« 001 / FONDS-REG » existe déjà dans la table Taux (CODE_INT, ENV_BUDGET) : rien n'a "
                              "été enregistré.");
    EXPECT_EQ(rates.state(), Dataset::State::Insert);
    rates.cancel();

    // The last row (ID 2) takes the pair already held by ID 1, so an edit is refused the same way.
    rates.last();  // an edit that takes another row's pair
    ASSERT_TRUE(rates.edit());
    rates.field("ENV_BUDGET").setValue("FONDS-REG");
    EXPECT_TRUE(refusal(rates).startsWith("« 001 / FONDS-REG » existe déjà")) << refusal(rates);
    rates.cancel();

    auto ds = owners();  // a primary key
    ASSERT_TRUE(ds->append());
    ds->field("NO_ACT").setValue("0002");
    ds->field("NOM_PROD").setValue("Autre");
    // With a one-column primary key, the message names the single value.
    EXPECT_EQ(refusal(*ds), "« 0002 » existe déjà dans la table Inf_prod (NO_ACT) : rien n'a été enregistré.");
}

TEST_P(DatasetTest, EventsFireInTheirOrder)
{
    Dataset ds(db);
    ds.setSql("SELECT * FROM Inf_prod ORDER BY NO_ACT");
    QStringList log;
    // Returns, for each event name, a handler that appends that name to the shared log.
    auto record = [&log](const char* name) { return [&log, name](Dataset&) { log << name; }; };
    ds.beforeOpen = record("beforeOpen");
    ds.afterOpen = record("afterOpen");
    ds.beforeInsert = record("beforeInsert");
    ds.afterInsert = record("afterInsert");
    ds.onNewRecord = record("onNewRecord");
    ds.beforeEdit = record("beforeEdit");
    ds.afterEdit = record("afterEdit");
    ds.beforePost = record("beforePost");
    ds.afterPost = record("afterPost");
    ds.beforeDelete = record("beforeDelete");
    ds.afterDelete = record("afterDelete");
    ds.beforeCancel = record("beforeCancel");
    ds.afterCancel = record("afterCancel");
    ds.beforeScroll = record("beforeScroll");
    ds.afterScroll = record("afterScroll");
    ds.beforeClose = record("beforeClose");
    ds.afterClose = record("afterClose");

    struct Step { const char* what; std::function<void()> run; QStringList events; };
    const Step steps[] = {
        {"open", [&] { ds.open(); }, {"beforeOpen", "afterOpen", "afterScroll"}},
        {"edit and post", [&] { ds.edit(); ds.field("NOM_PROD").setValue("x"); ds.post(); },
         {"beforeEdit", "afterEdit", "beforePost", "afterPost"}},
        {"append and post", [&] { ds.append(); ds.field("NO_ACT").setValue("0009"); ds.field("NOM_PROD").setValue("y"); ds.post(); },
         {"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll", "beforePost", "afterPost"}},
        {"insert and cancel", [&] { ds.insert(); ds.cancel(); },
         {"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll", "beforeCancel", "afterCancel"}},
        {"scroll with a pending change posts it", [&] { ds.first(); ds.edit(); ds.field("NOM_PROD").setValue("z"); ds.next(); },
         {"beforeScroll", "afterScroll", "beforeEdit", "afterEdit", "beforePost", "afterPost", "beforeScroll", "afterScroll"}},
        {"delete", [&] { ds.deleteRecord(); }, {"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}},
        {"close", [&] { ds.close(); }, {"beforeClose", "afterClose"}},
    };
    for (const Step& s : steps) {
        log.clear();
        s.run();
        EXPECT_EQ(log, s.events) << s.what;
    }
    EXPECT_EQ(queryValue(db, "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = '0001'").toString(), "z");
    // 0009 was added and 0002 deleted: 4 + 1 - 1 = 4.
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Inf_prod").toInt(), 4) << "0009 added, 0002 deleted";
}

TEST_P(DatasetTest, AnInsertLeftUntouchedIsDroppedWhenTheCursorMoves)
{
    auto ds = owners();
    // Values set in onNewRecord do not count as changes, so the appended row is not modified and
    // leaving it drops it unwritten.
    ds->onNewRecord = [](Dataset& d) { d.field("NOM_PROD").setValue("défaut"); };
    ASSERT_TRUE(ds->append());
    EXPECT_FALSE(ds->isModified());
    ds->first();
    EXPECT_EQ(ds->state(), Dataset::State::Browse);
    EXPECT_EQ(ds->recordCount(), 4);
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Inf_prod").toInt(), 4);

    // the move counts from the row that was current before the dropped one
    ds->setRecNo(1);
    ASSERT_TRUE(ds->insert());
    ds->next();
    EXPECT_EQ(ds->field("NO_ACT").asString(), "0003");
    ds->last();
    ASSERT_TRUE(ds->append());
    ds->next();
    // From a dropped append at the end, next() stays on the last real row, 0004, with eof set.
    EXPECT_TRUE(ds->eof());
    EXPECT_EQ(ds->field("NO_ACT").asString(), "0004");
    ASSERT_TRUE(ds->append());
    ds->setRecNo(2);
    EXPECT_EQ(ds->field("NO_ACT").asString(), "0003");
    EXPECT_EQ(ds->recordCount(), 4);
}

TEST_P(DatasetTest, LocateAndLookup)
{
    auto ds = owners();
    // Each case gives the fields and their values, the two flags passed to locate, and the
    // expected NO_ACT. An empty NO_ACT means locate must fail.
    struct Case { QStringList fields; QVariantList values; bool ci; bool partial; QString found; };
    const Case cases[] = {
        {{"NOM_PROD"}, {"LAVOIE"}, true, false, "0003"},
        {{"NOM_PROD"}, {"LAVOIE"}, false, false, ""},
        {{"nom_prod"}, {"lavoie"}, false, false, "0003"},
        {{"NOM_PROD"}, {"l'heu"}, true, true, "0002"},
        {{"NOM_PROD"}, {"l'heu"}, false, true, ""},
        {{"MUNICIP", "NOM_PROD"}, {"M1", "Lavoie"}, true, false, "0003"},
        {{"SUP_T"}, {3}, false, false, "0002"},
        {{"SUP_T"}, {"3"}, false, false, "0002"},
        {{"MUNICIP"}, {QVariant()}, false, false, "0004"},
        {{"DATE_NAIS"}, {QDate(1988, 12, 31)}, false, false, "0003"},
    };
    for (const Case& c : cases) {
        // Each case starts on row 0, so a failed locate must leave the cursor on 0001.
        ds->setRecNo(0);
        // A number 3 and the text "3" both match the 3 in SUP_T, and a null value matches the null
        // MUNICIP of 0004.
        const bool found = ds->locate(c.fields, c.values, c.ci, c.partial);
        EXPECT_EQ(found, !c.found.isEmpty()) << c.fields.join(",").toStdString();
        EXPECT_EQ(ds->field("NO_ACT").asString(), found ? c.found : QString("0001")) << c.fields.join(",").toStdString();
    }
    EXPECT_THROW(ds->locate("ABSENT", 1), DatasetError);

    ds->setRecNo(2);
    // lookup returns the field of the matching row without moving the cursor, or an invalid
    // QVariant when no row matches.
    EXPECT_EQ(ds->lookup("NO_ACT", "0002", "NOM_PROD").toString(), "L'Heureux");
    EXPECT_FALSE(ds->lookup("NO_ACT", "9999", "NOM_PROD").isValid());
    EXPECT_EQ(ds->recNo(), 2) << "lookup does not move";

    // an edited value is found under its new value
    ds->first();
    ds->edit();
    ds->field("NOM_PROD").setValue("Bouchard");
    ds->post();
    ds->last();
    EXPECT_TRUE(ds->locate("NOM_PROD", "Bouchard"));
    EXPECT_FALSE(ds->locate("NOM_PROD", "Tremblay"));
}

TEST_P(DatasetTest, BookmarksSurviveOtherChangesButNotTheirRow)
{
    auto ds = owners();
    ds->setRecNo(2);
    // The bookmark marks 0003 at index 2. It must still reach 0003 after an earlier row is deleted
    // and another is appended.
    const Dataset::Bookmark mark = ds->bookmark();
    ds->first();
    ASSERT_TRUE(ds->deleteRecord());  // another row goes
    ds->append();
    ds->field("NO_ACT").setValue("0010");
    ds->field("NOM_PROD").setValue("Nouveau");
    ds->post();
    ASSERT_TRUE(ds->bookmarkValid(mark));
    ds->gotoBookmark(mark);
    EXPECT_EQ(ds->field("NO_ACT").asString(), "0003");

    ASSERT_TRUE(ds->deleteRecord());
    // Deleting the bookmarked row makes the bookmark invalid, and gotoBookmark then throws.
    EXPECT_FALSE(ds->bookmarkValid(mark));
    EXPECT_THROW(ds->gotoBookmark(mark), DatasetError);

    // The filter is not in force until setFiltered(true). Rows are now 0002, 0004 and 0010, so
    // index 1 is 0004, which the filter will hide.
    ds->setFilter("NO_ACT = '0010'");
    ds->setRecNo(1);
    const Dataset::Bookmark hidden = ds->bookmark();
    ds->setFiltered(true);
    EXPECT_FALSE(ds->bookmarkValid(hidden)) << "a row hidden by the filter cannot be reached";
}

TEST_P(DatasetTest, FiltersByTextAndByCallback)
{
    auto ds = owners();
    struct Case { const char* filter; QStringList keys; };
    // Cases cover the filter grammar: names and quoted values match without regard to case, LIKE
    // uses *, dates use #...#, and an empty filter keeps every row.
    const Case cases[] = {
        {"MUNICIP = 'M1'", {"0001", "0003"}},
        {"municip = 'm1'", {"0001", "0003"}},
        {"ABON_JOURN = 1", {"0001", "0003"}},  // stored 1 and -1
        {"ABON_JOURN = 0", {"0002"}},
        {"ABON_JOURN <> 1", {"0002"}},
        {"SUP_T >= 3 AND MUNICIP <> 'M1'", {"0002"}},
        {"MUNICIP = 'M2' OR (SUP_T < 1 AND NOT MUNICIP IS NULL)", {"0002", "0003"}},
        {"NOM_PROD = 'L''Heureux'", {"0002"}},
        {"NOM_PROD LIKE 'l*'", {"0002", "0003"}},
        {"MUNICIP IS NULL", {"0004"}},
        {"DATE_NAIS > #1960-01-01#", {"0003"}},
        {"DATE_NAIS = '1950-01-02'", {"0001"}},
        {"", {"0001", "0002", "0003", "0004"}},
    };
    // Filtering is turned on first, so each setFilter takes effect at once.
    ds->setFiltered(true);
    for (const Case& c : cases) {
        ds->setFilter(c.filter);
        EXPECT_EQ(column(*ds, "NO_ACT"), c.keys) << c.filter;
        EXPECT_EQ(ds->recordCount(), c.keys.size()) << c.filter;
    }

    ds->setFilter("MUNICIP = 'M1'");
    // The text and the callback must both pass. Of the M1 rows, only 0001 has a SUP_T above 1.
    ds->onFilterRecord = [](Dataset& d) { return d.field("SUP_T").asFloat() > 1; };
    ds->setFiltered(true);
    EXPECT_EQ(column(*ds, "NO_ACT"), QStringList({"0001"})) << "text and callback together";
    ds->setFiltered(false);
    EXPECT_EQ(ds->recordCount(), 4);

    // A malformed or unknown filter throws, and filter() still returns the previous text.
    for (const char* bad : {"MUNICIP = ", "MUNICIP 'M1'", "(MUNICIP = 'M1'", "MUNICIP = 'M1"})
        EXPECT_THROW(ds->setFilter(bad), DatasetError) << bad;
    EXPECT_THROW(ds->setFilter("ABSENT = 1"), DatasetError);
    EXPECT_EQ(ds->filter(), "MUNICIP = 'M1'") << "a refused filter leaves the former one";
}

TEST_P(DatasetTest, CalculatedAndLookupFields)
{
    Dataset travaux(db, "wwMunicipa");
    travaux.setSql("SELECT * FROM Municipa");
    travaux.open();

    execSql(db, "INSERT INTO Banque_t (NO_PRESC, CODE_INT, SUPERF_P, TAUX_TECH) VALUES ('P', 'M1', 2, 10.5), "
                "('P', 'M9', 3, 1)");
    Dataset ds(db);
    ds.setSql("SELECT * FROM Banque_t ORDER BY ID");
    ds.addCalculatedField("taux_tech_r", QVariant::Double);
    // The lookup field takes NOM_MUNIC from the Municipa row whose CODE_MUNIC equals this row's
    // CODE_INT.
    ds.addLookupField("Nom_munic", &travaux, "CODE_MUNIC", "CODE_INT", "NOM_MUNIC");
    int calls = 0;
    ds.onCalcFields = [&calls](Dataset& d) {
        ++calls;
        d.field("taux_tech_r").setValue(d.field("SUPERF_P").asFloat() * d.field("TAUX_TECH").asFloat());
    };
    ds.open();
    EXPECT_TRUE(ds.isCalculatedField(ds.fieldIndex("TAUX_TECH_R")));
    // Row 0 is 2 * 10.5 = 21, and row 1 is 3 * 1 = 3. M9 has no Municipa row, so its lookup is
    // null.
    EXPECT_DOUBLE_EQ(ds.field("TAUX_TECH_R").asFloat(), 21.0);
    EXPECT_EQ(ds.field("nom_munic").asString(), "Saint-Anselme");
    EXPECT_DOUBLE_EQ(ds.valueAt(1, ds.fieldIndex("taux_tech_r")).toDouble(), 3.0);
    EXPECT_TRUE(ds.valueAt(1, ds.fieldIndex("nom_munic")).isNull()) << "no such key";

    ds.edit();
    ds.field("SUPERF_P").setValue(4);
    EXPECT_DOUBLE_EQ(ds.field("TAUX_TECH_R").asFloat(), 42.0) << "recalculated as the row changes";
    // Writing a lookup field looks up the name and stores the matching key, M2, in CODE_INT.
    ds.field("NOM_MUNIC").setValue("Lévis");  // a lookup is set through its key
    EXPECT_EQ(ds.field("CODE_INT").asString(), "M2");
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(queryValue(db, "SELECT CODE_INT FROM Banque_t WHERE SUPERF_P = 4").toString(), "M2");
    EXPECT_DOUBLE_EQ(ds.field("TAUX_TECH_R").asFloat(), 42.0);
    // The calculation ran at least on open, on the value change and after the post.
    EXPECT_GE(calls, 3);
    EXPECT_THROW(ds.field("TAUX_TECH_R").setValue(1), DatasetError) << "browse state";
}

TEST_P(DatasetTest, DatesAndBooleansRoundTrip)
{
    auto ds = owners();
    ds->setRecNo(3);  // 0004: null date, null Boolean
    ASSERT_TRUE(ds->edit());
    // True is stored as 1 and false as 0. A date may be given as a QDate or as "yyyy-MM-dd" text.
    ds->field("DATE_NAIS").setValue(QDate(2024, 2, 29));
    ds->field("ABON_JOURN").setValue(true);
    ASSERT_TRUE(ds->post());
    EXPECT_EQ(ds->field("DATE_NAIS").asDate(), QDate(2024, 2, 29));
    EXPECT_EQ(stored("ABON_JOURN", "0004").toInt(), 1);

    ds->first();
    ASSERT_TRUE(ds->edit());
    ds->field("DATE_NAIS").setValue("1951-03-04");
    ds->field("ABON_JOURN").setValue(false);
    ASSERT_TRUE(ds->post());
    EXPECT_EQ(stored("ABON_JOURN", "0001").toInt(), 0);

    ASSERT_TRUE(ds->edit());
    // Text that cannot convert to the field's type throws.
    EXPECT_THROW(ds->field("DATE_NAIS").setValue("pas une date"), DatasetError);
    EXPECT_THROW(ds->field("SUP_T").setValue("beaucoup"), DatasetError);
    ds->cancel();

    // Closing and opening again reads the stored values back. With the rows ordered by NO_ACT,
    // last() is 0004.
    ds->close();
    ds->open();
    EXPECT_EQ(ds->field("DATE_NAIS").asDate(), QDate(1951, 3, 4));
    EXPECT_FALSE(ds->field("ABON_JOURN").asBoolean());
    ds->last();
    EXPECT_EQ(ds->field("DATE_NAIS").asDate(), QDate(2024, 2, 29));
    EXPECT_EQ(ds->field("DATE_NAIS").asString(), "2024-02-29");
    EXPECT_TRUE(ds->field("ABON_JOURN").asBoolean());
    EXPECT_TRUE(ds->isBooleanField(ds->fieldIndex("ABON_JOURN")));
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Inf_prod WHERE DATE_NAIS = :d", {{"d", QDate(2024, 2, 29)}}).toInt(), 1);

    ASSERT_TRUE(ds->edit());
    // Clearing a date stores NULL.
    ds->field("DATE_NAIS").clear();
    ASSERT_TRUE(ds->post());
    EXPECT_TRUE(stored("DATE_NAIS", "0004").isNull());
}

TEST_P(DatasetTest, RefreshKeepsThePositionByKey)
{
    auto ds = owners();
    ds->setRecNo(2);
    execSql(db, "DELETE FROM Inf_prod WHERE NO_ACT = '0001'");
    execSql(db, "UPDATE Inf_prod SET NOM_PROD = 'Lavoie' WHERE NO_ACT = '0003'");
    // refresh re-reads the rows and keeps the cursor on 0003 by its key, even though the deletion
    // moves it from index 2 to 1.
    ds->refresh();
    EXPECT_EQ(ds->recordCount(), 3);
    EXPECT_EQ(ds->field("NO_ACT").asString(), "0003");
    EXPECT_EQ(ds->field("NOM_PROD").asString(), "Lavoie");
}

TEST_P(DatasetTest, TransactionsAreAllOrNothingAndNest)
{
    // An inner transaction joins the outer one, so the outer failure also undoes the inner delete.
    // The error is rethrown.
    EXPECT_THROW(inTransaction(db, [&] {
                     execSql(db, "DELETE FROM Inf_prod WHERE NO_ACT = '0001'");
                     inTransaction(db, [&] { execSql(db, "DELETE FROM Inf_prod WHERE NO_ACT = '0002'"); });
                     throw DatasetError("échec");
                 }),
                 DatasetError);
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Inf_prod").toInt(), 4);

    // A SilentAbort also rolls everything back and is rethrown as itself.
    EXPECT_THROW(inTransaction(db, [&] {
                     execSql(db, "DELETE FROM Inf_prod WHERE NO_ACT = '0001'");
                     throw SilentAbort();
                 }),
                 SilentAbort);
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Inf_prod").toInt(), 4);

    // With no failure, both deletes are committed: 4 - 2 = 2.
    inTransaction(db, [&] {
        execSql(db, "DELETE FROM Inf_prod WHERE NO_ACT = '0001'");
        inTransaction(db, [&] { execSql(db, "DELETE FROM Inf_prod WHERE NO_ACT = '0002'"); });
    });
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Inf_prod").toInt(), 2);
}

// A record's edit takes along what its detail rows write meanwhile: kept by its post, undone by its
// cancel (the details read their rows again), a refused statement on the way undoing itself alone.
TEST_P(DatasetTest, ARecordEditKeepsOrDropsTheRowsWrittenDuringIt)
{
    execSql(db, "INSERT INTO Banque_t (NO_PRESC, CODE_INT, SUPERF_P) VALUES ('P1', '57', 2)");
    auto record = owners();
    // declareRecord marks owners as a record. belongsTo ties the Banque_t rows to it, so their
    // writes join the record's edit.
    RecordEdit::declareRecord(record.get());
    Dataset lines(db, "Banque_t");
    lines.setSql("SELECT * FROM Banque_t ORDER BY ID");
    lines.open();
    RecordEdit::belongsTo(&lines, {record.get()});
    Dataset towns(db, "wwMunicipa");
    towns.setSql("SELECT * FROM Municipa ORDER BY CODE_MUNIC");
    towns.open();
    const auto typeLines = [&] {
        ASSERT_TRUE(lines.edit());
        lines.field("SUPERF_P").setValue(3.5);
        ASSERT_TRUE(lines.post());
        ASSERT_TRUE(lines.append());
        lines.field("CODE_INT").setValue("12");
        ASSERT_TRUE(lines.post());
        // a row the engine refuses, dropped by the user: the edit goes on
        ASSERT_TRUE(towns.append());
        towns.field("CODE_MUNIC").setValue("M1");
        EXPECT_THROW(towns.post(), DatasetError);
        towns.cancel();
    };
    // Reports the table as "count/sum of SUPERF_P". COALESCE gives 0 for an empty sum.
    const auto linesStored = [&] {
        return QString("%1/%2")
            .arg(queryValue(db, "SELECT COUNT(*) FROM Banque_t").toInt())
            .arg(queryValue(db, "SELECT COALESCE(SUM(SUPERF_P), 0) FROM Banque_t").toDouble());
    };

    ASSERT_TRUE(record->edit());
    typeLines();
    // only the details changed: the record counts as changed, so leaving it saves it
    EXPECT_TRUE(record->isModified());
    // Cancelling the record undoes the line writes, leaving 1 row summing 2. The lines dataset
    // reads its rows again.
    record->cancel();
    EXPECT_EQ(linesStored(), "1/2");
    EXPECT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(lines.field("SUPERF_P").asFloat(), 2.0);

    ASSERT_TRUE(record->edit());
    record->field("NOM_PROD").setValue("Tremblay-Roy");
    typeLines();
    // After typeLines there are two lines, 3.5 and the new one with no SUPERF_P. Deleting the
    // first leaves "1/0".
    lines.first();
    ASSERT_TRUE(lines.deleteRecord());
    ASSERT_TRUE(record->post());
    EXPECT_EQ(linesStored(), "1/0");
    EXPECT_EQ(stored("NOM_PROD", "0001").toString(), "Tremblay-Roy");
    // committed: a later failure undoes nothing of it
    EXPECT_THROW(inTransaction(db, [&] { throw DatasetError("échec"); }), DatasetError);
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Banque_t").toInt(), 1);

    // A record edited within another one's edit undoes only its own part.
    RecordEdit::declareRecord(&towns);
    ASSERT_TRUE(record->edit());
    ASSERT_TRUE(lines.append());
    lines.field("CODE_INT").setValue("A1");
    ASSERT_TRUE(lines.post());
    ASSERT_TRUE(towns.edit());
    towns.field("NOM_MUNIC").setValue("Saint-Anselme-Est");
    Dataset townLines(db, "Banque_t");
    townLines.setSql("SELECT * FROM Banque_t WHERE CODE_INT = 'B2'");
    townLines.open();
    RecordEdit::belongsTo(&townLines, {&towns});
    ASSERT_TRUE(townLines.append());
    townLines.field("CODE_INT").setValue("B2");
    ASSERT_TRUE(townLines.post());
    towns.cancel();
    EXPECT_EQ(townLines.recordCount(), 0);
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Banque_t WHERE CODE_INT = 'B2'").toInt(), 0);
    ASSERT_TRUE(record->post());
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Banque_t WHERE CODE_INT = 'A1'").toInt(), 1);
    EXPECT_EQ(queryValue(db, "SELECT NOM_MUNIC FROM Municipa WHERE CODE_MUNIC = 'M1'").toString(), "Saint-Anselme");
}

// Within a command's own transaction a record's edit holds nothing: the command decides.
TEST_P(DatasetTest, ACommandsTransactionGovernsTheRecordsItEdits)
{
    auto record = owners();
    RecordEdit::declareRecord(record.get());
    // Inside a command's transaction, the record's post is undone with the command's failure.
    EXPECT_THROW(inTransaction(db, [&] {
                     ASSERT_TRUE(record->edit());
                     record->field("NOM_PROD").setValue("Autre");
                     ASSERT_TRUE(record->post());
                     throw DatasetError("échec");
                 }),
                 DatasetError);
    EXPECT_EQ(stored("NOM_PROD", "0001").toString(), "Tremblay");
    inTransaction(db, [&] {
        ASSERT_TRUE(record->edit());
        record->field("NOM_PROD").setValue("Autre");
        // The record's cancel does not undo the command's own delete, so Municipa drops to one
        // row.
        record->cancel();
        execSql(db, "DELETE FROM Municipa WHERE CODE_MUNIC = 'M2'");
    });
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Municipa").toInt(), 1);
}

TEST_P(DatasetTest, TableDatasetsFollowTheirIndexFields)
{
    Dataset ds(db, "wwInf_prod");
    ds.setTableName("Inf_prod");
    // The order follows MUNICIP, then NO_ACT: 0001 and 0003 (M1), then 0002 (M2). 0004, whose
    // MUNICIP is null, is filtered out.
    ds.setIndexFieldNames("MUNICIP;NO_ACT");
    ds.setFilter("NO_ACT <> '0004'");
    ds.setFiltered(true);
    ds.open();
    EXPECT_EQ(column(ds, "NO_ACT"), QStringList({"0001", "0003", "0002"}));
    // Changing the index fields re-orders an open dataset.
    ds.setIndexFieldNames("NOM_PROD");
    EXPECT_EQ(column(ds, "NOM_PROD").size(), 3);
    // An index or table name that carries more than names throws.
    EXPECT_THROW(ds.setIndexFieldNames("NOM_PROD; DROP TABLE x"), DatasetError);
    EXPECT_THROW(ds.setTableName("Inf_prod; DROP TABLE x"), DatasetError);
}
// engineName names each instance after its engine.
INSTANTIATE_TEST_SUITE_P(Engines, DatasetTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

TEST(DatasetSql, FindsTheUpdateTableAndTheParametersOfAStatement)
{
    struct Case { const char* sql; const char* table; };
    const Case tables[] = {
        {"Select * from inf_pres WHERE No_presc = :Pno_presc", "inf_pres"},
        {"SELECT Inf_prop.*,Municipa.Nom_munic From ((Inf_prop LEFT JOIN Municipa On Municipa.Code_munic = "
         "Inf_prop.Municip) LEFT JOIN U_cadast On U_cadast.Code_cadas = Inf_prop.Unite_c)", "Inf_prop"},
        {"SELECT * FROM [Action]", "Action"},
        {"SELECT (SELECT COUNT(*) FROM Banque_t) AS N, 'FROM x' AS T FROM Inf_pres", "Inf_pres"},
        {"SELECT 1", ""},
    };
    // firstFromTable takes the first table of the outer FROM. It skips subqueries and quoted text
    // and strips brackets and parentheses, and it returns empty when there is no FROM.
    for (const Case& c : tables) EXPECT_EQ(DatasetSql::firstFromTable(c.sql), c.table) << c.sql;

    // positional turns each :name into ? outside quotes, leaving the :: cast alone. It lists the
    // names in order of use, with repeats included.
    const DatasetSql::Statement st =
        DatasetSql::positional("SELECT ':a', \"x:y\", v::text FROM t WHERE a = :Pa AND b = :Pb OR c = :Pa");
    EXPECT_EQ(st.text, "SELECT ':a', \"x:y\", v::text FROM t WHERE a = ? AND b = ? OR c = ?");
    EXPECT_EQ(st.names, QStringList({"Pa", "Pb", "Pa"}));
}

} // namespace
