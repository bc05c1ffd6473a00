// The sheets' own data-aware widgets bound to a dataset: the radio group through its value, the
// lookup combo showing the key of its lookup rows, the navigator's buttons following the state
// and its before-action hook.
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "sheets/SheetBuilder.h"
#include "sheets/SheetWidgets.h"

namespace {

using Kind = SheetBuilder::Kind;

class SheetWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = sqlite.db();
        execSql(db, "CREATE TABLE Inf_prod (NO_ACT VARCHAR(4) PRIMARY KEY, LANGUE VARCHAR(1), CODE_ACT VARCHAR(4))");
        execSql(db, "INSERT INTO Inf_prod VALUES ('0001', 'F', 'EP'), ('0002', 'A', NULL), ('0003', 'X', 'PL')");
        execSql(db, "CREATE TABLE Travaux (CODE_ACT VARCHAR(4) PRIMARY KEY, TRAITEMENT VARCHAR(45))");
        execSql(db, "INSERT INTO Travaux VALUES ('EP', 'Éclaircie précommerciale'), ('PL', 'Plantation')");
        owners = std::make_unique<Dataset>(db, "wwInf_prod");
        owners->setSql("SELECT * FROM Inf_prod ORDER BY NO_ACT");
        works = std::make_unique<Dataset>(db, "wwTravaux");
        works->setSql("SELECT * FROM Travaux ORDER BY CODE_ACT");
        built = SheetBuilder::build(&sheet,
                                    {{"E_1", Kind::RadioGroup, "", {0, 0, 100, 60}, "Langue", 0, "LANGUE"},
                                     {"E_2", Kind::LookupCombo, "", {0, 70, 100, 21}, "CODE_ACT", 1},
                                     {"Nav", Kind::Navigator, "", {0, 100, 200, 25}}},
                                    {owners.get(), {}});
        radio = built.get<DbRadioGroup>("E_1");
        radio->setItems({"Français", "Anglais"}, {"F", "A"});
        lookup = built.get<DbLookupCombo>("E_2");
        lookup->setLookup(works.get(), "CODE_ACT", {{"TRAITEMENT", "Description", 45}, {"CODE_ACT", "Code act.", 4}});
    }
    TestSupport::SqliteDb sqlite;
    QSqlDatabase db;
    std::unique_ptr<Dataset> owners, works;
    QWidget sheet;
    SheetBuilder::Built built;
    DbRadioGroup* radio = nullptr;
    DbLookupCombo* lookup = nullptr;
};

TEST_F(SheetWidgetsTest, RadioGroupShowsAndWritesItsField)
{
    owners->open();
    EXPECT_EQ(radio->value(), QVariant("F"));
    owners->next();
    EXPECT_EQ(radio->currentIndex(), 1);
    owners->next();  // a value no button stands for
    EXPECT_EQ(radio->currentIndex(), -1);
    radio->findChildren<QRadioButton*>().at(0)->click();
    EXPECT_TRUE(owners->isEditing());
    ASSERT_TRUE(owners->post());
    EXPECT_EQ(queryValue(db, "SELECT LANGUE FROM Inf_prod WHERE NO_ACT = '0003'"), QVariant("F"));
}

TEST_F(SheetWidgetsTest, LookupComboShowsTheKeyOnceItsRowsOpen)
{
    owners->open();
    EXPECT_EQ(lookup->currentKey(), "");
    works->open();
    EXPECT_EQ(lookup->currentKey(), "EP");
    EXPECT_EQ(lookup->currentValue("TRAITEMENT"), QVariant("Éclaircie précommerciale"));
    owners->last();
    EXPECT_EQ(lookup->currentKey(), "PL");
    lookup->setCurrentIndex(0);
    emit lookup->activated(0);
    ASSERT_TRUE(owners->post());
    EXPECT_EQ(queryValue(db, "SELECT CODE_ACT FROM Inf_prod WHERE NO_ACT = '0003'"), QVariant("EP"));
}

TEST_F(SheetWidgetsTest, LookupFilterAppliesOnlyWhileTheListIsOpen)
{
    works->setFilter("CODE_ACT <> 'PL'");  // PL retired
    lookup->setFilterWhileOpen(true);
    owners->open();
    works->open();
    owners->last();
    EXPECT_EQ(lookup->currentKey(), "PL") << "a stored retired value still shows";
    lookup->showPopup();
    EXPECT_EQ(works->recordCount(), 1) << "retired entries are not offered";
    lookup->hidePopup();
    EXPECT_EQ(works->recordCount(), 2);
    EXPECT_EQ(lookup->currentKey(), "PL");
    EXPECT_FALSE(owners->isEditing()) << "opening the list writes nothing";
}

TEST_F(SheetWidgetsTest, NavigatorFollowsTheDatasetState)
{
    auto* nav = built.get<DbNavigator>("Nav");
    EXPECT_FALSE(nav->button(DbNavigator::Next)->isEnabled());
    owners->open();
    EXPECT_FALSE(nav->button(DbNavigator::Prior)->isEnabled());
    EXPECT_TRUE(nav->button(DbNavigator::Next)->isEnabled());
    EXPECT_FALSE(nav->button(DbNavigator::Post)->isEnabled());
    nav->click(DbNavigator::Last);
    EXPECT_FALSE(nav->button(DbNavigator::Next)->isEnabled());
    nav->click(DbNavigator::Edit);
    EXPECT_TRUE(nav->button(DbNavigator::Post)->isEnabled());
    EXPECT_FALSE(nav->button(DbNavigator::First)->isEnabled());
    nav->click(DbNavigator::Cancel);
    Messages::Recorder messages;
    messages.answers = {Messages::Answer::No};
    nav->click(DbNavigator::Delete);
    EXPECT_EQ(messages.asked, QStringList{"Supprimer l'enregistrement ?"});
    EXPECT_EQ(owners->recordCount(), 3);
}

TEST_F(SheetWidgetsTest, NavigatorHookRefusesAnActionBeforeItRuns)
{
    auto* nav = built.get<DbNavigator>("Nav");
    owners->open();
    QList<DbNavigator::Button> asked, done;
    nav->beforeAction = [&](DbNavigator::Button b) {
        asked << b;
        return b != DbNavigator::Edit;
    };
    QObject::connect(nav, &DbNavigator::clicked, [&](DbNavigator::Button b) { done << b; });
    nav->click(DbNavigator::Edit);
    EXPECT_EQ(owners->state(), Dataset::State::Browse);
    nav->click(DbNavigator::Next);
    EXPECT_EQ(owners->recNo(), 1);
    EXPECT_EQ(asked, (QList<DbNavigator::Button>{DbNavigator::Edit, DbNavigator::Next}));
    EXPECT_EQ(done, QList<DbNavigator::Button>{DbNavigator::Next});
}

} // namespace
