// The key index of a layer (key → feature ids) and the attribute copy rule of new shapes.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsgeometry.h>
#include <qgsvectorlayer.h>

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
