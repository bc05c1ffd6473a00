// The works reports at the figures of a large agency, printed to PDF and read back: every total of
// seven digits is printed whole, equals what the database or the report's rows make, and no two
// texts of a page are printed over one another.
#include <QFile>
#include <QSqlQuery>
#include <algorithm>

#include "CatalogueFixture.h"
#include "PdfWords.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "reports/LotLists.h"

using namespace CatalogueFixture;

namespace {

bool anyPagePrintsWhole(const QVector<QVector<TestSupport::PdfWord>>& pages, const QString& text)
{
    return std::any_of(pages.cbegin(), pages.cend(),
                       [&](const QVector<TestSupport::PdfWord>& page) { return TestSupport::printsWhole(page, text); });
}

QString allText(const QVector<QVector<TestSupport::PdfWord>>& pages)
{
    QStringList words;
    for (const auto& page : pages)
        for (const auto& w : page) words << w.text;
    return words.join(' ');
}

class CatalogueFigures : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        if (IsSkipped()) return;
        // Two prescribed lines of 7 412.5315 ha, printed and used to the thousandth as 7 412.532 ha:
        // x 200 $ = 1 482 506.40 $ (not 1 482 506.30 $ beside 7 412.532 ha), and 3 000.25 ha x 250 $ =
        // 750 062.50 $: the list's total is 2 232 568.90 $.
        execSql(db, "UPDATE Taux SET TAUX_AR = 200 WHERE CODE_INT = 'EC1' AND ENV_BUDGET = 'ENV1'");
        insert(db, "Taux", {{"CODE_INT", "PL1"}, {"ENV_BUDGET", "ENV2"}, {"TAUX_AR", 250.0}, {"BUDGET_AR", 9000000.0}});
        execSql(db, "UPDATE Banque_t SET SUPERF_P = :s, S_PROGRAM = :s WHERE NO_PRESC = :p",
                {{"s", 7412.5315}, {"p", Presc1}});
        execSql(db, "UPDATE Banque_t SET SUPERF_P = :s, S_PROGRAM = :s WHERE NO_PRESC = :p",
                {{"s", 3000.25}, {"p", Presc2}});
    }

    // The request archived as PDF, read back word by word.
    QVector<QVector<TestSupport::PdfWord>> printed(CatalogueRequest request)
    {
        request.Ok_archive = true;
        Messages::Recorder messages;
        RecordingScreens screens;
        const ReportCatalogue catalogue(settings());
        EXPECT_EQ(catalogue.run(request, screens, nullptr), ReportCatalogue::Outcome::Archived)
            << messages.shown.join('\n').toStdString();
        return TestSupport::pdfWords(catalogue.archivePath());
    }

    // The words of the report's pages printed over one another or run into its captions.
    QStringList faults(const QVector<QVector<TestSupport::PdfWord>>& pages, const QString& code) const
    {
        const QString templateName = CatalogueCodes::lookup(code).templateName;
        return TestSupport::printFaults(pages, TestSupport::templateCaptions(roots.dataRoot() + "/RTM/" + templateName +
                                                                             ".rtm"));
    }
};

TEST_P(CatalogueFigures, TheWorksFollowUpPrintsItsMillionsWholeAndAsTheDatabaseHasThem)
{
    const QString database = QStringLiteral("2 232 568.90 $");
    for (const char* code : {"RT1", "RT6"}) {
        SCOPED_TRACE(code);
        const CatalogueRequest request = works(code, "\"PS\",");
        // What the list adds up: its rows' areas and amounts of every works column.
        const CatalogueAnswer answer = prepare(request);
        ASSERT_TRUE(answer.ok()) << answer.error;
        double area = 0, amount = 0;
        for (int r = 0; r < answer.rows->rowCount(); ++r)
            for (int c = 1; c <= 15; ++c) {
                area += answer.rows->value(r, QString("Sup_trav%1").arg(c)).toDouble();
                amount += answer.rows->value(r, QString("Mont_tra%1").arg(c)).toDouble();
            }
        // The follow-up lists each line once: its total is the database's.
        if (QString(code) == "RT1") EXPECT_EQ(Formats::currency(amount), database);

        const auto pages = printed(request);
        ASSERT_FALSE(pages.isEmpty());
        // The rows' amounts, each column's total and the list's.
        for (const QString& figure : {QStringLiteral("7 412.532"), QStringLiteral("1 482 506.40 $"),
                                      QStringLiteral("750 062.50 $"), Formats::currency(amount),
                                      Formats::quantity(Decimal::fromDouble(area).roundedHalfEven(3))})
            EXPECT_TRUE(anyPagePrintsWhole(pages, figure)) << figure.toStdString() << "\n" << allText(pages).toStdString();
        const QStringList over = faults(pages, code);
        EXPECT_TRUE(over.isEmpty()) << over.join('\n').toStdString();
    }
}

TEST_P(CatalogueFigures, TheSummariesPrintTheirMillionsWholeUnderTheirOwnNames)
{
    // The programmed works the database holds: 7 412.532 + 3 000.25 ha worth 2 232 568.90 $.
    const QString area = QStringLiteral("10 412.782");
    const double amount = 2232568.90;
    struct Case {
        const char* code;
        const char* heading;
        const char* allRows;
    };
    for (const Case& c : {Case{"RT4", "COMPTE RENDU PAR ACTIVITÉ", "-Toutes les municipalités"},
                          Case{"RT8", "SOMMAIRE PAR TECHNICIEN", "-Tous les techniciens"}}) {
        SCOPED_TRACE(c.code);
        CatalogueRequest request = works(c.code, "\"PS\",");
        request.Mprog = "\"PROG1\",";
        const CatalogueAnswer answer = prepare(request);
        ASSERT_TRUE(answer.ok()) << answer.error;
        // Each activity's all-rows line adds up its named lines: the rows hold every sum twice.
        double rows = 0;
        for (int r = 0; r < answer.rows->rowCount(); ++r) rows += answer.rows->value(r, "MONT_PROG").toDouble();
        ASSERT_EQ(Formats::currency(rows), Formats::currency(2 * amount));

        const auto pages = printed(request);
        ASSERT_FALSE(pages.isEmpty());
        const QString all = allText(pages);
        for (const auto& page : pages) EXPECT_TRUE(TestSupport::printsWhole(page, c.heading)) << all.toStdString();
        EXPECT_TRUE(anyPagePrintsWhole(pages, c.allRows)) << all.toStdString();
        // The list's totals are the database's, once.
        const auto& last = pages.last();
        const auto total = std::find_if(last.cbegin(), last.cend(), [](const auto& w) { return w.text == "Total"; });
        ASSERT_NE(total, last.cend()) << all.toStdString();
        const QString line = TestSupport::lineOf(last, *total);
        EXPECT_TRUE(line.contains(area + ' ') && line.contains(Formats::currency(amount))) << line.toStdString();
        EXPECT_FALSE(line.contains(Formats::currency(2 * amount))) << line.toStdString();
        EXPECT_TRUE(anyPagePrintsWhole(pages, "1 482 506.40 $")) << all.toStdString();
        const QStringList over = faults(pages, c.code);
        EXPECT_TRUE(over.isEmpty()) << over.join('\n').toStdString();
    }
}

// The two summaries share their template and their captions; the summary by technician counts no
// works in progress (they have no technician), and its columns say so: C "s.o.", T of F and E. The
// template itself keeps its captions for the account by activity, which fills C and adds it to T.
TEST_P(CatalogueFigures, TheSummaryByTechnicianSaysWhatItsColumnsCount)
{
    // A second activity, invoiced after the first: its rows print under it, not among the first's.
    insert(db, "Banque_f", {{"NO_PRESC", Presc2}, {"NO_RAP", "1"}, {"NO_LIGNE", "2"}, {"CODE_ACT", "PL01"},
                            {"CODE_INT", "PL1"}, {"ENV_BUDGET", "ENV1"}, {"ETAT", "PF"}, {"SUPERFICIE", 1.0},
                            {"TAUX", 10.0}});
    const QString worked = "SELECT SUM(SUPERFICIE) FROM Banque_f WHERE ETAT IN ('PE', 'PF')";
    const QString inProgress = "SELECT SUM(T.SUPERF_F) FROM Banque_r T JOIN Taux X ON X.CODE_INT = T.CODE_INT AND "
                               "X.ENV_BUDGET = T.ENV_BUDGET WHERE T.ETAT = 'EX'";
    ASSERT_GT(queryValue(db, inProgress).toDouble(), 0); // works in progress the technicians' summary leaves out
    const QString withoutProgress = Formats::grouped(queryValue(db, worked).toDouble(), 2);
    const QString withProgress =
        Formats::grouped(queryValue(db, worked).toDouble() + queryValue(db, inProgress).toDouble(), 2);
    struct Case {
        const char* code;
        QStringList captions;
        QString totalArea; // under "Sup. T" or "Sup. F+E"
    };
    for (const Case& c : {Case{"RT4", {"Sup. C", "Mont. C", "Sup. T", "Mont. T"}, withProgress},
                          Case{"RT8", {"Sup. C s.o.", "Mont. C s.o.", "Sup. F+E", "Mont. F+E"}, withoutProgress}}) {
        SCOPED_TRACE(c.code);
        const auto pages = printed(works(c.code, "\"PE\",\"PF\","));
        ASSERT_FALSE(pages.isEmpty());
        for (const QString& caption : c.captions)
            for (const auto& page : pages) EXPECT_TRUE(TestSupport::printsWhole(page, caption)) << caption.toStdString();
        const auto& last = pages.last();
        const auto total = std::find_if(last.cbegin(), last.cend(), [](const auto& w) { return w.text == "Total"; });
        ASSERT_NE(total, last.cend()) << allText(pages).toStdString();
        EXPECT_TRUE(TestSupport::lineOf(last, *total).contains(c.totalArea + ' ')) << TestSupport::lineOf(last, *total).toStdString();
        if (QLatin1String(c.code) == QLatin1String("RT8")) {
            // Printed by activity: each activity's rows together, its "-Tous les techniciens" row first.
            QStringList activities;
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("SELECT DISTINCT CODE_ACT FROM TRAVAUX"));
            while (q.next()) activities << q.value(0).toString();
            // "activity: name" of each printed row, page after page; the row's name is printed on the
            // line above its activity.
            QStringList rows;
            for (const auto& page : pages)
                for (const auto& w : page) {
                    if (!activities.contains(w.text) || w.box.left() >= 50) continue;
                    const TestSupport::PdfWord* name = nullptr;
                    for (const auto& v : page)
                        if (v.box.left() < 50 && v.box.bottom() <= w.box.top() + 1 && (!name || v.box.top() > name->box.top()))
                            name = &v;
                    rows << w.text + ": " + (name ? TestSupport::lineOf(page, *name) : QString());
                }
            QStringList seen;
            for (int i = 0; i < rows.size(); ++i) {
                const QString activity = rows[i].section(':', 0, 0);
                if (i > 0 && rows[i - 1].section(':', 0, 0) == activity) {
                    EXPECT_FALSE(rows[i].contains("-Tous")) << rows.join('\n').toStdString();
                    continue;
                }
                EXPECT_FALSE(seen.contains(activity)) << "spread: " << rows.join('\n').toStdString();
                EXPECT_TRUE(rows[i].contains("-Tous les techniciens")) << rows.join('\n').toStdString();
                seen << activity;
            }
            EXPECT_GE(seen.size(), 2) << rows.join('\n').toStdString();
            EXPECT_GE(rows.size(), 2 * seen.size()) << "technicians' rows under their activities";
        }
        const QStringList over = faults(pages, c.code);
        EXPECT_TRUE(over.isEmpty()) << over.join('\n').toStdString();
    }
    QFile shared(roots.dataRoot() + "/RTM/rap_trav4.rtm");
    ASSERT_TRUE(shared.open(QIODevice::ReadOnly));
    const QByteArray kept = shared.readAll();
    EXPECT_TRUE(kept.contains("report:caption=\"Sup. T\"") && !kept.contains("s.o."));
}

// Every report of the catalogue with the long texts and wide numbers of a real agency: a township's
// long name, a lot list of several lots, ten-digit invoice numbers, a stock of 12 900 plants beside
// its nursery, a range's long name, the longest work name, an activity code of wide capitals. No
// text is printed over another, none runs into a caption.
TEST_P(CatalogueFigures, ListsPrintNoTextOverAnother)
{
    execSql(db, "UPDATE U_cadast SET NOM_CADAS = 'Canton de Bellerive-Nord'");
    // The longest work name the catalogue holds.
    execSql(db, "UPDATE TRAVAUX SET TRAITEMENT = 'Éclaircie précommerciale résineuse, 2e venue' WHERE CODE_INT = 'EC1'");
    execSql(db, "UPDATE Inf_prop SET RANG = '04 RANG DU LAC'");
    for (const char* lot : {"48", "9", "130", "28"})
        insert(db, "Inf_prop", {{"ID_PROP", QString("Q%1").arg(lot)}, {"NO_ACT", "0001"}, {"NO_PROP", "1"}, {"LOT", lot},
                                {"MUNICIP", "M1"}, {"UNITE_C", "C1"}, {"SUP_T", 40.0}, {"SUP_P", 20.0}});
    LotLists::rebuild(db);
    execSql(db, "UPDATE Banque_f SET NO_FACT = '2307000123'");
    // An invoiced line whose activity code is four wide capitals.
    insert(db, "Banque_f", {{"NO_PRESC", Presc2}, {"NO_RAP", "1"}, {"NO_LIGNE", "2"}, {"CODE_ACT", "WWMW"},
                            {"CODE_INT", "PL1"}, {"ENV_BUDGET", "ENV1"}, {"ETAT", "PF"}, {"NO_FACT", "2307000124"},
                            {"SUPERFICIE", 3.0}, {"TAUX", 200.0}});
    insert(db, "Stock_98", {{"NO_STOCK", 4521}, {"ESSENCE", "EPN"}, {"TYPE", "RC"}});
    insert(db, "Demande", {{"NO_PRESC", Presc1}, {"NO_RAP", "1"}, {"CODE_ACT", "EC01"}, {"CODE_STOCK", "4521"},
                           {"ESSENCE", "EPN"}, {"TYPE_PLANT", "RC"}, {"QUANTITE_P", 12900},
                           {"PEPINIERE", "Pépinière du Roc"}});
    insert(db, "Banque_t", {{"ID_PEUP", "S0001"}, {"ID_PROP", "P0001"}, {"CODE_INT", "EC1"}, {"ENV_BUDGET", "ENV1"},
                            {"ETAT", "PG"}, {"PROGRAM", "PROG1"}, {"SUPERF_P", 4.5}});
    struct Case {
        const char* code;
        const char* states;   // works reports
        QStringList whole;    // texts printed whole
    };
    const Case cases[] = {
        {"L1", nullptr, {"9, 12, 13, 28,"}},
        {"L2", nullptr, {"Canton de Bellerive-Nord"}},
        {"RP2", nullptr, {"12 900", "Pépinière du Roc"}},
        {"RT5", "\"PF\",", {"2307000123"}},
        {"RT1", "\"PF\",", {}},
        {"RT4", "\"PF\",", {}},
        {"RT6", "\"EX\",", {}},
        {"RT8", "\"PF\",", {}},
        {"RT7", "\"PG\",", {"04 RANG DU LAC"}},
        {"RT2", "\"PS\",", {}},
        {"RT9", "\"PS\",", {}},
        {"RP1", "\"PS\",", {}},
        {"HP1", nullptr, {}},
        {"P1", nullptr, {}},
        {"P3", nullptr, {}},
        {"P4", nullptr, {}},
        {"P5", nullptr, {}},
        {"L3", nullptr, {}},
        {"L4", nullptr, {}},
        {"A1", nullptr, {}},
        {"M1", nullptr, {}},
        {"C1", nullptr, {}},
        {"C2", nullptr, {"Éclaircie précommerciale résineuse, 2e venue"}},
        {"E1", nullptr, {"2307000123", "WWMW"}},
        {"X1", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CatalogueRequest request = c.states ? works(c.code, c.states) : CatalogueRequest{c.code};
        if (QString(c.code) == "RP1") request.Mrequete.clear(); // plants of every work
        const auto pages = printed(request);
        ASSERT_FALSE(pages.isEmpty());
        for (const QString& text : c.whole)
            EXPECT_TRUE(anyPagePrintsWhole(pages, text)) << text.toStdString() << "\n" << allText(pages).toStdString();
        const QStringList over = faults(pages, c.code);
        EXPECT_TRUE(over.isEmpty()) << over.join('\n').toStdString();
        // A lot list ends with its last lot (it may go on to a second line).
        for (const auto& page : pages)
            for (const auto& word : page) EXPECT_NE(word.text, "130,");
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogueFigures, ::testing::Values(Engine::Sqlite));

} // namespace
