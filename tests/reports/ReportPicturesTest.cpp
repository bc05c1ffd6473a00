/*
 * Tests how the picture and text files of a report record are chosen and read.
 * ReportPictures::filesFor takes a picture root, a page code and the keys of one row, and answers
 * a map from holder name to file path. RowKeys::fromRow builds those keys from a table row, and
 * readText decodes a text file. The last test makes the same choice through a ReportPipelines data
 * source and moves across rows, checking that holders filled for one record are emptied for the
 * next and refilled on moving back. Each case writes its files into a fresh temporary folder, so
 * no case sees another's files.
 */
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "reports/ReportPictures.h"
#include "reports/ReportPipelines.h"

using TestSupport::writeFile;

namespace {

// Holder → file name (without folder) of what filesFor answers, for compact expectations.
QMap<QString, QString> shown(const QHash<QString, QString>& files, const QString& root)
{
    // Paths become relative to the root, so expectations do not depend on where the temporary
    // folder lies. QMap sorts by holder, so comparison does not depend on QHash's order.
    QMap<QString, QString> result;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        result.insert(it.key(), QDir(root).relativeFilePath(it.value()));
    return result;
}

// Builds RowKeys in the order act, prop, stand, serial, report; the last three default to empty
// strings.
ReportPictures::RowKeys keys(const char* act, const char* prop, const char* stand = "", const char* serial = "",
                             const char* report = "")
{
    return {act, prop, stand, serial, report};
}

} // namespace

TEST(ReportPictures, FilesChosenForARecordByPage)
{
    struct Case {
        const char* what;
        QStringList files; // present under the picture root
        int page;
        ReportPictures::RowKeys keys;
        QMap<QString, QString> expected;
    };
    // With owner 0042 and lot 2, the lot photo is 00422.jpg. Adding stand 17 gives 0042217.jpg
    // under PEUP. Serial 250001 names the prescription map JPG_PRES/250001.jpg, and with report 1
    // it names the report map JPG_RAP/250001-1.jpg.
    const auto lot = keys("0042", "2", "17", "250001", "1");
    // Traced examples: page 1102 with images 3 and 4 but no image 2 yields nothing, so image 2
    // gates the others. Stand 17 with only 0042218.jpg present falls back to the 000000000
    // defaults. keys(" 04", "22") picks " 0422.jpg", keeping the owner's space. Keys "../" and
    // "secret" must land on JPG_PAF/__secret.jpg inside the picture folder, never on secret.jpg
    // beside it.
    const Case cases[] = {
        {"owner page prefers the _p picture", {"JPG_PAF/00422.jpg", "JPG_PAF/00422_p.jpg"}, 1001, lot,
         {{"Vue_presc", "JPG_PAF/00422_p.jpg"}}},
        {"owner page without _p shows the lot photo", {"JPG_PAF/00422.jpg"}, 1001, lot,
         {{"Vue_presc", "JPG_PAF/00422.jpg"}}},
        {"images 3 and 4 need image 2", {"JPG_PAF/00422-3.jpg", "JPG_PAF/00422-4.jpg"}, 1102, lot, {}},
        {"images 2 and 3 without 4", {"JPG_PAF/00422-2.jpg", "JPG_PAF/00422-3.jpg"}, 1102, lot,
         {{"Vue_image2", "JPG_PAF/00422-2.jpg"}, {"Vue_image3", "JPG_PAF/00422-3.jpg"}}},
        {"texts page second picture", {"JPG_PAF/00422_2.jpg"}, 1003, lot, {{"Vue_peup2", "JPG_PAF/00422_2.jpg"}}},
        {"_2 picture only on the texts page", {"JPG_PAF/00422_2.jpg"}, 1002, lot, {}},
        {"stand without its own pictures shows the defaults",
         {"JPG_PAF/PEUP/000000000.jpg", "JPG_PAF/PEUP/000000000_2.jpg", "JPG_PAF/PEUP/0042218.jpg"}, 1005, lot,
         {{"Vue_presc", "JPG_PAF/PEUP/000000000.jpg"}, {"Vue_peup2", "JPG_PAF/PEUP/000000000_2.jpg"}}},
        {"stand's own pictures replace the defaults",
         {"JPG_PAF/PEUP/000000000.jpg", "JPG_PAF/PEUP/000000000_2.jpg", "JPG_PAF/PEUP/0042217.jpg",
          "JPG_PAF/PEUP/0042217_2.jpg"}, 1005, lot,
         {{"Vue_presc", "JPG_PAF/PEUP/0042217.jpg"}, {"Vue_peup2", "JPG_PAF/PEUP/0042217_2.jpg"}}},
        {"prescription map first", {"JPG_PRES/250001.jpg", "JPG_PAF/00422.jpg"}, 31, lot,
         {{"Vue_presc", "JPG_PRES/250001.jpg"}}},
        {"prescription falls back on the lot photo", {"JPG_PAF/00422.jpg"}, 30, lot,
         {{"Vue_presc", "JPG_PAF/00422.jpg"}}},
        {"report map first", {"JPG_RAP/250001-1.jpg", "JPG_PRES/250001.jpg"}, 33, lot,
         {{"Vue_presc", "JPG_RAP/250001-1.jpg"}}},
        {"report without its map shows the prescription map", {"JPG_PRES/250001.jpg", "JPG_PAF/00422.jpg"}, 34, lot,
         {{"Vue_presc", "JPG_PRES/250001.jpg"}}},
        {"report then lot photo", {"JPG_PAF/00422.jpg"}, 35, lot, {{"Vue_presc", "JPG_PAF/00422.jpg"}}},
        {"report with the prescription's map ignores its own", {"JPG_RAP/250001-1.jpg", "JPG_PRES/250001.jpg"}, 37,
         lot, {{"Vue_presc", "JPG_PRES/250001.jpg"}}},
        {"report with the prescription's map, none there", {"JPG_RAP/250001-1.jpg", "JPG_PAF/00422.jpg"}, 36, lot, {}},
        {"names found whatever their case", {"jpg_pres/250001.JPG"}, 30, lot, {{"Vue_presc", "jpg_pres/250001.JPG"}}},
        {"owner number kept as stored", {"JPG_PAF/ 0422.jpg", "JPG_PAF/0422.jpg"}, 30,
         keys(" 04", "22"), {{"Vue_presc", "JPG_PAF/ 0422.jpg"}}},
        {"page 100 shows nothing", {"JPG_PAF/00422.jpg", "JPG_PAF/00422_RARU/carte1.jpg"}, 100, lot, {}},
        {"owner information folder",
         {"JPG_PAF/00422_raru/ENVIRONNEMENT.TXT", "JPG_PAF/00422_raru/recommandation.txt",
          "JPG_PAF/00422_raru/Carte1.jpg", "JPG_PAF/00422_raru/legende2.jpg", "JPG_PAF/00422_raru/Credits.txt"},
         30, lot,
         {{"Memo_env", "JPG_PAF/00422_raru/ENVIRONNEMENT.TXT"}, {"Memo_recom", "JPG_PAF/00422_raru/recommandation.txt"},
          {"Raru_carte1", "JPG_PAF/00422_raru/Carte1.jpg"}, {"Raru_legende2", "JPG_PAF/00422_raru/legende2.jpg"},
          {"Memo_credit", "JPG_PAF/00422_raru/Credits.txt"}}},
        {"recommendations under the reader's spelling", {"JPG_PAF/00422_RARU/Recommendation.txt"}, 1007, lot,
         {{"Memo_recom", "JPG_PAF/00422_RARU/Recommendation.txt"}}},
        {"record values cannot leave the picture folder", {"secret.jpg", "JPG_PAF/__secret.jpg"}, 30,
         keys("../", "secret"), {{"Vue_presc", "JPG_PAF/__secret.jpg"}}},
    };
    // A fresh QTemporaryDir per case, removed at the end of each iteration, keeps each case's
    // files to itself.
    for (const Case& c : cases) {
        QTemporaryDir root;
        for (const QString& file : c.files) writeFile(root.filePath(file), "x");
        // c.what labels the failing case in the test output.
        EXPECT_EQ(shown(ReportPictures::filesFor(root.path(), c.page, c.keys), root.path()), c.expected) << c.what;
    }
}

TEST(ReportPictures, KeysOfARow)
{
    // Row 0 holds padded values and a 13-character prescription number. Row 1 holds nulls and a
    // two-character number.
    const ReportTable rows({"no_act", "no_prop", "no_peup", "no_presc", "no_rap"},
                           {{" 04", " 22 ", " 17 ", "0102203250001", "1"}, {"0001", QVariant(), QVariant(), "01", ""}});
    const auto first = ReportPictures::RowKeys::fromRow(rows, 0);
    EXPECT_EQ(first.act, " 04"); // the owner number as stored, the lot and stand numbers trimmed
    EXPECT_EQ(first.prop, "22");
    EXPECT_EQ(first.stand, "17");
    // The expectations fit taking what follows the seventh character: 0102203250001 gives 250001,
    // and the two-character 01 gives an empty serial.
    EXPECT_EQ(first.serial, "250001");
    EXPECT_EQ(first.report, "1");
    const auto second = ReportPictures::RowKeys::fromRow(rows, 1);
    // A null no_prop gives an empty prop.
    EXPECT_EQ(second.prop, "");
    EXPECT_EQ(second.serial, "");
}

TEST(ReportPictures, ReportMapFileIsNeverOverwritten)
{
    QTemporaryDir root;
    writeFile(root.filePath("JPG_PRES/250001.jpg"), "carte de la prescription");
    writeFile(root.filePath("JPG_RAP/250001-1.jpg"), "carte du rapport");
    // Page 37 uses the prescription's map for a report even when the report has its own map, as in
    // the cases above. With both files present, the report's file must keep its own bytes.
    ReportPictures::filesFor(root.path(), 37, keys("0042", "2", "", "250001", "1"));
    QFile report(root.filePath("JPG_RAP/250001-1.jpg"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll(), "carte du rapport");
}

TEST(ReportPictures, TextsReadAsUtf8OrWindowsWestern)
{
    QTemporaryDir root;
    // A UTF-8 byte order mark is dropped and the rest is read as UTF-8. writeFile answers the path
    // it wrote, which is passed straight to readText.
    EXPECT_EQ(ReportPictures::readText(writeFile(root.filePath("a.txt"), "\xEF\xBB\xBFÉrable à sucre")), "Érable à sucre");
    // With no byte order mark and bytes that are not valid UTF-8, the text reads as Windows-1252:
    // 0xC9 gives É, 0xE0 gives à, and 0x96 gives an en dash.
    EXPECT_EQ(ReportPictures::readText(writeFile(root.filePath("b.txt"), "\xC9rable \xE0 sucre \x96 zone")),
              QString::fromUtf8("Érable à sucre – zone"));
}

TEST(ReportPipelines, EveryHolderIsClearedForEachRecord)
{
    QTemporaryDir root;
    writeFile(root.filePath("JPG_PAF/00011.jpg"), "photo du lot 1");
    writeFile(root.filePath("JPG_PAF/00011_2.jpg"), "deuxième photo du lot 1");
    writeFile(root.filePath("JPG_PAF/00011_RARU/votre_lot.txt"), "Lot 1");
    ReportPipelines::Tables tables;
    // Two rows of owner 0001, lots 1 and 2. Only lot 1, named 00011, has files, so moving to lot 2
    // must empty what lot 1 filled.
    tables.main = std::make_shared<ReportTable>(QStringList{"NO_ACT", "NO_PROP"},
                                                QVector<QVector<QVariant>>{{"0001", "1"}, {"0001", "2"}});
    // Page 1003 is the texts page, the only page where the _2 picture shows.
    auto pipelines = std::make_shared<ReportPipelines>(tables, 1003, root.path());
    // The test takes ownership of the source that createDataSource answers.
    std::unique_ptr<KReportDataSource> source(pipelines->createDataSource());
    ASSERT_TRUE(source->open() && source->moveFirst());
    EXPECT_EQ(source->value("Vue_presc").toByteArray(), "photo du lot 1");
    // The lowercase vue_peup2 reaches the Vue_peup2 holder, so holder names are matched regardless
    // of case.
    EXPECT_EQ(source->value("vue_peup2").toByteArray(), "deuxième photo du lot 1");
    // votre_lot.txt in the lot's _RARU folder fills Memo_lot.
    EXPECT_EQ(source->value("Memo_lot").toString(), "Lot 1");
    ASSERT_TRUE(source->moveNext());
    for (const char* holder : {"Vue_presc", "Vue_peup2", "Memo_lot"})
        EXPECT_TRUE(source->value(holder).toByteArray().isEmpty()) << holder;
    // Moving back must reload the holders from the first row's keys rather than keep the second
    // row's empty values.
    ASSERT_TRUE(source->movePrevious());
    EXPECT_EQ(source->value("Vue_peup2").toByteArray(), "deuxième photo du lot 1");
}
