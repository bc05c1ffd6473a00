/*
 * Tests Invoicing in invoice and dispatch modes. The window's work is driven through refresh,
 * lines and total, and then commit. Commit checks the rates, date and number, stamps only the
 * listed lines, records the invoice and advances the agency counter. It also skips numbers that
 * already exist and holds up when a second connection commits first. Delay, payee and typed edits
 * are tested on single lines. The fixture has one agency (01, AR, adviser 07, invoice counter 12)
 * and two prescriptions, the second in municipality "02 Trois-Monts" with tenure 4A1.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "../shell/EngineFixture.h"
#include "BillingWorld.h"
#include "billing/Invoicing.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"

namespace {

const QString MissingRates = "Impossible, vous avez des lignes sans taux ou réduction !!!";
const QString MissingNumber = "Impossible, date de facture vide ou no. de facture vide !!!";

class InvoicingTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        world = std::make_unique<BillingWorld>(db());
        agency = world->agency("01", "AR", "07", 12);
        world->prescription("0101230000001");
        world->prescription("0101230000002", "02 Trois-Monts", "4A1", "D'Amour, \"Ti-Jean\"");
    }
    // The list as the window would show it with these filters.
    QVector<Invoicing::Line> listed(Invoicing& inv, const Invoicing::Filters& f = {})
    {
        Dataset list(db());
        inv.refresh(list, f);
        // Kept so a test can check the total text of its last listing.
        lastTotal = Invoicing::totalText(inv.total(list));
        return inv.lines(list);
    }
    // The proposal is always 2023070012, and the lines are read from a fresh listing at commit
    // time with the given filters.
    Invoicing::CommitResult commitAll(Invoicing& inv, const QString& date = "2023-03-10",
                                      const QString& number = "2023070012", const Invoicing::Filters& f = {})
    {
        Invoicing::CommitInput in;
        in.agencyId = agency;
        in.dateText = date;
        in.numberText = number;
        in.proposedNumber = "2023070012";
        in.lines = listed(inv, f);
        return inv.commit(in);
    }
    void TearDown() override
    {
        world.reset();
        EngineTest::TearDown();
    }
    std::unique_ptr<BillingWorld> world;
    qlonglong agency = 0;
    QString lastTotal;
};
ON_BOTH_ENGINES(InvoicingTest);

} // namespace

TEST_P(InvoicingTest, CommitStampsOnlyTheListedLinesAndAdvancesTheCounter)
{
    Messages::Recorder said;
    // An invoiced line with the same prescription, report, activity and area as a listed one.
    const qlonglong old = world->executed({"0101230000001", "1", "ECL", 1.0, 100.0, 200.0, 0.0, 0.0, "REG", "PF", "2022070001"});
    const qlonglong a = world->executed({"0101230000001"});
    const qlonglong b = world->executed({"0101230000002", "1", "PLA", 2.0, 0.0, 0.0, 0.0, 0.0});
    Invoicing inv(db(), Invoicing::Mode::Invoice);
    const auto result = commitAll(inv);
    ASSERT_TRUE(result.committed) << said.shown.join("|").toStdString();
    EXPECT_EQ(result.number, "2023070012");
    // Counts both a and b: b's zero rates and reductions are accepted, unlike a missing value.
    EXPECT_EQ(result.stamped, 2); // zero rates pass
    EXPECT_EQ(world->lineValue(old, "NO_FACT").toString(), "2022070001");
    for (qlonglong id : {a, b}) {
        EXPECT_EQ(world->lineValue(id, "NO_FACT").toString(), "2023070012");
        EXPECT_EQ(world->lineValue(id, "ETAT").toString(), "PF");
    }
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Facture WHERE NUMERO = '2023070012'"), 1);
    // The counter moves from 12 to 13, one past the number used.
    EXPECT_EQ(world->value("SELECT NO_FACTURE FROM agence").toInt(), 13);
    EXPECT_EQ(said.shown, QStringList{"La facture 2023070012 est faite : 2 lignes facturées."});
    EXPECT_TRUE(listed(inv).isEmpty());
}

TEST_P(InvoicingTest, RefusalsWriteNothingAndLeaveTheCounter)
{
    struct Case {
        const char* name;
        QVariant redT;
        QString date, number;
        bool emptyList;
        QString told; // start of the message
    } cases[] = {
        {"missing reduction", QVariant(QVariant::Double), "2023-03-10", "2023070012", false, MissingRates},
        {"empty number", 0.0, "2023-03-10", "  ", false, MissingNumber},
        {"empty date", 0.0, "", "2023070012", false, MissingNumber},
        {"bad date", 0.0, "2023-13-40", "2023070012", false, "« 2023-13-40 » n'est pas une date du calendrier."},
        {"no date", 0.0, "le 10 mars", "2023070012", false, "« le 10 mars » n'est pas une date"},
        {"year of two digits", 0.0, "0023-03-10", "2023070012", false, "« 0023-03-10 » : l'année 0023 n'est pas plausible"},
        {"empty list", 0.0, "2023-03-10", "2023070012", true, "Aucune ligne à facturer"},
        {"number given already", 0.0, "2023-03-10", "2022070001", false, "Le numéro 2022070001 existe déjà"},
    };
    world->executed({"0101230000002", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG", "PF", "2022070001"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a single fresh PE line; the PF line on 2022070001 stays
        // throughout.
        execSql(db(), "DELETE FROM Banque_f WHERE ETAT = 'PE'");
        world->executed({"0101230000001", "1", "ECL", 1.0, 100.0, 200.0, 0.0, c.redT});
        Messages::Recorder said;
        Invoicing inv(db(), Invoicing::Mode::Invoice);
        Invoicing::Filters f;
        // No line has envelope "AUCUNE", which gives an empty list.
        if (c.emptyList) f.envelopes = QStringList{"AUCUNE"};
        EXPECT_FALSE(commitAll(inv, c.date, c.number, f).committed);
        ASSERT_EQ(said.shown.size(), 1);
        EXPECT_TRUE(said.shown[0].startsWith(c.told)) << said.shown[0];
        EXPECT_EQ(world->count("SELECT COUNT(*) FROM Facture"), 0);
        EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_f WHERE ETAT = 'PF'"), 1);
        // Each refusal shows exactly one message, writes no Facture and leaves the counter at 12.
        EXPECT_EQ(world->value("SELECT NO_FACTURE FROM agence").toInt(), 12);
    }
}

// Numbers the counter would give again exist already (the counter set back, numbers typed by hand):
// the proposal and the commit pass them, the counter moves on, and the user is told.
TEST_P(InvoicingTest, CountersPassTheNumbersThatExistAlready)
{
    Messages::Recorder said;
    // Invoices: 2023070012 and 2023070013 were given already.
    world->executed({"0101230000009", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG", "PF", "2023070012"});
    execSql(db(), "INSERT INTO Facture (NUMERO) VALUES ('2023070013')");
    const qlonglong line = world->executed({"0101230000001"});
    Invoicing invoices(db(), Invoicing::Mode::Invoice);
    // The counter is at 12, but 2023070012 is on a current line and 2023070013 in Facture, so the
    // proposal skips both and gives 2023070014.
    EXPECT_EQ(invoices.proposal(agency, "2023-03-10", nullptr), "2023070014");
    // A proposal made before: its number was entered meanwhile.
    const auto invoiced = commitAll(invoices);
    ASSERT_TRUE(invoiced.committed) << said.shown.join("|").toStdString();
    EXPECT_EQ(invoiced.number, "2023070014");
    EXPECT_EQ(world->lineValue(line, "NO_FACT").toString(), "2023070014");
    EXPECT_EQ(world->value("SELECT NO_FACTURE FROM agence").toInt(), 15);
    EXPECT_EQ(said.shown, QStringList{"Le numéro 2023070012 existe déjà : la facture a reçu le numéro 2023070014.\n"
                                      "La facture 2023070014 est faite : 1 ligne facturée."});

    // Dispatches: 2023070001 to 2023070003 were sent already, the counter still at 1.
    said.shown.clear();
    // Prescriptions …101 to …103 are already sent as dispatches 2023070001 to 2023070003. The
    // proposal therefore passes them, and only the unsent prescribed line of 0101230000001 is
    // dispatched.
    for (int i = 1; i <= 3; ++i) {
        const QString presc = QString("010123000010%1").arg(i);
        world->prescription(presc);
        world->prescribed(presc, "101", 1.0, 1.0, 1.0);
        execSql(db(), "UPDATE Inf_pres SET ENVOYE = 1, NO_ENVOI = :e WHERE NO_PRESC = :p",
                {{"e", QString("202307000%1").arg(i)}, {"p", presc}});
    }
    world->prescribed("0101230000001", "101", 2.0, 10.0, 20.0);
    Invoicing dispatches(db(), Invoicing::Mode::Dispatch);
    Invoicing::CommitInput in;
    in.agencyId = agency;
    in.dateText = "2023-03-10";
    in.numberText = in.proposedNumber = dispatches.proposal(agency, in.dateText, nullptr);
    EXPECT_EQ(in.numberText, "2023070004");
    in.lines = listed(dispatches);
    const auto sent = dispatches.commit(in);
    ASSERT_TRUE(sent.committed) << said.shown.join("|").toStdString();
    EXPECT_EQ(sent.number, "2023070004");
    EXPECT_EQ(world->value("SELECT NEXT_ENVOI FROM agence").toInt(), 5);
    EXPECT_EQ(said.shown, QStringList{"L'envoi 2023070004 de l'agence 01 comprend 1 prescription."});
}

TEST_P(InvoicingTest, TypedNumberIsKeptAndYearFollowsTheDate)
{
    const qlonglong a = world->executed({"0101230000001"});
    Invoicing inv(db(), Invoicing::Mode::Invoice);
    Messages::Recorder said;
    // The proposal's year follows the date (2024), even though adviser and counter are unchanged.
    EXPECT_EQ(inv.proposal(agency, "2024-01-05", nullptr), "2024070012");
    // The typed 2024079999 is kept as is, yet the counter still moves from 12 to 13.
    ASSERT_TRUE(commitAll(inv, "2024-01-05", "2024079999").committed);
    EXPECT_EQ(world->lineValue(a, "NO_FACT").toString(), "2024079999");
    EXPECT_EQ(world->value("SELECT NO_FACTURE FROM agence").toInt(), 13);

    // The proposal made for another year's date: the number follows the date, and no other
    // workstation is blamed.
    const qlonglong b = world->executed({"0101230000001", "2"});
    Invoicing::CommitInput in;
    in.agencyId = agency;
    in.dateText = "2025-11-30";
    // The proposal carries the year 2026, but the date is in 2025. The committed number takes the
    // date's year and the counter, 2025070013. Because only the year differs, the message does not
    // mention another workstation.
    in.numberText = in.proposedNumber = "2026070013";
    in.lines = listed(inv);
    said.shown.clear();
    const auto r = inv.commit(in);
    ASSERT_TRUE(r.committed);
    EXPECT_EQ(r.number, "2025070013");
    EXPECT_EQ(world->lineValue(b, "NO_FACT").toString(), "2025070013");
    ASSERT_EQ(said.shown.size(), 1);
    EXPECT_FALSE(said.shown[0].contains("autre poste")) << said.shown[0];
    EXPECT_TRUE(said.shown[0].contains("2025070013")) << said.shown[0];
}

TEST_P(InvoicingTest, FiltersNarrowTheList)
{
    // The third prescription is in "01 Vallée-Verte" with tenure 2A2. The four lines cover
    // envelopes REG, PPMV, REG and AUTRE, and works ECL, PLA, ECL and ECL.
    world->prescription("0101230000003", "01 Vallée-Verte", "2A2");
    world->executed({"0101230000001", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG"});
    world->executed({"0101230000001", "2", "PLA", 1.0, 1.0, 1.0, 0.0, 0.0, "PPMV"});
    world->executed({"0101230000002", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG"});
    world->executed({"0101230000003", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "AUTRE"});
    struct Case {
        const char* name;
        Invoicing::Filters f;
        int rows;
    } cases[] = {
        {"none", {}, 4},
        {"agency code of a municipality's agency text", {"01"}, 3},
        {"tenure item, first three characters", {"", {"2A1 Producteur regroupé"}}, 2},
        {"several tenures", {"", {"2A1 Producteur regroupé", "4A1 Autre"}}, 3},
        {"envelopes, trimmed", {"", {}, {" PPMV ", "AUTRE"}}, 2},
        {"works included", {"", {}, {}, {"PLA"}}, 1},
        {"works excluded", {"", {}, {}, {"PLA"}, true}, 3},
        {"all together", {"01", {"2A1 Producteur regroupé"}, {"REG"}, {"ECL"}}, 1},
    };
    Invoicing inv(db(), Invoicing::Mode::Invoice);
    for (const Case& c : cases) EXPECT_EQ(listed(inv, c.f).size(), c.rows) << c.name;
}

TEST_P(InvoicingTest, TotalsAreExactDecimals)
{
    Invoicing inv(db(), Invoicing::Mode::Invoice);
    listed(inv);
    EXPECT_EQ(lastTotal, "0.00 $");
    world->executed({"0101230000001", "1", "ECL", 2.5, 40.0, 100.0, 0.0, 0.0});
    listed(inv);
    // The line's value is the area times the sum of its two rates: 2.5 × (40 + 100) = 350.
    EXPECT_EQ(lastTotal, "350.00 $");
    world->executed({"0101230000001", "2", "ECL", 0.35, 1.3, 0.0, 0.0, 0.0});
    world->executed({"0101230000001", "3", "ECL", 1.5, 0.67, 0.0, 0.0, 0.0});
    world->executed({"0101230000001", "4", "ECL", 1.0, QVariant(QVariant::Double), 5.0, 0.0, 0.0}); // adds nothing
    listed(inv);
    // 350 + 0.455 + 1.005 = 351.46 once rounded (each line rounded in binary would give 351.46
    // only by luck: 0.45 and 1.01).
    EXPECT_EQ(lastTotal, "351.46 $");
    // Only report 2 is left, 0.35 × 1.3 = 0.455. It shows as 0.46: the sum is kept as an exact
    // decimal and a tie rounds to even.
    execSql(db(), "DELETE FROM Banque_f WHERE NO_RAP IN ('1', '3', '4')");
    listed(inv);
    EXPECT_EQ(lastTotal, "0.46 $");
    execSql(db(), "DELETE FROM Banque_f");
    // 1.5 × 0.67 = 1.005, a tie that rounds to the even 1.00.
    world->executed({"0101230000001", "3", "ECL", 1.5, 0.67, 0.0, 0.0, 0.0});
    listed(inv);
    EXPECT_EQ(lastTotal, "1.00 $");
}

TEST_P(InvoicingTest, DelayAndPayeeTouchOnlyTheChosenLines)
{
    // Two lines sharing prescription, report, activity and area.
    const qlonglong a = world->executed({"0101230000001"});
    const qlonglong b = world->executed({"0101230000001"});
    Invoicing inv(db(), Invoicing::Mode::Invoice);
    auto lines = listed(inv);
    ASSERT_EQ(lines.size(), 2);
    // The order of the listing is not relied on; the line whose id is a is picked.
    const auto chosen = lines[0].id == a ? lines.mid(0, 1) : lines.mid(1, 1);
    inv.setPayee(chosen, "P");
    EXPECT_EQ(world->lineValue(a, "CHEQUE_C").toString(), "P");
    EXPECT_EQ(world->lineValue(b, "CHEQUE_C").toString(), "A");
    // Delaying removes the chosen line from this window's listing only; b stays listed.
    inv.delay(chosen);
    lines = listed(inv);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].id, b);
    // A new window of the mode brings the delayed line back.
    Invoicing again(db(), Invoicing::Mode::Invoice);
    // A fresh window of the mode calls prepare() and lists both lines again.
    again.prepare();
    EXPECT_EQ(listed(again).size(), 2);
}

TEST_P(InvoicingTest, TypedValuesChangeOnlyTheLineAndItsSums)
{
    const qlonglong a = world->executed({"0101230000001"});
    const qlonglong twin = world->executed({"0101230000001"});
    Invoicing inv(db(), Invoicing::Mode::Invoice);
    QString problem;
    // The column name is accepted in mixed case. TAUX becomes 0.1 + 200.1 − 0.1… more precisely,
    // setting the technical rate to 0.1 makes TAUX 200.1, the new rate plus the other default rate
    // of 200. R_D is the sum of the two reductions, 0.2 + 0.1; "0,1" shows that a comma is read as
    // a decimal point.
    ASSERT_TRUE(inv.editLine(a, "Taux_tech", "0.1", &problem)) << problem;
    ASSERT_TRUE(inv.editLine(a, "TEX_RED_E", "0.2", &problem));
    ASSERT_TRUE(inv.editLine(a, "TEX_RED_T", "0,1", &problem));
    EXPECT_DOUBLE_EQ(world->lineValue(a, "TAUX").toDouble(), 200.1);
    EXPECT_DOUBLE_EQ(world->lineValue(a, "R_D").toDouble(), 0.3);
    EXPECT_DOUBLE_EQ(world->lineValue(twin, "TAUX_TECH").toDouble(), 100.0);
    // NO_FACT cannot be edited, and a non-numeric area is refused.
    EXPECT_FALSE(inv.editLine(a, "NO_FACT", "x", &problem));
    EXPECT_FALSE(inv.editLine(a, "SUPERFICIE", "beaucoup", &problem));
    // An emptied or negative value is refused, the line left as it was.
    const QVariant area = world->lineValue(a, "SUPERFICIE");
    struct Case {
        const char* column;
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"SUPERFICIE", "", "Inscrivez une valeur (0 s'il n'y en a pas) : rien n'a été modifié."},
        {"TEX_RED_T", "-50", "« -50 » : une superficie, un taux ou une réduction ne peut pas être négatif : rien n'a été "
                             "modifié."},
        {"SUPERFICIE", "-2,5", "« -2,5 » : une superficie, un taux ou une réduction ne peut pas être négatif : rien "
                               "n'a été modifié."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column + QString(" ") + c.text);
        EXPECT_FALSE(inv.editLine(a, c.column, c.text, &problem));
        EXPECT_EQ(problem, c.problem);
    }
    EXPECT_EQ(world->lineValue(a, "SUPERFICIE").toDouble(), area.toDouble());
    EXPECT_DOUBLE_EQ(world->lineValue(a, "TEX_RED_T").toDouble(), 0.1);
}

TEST_P(InvoicingTest, DispatchSendsUnsentPrescriptionsOnce)
{
    // Three prescribed lines: 2 × (10 + 20) = 60, 1 × (5 + 5) = 10, and 0.35 × 1.3 = 0.455, for
    // 70.455, which shows as 70.46.
    world->prescribed("0101230000001", "101", 2.0, 10.0, 20.0);
    world->prescribed("0101230000001", "102", 1.0, 5.0, 5.0);
    world->prescribed("0101230000002", "101", 0.35, 1.3, 0.0);
    Invoicing inv(db(), Invoicing::Mode::Dispatch);
    inv.prepare();
    Messages::Recorder said;
    Invoicing::CommitInput in;
    in.agencyId = agency;
    in.dateText = "2023-03-10";
    in.numberText = in.proposedNumber = inv.proposal(agency, in.dateText, nullptr);
    // Dispatch numbers use the agency's dispatch counter (1), not the invoice counter (12).
    EXPECT_EQ(in.numberText, "2023070001");
    in.lines = listed(inv);
    EXPECT_EQ(lastTotal, "70.46 $");
    ASSERT_EQ(in.lines.size(), 3);
    // The second prescription (listed first, by its owner's name) is delayed: it stays out of the
    // dispatch.
    ASSERT_EQ(in.lines.first().noPresc, "0101230000002");
    inv.delay({in.lines.first()});
    const auto r = inv.commit(in);
    ASSERT_TRUE(r.committed);
    // Counts prescriptions: the first prescription's two lines make one. The invoice counter and
    // Facture are left alone.
    EXPECT_EQ(r.stamped, 1);
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Inf_pres WHERE ENVOYE = 1 AND NO_ENVOI = '2023070001'"), 1);
    EXPECT_EQ(world->value("SELECT NEXT_ENVOI FROM agence").toInt(), 2);
    EXPECT_EQ(world->value("SELECT NO_FACTURE FROM agence").toInt(), 12);
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Facture"), 0);
    // Said once done, the list having nothing left to show for it.
    EXPECT_EQ(said.shown, QStringList{"L'envoi 2023070001 de l'agence 01 comprend 1 prescription."});
}

// A second workstation: another connection to the same database.
TEST_P(InvoicingTest, TwoWorkstationsNeverShareANumber)
{
    const qlonglong a1 = world->executed({"0101230000001", "1"});
    const qlonglong a2 = world->executed({"0101230000001", "2"});
    const qlonglong b1 = world->executed({"0101230000001", "3", "PLA"});
    // Its name must differ from the default connection's. removeDatabase is called only after the
    // block, once every handle on it is gone.
    const QString name = "second_workstation";
    {
        QSqlDatabase other;
        // On PostgreSQL the clone is pointed at the test's schema; on SQLite it gets the same text
        // functions the program adds when it opens a file.
        if (postgres()) {
            other = QSqlDatabase::cloneDatabase(db(), name);
            ASSERT_TRUE(other.open());
            const QString schema = queryValue(db(), "SELECT current_schema()").toString();
            QSqlQuery(other).exec("SET search_path TO " + schema);
        } else {
            other = QSqlDatabase::cloneDatabase(db(), name);
            ASSERT_TRUE(other.open());
            DbConnection::addTextFunctions(other); // as the program opens its files
        }
        Messages::Recorder said;
        Invoicing a(db(), Invoicing::Mode::Invoice), b(other, Invoicing::Mode::Invoice);
        // A proposes 2023070012 before B commits.
        const QString proposedA = a.proposal(agency, "2023-03-10", nullptr);
        EXPECT_EQ(proposedA, "2023070012");

        Invoicing::CommitInput inB;
        inB.agencyId = agency;
        inB.dateText = "2023-03-10";
        inB.numberText = inB.proposedNumber = b.proposal(agency, inB.dateText, nullptr);
        inB.lines = listed(b, {"", {}, {}, {"PLA"}});
        // B commits b1 (PLA) under 2023070012 and advances the counter to 13.
        ASSERT_TRUE(b.commit(inB).committed);
        said.shown.clear();

        Invoicing::CommitInput inA;
        inA.agencyId = agency;
        inA.dateText = "2023-03-10";
        inA.numberText = inA.proposedNumber = proposedA;
        inA.lines = listed(a, {"", {}, {}, {"ECL", "PLA"}}); // A's list was read before B's commit
        // b1 is added back to imitate A's list as it stood before B's commit. Since b1 is already
        // invoiced, only a1 and a2 are stamped. A's proposal is now taken, so it receives
        // 2023070013, one message names the other workstation, and A's next proposal is 14.
        inA.lines << Invoicing::Line{b1, "0101230000001", 1.0, 100.0, 200.0, 0.0, 0.0};
        const auto r = a.commit(inA);
        ASSERT_TRUE(r.committed) << said.shown.join("|");
        EXPECT_EQ(r.number, "2023070013");
        EXPECT_EQ(r.stamped, 2);
        ASSERT_EQ(said.shown.size(), 1);
        EXPECT_TRUE(said.shown[0].contains("2023070013")) << said.shown[0];
        EXPECT_TRUE(said.shown[0].contains("autre poste")) << said.shown[0];
        EXPECT_TRUE(said.shown[0].endsWith("\nLa facture 2023070013 est faite : 2 lignes facturées.")) << said.shown[0];
        EXPECT_EQ(a.proposal(agency, "2023-03-10", nullptr), "2023070014");
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_EQ(world->lineValue(b1, "NO_FACT").toString(), "2023070012");
    EXPECT_EQ(world->lineValue(a1, "NO_FACT").toString(), "2023070013");
    EXPECT_EQ(world->lineValue(a2, "NO_FACT").toString(), "2023070013");
    EXPECT_EQ(world->value("SELECT NO_FACTURE FROM agence").toInt(), 14);
}
