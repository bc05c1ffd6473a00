/*
 * Checks that Decimal reads text and QVariant values into exact decimals, does arithmetic on those
 * exact values, and rounds half to even. Rounding happens both when printing to a fixed number of
 * decimals and when dividing. Each table row is run through the same calls, and the input is
 * streamed into the failure message.
 */
#include <gtest/gtest.h>

#include "platform/Decimal.h"

TEST(Decimal, ReadsTextsAndStoredNumbers)
{
    struct Case {
        QString text;
        // A refused text makes parse return an empty optional. Spaces, a comma separator,
        // exponents and a leading plus are accepted: " 1 234,5 " gives 1234.5.
        QString exact; // "" when refused
    } cases[] = {
        {"12", "12"}, {"-0.455", "-0.455"}, {" 1 234,5 ", "1234.5"}, {"1.5e-3", "0.0015"}, {"2E2", "200"},
        {"+.5", "0.5"}, {"", ""}, {"abc", ""}, {"1.2.3", ""}, {"-", ""},
    };
    for (const Case& c : cases) {
        const auto d = Decimal::parse(c.text);
        EXPECT_EQ(d ? d->toString() : QString(), c.exact) << c.text.toStdString();
    }
    // A double variant of 0.1 prints "0.1", not its long binary expansion.
    EXPECT_EQ(Decimal::fromVariant(0.1)->toString(), "0.1");
    EXPECT_EQ(Decimal::fromVariant(qlonglong(7))->toString(), "7");
    EXPECT_FALSE(Decimal::fromVariant(QVariant()).has_value());
    EXPECT_FALSE(Decimal::fromVariant(QVariant(QVariant::Double)).has_value());
}

TEST(Decimal, ProductsAndSumsRoundHalfToEvenOnTheExactValue)
{
    struct Case {
        double a, b;
        QString cents;
    } cases[] = {
        {0.35, 1.3, "0.46"},  // 0.455: binary rounding gives 0.45
        {1.5, 0.67, "1.00"},  // 1.005: binary rounding gives 1.01
        {2.5, 140, "350.00"},
        {0.125, 1, "0.12"},
        {0.375, 1, "0.38"},
        {-0.455, 1, "-0.46"},
        {0.1, 3, "0.30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ((Decimal::fromDouble(c.a) * Decimal::fromDouble(c.b)).toString(2), c.cents) << c.a << " x " << c.b;
    const Decimal sum = Decimal::fromDouble(0.1) + Decimal::fromDouble(0.2);
    // 0.1 + 0.2 is exactly 0.3 here, unlike the double sum.
    EXPECT_EQ(sum, *Decimal::parse("0.3"));
    EXPECT_EQ((sum - Decimal::fromInt(1)).toString(2), "-0.70");
    // A default-built Decimal is zero.
    EXPECT_EQ(Decimal().toString(2), "0.00");
    EXPECT_DOUBLE_EQ(sum.toDouble(), 0.3);
}

TEST(Decimal, QuotientsRoundHalfToEvenOnTheRemainder)
{
    struct Case {
        const char *a, *b;
        int decimals;
        const char* expected; // "" for a zero divisor
    } cases[] = {
        {"6000", "100", 0, "60"}, {"1", "8", 2, "0.12"},  {"3", "8", 2, "0.38"},   {"250", "1000", 0, "0"},
        {"2", "3", 0, "1"},       {"-5", "2", 0, "-2"},   {"7.5", "0.25", 0, "30"}, {"1", "0", 0, ""},
    };
    for (const Case& c : cases) {
        // dividedHalfEven returns no value for a zero divisor. 2/3 at 0 decimals gives 1, and -5/2
        // = -2.5 gives -2, the even neighbour.
        const auto q = Decimal::parse(c.a)->dividedHalfEven(*Decimal::parse(c.b), c.decimals);
        EXPECT_EQ(q ? q->toString(c.decimals) : QString(), c.expected) << c.a << " / " << c.b;
    }
}
