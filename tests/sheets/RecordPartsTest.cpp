// A sheet's grids and commands around its record's edit: the grids are typed in only within the
// edit, the commands that commit at once only outside it, and what a grid saves by itself within
// the edit is known to the record's ✘.
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/RecordEdit.h"
#include "platform/DatasetModel.h"
#include "sheets/CompanionSaves.h"
#include "sheets/RecordParts.h"

namespace {

// Fixture with three tables in the test's SQLite database. Owners and lots are declared records,
// and calls belong to owners, so a call's save or deletion is counted for the owner's edit. The
// datasets are opened here and left in browse state for each test.
class RecordPartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = sqlite.db();
        execSql(db, "CREATE TABLE Inf_prod (NO_ACT VARCHAR(4) PRIMARY KEY, NOM_PROD VARCHAR(60))");
        execSql(db, "CREATE TABLE Inf_prop (ID_PROP VARCHAR(10) PRIMARY KEY, NO_ACT VARCHAR(4))");
        execSql(db, "CREATE TABLE Inf_appel (ID INTEGER PRIMARY KEY, NO_ACT VARCHAR(4), DESCRIPTIO VARCHAR(60))");
        // Each table holds one row, all under NO_ACT '0001', so the only lot and the only call
        // both point at the single owner row.
        execSql(db, "INSERT INTO Inf_prod VALUES ('0001', 'Tremblay')");
        execSql(db, "INSERT INTO Inf_prop VALUES ('L1', '0001')");
        execSql(db, "INSERT INTO Inf_appel (NO_ACT, DESCRIPTIO) VALUES ('0001', 'Premier appel')");
        owners = open("wwInf_prod", "SELECT * FROM Inf_prod");
        lots = open("wwInf_prop", "SELECT * FROM Inf_prop");
        calls = open("wwinf_appel", "SELECT * FROM Inf_appel");
        // As the data module declares them: a call is its owner's.
        RecordEdit::declareRecord(owners.get());
        RecordEdit::declareRecord(lots.get());
        // Only owners is listed, not lots. That is why, in the second test, a call deleted while a
        // lot is edited counts for the owner and not for the lot.
        RecordEdit::belongsTo(calls.get(), {owners.get()});
    }

    // Returns an opened dataset that the caller owns; the fixture keeps each one in a unique_ptr
    // so it outlives SetUp.
    std::unique_ptr<Dataset> open(const char* name, const char* sql)
    {
        auto ds = std::make_unique<Dataset>(db, name);
        ds->setSql(sql);
        ds->open();
        return ds;
    }

    // A call saved as the calls' ✔ does.
    void saveACall(const QString& text)
    {
        // A fatal assertion in a void helper returns only from the helper, so a failed append or
        // post here does not by itself end the calling test.
        ASSERT_TRUE(calls->append());
        calls->field("NO_ACT").setValue("0001");
        calls->field("DESCRIPTIO").setValue(text);
        // The post runs calls->afterPost, which the second test counts.
        ASSERT_TRUE(calls->post());
    }

    TestSupport::SqliteDb sqlite;
    QSqlDatabase db;
    std::unique_ptr<Dataset> owners, lots, calls;
};

TEST_F(RecordPartsTest, GridsAreTypedInWithinTheEditAndCommandsOutsideIt)
{
    QTableView grid;
    grid.setModel(new DatasetModel(calls.get(), &grid));
    QToolButton save, transfer;
    // The grid and the page's save follow the owner's or lot's edit, and transfer is unavailable
    // during it. The steps below check all three at each stage.
    RecordParts::follow({owners.get(), lots.get()}, {&grid, &save});
    RecordParts::unavailableDuring({owners.get(), lots.get()}, {&transfer});
    // Column 2 is DESCRIPTIO (ID, NO_ACT, DESCRIPTIO) on row 0, the one call inserted in SetUp.
    // Editability is read from the model's flags, not from the widget.
    const auto editable = [&] { return bool(grid.model()->flags(grid.model()->index(0, 2)) & Qt::ItemIsEditable); };

    struct Step {
        const char* name;
        std::function<void()> act;
        bool inEdit;
    };
    // The steps run in order on the same datasets, each starting from the state the previous one
    // left. For example, "lot cancelled, owner still edited" stays in edit because the owner's
    // edit begun one step earlier is still open.
    const std::vector<Step> steps = {
        {"browsing", [] {}, false},
        {"owner edited", [&] { ASSERT_TRUE(owners->edit()); }, true},
        {"owner saved", [&] { ASSERT_TRUE(owners->post()); }, false},
        {"lot inserted", [&] { ASSERT_TRUE(lots->append()); }, true},
        {"lot cancelled", [&] { lots->cancel(); }, false},
        {"lot edited", [&] { ASSERT_TRUE(lots->edit()); }, true},
        {"owner edited too", [&] { ASSERT_TRUE(owners->edit()); }, true},
        {"lot cancelled, owner still edited", [&] { lots->cancel(); }, true},
        {"owner cancelled", [&] { owners->cancel(); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(editable(), s.inEdit) << "the grid";
        EXPECT_EQ(save.isEnabled(), s.inEdit) << "the page's save";
        // At every step transfer is the opposite of the grid and save.
        EXPECT_EQ(transfer.isEnabled(), !s.inEdit) << "the command";
    }
    // A read-only grid writes nothing, even when asked directly.
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(0, 2), "Changé", Qt::EditRole));
    EXPECT_EQ(queryValue(db, "SELECT DESCRIPTIO FROM Inf_appel").toString(), "Premier appel");
}

TEST_F(RecordPartsTest, SavesOfTheGridsCountForTheEditTheyWereMadeIn)
{
    // Set before CompanionSaves is built, so its count shows that the handler already on calls
    // still runs alongside the saves' tracking.
    int previousHandler = 0;
    calls->afterPost = [&](Dataset&) { ++previousHandler; };
    // Watches saves of calls on behalf of the owner and lot records.
    CompanionSaves saves({owners.get(), lots.get()}, {calls.get()});

    saveACall("Hors édition");
    EXPECT_FALSE(saves.savedDuring(owners.get())) << "a save outside any edit belongs to none";
    EXPECT_EQ(previousHandler, 1) << "the dataset's own handler still runs";

    ASSERT_TRUE(owners->edit());
    EXPECT_FALSE(saves.savedDuring(owners.get()));
    {
        // While the guard that pause returns is alive, saves are not counted; the guard ends with
        // this block.
        const auto quiet = saves.pause();
        saveACall("Rangée du programme");
    }
    EXPECT_FALSE(saves.savedDuring(owners.get())) << "the program's own row is no save of the user";
    saveACall("Rappeler");
    EXPECT_TRUE(saves.savedDuring(owners.get()));
    EXPECT_FALSE(saves.savedDuring(lots.get())) << "the lot is not edited";
    // Three posts have been made: outside the edit, while paused and by the user. The earlier
    // handler ran for every one, the paused save included.
    EXPECT_EQ(previousHandler, 3);
    // Ending the owner's edit clears what was counted for it, so the check just below is false
    // again.
    owners->cancel();
    EXPECT_FALSE(saves.savedDuring(owners.get()));
    ASSERT_TRUE(owners->edit());
    EXPECT_FALSE(saves.savedDuring(owners.get())) << "a new edit starts with nothing saved";

    // A deletion counts as a save, for the record the call belongs to: the owner, even while a lot
    // is edited within the owner's edit.
    ASSERT_TRUE(lots->edit());
    // Positions on the call inserted in SetUp so the deletion removes a known row.
    calls->first();
    ASSERT_TRUE(calls->deleteRecord());
    // The lot is the innermost edit, but calls belong only to owners, so the deletion is not
    // counted for the lot.
    EXPECT_FALSE(saves.savedDuring(lots.get()));
    EXPECT_TRUE(saves.savedDuring(owners.get()));
    // Posting the inner lot leaves the owner's flag set; only the owner's own edit ending clears
    // it, as seen after the cancel above.
    ASSERT_TRUE(lots->post());
    EXPECT_TRUE(saves.savedDuring(owners.get()));
    owners->cancel();
}

} // namespace
