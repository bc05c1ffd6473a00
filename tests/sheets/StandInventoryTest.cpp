// The stand inventory's arithmetic on the inventory and stand datasets alone, as the stand import
// runs it: prism counts, species volumes, group totals and the group prism calculation.
#include <functional>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/StandInventory.h"
#include "shell/MainSchema.h"

namespace {

// Each test gets a fresh schema with three species and one stand 'P1' with one inventory row, and
// the inventory and stand datasets open on that stand alone.
class StandInventoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // The schema has to exist before the inserts below; if it cannot be created, the fixture
        // stops with the error it reported.
        ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error.toStdString();
        for (const char* sql : {
                 "INSERT INTO Essence (CODE_ESS, NOM_ESS, Coef_def, Solide_app, ARCHIVE) VALUES ('SAB', 'Sapin', 0.45, 0.9, 0)",
                 "INSERT INTO Essence (CODE_ESS, NOM_ESS, Coef_def, Solide_app, ARCHIVE) VALUES (' SE', 'Sapin-Épinette', 0.4, 1, 0)",
                 "INSERT INTO Essence (CODE_ESS, NOM_ESS, Coef_def, Solide_app, ARCHIVE) VALUES (' AF', 'Autres feuillus', 0.5, 1, 0)",
                 "INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, SE_SURFT, SE_NBT_M, SE_VOL, AR_VOL, TOT_VOL) "
                 "VALUES ('P1', 'L1', '1', 9, 55, 3, 2, 0)",
                 "INSERT INTO Inf_inv (ID_PEUP, NB_PE) VALUES ('P1', 5)",
             })
            execSql(db(), QString::fromUtf8(sql));
        // Both datasets are narrowed to stand 'P1', so each computation reads and writes the
        // single row the inserts made.
        for (auto [ds, table] : {std::pair{&inv, "Inf_inv"}, std::pair{&stand, "Inf_peup"}}) {
            ds->setDatabase(db());
            ds->setSql(QStringLiteral("SELECT * FROM %1 WHERE ID_PEUP = 'P1'").arg(QLatin1String(table)));
            ds->open();
        }
    }
    QSqlDatabase db() const { return sqlite_.db(); }
    QVariant stored(const QString& sql) const { return queryValue(db(), sql); }

    TestSupport::SqliteDb sqlite_;
    // Unlike in the sheet, no editors are bound: the tests drive the datasets directly.
    Dataset inv, stand;
};

TEST_F(StandInventoryTest, PrismCountBecomesBasalAreaOrChangesNothing)
{
    struct Case {
        const char* nbPe;
        const char* count;
        bool converted;
        double st;
    };
    // ST_SAB holds 3.5 before each count is typed; a refused count leaves it there.
    const Case cases[] = {
        {"5", "7", true, 2.8}, {"1", "7", true, 14}, {"", "7", false, 3.5}, {"0", "7", false, 3.5},
        {"x", "7", false, 3.5}, {"5", "sept", false, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Nb. PE ") + c.nbPe + ", count " + c.count);
        ASSERT_TRUE(inv.edit());
        inv.field("ST_SAB").setValue(3.5);
        // A count like "sept" makes the numeric column throw, so ST_SAB keeps 3.5; the conversion
        // is still called with the typed text.
        try {
            inv.field("ST_SAB").setValue(c.count);  // what the bound editor wrote while the count was typed
        } catch (const DatasetError&) {
            // a text the column refuses stays in the editor
        }
        QString error;
        // The 3.5 passed in is the value ST_SAB held before the count was typed; a refused count
        // writes it back and fills the error.
        EXPECT_EQ(StandInventory::convertPrismCount(inv, "SAB", c.count, c.nbPe, 3.5, db(), &error), c.converted);
        EXPECT_DOUBLE_EQ(inv.field("ST_SAB").asFloat(), c.st);
        EXPECT_EQ(error.isEmpty(), c.converted) << error.toStdString();
        EXPECT_TRUE(inv.field("VOL_H_SAB").isNull()) << "no height, no volume";
        inv.cancel();
    }
}

TEST_F(StandInventoryTest, VolumeFollowsTheBasalAreaAndTheHeight)
{
    ASSERT_TRUE(inv.edit());
    inv.field("HAUT_SAB").setValue(12);
    // With no earlier value, 7 at Nb. PE 5 gives 2.8. The volumes fit ST × height × 0.405, rounded
    // to two decimals (SAB's Coef_def 0.45 × Solide_app 0.9): 2.8 × 12 × 0.405 = 13.608, stored as
    // 13.61.
    ASSERT_TRUE(StandInventory::convertPrismCount(inv, "SAB", "7", "5", QVariant(), db(), nullptr));
    EXPECT_DOUBLE_EQ(inv.field("VOL_H_SAB").asFloat(), 13.61);
    // A corrected count brings the volume with it.
    ASSERT_TRUE(StandInventory::convertPrismCount(inv, "sab", "10", "5", 2.8, db(), nullptr));
    EXPECT_DOUBLE_EQ(inv.field("ST_SAB").asFloat(), 4);
    EXPECT_DOUBLE_EQ(inv.field("VOL_H_SAB").asFloat(), 19.44);
    inv.field("HAUT_SAB").setValue(20);
    EXPECT_TRUE(StandInventory::updateSpeciesVolume(inv, "SAB", "5", db()));
    // 4 × 20 × 0.405 = 32.4.
    EXPECT_DOUBLE_EQ(inv.field("VOL_H_SAB").asFloat(), 32.4);
    EXPECT_FALSE(StandInventory::updateSpeciesVolume(inv, "EPN", "5", db())) << "EPN has neither height nor coefficients";
    EXPECT_FALSE(StandInventory::updateSpeciesVolume(inv, "SAB", "", db())) << "Nb. PE empty";
    // The height emptied: the volume it made goes with it (it stayed 32.4 without a height).
    inv.field("HAUT_SAB").setValue(QVariant());
    EXPECT_TRUE(StandInventory::updateSpeciesVolume(inv, "SAB", "", db()));
    EXPECT_TRUE(inv.field("VOL_H_SAB").isNull());
    // The result is true only when the volume changed; here it stays empty.
    EXPECT_FALSE(StandInventory::updateSpeciesVolume(inv, "SAB", "5", db())) << "nothing left to change";
}

TEST_F(StandInventoryTest, GroupTotalsFromTheInventoryAlone)
{
    ASSERT_TRUE(inv.edit());
    for (auto [field, value] : {std::pair{"ST_SAB", 2.8}, {"VOL_H_SAB", 13.61}, {"ST_EPN", 1.25}, {"ST_AUT", 4.0},
                                {"VOL_H_AUT", 10.5}, {"ST_PRU", 0.4}, {"VOL_H_PRU", 1.2}, {"ST_PET", 2.0}})
        inv.field(field).setValue(value);
    // The inventory row is still being edited: the totals post it first.
    ASSERT_TRUE(StandInventory::Cal_totaux_inv(inv, stand));
    // The totals are posted to the stand, so it leaves its edit and the stored row can be read
    // back.
    EXPECT_EQ(stand.state(), Dataset::State::Browse);
    EXPECT_DOUBLE_EQ(stored("SELECT ST_EPN FROM Inf_inv").toDouble(), 1.25);
    struct Expected {
        const char* column;
        double value;
    };
    // SE adds SAB and EPN: 2.8 + 1.25 = 4.05. AR comes from PRU, TP from PET (which has no volume,
    // so 0), and AF from AUT. TOT_SURF is 4.05 + 0.4 + 2 + 4 = 10.45, and TOT_VOL is 13.61 + 1.2 +
    // 0 + 10.5 = 25.31.
    for (const Expected& e : {Expected{"SE_SURFT", 4.05}, {"SE_VOL", 13.61}, {"AR_SURFT", 0.4}, {"AR_VOL", 1.2},
                              {"TP_SURFT", 2.0}, {"TP_VOL", 0}, {"AF_SURFT", 4.0}, {"AF_VOL", 10.5},
                              {"TOT_SURF", 10.45}, {"TOT_VOL", 25.31}})
        EXPECT_NEAR(stored(QStringLiteral("SELECT %1 FROM Inf_peup").arg(e.column)).toDouble(), e.value, 1e-9) << e.column;
}

// Within the stand's edit (the sheet's buttons): the totals and the group prism change the edit
// only; nothing is stored until the stand is posted, and the inventory row stays as typed.
TEST_F(StandInventoryTest, WithinTheStandsEditTheComputationsStoreNothing)
{
    StandInventory::PrismBox box;
    StandInventory::readGroupCoefficients(db(), &box);
    // Only the first group's points, height and diameter are typed; its coefficient stays as read
    // from the database.
    box.group[0] = {"7", "15", "20", box.group[0].coefficient};
    box.plots = "3";
    struct Case {
        const char* name;
        std::function<bool()> compute;
        const char* column;
        double value;
    };
    // The totals see only ST_SAB, because ST_EPN is empty: 2.8. The group prism gives 7 × 2 ÷ 3 =
    // 4.67. The trailing true keeps both computations inside the stand's edit.
    const Case cases[] = {
        {"totals", [&] { return StandInventory::Cal_totaux_inv(inv, stand, true); }, "SE_SURFT", 2.8},
        {"group prism", [&] { QString error; return StandInventory::applyGroupPrism(stand, box, &error, true); }, "SE_SURFT", 4.67},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refreshes drop what the previous case's edit left, so each case starts from the
        // stored rows.
        stand.refresh();
        inv.refresh();
        ASSERT_TRUE(stand.edit());
        ASSERT_TRUE(inv.edit());
        inv.field("ST_SAB").setValue(2.8);
        ASSERT_TRUE(c.compute());
        EXPECT_EQ(stand.state(), Dataset::State::Edit);
        EXPECT_EQ(inv.state(), Dataset::State::Edit) << "the inventory row waits for the stand";
        EXPECT_NEAR(stand.field(c.column).asFloat(), c.value, 1e-9);
        EXPECT_DOUBLE_EQ(stored("SELECT SE_SURFT FROM Inf_peup").toDouble(), 9) << "nothing stored";
        EXPECT_TRUE(stored("SELECT ST_SAB FROM Inf_inv").isNull());
        stand.cancel();
        inv.cancel();
    }
}

TEST_F(StandInventoryTest, GroupPrismCalculation)
{
    struct Case {
        const char* name;
        StandInventory::PrismBox box;
        bool applied;
        QVector<QPair<const char*, QVariant>> expected;  // stored columns after the calculation
    };
    const auto box = [this](const char* points, const char* height, const char* diameter, const char* plots) {
        StandInventory::PrismBox b;
        StandInventory::readGroupCoefficients(db(), &b);
        b.group[0] = {points, height, diameter, b.group[0].coefficient};
        b.plots = plots;
        return b;
    };
    // The stems are computed from the rounded 4.67, not 4.666…: 4.67 ÷ (π × 0.1²) = 148.65. SE_VOL
    // is 4.67 × 15 × 0.4 = 28.02, the 0.4 coming from the ' SE' species' coefficients. With no
    // plots, only TOT_VOL is recomputed: 3 + 2 = 5.
    const QVector<Case> cases = {
        {"stored basal area, not a whole one", box("7", "15", "20", "3"), true,
         {{"SE_SURFT", 4.67}, {"SE_NBT_M", 148.65}, {"SE_VOL", 28.02}, {"SE_DIAM_M", 20}, {"TOT_SURF", 4.67},
          {"TOT_VOL", 28.02}, {"AR_VOL", 0}}},
        {"one tree over five plots", box("1", "10", "20", "5"), true,
         {{"SE_SURFT", 0.4}, {"SE_NBT_M", 12.73}, {"SE_VOL", 1.6}, {"TOT_VOL", 1.6}}},
        {"no plot: only the total volume", box("7", "15", "20", "0"), true,
         {{"SE_SURFT", 9}, {"SE_NBT_M", 55}, {"SE_VOL", 3}, {"AR_VOL", 2}, {"TOT_VOL", 5}}},
        {"diameter 0 keeps the stems", box("7", "15", "0", "3"), true,
         {{"SE_SURFT", 4.67}, {"SE_NBT_M", 55}, {"SE_DIAM_M", 0}, {"SE_VOL", 28.02}}},
        {"a letter changes nothing", box("7", "1a", "20", "3"), false,
         {{"SE_SURFT", 9}, {"SE_NBT_M", 55}, {"SE_VOL", 3}, {"TOT_VOL", 0}}},
        {"a decimal plot count changes nothing", box("7", "15", "20", "2.5"), false, {{"SE_SURFT", 9}, {"TOT_VOL", 0}}},
    };
    // The prism calculation stores its result, so the stand row is set back to these values before
    // every case.
    const QString fresh = QStringLiteral("UPDATE Inf_peup SET SE_SURFT = 9, SE_NBT_M = 55, SE_VOL = 3, SE_DIAM_M = NULL, "
                                         "AR_VOL = 2, TOT_VOL = 0, TOT_SURF = NULL");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        execSql(db(), fresh);
        stand.refresh();
        QString error;
        EXPECT_EQ(StandInventory::applyGroupPrism(stand, c.box, &error), c.applied);
        EXPECT_EQ(error.isEmpty(), c.applied) << error.toStdString();
        // Applied or refused, the stand is not left in an edit.
        EXPECT_FALSE(stand.isEditing());
        for (const auto& [column, value] : c.expected)
            EXPECT_NEAR(stored(QStringLiteral("SELECT %1 FROM Inf_peup").arg(column)).toDouble(), value.toDouble(), 1e-9)
                << column;
    }
}

TEST(StandSpecies, SummariesSplitAndGroups)
{
    struct Case {
        const char* summary;
        QStringList codes;
    };
    // Codes split on both '/' and '\', blank codes are dropped, and at most six are kept.
    for (const Case& c : {Case{"SAB/EPN", {"SAB", "EPN"}}, {"SAB/EPN/   /   /   /   ", {"SAB", "EPN"}},
                          {"BOP\\ERS/PET", {"BOP", "ERS", "PET"}}, {"", {}},
                          {"A/B/C/D/E/F/G", {"A", "B", "C", "D", "E", "F"}}})
        EXPECT_EQ(StandInventory::splitSpecies(c.summary), c.codes) << c.summary;
    EXPECT_EQ(StandInventory::groupOf("AUT"), "AF");
    EXPECT_EQ(StandInventory::groupOf("PRU"), "AR");
    // The two species pages, taken together, must match the species of all the groups once both
    // lists are sorted.
    QStringList all = StandInventory::firstPageSpecies() + StandInventory::nextPageSpecies();
    QStringList grouped;
    for (const QString& g : StandInventory::groups()) grouped += StandInventory::groupSpecies(g);
    all.sort();
    grouped.sort();
    EXPECT_EQ(all, grouped) << "every species of the pages is in exactly one group";
}

} // namespace
