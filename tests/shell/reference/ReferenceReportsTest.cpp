// The keyword and works lists laid out from their built-in layouts, read back from the PDF by an
// outside reader.
#include <QDate>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../rules/RulesFixture.h"
#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportRenderer.h"
#include "shell/reference/ChoiceListEditor.h"
#include "shell/reference/ReferenceReports.h"

namespace {

// Renders the report into a one-report PDF at path, runs pdftotext with -layout writing to
// standard output, and collapses every run of whitespace to one space. The tests can then match
// phrases however the columns were spaced or wrapped. A null report records a failure and returns
// an empty string, so every later contains() check fails as well.
QString pdfText(std::unique_ptr<RenderedReport> report, const QString& path)
{
    EXPECT_NE(report, nullptr);
    if (!report) return {};
    ReportOutput output(path, report->title());
    EXPECT_TRUE(output.add(*report)) << output.error();
    EXPECT_TRUE(output.finish()) << output.error();
    QProcess reader;
    reader.start("pdftotext", {"-layout", path, "-"});
    // The wait is capped at 30 seconds. If the reader has not finished, or could not start, the
    // test goes on with whatever output there is, possibly none, instead of hanging.
    reader.waitForFinished(30000);
    return QString::fromUtf8(reader.readAllStandardOutput()).simplified();
}

} // namespace

TEST(ReferenceReports, KeywordListShowsEachKeywordWithBothTexts)
{
    TestSupport::SqliteDb db;
    RulesFixture f(db.db());
    // Three keywords are added. The ZLONG French text is much longer than its column, so the
    // layout has to carry it over several lines.
    f.exec("INSERT INTO Choix_m_p (MOT_CLE, DESCRIP, ANGLAIS) VALUES ('DEG', 'Dégagement mécanique des tiges', "
           "'Mechanical release'), ('REB', 'Reboisement en plein', 'Planting'), "
           "('ZLONG', 'Débroussaillage manuel des tiges feuillues de faible valeur autour des semis résineux en place', "
           "'Manual brushing')");
    ChoiceListEditor editor(f.catalogue.ADODict_list, f.catalogue.ADODict_list2);
    // The report is built from the list the editor holds, so the load must succeed before list()
    // is dereferenced below.
    ASSERT_EQ(editor.load(408), ChoiceListEditor::Result::Loaded);
    QString error;
    QTemporaryDir dir;
    const QString text = pdfText(ReferenceReports::keywordList(*editor.list(), &error), dir.filePath("mots.pdf"));
    for (const char* expected : {"Liste des textes disponibles", "Mot clé", "Version française", "Version anglaise",
                                 "DEG", "Dégagement mécanique des tiges", "Mechanical release", "REB", "Planting",
                                 "Page 1 de 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text;
    // The report prints today's date in the application's own format, so the expected text comes
    // from Formats::date rather than a literal.
    EXPECT_TRUE(text.contains(Formats::date(QDate::currentDate()))) << text;
    // Order in the extracted text follows order on the page, so this checks that the DEG line is
    // printed above the REB line.
    EXPECT_LT(text.indexOf("DEG"), text.indexOf("REB"));
    // A text longer than its column goes on in the lines below, every word kept.
    EXPECT_TRUE(text.contains(QString::fromUtf8("Débroussaillage manuel des tiges feuillues"))) << text;
    EXPECT_TRUE(text.contains(QString::fromUtf8("autour des semis résineux en place"))) << text;
}

TEST(ReferenceReports, WorksListGroupsTheRatesUnderTheirWork)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        // Work 57 gets a name and code, its existing rate row gets values, a second rate under
        // envelope AI is added, and a French text is stored. The works rows must join all three
        // tables.
        f.exec("UPDATE TRAVAUX SET TRAITEMENT = 'Eclaircie precommerciale', CODE_TRAV = 'EPC' WHERE CODE_INT = '57'");
        f.exec("UPDATE Taux SET TAUX_AR = 1250, BUDGET_AR = 40000 WHERE CODE_INT = '57'");
        f.exec("INSERT INTO Taux (CODE_INT, ENV_BUDGET, TAUX_AR, TAUX_SUBV, TAUX_TECH) VALUES ('57', 'AI', 900, 75, 60)");
        f.exec("INSERT INTO Mem_trav (CODE_INT, FRANCAIS) VALUES ('57', 'Travail de jeunesse')");
        const auto rows = ReferenceReports::worksRows(db);
        // Five works, one of them with two rates.
        EXPECT_EQ(rows->rowCount(), 6);
        const int ai = rows->find("ENV_BUDGET", "AI");
        ASSERT_GE(ai, 0);
        // The AI row exposes TAUX_SUBV as TAUX_AR2 and TAUX_TECH as TAUX_AR3: the 75 and 60
        // inserted above come back under those names.
        EXPECT_EQ(rows->value(ai, "TAUX_AR2").toDouble(), 75);
        EXPECT_EQ(rows->value(ai, "TAUX_AR3").toDouble(), 60);
        // The work's text is repeated on each of its rate rows, here on the second rate and not
        // only the first.
        EXPECT_EQ(rows->value(ai, "FRANCAIS").toString(), "Travail de jeunesse");

        QString error;
        QTemporaryDir dir;
        const QString text = pdfText(ReferenceReports::worksList(db, &error), dir.filePath("travaux.pdf"));
        for (const char* expected : {"Liste des travaux et budgets", "Code.act", "Code trav.", "Taux (1)", "Taux (3)",
                                     "Env.Budg", "Eclaircie precommerciale", "EPC", "Travail de jeunesse", "1250", "40000",
                                     "75", "AI", "Page 1 de 1"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text;
        // The work heading comes once, its two rate lines under it.
        EXPECT_EQ(text.count("Eclaircie precommerciale"), 1);
    });
}
