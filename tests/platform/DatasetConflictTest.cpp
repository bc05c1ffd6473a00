// Two workstations saving one row through the dataset layer, on both engines: a save over the
// other's change of the same fields is refused with its values, changes of other fields merge.
#include "DatasetFixture.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"

using namespace DatasetTesting;

namespace {

TEST_P(DatasetTest, ASaveOverAnotherWorkstationsChangeIsRefusedShowingItsValues)
{
    OtherWorkstation other(db);
    struct Case {
        const char* owner;
        const char* field;
        QVariant first, second;  // saved by the first workstation, then by the second
        const char* shown;       // the first one's value as the refusal gives it
    };
    const Case cases[] = {
        {"0001", "SUP_T", 50.0, 60.0, "« 50 »"},
        {"0002", "NOM_PROD", "L'Heureux-Roy", "Lheureux", "« L'Heureux-Roy »"},
        {"0003", "DATE_NAIS", QDate(1990, 5, 1), QDate(1991, 6, 2), "« 1990-05-01 »"},
        {"0004", "MUNICIP", "M1", "M2", "« M1 »"},  // empty when both read it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto a = owners();
        Dataset b(other.db(), "wwInf_prod");
        b.setSql("SELECT * FROM Inf_prod ORDER BY NO_ACT");
        b.open();
        ASSERT_TRUE(a->locate("NO_ACT", c.owner));
        ASSERT_TRUE(b.locate("NO_ACT", c.owner));
        ASSERT_TRUE(a->edit());
        ASSERT_TRUE(b.edit());
        a->field(c.field).setValue(c.first);
        a->field("ABON_JOURN").setValue(1);  // a field the second workstation leaves alone
        ASSERT_TRUE(a->post());
        b.field(c.field).setValue(c.second);
        try {
            b.post();
            ADD_FAILURE() << "the second save overwrote the first without a word";
        } catch (const DatasetError& e) {
            EXPECT_TRUE(e.text.contains(QString("L'enregistrement NO_ACT %1 de la table Inf_prod a été modifié "
                                                "entre-temps").arg(c.owner)))
                << e.text;
            EXPECT_TRUE(e.text.contains(QString("%1 : %2").arg(c.field, c.shown))) << e.text;
        }
        EXPECT_EQ(DatasetValue::text(stored(c.field, c.owner)), DatasetValue::text(c.first));
        // Still editing with the user's own value; what the other saved shows in the other fields.
        EXPECT_EQ(b.state(), Dataset::State::Edit);
        EXPECT_EQ(b.field(c.field).asString(), DatasetValue::text(c.second));
        EXPECT_TRUE(b.field("ABON_JOURN").asBoolean());
        // Saving again, knowingly, keeps the second value.
        ASSERT_TRUE(b.post());
        EXPECT_EQ(DatasetValue::text(stored(c.field, c.owner)), DatasetValue::text(c.second));
        EXPECT_EQ(stored("ABON_JOURN", c.owner).toInt(), 1);
    }
}

TEST_P(DatasetTest, SavesOfDifferentFieldsMergeAndARowSavedTwiceIsNoConflict)
{
    OtherWorkstation other(db);
    auto a = owners();
    Dataset b(other.db(), "wwInf_prod");
    b.setSql("SELECT * FROM Inf_prod ORDER BY NO_ACT");
    b.open();
    ASSERT_TRUE(b.locate("NO_ACT", "0003"));
    ASSERT_TRUE(a->locate("NO_ACT", "0003"));
    ASSERT_TRUE(a->edit());
    ASSERT_TRUE(b.edit());
    a->field("SUP_T").setValue(0.3);
    b.field("MUNICIP").setValue("M2");
    ASSERT_TRUE(a->post());
    ASSERT_TRUE(b.post());
    EXPECT_DOUBLE_EQ(stored("SUP_T", "0003").toDouble(), 0.3);
    EXPECT_EQ(stored("MUNICIP", "0003").toString(), "M2");
    // Each workstation edits again the fields it saved: what it holds is what it wrote.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(a->edit());
        a->field("SUP_T").setValue(0.1 + i);
        a->field("DATE_NAIS").setValue(QDate(2000, 1, 1 + i));
        ASSERT_NO_THROW(a->post());
        ASSERT_TRUE(b.edit());
        b.field("MUNICIP").setValue(i ? "M1" : "M3");
        ASSERT_NO_THROW(b.post());
    }
    EXPECT_DOUBLE_EQ(stored("SUP_T", "0003").toDouble(), 1.1);
    EXPECT_EQ(stored("MUNICIP", "0003").toString(), "M1");
}

TEST_P(DatasetTest, ARowInsertedThenEditedIsComparedWithWhatWasStored)
{
    // Columns the insert leaves to the database take its defaults; ticking one afterwards is this
    // workstation's own change, not another's.
    execSql(db, "CREATE TABLE TRAVAUX (CODE_INT VARCHAR(3) PRIMARY KEY, CODE_ACT VARCHAR(4), ACTIF SMALLINT DEFAULT 0, "
                "TAUX DOUBLE PRECISION DEFAULT 0)");
    Dataset works(db, "wwTravaux");
    works.setSql("SELECT * FROM TRAVAUX ORDER BY CODE_INT");
    works.setBooleanFields({"ACTIF"});
    works.open();
    ASSERT_TRUE(works.append());
    works.field("CODE_INT").setValue("13");
    works.field("CODE_ACT").setValue("ZZZ9");
    ASSERT_TRUE(works.post());
    EXPECT_FALSE(works.field("ACTIF").isNull());
    ASSERT_TRUE(works.edit());
    works.field("ACTIF").setValue(true);
    works.field("TAUX").setValue(480);
    ASSERT_NO_THROW(works.post());
    EXPECT_EQ(queryValue(db, "SELECT ACTIF FROM TRAVAUX WHERE CODE_INT = '13'").toInt(), 1);
    EXPECT_EQ(queryValue(db, "SELECT TAUX FROM TRAVAUX WHERE CODE_INT = '13'").toDouble(), 480);
}

TEST_P(DatasetTest, AConflictNamesOnlyTheFieldsSavedWithOtherValues)
{
    OtherWorkstation other(db);
    auto a = owners();
    Dataset b(other.db(), "wwInf_prod");
    b.setSql("SELECT * FROM Inf_prod ORDER BY NO_ACT");
    b.open();
    ASSERT_TRUE(a->locate("NO_ACT", "0002"));
    ASSERT_TRUE(b.locate("NO_ACT", "0002"));
    ASSERT_TRUE(a->edit());
    ASSERT_TRUE(b.edit());
    // Both stamp the same day; they differ in the area only.
    a->field("DATE_NAIS").setValue(QDate(2026, 12, 14));
    a->field("SUP_T").setValue(4.0);
    ASSERT_TRUE(a->post());
    b.field("DATE_NAIS").setValue("14/12/2026");
    b.field("SUP_T").setValue(5.0);
    try {
        b.post();
        ADD_FAILURE() << "the second save overwrote the first without a word";
    } catch (const DatasetError& e) {
        EXPECT_TRUE(e.text.contains("SUP_T : « 4 » (la vôtre : « 5 »)")) << e.text;
        EXPECT_FALSE(e.text.contains("DATE_NAIS")) << e.text;
    }
}

} // namespace
