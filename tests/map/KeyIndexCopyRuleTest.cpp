// The key index of a layer (key → feature ids) and the attribute copy rule of new shapes.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsgeometry.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>
#include <qgsvectorlayerfeatureiterator.h>

#include "MapFixtures.h"
#include "map/CopyRule.h"
#include "map/KeyIndex.h"

namespace {

QVector<QString> keysOf(QgsVectorLayer& layer, const QVector<qint64>& ids)
{
    QVector<QString> keys;
    for (qint64 id : ids) keys << layer.getFeature(id).attribute(QStringLiteral("ID_PROP")).toString();
    return keys;
}

} // namespace

TEST(KeyIndex, FindsEveryFeatureOfAKeyInAShapefile)
{
    QTemporaryDir dir;
    const QString path = MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP", "NOM"},
                                                {{QRectF(0, 0, 10, 10), {"A1", "x"}},
                                                 {QRectF(10, 0, 10, 10), {"L'ÎLE", "y"}},
                                                 {QRectF(20, 0, 10, 10), {"A1", "z"}},
                                                 {QRectF(30, 0, 10, 10), {"", "w"}}});
    QgsVectorLayer layer(path, "lots.shp", "ogr");
    ASSERT_TRUE(layer.isValid());
    const KeyIndex index = KeyIndex::build(&layer, "id_prop"); // field found whatever its case
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(index.field(), "ID_PROP");
    struct Case {
        const char* key;
        int count;
    } cases[] = {{"A1", 2}, {"L'ÎLE", 1}, {" A1 ", 2}, {"a1", 0}, {"L'ILE", 0}, {"inconnu", 0}};
    for (const Case& c : cases) {
        const QVector<qint64> ids = index.ids(QString::fromUtf8(c.key));
        EXPECT_EQ(ids.size(), c.count) << c.key;
        for (const QString& key : keysOf(layer, ids)) EXPECT_EQ(key, QString::fromUtf8(c.key).trimmed());
    }
}

TEST(KeyIndex, MissingLayerOrFieldGivesAnInvalidEmptyIndex)
{
    QTemporaryDir dir;
    QgsVectorLayer layer(MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"}), "lots", "ogr");
    for (const KeyIndex& index : {KeyIndex::build(nullptr, "ID_PROP"), KeyIndex::build(&layer, "ID_PEUP")}) {
        EXPECT_FALSE(index.isValid());
        EXPECT_TRUE(index.ids("A1").isEmpty());
    }
}

TEST(KeyIndex, NumericKeysReadAsTheirText)
{
    QgsVectorLayer layer("Polygon?crs=EPSG:32188&field=CLE:double(10,0)&field=N:integer", "m", "memory");
    QgsFeature feature(layer.fields());
    feature.setAttributes(QgsAttributes(QVector<QVariant>{23051.0, 7}));
    feature.setGeometry(QgsGeometry::fromRect(QgsRectangle(0, 0, 1, 1)));
    layer.dataProvider()->addFeature(feature);
    EXPECT_EQ(KeyIndex::build(&layer, "CLE").ids("23051").size(), 1);
    EXPECT_EQ(KeyIndex::build(&layer, "N").ids("7").size(), 1);
    EXPECT_EQ(KeyIndex::keyText(QVariant(2.5)), "2.5");
}

TEST(KeyIndex, ThousandsOfKeysKeepTheirFeaturesInOrder)
{
    // Enough keys for the table to grow several times, each key added three times far apart.
    KeyIndex index;
    const int keys = 5000;
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < keys; ++k) index.add(QStringLiteral("T%1").arg(k), qint64(round) * keys + k);
    EXPECT_EQ(index.size(), keys);
    for (int k : {0, 1, 777, keys - 1}) {
        const QString key = QStringLiteral("T%1").arg(k);
        EXPECT_EQ(index.ids(key), (QVector<qint64>{k, keys + k, 2 * keys + k})) << k;
        EXPECT_EQ(index.ids(" " + key + " "), index.ids(key));
        EXPECT_TRUE(index.contains(key));
    }
    for (const char* absent : {"T", "T5000", "t1", ""}) {
        EXPECT_TRUE(index.ids(absent).isEmpty()) << absent;
        EXPECT_FALSE(index.contains(absent)) << absent;
    }
}

TEST(KeyIndex, ShapefileKeysReadAsTheMapLibraryReadsThem)
{
    // Keys with accents in each code page a works layer may come in, and layers whose rows the map
    // library shows otherwise than the file holds them (filtered, edited): the index of the layer
    // must equal the one read feature by feature through the map library.
    const QStringList keys{"A1", "L'ÎLE", "A1", "", "ÉRABLIÈRE ", "B2"};
    const struct {
        const char* name;
        const char* encoding;
        bool dropCpg;     // a file whose code page is declared nowhere
        const char* subset;
        bool edited;      // a key changed in the edit buffer, not saved
        bool oddBytes;    // a deleted record, and keys as other programs may store them
    } cases[] = {
        {"UTF-8", "UTF-8", false, "", false, false},
        {"Windows-1252", "windows-1252", false, "", false, false},
        {"code page declared nowhere", "windows-1252", true, "", false, false},
        {"filtered", "UTF-8", false, "\"NOM\" <> 'x'", false, false},
        {"being edited", "windows-1252", false, "", true, false},
        {"deleted record, NUL, tab", "windows-1252", false, "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QgsVectorLayer memory("Polygon?crs=EPSG:32188&field=ID_TRAVAUX:string(15)&field=NOM:string(5)", "m", "memory");
        QgsFeatureList features;
        for (int i = 0; i < keys.size(); ++i) {
            QgsFeature f(memory.fields());
            f.setGeometry(QgsGeometry::fromRect(QgsRectangle(10 * i, 0, 10 * i + 9, 9)));
            f.setAttributes(QgsAttributes(QVector<QVariant>{keys.at(i), i == 2 ? "x" : "y"}));
            features << f;
        }
        memory.dataProvider()->addFeatures(features);
        QgsVectorFileWriter::SaveVectorOptions options;
        options.driverName = "ESRI Shapefile";
        options.fileEncoding = c.encoding;
        const QString path = dir.filePath("travaux.shp");
        ASSERT_EQ(QgsVectorFileWriter::writeAsVectorFormatV3(&memory, path, memory.transformContext(), options),
                  QgsVectorFileWriter::NoError);
        if (c.dropCpg) {
            // No .cpg and no language driver byte in the dBASE header: OGR hands the bytes over as they are.
            ASSERT_TRUE(QFile::remove(dir.filePath("travaux.cpg")));
            QFile dbf(dir.filePath("travaux.dbf"));
            ASSERT_TRUE(dbf.open(QIODevice::ReadWrite) && dbf.seek(29) && dbf.putChar(0));
        }
        if (c.oddBytes) {
            // Records hold a deletion flag then ID_TRAVAUX in 15 bytes: "L'ÎLE" deleted, "ÉRABLIÈRE "
            // cut by a NUL after "A1", "B2" behind a tab.
            QFile dbf(dir.filePath("travaux.dbf"));
            ASSERT_TRUE(dbf.open(QIODevice::ReadWrite));
            const QByteArray head = dbf.read(12);
            const int headerLength = quint8(head[8]) | quint8(head[9]) << 8, recordLength = quint8(head[10]) | quint8(head[11]) << 8;
            ASSERT_TRUE(dbf.seek(headerLength + recordLength) && dbf.putChar('*'));
            ASSERT_TRUE(dbf.seek(headerLength + 4 * recordLength + 1) && dbf.write(QByteArray("  A1\0ZZ", 7)) == 7);
            ASSERT_TRUE(dbf.seek(headerLength + 5 * recordLength + 1) && dbf.write("\tB2") == 3);
        }
        QgsVectorLayer layer(path, "travaux.shp", "ogr");
        ASSERT_TRUE(layer.isValid());
        if (*c.subset) ASSERT_TRUE(layer.setSubsetString(c.subset));
        if (c.edited) {
            ASSERT_TRUE(layer.startEditing());
            ASSERT_TRUE(layer.changeAttributeValue(5, 0, "C3"));
        }
        QgsVectorLayerFeatureSource source(&layer);
        const KeyIndex expected = KeyIndex::build(source, 0, "ID_TRAVAUX");
        const KeyIndex index = KeyIndex::build(&layer, "ID_TRAVAUX");
        EXPECT_EQ(index.size(), expected.size());
        for (const QString& key : QStringList{"A1", "L'ÎLE", "", "ÉRABLIÈRE", "B2", "C3"})
            EXPECT_EQ(index.ids(key), expected.ids(key)) << key.toStdString();
        if (c.edited) layer.rollBack();
    }
}

TEST(CopyRule, FirstFieldEmptyOthersByName)
{
    QgsVectorLayer source("Polygon?crs=EPSG:32188&field=ID_PEUP:string(10)&field=GR_ESS:string(10)&field=AGE:integer",
                          "s", "memory");
    QgsFeature stand(source.fields());
    stand.setAttributes(QgsAttributes(QVector<QVariant>{"P1", "SAB", 50}));
    const QgsGeometry square = QgsGeometry::fromRect(QgsRectangle(0, 0, 10, 10));

    // Same layer: fields 2 to n copied, the key left empty.
    const QgsFeature piece = CopyRule::copy(stand, source.fields(), square);
    EXPECT_TRUE(piece.attribute(0).isNull());
    EXPECT_EQ(piece.attribute(1).toString(), "SAB");
    EXPECT_EQ(piece.attribute(2).toInt(), 50);
    EXPECT_TRUE(piece.geometry().equals(square));

    // Another layer: matched by name whatever the order and case; unknown fields stay empty,
    // and a field of the same name placed first is still the target's key, left empty.
    QgsVectorLayer target("Polygon?field=GR_ESS:string(10)&field=age:integer&field=AUTRE:string(5)&field=ID_PEUP:string(10)",
                          "t", "memory");
    const QgsAttributes values = CopyRule::attributes(stand, target.fields());
    ASSERT_EQ(values.size(), 4);
    EXPECT_TRUE(values.at(0).isNull());
    EXPECT_EQ(values.at(1).toInt(), 50);
    EXPECT_TRUE(values.at(2).isNull());
    EXPECT_EQ(values.at(3).toString(), "P1");

    // A feature read without its fields keeps the layer's order.
    QgsFeature bare;
    bare.setAttributes(QgsAttributes(QVector<QVariant>{"P9", "EPN", 30}));
    const QgsAttributes byPlace = CopyRule::attributes(bare, source.fields());
    EXPECT_TRUE(byPlace.at(0).isNull());
    EXPECT_EQ(byPlace.at(1).toString(), "EPN");
}
