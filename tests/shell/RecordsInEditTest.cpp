// The main window's edit mode follows the records of the sheets: on while one of them is edited
// or inserted, off once none is, however the edits start and end; told at the next turn of the
// event loop, so that a command editing and saving a record at once never turns it on.
#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "shell/RecordsInEdit.h"

namespace {

class RecordsInEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = sqlite.db();
        execSql(db, "CREATE TABLE Inf_prod (NO_ACT VARCHAR(4) PRIMARY KEY, NOM_PROD VARCHAR(60))");
        execSql(db, "CREATE TABLE Inf_peup (ID_PEUP VARCHAR(10) PRIMARY KEY, NOM_P VARCHAR(60))");
        execSql(db, "INSERT INTO Inf_prod VALUES ('0001', 'Tremblay')");
        execSql(db, "INSERT INTO Inf_peup VALUES ('S1', 'SAB')");
        owners = open("wwInf_prod", "SELECT * FROM Inf_prod");
        stands = open("Inf_peup", "SELECT * FROM Inf_peup");
    }

    std::unique_ptr<Dataset> open(const char* name, const char* sql)
    {
        auto ds = std::make_unique<Dataset>(db, name);
        ds->setSql(sql);
        ds->open();
        return ds;
    }

    TestSupport::SqliteDb sqlite;
    QSqlDatabase db;
    std::unique_ptr<Dataset> owners, stands;
};

TEST_F(RecordsInEditTest, ToldWhetherARecordIsEditedAfterEachChangeHoweverItEnds)
{
    QList<bool> told;
    RecordsInEdit follower({owners.get(), stands.get()}, [&](bool editing) { told << editing; });
    const auto turn = [&] {
        told.clear();
        QCoreApplication::processEvents();
        return told;
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        QList<bool> expected;
    };
    const std::vector<Step> steps = {
        {"owner edited", [&] { ASSERT_TRUE(owners->edit()); }, {true}},
        {"owner saved", [&] { ASSERT_TRUE(owners->post()); }, {false}},
        {"stand inserted", [&] { ASSERT_TRUE(stands->append()); }, {true}},
        {"owner edited within", [&] { ASSERT_TRUE(owners->edit()); }, {true}},
        {"owner cancelled, the stand still inserted", [&] { owners->cancel(); }, {true}},
        {"stand's insert cancelled", [&] { stands->cancel(); }, {false}},
        // A command's edit and save within one turn is told once, as it ends.
        {"edited and saved at once",
         [&] {
             ASSERT_TRUE(stands->edit());
             stands->field("NOM_P").setValue("EPN");
             ASSERT_TRUE(stands->post());
         },
         {false}},
        {"nothing changed", [] {}, {}},
        {"closed while edited", [&] {
             ASSERT_TRUE(owners->edit());
             owners->close();
         },
         {false}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(turn(), s.expected);
        EXPECT_EQ(follower.editing(), !s.expected.isEmpty() && s.expected.last());
    }
}

} // namespace
