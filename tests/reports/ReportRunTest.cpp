/*
 * Drives ReportRun end to end over an SQLite database holding one prescription for each of two
 * jobs, and a temporary data root with the default templates. run takes a mode, a page code, a job
 * key, whether to write a PDF and its path, and the screens to use. It answers an Outcome, and on
 * failure or a missing template it shows one message, which Messages::Recorder captures as
 * messages.shown. The fixture fills the tables before each test. The registration and PostgreSQL
 * tests build their own database and roots, and skip when no PostgreSQL test server is valid.
 */
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "ReportFixture.h"
#include "platform/Messages.h"
#include "reports/ReportPipelines.h"
#include "reports/ReportRun.h"
#include "shell/Global_v.h"

using namespace ReportFixture;
using Outcome = ReportRun::Outcome;

namespace {

class ReportRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A data root whose templates failed to install stops the test here, rather than surfacing
        // later as a misleading MissingTemplate outcome.
        ASSERT_GT(roots.installed, 70);
        createWorkTables(sqlite.db());
        // Each job gets one prescription, so every test can check that the other job's rows stay
        // out.
        addPrescription(sqlite.db(), JobA, "0102203250001", "Gérard L'Heureux");
        addPrescription(sqlite.db(), JobB, "0102203250002", "Simone Desrosiers");
    }
    TestSupport::SqliteDb sqlite;
    Roots roots;
    RecordedScreens screens;
    // Collects the messages shown during the test, read as messages.shown, and any questions
    // asked.
    Messages::Recorder messages;
};

} // namespace

TEST_F(ReportRunTest, PdfOfOneJobHoldsItsRowsOnlyAndCarriesTitleAndProgram)
{
    // The application name is saved and restored around the run because it becomes the PDF's
    // Creator, which is checked below.
    const QString previousName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("KALDO 2018");
    const QString pdf = roots.file("prescription A.pdf");
    ReportRun run(roots.settings(sqlite.db()));
    // Mode S with a PDF requested writes the file and touches no screen.
    EXPECT_EQ(run.run("S", 30, JobA, true, pdf, screens), Outcome::PdfWritten);
    QCoreApplication::setApplicationName(previousName);

    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n');
    EXPECT_TRUE(screens.calls.isEmpty());
    // No .part file may be left beside the finished PDF.
    EXPECT_FALSE(QFileInfo::exists(pdf + ".part"));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Gérard L'Heureux")) << text;
    EXPECT_TRUE(text.contains("0102203250001"));
    EXPECT_TRUE(text.contains("1 234.50 $")) << text; // the amount in the program's money form
    EXPECT_TRUE(text.contains("SAB")); // the second row, paired by its prescription number
    EXPECT_TRUE(text.contains("PRESCRIPTION SYLVICOLE"));
    // Nothing from JobB's prescription may appear, neither its owner nor its number.
    EXPECT_FALSE(text.contains("Desrosiers"));
    EXPECT_FALSE(text.contains("0102203250002"));
    const QString info = pdfInfo(pdf);
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Prescription sylvicole \\(agence 01\\)"))) << info;
    EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+KALDO 2018"))) << info;
    // A prescription fills two pages, as the templates test also requires.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info;
}

// Each call reads its template file: a template changed since the previous document (even to the
// same size, within the same second) prints as changed, and the paper one print asked for stays
// with that print.
TEST_F(ReportRunTest, EachDocumentPrintsItsTemplateAsTheFileHoldsIt)
{
    // One ReportRun serves every call, so nothing an earlier call loaded may carry over into a
    // later one.
    ReportRun run(roots.settings(sqlite.db()));
    const QString before = roots.file("avant.pdf"), after = roots.file("apres.pdf"), letter = roots.file("lettre.pdf");
    ASSERT_EQ(run.run("S", 30, JobA, true, before, screens), Outcome::PdfWritten) << messages.shown.join('\n');
    // runTemplate prints a named template over rows from its own SQL with named bindings. The
    // paper value Letter overrides the page size for that call only.
    ReportRun::TemplateRows rows;
    rows.sql = "SELECT * FROM Paf_pres1 WHERE RGUID = :guid";
    rows.values = {{"guid", JobA}};
    rows.paper = "Letter";
    ASSERT_EQ(run.runTemplate("S", "Pres_1a.rtm", rows, true, letter, screens), Outcome::PdfWritten);
    const QString again = roots.file("encore.pdf");
    ASSERT_EQ(run.run("S", 30, JobA, true, again, screens), Outcome::PdfWritten);

    // templatePath is the template of the last run call, page 30, so editing that file changes
    // what page 30 prints next.
    QFile file(run.templatePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    ASSERT_TRUE(text.contains("PRESCRIPTION SYLVICOLE"));
    // Both strings are 22 characters long, so the rewritten file keeps its exact size.
    text.replace("PRESCRIPTION SYLVICOLE", "PRESCRIPTION FORESTIER");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
    file.close();
    // Same ReportRun object as before the edit, so the run must read the file anew.
    ASSERT_EQ(run.run("S", 30, JobA, true, after, screens), Outcome::PdfWritten);

    EXPECT_TRUE(pdfText(before).contains("PRESCRIPTION SYLVICOLE"));
    EXPECT_TRUE(pdfText(after).contains("PRESCRIPTION FORESTIER")) << pdfText(after);
    EXPECT_FALSE(pdfText(after).contains("SYLVICOLE"));
    // 612 x 792 points is US Letter. 612 x 1008 is US Legal, the template's own size, which the
    // runs after the Letter print return to.
    EXPECT_TRUE(pdfInfo(letter).contains(QRegularExpression("Page size:\\s+612 x 792"))) << pdfInfo(letter);
    EXPECT_TRUE(pdfInfo(again).contains(QRegularExpression("Page size:\\s+612 x 1008"))) << pdfInfo(again);
    EXPECT_TRUE(pdfInfo(after).contains(QRegularExpression("Page size:\\s+612 x 1008"))) << pdfInfo(after);
}

TEST_F(ReportRunTest, ExecutionReportPrintsItsWorksRow)
{
    // Both jobs get a report. Page 34 for JobA must print A12-EPC from JobA's works row, whose
    // prescription number is null, and leave out JobB's B07-MAR.
    addReport(sqlite.db(), JobA, "0102203250001", "Gérard L'Heureux", "A12-EPC");
    addReport(sqlite.db(), JobB, "0102203250002", "Simone Desrosiers", "B07-MAR");
    const QString pdf = roots.file("rapport A.pdf");
    ReportRun run(roots.settings(sqlite.db()));
    ASSERT_EQ(run.run("S", 34, JobA, true, pdf, screens), Outcome::PdfWritten) << messages.shown.join('\n');
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("RAPPORT D'EXÉCUTION")) << text;
    EXPECT_TRUE(text.contains("A12-EPC"));
    EXPECT_FALSE(text.contains("B07-MAR"));
    EXPECT_TRUE(pdfInfo(pdf).contains(QRegularExpression("Title:\\s+Rapport d'exécution \\(agence 02\\)")));
}

TEST_F(ReportRunTest, OutputFollowsAdministratorThenPdfThenModeOrder)
{
    struct Case { bool administrator; const char* mode; bool toPdf; Outcome outcome; const char* call; bool file; };
    const Case cases[] = {
        {true, "S", true, Outcome::Designed, "design", false},   // the designer wins over the PDF
        {true, "I", false, Outcome::Designed, "design", false},
        {false, "I", true, Outcome::PdfWritten, "", true},      // the PDF wins over printing
        {false, "I", false, Outcome::Printed, "print", false},
        {false, "S", false, Outcome::Previewed, "preview", false},
        {false, "", false, Outcome::Previewed, "preview", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A fresh RecordedScreens per case keeps each case's calls apart.
        RecordedScreens recorded;
        // n is incremented in the file name, so the failure labels count cases from 1.
        const QString pdf = roots.file(QStringLiteral("sortie%1.pdf").arg(n++));
        ReportRun run(roots.settings(sqlite.db(), c.administrator));
        EXPECT_EQ(run.run(c.mode, 37, JobA, c.toPdf, pdf, recorded), c.outcome) << n;
        EXPECT_EQ(recorded.calls.join(','), QString(c.call)) << n;
        EXPECT_EQ(QFileInfo::exists(pdf), c.file) << n;
        // Page 37 opens Exec_1b.rtm in the designer.
        if (c.administrator)
            EXPECT_EQ(QFileInfo(recorded.designedTemplate).fileName(), "Exec_1b.rtm") << n;
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n');
}

TEST_F(ReportRunTest, MissingTemplatesAreToldAndNothingIsProduced)
{
    // Removing Exec_1c.rtm turns page 35, whose template it is, into a missing template. The other
    // codes in the table name no template at all.
    QFile::remove(roots.dataRoot() + "/RTM/Exec_1c.rtm");
    struct Case { int code; QString message; };
    // A code naming no template gives the message with an empty name, hence the two spaces. A
    // named but absent template gives its full path.
    const Case cases[] = {
        {100, "Formulaire  inexistant"},
        {1601, "Formulaire  inexistant"},
        {9601, "Formulaire  inexistant"},
        {12, "Formulaire  inexistant"},
        {35, "Formulaire " + roots.dataRoot() + "/RTM/Exec_1c.rtm inexistant"},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        const QString pdf = roots.file(QStringLiteral("page%1.pdf").arg(c.code));
        ReportRun run(roots.settings(sqlite.db()));
        EXPECT_EQ(run.run("S", c.code, JobA, true, pdf, screens), Outcome::MissingTemplate) << c.code;
        EXPECT_EQ(messages.shown, QStringList{c.message}) << c.code;
        // No PDF is written in either kind of case.
        EXPECT_FALSE(QFileInfo::exists(pdf)) << c.code;
    }
    // -1: no message, nothing read.
    messages.shown.clear();
    // An empty QSqlDatabase() with no PDF path: page -1 answers Nothing before any query could
    // fail.
    ReportRun run(roots.settings(QSqlDatabase()));
    EXPECT_EQ(run.run("S", -1, JobA, false, QString(), screens), Outcome::Nothing);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(screens.calls.isEmpty());
}

TEST_F(ReportRunTest, TemplatesAreFoundWhateverTheirCase)
{
    // Both the file and its folder get other letter cases. Page 1511 must still find its template,
    // and templatePath gives the names as they are on disk.
    ASSERT_TRUE(QFile::rename(roots.dataRoot() + "/RTM/paf_11f.rtm", roots.dataRoot() + "/RTM/PAF_11F.RTM"));
    ASSERT_TRUE(QFile::rename(roots.dataRoot() + "/RTM", roots.dataRoot() + "/rtm"));
    ReportRun run(roots.settings(sqlite.db()));
    EXPECT_EQ(run.run("S", 1511, JobA, false, QString(), screens), Outcome::Previewed);
    EXPECT_TRUE(run.templatePath().endsWith("/rtm/PAF_11F.RTM")) << run.templatePath();
}

TEST_F(ReportRunTest, RowsAreTheJobsInTheOrderOfTheirPage)
{
    const QSqlDatabase db = sqlite.db();
    // Annex rows inserted out of order, and a row of the other job in between.
    exec(db, "INSERT INTO Paf_ann (RGUID, ID, NO_PEUP, NOM) VALUES (?, ?, ?, ?)", {JobA, 7, "2", "c"});
    exec(db, "INSERT INTO Paf_ann (RGUID, ID, NO_PEUP, NOM) VALUES (?, ?, ?, ?)", {JobB, 1, "1", "autre"});
    exec(db, "INSERT INTO Paf_ann (RGUID, ID, NO_PEUP, NOM) VALUES (?, ?, ?, ?)", {JobA, 9, "1", "b"});
    exec(db, "INSERT INTO Paf_ann (RGUID, ID, NO_PEUP, NOM) VALUES (?, ?, ?, ?)", {JobA, 3, "1", "a"});
    // No ID is given, so both rows have a null ID. They must come out as y then z, following
    // NO_PEUP 1 then 3 rather than insertion order.
    exec(db, "INSERT INTO Paf_peup (RGUID, NO_PEUP, NOM) VALUES (?, ?, ?)", {JobA, "3", "z"});
    exec(db, "INSERT INTO Paf_peup (RGUID, NO_PEUP, NOM) VALUES (?, ?, ?)", {JobA, "1", "y"});
    struct Case { int code; QStringList names; };
    // For 1011 the expected order fits NO_PEUP then ID: (1,3) a, (1,9) b, (2,7) c. Ordering by ID
    // alone would give a, c, b. JobB's row never appears.
    const Case cases[] = {
        {1011, {"a", "b", "c"}},
        {1004, {"y", "z"}},
        {1001, {}},
        {30, {}},
    };
    for (const Case& c : cases) {
        ReportRun run(roots.settings(db));
        ASSERT_EQ(run.run("S", c.code, JobA, false, QString(), screens), Outcome::Previewed) << c.code;
        const auto rows = run.pipelines()->mainTable();
        QStringList names;
        for (int r = 0; r < rows->rowCount(); ++r) names << rows->value(r, "nom").toString();
        // Page 30 reads the prescription table, where JobA has one row, so only the count is
        // checked.
        if (c.code == 30) EXPECT_EQ(rows->rowCount(), 1);
        else EXPECT_EQ(names, c.names) << c.code;
    }
}

namespace {

// The registration page prints the owners and lots of the selection, whatever the job.
void checkRegistrationPage(const QSqlDatabase& db)
{
    exec(db, "CREATE TABLE Sel_mult (CLE_SESSION VARCHAR(36), NO_ACT VARCHAR(4), NO_PROP VARCHAR(10), AGENCE VARCHAR(2))");
    exec(db, "CREATE TABLE Inf_prod (NO_ACT VARCHAR(4), NOM_PROD VARCHAR(60), MUNICIP VARCHAR(40))");
    exec(db, "CREATE TABLE Inf_prop (NO_ACT VARCHAR(4), NO_PROP VARCHAR(10), LOT VARCHAR(10), RANG VARCHAR(30), "
             "UNITE_C VARCHAR(6), MUNICIP VARCHAR(6), TENURE VARCHAR(2))");
    exec(db, "CREATE TABLE Municipa (CODE_MUNIC VARCHAR(6), NOM_MUNIC VARCHAR(40))");
    exec(db, "CREATE TABLE U_cadast (CODE_CADAS VARCHAR(6), NOM_CADAS VARCHAR(40))");
    exec(db, "CREATE TABLE Agence (CODE VARCHAR(2), CHEMIN_DBF VARCHAR(2))");
    // Global_v::Cle_session is the current session key. Only Sel_mult rows under it are listed,
    // and the 0003 row under another key must not be.
    for (const char* act : {"0001", "0002"})
        exec(db, "INSERT INTO Sel_mult VALUES (?, ?, '1', '01')", {Global_v::Cle_session, act});
    // the selection of another workstation is not listed
    exec(db, "INSERT INTO Sel_mult VALUES ('autre-poste', '0003', '1', '01')");
    exec(db, "INSERT INTO Inf_prod VALUES ('0003', 'Autre Poste', 'Matane')");
    exec(db, "INSERT INTO Inf_prop VALUES ('0003', '1', '5', 'R1', 'C1', 'M1', '2')");
    exec(db, "INSERT INTO Inf_prod VALUES (?, ?, ?)", {"0001", "Zoé Tremblay", "Rimouski"});
    exec(db, "INSERT INTO Inf_prod VALUES (?, ?, ?)", {"0002", "André D'Amour", "Mont-Joli"});
    exec(db, "INSERT INTO Inf_prop VALUES (?, '1', ?, ?, ?, 'M1', '2')", {"0001", "12", "R3", "C1"});
    exec(db, "INSERT INTO Inf_prop VALUES (?, '1', ?, ?, ?, 'M1', '2')", {"0002", "7", "R1", "C1"});
    exec(db, "INSERT INTO Inf_prop VALUES (?, '1', ?, ?, ?, 'M1', '2')", {"0002", "8", "R1", "C9"});
    exec(db, "INSERT INTO Municipa VALUES (?, ?)", {"M1", "Sainte-Luce"});
    exec(db, "INSERT INTO U_cadast VALUES (?, ?)", {"C1", "Canton Macpès"});
    // Agency 01 has two rows here, yet each lot must still be listed once, giving two rows rather
    // than four.
    exec(db, "INSERT INTO Agence VALUES ('01', '2'), ('01', '4')");

    Roots roots;
    RecordedScreens screens;
    Messages::Recorder messages;
    const QString pdf = roots.file("enregistrement.pdf");
    ReportRun run(roots.settings(db));
    ASSERT_EQ(run.run("S", 1999, JobA, true, pdf, screens), Outcome::PdfWritten) << messages.shown.join('\n');
    const auto rows = run.pipelines()->mainTable();
    ASSERT_EQ(rows->rowCount(), 2); // lot 8 has no cadastral unit row: not listed
    // Row 0 is owner 0002's lot 7, ahead of owner 0001's lot 12.
    EXPECT_EQ(rows->value(0, "NOM_PROD").toString(), "André D'Amour");
    EXPECT_EQ(rows->value(0, "Lot_1").toString(), "7");
    // Municip on row 1 is owner 0001's own Inf_prod MUNICIP text, not the Municipa name for code
    // M1.
    EXPECT_EQ(rows->value(1, "Municip").toString(), "Rimouski");
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("André D'Amour")) << text;
    EXPECT_TRUE(text.contains("Zoé Tremblay"));
}

} // namespace

TEST(ReportRegistration, OwnersListOnSqlite)
{
    TestSupport::SqliteDb sqlite;
    checkRegistrationPage(sqlite.db());
}

TEST(ReportRegistration, OwnersListOnPostgres)
{
    TestSupport::PostgresDb pg;
    // The test is skipped rather than failed when no PostgreSQL test server answers.
    if (!pg.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    checkRegistrationPage(pg.db());
}

TEST_F(ReportRunTest, DatabaseFailureIsToldAndWritesNothing)
{
    // Dropping Paf_exec2 makes page 33's data query fail. Exactly one message follows: the fixed
    // text, then the database error.
    exec(sqlite.db(), "DROP TABLE Paf_exec2");
    const QString pdf = roots.file("rapport.pdf");
    ReportRun run(roots.settings(sqlite.db()));
    EXPECT_EQ(run.run("S", 33, JobA, true, pdf, screens), Outcome::Failed);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith("Les données du rapport ne peuvent pas être lues : "));
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(ReportRunTest, UnreadableTemplateOrPdfFolderIsTold)
{
    // Truncated XML replaces page 31's template, so loading it fails before any screen opens.
    TestSupport::writeFile(roots.dataRoot() + "/RTM/Pres_1b.rtm", "<kexireport><report:content>");
    ReportRun broken(roots.settings(sqlite.db()));
    EXPECT_EQ(broken.run("S", 31, JobA, false, QString(), screens), Outcome::Failed);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains("est illisible")) << messages.shown[0];

    messages.shown.clear();
    // The folder "pas de dossier" does not exist, so the PDF cannot be created. The message names
    // the full path.
    const QString pdf = roots.file("pas de dossier/prescription.pdf");
    ReportRun run(roots.settings(sqlite.db()));
    EXPECT_EQ(run.run("S", 30, JobA, true, pdf, screens), Outcome::Failed);
    EXPECT_EQ(messages.shown,
              QStringList{"Le fichier PDF " + pdf + " ne peut pas être écrit : fichier ou dossier introuvable."});
    // A failed write must not fall back to any screen.
    EXPECT_TRUE(screens.calls.isEmpty());
}

TEST(ReportRunPostgres, JobRowsAreReadWithLowerCaseColumns)
{
    TestSupport::PostgresDb pg;
    if (!pg.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    createWorkTables(pg.db());
    addPrescription(pg.db(), JobA, "0102203250001", "Gérard L'Heureux");
    addPrescription(pg.db(), JobB, "0102203250002", "Simone Desrosiers");
    Roots roots;
    RecordedScreens screens;
    Messages::Recorder messages;
    const QString pdf = roots.file("pg.pdf");
    ReportRun run(roots.settings(pg.db()));
    // This time the run is for JobB, so finding its rows shows the job filter works, not just row
    // order.
    ASSERT_EQ(run.run("S", 30, JobB, true, pdf, screens), Outcome::PdfWritten) << messages.shown.join('\n');
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Simone Desrosiers")) << text;
    EXPECT_TRUE(text.contains("SAB")); // the second row, found by its prescription number
    // Nothing from JobA may appear.
    EXPECT_FALSE(text.contains("Heureux"));
}
