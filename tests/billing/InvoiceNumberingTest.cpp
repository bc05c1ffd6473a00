/*
 * Tests the InvoiceNumbering functions. build makes a ten-character number from the date's year, a
 * two-character adviser code and the counter's last four digits, and throws Refused when that
 * cannot be done. propose, take and advance give a non-invoicing agency the numbers of the first
 * agency. exists looks for invoice numbers in several tables and for dispatch numbers only among
 * prescriptions.
 */
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "BillingWorld.h"
#include "billing/InvoiceNumbering.h"
#include "platform/Dataset.h"

using namespace InvoiceNumbering;

TEST(InvoiceNumberBuild, YearAdviserAndLastFourDigits)
{
    // 12345 keeps only 2345. A null or empty counter gives 0000, and a counter of 0 gives 0000
    // after the adviser "11".
    struct Case {
        QDate date;
        QString consFor;
        QVariant counter;
        QString expected;
    } cases[] = {
        {{2023, 3, 10}, "07", 12, "2023070012"},
        {{2024, 1, 5}, "07", 12, "2024070012"},
        {{2023, 3, 10}, "07", 12345, "2023072345"},
        {{2023, 3, 10}, "07", QVariant(), "2023070000"},
        {{2023, 3, 10}, "07", "", "2023070000"},
        {{2023, 3, 10}, "11", 0, "2023110000"},
    };
    for (const Case& c : cases) EXPECT_EQ(build(c.date, c.consFor, c.counter), c.expected) << c.counter.toString();
}

TEST(InvoiceNumberBuild, RefusesWhatCannotMakeTenCharacters)
{
    // In order: a one-character adviser, an empty adviser, an invalid date, and a counter that is
    // not a number.
    EXPECT_THROW(build({2023, 3, 10}, "7", 12), Refused);
    EXPECT_THROW(build({2023, 3, 10}, "", 12), Refused);
    EXPECT_THROW(build({}, "07", 12), Refused);
    EXPECT_THROW(build({2023, 3, 10}, "07", "douze"), Refused);
}

class Numbering : public EngineTest {};
ON_BOTH_ENGINES(Numbering);

TEST_P(Numbering, AgencyThatDoesNotInvoiceUsesAndAdvancesTheFirstAgency)
{
    BillingWorld w(db());
    // The arguments are code, programme, adviser, invoice counter and dispatch counter. Agency
    // "02" carries "N", and the test treats it as an agency that does not invoice: its proposals
    // use agency 01's adviser 07 and counters 12 and 3 instead of its own 09, 50 and 8.
    w.agency("01", "AR", "07", 12, 3);
    w.agency("01", "AI", "07", 12, 3);
    const qlonglong other = w.agency("02", "AR", "09", 50, 8, "N");
    EXPECT_EQ(propose(db(), Kind::Invoice, other, {2023, 3, 10}), "2023070012");
    EXPECT_EQ(propose(db(), Kind::Dispatch, other, {2023, 3, 10}), "2023070003");

    const NumberingRow row = numberingRow(db(), other);
    // take and advance run in one transaction. Both "01" rows move from 12 to 13, and agency "02"
    // stays at 50.
    inTransaction(db(), [&] { advance(db(), Kind::Invoice, take(db(), Kind::Invoice, row, {2023, 3, 10})); });
    // Both programme rows of "01" moved; the chosen agency's own counter did not.
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM agence WHERE CODE = '01' AND NO_FACTURE = 13"), 2);
    EXPECT_EQ(w.value("SELECT NO_FACTURE FROM agence WHERE CODE = '02'").toInt(), 50);
}

TEST_P(Numbering, ExistingNumbersAreFoundWhereverTheyLive)
{
    BillingWorld w(db());
    w.prescription("0101230000001");
    // Invoice numbers live in Facture (…001), in current lines (…002) and in history lines (…003).
    // The dispatch number …004 exists only in Inf_pres, so it is not an invoice number, and …001
    // is not a dispatch number.
    execSql(db(), "INSERT INTO Facture (NUMERO) VALUES ('2023070001')");
    w.executed({"0101230000001", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG", "PF", "2023070002"});
    execSql(db(), "INSERT INTO Banque_h (NO_PRESC, NO_FACT, ETAT) VALUES ('0101230000001', '2022070003', '22')");
    execSql(db(), "UPDATE Inf_pres SET NO_ENVOI = '2023070004', ENVOYE = 1");
    for (const char* n : {"2023070001", "2023070002", "2022070003"}) EXPECT_TRUE(exists(db(), Kind::Invoice, n)) << n;
    EXPECT_FALSE(exists(db(), Kind::Invoice, "2023070004"));
    EXPECT_TRUE(exists(db(), Kind::Dispatch, "2023070004"));
    EXPECT_FALSE(exists(db(), Kind::Dispatch, "2023070001"));
}
