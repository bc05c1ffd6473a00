// The stand import from a field-form workbook on both engines: a lot's stands replaced with their
// texts, works, inventories and totals, and a failure that leaves the lot as it was.
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "TestSupport.h"
#include "../shell/rules/RulesFixture.h"
#include "WorkbookWriter.h"
#include "exchange/FieldWorkbook.h"
#include "exchange/StandImport.h"

using WorkbookWriter::SheetRows;

namespace {

// Writes a stand workbook to a temporary .xlsx, opens it with FieldWorkbook and runs
// StandImport::Import_kizeo_peup for one lot, collecting the point layers it emits. SetUp gives
// the lot twelve stands, each with an inventory, a text and a planned work line. It also adds a
// prescribed line on the first stand and a stand belonging to another lot, and shows the lot on
// the stand sheet. A successful import replaces the lot's stands with the workbook's, and child
// rows are matched on the exact text of the stand number. Any failure must leave every table, the
// sheet and the layers as they were; lotState and a dump of the whole database are the snapshots
// compared.
const QString kLot = QStringLiteral("LOT0000001");

// An invalid QVariant, used for a blank cell in the sheet rows.
QVariant null() { return QVariant(); }

// Sheet order matters to the tests: 0 is inf_peup, 1 mem_peup, 3 inf_inv and 5 gr_xy. Stand
// numbers are text, so '1' and '001' differ; two rows share '004', and the last inf_peup row has
// no number, so it is not a stand. The child sheets name the stand NO_PEU or NUM_PEU. banque_t's
// '9' and mem_peup's '001' match no stand.
QList<SheetRows> standWorkbook()
{
    return {
        {"inf_peup", {"NO_PEUP", "NOM_P", "AGE", "SE_SURFT", "TOT_SURF", "FAUNE3", "ESS_P", "ESS_P_SI"},
         {{"1", "ERS", "70", 99, 99, "NaN", "SAB/EPN", "ERR"},
          {"004", "SB", "30", null(), null(), "O", "PET", null()},
          {"004", "SB2", "50", null(), null(), null(), null(), null()},
          {null(), "ignorée", null(), null(), null(), null(), null(), null()}}},
        {"mem_peup", {"NO_PEUP", "MEMO_PEUP", "MEMO_TRAV", "MEMO_FAUN"},
         {{"001", "pas le 1", null(), null()}, {"004", "Peuplement mélangé", "Éclaircir", "NaN"}}},
        {"banque_t", {"NO_PEU", "CODE_INT", "SUPERF_P", "PROGRAM", "PRIORITE", "ETAT"},
         {{"1", "57", 2.5, "AR", "1", "EC"}, {"004", "12", 1.2, null(), "2", null()}, {"9", "12", 1, null(), null(), null()}}},
        {"inf_inv", {"NO_PEU", "NB_PE", "ST_SAB", "VOL_H_SAB", "ST_ERS", "VOL_H_ERS", "ST_PRU"},
         {{"1", 5, 2.8, 13.61, 4, 10.5, 0.4}, {"004", 3, 1, 2, null(), null(), null()}}},
        {"pe_xy", {"NUM_PEU", "NUM_PE", "longitude", "latitude"}, {{"1", "P1", -71.25, 46.8}, {"1", "P2", null(), 46.8}}},
        {"gr_xy", {"NUM_PEU", "NUM_GR", "longitude", "latitude"}, {{"004", "G1", -71.3, 46.75}}},
    };
}

// Holds the rules fixture f, a temporary folder for the workbooks, and the layers the import
// passes to its callback.
class StandImportTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        // Workbooks are written through python3, so without it the test is skipped instead of
        // failed.
        if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
        f = std::make_unique<RulesFixture>(db());
        // Twelve stands, each with its inventory, texts and a planned line; a prescribed line on
        // the first; a stand of another lot.
        for (int i = 1; i <= 12; ++i) {
            // Gives IDs OLD0000001 to OLD0000012 and numbers 001 to 012, so only '004' among the
            // workbook's numbers matches an old stand.
            const QString id = QStringLiteral("OLD%1").arg(i, 7, 10, QLatin1Char('0'));
            f->exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP) VALUES (:i, :l, :n)",
                    {{"i", id}, {"l", kLot}, {"n", QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))}});
            f->exec("INSERT INTO Inf_inv (ID_PEUP, NB_PE) VALUES (:i, 4)", {{"i", id}});
            f->exec("INSERT INTO Mem_peup (ID_PEUP, MEMO_PEUP) VALUES (:i, 'ancien')", {{"i", id}});
            // Each old stand's planned 'PG' line is expected to go away with the stand.
            f->exec("INSERT INTO Banque_t (ID_PEUP, ID_PROP, CODE_INT, ETAT) VALUES (:i, :l, '12', 'PG')", {{"i", id}, {"l", kLot}});
        }
        // A prescribed 'PS' line on OLD0000001, which must survive when the stand is removed.
        f->exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ID_PEUP, ID_PROP, CODE_INT, ETAT) "
                "VALUES ('0101230000001', '1', 'OLD0000001', :l, '57', 'PS')", {{"l", kLot}});
        // Another lot's stand with all three kinds of child row, which the import of kLot must
        // leave alone.
        f->exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP) VALUES ('AUTRE00001', 'LOT0000002', '001')");
        f->exec("INSERT INTO Inf_inv (ID_PEUP, NB_PE) VALUES ('AUTRE00001', 4)");
        f->exec("INSERT INTO Mem_peup (ID_PEUP, MEMO_PEUP) VALUES ('AUTRE00001', 'voisin')");
        f->exec("INSERT INTO Banque_t (ID_PEUP, ID_PROP, CODE_INT, ETAT) VALUES ('AUTRE00001', 'LOT0000002', '12', 'PG')");
        // The stand sheet shows the lot, its species editors holding other species.
        f->ds("Inf_peup").setSql("SELECT * FROM Inf_peup WHERE ID_PROP = :Pid_prop ORDER BY NO_PEUP");
        f->ds("Inf_peup").setParam("Pid_prop", kLot);
        f->ds("Inf_peup").open();
        // The sheet's species editors hold BOP/BOJ and THO, so ESS_P values of SAB/EPN and PET can
        // only come from the workbook.
        f->context.essencesPrincipales = [] { return QStringList{"BOP", "BOJ"}; };
        f->context.essencesSousEtage = [] { return QStringList{"THO"}; };
    }
    void TearDown() override
    {
        f.reset();
        EngineTest::TearDown();
    }

    // An empty lot stands for no lot selected. A write failure records a test failure and returns
    // a default Outcome.
    StandImport::Outcome import(const QList<SheetRows>& sheets, const QString& lot = kLot)
    {
        const QString path = dir.filePath("temp_kizeo.xlsx");
        QFile::remove(path);
        QString output;
        if (!WorkbookWriter::write(path, sheets, &output)) {
            ADD_FAILURE() << "openpyxl: " << output.toStdString();
            return {};
        }
        return importFile(path, lot);
    }
    StandImport::Outcome importFile(const QString& path, const QString& lot = kLot)
    {
        QString error;
        const auto workbook = FieldWorkbook::Workbook::open(path, &error);
        if (!workbook) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        // The callback captures this and appends each emitted layer to layers; the context lives
        // only for this call.
        StandImport::Context ctx{f->catalogue, lot, [this](const FieldPointRows::Layer& l) { layers << l; }};
        return StandImport::Import_kizeo_peup(*workbook, ctx);
    }
    // The stands of the lot, their texts, works and inventories, as one text to compare.
    QString lotState()
    {
        QStringList out;
        QSqlQuery q(db());
        // One line per stand of every lot: ID, number, then the counts of inventory, text and work
        // rows. A stand deleted or added, or a child row gained or lost, changes the text.
        q.exec("SELECT p.ID_PEUP, p.NO_PEUP, (SELECT COUNT(*) FROM Inf_inv i WHERE i.ID_PEUP = p.ID_PEUP), "
               "(SELECT COUNT(*) FROM Mem_peup m WHERE m.ID_PEUP = p.ID_PEUP), "
               "(SELECT COUNT(*) FROM Banque_t b WHERE b.ID_PEUP = p.ID_PEUP) FROM Inf_peup p ORDER BY p.ID_PEUP");
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString());
        return out.join('\n');
    }
    // Reads one Inf_peup column for a stand ID; the column name is pasted into the SQL text.
    QVariant stand(const QString& id, const char* column)
    {
        return f->value(QStringLiteral("SELECT %1 FROM Inf_peup WHERE ID_PEUP = :i").arg(column), {{"i", id}});
    }

    QTemporaryDir dir;
    std::unique_ptr<RulesFixture> f;
    QList<FieldPointRows::Layer> layers;
};

} // namespace

TEST_P(StandImportTest, TheLotEndsWithTheWorkbookStandsAndTheirRows)
{
    const StandImport::Outcome outcome = import(standWorkbook());
    ASSERT_TRUE(outcome.ok) << f->messages->shown.join('\n').toStdString();
    EXPECT_TRUE(f->messages->shown.isEmpty()) << f->messages->shown.join('\n').toStdString();
    // numbers keeps the workbook's order and duplicates, and the row without a number is left out.
    EXPECT_EQ(outcome.numbers, (QStringList{"1", "004", "004"}));
    EXPECT_EQ(f->count("Inf_peup", "ID_PROP = :l", {{"l", kLot}}), 3);
    EXPECT_EQ(f->count("Inf_peup", "ID_PROP = 'LOT0000002'"), 1) << "another lot is untouched";
    for (const char* table : {"Inf_inv", "Mem_peup", "Banque_t"})
        EXPECT_EQ(f->count(table, "ID_PEUP = 'AUTRE00001'"), 1) << table << " of another lot's stand";
    // standIds runs parallel to numbers, so indices 1 and 2 are the two '004' stands.
    const QString one = outcome.standIds.value(0), fourA = outcome.standIds.value(1), fourB = outcome.standIds.value(2);

    // The old stands' dependent rows are gone; their prescribed line stays.
    EXPECT_EQ(f->count("Inf_inv", "ID_PEUP LIKE 'OLD%'"), 0);
    EXPECT_EQ(f->count("Mem_peup", "ID_PEUP LIKE 'OLD%'"), 0);
    // Of the 13 old work rows (12 'PG' and 1 'PS'), only the prescribed one remains.
    EXPECT_EQ(f->count("Banque_t", "ID_PEUP LIKE 'OLD%'"), 1);
    EXPECT_EQ(f->value("SELECT ETAT FROM Banque_t WHERE ID_PEUP = 'OLD0000001'").toString(), "PS");

    // Stand fields by the value rule; ESS_P from the workbook, not the sheet's editors.
    EXPECT_EQ(stand(one, "NOM_P").toString(), "ERS");
    // 'NaN' in FAUNE3 leaves the field null.
    EXPECT_TRUE(stand(one, "FAUNE3").isNull()) << "NaN is not copied";
    EXPECT_EQ(stand(one, "ESS_P").toString(), "SAB/EPN");
    EXPECT_EQ(stand(one, "ESS_P_SI").toString(), "ERR");
    EXPECT_EQ(stand(fourA, "ESS_P").toString(), "PET");
    EXPECT_EQ(stand(fourA, "FAUNE3").toString(), "O");

    // Totals recomputed from the inventory: the workbook's 99 is replaced.
    EXPECT_DOUBLE_EQ(stand(one, "SE_SURFT").toDouble(), 2.8);
    EXPECT_DOUBLE_EQ(stand(one, "AR_SURFT").toDouble(), 0.4);
    EXPECT_DOUBLE_EQ(stand(one, "TP_SURFT").toDouble(), 0);
    EXPECT_DOUBLE_EQ(stand(one, "TOT_SURF").toDouble(), 7.2);
    EXPECT_DOUBLE_EQ(stand(one, "TOT_VOL").toDouble(), 24.11);
    // Both '004' stands share the one '004' inventory row, whose ST_SAB of 1 gives fourB a total
    // of 1.
    EXPECT_DOUBLE_EQ(stand(fourB, "TOT_SURF").toDouble(), 1);

    // "1" and "001" do not match: stand 1 has no text; both "004" stands get the children.
    EXPECT_EQ(f->count("Mem_peup", "ID_PEUP = :i", {{"i", one}}), 0);
    for (const QString& id : {fourA, fourB}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(f->value("SELECT MEMO_TRAV FROM Mem_peup WHERE ID_PEUP = :i", {{"i", id}}).toString(), "Éclaircir");
        // MEMO_FAUN given as 'NaN' is stored as null.
        EXPECT_TRUE(f->value("SELECT MEMO_FAUN FROM Mem_peup WHERE ID_PEUP = :i", {{"i", id}}).isNull());
        // The '004' work row has no ETAT, so its lines are 'PG'.
        EXPECT_EQ(f->value("SELECT ETAT FROM Banque_t WHERE ID_PEUP = :i", {{"i", id}}).toString(), "PG");
        EXPECT_EQ(f->count("Inf_inv", "ID_PEUP = :i", {{"i", id}}), 1);
    }
    // A workbook state replaces "PG"; the line belongs to the stand and its lot.
    EXPECT_EQ(f->value("SELECT ETAT FROM Banque_t WHERE ID_PEUP = :i", {{"i", one}}).toString(), "EC");
    EXPECT_EQ(f->value("SELECT ID_PROP FROM Banque_t WHERE ID_PEUP = :i", {{"i", one}}).toString(), kLot);
    EXPECT_DOUBLE_EQ(f->value("SELECT SUPERF_P FROM Banque_t WHERE ID_PEUP = :i", {{"i", one}}).toDouble(), 2.5);
    // Three new lines, one for '1' and one for each '004' stand; the row for '9' has no stand.
    EXPECT_EQ(f->count("Banque_t", "ID_PROP = :l AND ID_PEUP NOT LIKE 'OLD%'", {{"l", kLot}}), 3) << "stand 9 matches none";

    // The points, once committed; a row without longitude is skipped.
    ASSERT_EQ(layers.size(), 2);
    EXPECT_EQ(layers[0].name, "parcelles_KIZEO_peup");
    // P2 has no longitude, so only P1 remains.
    ASSERT_EQ(layers[0].points.size(), 1);
    // A point's values are the lot, the stand number as written in the workbook, and the point
    // number.
    EXPECT_EQ(layers[0].points[0].values, (QStringList{kLot, "1", "P1"}));
    EXPECT_NEAR(layers[0].points[0].longitude, -71.25, 1e-5);
    EXPECT_EQ(layers[1].points[0].values, (QStringList{kLot, "004", "G1"}));

    // The sheet's datasets show the new stands.
    EXPECT_EQ(f->ds("Inf_peup").recordCount(), 3);
    // The sheet's controls are enabled again after the import.
    EXPECT_FALSE(f->ds("Inf_peup").controlsDisabled());
}

// The workbook carries no area: a stand number the lot had keeps its area (exact numbers, as the
// child rows match), a new number has none.
TEST_P(StandImportTest, AStandKeepsTheAreaOfTheStandItReplaces)
{
    // OLD0000004 is stand '004'. OLD0000001 is '001', which the workbook's '1' does not match.
    f->exec("UPDATE Inf_peup SET SUPERF = 7.8 WHERE ID_PEUP = 'OLD0000004'");
    f->exec("UPDATE Inf_peup SET SUPERF = 3.1 WHERE ID_PEUP = 'OLD0000001'");
    const StandImport::Outcome outcome = import(standWorkbook());
    ASSERT_TRUE(outcome.ok) << f->messages->shown.join('\n').toStdString();
    ASSERT_EQ(outcome.numbers, (QStringList{"1", "004", "004"}));
    EXPECT_TRUE(stand(outcome.standIds[0], "SUPERF").isNull()) << "\"1\" is not \"001\"";
    EXPECT_DOUBLE_EQ(stand(outcome.standIds[1], "SUPERF").toDouble(), 7.8);
    // Both '004' stands take the 7.8 of the one old '004' stand.
    EXPECT_DOUBLE_EQ(stand(outcome.standIds[2], "SUPERF").toDouble(), 7.8);
}

TEST_P(StandImportTest, AFailureLeavesTheLotAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(QList<SheetRows>&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"a word in a number column of the inventory's row 3",
         [](QList<SheetRows>& s) { s[3].rows[1][1] = "quatre"; },
         "Une erreur est survenue dans la feuille « inf_inv » du classeur du formulaire terrain : colonne NB_PE, ligne 3, valeur « quatre »"},
        {"a letter in the third stand's inventory",
         [](QList<SheetRows>& s) { s[3].rows << QVariantList{"004", 2, "abc", null(), null(), null(), null()}; },
         "Une erreur est survenue dans la feuille « inf_inv » du classeur du formulaire terrain : "},
        {"no mem_peup sheet", [](QList<SheetRows>& s) { s.removeAt(1); },
         "Une erreur est survenue dans la feuille « mem_peup » du classeur du formulaire terrain : La feuille mem_peup est absente du classeur."},
        {"a stand number column missing", [](QList<SheetRows>& s) { s[0].header[0] = "NUMERO"; },
         "Une erreur est survenue dans la feuille « inf_peup » du classeur du formulaire terrain : La colonne NO_PEUP est absente de la feuille inf_peup."},
        {"a formula without its stored result (a workbook written by a script)",
         [](QList<SheetRows>& s) { s[0].rows[0][3] = "=2*49.5"; },
         "Une erreur est survenue dans la feuille « inf_peup » du classeur du formulaire terrain : feuille inf_peup, cellule D2 : formule sans valeur enregistrée : "
         "ouvrez et enregistrez le classeur"},
        {"an inf_peup sheet without stand rows", [](QList<SheetRows>& s) { s[0].rows.clear(); },
         "Une erreur est survenue dans la feuille « inf_peup » du classeur du formulaire terrain : la feuille inf_peup ne contient aucun peuplement"},
        {"stand rows without a number", [](QList<SheetRows>& s) { s[0].rows = {s[0].rows.last()}; },
         "Une erreur est survenue dans la feuille « inf_peup » du classeur du formulaire terrain : la feuille inf_peup ne contient aucun peuplement"},
        {"a latitude out of range", [](QList<SheetRows>& s) { s[5].rows[0][3] = 146.8; },
         "Une erreur est survenue dans la feuille « gr_xy » du classeur du formulaire terrain : colonne latitude, ligne 2"},
    };
    // Snapshot of the twelve-stand lot before any failing import.
    const QString before = lotState();
    ASSERT_EQ(f->count("Inf_peup", "ID_PROP = :l", {{"l", kLot}}), 12);
    // The dump catches changes in tables that lotState does not count.
    const QMap<QString, QString> dump = TestSupport::databaseDump(db());
    QList<WorkbookWriter::Book> books;
    for (const Case& c : cases) {
        QList<SheetRows> sheets = standWorkbook();
        c.spoil(sheets);
        const QString folder = dir.filePath(QStringLiteral("case%1").arg(books.size()));
        QDir().mkpath(folder);
        books.append({QDir(folder).filePath("temp_kizeo.xlsx"), sheets});
    }
    QString output;
    ASSERT_TRUE(WorkbookWriter::writeAll(books, &output)) << "openpyxl: " << output.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = books[int(&c - cases)].path;
        f->messages->shown.clear();
        // The sheet's stand is being typed in: it is dropped, never posted half.
        f->ds("Inf_peup").first();
        ASSERT_TRUE(f->ds("Inf_peup").edit());
        // A pending edit on OLD0000001 that a failed import must not post.
        f->ds("Inf_peup").field("NOM_P").setValue("en cours");
        EXPECT_FALSE(importFile(path).ok);
        ASSERT_EQ(f->messages->shown.size(), 1) << f->messages->shown.join('\n').toStdString();
        EXPECT_TRUE(f->messages->shown[0].startsWith(QString::fromUtf8(c.message))) << f->messages->shown[0].toStdString();
        EXPECT_EQ(lotState(), before);
        EXPECT_EQ(TestSupport::databaseDump(db()), dump) << "no row of any table changed";
        // NOM_P is still null in the table, so the typed 'en cours' was not posted.
        EXPECT_TRUE(f->value("SELECT NOM_P FROM Inf_peup WHERE ID_PEUP = 'OLD0000001'").isNull());
        EXPECT_EQ(f->ds("Inf_peup").recordCount(), 12);
        EXPECT_TRUE(layers.isEmpty()) << "no point written";
        // A workbook refused before anything changed leaves the sheet's typing to the user.
        if (f->ds("Inf_peup").isEditing()) f->ds("Inf_peup").cancel();
    }

    // No current lot: nothing deleted.
    f->messages->shown.clear();
    // An empty lot is refused with the selection message, and the snapshot shows that no stand was
    // deleted.
    EXPECT_FALSE(import(standWorkbook(), QString()).ok);
    EXPECT_EQ(f->messages->shown, QStringList{"Vous devez sélectionner une propriété dans l'arborescence"});
    EXPECT_EQ(lotState(), before);
}

// Instantiates each StandImportTest test for both engines.
ON_BOTH_ENGINES(StandImportTest);
