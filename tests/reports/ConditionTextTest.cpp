// Condition texts of the dialogs: values leave the text and are bound; the state clause of the
// works conditions is replaced whatever its form; the dialog's quoted lists read as whole items.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "reports/CatalogueRequest.h"
#include "reports/ConditionText.h"

namespace {

// Each case pairs a condition with the text and values bind returns. Quoted strings become
// placeholders, with trailing spaces dropped and doubled single quotes undoubled. After LIKE, *
// and ? turn into % and _, but after = they stay as written. Dates between # come back as
// year-month-day, and bracketed names become double-quoted names that bind nothing.
TEST(ConditionText, ValuesAreBoundAndNamesQuoted)
{
    // bind needs a database handle, and this test gives it a SQLite one.
    TestSupport::SqliteDb sqlite;
    struct Case {
        const char* condition;
        const char* text;
        QVariantList values;
    };
    // The last case shows that an empty quoted string still binds a value of its own instead of
    // being dropped.
    const Case cases[] = {
        {"P.NOM = \"L'Heureux   \" AND P.X = 'D''Amour'", "P.NOM = ? AND P.X = ?", {"L'Heureux", "D'Amour"}},
        {"NOM LIKE \"Trem*?\"", "NOM LIKE ?", {"Trem%_"}},
        {"NOM = \"a*\"", "NOM = ?", {"a*"}},
        {"DATE_NAIS > #12/31/1950# AND D < #2001-02-03#", "DATE_NAIS > ? AND D < ?", {"1950-12-31", "2001-02-03"}},
        {"A.NO_ACT = [Action].NO_ACT", "A.NO_ACT = \"Action\".NO_ACT", {}},
        {"X IN (\"\",\"PS\")", "X IN (?,?)", {"", "PS"}},
    };
    for (const Case& c : cases) {
        // Bound holds the rewritten text and the values in placeholder order, so both are compared
        // case by case.
        const ConditionText::Bound b = ConditionText::bind(c.condition, sqlite.db());
        EXPECT_EQ(b.text, c.text) << c.condition;
        EXPECT_EQ(b.values, c.values) << c.condition;
    }
    // An unclosed double quote, a # pair that holds no date and an unclosed bracket each make bind
    // throw DatasetError rather than return a partial text.
    for (const char* bad : {"NOM = \"ouvert", "D = #pas une date#", "[Action"})
        EXPECT_THROW(ConditionText::bind(bad, sqlite.db()), DatasetError) << bad;
}

// The expected texts show the rules. The first Etat clause is cut, along with every clause after
// it, and the given clause takes its place. An Etat inside a quoted value is ignored. A condition
// without one gets " AND " and the clause appended, and an empty condition gets the clause alone.
TEST(ConditionText, StateClauseReplacedWhateverItsForm)
{
    const QString clause = "T.Etat in (\"EX\")";
    struct Case {
        const char* condition;
        const char* expected;
    };
    const Case cases[] = {
        {" T.Code_int in (\"A  \",\"\") AND Etat in (\"PS\",\"PE\",\"\") AND R.Executant in (\"X\",\"\") ",
         " T.Code_int in (\"A  \",\"\") AND T.Etat in (\"EX\")"},
        {" T.Code_int in (\"A  \",\"\") AND Etat <> \"--\" ", " T.Code_int in (\"A  \",\"\") AND T.Etat in (\"EX\")"},
        {" T.Code_int in (\"A  \",\"\") AND Etat =\"99\" ", " T.Code_int in (\"A  \",\"\") AND T.Etat in (\"EX\")"},
        {" T.Code_int in (\"Etat in\",\"\") AND T.Etat in (\"PS\")", " T.Code_int in (\"Etat in\",\"\") AND T.Etat in (\"EX\")"},
        {" T.Code_int in (\"A  \",\"\") ", " T.Code_int in (\"A  \",\"\")  AND T.Etat in (\"EX\")"},
        {"", " T.Etat in (\"EX\")"},
    };
    // Streaming the condition names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(ConditionText::replaceStateClause(c.condition, clause), c.expected) << c.condition;
}

// The expected texts show the rules. Each Program clause goes with its leading AND, and the match
// ignores case and a table prefix. A ")" inside a quoted item does not end the list, text inside a
// value is never taken for a clause, and a condition without one comes back unchanged, trailing
// spaces included.
TEST(ConditionText, ProgrammeClausesLeaveTheConditionOfLinesWithoutProgramme)
{
    struct Case {
        const char* condition;
        const char* expected;
    };
    const Case cases[] = {
        // as the works dialog writes it with PS and a programme: the clause twice
        {" T.Code_int in (\"A  \",\"\") AND Program in (\"2024  \",\"\") AND Etat in (\"PS\",\"\") AND Program in "
         "(\"2024  \",\"\") ",
         " T.Code_int in (\"A  \",\"\") AND Etat in (\"PS\",\"\") "},
        {" Etat in (\"PF\",\"\") and T.program IN (\"a)b\",\"\")", " Etat in (\"PF\",\"\")"},
        {" Nom_prod = \" AND Program in (\" ", " Nom_prod = \" AND Program in (\" "}, // inside a value
        {" T.Code_int in (\"A  \",\"\") ", " T.Code_int in (\"A  \",\"\") "},
    };
    for (const Case& c : cases) EXPECT_EQ(ConditionText::withoutProgrammeClauses(c.condition), c.expected) << c.condition;
}

// quotedItems keeps empty items and adds none for the trailing comma. hasItem compares whole
// items, so neither a prefix such as "AB" nor the empty string matches "ABC".
TEST(ConditionText, DialogListsReadAsWholeItems)
{
    EXPECT_EQ(ConditionText::quotedItems("\"ABC\",\"\",\"PS\","), (QStringList{"ABC", "", "PS"}));
    EXPECT_TRUE(ConditionText::hasItem("\"ABC\",", "ABC"));
    EXPECT_FALSE(ConditionText::hasItem("\"ABC\",", "AB"));
    EXPECT_FALSE(ConditionText::hasItem("\"ABC\",", ""));
    // Items of 6 characters; a stray character does not make one more.
    EXPECT_EQ(CatalogueArgs::worksCodes("\"AB \",\"CD \",x"), (QStringList{"AB ", "CD "}));
    // The same item read with 1 as third argument yields its works part, and read with 2 it yields
    // an empty activity.
    EXPECT_EQ(CatalogueArgs::title("\"EC01ECL-CO\",", 0, 1, 15).works, "ECL-CO");
    EXPECT_TRUE(CatalogueArgs::title("\"EC01ECL-CO\",", 0, 2, 15).activity.isEmpty());
}

} // namespace
