// The conversion tables of the forest exchange files and the small rules beside them, as tables.
#include <QDate>
#include <gtest/gtest.h>

#include "billing/ForestConversions.h"

namespace FC = ForestConversions;

namespace {

using T = DbfField::Kind;
using K = FieldKind;

// One row of the table-driven test: the conversion table to look in, the kind of the target field
// and of the source column, the value, and the Exp_code flag, then the expected outcome. `write`
// says whether the table has a rule for the pair, `ok` whether the value converted, and `expected`
// is only checked when both hold.
struct Case {
    const char* what;
    const QVector<FC::Entry>& table;
    T target;
    K source;
    QVariant value;
    bool expCode;
    bool write;
    bool ok;
    QVariant expected;
};

} // namespace

// Each case goes through `convert` alone, with no database. The rows pin the shared rules: 0
// becomes -99 and an empty value becomes 0. Rounding into a small integer goes half to even, so
// 2.5 gives 2 while 3.5 gives 4. A decimal comma fails, and a pair the table lacks yields `write`
// false whatever the value.
TEST(ForestConversions, EveryPairOfTheThreeTables)
{
    const auto& pre = FC::prescriptionTable();
    const auto& sp = FC::speciesTable();
    const auto& rap = FC::reportTable();
    // A null QVariant, used both as the empty input and as the expected value of cases whose
    // result is not compared.
    const QVariant none;
    const Case cases[] = {
        // foretpre
        {"decimal 0 into a small integer", pre, T::SmallInteger, K::Real, 0.0, false, true, true, -99},
        {"empty decimal into a small integer", pre, T::SmallInteger, K::Real, none, false, true, true, 0},
        {"2.5 into a small integer, half to even", pre, T::SmallInteger, K::Real, 2.5, false, true, true, 2},
        {"3.5 into a small integer", pre, T::SmallInteger, K::Integer, 3.5, false, true, true, 4},
        {"the text 0 into a small integer", pre, T::SmallInteger, K::WideText, "0", false, true, true, -99},
        {"an empty text into a small integer", pre, T::SmallInteger, K::WideText, "", false, true, true, 0},
        {"a text number into a small integer", pre, T::SmallInteger, K::WideText, " 12 ", false, true, true, 12},
        {"a text that is no whole number", pre, T::SmallInteger, K::WideText, "12.5", false, true, false, none},
        {"integer 0", pre, T::Integer, K::Integer, 0, false, true, true, -99},
        {"integer", pre, T::Integer, K::Integer, 7, false, true, true, 7},
        {"the text 0 into an integer", pre, T::Integer, K::WideText, "0", false, true, true, -99},
        {"decimal into an integer: not in the table", pre, T::Integer, K::Real, 2.0, false, false, true, none},
        {"decimal 0 into a decimal", pre, T::Real, K::Real, 0.0, false, true, true, -99.0},
        {"decimal into a decimal", pre, T::Real, K::Real, 1.25, false, true, true, 1.25},
        {"the text 0 into a decimal", pre, T::Real, K::WideText, "0", false, true, true, -99.0},
        {"an empty text into a decimal", pre, T::Real, K::WideText, "", false, true, true, 0},
        {"a text decimal", pre, T::Real, K::WideText, "2.75", false, true, true, 2.75},
        {"a decimal comma does not convert", pre, T::Real, K::WideText, "2,75", false, true, false, none},
        {"a text copied whole", pre, T::Text, K::WideText, "FE: Feuillus", false, true, true, "FE: Feuillus"},
        {"with Exp_code, the code", pre, T::Text, K::WideText, "FE: Feuillus", true, true, true, "FE"},
        {"with Exp_code, a text without colon whole", pre, T::Text, K::WideText, "Feuillus", true, true, true, "Feuillus"},
        {"a decimal as text", pre, T::Text, K::Real, 2.5, false, true, true, "2.5"},
        {"a date into a text: not in the table", pre, T::Text, K::Date, QDate(2023, 6, 13), false, false, true, none},
        {"anything into a date: not in the table", pre, T::Date, K::Date, QDate(2023, 6, 13), false, false, true, none},
        {"a yes/no column: not in the table", pre, T::Text, K::Boolean, true, false, false, true, none},
        // volstpre
        {"species decimal 0", sp, T::SmallInteger, K::Real, 0.0, false, true, true, -99},
        {"species decimal rounded", sp, T::SmallInteger, K::Real, 12.5, false, true, true, 12},
        {"species integer into a small integer: not in the table", sp, T::SmallInteger, K::Integer, 3, false, false, true, none},
        {"species integer into a decimal", sp, T::Real, K::Integer, 3, false, true, true, 3.0},
        {"species wide text: not in the table", sp, T::Text, K::WideText, "EPN", false, false, true, none},
        {"species text", sp, T::Text, K::Text, "EPN", false, true, true, "EPN"},
        // foretrap
        {"report text 0 into a small integer", rap, T::SmallInteger, K::WideText, "0", false, true, true, -99},
        {"report text kept for the field", rap, T::SmallInteger, K::WideText, "12", false, true, true, "12"},
        {"report text into an integer", rap, T::Integer, K::WideText, "7", false, true, true, 7},
        {"report decimal into an integer", rap, T::Integer, K::Real, 2.5, false, true, true, 2},
        {"report text 0 into a decimal", rap, T::Real, K::Text, "0", false, true, true, -99},
        {"report date as text", rap, T::Text, K::Date, QDate(2023, 6, 13), false, true, true, "2023-06-13"},
        {"report date into a decimal: not in the table", rap, T::Real, K::Date, QDate(2023, 6, 13), false, false, true, none},
    };
    // The references in Case point at the tables bound above, which live for the whole test body,
    // so every row can hold them.
    for (const Case& c : cases) {
        const FC::Value v = FC::convert(c.table, c.target, c.source, c.value, c.expCode);
        EXPECT_EQ(v.write, c.write) << c.what;
        EXPECT_EQ(v.ok, c.ok) << c.what;
        if (v.write && v.ok) {
            // Compared through their text, so an integer -99 and a double -99 count as equal; only
            // text against non-text is told apart by the next check.
            EXPECT_EQ(v.value.toString(), c.expected.toString()) << c.what;
            // This is what separates "report text kept for the field", whose result must stay the
            // string "12", from cases that turn text into a number.
            EXPECT_EQ(v.value.type() == QVariant::String, c.expected.type() == QVariant::String) << c.what;
        }
    }
}

// The helper rules beside the tables, each run over inputs with no database.
TEST(ForestConversions, SmallRules)
{
    // Exp_code and the yes/no columns: whatever the validation database stored.
    for (const QVariant& yes : {QVariant("1"), QVariant("-1"), QVariant("T"), QVariant("O"), QVariant("oui"), QVariant(true), QVariant(1)})
        EXPECT_TRUE(FC::isYes(yes)) << yes.toString().toStdString();
    // Empty text, a null value, "0", "N", false and 0 all count as no, while "1", "-1", "T", "O",
    // "oui", true and 1 count as yes.
    for (const QVariant& no : {QVariant("0"), QVariant("N"), QVariant(""), QVariant(), QVariant(false), QVariant(0)})
        EXPECT_FALSE(FC::isYes(no)) << no.toString().toStdString();

    struct Percent {
        QVariant ha, res, expected;
    };
    // The expectations fit the removed share of the area rounded half to even: 10 ha with 8.75
    // left gives 12.5, written 12; with 7.5 left it gives 25. No residue counts as nothing left
    // (100), all left gives -99, and a zero or null area gives null.
    for (const Percent& p : {Percent{10, 10, -99}, Percent{10, 8.75, 12}, Percent{10, 7.5, 25}, Percent{12.5, QVariant(), 100},
                             Percent{0, 5, QVariant()}, Percent{QVariant(), QVariant(), QVariant()}})
        EXPECT_EQ(FC::removalPercent(p.ha, p.res).toString(), p.expected.toString())
            << p.ha.toString().toStdString() << "/" << p.res.toString().toStdString();

    struct Zone {
        const char* zone;
        const char* expected;
    };
    // Matching is exact and case-sensitive. "Blanche", "B : Blanc" and "B:Blanche" give B, but
    // "V:Vert" and a leading space give nothing. Lower-case forms also give an empty zoning.
    for (const Zone& z : {Zone{"Blanche", "B"}, Zone{"B : Blanc", "B"}, Zone{"B:Blanche", "B"}, Zone{"blanche", ""},
                          Zone{"B : blanche", ""}, Zone{"V : Vert", "V"}, Zone{"Verte", "V"}, Zone{"V:Vert", ""},
                          Zone{" Verte", ""}, Zone{"", ""}})
        EXPECT_EQ(FC::zoning(z.zone), z.expected) << z.zone;

    struct Permit {
        const char* nom;
        const char* expected;
    };
    // Only the digits inside the first parentheses count, so a second group such as "(99)" is
    // ignored. A name without a complete "( … )" pair gives an empty permit. The names go through
    // fromUtf8 so that accented letters survive.
    for (const Permit& p : {Permit{"Jean Tremblay (1234)", "1234"}, Permit{"Jean Tremblay (1234) ing.f. (99)", "1234"},
                            Permit{"Lucie Bérubé", ""}, Permit{"Lucie ) Bérubé (", ""}, Permit{"(", ""}})
        EXPECT_EQ(FC::permit(QString::fromUtf8(p.nom)), p.expected) << p.nom;
}
