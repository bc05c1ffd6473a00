// What users type into number and date boxes, read as they mean it.
#include <gtest/gtest.h>

#include "platform/TypedInput.h"

TEST(TypedInput, NumbersTakeACommaOrAPointAsTheDecimalMark)
{
    struct Case {
        QString typed;
        int decimals;      // -1: any
        QString read;      // "" when refused
        QString problem;   // a piece of the French reason when refused
    } cases[] = {
        {"12,5", -1, "12.5", ""},
        {"12.5", -1, "12.5", ""},
        {" 750,25 ", -1, "750.25", ""},
        {"190,123456", -1, "190.123456", ""},
        {"1 250,5", -1, "1250.5", ""},           // blanks between thousands, as the program prints them
        {"1\u00A0250,5", -1, "1250.5", ""},
        {"-3,5", -1, "-3.5", ""},
        {",5", -1, "0.5", ""},
        {"1,250.5", -1, "", "n'est pas un nombre"},  // two marks: which one is the decimal?
        {"1.250,5", -1, "", "n'est pas un nombre"},
        {"12 50", -1, "", "n'est pas un nombre"},    // blanks that do not group thousands
        {"1e3", -1, "", "n'est pas un nombre"},
        {"douze", -1, "", "n'est pas un nombre"},
        {"", -1, "", "n'est pas un nombre"},
        {"85.555", 2, "", "trop de décimales"},
        {"85.55", 2, "85.55", ""},
        {"85,550", 2, "85.55", ""},                 // a trailing zero is no decimal
        {"307,8", 0, "", "n'est pas un nombre entier"},
        {"abc7", 0, "", "n'est pas un nombre entier : tapez des chiffres seulement"},  // never asked for decimals
        {"2500,0", 0, "2500", ""},
    };
    for (const Case& c : cases) {
        QString problem;
        const auto read = TypedInput::number(c.typed, &problem, c.decimals);
        EXPECT_EQ(read ? read->toString() : QString(), c.read) << c.typed.toStdString();
        if (c.read.isEmpty()) EXPECT_TRUE(problem.contains(c.problem)) << c.typed.toStdString() << ": " << problem.toStdString();
    }
}

TEST(TypedInput, DatesAreTypedWholeInEitherForm)
{
    struct Case {
        QString typed;
        QDate read;        // invalid when refused
    } cases[] = {
        {"2026-12-13", QDate(2026, 12, 13)},
        {"13/12/2026", QDate(2026, 12, 13)},
        {"3/2/2026", QDate(2026, 2, 3)},
        {" 2026-1-5 ", QDate(2026, 1, 5)},
        {"31/02/2026", QDate()},      // the calendar has no such day
        {"2026-02-30", QDate()},
        {"13/12/26", QDate()},        // the year is typed whole
        {"12-13", QDate()},
        {"2026-12-133", QDate()},
        {"demain matin", QDate()},
        {"01/01/0026", QDate()},      // a year of the records has four real digits
        {"0026-01-01", QDate()},
        {"31/12/1899", QDate()},
        {"2101-01-01", QDate()},
        {"0000-01-01", QDate()},
        {"1900-01-01", QDate(1900, 1, 1)},
        {"31/12/2100", QDate(2100, 12, 31)},
    };
    for (const Case& c : cases) {
        QString problem;
        const auto read = TypedInput::date(c.typed, &problem);
        EXPECT_EQ(read.value_or(QDate()), c.read) << c.typed.toStdString();
        if (!c.read.isValid()) EXPECT_TRUE(problem.startsWith("« ")) << c.typed.toStdString();
    }
    QString problem;
    TypedInput::date("31/02/2026", &problem);
    EXPECT_EQ(problem, "« 31/02/2026 » n'est pas une date du calendrier.");
    TypedInput::date("01/01/0026", &problem);
    EXPECT_EQ(problem, "« 01/01/0026 » : l'année 0026 n'est pas plausible, tapez une année de 1900 à 2100.");
    EXPECT_TRUE(TypedInput::hasDateForm(" 0026-01-01"));
    EXPECT_TRUE(TypedInput::hasDateForm("31/02/2026"));
    EXPECT_FALSE(TypedInput::hasDateForm("2026-12-13 00:00:00"));
}

TEST(TypedInput, ANumberInATextIsWrittenWithAPoint)
{
    EXPECT_EQ(TypedInput::text("4,75"), "4.75");
    EXPECT_EQ(TypedInput::text(" 0,45 "), "0.45");
    EXPECT_EQ(TypedInput::text("4.75"), "4.75");
    for (const char* kept : {"2 m x 2 m", "1,2,3", "Côte 12,5 nord", "A,5", ""})
        EXPECT_EQ(TypedInput::text(kept), kept);
}

// What a field of figures takes, by its kind: a measure, a count, a percent, a whole percent, a
// measure that may be negative; each refusal in French.
TEST(TypedInput, FiguresAreReadByTheRuleOfTheirField)
{
    using F = TypedInput::Figure;
    const F measure{F::Kind::Number}, count{F::Kind::Whole}, percent{F::Kind::Percent}, wholePercent{F::Kind::Percent, false, 0},
        longitude{F::Kind::Number, true};
    struct Case {
        QString typed;
        F rule;
        QString read;     // "" when refused
        QString problem;  // a piece of the French reason when refused
    } cases[] = {
        {"12,5", measure, "12.5", ""},
        {"1 250,5", measure, "1250.5", ""},
        {"85.555", measure, "85.555", ""},
        {"-3", measure, "", "est négatif"},
        {"abc7", measure, "", "n'est pas un nombre"},
        {"1,250.5", measure, "", "n'est pas un nombre"},
        {"12", count, "12", ""},
        {"1 250", count, "1250", ""},
        {"12,5", count, "", "n'est pas un nombre entier"},
        {"-3", count, "", "est négatif"},
        {"85.555", percent, "85.555", ""},
        {"100", percent, "100", ""},
        {"0", percent, "0", ""},
        {"1250.5", percent, "", "dépasse 100"},
        {"100,01", percent, "", "dépasse 100"},
        {"-3", percent, "", "est négatif"},
        {"12,5", wholePercent, "", "n'est pas un nombre entier"},
        {"45", wholePercent, "45", ""},
        {"-72,5", longitude, "-72.5", ""},
        {"-3", F{F::Kind::Percent, true}, "", "est négatif"},  // a percent is never below zero
        {"1234", F{F::Kind::Whole, false, 0, 4}, "1234", ""},  // as wide as the province's field
        {"12 345", F{F::Kind::Whole, false, 0, 4}, "", "a trop de chiffres"},
        {"-12 345,5", F{F::Kind::Number, true, -1, 4}, "", "a trop de chiffres"},
        {"85.555", F{F::Kind::Number, false, 2, 5}, "", "trop de décimales"},
        // A rule naming no width takes what its column keeps: nine digits before the decimals,
        // fifteen in all (twenty 9s were stored as -9223372036854775808, 1.23e+23 as another number).
        {"999 999 999", count, "999999999", ""},
        {"99999999999999999999", count, "", "en garde au plus 9 avant"},
        {"123456789012345678901234", measure, "", "en garde au plus 9 avant"},
        {"-1234567890", longitude, "", "en garde au plus 9 avant"},
        {"123456789,123456", measure, "123456789.123456", ""},
        {"123456789,1234567", measure, "", "au plus 15 en tout"},
        {"0,000000000000001", measure, "0.000000000000001", ""},
    };
    for (const Case& c : cases) {
        QString problem;
        const auto read = TypedInput::figure(c.typed, c.rule, &problem);
        EXPECT_EQ(read ? read->toString() : QString(), c.read) << c.typed.toStdString();
        if (c.read.isEmpty())
            EXPECT_TRUE(problem.startsWith("« " + c.typed + " »") && problem.contains(c.problem))
                << c.typed.toStdString() << ": " << problem.toStdString();
    }
}
