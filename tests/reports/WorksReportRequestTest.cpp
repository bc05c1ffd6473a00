// The works report dialog's choices give the catalogue exactly the request texts the catalogue
// reads: state clauses by kind, the executant clause, fixed-width titles, quotes inside items.
#include <gtest/gtest.h>

#include "reports/ConditionText.h"
#include "reports/WorksReportRequest.h"

namespace {

// Every case starts from one work, whose code EC1 is the item that the T.Code_int clause in Works
// quotes.
WorksReportChoices choices(int kind, const QStringList& states = {})
{
    WorksReportChoices c;
    c.kind = kind;
    c.states = states;
    c.works = {{"EC1", "EC01", "ECL-COM"}};
    return c;
}

// Every list in the expected texts ends with an empty quoted item after the chosen ones.
const QString Works = QStringLiteral(" T.Code_int in (\"EC1\",\"\") ");

TEST(WorksReportRequest, ConditionByKindAndChoices)
{
    auto withExecutants = [](WorksReportChoices c) {
        c.executants = QStringList{"Coopérative forestière du Sud inc."};
        return c;
    };
    auto withEverything = [](WorksReportChoices c) {
        c.tenures = QStringList{"PRIVÉE"};
        c.envelopes = QStringList{"ENVELOPPE-2024-A"};
        c.sectors = QStringList{"01 Nord"};
        c.programmes = QStringList{"PROG01X"};
        return c;
    };
    struct Case {
        const char* name;
        WorksReportChoices choices;
        QString code, condition, states;
    };
    // Each case gives the choices and the expected report code, condition and state list. The
    // executant is cut to 20 characters ("Coopérative forestiè"). The tenure is cut to 3, the
    // envelope to 10, the sector to 2 and the programme to 6. Kind 7 drops the works clause, and
    // kind 3 yields no report code.
    const QList<Case> cases{
        {"kind 6 forces EX", choices(6, {"PS - TRAVAUX PRESCRITS"}), "RT6", Works + " AND Etat in (\"EX\",\"\") ",
         "\"EX\","},
        {"kind 12 has no state clause", choices(12, {"PE - X"}), "RT9", Works + " AND Program in (\"\") ", ""},
        {"PS with PE: no executant clause", withExecutants(choices(1, {"PS - A", "PE - B"})), "RT1",
         Works + " AND Etat in (\"PS\",\"PE\",\"\") ", "\"PS\",\"PE\","},
        {"PE: executants by 20 characters", withExecutants(choices(4, {"PE - B"})), "RT4",
         Works + " AND Etat in (\"PE\",\"\")  AND R.Executant in (\"Coopérative forestiè\",\"\") ", "\"PE\","},
        {"kind 0 without states is PG", choices(0), "PRG",
         Works + " AND Program in (\"\")  AND Etat in (\"PG\",\"\") ", "\"PG\","},
        {"since the beginning", choices(2, {"99 - TOUT"}), "RT2", Works + " AND Etat <> \"--\" ", "\"99\","},
        {"widths of every list, programme clause for PG", withEverything(choices(9)), "RT7",
         Works + " AND Tenure in (\"PRI\",\"\")  AND T.Env_budget in (\"ENVELOPPE-\",\"\")  AND Secteur in "
                 "(\"01\",\"\")  AND Program in (\"PROG01\",\"\")  AND Etat in (\"PG\",\"\") ",
         "\"PG\","},
        {"plants by type: sectors and tenures only", withEverything(choices(7, {"PS - A"})), "RP1",
         "  AND Secteur in (\"01\",\"\")  AND Tenure in (\"PRI\",\"\")", "\"PS\","},
        {"a kind that starts nothing", choices(3), "", Works, ""},
    };
    for (const Case& c : cases) {
        // No year callback is passed, since no case here chooses the XX state.
        const CatalogueRequest r = WorksReportRequest::build(c.choices, {});
        EXPECT_EQ(r.Choix_rap, c.code) << c.name;
        EXPECT_EQ(r.Mrequete, c.condition) << c.name;
        EXPECT_EQ(r.Metat, c.states) << c.name;
    }
}

TEST(WorksReportRequest, PastYearIsAskedOnlyForXXAndCancelKeeps99)
{
    int asked = 0;
    // Each answer builds a callback that counts its calls in asked and returns the given year.
    auto answer = [&](QString year) {
        return [&asked, year] {
            ++asked;
            return year;
        };
    };
    EXPECT_EQ(WorksReportRequest::build(choices(1, {"XX - X"}), answer("23")).Mrequete,
              Works + " AND Etat =\"23\" ");
    // An empty answer falls back to "99".
    EXPECT_EQ(WorksReportRequest::build(choices(1, {"XX - X"}), answer("")).Mrequete, Works + " AND Etat =\"99\" ");
    // A quote typed in the answer stays inside the value.
    const auto quoted = WorksReportRequest::build(choices(1, {"XX - X"}), answer("2\" OR 1=1")).Mrequete;
    // quotedItems parses the value back as one item, embedded quote and all.
    EXPECT_EQ(ConditionText::quotedItems(quoted.mid(quoted.indexOf("Etat =") + 6)).value(0), "2\" OR 1=1");
    WorksReportRequest::build(choices(1, {"PE - X"}), answer("23"));
    // Three builds chose XX and one chose PE, so only the three XX builds asked.
    EXPECT_EQ(asked, 3);
}

TEST(WorksReportRequest, WorksAndTitlesKeepTheirPositionsInPickOrder)
{
    WorksReportChoices c = choices(1);
    c.works.clear();
    // The first work has the two-letter activity "EC"; the other fifteen have longer activities
    // such as "A1LONGER".
    for (int i = 0; i < 16; ++i)
        c.works.append({QString("W%1").arg(i, 2, 10, QChar('0')), i == 0 ? "EC" : QString("A%1LONGER").arg(i),
                        QString("TR%1").arg(i)});
    c.works.append({"P1", "PL01", "PLANTATION"});
    const CatalogueRequest r = WorksReportRequest::build(c, {});
    // Each item is 13 characters: two quotes, a comma, 4 activity characters and 6 title
    // characters, e.g. "\"EC  TR0   \",".
    EXPECT_EQ(r.Mtitre.size(), 17 * 13) << "every title item is 13 characters";
    // With 15 titles to a group, as these three calls show, (0,1) is the first item, (1,1) the
    // sixteenth and (1,2) the seventeenth.
    const auto first = CatalogueArgs::title(r.Mtitre, 0, 1, 15);
    EXPECT_EQ(first.activity, "EC  ");
    EXPECT_EQ(first.works, "TR0   ");
    const auto sixteenth = CatalogueArgs::title(r.Mtitre, 1, 1, 15);
    // "A15LONGER" is cut to its first 4 characters, while "EC" is padded with spaces to 4.
    EXPECT_EQ(sixteenth.activity, "A15L");
    EXPECT_EQ(sixteenth.works, "TR15  ");
    EXPECT_EQ(CatalogueArgs::title(r.Mtitre, 1, 2, 15).works, "PLANTA");
    const QStringList codes = CatalogueArgs::worksCodes(r.Mtravaux);
    ASSERT_EQ(codes.size(), 17);
    EXPECT_EQ(codes[15], "W15");
    // Codes keep a fixed width: "P1" comes back padded to 3 characters, like "W15".
    EXPECT_EQ(codes[16], "P1 ");
}

TEST(WorksReportRequest, QuoteInsideAnItemStaysOneValue)
{
    WorksReportChoices c = choices(1);
    c.envelopes = QStringList{"Lot \"B\""};
    const CatalogueRequest r = WorksReportRequest::build(c, {});
    EXPECT_EQ(ConditionText::quotedItems(r.Menv_b), QStringList({"Lot \"B\""}));
    // Binding the condition with an envelope holding quotes does not throw, even on a default
    // QSqlDatabase.
    EXPECT_NO_THROW(ConditionText::bind(r.Mrequete, QSqlDatabase()));
}

TEST(WorksReportRequest, OrderArchiveTemplateAndExecutantList)
{
    WorksReportChoices c = choices(5);
    c.order = 3;
    c.archive = true;
    c.otherTemplate = "/data/RTM/autre.rtm";
    const CatalogueRequest r = WorksReportRequest::build(c, {});
    EXPECT_EQ(r.Mordre, "3");
    EXPECT_TRUE(r.Ok_archive);
    EXPECT_EQ(r.Autre_rtm, "/data/RTM/autre.rtm");
    // With no order chosen, Mordre is "-1".
    EXPECT_EQ(WorksReportRequest::build(choices(1), {}).Mordre, "-1");

    EXPECT_TRUE(WorksReportRequest::showsExecutants(1, {"PE - B"}));
    // Kind 4 shows executants for PE alone (see the case list above), but not once PS is chosen
    // with it.
    EXPECT_FALSE(WorksReportRequest::showsExecutants(4, {"PE - B", "PS - A"}));
    EXPECT_FALSE(WorksReportRequest::showsExecutants(2, {"PE - B"}));
}

} // namespace
