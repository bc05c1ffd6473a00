// The execution-report import from a field-form workbook on both engines: lines matched on their
// number with their rates, plants, the report's fields, a second import that changes nothing more,
// and failures that change nothing.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "../shell/rules/RulesFixture.h"
#include "WorkbookWriter.h"
#include "exchange/FieldWorkbook.h"
#include "exchange/ReportImport.h"
#include "platform/DatasetSql.h"
#include "platform/RecordEdit.h"

using WorkbookWriter::SheetRows;

namespace {

// Builds a field-form workbook in memory, writes it to a temporary .xlsx through WorkbookWriter,
// opens it with FieldWorkbook and hands it to ReportImport::importReport, with a context that
// collects each point layer the import emits. SetUp seeds report '1' on kPresc with two lines, one
// of them invoiced, shows kOther on the sheet and puts the report in edit, so each test starts
// from a report being edited. reportRows turns Banque_f, Demande and Rap_mem into one text, so
// that a second import or a failed one can be compared with an earlier snapshot. ON_BOTH_ENGINES
// runs each test on both engines.
const QString kPresc = QStringLiteral("0101230000001");
// The prescription the sheet shows and the rap_mem row names; the tests expect everything to land
// on kPresc, the report's own, and kOther to get no plant.
const QString kOther = QStringLiteral("0101230000002");

// An invalid QVariant, used for a blank cell in the sheet rows and for an empty planting date.
QVariant null() { return QVariant(); }

QList<SheetRows> reportWorkbook(const QVariant& datePl = QDate(2024, 6, 1))
{
    return {
        {"rap_mem", {"NO_PRESC", "DESCRIP"}, {{kOther, "Travaux faits"}}},
        {"inf_rap", {"SURF_RES_R", "EXECUTANT", "DATE_TRAIT", "NOUV_APPEL", "DATE_PL"},
         {{12, "Tremblay", "2024-05-02", "NaN", datePl}}},
        {"demande", {"ESSENCE", "TYPE", "ESPACEMENT", "PROVENANCE"},
         {{"EPN", "PFD", "2x2", "Pépinière"}, {"PIG", "PFD", null(), "X"}, {null(), "ignorée", null(), null()}}},
        {"banque_f", {"NO_LIGNE", "CODE_ACT", "CODE_INT", "CODE_TRAV", "ENV_BUDGET", "SUPERFICIE"},
         {{"1", "A57", "57", "ECL", "AR", 2.5}, {"2", "A57", "57", "ECL", "AR", 9}, {"3", "A12", "57", "ECL", "AR", "NaN"}}},
        {"pe_xy", {"NO_PE", "longitude", "latitude"}, {{"P1", -71.25, 46.8}}},
        {"gr_xy", {"NO_GR", "longitude", "latitude"}, {{"G1", -71.3, 46.75}, {"G2", null(), null()}}},
    };
}

// Holds the rules fixture f, a temporary folder for the workbooks, and the layers the import
// passes to its callback.
class ReportImportTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        // Workbooks are written through python3, so without it the test is skipped instead of
        // failed.
        if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
        f = std::make_unique<RulesFixture>(db());
        f->addPrescription(kPresc);
        f->addPrescription(kOther);
        // DATE_PL is bound as a QDate on PostgreSQL and as ISO text on the other engine.
        // 2020-01-02 is the date the empty-date case expects to survive, and SURF_RES_R '3' is
        // what the workbook's 12 must replace.
        f->exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP, DATE_PL, SURF_RES_R) VALUES (:p, '1', :d, '3')",
                {{"p", kPresc}, {"d", postgres() ? QVariant(QDate(2020, 1, 2)) : QVariant("2020-01-02")}});
        f->exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_INT, ENV_BUDGET, TEX_TEG, ETAT, ID_ARC, SUPERFICIE) "
                "VALUES (:p, '1', '1', '12', 'AR', 'G', 'PE', 'ARC1', 1)", {{"p", kPresc}});
        f->exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_INT, ENV_BUDGET, TEX_TEG, ETAT, NO_FACT, SUPERFICIE) "
                "VALUES (:p, '1', '2', '12', 'AR', 'G', 'PF', '2023070001', 1)", {{"p", kPresc}});
        // The sheet shows another prescription than the report's (a report opened from its polygon).
        f->openPrescription(kOther);
        // The report is opened after the prescription, so the sheet shows kOther while the report
        // belongs to kPresc. edit() must succeed, because an import into a report that is only
        // displayed is refused.
        f->openReport(kPresc, "1");
        ASSERT_TRUE(f->ds("Inf_rap").edit());
    }
    void TearDown() override
    {
        f.reset();
        EngineTest::TearDown();
    }

    // Reuses one path and removes the previous file first. A write failure becomes a test failure
    // and returns false, the same result as a refused import.
    bool import(const QList<SheetRows>& sheets)
    {
        const QString path = dir.filePath("temp_kizeo.xlsx");
        QFile::remove(path);
        QString output;
        if (!WorkbookWriter::write(path, sheets, &output)) {
            ADD_FAILURE() << "openpyxl: " << output.toStdString();
            return false;
        }
        return importFile(path);
    }
    // An unreadable workbook is reported as a test failure, not as an import result.
    bool importFile(const QString& path)
    {
        QString error;
        const auto workbook = FieldWorkbook::Workbook::open(path, &error);
        if (!workbook) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        // The callback captures this and appends each emitted layer to layers; the context lives
        // only for this call.
        ReportImport::Context ctx{f->catalogue, [this](const FieldPointRows::Layer& l) { layers << l; }};
        return ReportImport::importReport(*workbook, ctx);
    }
    // The report's lines, plants and text as one text to compare (as its Save will write them while
    // it is edited).
    QString reportRows()
    {
        QStringList out;
        QSqlQuery q(db());
        // Each read reuses q, so each loop over its rows finishes before the next read replaces
        // the result.
        const auto read = [&](const char* sql) { DatasetSql::runPositional(q, QString::fromLatin1(sql), {}); };
        // ID, ID_ARC and NO_FACT are included so that an update in place can be told apart from a
        // delete followed by an insert.
        read("SELECT ID, NO_LIGNE, CODE_ACT, SUPERFICIE, TAUX_TECH, TAUX_EXEC, ETAT, ID_ARC, NO_FACT FROM Banque_f ORDER BY ID");
        while (q.next()) {
            QStringList row;
            // Nine values, one per selected column; a null becomes an empty string.
            for (int i = 0; i < 9; ++i) row << q.value(i).toString();
            out << row.join('|');
        }
        read("SELECT NO_PRESC, NO_RAP, ESSENCE, TYPE_PLANT, ESPACEMENT, PROVENANCE, CODE_ACT FROM Demande ORDER BY ID");
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 7; ++i) row << q.value(i).toString();
            out << row.join('|');
        }
        read("SELECT NO_PRESC, NO_RAP, DESCRIP FROM Rap_mem ORDER BY ID");
        while (q.next()) out << q.value(0).toString() + '|' + q.value(1).toString() + '|' + q.value(2).toString();
        return out.join('\n');
    }
    // Reads one column of the Banque_f line with that number. The column name is pasted into the
    // SQL text, and the number is bound.
    QVariant line(const char* number, const char* column)
    {
        return f->value(QStringLiteral("SELECT %1 FROM Banque_f WHERE NO_LIGNE = :n").arg(column), {{"n", number}});
    }

    QTemporaryDir dir;
    std::unique_ptr<RulesFixture> f;
    QList<FieldPointRows::Layer> layers;
};

} // namespace

TEST_P(ReportImportTest, TheReportTakesItsLinesPlantsTextAndFieldsOnce)
{
    // Even an administrator's import leaves an invoiced line alone.
    f->context.administrateur = [] { return true; };
    const QVariant lineOneId = line("1", "ID");
    ASSERT_TRUE(import(reportWorkbook())) << f->messages->shown.join('\n').toStdString();
    EXPECT_EQ(f->messages->shown, QStringList{"Lignes de travaux déjà facturées, laissées telles quelles : 2."});
    // What follows reads the rows as the report's Save will write them.
    RecordEdit::Within within(&f->ds("Inf_rap"));

    // Line 1 updated in place, keeping its key and archive key; line 3 added with the default
    // area; both with the two rates of "G" from the rate table.
    EXPECT_TRUE(Same(line("1", "ID"), lineOneId));
    // ARC1 is kept while CODE_INT goes from 12 to 57, so the existing row was changed in place.
    EXPECT_EQ(line("1", "ID_ARC").toString(), "ARC1");
    EXPECT_EQ(line("1", "CODE_INT").toString(), "57");
    EXPECT_DOUBLE_EQ(line("1", "SUPERFICIE").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(line("3", "SUPERFICIE").toDouble(), 0) << "NaN leaves the new line's default";
    for (const char* n : {"1", "3"}) {
        SCOPED_TRACE(n);
        EXPECT_DOUBLE_EQ(line(n, "TAUX_TECH").toDouble(), 120);
        EXPECT_DOUBLE_EQ(line(n, "TAUX_EXEC").toDouble(), 800);
        // TAUX is the sum of the two rates: 120 + 800 = 920.
        EXPECT_DOUBLE_EQ(line(n, "TAUX").toDouble(), 920);
        EXPECT_EQ(line(n, "ETAT").toString(), "PE");
        // The lines go on the report's prescription even though the sheet shows kOther.
        EXPECT_EQ(line(n, "NO_PRESC").toString(), kPresc);
    }
    // The invoiced line as it was.
    EXPECT_EQ(line("2", "CODE_INT").toString(), "12");
    EXPECT_DOUBLE_EQ(line("2", "SUPERFICIE").toDouble(), 1);
    EXPECT_EQ(f->count("Banque_f"), 3);

    // Plants on the report's own key, with the activity of the current line.
    EXPECT_EQ(f->count("Demande", "NO_PRESC = :p AND NO_RAP = '1'", {{"p", kPresc}}), 2);
    // kOther gets no plant, even though the rap_mem row names it.
    EXPECT_EQ(f->count("Demande", "NO_PRESC = :p", {{"p", kOther}}), 0);
    EXPECT_EQ(f->value("SELECT CODE_ACT FROM Demande WHERE ESSENCE = 'EPN'").toString(), "A12");
    EXPECT_EQ(f->value("SELECT PROVENANCE FROM Demande WHERE ESSENCE = 'EPN'").toString(), "Pépinière");
    // The text is stored on kPresc although its workbook row names kOther.
    EXPECT_EQ(f->value("SELECT DESCRIP FROM Rap_mem WHERE NO_PRESC = :p", {{"p", kPresc}}).toString(), "Travaux faits");

    // The report stays in edit with the workbook's fields and its own prescription.
    Dataset& report = f->ds("Inf_rap");
    // The import leaves the report in edit and unsaved, so its fields are read from the dataset,
    // not from the table.
    EXPECT_TRUE(report.isEditing());
    EXPECT_EQ(report.field("NO_PRESC").asString(), kPresc);
    // The workbook's number 12 replaces the '3' inserted in SetUp and reads back as text.
    EXPECT_EQ(report.field("SURF_RES_R").asString(), "12");
    EXPECT_EQ(report.field("EXECUTANT").asString(), "Tremblay");
    EXPECT_EQ(report.field("DATE_PL").asDate(), QDate(2024, 6, 1));
    EXPECT_EQ(report.field("DATE_TRAIT").asDate(), QDate(2024, 5, 2));
    // NOUV_APPEL given as 'NaN' leaves the field null.
    EXPECT_TRUE(report.field("NOUV_APPEL").isNull());

    // Two layers, from pe_xy and then gr_xy.
    ASSERT_EQ(layers.size(), 2);
    EXPECT_EQ(layers[0].name, "parcelles_KIZEO_exec");
    // A point's values are the report's prescription followed by the point number.
    EXPECT_EQ(layers[0].points[0].values, (QStringList{kPresc, "P1"}));
    // G2 has no coordinates and gives no point.
    EXPECT_EQ(layers[1].points.size(), 1);

    // The same workbook again: the rows of once.
    const QString once = reportRows();
    ASSERT_TRUE(import(reportWorkbook()));
    EXPECT_EQ(reportRows(), once);
}

TEST_P(ReportImportTest, PlantingDateKeptWhenEmptyAndABadOneChangesNothing)
{
    ASSERT_TRUE(import(reportWorkbook(null())));
    // The empty cell leaves the 2020-01-02 set in SetUp.
    EXPECT_EQ(f->ds("Inf_rap").field("DATE_PL").asDate(), QDate(2020, 1, 2));
    RecordEdit::Within within(&f->ds("Inf_rap"));

    struct Case {
        const char* name;
        QList<SheetRows> sheets;
        const char* message;
    };
    QList<SheetRows> missingLatitude = reportWorkbook();
    missingLatitude[5].header[2] = "lat";
    QList<SheetRows> noLineNumber = reportWorkbook();
    noLineNumber[3].header[0] = "LIGNE";
    QList<SheetRows> badArea = reportWorkbook();
    badArea[3].rows[2][5] = "beaucoup";
    const Case cases[] = {
        {"a planting date that is not a date", reportWorkbook("abc"), "Une erreur est survenue dans la feuille « inf_rap » du classeur du formulaire terrain : colonne DATE_PL"},
        {"no latitude column", missingLatitude, "Une erreur est survenue dans la feuille « gr_xy » du classeur du formulaire terrain : La colonne latitude est absente"},
        {"no line number column", noLineNumber, "Une erreur est survenue dans la feuille « banque_f » du classeur du formulaire terrain : La colonne NO_LIGNE est absente"},
        {"an area that is not a number", badArea, "Une erreur est survenue dans la feuille « banque_f » du classeur du formulaire terrain : colonne SUPERFICIE, ligne 4"},
    };
    Dataset& report = f->ds("Inf_rap");
    // Typed values that a failed import must leave untouched.
    report.field("SURF_RES_R").setValue("7");
    report.field("EXECUTANT").setValue("avant");
    const QString before = reportRows();
    QList<WorkbookWriter::Book> books;
    for (const Case& c : cases) {
        // One folder per case, so each workbook keeps the same file name.
        const QString folder = dir.filePath(QStringLiteral("case%1").arg(books.size()));
        QDir().mkpath(folder);
        books.append({QDir(folder).filePath("temp_kizeo.xlsx"), c.sheets});
    }
    QString output;
    // All workbooks are written in one writeAll call before any import runs.
    ASSERT_TRUE(WorkbookWriter::writeAll(books, &output)) << "openpyxl: " << output.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->messages->shown.clear();
        layers.clear();
        // A case's offset in cases is its index in books, because books was filled in the same
        // order.
        EXPECT_FALSE(importFile(books[int(&c - cases)].path));
        ASSERT_EQ(f->messages->shown.size(), 1);
        // Only the start is compared; the message may go on with details.
        EXPECT_TRUE(f->messages->shown[0].startsWith(QString::fromUtf8(c.message))) << f->messages->shown[0].toStdString();
        EXPECT_EQ(reportRows(), before);
        EXPECT_TRUE(report.isEditing());
        EXPECT_EQ(report.field("SURF_RES_R").asString(), "7");
        EXPECT_EQ(report.field("EXECUTANT").asString(), "avant");
        // A failure emits no layer, so points are only written once the import has succeeded.
        EXPECT_TRUE(layers.isEmpty());
    }

    // A closed year: the lines are archived, the report takes no line.
    f->exec("INSERT INTO Banque_h (NO_PRESC, NO_RAP, NO_LIGNE) VALUES (:p, '1', '1')", {{"p", kPresc}});
    f->messages->shown.clear();
    EXPECT_FALSE(import(reportWorkbook()));
    ASSERT_EQ(f->messages->shown.size(), 1);
    EXPECT_TRUE(f->messages->shown[0].contains("archivées")) << f->messages->shown[0].toStdString();
    EXPECT_EQ(reportRows(), before);

    // Only displayed: refused, nothing changed.
    report.cancel();
    f->messages->shown.clear();
    EXPECT_FALSE(import(reportWorkbook()));
    // After cancel the report is only displayed, and the import is refused with the edit message.
    EXPECT_EQ(f->messages->shown, QStringList{"Vous devez être en édition/insertion."});
}

// Instantiates each ReportImportTest test for both engines.
ON_BOTH_ENGINES(ReportImportTest);
