// The species-volume tab: the prism calculator writing the species rows through their rule,
// the footer totals and the removed share of basal area.
#include <gtest/gtest.h>

#include "../shell/rules/RulesFixture.h"
#include "sheets/PrismCalculator.h"

namespace {

using PrismCalculator::Outcome;
using PrismCalculator::Slot;

// P1 with three species rows in key order: SAB (0.4), EPN (0.5), SAB; each with 77 stems.
void species(RulesFixture& f, const char* third = "SAB")
{
    // COEF_DEF is the coefficient the volume is taken from: 0.4 for SAB and 0.5 for EPN.
    f.exec("INSERT INTO Essence (CODE_ESS, NOM_ESS, COEF_DEF, ARCHIVE) VALUES ('SAB', 'Sapin', 0.4, 0)");
    f.exec("INSERT INTO Essence (CODE_ESS, NOM_ESS, COEF_DEF, ARCHIVE) VALUES ('EPN', 'Épinette noire', 0.5, 0)");
    f.addPrescription("P1");
    // Passing a third code that has no Essence row gives the 'species without coefficient' case.
    for (const char* code : {"SAB", "EPN", third})
        f.exec("INSERT INTO Presc_inv (NO_PRESC, ESSENCE, TM_NB_HA, VOL_HA) VALUES ('P1', :e, 77, 9)", {{"e", code}});
    f.openPrescription("P1");
    // The form's dataset is reopened ordered by ID so that its rows come in insert order, the
    // order in which the slots are matched to rows.
    Dataset& ds = f.ds("wwPresc_inv");
    ds.close();
    ds.setSql("SELECT * FROM Presc_inv WHERE NO_PRESC = :Pno_presc ORDER BY ID");
    ds.open();
}

struct Row {
    double surface, stems, diameter, volume;
};

Row row(RulesFixture& f, int n)
{
    // A separate dataset reads what was written to the table, not what the form's dataset still
    // holds in memory.
    Dataset ds(f.db);
    ds.setSql("SELECT SURFT_HA, TM_NB_HA, TM_DIAM, VOL_HA FROM Presc_inv ORDER BY ID");
    ds.open();
    // n runs from 0 to 2 in the loop below, one per species row.
    ds.setRecNo(n);
    return {ds.field(0).asFloat(), ds.field(1).asFloat(), ds.field(2).asFloat(), ds.field(3).asFloat()};
}

TEST(PrismCalculatorTest, SlotsComputedIntoTheSpeciesRows)
{
    const Slot zero{"0", "0", "0"};
    struct Case {
        const char* what;
        QString plots;
        QVector<Slot> entries;
        Outcome outcome;
        QVector<Row> rows;  // the three rows after
        int messages;
        const char* third = "SAB";
    };
    // The values the rows were inserted with: 77 stems and a volume of 9, nothing else set.
    const Row untouched{0, 77, 0, 9};
    // The expected rows fit surface = twice the first entry over the plots (10 over 4 gives 5, 5
    // over 3 gives 3.33), stems = surface over the basal area of one stem of that diameter (5 over
    // 0.0314 gives 159.15), and volume = surface times the second entry times the coefficient (5 ×
    // 15 × 0.4 = 30); a diameter of 0 leaves the stems untouched.
    const std::vector<Case> cases = {
        {"four plots", "4", {{"10", "15", "20"}, zero, zero}, Outcome::Done, {{5, 159.15, 20, 30}, untouched, untouched}, 0},
        {"basal area as written", "3", {{"5", "15", "20"}}, Outcome::Done, {{3.33, 106, 20, 19.98}, untouched, untouched}, 0},
        {"slot 2 empty, slot 3 filled", "4", {zero, zero, {"7", "10", "0"}}, Outcome::Done,
         {untouched, untouched, {3.5, 77, 0, 14}}, 0},
        {"a bad slot changes nothing", "4", {{"10", "15", "20"}, {"6", "x", "20"}}, Outcome::Refused,
         {untouched, untouched, untouched}, 1},
        {"no plots", "0", {{"10", "15", "20"}}, Outcome::Refused, {untouched, untouched, untouched}, 1},
        {"nothing to compute", "0", {zero}, Outcome::Done, {untouched, untouched, untouched}, 0},
        {"species without coefficient", "4", {zero, zero, {"10", "15", "20"}}, Outcome::Done,
         {untouched, untouched, {5, 159.15, 20, 9}}, 1, "XYZ"},
        {"slot beyond the rows", "4", {zero, zero, zero, {"10", "15", "20"}}, Outcome::Done,
         {untouched, untouched, untouched}, 1},
    };
    for (const Case& c : cases) {
        // Every case runs on every engine with its own fixture, so rows written by one run are
        // never seen by another.
        onEachEngine([&](const QSqlDatabase& db) {
            SCOPED_TRACE(c.what);
            RulesFixture f(db);
            species(f, c.third);
            EXPECT_EQ(PrismCalculator::compute(f.ds("wwPresc_inv"), c.plots, c.entries), c.outcome);
            for (int i = 0; i < 3; ++i) {
                const Row r = row(f, i);
                EXPECT_DOUBLE_EQ(r.surface, c.rows[i].surface) << i;
                EXPECT_DOUBLE_EQ(r.stems, c.rows[i].stems) << i;
                EXPECT_DOUBLE_EQ(r.diameter, c.rows[i].diameter) << i;
                EXPECT_DOUBLE_EQ(r.volume, c.rows[i].volume) << i;
            }
            // The shown messages are joined into the failure text so that an unexpected one can be
            // read.
            EXPECT_EQ(f.messages->shown.size(), c.messages) << f.messages->shown.join(" | ").toStdString();
        });
    }
}

TEST(PrismCalculatorTest, FooterAndRemovedShare)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.addPrescription("P1");
        f.exec("INSERT INTO Presc_inv (NO_PRESC, TNM_NB_HA, SURFT_HA, SURFT_RES, TM_DIAM) VALUES ('P1', 1000, 12, 8, 10)");
        f.exec("INSERT INTO Presc_inv (NO_PRESC, TNM_NB_HA, SURFT_HA, SURFT_RES, TM_DIAM) VALUES ('P1', 234.5, 8, 5, 20)");
        // A row of another prescription, which must stay out of P1's totals.
        f.exec("INSERT INTO Presc_inv (NO_PRESC, TNM_NB_HA, SURFT_HA) VALUES ('P2', 5, 3)");
        const PrismCalculator::Totals t = PrismCalculator::totals(db, "P1");
        // TNM sums to 1000 + 234.5, printed with a space between thousands; 15.00 is the mean
        // diameter (10 + 20) / 2, 20.00 the summed SURFT_HA and 13.00 the summed SURFT_RES.
        EXPECT_EQ(PrismCalculator::footer(t),
                  (QStringList{"1 234.50", "0.00", "0.00", "15.00", "0.00", "20.00", "13.00"}));
        // The removed share is (20 - 13) / 20 × 100 = 35.
        EXPECT_EQ(PrismCalculator::removedShare(t), 35.0);
        // A prescription without rows has no share at all, rather than a share of zero.
        EXPECT_FALSE(PrismCalculator::removedShare(PrismCalculator::totals(db, "none")).has_value());
    });
}

} // namespace
