// The management plan of several properties as a reader sees it: each property's stands and works
// under its own heading, on pages of their own, in stand-number order, with its totals.
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "PdfWords.h"
#include "TestSupport.h"
#include "documents/PlanPrintRun.h"
#include "documents/ReportCaller.h"
#include "platform/Messages.h"
#include "platform/RowInserter.h"
#include "reports/ReportTemplates.h"
#include "shell/Global_v.h"

namespace {

constexpr const char* Session = "SESSION-PLAN";

// Four properties of three owners, chosen in that order; each property's stands carry a stand
// type of their own, so that a page shows whose stands it lists.
struct Property {
    const char* owner;
    const char* name;
    const char* number;
    const char* type;                 // the stand type of all its stands
    QStringList stands;               // stand numbers, in the order they were entered
};
const Property Properties[] = {
    {"0001", "Morin, Louise", "01", "SAB", {"10", "2", "1"}},
    {"0001", "Morin, Louise", "02", "EPN", {"3", "1"}},
    {"0002", "Roy, Paul", "01", "BOP", {"1", "11", "2"}},
    {"0003", "Côté, Anne", "05", "PET", {"4"}},
};

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PlanDocumentTest : public SchemaEngineTest {
protected:
    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        if (IsSkipped()) return;
        add("constant", {"NOM_CIE", "NOM_TRANS"}, {{"Groupement forestier de l'Estrie", "Marie Gagnon"}});
        add("Municipa", {"CODE_MUNIC", "NOM_MUNIC", "AGENCE"}, {{"45020", "Magog", "02 Agence Estrie"}});
        add("U_cadast", {"CODE_CADAS", "NOM_CADAS"}, {{"C01", "Orford"}});
        add("TRAVAUX", {"CODE_INT", "CODE_ACT", "TRAITEMENT"}, {{"101", "PL01", "Plantation"}});
        QList<QVariantList> owners, lots, stands, works, selection;
        int lot = 0, stand = 0;
        for (const Property& p : Properties) {
            if (std::none_of(owners.cbegin(), owners.cend(), [&](const QVariantList& o) { return o[0] == p.owner; }))
                owners << QVariantList{p.owner, p.name};
            const QString lotKey = QStringLiteral("L%1").arg(++lot);
            lots << QVariantList{lotKey, p.owner, p.number, QString::number(lot), "45020", "C01", "1",
                                 QDate(2024, 6, 15), QStringLiteral("PAF%1%2").arg(p.owner, p.number)};
            for (const QString& number : p.stands) {
                const QString standKey = QStringLiteral("S%1").arg(++stand);
                stands << QVariantList{standKey, lotKey, number, p.type, 1.25, 40.0};
                works << QVariantList{standKey, lotKey, "101", 1.5, "1", "PAMV"};
            }
            selection << QVariantList{Session, p.owner, p.number};
        }
        add("Inf_prod", {"NO_ACT", "NOM_PROD"}, owners);
        add("Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "LOT", "MUNICIP", "UNITE_C", "TENURE", "DATE_PSG", "NO_PLAN_G"},
            lots);
        add("Inf_peup", {"ID_PEUP", "ID_PROP", "NO_PEUP", "NOM_P", "SUPERF", "TOT_VOL"}, stands);
        add("Banque_t", {"ID_PEUP", "ID_PROP", "CODE_INT", "SUPERF_P", "PRIORITE", "PROGRAM"}, works);
        add("Sel_mult", {"CLE_SESSION", "NO_ACT", "NO_PROP"}, selection);
        // The shipped templates in a data root of the test's own.
        ASSERT_GT(ReportTemplates::installDefaults(root.path()), 0);
        Global_v::Path_geomatique = Global_v::Path_images = root.path();
        Global_v::Mode_administrateur = false;
    }
    void add(const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
    {
        RowInserter inserter(db(), table, columns);
        for (const QVariantList& row : rows) inserter.add(row);
    }
    // The pages, read back with pdftotext, of one page kind of the plan printed after the stand was
    // given that many more works lines of 0.25 ha.
    QStringList pagesWithExtraWorks(const char* stand, int extraWorks, int pageKind)
    {
        QSqlQuery clear(db());
        EXPECT_TRUE(clear.exec("DELETE FROM Banque_t WHERE SUPERF_P = 0.25"));
        QList<QVariantList> works;
        for (int i = 0; i < extraWorks; ++i) works << QVariantList{stand, "L1", "101", 0.25, "2", "AR"};
        add("Banque_t", {"ID_PEUP", "ID_PROP", "CODE_INT", "SUPERF_P", "PRIORITE", "PROGRAM"}, works);

        Messages::Recorder messages;
        WindowReportCaller caller(nullptr, db());
        PlanPrintRun::Choice choice;
        choice.page = PlanPrintRun::AllPages;
        choice.checked[pageKind] = true;
        choice.pdfTarget = root.filePath("travaux.pdf");
        PlanPrintRun(db(), QString::fromLatin1(Session), caller).run(choice, "PLAN-JOB");
        EXPECT_EQ(messages.shown.size(), 1) << messages.shown.join('\n').toStdString();
        return run("pdftotext", {"-layout", choice.pdfTarget, "-"}).split('\f', Qt::SkipEmptyParts);
    }
    QTemporaryDir root;
};

TEST_P(PlanDocumentTest, EachPropertyUnderItsOwnHeadingInStandNumberOrder)
{
    Messages::Recorder messages;
    WindowReportCaller caller(nullptr, db());
    PlanPrintRun::Choice choice;
    choice.model = 0;
    choice.page = PlanPrintRun::AllPages;
    choice.checked[3] = choice.checked[4] = choice.checked[7] = choice.checked[10] = true;
    choice.pdfTarget = root.filePath("plan.pdf");
    PlanPrintRun(db(), QString::fromLatin1(Session), caller).run(choice, "PLAN-JOB");
    ASSERT_EQ(messages.shown, QStringList{"Opération terminée. Fichier sauvegardé sous " + choice.pdfTarget})
        << messages.shown.join('\n').toStdString();

    if (qEnvironmentVariableIsSet("KALDO_KEEP_PDF"))
        QFile::copy(choice.pdfTarget, qEnvironmentVariable("KALDO_KEEP_PDF") + "/plan.pdf");
    const QStringList pages = run("pdftotext", {"-layout", choice.pdfTarget, "-"}).split('\f', Qt::SkipEmptyParts);
    const QStringList listPages = {"Données forestières", "Travaux forestiers", "Annexe 2", "Annexe 5"};
    QMap<QString, QStringList> propertiesByPage; // page kind → properties in the order printed
    for (const QString& page : pages) {
        const auto kind = std::find_if(listPages.cbegin(), listPages.cend(), [&](const QString& k) { return page.contains(k); });
        ASSERT_NE(kind, listPages.cend()) << page.toStdString();
        // The page's heading names one property, and the page lists that property's stands only.
        const Property* shown = nullptr;
        for (const Property& p : Properties)
            if (page.contains(p.name) && page.contains(QRegularExpression(QStringLiteral("Propriété no\\s+%1\\b").arg(p.number))))
                shown = &p;
        ASSERT_NE(shown, nullptr) << page.toStdString();
        for (const Property& other : Properties)
            EXPECT_EQ(page.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(other.type))), &other == shown)
                << kind->toStdString() << ", " << shown->name << " " << shown->number << ":\n" << page.toStdString();
        propertiesByPage[*kind] << QStringLiteral("%1-%2").arg(shown->owner, shown->number);
        // Its stands in number order, and its total area (1.25 ha a stand).
        if (*kind == "Données forestières") {
            QStringList numbers = shown->stands;
            std::sort(numbers.begin(), numbers.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
            QStringList printed;
            QRegularExpressionMatchIterator rows =
                QRegularExpression(QStringLiteral("^\\s*(\\d+)\\s+%1\\b").arg(shown->type), QRegularExpression::MultilineOption)
                    .globalMatch(page);
            while (rows.hasNext()) printed << rows.next().captured(1);
            EXPECT_EQ(printed, numbers) << page.toStdString();
            const QString total = QString::number(1.25 * shown->stands.size(), 'f', 2);
            EXPECT_TRUE(page.contains(QRegularExpression("Total de la propriété\\s+" + QRegularExpression::escape(total))))
                << total.toStdString() << "\n" << page.toStdString();
        }
    }
    // Every list page kind shows the four properties, in the order they were chosen.
    const QStringList chosen = {"0001-01", "0001-02", "0002-01", "0003-05"};
    for (const QString& kind : listPages) EXPECT_EQ(propertiesByPage.value(kind), chosen) << kind.toStdString();
}

// The pages gathered in one output: a target that cannot be written is told once, with its reason,
// nothing is left beside it, an old file stays as it was, and the run's rows are gone all the same.
TEST_P(PlanDocumentTest, AnUnwritableTargetIsToldOnceWithItsReasonAndLeavesNothing)
{
    struct Case {
        const char* what;
        QString folder;
        std::function<void()> prepare; // the folder's state before the run
    };
    const QString missing = root.filePath("absent"), occupied = root.filePath("occupe"),
                  readOnly = root.filePath("lecture");
    const Case cases[] = {
        {"a folder that does not exist", missing, [] {}},
        // A folder stands where the file goes: it cannot be replaced.
        {"an old target that cannot be replaced", occupied,
         [&] { TestSupport::writeFile(occupied + "/plan.pdf/ancien.pdf", "ancien"); }},
        {"a read-only folder", readOnly,
         [&] {
             TestSupport::writeFile(readOnly + "/plan.pdf", "ancien");
             TestSupport::setFileMode(readOnly, 0555);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Permissions do not hold back the superuser.
        if (QString(c.what) == "a read-only folder" && QFileInfo(c.folder).isWritable()) continue;
        const QStringList before = QDir(c.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        Messages::Recorder messages;
        WindowReportCaller caller(nullptr, db());
        PlanPrintRun::Choice choice;
        choice.page = PlanPrintRun::AllPages;
        choice.checked[3] = choice.checked[4] = true;
        choice.pdfTarget = c.folder + "/plan.pdf";
        PlanPrintRun(db(), QString::fromLatin1(Session), caller).run(choice, "PLAN-JOB");
        ASSERT_EQ(messages.shown.size(), 1) << messages.shown.join('\n').toStdString();
        const QString said = messages.shown[0];
        EXPECT_TRUE(said.contains(choice.pdfTarget)) << said.toStdString();
        EXPECT_EQ(said.count(QRegularExpression("ne peut pas être|n'a pas été")), 1) << said.toStdString();
        // The reason follows the colon, in French.
        const QString reason = said.section(" : ", 1).trimmed();
        EXPECT_FALSE(reason.isEmpty()) << said.toStdString();
        EXPECT_FALSE(reason.contains(QRegularExpression("\\b(denied|such|directory|file)\\b", QRegularExpression::CaseInsensitiveOption)))
            << said.toStdString();
        EXPECT_EQ(QDir(c.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        QSqlQuery left(db());
        ASSERT_TRUE(left.exec("SELECT COUNT(*) FROM Paf_prod WHERE RGUID = 'PLAN-JOB'") && left.next());
        EXPECT_EQ(left.value(0).toInt(), 0);
    }
    QFile old(readOnly + "/plan.pdf");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "ancien");
    TestSupport::setFileMode(readOnly, 0755);
}

// The property's description: each of the owner's objectives once, under its own number, and the
// property's lots as a list that ends with its last lot.
TEST_P(PlanDocumentTest, DescriptionPrintsEachObjectiveOnceAndTheLotsWithoutATrailingComma)
{
    add("Mem_prop", {"NO_ACT", "NO_PROP", "OBJECTIF1", "OBJECTIF2", "OBJECTIF3", "OBJECTIF6"},
        {{"0001", "01", "Production de bois", "", "Acériculture", "Sentiers de ski"}});
    add("List_lot", {"NO_ACT", "NO_PROP", "Liste_lot"}, {{"0001", "01", "25-P, 26, 4, "}});
    Messages::Recorder messages;
    WindowReportCaller caller(nullptr, db());
    PlanPrintRun::Choice choice;
    choice.page = PlanPrintRun::AllPages;
    choice.checked[1] = true; // the second page: paf_2
    choice.pdfTarget = root.filePath("description.pdf");
    PlanPrintRun(db(), QString::fromLatin1(Session), caller).run(choice, "PLAN-JOB");
    ASSERT_EQ(messages.shown.size(), 1) << messages.shown.join('\n').toStdString();
    const QString page = run("pdftotext", {"-layout", choice.pdfTarget, "-"}).split('\f').value(0);
    for (const auto& [caption, objective] : {std::pair{"Objectif 1", "Production de bois"},
                                             std::pair{"Objectif 3", "Acériculture"},
                                             std::pair{"Objectif 6", "Sentiers de ski"}}) {
        EXPECT_EQ(page.count(objective), 1) << objective << "\n" << page.toStdString();
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("%1\\s+%2").arg(caption, objective))))
            << caption << "\n" << page.toStdString();
    }
    for (const char* caption : {"Objectif 2", "Objectif 4", "Objectif 5"})
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("%1\\s*\n").arg(caption)))) << caption;
    EXPECT_TRUE(page.contains(QRegularExpression("Lots de la propriété\\s+25-P, 26, 4\\s*\n"))) << page.toStdString();
}

// A works page of a long property: its total never stands alone at the top of a page, away from
// the works it totals. The engine put it alone on the next page for these counts of works: the
// last works row moves over with it, and with the stand's heading when it is that stand's only
// row. Every row is printed once, and the pages are as many as before; a short property keeps its
// one page.
TEST_P(PlanDocumentTest, APropertysTotalIsPrintedWithItsLastWorks)
{
    struct Case {
        const char* what;
        int page;            // index of the page kind in the list
        const char* caption; // on that page kind
        const char* stand;   // the stand that gets the extra works
        int extraWorks;
        int propertyPages;   // pages of the first property
    };
    // The first property's stands print as 1, 2, 10: stand key S1 is number 10, the last.
    const Case cases[] = {
        {"works, the last stand's rows", 4, "Travaux forestiers", "S1", 5, 2},
        {"works, the last stand's only row", 4, "Travaux forestiers", "S2", 5, 2},
        {"annex, the last stand's rows", 10, "Annexe 5", "S1", 51, 2},
        {"annex, the last stand's only row", 10, "Annexe 5", "S2", 51, 2},
        {"works, a short property", 4, "Travaux forestiers", "S1", 0, 1},
    };
    const QRegularExpression worksRow(QStringLiteral("Plantation\\s+\\d+\\.\\d\\d\\s+\\d"));
    const QRegularExpression firstProperty(QStringLiteral("Morin, Louise\\s+Propriété no\\s+01\\b"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList pages = pagesWithExtraWorks(c.stand, c.extraWorks, c.page);

        // One page for each of the three short properties.
        ASSERT_EQ(pages.size(), c.propertyPages + 3);
        int rows = 0, totals = 0;
        for (int p = 0; p < c.propertyPages; ++p) {
            const QString& page = pages[p];
            ASSERT_TRUE(page.contains(c.caption) && page.contains(firstProperty)) << page.toStdString();
            const int pageRows = page.count(worksRow);
            rows += pageRows;
            EXPECT_GT(pageRows, 0) << "page " << p + 1 << "\n" << page.toStdString();
            const int total = page.indexOf("Total de la propriété");
            if (total < 0) continue;
            ++totals;
            EXPECT_EQ(p, c.propertyPages - 1);
            EXPECT_LT(page.lastIndexOf(worksRow), total) << page.toStdString();
            const QString sum = QString::number(3 * 1.5 + 0.25 * c.extraWorks, 'f', 2);
            EXPECT_TRUE(page.mid(total).contains(QRegularExpression("^Total de la propriété\\s+" + QRegularExpression::escape(sum))))
                << sum.toStdString() << "\n" << page.toStdString();
            if (QString(c.stand) == "S2" && c.extraWorks > 0)
                EXPECT_TRUE(page.contains(QRegularExpression("^\\s*(PEUPLEMENT\\s+)?10\\b", QRegularExpression::MultilineOption)))
                    << "the heading of stand 10 stays with its row\n" << page.toStdString();
        }
        EXPECT_EQ(totals, 1);
        EXPECT_EQ(rows, 3 + c.extraWorks);
    }
}

// A works page of a long property: a stand's heading never ends a page while its works start the
// next one. For these counts of works the engine left the last stand's heading at the foot of the
// first page: it moves over to its works, the pages are as many as before.
TEST_P(PlanDocumentTest, AStandsHeadingIsPrintedWithItsFirstWorks)
{
    struct Case {
        const char* what;
        int page;                 // index of the page kind in the list
        const char* caption;      // on that page kind
        const char* heading;      // a stand's heading, the stand's number captured
        int extraWorks;           // of stand 2
    };
    const Case cases[] = {
        {"works", 4, "Travaux forestiers", "^PEUPLEMENT\\s+(\\d+)\\b", 6},
        {"annex", 10, "Annexe 5", "^\\s*(\\d+)\\s+SAB\\b", 53},
    };
    const QRegularExpression worksRow(QStringLiteral("Plantation\\s+\\d+\\.\\d\\d\\s+\\d"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList pages = pagesWithExtraWorks("S2", c.extraWorks, c.page);

        // Two pages for the first property, one for each of the three others.
        ASSERT_EQ(pages.size(), 5);
        QStringList headed;
        for (int p = 0; p < 2; ++p) {
            const QString& page = pages[p];
            ASSERT_TRUE(page.contains(c.caption)) << page.toStdString();
            QRegularExpressionMatchIterator headings =
                QRegularExpression(QString::fromLatin1(c.heading), QRegularExpression::MultilineOption).globalMatch(page);
            while (headings.hasNext()) {
                const QRegularExpressionMatch heading = headings.next();
                headed << heading.captured(1);
                EXPECT_GE(page.indexOf(worksRow, heading.capturedEnd()), 0)
                    << "stand " << heading.captured(1).toStdString() << " without its works on page " << p + 1 << "\n"
                    << page.toStdString();
            }
        }
        EXPECT_EQ(headed, (QStringList{"1", "2", "10"}));
    }
}

// A stand's volume stands on each of its works lines; the property's total counts it once per
// stand, as the stands page does, however many works lines the stand has.
TEST_P(PlanDocumentTest, ThePropertysVolumeCountsEachStandOnceWhateverItsWorksLines)
{
    struct Stand {
        const char* key;
        const char* number;
        int volume; // m³ on 1 ha
        int works;
    };
    const Stand stands[] = {{"S1", "10", 433, 5}, {"S2", "2", 388, 7}, {"S3", "1", 0, 8}, {"S99", "4", 1390, 10}};
    add("Inf_peup", {"ID_PEUP", "ID_PROP", "NO_PEUP", "NOM_P", "SUPERF", "TOT_VOL"}, {{"S99", "L1", "4", "SAB", 1.0, 0.0}});
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec("DELETE FROM Banque_t WHERE ID_PROP = 'L1'"));
    QList<QVariantList> works;
    for (const Stand& s : stands) {
        ASSERT_TRUE(q.prepare("UPDATE Inf_peup SET SUPERF = 1, TOT_VOL = ? WHERE ID_PEUP = ?"));
        q.addBindValue(s.volume);
        q.addBindValue(s.key);
        ASSERT_TRUE(q.exec());
        for (int i = 0; i < s.works; ++i) works << QVariantList{s.key, "L1", "101", 0.5, "1", "PAMV"};
    }
    add("Banque_t", {"ID_PEUP", "ID_PROP", "CODE_INT", "SUPERF_P", "PRIORITE", "PROGRAM"}, works);

    const QStringList pages = pagesWithExtraWorks("S1", 0, 4);
    QString firstProperty;
    for (const QString& page : pages)
        if (page.contains(QRegularExpression("Morin, Louise\\s+Propriété no\\s+01\\b"))) firstProperty += page;
    // 30 lines of 0.50 ha; 433 + 388 + 0 + 1 390 m³ (counted once per line: 18 781 m³).
    const QRegularExpressionMatch total =
        QRegularExpression("Total de la propriété\\s+([0-9 .]+?)\\s{2,}([0-9 ]+)\\s*$", QRegularExpression::MultilineOption)
            .match(firstProperty);
    ASSERT_TRUE(total.hasMatch()) << firstProperty.toStdString();
    EXPECT_EQ(total.captured(1), "15.00");
    EXPECT_EQ(total.captured(2).trimmed(), "2 211");
}

// Every page of every model of the plan at an agency's largest stands: no two printed texts overlap.
TEST_P(PlanDocumentTest, EveryPageOfEveryModelPrintsItsLargestFiguresApart)
{
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec("UPDATE Inf_peup SET SUPERF = 999.99, TOT_VOL = 499.9"));
    ASSERT_TRUE(q.exec("UPDATE Banque_t SET SUPERF_P = 999.99"));
    ASSERT_TRUE(q.exec("UPDATE Inf_prop SET LOT = '1234-P', RANG = '04 RANG DU LAC', FEUILLET = '21E05-200-0202', "
                       "NO_PHOTO1 = 'Q23105-123', U_EVAL = '45020-1234-56-7890', ECHELLE = '1:20000', "
                       "SUP_A = 9999.99, SUP_B = 9999.99, SUP_P = 9999.99, SUP_R = 9999.99, SUP_T = 39999.96"));
    ASSERT_TRUE(q.exec("UPDATE Inf_prod SET ADRESSE = '12345 chemin de la Rivière-aux-Brochets', "
                       "MUNICIP = 'Saint-Sébastien-de-Frontenac', CODE_POST = 'J0B 1X0', TEL_RES = '(819) 555-1234', "
                       "TEL_BUR = '(819) 555-9876', REPRES = 'Jean-François Létourneau', NO_PROD = '123456789012'"));
    ASSERT_TRUE(q.exec("UPDATE Municipa SET NOM_MUNIC = 'Saint-Sébastien-de-Frontenac'"));
    ASSERT_TRUE(q.exec("UPDATE U_cadast SET NOM_CADAS = 'Canton de Bellerive'"));
    for (int model = 0; model <= 5; ++model) {
        SCOPED_TRACE(model);
        Messages::Recorder messages;
        WindowReportCaller caller(nullptr, db());
        PlanPrintRun::Choice choice;
        choice.model = model;
        choice.page = PlanPrintRun::AllPages;
        choice.checked.fill(true);
        choice.pdfTarget = root.filePath(QStringLiteral("plan_%1.pdf").arg(model));
        PlanPrintRun(db(), QString::fromLatin1(Session), caller).run(choice, "PLAN-JOB");
        ASSERT_EQ(messages.shown, QStringList{"Opération terminée. Fichier sauvegardé sous " + choice.pdfTarget})
            << messages.shown.join('\n').toStdString();
        if (qEnvironmentVariableIsSet("KALDO_KEEP_PDF"))
            QFile::copy(choice.pdfTarget, qEnvironmentVariable("KALDO_KEEP_PDF") + QStringLiteral("/plan_%1.pdf").arg(model));
        const auto pages = TestSupport::pdfWords(choice.pdfTarget);
        ASSERT_GT(pages.size(), 11);
        for (int p = 0; p < pages.size(); ++p) {
            const QStringList over = TestSupport::overlappingWords(pages[p]);
            EXPECT_TRUE(over.isEmpty()) << "page " << p + 1 << ": " << over.join('\n').toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PlanDocumentTest, testing::Values(Engine::Sqlite), engineName);

} // namespace
