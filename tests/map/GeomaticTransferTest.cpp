// The transfer window's geomatic check and export of an invoice's works polygons, on shapefile
// fixtures: the rejection rows, and Export_<invoice>.shp read back by OGR.
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsvectorlayer.h>

#include "ExportReadBack.h"
#include "MapFixtures.h"
#include "TestSupport.h"
#include "billing/GeomaticTransfer.h"
#include "shell/MainSchema.h"

namespace {

// Squares of 100 map units set side by side along x from (300000, 5000000). Column 2, for example,
// spans x 300200 to 300300, so neighbouring columns share an edge but never overlap.
QRectF square(int column) { return QRectF(300000 + 100 * column, 5000000, 100, 100); }

// One invoice line's identifying values, in the same order as the first four columns that
// invoice() declares.
struct Line {
    const char* noPresc;
    const char* noRap;
    const char* codeAct;
    const char* idArc;
};

// Builds a loaded selection whose rows follow the declared columns. Each row gets the fixed
// execution date 2023-06-13 and the invoice number as No_fact. An empty line list leaves rows
// empty, which the refusal cases below rely on for "aucune ligne".
TransferSelection invoice(const QString& number, const QVector<Line>& lines)
{
    TransferSelection s;
    s.loaded = true;
    s.number = number;
    s.lines.columns = QStringList{"No_presc", "No_rap", "Code_act", "Id_arc", "Date_exc", "No_fact"};
    for (const Line& l : lines)
        s.lines.rows.append({l.noPresc, l.noRap, l.codeAct, l.idArc, QStringLiteral("2023-06-13"), number});
    return s;
}

// The works catalogue on SQLite or on the PostgreSQL test server (not available without one).
struct GeomaticFixture {
    // Built even when the fixture runs on PostgreSQL; main then points at the server's database
    // instead.
    TestSupport::SqliteDb sqlite;
    std::unique_ptr<TestSupport::PostgresDb> pg;
    QSqlDatabase main;
    QTemporaryDir dir;
    // The works layer read from the fixture shapefile. geomatic(false) passes no layer at all
    // instead of this one.
    std::unique_ptr<QgsVectorLayer> works;

    // When no PostgreSQL test server answers, returns before main is set, so available() is false
    // and both tests skip. Otherwise it creates the schema, adds two catalogue works, writes three
    // squares in which W2 appears twice, and makes the empty "out" folder.
    explicit GeomaticFixture(bool postgres)
    {
        if (postgres) {
            pg = std::make_unique<TestSupport::PostgresDb>();
            if (!pg->valid()) return;
        }
        main = postgres ? pg->db() : sqlite.db();
        QString error;
        if (!MainSchema::ensure(main, &error)) ADD_FAILURE() << error.toStdString();
        QSqlQuery q(main);
        // 2011 bound by contract, 7600 not.
        if (!q.exec("INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, CONTRAT_I) VALUES ('101', '2011', 'O'), ('102', '7600', 'N')"))
            ADD_FAILURE() << q.lastError().text().toStdString();
        // W2 was split in two polygons.
        const QString path = MapFixtures::shapefile(dir.path(), "travaux.shp", {"ID_TRAVAUX"},
                                                    {{square(0), {"W1"}}, {square(1), {"W2"}}, {square(2), {"W2"}}});
        works = std::make_unique<QgsVectorLayer>(path, "travaux.shp", "ogr");
        QDir(dir.path()).mkdir("out");
    }
    bool available() const { return main.isValid(); }
    QString out() const { return QDir(dir.path()).filePath("out"); }
    // A new GeomaticTransfer for each call, over main and either the works layer or none.
    GeomaticTransfer geomatic(bool withLayer = true) const { return GeomaticTransfer(main, withLayer ? works.get() : nullptr); }
};

// Both cases run on either engine: true for PostgreSQL.
class GeomaticTransferOn : public testing::TestWithParam<bool> {};
// The suffix given here names each instantiation, so a failure reads as Sqlite or Postgres rather
// than 0 or 1.
INSTANTIATE_TEST_SUITE_P(Engines, GeomaticTransferOn, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Postgres" : "Sqlite"; });

// One "record|noPresc|message|nomProd" string per rejection, so a whole result compares in one
// EXPECT_EQ. In the cases below, record is the line's 1-based position and nomProd carries the
// line's No_rap.
QStringList rowsOf(const QVector<Rejection>& rows)
{
    QStringList out;
    for (const Rejection& r : rows) out << QString("%1|%2|%3|%4").arg(r.record).arg(r.noPresc, r.message, r.nomProd);
    return out;
}

} // namespace

TEST_P(GeomaticTransferOn, ValidationListsTheContractLinesWithoutPolygon)
{
    GeomaticFixture f(GetParam());
    if (!f.available()) GTEST_SKIP() << "no PostgreSQL test server";
    struct Case {
        const char* what;
        QVector<Line> lines;
        bool layer;
        QStringList rows;
    };
    const Case cases[] = {
        {"every contract line has its polygons; other works are not checked",
         {{"P1", "1", "2011", "W1"}, {"P1", "1", "2011", "W2"}, {"P2", "1", "7600", ""}, {"P2", "1", "7600", "W404"}},
         true, {}},
        {"an empty and an unmatched link, with their positions",
         {{"P1", "1", "2011", "W1"}, {"P1", "2", "2011", ""}, {"P2", "1", "7600", ""}, {"P3", "3", "2011", "W404"}},
         true, {"2|P1|Lien géomatique vide|2", "4|P3|Lien géomatique incorrect|3"}},
        {"a work missing from the catalogue is passed over", {{"P1", "1", "9999", ""}}, true, {}},
        {"no works layer: every contract link is incorrect",
         {{"P1", "1", "2011", "W1"}, {"P1", "1", "2011", ""}}, false,
         {"1|P1|Lien géomatique incorrect|1", "2|P1|Lien géomatique vide|1"}},
    };
    for (const Case& c : cases) {
        QVector<Rejection> rows;
        QString error;
        // validate returns true even when it finds rejections; false is kept for selections it
        // refuses outright, tested below.
        ASSERT_TRUE(f.geomatic(c.layer).validate(invoice("2023070001", c.lines), &rows, &error)) << c.what;
        EXPECT_EQ(rowsOf(rows), c.rows) << c.what;
    }

    // Nothing to check: a French message instead of a database error.
    TransferSelection dispatch;
    // A selection in dispatch mode and a default, unloaded one are both refused with a message
    // naming the invoice.
    dispatch.loaded = dispatch.modeEnvoi = true;
    const struct {
        TransferSelection selection;
        const char* word;
    } refused[] = {{dispatch, "facture"}, {TransferSelection(), "facture"}, {invoice("2023070001", {}), "aucune ligne"}};
    for (const auto& r : refused) {
        QVector<Rejection> rows;
        QString error;
        EXPECT_FALSE(f.geomatic().validate(r.selection, &rows, &error));
        EXPECT_TRUE(error.contains(r.word)) << error.toStdString();
        // exportPolygons refuses the same selections with the same word, and the out folder must
        // stay without any file.
        const GeomaticTransfer::Outcome o = f.geomatic().exportPolygons(r.selection, f.out(), 32188);
        EXPECT_FALSE(o.written);
        EXPECT_TRUE(o.message.contains(r.word)) << o.message.toStdString();
        EXPECT_TRUE(QDir(f.out()).entryList(QDir::Files).isEmpty());
    }
}

TEST_P(GeomaticTransferOn, ExportWritesEveryLinesPolygons)
{
    GeomaticFixture f(GetParam());
    if (!f.available()) GTEST_SKIP() << "no PostgreSQL test server";
    const QVector<Line> lines = {{"P1", "1", "2011", "W1"}, {"P1", "1", "2011", "W2"}, {"P2", "2", "7600", "W1"},
                                 {"P2", "2", "7600", ""}, {"P3", "1", "2011", "W404"}};
    // Of the five lines, only those whose link names a catalogue polygon are expected in the file.
    // The empty link and W404 give no row, while the 7600 line naming W1 is still exported.
    GeomaticTransfer::Outcome o = f.geomatic().exportPolygons(invoice("2023070001", lines), f.out(), 32188);
    ASSERT_TRUE(o.written) << o.message.toStdString();
    EXPECT_EQ(QFileInfo(o.path).fileName(), "Export_2023070001.shp");
    EXPECT_EQ(o.layerName, "Export_2023070001.shp");
    EXPECT_EQ(o.message, "Transfert terminé, vos fichiers sont dans " + QDir::toNativeSeparators(QDir(f.out()).absolutePath()) +
                             QDir::separator());
    ExportReadBack::Table t = ExportReadBack::ogr(o.path);
    ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    EXPECT_EQ(t.srs, "32188");
    QStringList names;
    // Fields come back as "NAME Type(width.decimals)"; the first space-separated word is the name.
    for (const QString& field : t.fields) names << field.section(' ', 0, 0);
    EXPECT_EQ(names, (QStringList{"NOPRESC", "DATE_R", "CODE_PR", "ID_KALDO", "STATUT", "VILLE", "CANTON", "RANG", "LOT",
                                  "TYP_TER", "UNITE"}));
    // W1, the two halves of W2, and W1 again for the second line that names it.
    QStringList got;
    for (const QVariantMap& r : t.rows)
        got << QStringList{r["NOPRESC"].toString(), r["DATE_R"].toString(), r["CODE_PR"].toString(), r["ID_KALDO"].toString()}.join('|');
    // DATE_R is expected as "2306" followed by the line's No_rap: 23061 for P1, whose No_rap is 1,
    // and 23062 for P2.
    EXPECT_EQ(got, (QStringList{"P1|23061|2011|W1", "P1|23061|2011|W2", "P1|23061|2011|W2", "P2|23062|7600|W1"}));

    // A second export of the invoice replaces the first.
    o = f.geomatic().exportPolygons(invoice("2023070001", {{"P1", "1", "2011", "W1"}}), f.out(), 32188);
    ASSERT_TRUE(o.written) << o.message.toStdString();
    EXPECT_EQ(ExportReadBack::ogr(o.path).rows.size(), 1);

    // An invoice number holding a slash stays in the folder.
    o = f.geomatic().exportPolygons(invoice("2023/07", {{"P1", "1", "2011", "W1"}}), f.out(), 32188);
    ASSERT_TRUE(o.written) << o.message.toStdString();
    EXPECT_EQ(QFileInfo(o.path).absolutePath(), QDir(f.out()).absolutePath());
    EXPECT_EQ(QFileInfo(o.path).fileName(), "Export_2023_07.shp");
}
