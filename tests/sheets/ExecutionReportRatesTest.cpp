// The rates of an executed works line by rate type, on both engines.
#include "../shell/EngineFixture.h"
#include "platform/Dataset.h"
#include "sheets/ExecutionReportRates.h"

namespace {

const char* const kRatesSql =
    "SELECT Taux.CODE_INT, Taux.ENV_BUDGET, Taux.TAUX_SUBV, Taux.TAUX_TECH FROM Taux ORDER BY Taux.CODE_INT, "
    "Taux.ENV_BUDGET";

class ExecutionReportRatesTest : public SchemaEngineTest {
protected:
    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        // When the engine is skipped there is no database, so nothing is seeded and both pointers
        // stay null; TearDown's reset() on them does nothing.
        if (IsSkipped()) return;
        // Code '123' has two envelopes with different rates, so a match on the wrong envelope
        // shows. 'ABC' is stored in upper case for the case where the line's code is 'abc'.
        execSql(db(), QStringLiteral("INSERT INTO Taux (CODE_INT, ENV_BUDGET, TAUX_SUBV, TAUX_TECH) VALUES "
                                     "('123', 'AR', 410, 95), ('123', 'AS', 7, 8), ('ABC', 'AR', 1, 2)"));
        // The rates dataset is given its query but not opened; every case then expects
        // DoChangeTaux to leave it closed.
        rates_ = std::make_unique<Dataset>(db());
        rates_->setSql(QLatin1String(kRatesSql));
        line_ = std::make_unique<Dataset>(db());
        // Banque_f is opened only so that newLine can append to it; no line is posted except in
        // the last test.
        line_->setSql(QStringLiteral("SELECT * FROM Banque_f"));
        line_->open();
    }
    void TearDown() override
    {
        // The two datasets were built on db(), so they are released before the base fixture tears
        // down.
        line_.reset();
        rates_.reset();
        SchemaEngineTest::TearDown();
    }
    // A new line being inserted, with earlier rates and reductions typed.
    Dataset& newLine(const QString& code, const QString& envelope)
    {
        // append() puts the line in Insert state. The four rate and reduction fields are preset to
        // 33 so that each case can see every one of them overwritten, even where the new value is
        // 0.
        line_->append();
        line_->field(QStringLiteral("CODE_INT")).setValue(code);
        line_->field(QStringLiteral("ENV_BUDGET")).setValue(envelope);
        for (const char* f : {"TAUX_EXEC", "TEX_RED_E", "TAUX_TECH", "TEX_RED_T"})
            line_->field(QLatin1String(f)).setValue(33.0);
        return *line_;
    }
    std::unique_ptr<Dataset> rates_, line_;
};

TEST_P(ExecutionReportRatesTest, RatesFollowTheTypeCodeAndEnvelope)
{
    struct Case {
        const char* type;
        const char* code;
        const char* envelope;
        double tech, exec;
    };
    // TAUX_EXEC is read from TAUX_SUBV. For example, G/123/AS gives tech 8 and exec 7 from the row
    // ('123','AS',7,8). T sets only the technical rate, E only the execution rate and G both; an
    // empty or unknown type zeroes both.
    const Case cases[] = {
        {"T", "123", "AR", 95, 0},
        {"E", "123", "AR", 0, 410},
        {"G", "123", "AR", 95, 410},
        {"G", "123", "AS", 8, 7},
        {"", "123", "AR", 0, 0},
        {"X", "123", "AR", 0, 0},
        {"G", "123", "ar", 0, 0},  // the envelope is compared with its case
        {"G", "abc", "AR", 0, 0},  // found whatever the case, then compared exactly: no rate
        {"G", "999", "AR", 0, 0},  // no rates row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.code + "/" + c.envelope);
        Dataset& line = newLine(QLatin1String(c.code), QLatin1String(c.envelope));
        ExecutionReportRates::DoChangeTaux(line, *rates_, QLatin1String(c.type));
        EXPECT_DOUBLE_EQ(line.field(QStringLiteral("TAUX_TECH")).asFloat(), c.tech);
        EXPECT_DOUBLE_EQ(line.field(QStringLiteral("TAUX_EXEC")).asFloat(), c.exec);
        EXPECT_DOUBLE_EQ(line.field(QStringLiteral("TEX_RED_T")).asFloat(), 0) << "reductions are reset";
        EXPECT_DOUBLE_EQ(line.field(QStringLiteral("TEX_RED_E")).asFloat(), 0);
        EXPECT_EQ(line.state(), Dataset::State::Insert) << "the line is not posted";
        EXPECT_FALSE(rates_->active()) << "the rates are closed again";
        // Cancelling drops the inserted line, so the next case appends to an unchanged Banque_f.
        line.cancel();
    }
}

TEST_P(ExecutionReportRatesTest, TheLaterOfTwoRowsWins)
{
    // The rate table itself keeps one row per code and envelope; a query may still give two.
    execSql(db(), QStringLiteral("CREATE TABLE Taux_double (ORDRE INTEGER, CODE_INT VARCHAR(3), ENV_BUDGET VARCHAR(10), "
                                 "TAUX_SUBV REAL, TAUX_TECH REAL)"));
    // Both rows have the same code and envelope; ORDRE puts the 500/99 row last, and that is the
    // row the line takes.
    execSql(db(), QStringLiteral("INSERT INTO Taux_double VALUES (1, '123', 'AR', 410, 95), (2, '123', 'AR', 500, 99)"));
    rates_->setSql(QStringLiteral("SELECT CODE_INT, ENV_BUDGET, TAUX_SUBV, TAUX_TECH FROM Taux_double ORDER BY ORDRE"));
    Dataset& line = newLine(QStringLiteral("123"), QStringLiteral("AR"));
    ExecutionReportRates::DoChangeTaux(line, *rates_, QStringLiteral("G"));
    EXPECT_DOUBLE_EQ(line.field(QStringLiteral("TAUX_TECH")).asFloat(), 99);
    EXPECT_DOUBLE_EQ(line.field(QStringLiteral("TAUX_EXEC")).asFloat(), 500);
}

TEST_P(ExecutionReportRatesTest, ALineNotBeingEditedIsLeftAsItIs)
{
    Dataset& line = newLine(QStringLiteral("123"), QStringLiteral("AR"));
    // After the post the line is no longer in edit. DoChangeTaux must then throw, and the stored
    // TEX_RED_T must still be 33, so no reset reached the table.
    ASSERT_TRUE(line.post());
    EXPECT_THROW(ExecutionReportRates::DoChangeTaux(line, *rates_, QStringLiteral("G")), DatasetError);
    EXPECT_DOUBLE_EQ(queryValue(db(), QStringLiteral("SELECT TEX_RED_T FROM Banque_f")).toDouble(), 33);
}

ON_BOTH_ENGINES(ExecutionReportRatesTest);

} // namespace
