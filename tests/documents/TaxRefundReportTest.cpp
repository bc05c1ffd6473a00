/*
 * Tests the tax refund report from its arithmetic up to its window. TaxRefundReport::compute gives
 * each line's amounts under the old or new rules, checked on exact decimals with half-to-even
 * rounding, and the period decides the rules, the template and the preset period. The TaxRefundRun
 * fixture stores a small agency. Given a session key and a choice of period, envelopes and flags,
 * run writes that session's rows to rap_taxe and its history to Rap_table_h. printout renders
 * those rows, and the window drives the same run from typed dates and its print button.
 */
#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "WindowInput.h"
#include "documents/OwnTemplatePrint.h"
#include "documents/TRap_ing_f.h"
#include "documents/TaxRefundReport.h"
#include "platform/Dataset.h"
#include "platform/DateBox.h"
#include "platform/Messages.h"
#include "platform/RowInserter.h"
#include "reports/ReportTemplates.h"

namespace {

using Rules = TaxRefundReport::Rules;

// Parses a literal into an exact Decimal, so values such as 934.75 or 188.1 carry no binary
// rounding. The tests pass only valid literals.
Decimal d(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }
QString money(const Decimal& value) { return value.toString(2); }
// An absent value prints as "-", so a missing tax shows distinctly in a failure message.
QString money(const std::optional<Decimal>& value) { return value ? value->toString(2) : QStringLiteral("-"); }

// The line of the examples: catalogue 101 (TAUX 212.5, TAUX_INTRA 20.15), line rates 200 + 650.
TaxRefundReport::Line line101(const char* area)
{
    // rate is rateTech plus rateExec (200 + 650 = 850), and the catalogue values match the
    // fixture's Travaux row 101.
    TaxRefundReport::Line l;
    l.area = d(area);
    l.rate = d("850");
    l.rateTech = d("200");
    l.rateExec = d("650");
    l.catalogueRate = d("212.5");
    l.catalogueIntra = d("20.15");
    return l;
}

TEST(TaxRefundAmounts, OldRules)
{
    struct Case {
        const char* name;
        TaxRefundReport::Line line;
        bool zeroLines;
        long long rateAf, rateSf;
        const char *quantity, *amount;
        bool dropped;
    };
    // Copies the line, applies one change and returns the copy, so every case starts from line101.
    auto with = [](TaxRefundReport::Line l, auto change) { change(l); return l; };
    // Traces: "qualifies" gives 212.5 × 2.5 = 531.25, while rateAf keeps the whole 212. In the
    // quarter case, 850 × 1.1 = 935 less R_D 934.75 leaves 0.25, so the intra rate applies: 20.15
    // × 1.1 = 22.165, which rounds half-even to 22.16. Full reduction gives 20.15 × 3.3 = 66.495,
    // which rounds to 66.50.
    const Case cases[] = {
        {"qualifies", line101("2.5"), false, 212, 0, "2.5", "531.25", false},
        // x − R_D is exactly 0.25 on decimal values (not on binary ones): not qualified.
        {"quarter does not qualify", with(line101("1.1"), [](auto& l) { l.rD = d("934.75"); }), false, 0, 20, "1.1",
         "22.16", false},
        {"full reduction", with(line101("3.3"), [](auto& l) { l.rP = d("100"); }), false, 0, 20, "3.3", "66.50", false},
        {"PAFBSL counts one", with(line101("4"), [](auto& l) { l.contract = "PAFBSL"; l.catalogueRate = d("300"); }),
         false, 300, 0, "1", "300.00", false},
        {"FIXE amount is the whole rate",
         with(line101("2"), [](auto& l) { l.contract = "FIXE"; l.catalogueRate = d("150.5"); }), false, 150, 0, "1",
         "150.00", false},
        {"zero line dropped", with(line101("2"), [](auto& l) { l.rP = d("100"); l.catalogueIntra = Decimal(); }),
         false, 0, 0, "2", "0.00", true},
        {"zero line kept on request",
         with(line101("2"), [](auto& l) { l.rP = d("100"); l.catalogueIntra = Decimal(); }), true, 0, 0, "2", "0.00",
         false},
    };
    // PAFBSL and FIXE count a quantity of one whatever the area, and FIXE's amount follows the
    // whole rate 150 rather than 150.5. With rP 100 and no intra rate the amount is 0, and the
    // line is dropped unless zero lines are asked for.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = TaxRefundReport::compute(c.line, Rules::Old, c.zeroLines);
        EXPECT_EQ(a.rateAf, c.rateAf);
        EXPECT_EQ(a.rateSf, c.rateSf);
        EXPECT_EQ(a.quantity.toString(), QString::fromLatin1(c.quantity));
        // The amount is compared after rounding half to even at two decimals.
        EXPECT_EQ(a.amount.roundedHalfEven(2).toString(2), QString::fromLatin1(c.amount));
        EXPECT_EQ(a.dropped, c.dropped);
    }
    // For area 2.5: 850 × 2.5 = 2125, 200 × 2.5 = 500 and 650 × 2.5 = 1625.
    const auto first = TaxRefundReport::compute(line101("2.5"), Rules::Old, false);
    EXPECT_EQ(first.rateAg, 850);
    EXPECT_EQ(money(first.amountAg), "2125.00");
    EXPECT_EQ(money(first.totTech), "500.00");
    EXPECT_EQ(money(first.totExec), "1625.00");
}

TEST(TaxRefundAmounts, NewRules)
{
    // line101 has no tax rates of its own, and the last block below relies on that.
    auto taxed = [](TaxRefundReport::Line l) {
        l.taxRateTech = d("12.5");
        l.taxRateExec = d("85.5");
        return l;
    };
    {
        SCOPED_TRACE("surcharge on a non-zero total");
        auto l = taxed(line101("2.5"));
        // The technical total is non-zero (200 × 2.5), so the tax is only the surcharge's share:
        // 12.5 × 10% = 1.25. Then 1.25 × 2.5 = 3.125 rounds half-even to 3.12.
        l.surchargeTech = d("10");
        const auto a = TaxRefundReport::compute(l, Rules::New, false);
        EXPECT_EQ(a.taxTech->toString(), "1.25");
        EXPECT_EQ(money(a.totalTaxTech), "3.12");
        EXPECT_FALSE(a.taxExec); // non-zero total, no surcharge: left empty
        EXPECT_EQ(money(a.amount), "3.12");
    }
    {
        SCOPED_TRACE("total nil on decimal values: 85.5 × 2.2 − 188.1");
        // The total is nil, since 85.5 × 2.2 = 188.1 exactly, less the 188.1 reduction. The tax is
        // then the whole rate plus the 15 surcharge: 12.5 × 1.15 = 14.375, and 14.375 × 2.2 =
        // 31.625 rounds to 31.62.
        auto l = taxed(line101("2.2"));
        l.rateTech = d("85.5");
        l.reductionTech = d("188.1");
        l.surchargeTech = d("15");
        const auto a = TaxRefundReport::compute(l, Rules::New, false);
        EXPECT_TRUE(a.totTech.isZero());
        EXPECT_EQ(a.taxTech->toString(), "14.375");
        EXPECT_EQ(money(a.totalTaxTech), "31.62");
    }
    {
        SCOPED_TRACE("both totals nil, no surcharge");
        // 12.5 × 2.5 = 31.25 and 85.5 × 2.5 = 213.75, which sum to 245.00.
        auto l = taxed(line101("2.5"));
        l.rateTech = l.rateExec = Decimal();
        const auto a = TaxRefundReport::compute(l, Rules::New, false);
        EXPECT_EQ(money(a.totalTaxTech), "31.25");
        EXPECT_EQ(money(a.totalTaxExec), "213.75");
        EXPECT_EQ(money(a.amount), "245.00");
        EXPECT_FALSE(a.dropped);
    }
    {
        SCOPED_TRACE("both totals non-zero, no surcharge: dropped even with the zero lines");
        const auto a = TaxRefundReport::compute(taxed(line101("2.5")), Rules::New, true);
        EXPECT_TRUE(a.dropped);
    }
    {
        SCOPED_TRACE("no rate row for the envelope");
        // line101 carries no tax rates, so the amount is zero, and such a line is kept only when
        // zero lines are asked for.
        auto l = line101("2.5");
        l.rateTech = Decimal();
        const auto a = TaxRefundReport::compute(l, Rules::New, true);
        EXPECT_TRUE(a.amount.isZero());
        EXPECT_FALSE(a.dropped);
        EXPECT_TRUE(TaxRefundReport::compute(l, Rules::New, false).dropped);
    }
}

TEST(TaxRefundAmounts, TheAmountIsTheSumOfBothTaxesAsPrinted)
{
    // Both totals nil and no surcharge: each tax is its rate times the area. Each tax is rounded
    // once to the cent, an exact half to the even cent, and the amount adds the two rounded taxes:
    // the exact sum rounded would print a total its parts do not make.
    struct Case { const char* area; const char* tech; const char* exec; const char* totTech; const char* totExec;
                  const char* amount; } cases[] = {
        {"1", "14.976", "14.976", "14.98", "14.98", "29.96"},  // exact sum 29.952: 29.95
        {"1", "10.004", "42.271", "10.00", "42.27", "52.27"},  // exact sum 52.275: 52.28
        {"4.10", "2.0254", "10.7254", "8.30", "43.97", "52.27"}, // EPCR 4.10 ha: 8.30414 + 43.97414 = 52.27828
        {"1", "0.006", "0.119", "0.01", "0.12", "0.13"},
        {"1", "0.125", "0.135", "0.12", "0.14", "0.26"},      // exact halves: to the even cent
        {"1", "100", "250.5", "100.00", "250.50", "350.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.area) + " ha: " + c.tech + " + " + c.exec);
        auto l = line101(c.area);
        l.rateTech = l.rateExec = Decimal();
        l.taxRateTech = d(c.tech);
        l.taxRateExec = d(c.exec);
        const auto a = TaxRefundReport::compute(l, Rules::New, false);
        EXPECT_EQ(money(a.totalTaxTech), c.totTech);
        EXPECT_EQ(money(a.totalTaxExec), c.totExec);
        EXPECT_EQ(money(a.amount), c.amount);
        // The values are compared at full precision, so the amount must equal the sum of the two
        // rounded taxes exactly. Both taxes are present here because both totals are nil.
        EXPECT_EQ(a.amount.toString(), (*a.totalTaxTech + *a.totalTaxExec).toString());
    }
}

TEST(TaxRefundPeriod, RulesTemplatesAndPreset)
{
    struct Case {
        QDate first, last;
        std::optional<Rules> rules;
    };
    // Whole years on either side of the change of rules pick one set of rules. A period crossing
    // the change gives none, including a period that ends on the first day of the new-rules year.
    const Case cases[] = {
        {{2013, 1, 1}, {2013, 12, 31}, Rules::Old},
        {{2014, 1, 1}, {2014, 12, 31}, Rules::New},
        {{2013, 6, 1}, {2014, 6, 1}, std::nullopt},
        {{2013, 6, 1}, {2014, 1, 1}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TaxRefundReport::rulesOf(c.first, c.last), c.rules) << c.first.toString();
    // With the letter flag set, the letter template's name is returned.
    EXPECT_EQ(TaxRefundReport::templateName(false, Rules::Old), "rap_tax1");
    EXPECT_EQ(TaxRefundReport::templateName(false, Rules::New), "rap_tax2");
    EXPECT_EQ(TaxRefundReport::templateName(true, Rules::Old), "Lettre_t");
    // The preset period is the whole calendar year before the given day.
    const auto preset = TaxRefundReport::presetPeriod(QDate(2023, 3, 10));
    EXPECT_EQ(preset.first, QDate(2022, 1, 1));
    EXPECT_EQ(preset.second, QDate(2022, 12, 31));
}

// A small agency: two owners, their lots, one report each in 2022 with current and archived lines.
class TaxRefundRun : public SchemaEngineTest {
protected:
    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        if (IsSkipped()) return;
        // Work 101 is an ordinary work with an English description, and 008 is a PAFBSL work. Rate
        // 999 has no catalogue row, so a line on it prints no description.
        add("Travaux", {"CODE_INT", "CONTRAT", "DESC_FACT", "DESC_ANG", "TAUX", "TAUX_INTRA", "UNITE_TR"},
            {{"101", "", "Éclaircie", "Thinning", 212.5, 20.15, "Ha"}, {"008", "PAFBSL", "Plan", "Plan", 300, 0, "Ha"}});
        add("Taux", {"CODE_INT", "ENV_BUDGET", "TAUX_TECH_", "TAUX_EXEC_"},
            {{"101", "PAMV-AR", 12.5, 85.5}, {"008", "PAMV-AR", 10, 20}, {"999", "PAMV-AR", 1, 1}});
        add("Municipa", {"CODE_MUNIC", "NOM_MUNIC"}, {{"01010", "Saint-Louis"}});
        add("U_cadast", {"CODE_CADAS", "NOM_CADAS"}, {{"C1", "Canton Nord"}});
        // Owner 0001's OCCUPATION, in mixed case, still selects the English descriptions
        // (Thinning, Plan) in the run's output.
        add("Inf_prod", {"NO_ACT", "NOM_PROD", "MUNICIP", "OCCUPATION"},
            {{"0001", "L'Heureux, Gérard", "Lévis", "AnGlOpHoNe"}, {"0002", "Dubé, Anne", "Québec", ""}});
        // Both lots of 0001 are certified, and 12.35 + 3.2 = 15.55 ha becomes the CERT row, while
        // LOT2's area is nil. The long RANG prints cut to its first 20 characters.
        add("Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "MUNICIP", "UNITE_C", "RANG", "TAXE_CERT", "SUP_B", "DATE_DEB_C"},
            {{"LOT1", "0001", "01", "01010", "C1", "03 Rang Saint-Joseph-de-la-Rivière", "O", 12.35, QDate(2010, 1, 1)},
             {"LOT1B", "0001", "01", "01010", "C1", "03", "O", 3.2, QDate(2012, 1, 1)},
             {"LOT2", "0002", "01", "01010", "C1", "04", "O", 0.0, QDate(2010, 1, 1)}});
        add("Inf_pres", {"NO_PRESC", "ID_PROP"}, {{"P1", "LOT1"}, {"P2", "LOT2"}});
        // P1's works end (DATE_TR_F) in the year after the period, which the end-date test relies
        // on.
        add("Inf_rap", {"NO_PRESC", "NO_RAP", "DATE_EXC", "DATE_TRAIT", "DATE_TR_F"},
            {{"P1", "1", QDate(2022, 7, 1), QDate(2022, 6, 1), QDate(2023, 2, 1)},
             {"P2", "1", QDate(2022, 8, 1), QDate(2022, 6, 15), QDate(2022, 9, 1)}});
        const QStringList lineColumns{"NO_PRESC", "NO_RAP", "NO_LIGNE", "CODE_INT", "CODE_ACT", "ENV_BUDGET",
                                      "SUPERFICIE", "TAUX", "TAUX_TECH", "TAUX_EXEC", "TAX_FAU_T"};
        // P1's second line is on envelope AR, not PAMV-AR, so the envelope choice filters it out.
        // P2's line on 999 has no rates at all.
        add("Banque_f", lineColumns,
            {{"P1", "1", "1", "101", "EC01", "PAMV-AR", 2.5, 850, 200, 650, 10},
             {"P1", "1", "2", "101", "EC01", "AR", 1.0, 850, 200, 650, 0},
             {"P2", "1", "1", "999", "XX01", "PAMV-AR", 1.0, 850, 0, 0, 0}});
        // The archived line in Banque_h is written after the current ones.
        add("Banque_h", lineColumns, {{"P1", "1", "3", "008", "PL01", "PAMV-AR", 4.0, 850, 0, 0, 0}});
        // Owner 0001 chosen twice; a row of another workstation's run.
        add("Sel_mult", {"CLE_SESSION", "NO_ACT", "NO_PROP"},
            {{"S", "0001", "01"}, {"S", "0001", "01"}, {"S", "0002", "01"}});
        add("rap_taxe", {"CLE_SESSION", "NO_ACT", "NO_PROP", "TRAVAIL"}, {{"OTHER", "0009", "01", "autre poste"}});
        add("Rap_table_h", {"CLE_SESSION", "NO_ACT", "NO_PROP", "TRAVAIL"},
            {{"OLD", "0002", "01", "ancien"}, {"OLD", "0001", "01", "ancien"}});
    }
    // RowInserter takes each row's values in the column order given.
    void add(const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
    {
        RowInserter inserter(db(), table, columns);
        for (const QVariantList& row : rows) inserter.add(row);
    }
    // Reads every field of every result row as text, in query order, for comparison with string
    // lists.
    QList<QStringList> rows(const QString& sql, const QVariantMap& values = {})
    {
        QList<QStringList> out;
        Dataset ds(db());
        ds.setSql(sql);
        for (auto it = values.begin(); it != values.end(); ++it) ds.setParam(it.key(), it.value());
        ds.open();
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList r;
            for (int i = 0; i < ds.fieldCount(); ++i) r << ds.field(i).asString();
            out << r;
        }
        return out;
    }
    // today is the same day that TaxRefundPeriod uses, whose preset period is this year.
    TaxRefundReport::Choice choice2022() const
    {
        TaxRefundReport::Choice c;
        c.first = QDate(2022, 1, 1);
        c.last = QDate(2022, 12, 31);
        c.today = QDate(2023, 3, 10);
        return c;
    }
};

TEST_P(TaxRefundRun, WritesThisSessionsLinesAndCertifiedLots)
{
    TaxRefundReport report(db(), "S");
    auto c = choice2022();
    // Trailing spaces on the envelope still match PAMV-AR.
    c.envelopes = QStringList{"PAMV-AR   "};
    // Four rows: P1's PAMV-AR line, its archived line, P2's line and 0001's certified lots.
    ASSERT_EQ(report.run(c), 4);
    const auto got = rows("SELECT NO_ACT, CODE_ACT, TRAVAIL, UNITE, MONTANT, TAUX_SF, RANG FROM rap_taxe "
                          "WHERE CLE_SESSION = 'S' ORDER BY ID");
    // Each report once although its owner was chosen twice; the "AR" line is not a "PAMV-AR" one;
    // the archived line follows the current ones; the unknown work has no description.
    ASSERT_EQ(got.size(), 4);
    // Row 0 traces as in NewRules: TAX_FAU_T 10 on a non-zero total gives 12.5 × 10% × 2.5 =
    // 3.125, printed as 3.12.
    EXPECT_EQ(got[0].mid(0, 5), (QStringList{"0001", "EC01", "Thinning", "2.5", "3.12"}));
    EXPECT_EQ(got[0][6], "03 Rang Saint-Joseph");
    EXPECT_EQ(got[1].mid(0, 3), (QStringList{"0001", "PL01", "Plan"}));
    EXPECT_EQ(got[2].mid(0, 3), (QStringList{"0002", "XX01", ""}));
    // The CERT row: 15.55 ha at rate 3 gives 46.65.
    EXPECT_EQ(got[3].mid(0, 6), (QStringList{"0001", "CERT", "Lots certifiés", "15.55", "46.65", "3"}));
    // The other workstation's row stays and is not archived; certified lots' history replaced,
    // the nil one's cleared too.
    EXPECT_EQ(rows("SELECT TRAVAIL FROM rap_taxe WHERE CLE_SESSION = 'OTHER'").size(), 1);
    // Both OLD rows are gone, including 0002's, whose lot has a nil area, and four rows of session
    // S take their place.
    const auto history = rows("SELECT CLE_SESSION, NO_ACT, CODE_ACT FROM Rap_table_h ORDER BY ID");
    ASSERT_EQ(history.size(), 4);
    for (const QStringList& h : history) EXPECT_EQ(h[0], "S");
}

TEST_P(TaxRefundRun, RefusalsWriteNothing)
{
    TaxRefundReport report(db(), "S");
    Messages::Recorder recorder;
    auto mixed = choice2022();
    mixed.first = QDate(2013, 6, 1);
    mixed.last = QDate(2014, 6, 1);
    // Each refusal returns false before writing, so the other session's rap_taxe row and the two
    // OLD history rows stay.
    EXPECT_FALSE(report.run(mixed));
    auto reversed = choice2022();
    std::swap(reversed.first, reversed.last);
    EXPECT_FALSE(report.run(reversed));
    EXPECT_EQ(recorder.shown, (QStringList{"Vous devez générer 2 rapport pour cette sélection !!",
                                           "La date de fin précède la date de début."}));
    EXPECT_EQ(rows("SELECT ID FROM rap_taxe").size(), 1);
    EXPECT_EQ(rows("SELECT ID FROM Rap_table_h").size(), 2);
}

TEST_P(TaxRefundRun, FailureLeavesTablesAsTheyWere)
{
    TaxRefundReport report(db(), "S");
    // A history table that cannot take the rows makes the last step fail.
    execSql(db(), "DROP TABLE Rap_table_h");
    execSql(db(), "CREATE TABLE Rap_table_h (ID INTEGER PRIMARY KEY, CLE_SESSION VARCHAR(36))");
    EXPECT_THROW(report.run(choice2022()), DatasetError);
    // Only the other session's row remains, so the rows written earlier in the run were undone
    // along with the failing step.
    EXPECT_EQ(rows("SELECT CLE_SESSION FROM rap_taxe").size(), 1);
}

TEST_P(TaxRefundRun, EndOfWorksDate)
{
    TaxRefundReport report(db(), "S");
    auto c = choice2022();
    c.byEndDate = true; // report P1 ended in 2023
    c.zeroLines = true;
    // With zero lines on, owner 0002's worthless 999 line is the only works row left.
    ASSERT_TRUE(report.run(c));
    const auto got = rows("SELECT NO_ACT, CODE_ACT FROM rap_taxe WHERE CLE_SESSION = 'S' AND CODE_ACT <> 'CERT'");
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0][0], "0002");
}

TEST_P(TaxRefundRun, ThePrintShowsThePeriodChosenAndAmountsRoundedOnce)
{
    // Taxes of nil totals: each tax is its rate times the area (1 ha).
    const struct { const char* code; double tech, exec; const char* amount; } lines[] = {
        {"T1", 14.976, 14.976, "29.96 $"}, // 14.98 $ + 14.98 $ (the exact sum would print 29.95 $)
        {"T2", 10.004, 42.271, "52.27 $"}, // 10.00 $ + 42.27 $ (52.28 $)
        {"T3", 0.006, 0.119, "0.13 $"},    // 0.01 $ + 0.12 $ (0.12 $)
        {"T4", 0.006, 0.129, "0.14 $"},
    };
    // A work's name longer than its column.
    const QString longName = "Dégagement mécanique de plantation résineuse";
    // Each work T1 to T4 gets its own TAXE rate row and one 1 ha P2 line with nil line rates, so
    // its taxes are the rate row's values.
    for (const auto& l : lines) {
        add("Travaux", {"CODE_INT", "DESC_FACT", "TAUX", "UNITE_TR"},
            {{l.code, QString(l.code) == "T4" ? longName : QString("Travail %1").arg(l.code), 0, "Ha"}});
        add("Taux", {"CODE_INT", "ENV_BUDGET", "TAUX_TECH_", "TAUX_EXEC_"}, {{l.code, "TAXE", l.tech, l.exec}});
        add("Banque_f", {"NO_PRESC", "NO_RAP", "NO_LIGNE", "CODE_INT", "CODE_ACT", "ENV_BUDGET", "SUPERFICIE", "TAUX",
                         "TAUX_TECH", "TAUX_EXEC", "TAX_FAU_T"},
            {{"P2", "1", QString(l.code).mid(1), l.code, l.code, "TAXE", 1.0, 0, 0, 0, 0}});
    }
    // The constant row supplies the company fields that the template prints.
    add("constant", {"NOM_CIE", "NOM_TRANS"}, {{"Groupement forestier de l'Estrie", "Marie Gagnon"}});
    TaxRefundReport report(db(), "S");
    auto c = choice2022();
    c.envelopes = QStringList{"TAXE"};
    ASSERT_EQ(report.run(c), 5); // the four lines and the certified lots of 0001
    QTemporaryDir root;
    ASSERT_GT(ReportTemplates::installDefaults(root.path()), 0);
    Messages::Recorder messages;
    // printout reads the templates from the folder that installDefaults just filled.
    const auto print = report.printout(root.path(), c);
    ASSERT_TRUE(print->load());
    const QString pdf = root.filePath("taxes.pdf");
    ASSERT_TRUE(print->toPdf(pdf)) << messages.shown.join('\n').toStdString();
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    text.waitForFinished(30000);
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2); // one owner a page, by name: Dubé, then L'Heureux and the certified lots
    for (const QString& page : pages)
        EXPECT_TRUE(page.contains(QRegularExpression("Période du\\s+2022-01-01\\s+au\\s+2022-12-31"))) << page.toStdString();
    for (const auto& l : lines)
        if (QString(l.code) != "T4")
            EXPECT_TRUE(pages[0].contains(QRegularExpression(QString("Travail %1.*%2").arg(l.code, QRegularExpression::escape(l.amount)))))
                << l.code << "\n" << pages[0].toStdString();
    // The owner's and the report's totals of each amount column, execution included: the cents
    // printed on the lines added, the amounts' total the sum of the two taxes' totals.
    EXPECT_TRUE(pages[0].contains(QRegularExpression("Total du propriétaire\\s+25.00 \\$\\s+57.50 \\$\\s+82.50 \\$")))
        << pages[0].toStdString();
    // Tech 14.98 + 10.00 + 0.01 + 0.01 = 25.00 and exec 14.98 + 42.27 + 0.12 + 0.13 = 57.50 give
    // the owner's 82.50. The report total adds the certified lots' 46.65 to the first and last
    // columns, giving 71.65 and 129.15.
    EXPECT_TRUE(pages[1].contains(QRegularExpression("Total du rapport\\s+71.65 \\$\\s+57.50 \\$\\s+129.15 \\$")))
        << pages[1].toStdString();
    // The owner's total of the amounts: the amounts printed on the owner's lines added.
    long printedCents = 0;
    int printedRows = 0;
    // Each row before the owner's total that ends in an amount adds its cents: 2996 + 5227 + 13 +
    // 14 = 8250 over four rows.
    for (const QString& row : pages[0].split('\n')) {
        if (row.contains("Total du propriétaire")) break;
        const QRegularExpressionMatch last = QRegularExpression("\\s([0-9]+)\\.([0-9]{2}) \\$\\s*$").match(row);
        if (!last.hasMatch()) continue;
        printedCents += last.captured(1).toLong() * 100 + last.captured(2).toLong();
        ++printedRows;
    }
    EXPECT_EQ(printedRows, 4);
    EXPECT_EQ(printedCents, 8250);
    EXPECT_TRUE(pages[1].contains("46.65 $")) << pages[1].toStdString();

    // Nothing cut: every word of the column titles and of the long work name lies inside its cell
    // (pdftotext gives the words a cell cuts off, outside the cell).
    text.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    text.waitForFinished(30000);
    const QString boxes = QString::fromUtf8(text.readAllStandardOutput());
    QMap<QString, QList<QPair<double, double>>> words; // word → its horizontal extents
    // Each word's box from the -bbox output is keyed by the word itself, so a word that appears
    // twice gets two extents.
    QRegularExpressionMatchIterator it =
        QRegularExpression("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]+)<").globalMatch(boxes);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        words[m.captured(3)] << qMakePair(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    for (const QString& word : longName.split(' ') + QStringList{"Taxe", "Taux", "Total", "tech.", "exéc."})
        EXPECT_TRUE(words.contains(word)) << word << "\n" << boxes.toStdString();
    // The columns from the page's left edge, found by the work's column title: Travail 5.4 cm
    // wide, the two tax columns 1.5 cm wide, 9.4 and 15.5 cm further on.
    ASSERT_FALSE(words.value("Travail").isEmpty());
    // There are 72 / 2.54 ≈ 28.35 points per centimetre, and left is the x of the first Travail
    // title. Every check allows 2 points of slack.
    const double cm = 72 / 2.54, left = words.value("Travail").first().first;
    for (const QString& word : {"Dégagement", "mécanique", "plantation", "résineuse"}) {
        ASSERT_FALSE(words.value(word).isEmpty()) << word;
        for (const auto& extent : words.value(word))
            EXPECT_TRUE(extent.first >= left - 2 && extent.second <= left + 5.4 * cm + 2)
                << word << " " << extent.first << "-" << extent.second << " outside the column from " << left;
    }
    ASSERT_EQ(words.value("Taxe").size(), 2);
    for (const auto& extent : words.value("Taxe")) {
        // The two Taxe titles sit at 9.4 and 15.5 cm from left, and a title starting before 12 cm
        // belongs to the first of them.
        const double cell = left + (extent.first < left + 12 * cm ? 9.4 : 15.5) * cm;
        EXPECT_TRUE(extent.first >= cell - 2 && extent.second <= cell + 1.5 * cm + 2)
            << "Taxe " << extent.first << "-" << extent.second << " outside its column at " << cell;
    }
}

// The period typed in the window's own boxes, then its print button: the reports the period holds
// reach the work table with the period (the template is missing here, which is said); a period
// that holds none is said to have nothing to print.
TEST_P(TaxRefundRun, ThePeriodIsTypedWholeInEitherForm)
{
    QTemporaryDir root;
    // No templates are installed in this folder, so every run that reaches the print reports the
    // missing template.
    TRap_ing_f window({db(), "S", root.path(), false});
    QPushButton* print = nullptr;
    QCheckBox* zeroLines = nullptr;
    // Buttons and boxes are found by their visible labels.
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == "Imprimer") print = b;
    for (QCheckBox* b : window.findChildren<QCheckBox*>())
        if (b->text() == "Imprimer les lignes à zéro") zeroLines = b;
    ASSERT_TRUE(print && zeroLines);
    WindowInput::click(zeroLines);  // owner 0002's only line is worth nothing
    ASSERT_TRUE(zeroLines->isChecked());
    const QString missing = "Formulaire rap_tax2.rtm inexistant";
    const QString lines = "SELECT DISTINCT NO_ACT, DATE_DEBUT, DATE_FIN FROM rap_taxe "
                          "WHERE CLE_SESSION = 'S' AND CODE_ACT <> 'CERT' ORDER BY NO_ACT";
    struct Case {
        const char* name;
        QString first, last;  // typed, then Tab
        QString shownFirst, shownLast;
        QStringList said;
        QList<QStringList> rows;  // the session's works lines after the print
    } cases[] = {
        {"an empty box is left by Tab, then named", "", "2022-12-31", "", "2022-12-31",
         {"« Travaux réalisés entre le » : tapez une date, aaaa-mm-jj ou jj/mm/aaaa."}, {}},
        {"both forms, the year too", "10/06/2022", "2022-12-31", "2022-06-10", "2022-12-31", {missing},
         {{"0002", "2022-06-10", "2022-12-31"}}},
        {"an impossible date is refused, the box keeps its date", "2022-06-01", "31/02/2023", "2022-06-01",
         "2022-12-31", {"« 31/02/2023 » n'est pas une date du calendrier.", missing},
         {{"0001", "2022-06-01", "2022-12-31"}, {"0002", "2022-06-01", "2022-12-31"}}},
        {"a period across the change of rules is refused", "01/06/2013", "2014-06-01", "2013-06-01", "2014-06-01",
         {"Vous devez générer 2 rapport pour cette sélection !!"},
         {{"0001", "2022-06-01", "2022-12-31"}, {"0002", "2022-06-01", "2022-12-31"}}},
        {"a period of no works, before the lots were certified, says so instead of an empty report", "2009-01-01",
         "31/12/2009", "2009-01-01", "2009-12-31",
         {"Le rapport de remboursement de taxes n'a rien à imprimer : aucun rapport d'exécution des propriétaires "
          "sélectionnés n'a de travaux commencés entre le 2009-01-01 et le 2009-12-31, et aucun lot des propriétaires "
          "sélectionnés n'est certifié au 2009-12-31."},
         {}},
    };
    // The cases run in order on the same window, so each one starts from the dates and rows that
    // the one before left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messages::Recorder said;
        EXPECT_TRUE(WindowInput::retype(window.firstDate(), c.first));
        EXPECT_TRUE(WindowInput::retype(window.lastDate(), c.last));
        EXPECT_EQ(window.firstDate()->text(), c.shownFirst);
        EXPECT_EQ(window.lastDate()->text(), c.shownLast);
        WindowInput::click(print);
        EXPECT_EQ(said.shown, c.said);
        // The second case's start falls after P1's DATE_TRAIT and before P2's, so only 0002
        // appears, while the third case starts on P1's DATE_TRAIT and takes both. The refused
        // fourth case leaves the third case's rows, and the fifth finds nothing and leaves the
        // session with no works rows.
        EXPECT_EQ(rows(lines), c.rows);
    }
}

ON_BOTH_ENGINES(TaxRefundRun);

} // namespace
