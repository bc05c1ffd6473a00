/*
 * Checks what PageCatalogue::choose returns for each page code: the template file name, the SQL
 * statements of the main and second pipelines read through statement(), the owners-list flag, the
 * companion pipelines and the numbering column of the main pipeline. A table of cases drives the
 * first test, and a negative code is the only input expected to be ignored. The second test covers
 * code 1000, whose choice carries eleven companion tables, and how companion pipeline names are
 * formed from an index.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "reports/PageCatalogue.h"

using PageCatalogue::statement;

TEST(PageCatalogue, CodesNameTheirTemplateAndWorkTables)
{
    // One expected choice; an empty templateName means the code names no template.
    struct Case {
        int code;
        const char* templateName;
        const char* main;    // statement of the main pipeline, "" when none
        const char* second;  // statement of the second pipeline, "" when none
    };
    const char* pres1 = "SELECT * FROM Paf_pres1 WHERE RGUID = :guid ORDER BY ID";
    const char* pres2 = "SELECT * FROM Paf_pres2 WHERE RGUID = :guid ORDER BY ID";
    const char* exec1 = "SELECT * FROM Paf_exec WHERE RGUID = :guid ORDER BY ID";
    const char* exec2 = "SELECT * FROM Paf_exec2 WHERE RGUID = :guid ORDER BY ID";
    // The first eight codes expect both pipelines set, and the rest expect at most a main
    // statement.
    const Case cases[] = {
        {30, "Pres_1a.rtm", pres1, pres2},
        {31, "Pres_1b.rtm", pres1, pres2},
        {32, "Pres_1c.rtm", pres1, pres2},
        {33, "Exec_1a.rtm", exec1, exec2},
        {35, "Exec_1c.rtm", exec1, exec2},
        {36, "Exec_1a.rtm", exec1, exec2},
        {37, "Exec_1b.rtm", exec1, exec2},
        {38, "Exec_1c.rtm", exec1, exec2},
        {1001, "paf_1.rtm", "SELECT * FROM Paf_prod WHERE RGUID = :guid", ""},
        {1002, "paf_2.rtm", "SELECT * FROM Paf_prop WHERE RGUID = :guid", ""},
        {1203, "paf_3c.rtm", "SELECT * FROM Paf_text WHERE RGUID = :guid", ""},
        {1004, "paf_4.rtm", "SELECT * FROM Paf_peup WHERE RGUID = :guid ORDER BY ID", ""},
        {1105, "paf_5b.rtm", "SELECT * FROM Paf_trav WHERE RGUID = :guid ORDER BY ID", ""},
        {1306, "paf_6d.rtm", "SELECT * FROM Paf_text WHERE RGUID = :guid", ""},
        {1407, "paf_7e.rtm", "SELECT * FROM Paf_text WHERE RGUID = :guid", ""},
        {1008, "paf_8.rtm", "SELECT * FROM Paf_ann WHERE RGUID = :guid ORDER BY ID", ""},
        {1011, "paf_11.rtm", "SELECT * FROM Paf_ann WHERE RGUID = :guid ORDER BY ID", ""},
        {1511, "paf_11f.rtm", "SELECT * FROM Paf_ann WHERE RGUID = :guid ORDER BY ID", ""},
        {9001, "paf_t.rtm", "SELECT * FROM Paf_prod WHERE RGUID = :guid", ""},
        {9305, "paf_t_d.rtm", "SELECT * FROM Paf_trav WHERE RGUID = :guid ORDER BY ID", ""},
        {1999, "enr_prop.rtm", "SELECT * FROM Paf_prop WHERE RGUID = :guid", ""},
        // Codes that name no template, or no table.
        {100, "", "", ""},
        {1601, "", "SELECT * FROM Paf_prod WHERE RGUID = :guid", ""},
        {9601, "", "SELECT * FROM Paf_prod WHERE RGUID = :guid", ""},
        {1012, "paf_12.rtm", "", ""},
        {29, "", "", ""},
        {0, "", "", ""},
    };
    for (const Case& c : cases) {
        const PageCatalogue::PageChoice choice = PageCatalogue::choose(c.code);
        EXPECT_FALSE(choice.ignored) << c.code;
        EXPECT_EQ(choice.templateName, QString(c.templateName)) << c.code;
        // An unset pipeline is compared as an empty QString, so "" in the table means isSet() was
        // false, not an empty statement.
        EXPECT_EQ(choice.main.isSet() ? statement(choice.main) : QString(), QString(c.main)) << c.code;
        EXPECT_EQ(choice.second.isSet() ? statement(choice.second) : QString(), QString(c.second)) << c.code;
        // Only code 1999 expects ownersList to be true, and every other code, the unknown ones
        // included, must leave it false.
        EXPECT_EQ(choice.ownersList, c.code == 1999) << c.code;
        EXPECT_TRUE(choice.companions.isEmpty()) << c.code;
        // The plan's list pages print each property's rows together, by stand number.
        const bool listPage = QString(c.main).contains("ORDER BY ID") && c.code > 100;
        EXPECT_EQ(choice.main.numberedByProperty, listPage ? "NO_PEUP" : "") << c.code;
    }
    // Every code in the table, 0 and 100 included, must be taken, and only the negative code is
    // ignored.
    EXPECT_TRUE(PageCatalogue::choose(-1).ignored);
}

TEST(PageCatalogue, WholePlanCodeOpensTheElevenCompanions)
{
    const PageCatalogue::PageChoice choice = PageCatalogue::choose(1000);
    EXPECT_EQ(choice.templateName, "paf_0.rtm");
    EXPECT_EQ(statement(choice.main), "SELECT * FROM Paf_prod WHERE RGUID = :guid");
    // ASSERT rather than EXPECT, so that the indexing loop below never reads past a list of the
    // wrong size.
    ASSERT_EQ(choice.companions.size(), 11);
    const char* expected[] = {"Paf_prod", "Paf_prop", "Paf_text", "Paf_peup", "Paf_trav", "Paf_text",
                              "Paf_text", "Paf_ann", "Paf_ann", "Paf_ann", "Paf_ann"};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(choice.companions[i].table, QString(expected[i])) << i;
    EXPECT_EQ(choice.companions[3].order, "NO_PEUP");
    EXPECT_EQ(choice.companions[10].order, "NO_PEUP,ID");
    // The suffix is not simply index + 1: index 9 gives "_c_10", but index 10 gives "_c_101".
    EXPECT_EQ(PageCatalogue::companionPipelineName(0), "DBPipeline_c_1");
    EXPECT_EQ(PageCatalogue::companionPipelineName(9), "DBPipeline_c_10");
    EXPECT_EQ(PageCatalogue::companionPipelineName(10), "DBPipeline_c_101");
}
