// Shapefiles written in the state of the running program: once the map library has opened a layer
// through its file provider, GDAL no longer recodes texts for the whole process. Every table
// written then still holds the bytes of the code page it declares, as an outside reader decodes
// them, its texts cut to their fields' widths.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <qgsfeatureiterator.h>
#include <qgsmemoryproviderutils.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include "ExportReadBack.h"
#include "MapFixtures.h"
#include "TestSupport.h"
#include "map/GpsImport.h"
#include "map/LayerReplace.h"
#include "platform/ShapefileCodePage.h"

namespace {

// A layer opened through the map library's file provider, as the program opens its project.
void openALayerAsTheProgramDoes(const QString& folder)
{
    MapFixtures::shapefile(folder, "ouvert.shp", {"NOM"});
    QgsVectorLayer layer(QDir(folder).filePath("ouvert.shp"), "ouvert", "ogr");
    ASSERT_TRUE(layer.isValid());
    // The state the program runs in: GDAL leaves the texts of shapefiles as stored.
    ASSERT_STREQ(CPLGetConfigOption("SHAPE_ENCODING", "non réglé"), "");
}

QStringList column(const QList<QVariantMap>& rows, const char* field)
{
    QStringList values;
    for (const QVariantMap& row : rows) values << row.value(field).toString();
    return values;
}

} // namespace

TEST(ShapefileCodePage, GpsLayersHoldWindows1252TextsCutToTheirFields)
{
    QTemporaryDir dir;
    openALayerAsTheProgramDoes(dir.path());
    const QString longName = QStringLiteral("Érable été au bord du ruisseau des Castors"), longSym = QString(48, 'S');
    TestSupport::writeFile(dir.filePath("gpx/a.gpx"), QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="46.8" lon="-71.2"><name>Érable été</name><sym>Œuf à 5 €</sym></wpt>
<wpt lat="46.9" lon="-71.3"><name>%1</name><sym>%2</sym></wpt>
</gpx>
)").arg(longName, longSym).toUtf8());
    GpsImport::Request request;
    request.projectFolder = dir.path();
    request.epsg = 32188;
    request.chooseGpxFolder = [&] { return dir.filePath("gpx"); };
    const GpsImport::Outcome o = GpsImport::run(request);
    ASSERT_TRUE(o.saved) << o.message.toStdString();
    EXPECT_TRUE(o.message.contains("2 texte(s) coupé(s) à la largeur de leur champ : CODE_W (1), WPT_NO (1).")) << o.message;

    const QString dbf = dir.filePath("Recup_garmin_p.dbf");
    QString declared, error;
    const QList<QVariantMap> rows = ExportReadBack::dbfDeclared(dbf, &declared, &error);
    ASSERT_EQ(rows.size(), 2) << error.toStdString();
    EXPECT_EQ(declared.toLower(), "cp1252");
    EXPECT_EQ(column(rows, "WPT_NO"), QStringList({"Érable été", longName.left(20)}));
    EXPECT_EQ(column(rows, "CODE_W"), QStringList({"Œuf à 5 €", longSym.left(25)}));
    const QStringList fields = ExportReadBack::dbfFields(dbf, &error);
    EXPECT_TRUE(fields.contains("WPT_NO C(20.0)")) << fields.join(", ").toStdString();
    EXPECT_TRUE(fields.contains("CODE_W C(25.0)")) << fields.join(", ").toStdString();
}

// A map edit rewrites a layer whose table declares Windows-1252: the texts of the shapes it does not
// touch and the one it writes come out of the new table as they were typed.
TEST(ShapefileCodePage, ALayerRewrittenByAMapEditHoldsTheCodePageItDeclares)
{
    QTemporaryDir dir;
    openALayerAsTheProgramDoes(dir.path());
    const QString shp = dir.filePath("peup.shp");
    {
        std::unique_ptr<QgsVectorLayer> memory(QgsMemoryProviderUtils::createMemoryLayer(
            "peup", QgsFields(), QgsWkbTypes::Polygon, QgsCoordinateReferenceSystem("EPSG:32188")));
        memory->dataProvider()->addAttributes({QgsField("NOM", QVariant::String, "String", 20)});
        memory->updateFields();
        QgsFeatureList features;
        for (const char* name : {"Érable été", "Œuf"}) {
            QgsFeature f(memory->fields());
            f.setGeometry(QgsGeometry::fromRect(QgsRectangle(300000, 5000000, 300100, 5000100)));
            f.setAttribute(0, QString::fromUtf8(name));
            features << f;
        }
        memory->dataProvider()->addFeatures(features);
        QgsVectorFileWriter::SaveVectorOptions options;
        options.driverName = "ESRI Shapefile";
        options.fileEncoding = "windows-1252";
        QString message;
        ASSERT_EQ(QgsVectorFileWriter::writeAsVectorFormatV3(memory.get(), shp, memory->transformContext(), options, &message),
                  QgsVectorFileWriter::NoError)
            << message.toStdString();
    }
    QString declared, error;
    ASSERT_EQ(column(ExportReadBack::dbfDeclared(dir.filePath("peup.dbf"), &declared, &error), "NOM"),
              QStringList({"Érable été", "Œuf"}))
        << error.toStdString();
    ASSERT_EQ(declared.toLower(), "cp1252");

    QgsVectorLayer layer(shp, "peup.shp", "ogr");
    ASSERT_TRUE(layer.isValid());
    LayerEdit edit;
    edit.values[1] = {{0, QStringLiteral("Cèdre à 5 €")}};
    ASSERT_TRUE(LayerReplace::apply(&layer, edit, &error)) << error.toStdString();
    const QList<QVariantMap> rows = ExportReadBack::dbfDeclared(dir.filePath("peup.dbf"), &declared, &error);
    EXPECT_EQ(column(rows, "NOM"), QStringList({"Érable été", "Cèdre à 5 €"})) << error.toStdString();
    EXPECT_EQ(declared.toLower(), "cp1252");
    QStringList shown;
    QgsFeatureIterator it = layer.getFeatures();
    for (QgsFeature f; it.nextFeature(f);) shown << f.attribute("NOM").toString();
    EXPECT_EQ(shown, QStringList({"Érable été", "Cèdre à 5 €"}));
}

// The code page a table declares: its .cpg as the tools write it (a number, a name), else the
// language byte of its .dbf; nothing when neither says one.
TEST(ShapefileCodePage, TheCodePageATableDeclares)
{
    const struct {
        const char* cpg; // nullptr: no .cpg
        quint8 languageByte;
        const char* declared;
    } cases[] = {
        {"1252", 0x00, "windows-1252"},
        {"UTF-8\r\n", 0x57, "UTF-8"},
        {"utf8", 0x00, "UTF-8"},
        {"65001", 0x00, "UTF-8"},
        {"ANSI 1252", 0x00, "windows-1252"},
        {"ISO-8859-1", 0x00, "ISO-8859-1"},
        {"88591", 0x00, "ISO-8859-1"},
        {"850", 0x00, "IBM850"},
        {"pas un code", 0x57, "windows-1252"},
        {nullptr, 0x57, "windows-1252"},
        {nullptr, 0x03, "windows-1252"},
        {nullptr, 0x02, "IBM850"},
        {nullptr, 0xC9, "windows-1251"},
        {nullptr, 0x00, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cpg ? c.cpg : "(none)") + " / " + std::to_string(c.languageByte));
        QTemporaryDir dir;
        const QString shp = MapFixtures::shapefile(dir.path(), "peup.shp", {"NOM"});
        QFile::remove(dir.filePath("peup.cpg"));
        if (c.cpg) TestSupport::writeFile(dir.filePath("peup.cpg"), c.cpg);
        {
            QFile dbf(dir.filePath("peup.dbf"));
            ASSERT_TRUE(dbf.open(QIODevice::ReadWrite));
            dbf.seek(29);
            dbf.write(QByteArray(1, char(c.languageByte)));
        }
        EXPECT_EQ(ShapefileCodePage::declared(shp), QByteArray(c.declared));
    }
}
