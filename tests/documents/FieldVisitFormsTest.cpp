/*
 * Tests the field-visit documents from choice to PDF. FieldVisitForms turns ticked list items into
 * codes, fills the paf_visi work table with one row per parcel under a session key, and clears
 * that session's rows. FieldVisitPrints then prints forms, lists and letters from those rows, and
 * the TPrint_vis window feeds the visits-done period from its own date boxes. The FieldVisitRun
 * fixture seeds owners, lots, prescriptions, archived works lines, plant requests and visits;
 * column() reads one paf_visi column back. Prints are judged through pdftotext, pdfimages and
 * pdfinfo on the written files: their text, picture count and page count.
 */
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "documents/FieldVisitForms.h"
#include "platform/Dataset.h"
#include "platform/RowInserter.h"

namespace {

TEST(FieldVisitChoices, CodesOfTickedItems)
{
    // Group items keep their code before the dash: "PL- Plantations" gives "PL". Years keep their
    // last two digits. Tenures keep their first three characters, spaces included ("1  "), and an
    // empty item is dropped.
    EXPECT_EQ(FieldVisitForms::groupCodes({"PL- Plantations", "RG-Regarni "}), (QStringList{"PL", "RG"}));
    EXPECT_EQ(FieldVisitForms::yearCodes({"2022", "1999"}), (QStringList{"22", "99"}));
    EXPECT_EQ(FieldVisitForms::tenureCodes({"1  Privée", ""}), (QStringList{"1  "}));
    // Items count down from the given year to 1975: 2026 − 1975 + 1 = 52.
    const QStringList years = FieldVisitForms::yearItems(2026);
    EXPECT_EQ(years.first(), "2026");
    EXPECT_EQ(years.last(), "1975");
    EXPECT_EQ(years.size(), 52);
}

// Owner 0001, lot 01 with parcel 3: a report whose 12 archived lines closed in 2022, 3 plant
// requests and 7 visits; a second owner whose works closed in 2021.
class FieldVisitRun : public SchemaEngineTest {
protected:
    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        if (IsSkipped()) return;
        add("Travaux", {"CODE_INT", "GROUPE"}, {{"101", "PL"}, {"102", "CC"}});
        add("Municipa", {"CODE_MUNIC", "NOM_MUNIC"}, {{"01010", "Saint-Louis"}});
        add("U_cadast", {"CODE_CADAS", "NOM_CADAS"}, {{"C1", "Canton Nord"}});
        add("Inf_prod", {"NO_ACT", "NOM_PROD", "NAS", "MUNICIP"},
            {{"0001", "L'Heureux, Gérard", "123456789", "Lévis"}, {"0002", "Dubé, Anne", "987654321", "Québec"}});
        // RANG holds a two-character code, a space, then a 25-character name. The search splits it
        // into "03" and a name cut to 20 characters.
        add("Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "MUNICIP", "UNITE_C", "RANG", "TENURE", "LOT", "UNITE_A"},
            {{"LOT1", "0001", "01", "01010", "C1", "03 " + QString(25, 'x'), "1  ", "12A", "042"},
             {"LOT2", "0002", "01", "01010", "C1", "04 Rang", "4  ", "7", "043"}});
        add("Inf_pres", {"NO_PRESC", "ID_PROP", "PNO_PARC", "PUNITE", "DRAIN", "PLOT1", "PLOT2", "PLOT3"},
            {{"P1", "LOT1", "3", "2.5", "Bon", "57-P", "58", ""}, {"P2", "LOT2", "1", "1", "", "7", "", ""}});
        QList<QVariantList> lines;
        for (int i = 1; i <= 12; ++i)
            lines << QVariantList{"P1", "1", QString::number(i % 10), "101", QStringLiteral("A%1").arg(i), "22"};
        // The second owner's line is in state 21, so it is found only when year 21 is ticked.
        lines << QVariantList{"P2", "1", "1", "101", "B1", "21"};
        add("Banque_h", {"NO_PRESC", "NO_RAP", "NO_LIGNE", "CODE_INT", "CODE_ACT", "ETAT"}, lines);
        // The MEL request belongs to report 2, and ESS3 stays empty, so only report 1's two plants
        // fill the slots.
        add("Demande", {"NO_PRESC", "NO_RAP", "ESSENCE", "QUANTITE_E", "DENSITE"},
            {{"P1", "1", "EPN", 1000, 2000}, {"P1", "1", "PIG", 500, 1500}, {"P1", "2", "MEL", 9, 9}});
        QList<QVariantList> visits;
        // Visits fall on the first of months 1 to 7 of 2022, with survival 10·i. Odd months are
        // "Suivi d'éclaircie" with TRAV_A_F 1; even months are "Survie" with 0. visitsDone's works
        // flag selects between them.
        for (int i = 1; i <= 7; ++i)
            visits << QVariantList{"LOT1", "3", QDate(2022, i, 1), QString::number(i * 10),
                                   i % 2 ? "Suivi d'éclaircie" : "Survie", i % 2};
        add("Suivie_p", {"ID_PROP", "NO_PARC", "DATE_V", "SURVIE", "TYPE_RAP", "TRAV_A_F"}, visits);
        // A row of another session that search and clear must leave as it is.
        add("paf_visi", {"CLE_SESSION", "NOM_PROD"}, {{"OTHER", "autre poste"}});
    }
    void add(const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
    {
        RowInserter inserter(db(), table, columns);
        for (const QVariantList& row : rows) inserter.add(row);
    }
    // Reads one paf_visi column as text for the rows matching where (session S by default), in ID
    // order.
    QStringList column(const QString& name, const QString& where = "CLE_SESSION = 'S'")
    {
        Dataset ds(db());
        ds.setSql(QStringLiteral("SELECT %1 FROM paf_visi WHERE %2 ORDER BY ID").arg(name, where));
        ds.open();
        QStringList values;
        for (ds.first(); !ds.eof(); ds.next()) values << ds.field(0).asString();
        return values;
    }
};

TEST_P(FieldVisitRun, SearchFillsOneRowPerParcelWithItsSlots)
{
    FieldVisitForms forms(db(), "S");
    // search returns the count of rows written: one, for parcel 3 of LOT1. LOT2's PL line is in
    // state 21, not 22.
    ASSERT_EQ(forms.search({{"PL"}, {"22"}, {}}), 1);
    EXPECT_EQ(column("NO_PARC"), QStringList{"3"});
    EXPECT_EQ(column("VIL_PROD"), QStringList{"Lévis"});  // the owner's town, printed in the form's address
    EXPECT_EQ(column("RANG_CODE"), QStringList{"03"});
    EXPECT_EQ(column("RANG_NOM"), QStringList{QString(20, 'x')});
    EXPECT_EQ(column("UNITE_MRN"), QStringList{"042"});  // the lot's management unit
    EXPECT_EQ(column("DRAINAGE"), QStringList{"Bon"});
    // Each lot of the prescription in its own column, read by its own name.
    EXPECT_EQ(column("LOT1") + column("LOT2") + column("LOT3") + column("LOT4") + column("LOT5"),
              (QStringList{"57-P", "58", "", "", ""}));
    EXPECT_EQ(column("CODE_ACT1"), QStringList{"A1"});
    EXPECT_EQ(column("CODE_ACT10"), QStringList{"A10"}); // lines 11 and 12 have no slot
    // Plants of the report once each; visits 6 and 7 wrap onto slots 1 and 2.
    EXPECT_EQ(column("ESS1") + column("ESS2") + column("ESS3"), (QStringList{"EPN", "PIG", ""}));
    // Survivals 10 to 70 fill five slots and then wrap. Visit 6 (60) and visit 7 (70) overwrite
    // slots 1 and 2, while slot 3 keeps 30 and slot 5 keeps 50.
    EXPECT_EQ(column("POUR_SV1") + column("POUR_SV2") + column("POUR_SV3") + column("POUR_SV5"),
              (QStringList{"60", "70", "30", "50"}));
    // Another workstation's row is left alone.
    EXPECT_EQ(column("NOM_PROD", "CLE_SESSION = 'OTHER'"), QStringList{"autre poste"});
}

TEST_P(FieldVisitRun, SearchChoices)
{
    FieldVisitForms forms(db(), "S");
    struct Case {
        const char* name;
        FieldVisitForms::SearchChoice choice;
        QStringList owners;
    };
    // Ticking both years finds both owners, and tenure "4  " keeps only LOT2's owner. Group CC
    // finds nothing because no seeded line uses code 102. An empty year or group list finds
    // nothing.
    const Case cases[] = {
        {"two years", {{"PL"}, {"22", "21"}, {}}, {"0001", "0002"}},
        {"tenure", {{"PL"}, {"22", "21"}, {"4  "}}, {"0002"}},
        {"other group", {{"CC"}, {"22", "21"}, {}}, {}},
        {"no year ticked", {{"PL"}, {}, {}}, {}},
        {"no group ticked", {{}, {"22"}, {}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each search replaces the session's rows, so column() shows only this case's owners.
        forms.search(c.choice);
        EXPECT_EQ(column("NO_ACT"), c.owners);
    }
}

TEST_P(FieldVisitRun, VisitsDoneAndClearing)
{
    FieldVisitForms forms(db(), "S");
    // 1 February to 30 June holds the visits of months 2 to 6. With the works flag on, only odd
    // months count: March and May give 2 rows.
    ASSERT_EQ(forms.visitsDone({QDate(2022, 2, 1), QDate(2022, 6, 30), {}, true}), 2); // March and May
    EXPECT_EQ(column("DATE_VIS1"), (QStringList{"2022-03-01", "2022-05-01"}));
    EXPECT_EQ(column("VIL_PROD"), (QStringList{"Lévis", "Lévis"}));
    EXPECT_EQ(column("LOT1"), (QStringList{"12A", "12A"}));
    // With the flag off the even months count instead: February, April and June give 3.
    EXPECT_EQ(forms.visitsDone({QDate(2022, 2, 1), QDate(2022, 6, 30), {}, false}), 3); // February, April, June
    // Tenure "4  " belongs to LOT2, which has no visits.
    EXPECT_EQ(forms.visitsDone({QDate(2022, 1, 1), QDate(2022, 12, 31), {"4  "}, true}), 0);
    forms.search({{"PL"}, {"22"}, {}});
    // clear empties session S only; the OTHER row stays.
    forms.clear();
    EXPECT_TRUE(column("ID").isEmpty());
    EXPECT_EQ(column("ID", "CLE_SESSION = 'OTHER'").size(), 1);
}

ON_BOTH_ENGINES(FieldVisitRun);

} // namespace

// --- printing the rows ---
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "PdfWords.h"
#include "documents/FieldVisitPrints.h"
#include "documents/OwnTemplatePrint.h"
#include "WindowInput.h"
#include "documents/TPrint_vis.h"
#include "platform/DateBox.h"
#include "platform/Messages.h"
#include "reports/ReportTemplates.h"

namespace {

// Starts the tool, waits up to 30 s, and returns only what it wrote to standard output.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

int imageCount(const QString& pdf)
{
    // pdfimages lists a two-line heading, then one line per picture.
    return runTool("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).size() - 2;
}

TEST(FieldVisitLetters, EachTickedTypeTakesItsPositionInTheList)
{
    const QStringList types{"Survie", "Dégagement", "Suivi d'éclaircie"};
    // A position is the 1-based index of a ticked type in types. Letters come in the list's order,
    // not the ticked order: Survie at 1, then "Suivi d'éclaircie" at 3.
    const auto letters = FieldVisitPrints::letters(types, {"Suivi d'éclaircie", "Survie"});
    ASSERT_EQ(letters.size(), 2);
    EXPECT_EQ(letters[0].position, 1);
    EXPECT_EQ(letters[1].position, 3);
    EXPECT_EQ(letters[1].visitType, "Suivi d'éclaircie");
}

TEST_P(FieldVisitRun, FormsListsAndLettersPrintFromTheSessionRows)
{
    QTemporaryDir root;
    // installDefaults returns the number of templates it copied into root.
    ASSERT_GT(ReportTemplates::installDefaults(root.path()), 0);
    ASSERT_TRUE(QFileInfo::exists(root.filePath("L_visit3.rtm")));   // letters in the data root itself
    ASSERT_TRUE(QFileInfo::exists(root.filePath("RTM/visit_1.rtm")));
    QDir(root.path()).mkpath("jpg_paf");
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    // A photo in jpg_paf, which the form prints and the detailed list does not: imageCount gives 1
    // for the form and 0 for the list.
    ASSERT_TRUE(photo.save(root.filePath("jpg_paf/000101.JPG")));
    const FieldVisitPrints::Settings settings{db(), "S", root.path(), root.path()};

    // The works lines' areas, beside their states (closed in 2022: "22").
    execSql(db(), "UPDATE Banque_h SET SUPERFICIE = 9.2");
    // Prints read the session's rows, so the search has to run before them.
    FieldVisitForms(db(), "S").search({{"PL"}, {"22"}, {}});
    const QString form = root.filePath("form.pdf"), list = root.filePath("list.pdf");
    auto print = FieldVisitPrints::print(settings, FieldVisitPrints::Kind::Form);
    ASSERT_TRUE(print->load());
    ASSERT_TRUE(print->toPdf(form));
    const QString formText = runTool("pdftotext", {form, "-"});
    EXPECT_TRUE(formText.contains("L'Heureux, Gérard")) << formText;
    EXPECT_TRUE(formText.contains("A10"));
    // The prescription's lots, each once.
    EXPECT_EQ(formText.count("57-P"), 1) << formText;
    // Word boundaries keep 58 from being counted inside a longer figure.
    EXPECT_EQ(formText.count(QRegularExpression("\\b58\\b")), 1) << formText;
    EXPECT_EQ(imageCount(form), 1);  // the lot photo, on the form only
    print = FieldVisitPrints::print(settings, FieldVisitPrints::Kind::DetailedList);
    ASSERT_TRUE(print->load() && print->toPdf(list));
    EXPECT_EQ(imageCount(list), 0);
    // Each work's area and state apart ("9.20 22", not "9.2022"), no text over another.
    for (const QString& pdf : {form, list})
        for (const auto& page : TestSupport::pdfWords(pdf)) {
            const QStringList over = TestSupport::overlappingWords(page);
            EXPECT_TRUE(over.isEmpty()) << pdf.toStdString() << ": " << over.join('\n').toStdString();
        }
    const auto listPages = TestSupport::pdfWords(list);
    ASSERT_FALSE(listPages.isEmpty());
    EXPECT_TRUE(TestSupport::printsWhole(listPages[0], "9.20")) << runTool("pdftotext", {"-layout", list, "-"}).toStdString();
    for (const auto& word : listPages[0]) EXPECT_FALSE(word.text.startsWith("9.202")) << word.text.toStdString();

    // The third type's letter, chosen by value although the type holds an apostrophe; a missing
    // letter is reported.
    FieldVisitForms(db(), "S").visitsDone({QDate(2022, 1, 1), QDate(2022, 12, 31), {}, true});
    auto letter = FieldVisitPrints::letter(settings, {3, "Suivi d'éclaircie"});
    const QString letterPdf = root.filePath("letter.pdf");
    ASSERT_TRUE(letter->load() && letter->toPdf(letterPdf));
    const QString letterText = runTool("pdftotext", {letterPdf, "-"});
    EXPECT_TRUE(letterText.contains("Suivi d'éclaircie")) << letterText;
    EXPECT_EQ(runTool("pdfinfo", {letterPdf}).contains(QRegularExpression("Pages:\\s+4")), true);
    // Without its template the letter's load fails and names the missing file.
    QFile::remove(root.filePath("L_visit3.rtm"));
    Messages::Recorder recorder;
    EXPECT_FALSE(FieldVisitPrints::letter(settings, {3, "Suivi d'éclaircie"})->load());
    EXPECT_EQ(recorder.shown, QStringList{"Formulaire L_visit3.rtm inexistant"});
    // A type without a visit that calls for works in the period: said, rather than a page of
    // letterhead alone.
    recorder.shown.clear();
    // After that visitsDone every row is an odd-month "Suivi d'éclaircie" visit. No Survie row
    // remains, so letter returns null and says why in one message.
    EXPECT_EQ(FieldVisitPrints::letter(settings, {1, "Survie"}), nullptr);
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].contains("« Survie »") && recorder.shown[0].contains("pas de lettre à imprimer"))
        << recorder.shown[0].toStdString();
    // A search that finds no visit: each of its prints says so, rather than a page of letterhead
    // alone.
    FieldVisitForms(db(), "S").search({{"ZZ"}, {}, {}});
    for (auto kind : {FieldVisitPrints::Kind::Form, FieldVisitPrints::Kind::DetailedList,
                      FieldVisitPrints::Kind::SummaryList}) {
        recorder.shown.clear();
        EXPECT_EQ(FieldVisitPrints::print(settings, kind), nullptr);
        ASSERT_EQ(recorder.shown.size(), 1);
        EXPECT_TRUE(recorder.shown[0].startsWith("Aucune visite") && recorder.shown[0].endsWith("rien à imprimer."))
            << recorder.shown[0].toStdString();
    }
    // No social insurance number in any message.
    for (const QString& message : recorder.shown) EXPECT_FALSE(message.contains("123456789"));
}

// The visits-done period typed in the window's own boxes, then its print button: the visits the
// period holds reach the work table (the list's template is missing here, which is said).
TEST_P(FieldVisitRun, TheVisitsPeriodIsTypedWholeInEitherForm)
{
    QTemporaryDir root;
    // root is an empty temporary directory without templates. Every print that gets past the dates
    // therefore ends with the missing-template message.
    TPrint_vis window({db(), "S", root.path(), root.path()}, false);
    QPushButton* print = nullptr;
    // The print button is found by its caption.
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == "Imprimer") print = b;
    ASSERT_NE(print, nullptr);
    const QString missing = "Formulaire visit_3.rtm inexistant";
    // Cases run in order on one window. A refused date leaves the box holding the previous case's
    // date, and a reversed period leaves the previous case's rows in place.
    struct Case {
        const char* name;
        QString from, to;        // typed, then Tab
        QString shownFrom, shownTo;
        QStringList said;
        QStringList visits;      // DATE_VIS1 of the session's rows after the print
    } cases[] = {
        {"an empty box is left by Tab, then named", "", "2022-06-30", "", "2022-06-30",
         {"« Entre le » : tapez une date, aaaa-mm-jj ou jj/mm/aaaa."}, {}},
        {"both forms, the year too", "2022-02-01", "30/06/2022", "2022-02-01", "2022-06-30", {missing},
         {"2022-03-01", "2022-05-01"}},
        {"one-digit day and month", "1/3/2022", "2022-7-1", "2022-03-01", "2022-07-01", {missing},
         {"2022-03-01", "2022-05-01", "2022-07-01"}},
        {"an impossible date is refused, the box keeps its date", "31/02/2022", "2022-05-31", "2022-03-01",
         "2022-05-31", {"« 31/02/2022 » n'est pas une date du calendrier.", missing}, {"2022-03-01", "2022-05-01"}},
        {"a date without its year is refused", "2022-03-01", "13/12", "2022-03-01", "2022-05-31",
         {"« 13/12 » n'est pas une date : tapez-la en entier, aaaa-mm-jj ou jj/mm/aaaa (2026-12-13 ou 13/12/2026).",
          missing},
         {"2022-03-01", "2022-05-01"}},
        {"a reversed period is said, nothing printed", "2022-05-31", "2022-03-01", "2022-05-31", "2022-03-01",
         {"« Entre le » (2022-05-31) est après « et le » (2022-03-01) : la période est inversée, rien n'a été "
          "imprimé."},
         {"2022-03-01", "2022-05-01"}},
        {"a period without visits is said, nothing printed", "2023-01-01", "2023-12-31", "2023-01-01", "2023-12-31",
         {"Aucune visite du 2023-01-01 au 2023-12-31 pour ces choix : rien n'a été imprimé."}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messages::Recorder said;
        EXPECT_TRUE(WindowInput::retype(window.visitsFrom(), c.from));
        EXPECT_TRUE(WindowInput::retype(window.visitsTo(), c.to));
        EXPECT_EQ(window.visitsFrom()->text(), c.shownFrom);
        EXPECT_EQ(window.visitsTo()->text(), c.shownTo);
        WindowInput::click(print);
        EXPECT_EQ(said.shown, c.said);
        // Rows are written before the missing template is reported, so DATE_VIS1 shows the
        // period's works visits. For example, 1/3/2022 to 2022-7-1 holds March, May and July; a
        // period with no visits leaves no rows at all.
        EXPECT_EQ(column("DATE_VIS1"), c.visits);
    }
}

} // namespace
