// The forest transfer on the provincial test world, on small dictionaries: the three forest files
// read back with python3-dbfread, the fixed fields, the special rules, the guarded dictionary rows
// and all three files or none.
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <gtest/gtest.h>
#include <functional>

#include "DbfReadBack.h"
#include "ForestWorld.h"
#include "platform/DbfReader.h"
#include "platform/DbfWriter.h"

namespace {

using Row = ForestTransfer::DictionaryRow;
// A second prescription number, copied from the world's one in the dispatch test so the files get
// two records.
const QString Second = QStringLiteral("0104107230002");

// A dictionary row that maps a prescription column to a forest field. Only these rows can set
// Exp_code, which keeps the code before a colon.
Row pres(const char* column, const char* field, bool expCode = false) { return {"INF_PRES", column, field, expCode}; }
Row species(const char* column, const char* field) { return {"PRESC_INV", column, field, false}; }
Row rap(const char* column, const char* field) { return {"INF_RAP", column, field, false}; }

// A report 2 of the world's prescription, executed 2023-07-20 and paid to the owner.
void addSecondReport(ForestWorld& w)
{
    // Report 2 is built from a copy of the existing report rows in a temp table named copie, dated
    // 2023-07-20 and paid to the owner ('P'), before copyRows on Inf_rap.
    w.onMain("CREATE TEMP TABLE copie AS SELECT * FROM Inf_rap; UPDATE copie SET NO_RAP = '2', "
             "DATE_EXC = '2023-07-20', PAIE_DU = 'P'");
    w.copyRows("Inf_rap");
    // This memo text is what later shows as RAISON for report 2.
    w.onMain("INSERT INTO Rap_mem (NO_PRESC, NO_RAP, DESCRIP) VALUES (?, '2', 'Deuxième rapport')", {ProvincialWorld::NoPresc});
}

// Another invoiced line of a report: activity code and area.
void addLine(ForestWorld& w, const char* noRap, const char* codeAct, double superficie)
{
    // The invoiced line with the smallest ID serves as the template, so the new line keeps its
    // other columns.
    w.onMain("CREATE TEMP TABLE copie AS SELECT * FROM Banque_f WHERE ID = (SELECT MIN(ID) FROM Banque_f)");
    w.onMain("UPDATE copie SET NO_RAP = ?, CODE_ACT = ?, SUPERFICIE = ?", {noRap, codeAct, superficie});
    w.copyRows("Banque_f");
}

// The main cases run on both engines.
class ForestTransferOn : public testing::TestWithParam<ProvincialWorld::Engine> {};
// Every ForestTransferOn test runs once per engine in Engines, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, ForestTransferOn, testing::ValuesIn(Engines), engineName);

} // namespace

TEST_P(ForestTransferOn, DispatchFillsForetpreAndVolstpre)
{
    // The written files are read back through python3-dbfread, so without it nothing can be
    // checked.
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    ForestWorld w(GetParam());
    if (!w.available()) GTEST_SKIP() << "no PostgreSQL test server";
    w.copyPrescription(Second);
    // Values for both prescriptions. The second one is overridden just below, so each derived
    // yes/no field gets one O and one N across the two records.
    w.onMain("UPDATE Inf_pres SET TYPE_ECOL = 'FE: Feuillus', TYPE_DEMAN = 'P', CIME_VERTE = '34', FRICHE = 'O', "
             "RAVAGE = 1, ARB_VET_QT = '5', CHICOT_QT = '', TYPE_BAND1 = '', TYPE_BAND2 = 'X'");
    w.onMain("UPDATE Inf_pres SET TYPE_DEMAN = 'C', CIME_VERTE = '33', FRICHE = '', RAVAGE = 0, ARB_VET_QT = '', "
             "CHICOT_QT = '7', TYPE_BAND2 = '' WHERE NO_PRESC = ?", {Second});
    // "Blanche" becomes ZONAGE B through the zoning rule.
    w.onMain("UPDATE Inf_prop SET ZONE = 'Blanche', NO_PLAN_G = 'PAF-2023-01'");
    // DESCRIP is 503 characters, cut into 200-character fields: COMM_INT_1 takes the first 200
    // 'a'. COMM_INT_2 takes the last 50 'a' and the first 150 'b', and COMM_INT_3 takes the
    // remaining 100 'b' and "fin". Of JUST_PPMV's 160 characters, only ten reach JUSTIF_2.
    w.onMain("UPDATE Pres_mem SET TYPE_MOD = 'Coupe', DESCRIP = ?, JUST_PPMV = ?",
             {QString(250, 'a') + QString(250, 'b') + "fin", QString(160, 'j')});
    // Three species rows on the first prescription, beside the world's EPN row. SAB with all left
    // gives -99; PIG with 8.75 of 10 left gives 12. BOP has no area, so SURFT_HA becomes -99 and
    // the percent stays null.
    for (const auto& [essence, ha, res] : {std::tuple<const char*, double, double>{"SAB", 10, 10}, {"PIG", 10, 8.75},
                                           {"BOP", 0, 0}})
        w.onMain("INSERT INTO Presc_inv (NO_PRESC, ESSENCE, AGE, SURFT_HA, SURFT_RES) VALUES (?, ?, 40, ?, ?)",
                 {ProvincialWorld::NoPresc, essence, ha, res});
    // Rows are walked in order. PLOT1 into MODALITE is overwritten by the fixed value "Coupe" from
    // TYPE_MOD, while the last PLOT1 row into COM_MODALI keeps 1234567. The PRES_MEM row is
    // skipped, so DESCRIP stays empty.
    w.setDictionary({
        pres("AGE", "F_PETIT"),          // the text "30" into a small integer
        pres("PLOT1", "MODALITE"),       // mid-walk: the fixed value comes back at the next row
        pres("TYPE_ECOL", "TYPE_ECO", true),
        species("AGE", "AGE"),
        species("SURFT_HA", "SURFT_HA"),
        species("ESSENCE", "F_TEXTE"),   // a wide text: nothing into volstpre
        pres("TYPE_DEMAN", "F_TEXTE"),
        pres("CIME_VERTE", "F_ENTIER"),
        pres("FRICHE", "FRICHE"),
        pres("RAVAGE", "F_TEXTE"),
        pres("ARB_VET_QT", "F_TEXTE"),
        pres("CHICOT_QT", "F_TEXTE"),
        pres("TYPE_BAND1", "F_TEXTE"),
        {"PRES_MEM", "DESCRIP", "DESCRIP", false}, // another table: ignored
        pres("PLOT1", "COM_MODALI"),     // the last row: it stays
    });
    QString error;
    QStringList memo;
    ASSERT_TRUE(w.transfer(w.forestDispatch(), &error, &memo)) << error.toStdString();
    // An empty memo means no dictionary row failed.
    EXPECT_EQ(memo, QStringList());

    // Each record is read back as field names to text. An empty numeric field reads as "None".
    const auto pre = w.readBack("foretpre.dbf");
    ASSERT_EQ(pre.size(), 2);
    struct Expect {
        const char* field;
        const char* first;
        const char* second;
    };
    // The fixed fields follow the values set above. TYPE_DEMAN 'P' or 'C' swaps CONSEILLER and
    // PRODUCTEUR, CIME_VERTE '34' gives 1 and '33' gives -99, and a non-empty quantity turns
    // ARBRE_VET or CHICOT to O.
    const Expect expected[] = {
        {"F_PETIT", "30", "30"},           {"MODALITE", "Coupe", "Coupe"},   {"COM_MODALI", "1234567", "1234567"},
        {"TYPE_ECO", "FE", "FE"},          {"CONSEILLER", "N", "O"},         {"PRODUCTEUR", "O", "N"},
        {"CIME_VERTE", "1", "-99"},        {"FRICHE", "O", "N"},             {"RAVAGE", "O", "N"},
        {"ARBRE_VET", "O", "N"},           {"CHICOT", "N", "O"},             {"CHICOT_QTE", "", "7"},
        {"ZONE_PROT", "O", "N"},           {"ZONAGE", "B", "B"},             {"NO_PAF", "PAF-2023-01", "PAF-2023-01"},
        {"JUSTIF_2", "jjjjjjjjjj", "jjjjjjjjjj"}, {"DESCRIP", "", ""},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(pre[0][e.field], e.first) << e.field;
        EXPECT_EQ(pre[1][e.field], e.second) << e.field;
    }
    EXPECT_EQ(pre[0]["COMM_INT_1"], QString(200, 'a'));
    EXPECT_EQ(pre[0]["COMM_INT_2"], QString(50, 'a') + QString(150, 'b'));
    EXPECT_EQ(pre[0]["COMM_INT_3"], QString(100, 'b') + "fin");

    // Four species rows of the first prescription, one of the second, in that order.
    const auto vol = w.readBack("volstpre.dbf");
    // The world's EPN row and the three new ones of the first prescription, then the EPN row of
    // the second.
    ASSERT_EQ(vol.size(), 5);
    QStringList got;
    // F_TEXTE stays empty: ESSENCE is a wide text and the species table has no rule for it.
    for (const auto& v : vol) got << v["NOPRESC"] + " " + v["ESSENCE"] + " " + v["AGE"] + " " + v["SURFT_HA"] + " " + v["PCT_ENLEVE"] + " " + v["F_TEXTE"];
    // AGE, an integer column, has no rule into a small integer field: nothing is written.
    EXPECT_EQ(got, (QStringList{"0104107230001 EPN None 12.5 100 ", "0104107230001 SAB None 10.0 -99 ",
                                "0104107230001 PIG None 10.0 12 ", "0104107230001 BOP None -99.0 None ",
                                "0104107230002 EPN None 12.5 100 "}));
    // A dispatch writes no report records.
    EXPECT_TRUE(w.readBack("foretrap.dbf").isEmpty());
}

// Each case builds a fresh world, changes the kind of DENSITE to the one under test, and checks a
// single field. A decimal field reads back with ".0", as "-99.0" does.
TEST_P(ForestTransferOn, NumbersOfTheDispatchRow)
{
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    struct Case {
        const char* what;
        FieldKind kind;
        QVariant value;
        const char* field;
        const char* expected;
    };
    const Case cases[] = {
        {"0 → -99", FieldKind::Real, 0.0, "F_PETIT", "-99"},
        {"empty → 0", FieldKind::Real, QVariant(), "F_PETIT", "0"},
        {"2.5 → 2 into a small integer", FieldKind::Real, 2.5, "F_PETIT", "2"},
        {"the text 0 → -99 into a decimal", FieldKind::WideText, "0", "F_REEL", "-99.0"},
        {"an empty text → 0 into a decimal", FieldKind::WideText, "", "F_REEL", "0.0"},
    };
    for (const Case& c : cases) {
        ForestWorld w(GetParam());
        if (!w.available()) GTEST_SKIP() << "no PostgreSQL test server";
        w.setKind("Inf_pres", "DENSITE", c.kind);
        w.onMain("UPDATE Inf_pres SET DENSITE = ?", {c.value});
        w.setDictionary({pres("DENSITE", c.field)});
        QString error;
        ASSERT_TRUE(w.transfer(w.forestDispatch(), &error)) << c.what << error.toStdString();
        const auto pre = w.readBack("foretpre.dbf");
        ASSERT_EQ(pre.size(), 1) << c.what;
        EXPECT_EQ(pre[0][c.field], c.expected) << c.what;
    }
}

// Five invoiced lines over two reports give one foretrap record per report. Report 2 comes first
// because its activity 2010 line leads the invoice.
TEST_P(ForestTransferOn, InvoiceFillsForetrapOncePerReport)
{
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    ForestWorld w(GetParam());
    if (!w.available()) GTEST_SKIP() << "no PostgreSQL test server";
    addSecondReport(w);
    // Five lines: three of report 1 (activity 2011), two of report 2 (activity 2010, listed first).
    addLine(w, "1", "2011", 1);
    addLine(w, "1", "2011", 1);
    addLine(w, "2", "2010", 1);
    addLine(w, "2", "2010", 1);
    // The amounts go on the first line of each report only. With PAIE_DU 'C' the 160 lands in
    // MONTANT_CO, and with 'P' in MONTANT_PR; the other field stays null.
    w.onMain("UPDATE Banque_f SET SUPERFICIE = 2.5, R_S = 0.5, TAUX = 100, R_P = 10, R_D = 20 WHERE ID IN "
             "(SELECT MIN(ID) FROM Banque_f GROUP BY NO_RAP)");
    w.onMain("UPDATE Inf_rap SET DATE_EXC = '2023-06-13', PAIE_DU = 'C', RESP_BAND = 'Oui', QTE_ARBV = '3', "
             "QTE_CHIC = '', UNIF_EPAND = 'oui', CONFORME = 'o' WHERE NO_RAP = '1'");
    w.onMain("UPDATE Inf_rap SET RESP_BAND = 'O', QTE_ARBV = '', QTE_CHIC = '2', UNIF_EPAND = 'non', CONFORME = 'n' "
             "WHERE NO_RAP = '2'");
    w.onMain("UPDATE Rap_mem SET DESCRIP = 'Bien fait', DEROG_REG = 'O', AJUST_PPMV = 'N', JUST_PPMV = 'Raisons' "
             "WHERE NO_RAP = '1'");
    // The INF_PRES_R row fills NO_PAF with PLOT1's 1234567, while the INF_PRES row is ignored for
    // the invoice file.
    w.setDictionary({
        rap("EFF_TRAIT", "EFF_TRAIT"),
        rap("PAIE_DU", "F_TEXTE"),
        rap("RESP_BAND", "F_TEXTE"),
        rap("QTE_ARBV", "F_TEXTE"),
        rap("QTE_CHIC", "F_TEXTE"),
        rap("UNIF_EPAND", "F_TEXTE"),
        rap("CONFORME", "F_TEXTE"),
        rap("DATE_TRAIT", "PERIODE"),
        {"INF_PRES_R", "PLOT1", "NO_PAF", false},
        {"INF_PRES", "PLOT1", "F_TEXTE", false}, // a prescription row: nothing in foretrap
    });
    const TransferSelection invoice = w.invoice();
    ASSERT_EQ(invoice.lines.size(), 5);
    QString error;
    QStringList memo;
    ASSERT_TRUE(w.transfer(invoice, &error, &memo)) << error.toStdString();
    EXPECT_EQ(memo, QStringList());
    const auto rap = w.readBack("foretrap.dbf");
    ASSERT_EQ(rap.size(), 2);
    struct Expect {
        const char* field;
        const char* report2; // first: its line comes first
        const char* report1;
    };
    // DATE_R comes from DATE_EXC, 2023-07-20 giving 23072 and 2023-06-13 giving 23061. Yes/no
    // texts such as 'oui', 'o' and 'n' are accepted in either case, and the memo fields of report
    // 1 come from its Rap_mem row.
    const Expect expected[] = {
        {"DATE_R", "23072", "23061"},      {"PERMIS", "1234", "1234"},         {"EFF_TRAIT", "80", "80"},
        {"CONSEILLER", "N", "O"},          {"PRODUC_REC", "O", "N"},           {"MONTANT_CO", "None", "160.0"},
        {"MONTANT_PR", "160.0", "None"},   {"RESP_BANDE", "", "O"},            {"VETERAN", "N", "O"},
        {"CHICOT", "O", "N"},              {"MAL_ROND", "-99", "1"},           {"CONFORME", "N", "O"},
        {"PERIODE", "2023-09-15", "2023-09-15"}, {"NO_PAF", "1234567", "1234567"}, {"RAISON", "Deuxième rapport", ""},
        {"COMMENT_1", "", "Bien fait"},    {"DEROGATION", "", "O"},            {"AJUSTEMENT", "", "N"},
        {"JUSTIFICA", "", "Raisons"},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(rap[0][e.field], QString::fromUtf8(e.report2)) << e.field;
        EXPECT_EQ(rap[1][e.field], QString::fromUtf8(e.report1)) << e.field;
    }
    // An invoice writes neither prescription file.
    EXPECT_TRUE(w.readBack("foretpre.dbf").isEmpty());
    EXPECT_TRUE(w.readBack("volstpre.dbf").isEmpty());
}

TEST_P(ForestTransferOn, InvoiceAmountAndPermitCases)
{
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    struct Case {
        const char* what;
        QVector<Row> dictionary;
        const char* nomRecl;
        const char* montantCo;
        const char* respBande;
        const char* permis;
    };
    // The order of dictionary rows matters. QUALT_NB met before PAIE_DU zeroes the amount, but
    // after it comes too late. RESP_BANDE is only written when RESP_BAND is in the dictionary, and
    // a name without parentheses leaves PERMIS empty.
    const Case cases[] = {
        {"QUALT_NB before PAIE_DU zeroes the amount", {rap("QUALT_NB", "F_TEXTE"), rap("PAIE_DU", "F_TEXTE")},
         "Jean Tremblay (1234)", "0.0", "", "1234"},
        {"QUALT_NB after PAIE_DU comes too late", {rap("PAIE_DU", "F_TEXTE"), rap("QUALT_NB", "F_TEXTE")},
         "Jean Tremblay (1234)", "160.0", "", "1234"},
        {"RESP_BAND n, no parentheses in Nom_recl", {rap("PAIE_DU", "F_TEXTE"), rap("RESP_BAND", "F_TEXTE")},
         "Lucie Bérubé", "160.0", "N", ""},
    };
    for (const Case& c : cases) {
        // A fresh world per case, since each case rewrites constant, Banque_f and Inf_rap.
        ForestWorld w(GetParam());
        if (!w.available()) GTEST_SKIP() << "no PostgreSQL test server";
        w.onMain("UPDATE constant SET NOM_RECL = ?", {QString::fromUtf8(c.nomRecl)});
        w.onMain("UPDATE Banque_f SET SUPERFICIE = 2.5, R_S = 0.5, TAUX = 100, R_P = 10, R_D = 20");
        w.onMain("UPDATE Inf_rap SET PAIE_DU = 'C', RESP_BAND = 'n'");
        w.setDictionary(c.dictionary);
        QString error;
        ASSERT_TRUE(w.transfer(w.invoice(), &error)) << c.what << error.toStdString();
        const auto rap = w.readBack("foretrap.dbf");
        ASSERT_EQ(rap.size(), 1) << c.what;
        EXPECT_EQ(rap[0]["MONTANT_CO"], c.montantCo) << c.what;
        EXPECT_EQ(rap[0]["RESP_BANDE"], c.respBande) << c.what;
        EXPECT_EQ(rap[0]["PERMIS"], c.permis) << c.what;
    }
}

TEST_P(ForestTransferOn, AFailingDictionaryRowIsReportedAndTheRecordKept)
{
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    ForestWorld w(GetParam());
    if (!w.available()) GTEST_SKIP() << "no PostgreSQL test server";
    // Three rows fail: an unknown column, an unknown field, and HAUT, whose text "12.5" is no
    // whole number for a small integer. The last row still succeeds.
    w.setDictionary({pres("NOPE", "F_TEXTE"), pres("PLOT1", "PAS_LA"), pres("HAUT", "F_PETIT"), pres("PLOT1", "F_TEXTE")});
    QString error;
    QStringList memo;
    ASSERT_TRUE(w.transfer(w.forestDispatch(), &error, &memo)) << error.toStdString();
    const QString no = "No. de prescription : " + ProvincialWorld::NoPresc;
    // An unknown column, an unknown field, a text "12.5" that is no whole number.
    EXPECT_EQ(memo, (QStringList{no, "NOPE Non transferré ", no, "PLOT1 Non transferré ", no, "HAUT Non transferré "}));
    const auto pre = w.readBack("foretpre.dbf");
    ASSERT_EQ(pre.size(), 1);
    EXPECT_EQ(pre[0]["F_TEXTE"], "1234567");
    // The record is written anyway: the failed field stays null while the good row's value is
    // kept.
    EXPECT_EQ(pre[0]["F_PETIT"], "None");
}

// Not parameterised: each case spoils a world that already holds a good transfer, then expects the
// run to fail with a message naming the cause and leave every file byte for byte as it was.
TEST(ForestTransfer, AFailureLeavesTheThreeFilesAsTheyWere)
{
    struct Case {
        const char* what;
        std::function<void(ForestWorld&)> spoil;
        std::function<bool(ForestWorld&, QString*)> run;
        const char* word;
    };
    const auto dispatch = [](ForestWorld& w, QString* e) { return w.transfer(w.forestDispatch(), e); };
    const Case cases[] = {
        {"a fixed field missing from foretpre",
         [](ForestWorld& w) {
             QVector<DbfField> fields;
             for (const DbfField& f : ForestTransfer::layout("foretpre.dbf"))
                 if (f.name != "NO_PAF") fields << f;
             QString error;
             // foretpre is rewritten empty without NO_PAF, a fixed field the transfer needs.
             ASSERT_TRUE(DbfWriter::write(w.folder() + "/foretpre.dbf", fields, {}, &error));
         },
         dispatch, "NO_PAF"},
        {"a fixed value that its field refuses",
         [](ForestWorld& w) {
             QVector<DbfField> fields = ForestTransfer::layout("foretrap.dbf");
             for (DbfField& f : fields)
                 if (f.name == "PERMIS") f = DbfField{"PERMIS", 'N', 4, 0};
             QString error;
             ASSERT_TRUE(DbfWriter::write(w.folder() + "/foretrap.dbf", fields, {}, &error));
             w.onMain("UPDATE constant SET NOM_RECL = 'Jean Tremblay (abc)'");
         },
         [](ForestWorld& w, QString* e) { return w.transfer(w.invoice(), e); }, "PERMIS"},
        {"volstpre missing", [](ForestWorld& w) { QFile::remove(w.folder() + "/volstpre.dbf"); }, dispatch, "volstpre"},
        {"the file set held by another workstation", [](ForestWorld&) {}, dispatch, "transf"},
    };
    for (const Case& c : cases) {
        ForestWorld w;
        w.setDictionary({pres("PLOT1", "F_TEXTE"), rap("EFF_TRAIT", "F_PETIT")});
        QString error;
        // A first successful invoice transfer gives the files content, so an unchanged folder
        // proves nothing was partly written.
        ASSERT_TRUE(w.transfer(w.invoice(), &error)) << error.toStdString(); // something to keep
        c.spoil(w);
        // Constructed in every case but locked only in the workstation case. Leaving the loop body
        // releases it, so the next case starts unlocked.
        QLockFile held(w.folder() + "/" + DbfFileSet::lockName());
        if (QString(c.what).contains("workstation")) ASSERT_TRUE(held.tryLock(0));
        // The snapshot is taken after the spoiling and the lock, so only the failing run itself is
        // judged.
        const auto before = TestSupport::folderFiles(w.folder());
        EXPECT_FALSE(c.run(w, &error)) << c.what;
        EXPECT_TRUE(error.contains(c.word, Qt::CaseInsensitive)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(TestSupport::folderFiles(w.folder()), before) << c.what;
    }
}
