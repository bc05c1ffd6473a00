// The field-form workbook: sheet ranges read as tables from workbooks written by an outside writer
// (openpyxl), the value rule, and how the workbook to import is obtained.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "StandInServers.h"
#include "TestSupport.h"
#include "exchange/FieldWorkbook.h"
#include "exchange/FieldWorkbookSource.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"

namespace {

// A workbook as the field-forms service exports it: an all-text memo sheet, a prescription row
// with numbers and a date, 120 species rows; and a sheet whose formulas, written by a script,
// have no stored result.
bool writeWorkbook(const QString& path, QString* output)
{
    // The script writes the sheets under names in mixed case and adds a seventh column beyond F.
    // It spells NaN two ways and leaves VIDE empty. In inf_peup it puts formulas at B3, C3 and D4,
    // so each range in the refusal test can be traced to the cells it covers.
    const QString script = QStringLiteral(R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'pres_mem'
ws.append(['NO_PRESC', 'DESCRIP'])
ws.append(['0101230000001', 'Éclaircie à faire'])
ws = wb.create_sheet('INF_PRES')
ws.append(['SUPERFICIE', 'NB_PLANTS', 'DATE_PRESC', 'CALCUL', 'REMARQUE', 'VIDE', 'ABSENT_DE_LA_PLAGE'])
ws.append([2.5, 1200, datetime.date(2023, 7, 16), None, 'NaN', None, 'loin'])
ws.append([9.9, 1, None, None, 'nan', None, None])
ws = wb.create_sheet('presc_inv')
ws.append(['ESSENCE', 'ST'])
for i in range(120):
    ws.append(['E%d' % i, i])
ws = wb.create_sheet('inf_peup')
ws.append(['NO_PEUP', 'SUPERF', 'NOM_P', 'PLUS_LOIN'])
ws.append(['1', 2.5, 'ERS', None])
ws.append(['2', '=B2*2', '="E"&"PN"', None])
ws.append(['3', 1, 'SAB', '=B4+1'])
wb.save(sys.argv[1])
)");
    // A false result is taken by SetUp as openpyxl being unavailable, and the collected output is
    // printed with the skip.
    return StandIn::run("/usr/bin/python3", {"-c", script, path}, output);
}

// Each test gets its own temporary directory with a freshly written workbook, opened before the
// test body runs; machines without python3 or openpyxl skip instead of failing.
class FieldWorkbookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
        path = dir.filePath("classeur.xlsx");
        QString output;
        // GTEST_SKIP in SetUp also skips the test body, so no test runs without a workbook.
        if (!writeWorkbook(path, &output)) GTEST_SKIP() << "openpyxl unavailable: " << output.toStdString();
        QString error;
        // open gives a null pointer on failure and puts the reason in error; the fatal assertion
        // keeps the body from running against null.
        workbook = FieldWorkbook::Workbook::open(path, &error);
        ASSERT_TRUE(workbook) << error.toStdString();
    }
    // Members are destroyed in reverse order, so the workbook is closed before the temporary
    // directory and its file are removed.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<FieldWorkbook::Workbook> workbook;
};

} // namespace

TEST_F(FieldWorkbookTest, ASheetRangeReadsAsATable)
{
    // An all-text sheet keeps its first row as the column names.
    const auto memo = workbook->read("PRES_MEM", "A1:B2");
    // Sheet names match without regard to case ("PRES_MEM" finds pres_mem), and so do column names
    // ("descrip" finds DESCRIP).
    EXPECT_EQ(memo.columns, (QStringList{"NO_PRESC", "DESCRIP"}));
    ASSERT_EQ(memo.rows.size(), 1);
    EXPECT_EQ(memo.text(0, "descrip"), "Éclaircie à faire");

    // Nothing beyond the range: six columns of AF's seven, one data row of two.
    const auto pres = workbook->read("inf_pres", "A1:F2");
    // A1:F2 covers columns A to F and rows 1 and 2: one header row and one data row, so column G
    // is never seen.
    EXPECT_EQ(pres.columns.size(), 6);
    EXPECT_FALSE(pres.has("ABSENT_DE_LA_PLAGE"));
    ASSERT_EQ(pres.rows.size(), 1);
    // Numbers come back as text in their short form (1200, not 1200.0), while a date cell keeps a
    // QDate value.
    EXPECT_EQ(pres.text(0, "SUPERFICIE"), "2.5");
    EXPECT_EQ(pres.text(0, "NB_PLANTS"), "1200");
    EXPECT_EQ(pres.value(0, "DATE_PRESC").toDate(), QDate(2023, 7, 16));
    // The sheet has data in rows 2 and 3 and the range stops at row 2, so one row is counted as
    // left out.
    EXPECT_EQ(pres.leftOut, 1);

    // The rows past the range are not read, and told once per sheet.
    const auto species = workbook->read("presc_inv", "A1:I100");
    EXPECT_EQ(species.rows.size(), 99);
    EXPECT_EQ(species.text(98, "ESSENCE"), "E98");
    EXPECT_EQ(species.leftOut, 21);
    EXPECT_EQ(FieldWorkbook::Sheet::workbookRow(98), 100);
    // A second read of presc_inv adds no notice; the expected list has one line per sheet, in the
    // order the sheets were first read.
    workbook->read("presc_inv", "A1:I100");
    EXPECT_EQ(workbook->leftOutNotices(),
              (QStringList{"La feuille inf_pres a 1 ligne(s) au-delà de la ligne 2, où s'arrête sa lecture : elles "
                           "n'ont pas été importées.",
                           "La feuille presc_inv a 21 ligne(s) au-delà de la ligne 100, où s'arrête sa lecture : elles "
                           "n'ont pas été importées."}));
}

// A formula stored without its result would read as an empty cell: the sheet is refused, naming
// the first such cell of the range; one outside the range does not count.
TEST_F(FieldWorkbookTest, AFormulaWithoutItsResultRefusesTheSheet)
{
    // A1:D3 covers B3 and C3, so 2 cells, with B3 named first. A1:D4 adds D4, so 3. Column A holds
    // no formula, and row 2 has none.
    const struct {
        const char* range;
        const char* refusal;
    } cases[] = {
        {"A1:D3", "feuille inf_peup, cellule B3 : formule sans valeur enregistrée : ouvrez et enregistrez le classeur "
                  "(2 cellules en tout)"},
        {"A1:D4", "feuille inf_peup, cellule B3 : formule sans valeur enregistrée : ouvrez et enregistrez le classeur "
                  "(3 cellules en tout)"},
        {"A1:A4", nullptr},
        {"A1:D2", nullptr},
    };
    // A case that expects a refusal but reads fails the EXPECT in the try. A case that expects
    // none but throws is compared with "(no refusal)", so the failure shows the unexpected text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        try {
            const auto sheet = workbook->read("inf_peup", c.range);
            EXPECT_EQ(c.refusal, nullptr) << "read " << sheet.rows.size() << " rows";
        } catch (const DatasetError& e) {
            EXPECT_EQ(e.text, QString::fromUtf8(c.refusal ? c.refusal : "(no refusal)"));
        }
    }
}

TEST_F(FieldWorkbookTest, TheValueRuleAndTheMessagesOfAFailedSheet)
{
    // A1:F3 keeps both data rows so that row 1's lower-case "nan" can be tried.
    const auto pres = workbook->read("inf_pres", "A1:F3");
    QString text = "gardé";
    // take returns whether it wrote into the target. The exact spelling "NaN", an empty cell and
    // an unknown column all leave the target as it was.
    const struct {
        int row;
        const char* column;
        bool taken;
        const char* text;
    } cases[] = {
        {0, "SUPERFICIE", true, "2.5"}, {0, "REMARQUE", false, "gardé"}, // "NaN" leaves the target
        {1, "REMARQUE", true, "nan"},                                  // other spellings are text
        {0, "VIDE", false, "gardé"},    {0, "PAS_DE_COLONNE", false, "gardé"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // The target is reset before each case, so a value written by an earlier case cannot make
        // a later "gardé" check pass.
        text = "gardé";
        EXPECT_EQ(pres.take(c.row, c.column, &text), c.taken);
        EXPECT_EQ(text, c.text);
    }

    // Reading an absent sheet throws DatasetError; sheetError wraps that inner text with the
    // sheet's name.
    try {
        workbook->read("gr_xy", "A1:C100");
        ADD_FAILURE() << "a missing sheet must fail";
    } catch (const DatasetError& e) {
        EXPECT_EQ(FieldWorkbook::sheetError("gr_xy", e.text),
                  "Une erreur est survenue dans la feuille « gr_xy » du classeur du formulaire terrain : La feuille gr_xy est absente du classeur.");
    }
    // A 60-character value is cut to its first 50 characters in the message.
    EXPECT_EQ(FieldWorkbook::valueError("ST", 7, QString(60, 'x'), "nombre attendu"),
              "colonne ST, ligne 7, valeur « " + QString(50, 'x') + " » : nombre attendu");
    int columns = 0, rows = 0;
    // CC is 3 × 26 + 3 = 81 columns, and 200 rows less the header row give 199. A range that does
    // not start at A1 is refused.
    ASSERT_TRUE(FieldWorkbook::parseRange("A1:CC200", &columns, &rows));
    EXPECT_EQ(columns, 81);
    EXPECT_EQ(rows, 199);
    EXPECT_FALSE(FieldWorkbook::parseRange("B2:C3", &columns, &rows));
}

TEST(FieldWorkbookOpen, AFileThatIsNotAWorkbookIsRefused)
{
    QTemporaryDir dir;
    const QString path = TestSupport::writeFile(dir.filePath("faux.xlsx"), "pas un classeur");
    QString error;
    // Both a file whose content is not a workbook and a missing path are refused; only the first
    // one's wording is checked.
    EXPECT_FALSE(FieldWorkbook::Workbook::open(path, &error));
    EXPECT_TRUE(error.contains("n'est pas un classeur")) << error.toStdString();
    EXPECT_FALSE(FieldWorkbook::Workbook::open(dir.filePath("absent.xlsx"), &error));
}

// Workbooks that unpack to far more than they weigh: refused with a French message before the
// reader parses them, whatever the archive declares. Written by openpyxl, then repacked.
TEST(FieldWorkbookOpen, AWorkbookThatUnpacksBeyondTheLimitsIsRefused)
{
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
    // For "cell" the first worksheet part becomes one cell of 17 MB of spaces. For "sheets" each
    // of the four worksheet parts gets 13 MB of padding: 52 MB against a 48 MB limit.
    // "understated" is "cell" with the uncompressed-size fields of the ZIP local and central
    // headers set to 1000.
    const QString script = QStringLiteral(R"(
import sys, zipfile, struct, openpyxl
path, kind = sys.argv[1], sys.argv[2]
MB = 1024 * 1024
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'pres_mem'
ws.append(['NO_PRESC', 'DESCRIP'])
ws.append(['0101230000001', 'court'])
for n in range(3):
    wb.create_sheet('feuille%d' % n).append(['A'])
wb.save(path + '.base')
def sheet(padding, cell=''):
    return ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/'
            'spreadsheetml/2006/main"><sheetData>' + ' ' * padding + '<row r="1"><c r="A1" t="inlineStr"><is><t>NO_PRESC'
            '</t></is></c></row><row r="2"><c r="A2" t="inlineStr"><is><t xml:space="preserve">' + cell +
            '</t></is></c></row></sheetData></worksheet>')
with zipfile.ZipFile(path + '.base') as base, zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as out:
    for item in base.infolist():
        data = base.read(item.filename)
        number = item.filename[len('xl/worksheets/sheet'):-4] if item.filename.startswith('xl/worksheets/sheet') else ''
        if kind in ('cell', 'understated') and number == '1':
            data = sheet(0, ' ' * (17 * MB))
        elif kind == 'sheets' and number:
            data = sheet(13 * MB)
        out.writestr(item.filename, data)
if kind == 'understated':
    # The sheet declares 1000 bytes where it holds 17 MB: local and central headers alike.
    raw = bytearray(open(path, 'rb').read())
    name = b'xl/worksheets/sheet1.xml'
    i = 0
    while True:
        i = raw.find(b'PK\x03\x04', i)
        if i < 0: break
        n = struct.unpack_from('<H', raw, i + 26)[0]
        if raw[i + 30:i + 30 + n] == name: struct.pack_into('<I', raw, i + 22, 1000)
        i += 4
    i = 0
    while True:
        i = raw.find(b'PK\x01\x02', i)
        if i < 0: break
        n = struct.unpack_from('<H', raw, i + 28)[0]
        if raw[i + 46:i + 46 + n] == name: struct.pack_into('<I', raw, i + 24, 1000)
        i += 4
    open(path, 'wb').write(bytes(raw))
)");
    QTemporaryDir dir;
    const struct {
        const char* kind;
        const char* told;
    } cases[] = {
        {"cell", "la feuille « pres_mem » occupe plus de 17 Mo une fois décompressée (au plus 16 Mo)"},
        {"sheets", "ses feuilles occupent plus de 52 Mo une fois décompressées (au plus 48 Mo)"},
        // counted as it unpacks: told as soon as it passes the limit
        {"understated", "la feuille « pres_mem » occupe plus de 16 Mo une fois décompressée (au plus 16 Mo)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString path = dir.filePath(QStringLiteral("%1.xlsx").arg(c.kind));
        QString output;
        // A GTEST_SKIP inside the loop ends the whole test at the first script that fails.
        if (!StandIn::run("/usr/bin/python3", {"-c", script, path, c.kind}, &output))
            GTEST_SKIP() << "openpyxl unavailable: " << output.toStdString();
        // Runs of spaces deflate to almost nothing, so the file stays under 1 MB and the refusal
        // must come from the unpacked size, not from the file's size.
        ASSERT_LT(QFileInfo(path).size(), 1024 * 1024) << "a small file";
        QString error;
        EXPECT_FALSE(FieldWorkbook::Workbook::open(path, &error));
        // The message names the file's path before giving the reason.
        EXPECT_TRUE(error.startsWith("Le classeur " + path + " ne peut pas être lu : ")) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.told))) << error.toStdString();
    }
}

// XDG_DATA_HOME sends per-user data to the temporary home, so workbookPath lands under it. The
// variable is unset at the end, and since only EXPECTs come before, that line is always reached.
TEST(FieldWorkbookSource, DownloadOrChooseAndCopyIntoThePerUserFolder)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString chosen = TestSupport::writeFile(home.filePath("Documents/terrain.xlsx"), "classeur");
    const QString target = FieldWorkbookSource::workbookPath();
    EXPECT_TRUE(target.startsWith(home.path()));

    // No, then a file: copied as temp_kizeo.xlsx.
    FieldWorkbookSource::Hooks hooks;
    hooks.ask = [] { return false; };
    QString filter;
    hooks.choose = [&](const QString&, const QString& f) {
        filter = f;
        return chosen;
    };
    // When a file is chosen, obtain copies it to the per-user path and returns that path, not the
    // chosen one.
    EXPECT_EQ(FieldWorkbookSource::obtain(hooks), target);
    EXPECT_EQ(filter, "Fichier XLS (*.xlsx)");
    EXPECT_TRUE(QFile::exists(target));

    // No, then cancel: the previous workbook is gone and nothing is imported.
    hooks.choose = [](const QString&, const QString&) { return QString(); };
    // On cancel the copy left by the previous call is removed, so an old workbook cannot be
    // imported by mistake.
    EXPECT_TRUE(FieldWorkbookSource::obtain(hooks).isEmpty());
    EXPECT_FALSE(QFile::exists(target));

    // Yes: the dialog decides.
    hooks.ask = [] { return true; };
    // The download hook writes the target itself. obtain returns the target when the hook succeeds
    // and an empty string when it fails.
    hooks.download = [&] {
        TestSupport::writeFile(target, "téléchargé");
        return true;
    };
    EXPECT_EQ(FieldWorkbookSource::obtain(hooks), target);
    hooks.download = [] { return false; };
    EXPECT_TRUE(FieldWorkbookSource::obtain(hooks).isEmpty());
    qunsetenv("XDG_DATA_HOME");
}
