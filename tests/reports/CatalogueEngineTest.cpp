// The report catalogue answers each request with its template, paper, pipeline and rows, without
// a screen; then previews, archives as PDF or opens the designer, and builds the map result.
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "CatalogueFixture.h"
#include "platform/Formats.h"
#include "reports/CatalogueCodes.h"
#include "reports/CatalogueFills.h"
#include "reports/ReportTemplates.h"

using namespace CatalogueFixture;

namespace {

INSTANTIATE_TEST_SUITE_P(Engines, CatalogueTest, ::testing::Values(Engine::Sqlite, Engine::Postgres));

// Reads the template as XML and takes the first report:page-style element, returning its page size
// with " landscape" appended when its orientation is landscape. For example, "A4" with landscape
// gives "A4 landscape", the same form paperName uses for "Legal landscape". A template with no
// page-style element gives an empty element, so its attributes read as empty.
QString pageSizeOf(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    QDomDocument d;
    d.setContent(&f);
    const QDomElement style = d.elementsByTagName("report:page-style").at(0).toElement();
    QString name = style.attribute("report:page-size");
    if (style.attribute("report:print-orientation") == "landscape") name += " landscape";
    return name;
}

TEST_P(CatalogueTest, EveryCodeAnswersItsTemplatePaperPipelineAndRows)
{
    // The states field is the works-state filter in its quoted, comma-ended form, such as
    // "\"PF\","; rows is the expected row count; page stays null when the template's page matches
    // the paper.
    struct Case {
        const char* code;
        const char* templateName;
        const char* paper;
        const char* pipeline;
        const char* states;
        int rows;
        // The shipped template's page, when it is not the component's: landscape, so that every
        // column shows the largest totals whole.
        const char* page = nullptr;
    };
    // RT4 and RT8 share the rap_trav4 template yet expect different row counts (4 and 2), so the
    // code, not the template, decides the rows.
    const Case cases[] = {
        {"P1", "rap_prod", "Legal", "BDEPipeline1", "", 2},     {"P3", "rap_jour", "Legal", "BDEPipeline1", "", 2},
        {"P4", "Lettre_1", "Legal", "BDEPipeline1", "", 2},     {"P5", "Etiquet_1", "Letter", "BDEPipeline1", "", 1},
        {"L1", "rap_prop", "Legal", "BDEPipeline1", "", 0},     {"L2", "rap_conv", "Legal", "BDEPipeline1", "", 0},
        {"L3", "Lettre_2", "Legal", "BDEPipeline1", "", 0},     {"L4", "Etiquet_2", "Letter", "BDEPipeline1", "", 0},
        {"A1", "rap_action", "Legal", "BDEPipeline1", "", 1},   {"M1", "rap_peup", "Legal", "BDEPipeline1", "", 1},
        {"C1", "rap_pres", "Legal", "BDEPipeline1", "", 2},     {"C2", "Lettre_p", "Legal", "BDEPipeline1", "", 1},
        {"E1", "Lettre_3", "Legal", "BDEPipeline1", "", 1},     {"X1", "rap_exec", "Legal", "BDEPipeline1", "", 1},
        {"RT1", "rap_trav1", "Letter", "BDEPipeline3", "\"PF\",", 1, "Letter landscape"},
        {"RT2", "rap_trav2", "Letter", "BDEPipeline3", "\"PF\",", 2},
        {"RT4", "rap_trav4", "A4", "BDEPipeline3", "\"PF\",", 4, "A4 landscape"},
        {"RT5", "rap_trav5", "A4", "BDEPipeline4", "\"PF\",", 1, "A4 landscape"},
        {"RT6", "rap_trav6", "Letter", "BDEPipeline3", "\"EX\",", 2, "Letter landscape"},
        {"RT7", "rap_trav7", "Letter", "BDEPipeline3", "\"PG\",", 1},
        {"RT8", "rap_trav4", "A4", "BDEPipeline3", "\"PF\",", 2, "A4 landscape"},
        {"RT9", "rap_trav9", "Letter", "BDEPipeline3", "\"PS\",", 2},
        {"RP1", "rap_pl1", "Legal landscape", "BDEPipeline5", "\"PS\",", 0},
        {"RP2", "rap_pl2", "Legal landscape", "BDEPipeline5", "\"PF\",", 0},
        {"HP1", "rap_hp1", "Letter", "ppBDBPipeline7", "", 0, "Letter landscape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Codes starting with R get a works request built from their states; every other code, HP1
        // included, starts from an empty request.
        CatalogueRequest request = QString(c.code).startsWith("R") ? works(c.code, c.states) : CatalogueRequest{};
        request.Choix_rap = c.code;
        // For RP1 and RP2, the condition that works() put in the request is dropped, so those
        // lists run with no condition.
        if (QString(c.code) == "RP1" || QString(c.code) == "RP2") request.Mrequete.clear();
        const CatalogueAnswer a = prepare(request);
        // The trace names the code, and the ASSERT stops the test at the first code that fails to
        // prepare.
        ASSERT_TRUE(a.ok()) << a.error;
        EXPECT_EQ(QFileInfo(a.templatePath).fileName(), QString(c.templateName) + ".rtm");
        EXPECT_EQ(CatalogueCodes::paperName(a.code), c.paper);
        // The template's own page is checked against page when it is set, and otherwise against
        // paper. For example, RT1 prints on Letter while its template declares "Letter landscape".
        EXPECT_EQ(pageSizeOf(a.templatePath), c.page ? c.page : c.paper);
        EXPECT_EQ(a.code.pipeline, c.pipeline);
        // The row set must exist before its count is read.
        ASSERT_TRUE(a.rows);
        EXPECT_EQ(a.rows->rowCount(), c.rows);
    }
    // Nothing is left in the work tables once the reports have read their rows.
    for (const char* table : {"Tmp_rap1", "Tmp_rap2", "Tmp_rap3", "Rap_pl1"})
        EXPECT_EQ(queryValue(db, QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0) << table;
}

TEST_P(CatalogueTest, TemplatesComeFromTheDataRootOrTheChosenFileAndAMissingOneStopsTheRequest)
{
    // The chosen file lies outside the data root and has an upper-case extension; Autre_rtm takes
    // precedence over the data root's template.
    const QString other = roots.file("autre/Mon_modele.RTM");
    TestSupport::writeFile(other, ReportTemplates::defaultTemplate("rap_prod.rtm"));
    CatalogueRequest request;
    request.Choix_rap = "P1";
    request.Autre_rtm = other;
    EXPECT_EQ(prepare(request).templatePath, other);

    // The data root's file is found whatever the case of its name.
    QFile::rename(roots.dataRoot() + "/RTM/rap_prod.rtm", roots.dataRoot() + "/RTM/RAP_PROD.rtm");
    // With Autre_rtm cleared, the lookup returns to the data root's RTM folder, where only the
    // renamed upper-case file now exists.
    request.Autre_rtm.clear();
    EXPECT_TRUE(prepare(request).templatePath.endsWith("RAP_PROD.rtm"));

    // Once the file is removed, the error names the expected lower-case path, not the renamed one,
    // and no rows are produced.
    QFile::remove(roots.dataRoot() + "/RTM/RAP_PROD.rtm");
    const CatalogueAnswer missing = prepare(request);
    EXPECT_EQ(missing.error, "Formulaire " + roots.dataRoot() + "/RTM/rap_prod.rtm inexistant");
    EXPECT_FALSE(missing.rows);
    // For the unknown code Z9, no path is found, so the message holds nothing between its two
    // spaces.
    request.Choix_rap = "Z9";
    EXPECT_EQ(prepare(request).error, "Formulaire  inexistant");

    // The recorder collects the messages shown while it lives. A run with a missing template must
    // show exactly one message and open no screen.
    Messages::Recorder messages;
    RecordingScreens screens;
    request.Choix_rap = "P1";
    EXPECT_EQ(ReportCatalogue(settings()).run(request, screens, nullptr), ReportCatalogue::Outcome::MissingTemplate);
    EXPECT_TRUE(screens.calls.isEmpty());
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_P(CatalogueTest, ArchiveHoldsThePdfAndTheAdministratorGetsTheDesignerInstead)
{
    CatalogueRequest request;
    request.Choix_rap = "P1";
    request.Ok_archive = true;
    Messages::Recorder messages;
    RecordingScreens screens;
    // With settings(true), the run opens the designer on the template instead of archiving, and no
    // archive file is written.
    const ReportCatalogue admin(settings(true));
    EXPECT_EQ(admin.run(request, screens, nullptr), ReportCatalogue::Outcome::Designed);
    EXPECT_EQ(screens.calls, QStringList{"design"});
    EXPECT_TRUE(screens.designedTemplate.endsWith("rap_prod.rtm"));
    EXPECT_FALSE(QFile::exists(admin.archivePath()));

    // The same screens object is reused, so calls still holding only "design" shows that archiving
    // opened no screen.
    const ReportCatalogue user(settings());
    EXPECT_EQ(user.run(request, screens, nullptr), ReportCatalogue::Outcome::Archived);
    EXPECT_EQ(screens.calls, QStringList{"design"});
    ASSERT_TRUE(QFile::exists(user.archivePath())) << messages.shown.join("\n");
    EXPECT_TRUE(user.archivePath().endsWith("qzarchive.raf"));
    // The archive is a PDF read back as text, so the owner's name and the list heading prove real
    // rows were printed.
    const QString text = ReportFixture::pdfText(user.archivePath());
    EXPECT_TRUE(text.contains("L'Heureux, Jean")) << text;
    EXPECT_TRUE(text.contains("LISTE DES PROPRIÉTAIRES"));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("\n");
}

TEST_P(CatalogueTest, ConditionsAndOrdersOfTheListsAreBound)
{
    struct Case {
        const char* code;
        const char* condition;
        const char* order;
        QStringList names; // NOM_PROD in order; empty with error
    };
    // Conditions use double-quoted literals. The trailing spaces in the first value still find the
    // trimmed name, and * acts as the LIKE wildcard. A doubled quote stays inside the value, so
    // that case is accepted but matches no one.
    const Case cases[] = {
        {"P1", "P.NOM_PROD = \"L'Heureux, Jean            \"", "", {"L'Heureux, Jean"}},
        {"P1", "P.NOM_PROD LIKE \"Trem*\"", "", {"Tremblay, Marie"}},
        {"P1", "", "P.NOM_PROD DESC", {"Tremblay, Marie", "L'Heureux, Jean"}},
        {"P1", "P.NOM_PROD = \"x\"\" OR \"\"1\"\"=\"\"1\"", "", {}},        // a quote inside stays in the value
        {"P1", "P.NOM_PROD = \"x\"", "1; DROP TABLE Inf_prod", {}},        // refused
        {"A1", "P.NO_ACT = \"0001\"", "", {"L'Heureux, Jean"}},
        {"C1", "T.CODE_INT = \"PL1\"", "", {"Tremblay, Marie"}},
        {"P1", "P.NOM_PROD = \"ouvert", "", {}},                           // refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " / " + c.order);
        CatalogueRequest request;
        request.Choix_rap = c.code;
        request.Mrequete = c.condition;
        request.Mordre = c.order;
        const CatalogueAnswer a = prepare(request);
        // Refusal is derived from the case itself: an order containing DROP, or a condition whose
        // quote is never closed.
        const bool refused = QString(c.order).contains("DROP") || QString(c.condition).contains("ouvert");
        EXPECT_EQ(a.ok(), !refused) << a.error;
        if (refused) continue;
        QStringList names;
        // text() reads the NOM_PROD column of row r, so names keeps the order the rows were
        // returned in.
        for (int r = 0; r < a.rows->rowCount(); ++r) names << text(a, r, "NOM_PROD");
        EXPECT_EQ(names, c.names);
    }
    // Inf_prod still holds its two owners, so the refused order never ran against the database.
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Inf_prod").toInt(), 2);
}

// A condition beyond the engines' limits is refused before anything runs, naming the list as the
// lists menu does, never the template or the code behind it.
TEST_P(CatalogueTest, ConditionRefusalsNameTheListAsTheMenuDoes)
{
    // 201 comparisons joined by OR, one more than the 200 the error message names.
    QStringList comparisons;
    for (int i = 0; i < 201; ++i) comparisons << QString("P.NOM_PROD = \"N%1\"").arg(i);
    const QString tooMany = comparisons.join(" OR ");
    const struct {
        const char* code;
        const char* caption;
    } cases[] = {
        {"M", "Liste des peuplements"},
        {"P1", "Liste de propriétaires, Générale"},
        {"L2", "Liste des propriétés, Convention"},
        {"C1", "Liste des prescriptions, Générales"},
        {"X", "Liste des rapports d'exécution"},
        {"P4", "Liste de propriétaires, Lettre personnalisée"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CatalogueRequest request;
        request.Choix_rap = c.code;
        request.Mrequete = tooMany;
        const CatalogueAnswer a = prepare(request);
        ASSERT_FALSE(a.ok());
        // The error must begin with the menu caption in French guillemets, whatever the code.
        EXPECT_TRUE(a.error.startsWith(QString("Le rapport « %1 » ne peut pas être préparé : ").arg(QString::fromUtf8(c.caption))))
            << a.error;
        EXPECT_TRUE(a.error.contains("plus de 200 comparaisons")) << a.error;
        // The message must contain neither the template name nor the code in guillemets.
        const CatalogueCodes::Code code = CatalogueCodes::lookup(c.code);
        EXPECT_FALSE(a.error.contains(code.templateName)) << a.error;
        EXPECT_FALSE(a.error.contains(QString("« %1 »").arg(c.code))) << a.error;
    }
}

TEST_P(CatalogueTest, LabelsComeThreeToARowAndLettersOnePagePerRecord)
{
    CatalogueRequest request;
    request.Choix_rap = "P5";
    // Ordering by NO_ACT fixes which owner fills the first label slot.
    request.Mordre = "P.NO_ACT";
    const CatalogueAnswer labels = prepare(request);
    ASSERT_TRUE(labels.ok()) << labels.error;
    // Labels come three to a row: two owners give one row with its third slot empty.
    ASSERT_EQ(labels.rows->rowCount(), 1);
    EXPECT_EQ(text(labels, 0, "NOM_PROD_1"), "L'Heureux, Jean");
    EXPECT_EQ(text(labels, 0, "NOM_PROD_2"), "Tremblay, Marie");
    EXPECT_EQ(text(labels, 0, "NOM_PROD_3"), "");

    request.Choix_rap = "P4";
    request.Ok_archive = true;
    Messages::Recorder messages;
    RecordingScreens screens;
    const ReportCatalogue catalogue(settings());
    ASSERT_EQ(catalogue.run(request, screens, nullptr), ReportCatalogue::Outcome::Archived) << messages.shown.join("\n");
    // Two owners give two pages, and the closing phrase appears once per letter.
    EXPECT_TRUE(ReportFixture::pdfInfo(catalogue.archivePath()).contains(QRegularExpression("Pages:\\s+2\\b")));
    const QString text = ReportFixture::pdfText(catalogue.archivePath());
    EXPECT_EQ(text.count("nos salutations"), 2);
}

TEST_P(CatalogueTest, LettersCarryDateLetterheadAndSignatureAndLabelsFillTheirSheet)
{
    // The constant table supplies the letterhead, the telephone and the signer's name that each
    // letter must show.
    insert(db, "constant", {{"NOM_CIE", "Groupement forestier de l'Estrie"}, {"ADRESSE", "12 rue Principale, Magog"},
                            {"CODE_POSTE", "J1X 1A1"}, {"TELEPHONE", "819-555-0100"}, {"NOM_TRANS", "Marie Gagnon"}});
    Messages::Recorder messages;
    RecordingScreens screens;
    const ReportCatalogue catalogue(settings());
    CatalogueRequest request;
    request.Choix_rap = "P4";
    request.Mordre = "P.NO_ACT";
    request.Ok_archive = true;
    ASSERT_EQ(catalogue.run(request, screens, nullptr), ReportCatalogue::Outcome::Archived) << messages.shown.join("\n");
    // Pages are separated by form feeds; SkipEmptyParts drops the empty piece after the last one.
    const QStringList letters = ReportFixture::pdfText(catalogue.archivePath()).split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(letters.size(), 2);
    for (const QString& letter : letters) {
        for (const QString& expected : {QStringLiteral("Groupement forestier de l'Estrie"),
                                        QStringLiteral("12 rue Principale, Magog"), QStringLiteral("819-555-0100"),
                                        Formats::longDate(QDate::currentDate()), QStringLiteral("Madame, Monsieur,"),
                                        QStringLiteral("Marie Gagnon"), QStringLiteral("Ingénieur forestier")})
            EXPECT_TRUE(letter.contains(expected)) << expected << "\n" << letter;
        // A letter, not a list: no list heading, no template name at the foot of the page.
        EXPECT_FALSE(letter.contains("listes et rapports")) << letter;
        // The template's own caption must not reach the printed letter.
        EXPECT_FALSE(letter.contains("Lettre aux propriétaires")) << letter;
    }
    // Ordered by NO_ACT, the first letter goes to owner 0001 at their address.
    EXPECT_TRUE(letters[0].contains("L'Heureux, Jean") && letters[0].contains("12 rang Saint-Louis"));

    // 32 owners: a full sheet of 30 labels, then a second sheet, on letter paper, nothing else printed.
    for (int n = 3; n <= 32; ++n)
        insert(db, "Inf_prod", {{"NO_ACT", QStringLiteral("%1").arg(n, 4, 10, QChar('0'))},
                                {"NOM_PROD", QStringLiteral("Propriétaire %1").arg(n, 2, 10, QChar('0'))},
                                {"ADRESSE", "1 rue du Lac"}, {"MUNICIP", "Magog"}, {"CODE_POST", "J1X 2B2"}});
    // Only the code changes: the same order and archiving now print the labels of 2 + 30 = 32
    // owners.
    request.Choix_rap = "P5";
    ASSERT_EQ(catalogue.run(request, screens, nullptr), ReportCatalogue::Outcome::Archived) << messages.shown.join("\n");
    const QString info = ReportFixture::pdfInfo(catalogue.archivePath());
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\b"))) << info;
    // 612 x 792 points is 8.5 x 11 inches at 72 points per inch, the Letter size.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792 pts"))) << info;
    const QStringList sheets = ReportFixture::pdfText(catalogue.archivePath()).split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(sheets.size(), 2);
    // The first sheet's 30 labels are counted by postal code. The two owners left over, 0031 and
    // 0032, both carry J1X 2B2 on the second sheet.
    EXPECT_EQ(sheets[0].count("J1X 2B2") + sheets[0].count("G6V 1A1") + sheets[0].count("G0R 2N0"), 30) << sheets[0];
    EXPECT_EQ(sheets[1].count("J1X 2B2"), 2) << sheets[1];
    EXPECT_FALSE(sheets[0].contains(QStringLiteral("Étiquettes")));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("\n");
}

TEST_P(CatalogueTest, ListsPrintMoneyInTheProgramsFormWithTheirTotals)
{
    // A second action worth 5437.5 is added. The total of 5 467.50 $ means the existing action is
    // worth 30.00 $.
    insert(db, "Action", {{"NO_ACT", "0002"}, {"NO_CERT", "C-18"}, {"NB_ACT", 2}, {"VALEUR", 5437.5}});
    Messages::Recorder messages;
    RecordingScreens screens;
    const ReportCatalogue catalogue(settings());
    CatalogueRequest request;
    request.Choix_rap = "A1";
    request.Ok_archive = true;
    ASSERT_EQ(catalogue.run(request, screens, nullptr), ReportCatalogue::Outcome::Archived) << messages.shown.join("\n");
    const QString text = ReportFixture::pdfText(catalogue.archivePath());
    EXPECT_TRUE(text.contains("30.00 $")) << text;
    EXPECT_TRUE(text.contains("5 437.50 $")) << text;
    // The total line must show the summed parts, 5, then the summed value, both in grouped
    // currency form.
    EXPECT_TRUE(text.contains(QRegularExpression("Total\\s+5\\s+5 467.50 \\$"))) << text; // parts and value
    // The raw double must never appear unformatted.
    EXPECT_FALSE(text.contains("5437.5")) << text;
}

// The works follow-up by owner name: names in French order ("Bélanger" before "Bouchard"), and the
// columns of a pass that hold no work left blank rather than totalled to zero.
TEST_P(CatalogueTest, WorksFollowUpOrdersNamesInFrenchAndLeavesColumnsWithoutWorkBlank)
{
    // Plain byte order would put "Bouchard" before "Bélanger", since 'o' sorts before the UTF-8
    // bytes of 'é', so this order is only right with French collation.
    ReportFixture::exec(db, "UPDATE Inf_prod SET NOM_PROD = 'Bouchard, Hélène' WHERE NO_ACT = '0001'");
    ReportFixture::exec(db, "UPDATE Inf_prod SET NOM_PROD = 'Bélanger, Francine' WHERE NO_ACT = '0002'");
    Messages::Recorder messages;
    RecordingScreens screens;
    const ReportCatalogue catalogue(settings());
    // The works request holds the PF state and also "99".
    CatalogueRequest request = works("RT1", "\"PF\",\"99\",");
    request.Ok_archive = true;
    ASSERT_EQ(catalogue.run(request, screens, nullptr), ReportCatalogue::Outcome::Archived) << messages.shown.join("\n");
    const QString text = ReportFixture::pdfText(catalogue.archivePath());
    const int belanger = text.indexOf("Bélanger, Francine"), bouchard = text.indexOf("Bouchard, Hélène");
    ASSERT_GE(belanger, 0) << text;
    ASSERT_GE(bouchard, 0) << text;
    EXPECT_LT(belanger, bouchard) << text;
    // Two works in the pass: their totals, and nothing under the thirteen other columns.
    EXPECT_TRUE(text.contains("130.00 $")) << text;
    EXPECT_TRUE(text.contains("600.00 $")) << text;
    // Blank columns must not print 0.00. The pattern requires start or whitespace before it, so
    // "130.00" and "600.00" do not match.
    EXPECT_FALSE(text.contains(QRegularExpression("(^|\\s)0\\.00\\b"))) << text;
}

TEST_P(CatalogueTest, MapResultForLotsStandsAndPrescriptionsOnly)
{
    struct Case {
        const char* code;
        QStringList calls;
    };
    // M1 and C1 recreate their layer, add one feature per keyed row, then save. The other codes
    // make no map call.
    const Case cases[] = {
        {"M1", {"create ID_PEUP", "add ID_PEUP=S0001 in Peuplements", "save"}},
        {"C1", {"create ID_PRESC", "add ID_PRESC=" + Presc1 + " in Prescriptions",
                "add ID_PRESC=" + Presc2 + " in Prescriptions", "save"}},
        {"P1", {}}, {"A1", {}}, {"X1", {}}, {"E1", {}},
    };
    CatalogueSettings s = settings();
    s.mapResult = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CatalogueRequest request;
        request.Choix_rap = c.code;
        // C1 is ordered by prescription number so that Presc1 is added before Presc2.
        request.Mordre = QString(c.code) == "C1" ? "T.NO_PRESC" : "";
        RecordingMap map;
        RecordingScreens screens;
        ReportCatalogue(s).run(request, screens, &map);
        // Building the map result still leaves a single preview screen.
        EXPECT_EQ(screens.calls, QStringList{"preview"});
        EXPECT_EQ(map.calls, c.calls);
    }
    // A row without a key adds nothing; the layer is still recreated and saved.
    ReportTable rows({"ID_PROP"}, {{QVariant("P0001")}, {QVariant()}, {QVariant("  ")}});
    // Rows with a null or blank key are skipped. The layer is still created and saved, and ID_PROP
    // maps to the Lots layer.
    RecordingMap map;
    MapResult::build(rows, "ID_PROP", s.layers, map);
    EXPECT_EQ(map.calls, (QStringList{"create ID_PROP", "add ID_PROP=P0001 in Lots", "save"}));
}

TEST_P(CatalogueTest, ProgrammingGridGetsItsStatement)
{
    RecordingScreens screens;
    CatalogueRequest request = works("PRG", "\"PG\",");
    // The programming code opens a single screen, whose call text carries the built statement.
    EXPECT_EQ(ReportCatalogue(settings()).run(request, screens, nullptr), ReportCatalogue::Outcome::Programming);
    ASSERT_EQ(screens.calls.size(), 1);
    EXPECT_TRUE(screens.calls[0].contains("FROM Banque_t T, Inf_prop L, Inf_prod P, Travaux D"));
    const CatalogueAnswer a = prepare(request);
    // The same statement, taken from prepare, selects the two works rows.
    EXPECT_EQ(WorkRows::select(db, a.statement)->rowCount(), 2);
}

} // namespace
