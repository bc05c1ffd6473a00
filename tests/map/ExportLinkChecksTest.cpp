// Export shapefiles and link checks: the recipients' field sets as OGR reads them, the values
// written for a works line (plants, density, keys with apostrophes and accents), read back with
// GDAL/OGR and python3-dbfread.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsvectorlayer.h>

#include "ExportReadBack.h"
#include "MapFixtures.h"
#include "TestSupport.h"
#include "map/ExportFieldSets.h"
#include "map/ExportLayer.h"
#include "map/LinkChecks.h"

namespace {

// Squares of 100 units laid side by side along x, column n starting at x = 300000 + 100·n; column
// 3, for example, spans 300300 to 300400 with y from 5000000 to 5000100.
QRectF square(int column) { return QRectF(300000 + 100 * column, 5000000, 100, 100); }

// Fixture: a temporary directory holding a works shapefile with one ID_TRAVAUX field and five
// square polygons keyed K1, K2, K2, L'ÎLE and an empty key. The directory is declared before the
// layer, so the layer is destroyed first and the files are removed only after it lets go of them.
struct WorksLayer {
    QTemporaryDir dir;
    std::unique_ptr<QgsVectorLayer> layer;
    WorksLayer()
    {
        // Feature order gives the indexes the tests rely on: K2 sits on two polygons (1 and 2), so
        // a link on K2 yields two shapes; index 3 carries the apostrophe and accent; index 4 has
        // an empty key.
        const QString path = MapFixtures::shapefile(dir.path(), "travaux.shp", {"ID_TRAVAUX"},
                                                    {{square(0), {"K1"}}, {square(1), {"K2"}}, {square(2), {"K2"}},
                                                     {square(3), {QStringLiteral("L'ÎLE")}}, {square(4), {""}}});
        layer = std::make_unique<QgsVectorLayer>(path, "travaux.shp", "ogr");
    }
};

} // namespace

// Each of the five field sets is saved as an empty export, then its descriptors are read back with
// dbfread, its names and spatial reference with OGR, and its .cpg as raw text.
TEST(ExportFieldSets, FiveSetsReadBackByOutsideReaders)
{
    struct Case {
        bool plan;
        const char* version;
        QStringList fields; // dBASE descriptors: C character, N number, D date
    };
    const Case cases[] = {
        {false, "BSL",
         {"NOPRESC C(13.0)", "DATE_R C(5.0)", "CODE_PR C(4.0)", "ID_KALDO C(15.0)", "STATUT C(12.0)", "VILLE C(5.0)",
          "CANTON C(4.0)", "RANG C(2.0)", "LOT C(15.0)", "TYP_TER C(1.0)", "UNITE N(10.3)"}},
        {false, "GAS",
         {"NO_PRESCR C(13.0)", "NO_PROD C(12.0)", "NO_CANT N(4.0)", "NO_RANG N(2.0)", "NO_LOT C(12.0)", "CO_PROD N(4.0)",
          "CO_TRAV C(5.0)", "SUP_TRAIT N(8.1)", "ESS_1 C(3.0)", "NB_PLT_E1 N(6.3)", "ESS_2 C(3.0)", "NB_PLT_E2 N(6.3)",
          "ESS_3 C(3.0)", "NB_PLT_E3 N(6.3)", "NB_PLT_TOT N(6.3)", "DENSITE N(4.0)", "TY_ECO C(4.0)", "CERTIFICA N(1.0)"}},
        {false, "MRN",
         {"NO_AG C(3.0)", "NO_CONSEIL C(25.0)", "NO_RAP C(18.0)", "DATE D(8.0)", "GR_ESS C(6.0)", "CL_AGE C(5.0)",
          "PROGR C(50.0)", "GROUPE_TR C(25.0)", "CODE_TR N(5.0)", "TYP_TAUX C(25.0)", "SUPERF N(8.1)", "VOL_PREL N(8.1)"}},
        {true, "GAS",
         {"NO_PRESCR C(13.0)", "NO_PROD C(12.0)", "NO_LOT C(15.0)", "SUP_TRAIT N(10.2)", "NOM_PEUP C(6.0)", "CL_AGE C(4.0)",
          "TY_ECO C(4.0)", "CERTIFICA N(1.0)", "ID_KALDO C(10.0)"}},
        {true, "BAS",
         {"NOPRESC C(13.0)", "STATUT C(12.0)", "VILLE C(5.0)", "CANTON C(4.0)", "RANG C(2.0)", "LOT C(15.0)",
          "STRATE C(3.0)", "NOM_PEUP C(10.0)", "VOLUME N(10.0)", "SUPERFICIE N(10.2)", "ID_KALDO C(10.0)"}},
    };
    // One directory serves every case; the two GAS cases share the name Export_GAS, and each case
    // reads back right after its own save.
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plan ? "plan " : "works ") + c.version);
        ExportLayer layer(dir.path(), c.version, c.plan ? ExportFieldSets::plan(c.version) : ExportFieldSets::works(c.version),
                          32188);
        QString error;
        ASSERT_TRUE(layer.save(&error)) << error;
        const QString dbf = QDir(dir.path()).filePath(QStringLiteral("Export_%1.dbf").arg(c.version));
        // dbfread reports the raw dBASE letter, length and decimals, so this compares exact
        // descriptors such as "UNITE N(10.3)".
        EXPECT_EQ(ExportReadBack::dbfFields(dbf, &error), c.fields) << error;
        const ExportReadBack::Table table = ExportReadBack::ogr(layer.path());
        ASSERT_TRUE(table.error.isEmpty()) << table.error;
        QStringList names;
        // OGR describes fields with its own type names rather than dBASE letters, so only the
        // names are compared; section(' ', 0, 0) keeps the text before the first space, "NOPRESC
        // C(13.0)" giving "NOPRESC".
        for (const QString& f : table.fields) names << f.section(' ', 0, 0);
        QStringList expected;
        for (const QString& f : c.fields) expected << f.section(' ', 0, 0);
        EXPECT_EQ(names, expected);
        EXPECT_EQ(table.srs, "32188");
        QFile cpg(QDir(dir.path()).filePath(QStringLiteral("Export_%1.cpg").arg(c.version)));
        ASSERT_TRUE(cpg.open(QIODevice::ReadOnly));
        // The .cpg must declare 1252, the code page the dbfread helpers decode with.
        EXPECT_EQ(cpg.readAll().trimmed(), "1252");
    }
    // Any plan text but "GAS" is the agency set.
    EXPECT_EQ(ExportFieldSets::plan("BSL").size(), ExportFieldSets::plan("BAS").size());
    // A works version outside the known sets gives no fields at all.
    EXPECT_TRUE(ExportFieldSets::works("XYZ").isEmpty());
}

// For each case, Check_link_gas runs twice on a fresh GAS export, first in "C" mode and then in
// "A" mode; the saved file is then read back through OGR and every shape is checked against the
// expected values.
TEST(LinkChecks, GasWorksLinesAsATable)
{
    using LinkRecords::PlantRequest;
    struct Case {
        const char* name;
        QString key;
        bool worksLoaded;
        QVector<PlantRequest> plants;
        bool found;
        int shapes;
        QVariantMap expected; // every written shape carries these values (null = empty field)
    };
    // A default QVariant is null, which is what ogr() stores for a field left unset.
    const QVariant empty;
    // The expectations trace the arithmetic: in the third case DENSITE is weighted by plants,
    // (1000·2500 + 3000·1500) / 4000 = 1750 rather than the plain mean 2000; SUP_TRAIT is 0
    // whenever plants are requested and takes superficie 3.5 when none are.
    const Case cases[] = {
        {"two polygons, same plants", "K2", true, {{"EPB", 1200, 2000}}, true, 2,
         {{"NB_PLT_E1", 1200.0}, {"NB_PLT_TOT", 1200.0}, {"DENSITE", 2000.0}, {"ESS_1", "EPB"}, {"SUP_TRAIT", 0.0}}},
        {"one request of 1200 at 2000", "K1", true, {{"EPN", 1200, 2000}}, true, 1,
         {{"NB_PLT_TOT", 1200.0}, {"DENSITE", 2000.0}, {"SUP_TRAIT", 0.0}, {"NB_PLT_E2", empty}}},
        {"1000 at 2500 with 3000 at 1500", "K1", true, {{"EPB", 1000, 2500}, {"EPN", 3000, 1500}}, true, 1,
         {{"DENSITE", 1750.0}, {"NB_PLT_TOT", 4000.0}, {"ESS_2", "EPN"}, {"NB_PLT_E3", empty}}},
        {"no request", "K1", true, {}, true, 1,
         {{"SUP_TRAIT", 3.5}, {"NB_PLT_TOT", 0.0}, {"DENSITE", 0.0}, {"ESS_1", empty}, {"NB_PLT_E1", empty}}},
        {"apostrophe and accent", QStringLiteral("L'ÎLE"), true, {}, true, 1, {{"NO_PRESCR", "0103207230012"}}},
        {"empty key", "", true, {}, false, 0, {}},
        {"key without polygon", "K9", true, {}, false, 0, {}},
        {"no works layer", "K1", false, {}, false, 0, {}},
    };
    WorksLayer works;
    QTemporaryDir out;
    // n gives each case its own export name (gas0, gas1, …) so no case reads another's file.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a works layer nothing can be found, which the last case checks.
        LinkChecks checks(c.worksLoaded ? works.layer.get() : nullptr, nullptr);
        ExportLayer layer(out.path(), QStringLiteral("gas%1").arg(n++), ExportFieldSets::works("GAS"), 32188);
        LinkRecords::Gas row;
        row.noPresc = "0103207230012";
        row.codeAct = "0310";
        row.codeTrav = "PL";
        row.superficie = 3.5;
        row.typeEcol = "MS22";
        row.noProd = "123456789012";
        row.uniteC = "0042";
        row.rang = "07 NORD";
        row.lot = "12-A";
        row.certifie = "O";
        row.plants = c.plants;
        // Test mode must report the same found result as the real run while adding no shape.
        EXPECT_EQ(checks.Check_link_gas(c.key, "C", &layer, row), c.found) << "test mode";
        EXPECT_EQ(layer.count(), 0) << "test mode adds nothing";
        EXPECT_EQ(checks.Check_link_gas(c.key, "A", &layer, row), c.found);
        QString error;
        ASSERT_TRUE(layer.save(&error)) << error;
        const ExportReadBack::Table table = ExportReadBack::ogr(layer.path());
        // The shape count follows the works layer: two for K2, one for K1 or L'ÎLE, none for a
        // miss, which still saves an empty file.
        ASSERT_EQ(table.rows.size(), c.shapes);
        for (const QVariantMap& shape : table.rows) {
            for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
                EXPECT_EQ(shape.value(it.key()), it.value()) << it.key().toStdString();
            // These values come from the row and not from the case: codeAct "0310" is read as 310,
            // uniteC "0042" as 42 in NO_CANT, rang "07 NORD" as 7 in NO_RANG and certifie "O" as
            // 1.
            EXPECT_EQ(shape.value("CO_PROD"), 310.0);
            EXPECT_EQ(shape.value("NO_CANT"), 42.0);
            EXPECT_EQ(shape.value("NO_RANG"), 7.0);
            EXPECT_EQ(shape.value("CERTIFICA"), 1.0);
            EXPECT_EQ(shape.value("TY_ECO"), "MS22");
        }
    }
}

// One GAS line and one MRN line are written, then both .dbf files are read with python3-dbfread to
// check plant numbers, the date, accented text and a full-width report number.
TEST(LinkChecks, OutsideReadersSeeThePlantsDatesAndAccents)
{
    WorksLayer works;
    QTemporaryDir out;
    LinkChecks checks(works.layer.get(), nullptr);
    ExportLayer gas(out.path(), "gas", ExportFieldSets::works("GAS"), 32188);
    LinkRecords::Gas line;
    line.noPresc = "P1";
    line.plants = {{"EPB", 1200, 2000}};
    ASSERT_TRUE(checks.Check_link_gas("K1", "A", &gas, line));
    ExportLayer mrn(out.path(), "mrn", ExportFieldSets::works("MRN"), 32188);
    LinkRecords::Mffp row;
    row.noAg = "010";
    row.noRap = "010320723001223051";
    row.date = QDate(2023, 5, 14);
    row.grEss = QStringLiteral("ÉRABLE");
    row.codeTr = "310";
    row.superf = 2.5;
    row.noConseil = "07";
    // L'ÎLE matches polygon 3, so the apostrophe and accent in the key must survive the lookup.
    ASSERT_TRUE(checks.Check_link_MFFP(QStringLiteral("L'ÎLE"), "A", &mrn, row));
    QString error;
    ASSERT_TRUE(gas.save(&error)) << error;
    ASSERT_TRUE(mrn.save(&error)) << error;

    // dbfread decodes strictly as cp1252, so text written in any other encoding makes the read
    // fail and the list come back empty.
    const QList<QVariantMap> plants = ExportReadBack::dbfread(QDir(out.path()).filePath("Export_gas.dbf"), &error);
    ASSERT_EQ(plants.size(), 1) << error;
    EXPECT_EQ(plants.first().value("NB_PLT_E1").toDouble(), 1200.0);
    EXPECT_EQ(plants.first().value("NB_PLT_TOT").toDouble(), 1200.0);
    const QList<QVariantMap> lines = ExportReadBack::dbfread(QDir(out.path()).filePath("Export_mrn.dbf"), &error);
    ASSERT_EQ(lines.size(), 1) << error;
    // The reader script turns dates into ISO text, so a D field written as 2023-05-14 reads back
    // as "2023-05-14".
    EXPECT_EQ(lines.first().value("DATE").toString(), "2023-05-14");
    EXPECT_EQ(lines.first().value("GR_ESS").toString(), QStringLiteral("ÉRABLE"));
    // NO_RAP is C(18.0) and this value, 13 + 5 characters, fills it exactly, with nothing cut.
    EXPECT_EQ(lines.first().value("NO_RAP").toString(), "010320723001223051");
    EXPECT_EQ(lines.first().value("CODE_TR").toDouble(), 310.0);
}

TEST(ExportLayer, LongTextsCutToTheirFieldAndTold)
{
    // A catalogue's works code of six characters in the five of CO_TRAV, an accented species name
    // of nine in the six of GR_ESS: the file is written with the texts cut, and the cuts counted.
    WorksLayer works;
    QTemporaryDir out;
    const struct {
        const char* version;
        const char* field;
        QString value;
        QString stored;
    } cases[] = {
        {"GAS", "CO_TRAV", "TP-MAR", "TP-MA"},
        {"MRN", "GR_ESS", QStringLiteral("ÉRABLIÈRE"), QStringLiteral("ÉRABLI")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ExportLayer layer(out.path(), c.version, ExportFieldSets::works(c.version), 32188);
        // Row 0 gets the over-long text and row 1 the text already cut to width, so both rows read
        // back alike but only one cut is counted.
        layer.add(works.layer.get(), 0, {{c.field, c.value}});
        layer.add(works.layer.get(), 1, {{c.field, c.stored}});
        QString error;
        ASSERT_TRUE(layer.save(&error)) << error;
        // The notice names each cut field with its count, here one.
        EXPECT_EQ(layer.cutNotice(), QStringLiteral("1 texte(s) coupé(s) à la largeur de leur champ : %1 (1).").arg(c.field));
        const QList<QVariantMap> rows = ExportReadBack::dbfread(QDir(out.path()).filePath(QStringLiteral("Export_%1.dbf").arg(c.version)), &error);
        ASSERT_EQ(rows.size(), 2) << error;
        for (const QVariantMap& row : rows) EXPECT_EQ(row.value(c.field).toString(), c.stored);
    }
}

TEST(ExportLayer, FailedWriteKeepsThePreviousFile)
{
    WorksLayer works;
    QTemporaryDir out;
    LinkChecks checks(works.layer.get(), nullptr);
    ExportLayer first(out.path(), "x", ExportFieldSets::works("BSL"), 32188);
    checks.Check_link("K2", "A", &first, {"P1", "23051", "0310", "K2"});
    QString error;
    ASSERT_TRUE(first.save(&error)) << error;
    // A second run whose source polygon has gone refuses, naming the file, and leaves the first.
    ExportLayer second(out.path(), "x", ExportFieldSets::works("BSL"), 32188);
    // The works layer has five features, so index 999 has no source polygon and the save must
    // fail.
    second.add(works.layer.get(), 999, {});
    EXPECT_FALSE(second.save(&error));
    EXPECT_TRUE(error.contains("Export_x.shp")) << error;
    EXPECT_EQ(ExportReadBack::ogr(first.path()).rows.size(), 2);
    // QStringList::filter matches substrings, so no entry whose name contains ".kaldo", hidden
    // ones included, may remain in the directory.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(".kaldo").size(), 0);
}

// A number field receives a number written as it is, with fewer decimals when only zeros go; a
// text that is not a number (a works code) or a number the field cannot hold stays empty, and the
// closing message names it. Outside readers read the same numbers.
TEST(ExportLayer, NumbersThatDoNotFitAreLeftEmptyAndNamed)
{
    WorksLayer works;
    QTemporaryDir out;
    LinkChecks checks(works.layer.get(), nullptr);
    ExportLayer gas(out.path(), "gas", ExportFieldSets::works("GAS"), 32188);
    LinkRecords::Gas first;
    first.noPresc = "P1";
    // "VMAR" is not a number, so CO_PROD, N(4.0), is left empty for this line, while "7600" on the
    // second line fits.
    first.codeAct = "VMAR";
    // 26325 has five digits and fits NB_PLT_E1 N(6.3) once the three zero decimals are dropped.
    first.plants = {{"EPB", 26325, 2000}};
    ASSERT_TRUE(checks.Check_link_gas("K1", "A", &gas, first));
    LinkRecords::Gas second;
    second.noPresc = "P2";
    second.codeAct = "7600";
    // 1000000 needs seven places, more than the six of NB_PLT_E1 and NB_PLT_TOT; the total equals
    // this single request, so both fields stay empty.
    second.plants = {{"EPN", 1000000, 1500}};
    ASSERT_TRUE(checks.Check_link_gas(QStringLiteral("L'ÎLE"), "A", &gas, second));
    ExportLayer mrn(out.path(), "mrn", ExportFieldSets::works("MRN"), 32188);
    LinkRecords::Mffp row;
    // "PLRE" is not a number for CODE_TR, N(5.0).
    row.codeTr = "PLRE";
    row.superf = 1234567.25; // eight places with one decimal
    ASSERT_TRUE(checks.Check_link_MFFP("K1", "A", &mrn, row));
    QString error;
    ASSERT_TRUE(gas.save(&error)) << error;
    ASSERT_TRUE(mrn.save(&error)) << error;
    // Values are listed field by field with the refused text and its count; the GAS total is three
    // because the second line fails two plant fields.
    EXPECT_EQ(gas.notWrittenNotice(), QStringLiteral("3 valeur(s) laissée(s) vide(s), pas un nombre ou trop large(s) pour "
                                                     "leur champ : CO_PROD « VMAR » (1), NB_PLT_E1 « 1000000 » (1), "
                                                     "NB_PLT_TOT « 1000000 » (1)."));
    EXPECT_EQ(mrn.notWrittenNotice(), QStringLiteral("2 valeur(s) laissée(s) vide(s), pas un nombre ou trop large(s) pour "
                                                     "leur champ : CODE_TR « PLRE » (1), SUPERF « 1234567.25 » (1)."));

    const QList<QVariantMap> plants = ExportReadBack::dbfread(QDir(out.path()).filePath("Export_gas.dbf"), &error);
    ASSERT_EQ(plants.size(), 2) << error;
    // An empty number field comes back from dbfread as None, which becomes a null QVariant.
    EXPECT_TRUE(plants[0].value("CO_PROD").isNull());
    EXPECT_EQ(plants[0].value("NB_PLT_E1").toDouble(), 26325.0);
    EXPECT_EQ(plants[0].value("NB_PLT_TOT").toDouble(), 26325.0);
    EXPECT_EQ(plants[1].value("CO_PROD").toDouble(), 7600.0);
    EXPECT_TRUE(plants[1].value("NB_PLT_E1").isNull());
    const ExportReadBack::Table read = ExportReadBack::ogr(QDir(out.path()).filePath("Export_gas.shp"));
    ASSERT_EQ(read.rows.size(), 2) << read.error;
    EXPECT_EQ(read.rows[0].value("NB_PLT_E1").toDouble(), 26325.0);
    QFile dbf(QDir(out.path()).filePath("Export_gas.dbf"));
    ASSERT_TRUE(dbf.open(QIODevice::ReadOnly));
    const QByteArray bytes = dbf.readAll();
    // The raw bytes show the number padded on the left with a space and written without a trailing
    // decimal point.
    EXPECT_TRUE(bytes.contains(" 26325")) << "written right-aligned, without a cut decimal point";
    EXPECT_FALSE(bytes.contains("26325."));
    const QList<QVariantMap> mffp = ExportReadBack::dbfread(QDir(out.path()).filePath("Export_mrn.dbf"), &error);
    ASSERT_EQ(mffp.size(), 1) << error;
    EXPECT_TRUE(mffp[0].value("CODE_TR").isNull());
    EXPECT_TRUE(mffp[0].value("SUPERF").isNull());
}
