/*
 * Builds a stand layer on disk for the rewrite tests, plus two ways to read it back. writeStands
 * saves an in-memory polygon layer as Peuplements.shp in the requested encoding. saveProject lists
 * that file in a new workspace's project. idOf finds a stand through a loaded layer, and
 * ogrinfoStands finds the stands through the ogrinfo command-line tool. The other helpers expect
 * Peuplements.shp to be in the folder, so writeStands has to run first.
 */
#include "StandLayerFixture.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

#include <qgsfeatureiterator.h>
#include <qgsmemoryproviderutils.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include "map/MapWorkspace.h"

namespace StandLayerFixture {

// Stands sit side by side along x: column 0 spans 300000 to 300100 and column 2 starts at 300200,
// so neighbouring squares share an edge but never overlap.
QRectF standSquare(int column) { return QRectF(300000 + 100 * column, 5000000, 100, 100); }

void writeStands(const QString& folder, const QStringList& names, const QString& encoding)
{
    // The layer exists only in memory and is freed on return; only what the writer saves below
    // survives.
    std::unique_ptr<QgsVectorLayer> memory(QgsMemoryProviderUtils::createMemoryLayer(
        "peup", QgsFields(), QgsWkbTypes::Polygon, QgsCoordinateReferenceSystem("EPSG:32188")));
    memory->dataProvider()->addAttributes(
        {QgsField("ID_PEUP", QVariant::String, "String", 10), QgsField("NOM", QVariant::String, "String", 30)});
    // Refreshes the layer's fields from the provider so that memory->fields() below includes the
    // two attributes just added; without it, features would be built with no fields.
    memory->updateFields();
    QgsFeatureList features;
    for (int i = 0; i < names.size(); ++i) {
        QgsFeature f(memory->fields());
        f.setGeometry(QgsGeometry::fromRect(QgsRectangle(standSquare(i))));
        // Ids follow position, not the name: the name at index 0 gets S1 and the one at index 2
        // gets S3.
        f.setAttributes(QgsAttributes(QVector<QVariant>{QStringLiteral("S%1").arg(i + 1), names.at(i)}));
        features << f;
    }
    memory->dataProvider()->addFeatures(features);
    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = "ESRI Shapefile";
    // The table's texts are written in this code page, so tests can start from a table that is not
    // UTF-8.
    options.fileEncoding = encoding;
    QString message;
    // ASSERT_EQ in a void helper only returns from writeStands on failure; the calling test
    // carries on unless it checks for a fatal failure itself.
    ASSERT_EQ(QgsVectorFileWriter::writeAsVectorFormatV3(memory.get(), QDir(folder).filePath(Stands), memory->transformContext(),
                                                         options, &message),
              QgsVectorFileWriter::NoError)
        << message.toStdString();
}

QStringList standNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i) names << QStringLiteral("peuplement %1").arg(i);
    return names;
}

QString saveProject(const QString& folder)
{
    MapWorkspace workspace;
    // EXPECT rather than ASSERT lets the function still return the path; a failed add or save is
    // recorded but the caller gets the file name either way.
    EXPECT_EQ(workspace.addTheme(folder, Stands), QStringList{Stands});
    const QString file = QDir(folder).filePath("Defaut.ttkgp");
    EXPECT_EQ(workspace.saveProject(file), MapWorkspace::SaveOutcome::Saved);
    return file;
}

qint64 idOf(QgsVectorLayer* layer, const QString& stand)
{
    // Linear scan in the layer's iteration order; the first feature whose ID_PEUP matches wins.
    QgsFeatureIterator it = layer->getFeatures();
    for (QgsFeature f; it.nextFeature(f);)
        if (f.attribute("ID_PEUP").toString() == stand) return f.id();
    return -1;
}

QStringList ogrinfoStands(const QString& folder)
{
    QProcess ogrinfo;
    // ogrinfo opens the file read-only on all layers with quiet output; only the attribute lines
    // of the feature listing are used.
    ogrinfo.start("ogrinfo", {"-ro", "-al", "-q", QDir(folder).filePath(Stands)});
    // If ogrinfo is missing or runs past 30 s, the check fails, but the output is still parsed,
    // which gives an empty list when there is none.
    EXPECT_TRUE(ogrinfo.waitForFinished(30000));
    QStringList stands;
    for (const QString& line : QString::fromUtf8(ogrinfo.readAllStandardOutput()).split('\n'))
        if (line.trimmed().startsWith("ID_PEUP (String) = ")) stands << line.trimmed().mid(19);
    return stands;
}

} // namespace StandLayerFixture
