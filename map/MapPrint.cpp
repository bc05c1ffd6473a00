/*
 * Turns records into printable map pictures. The key filter selects shapes that are copied into a
 * memory print layer, where each shape carries its own colours and area label in its fields.
 * render draws the workspace's layers at a fixed scale around a centre, and saveJpeg writes that
 * picture. legendImage draws the legend to fit a report template's image box, whose size
 * templateImageBox reads. The rest serves the plan and photo outputs: the report's SQL row, a
 * lot's scale, the plan image's path, the aerial photo covering a point and the renaming of a
 * scanned image with its world file. copyToPrintLayer must be called once with fresh set before
 * calls that append to the same print layer.
 */
#include "map/MapPrint.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextStream>
#include <QXmlStreamReader>

#include <qgsexpression.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsfillsymbol.h>
#include <qgsfillsymbollayer.h>
#include <qgslayertree.h>
#include <qgslayertreemodel.h>
#include <qgslayoutitemlegend.h>
#include <qgslegendrenderer.h>
#include <qgslegendsettings.h>
#include <qgsproject.h>
#include <QPainter>
#include <QtMath>
#include <qgsmaprendererparalleljob.h>
#include <qgsmapsettings.h>
#include <qgspallabeling.h>
#include <qgsproperty.h>
#include <qgssinglesymbolrenderer.h>
#include <qgstextformat.h>
#include <qgsvectorlayer.h>
#include <qgsvectorlayerlabeling.h>

#include "map/ConfigGis.h"
#include "map/MapLink.h"
#include "map/MapStyles.h"
#include "map/MapWorkspace.h"
#include "platform/DbConnection.h"
#include "platform/ErrorText.h"
#include "platform/FilePermissions.h"
#include "platform/Formats.h"
#include "platform/Paths.h"
#include "shell/Global_v.h"

namespace MapPrint {

// A non-empty key, or a key list whose first entry is empty, gives the single-key filter for the
// prescription or works layer, and an empty string for any other layer. Otherwise every key of the
// list is joined with OR. For example, keys {"A", " ", "B"} give "ID_PRESC = 'A' OR ID_PRESC =
// 'B'". Only the entries after the first are checked for blanks.
QString printFilter(const QString& key, const QString& layer, const QStringList& keys)
{
    if (!key.isEmpty() || keys.value(0).isEmpty()) {
        if (!layer.isEmpty() && layer == Global_v::Layer_prescription) return MapLink::keyFilter(QStringLiteral("ID_PRESC"), key);
        if (!layer.isEmpty() && layer == Global_v::Layer_travaux) return MapLink::keyFilter(QStringLiteral("ID_TRAVAUX"), key);
        return QString();
    }
    QStringList conditions{MapLink::keyFilter(QStringLiteral("ID_PRESC"), keys.first())};
    for (int i = 1; i < keys.size(); ++i)
        if (!keys[i].trimmed().isEmpty()) conditions << MapLink::keyFilter(QStringLiteral("ID_PRESC"), keys[i]);
    return conditions.join(QStringLiteral(" OR "));
}

// The label goes above-left of shapes under one hectare. For example, 5000 m² is 0.5 ha, which is
// under 1, so upLeft is true.
AreaLabel areaLabel(double squareMetres)
{
    return {MapLink::hectares(squareMetres) + QStringLiteral(" ha"), squareMetres / 10000.0 < 1};
}

namespace {

// Produces the "r,g,b,a" text that the print layer's colour fields hold for the data-defined
// colours to read.
QString colourText(const QColor& c) { return QStringLiteral("%1,%2,%3,%4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()); }

// The print layer: each shape carries its own fill, outline and label in its fields, read by
// the symbol and the labels through data-defined properties.
QgsVectorLayer* newPrintLayer(MapWorkspace& workspace)
{
    // Without a positive EPSG code the URI carries no crs, so the memory layer is made without
    // one.
    const int epsg = workspace.mapEpsg();
    const QString uri = QStringLiteral("Polygon%1&field=label:string(80)&field=quad:integer&field=fill:string(20)"
                                       "&field=outline:string(20)&field=width:double&field=label_col:string(20)")
                            .arg(epsg > 0 ? QStringLiteral("?crs=EPSG:%1").arg(epsg) : QStringLiteral("?"));
    auto* layer = new QgsVectorLayer(uri, PrintLayer, QStringLiteral("memory"));

    auto* fill = new QgsSimpleFillSymbolLayer();
    // The hatching and the outline take their colours from each shape's fill and outline fields,
    // so one symbol serves every printed style.
    fill->setBrushStyle(Qt::BDiagPattern);
    // The width field is read in points, matching the outlineWidthPt that copyToPrintLayer stores.
    fill->setStrokeWidthUnit(QgsUnitTypes::RenderPoints);
    fill->setDataDefinedProperty(QgsSymbolLayer::PropertyFillColor, QgsProperty::fromField(QStringLiteral("fill")));
    fill->setDataDefinedProperty(QgsSymbolLayer::PropertyStrokeColor, QgsProperty::fromField(QStringLiteral("outline")));
    fill->setDataDefinedProperty(QgsSymbolLayer::PropertyStrokeWidth, QgsProperty::fromField(QStringLiteral("width")));
    layer->setRenderer(new QgsSingleSymbolRenderer(new QgsFillSymbol(QgsSymbolLayerList() << fill)));

    QgsPalLayerSettings labels;
    labels.fieldName = QStringLiteral("label");
    labels.placement = QgsPalLayerSettings::OverPoint;
    QgsTextFormat format;
    format.setSize(12);
    format.setSizeUnit(QgsUnitTypes::RenderPoints);
    labels.setFormat(format);
    QgsPropertyCollection properties;
    // The label's quadrant comes from the quad field, which is set per shape from
    // AreaLabel::upLeft.
    properties.setProperty(QgsPalLayerSettings::OffsetQuad, QgsProperty::fromField(QStringLiteral("quad")));
    properties.setProperty(QgsPalLayerSettings::Color, QgsProperty::fromField(QStringLiteral("label_col")));
    labels.setDataDefinedProperties(properties);
    layer->setLabeling(new QgsVectorLayerSimpleLabeling(labels));
    layer->setLabelsEnabled(true);
    workspace.addLayerOnTop(layer);
    return layer;
}

} // namespace

int copyToPrintLayer(MapWorkspace& workspace, QgsVectorLayer* layer, const QString& filter, bool fresh,
                     const ConfigGis& settings, const std::function<QString(const QString&)>& label)
{
    // With fresh set, the old print layer is dropped and an empty one is put on top. Otherwise
    // shapes are appended to whatever print layer exists, and nothing is copied when there is
    // none.
    if (fresh) workspace.removeLayer(PrintLayer);
    if (fresh) newPrintLayer(workspace);
    QgsVectorLayer* print = workspace.vectorLayer(PrintLayer);
    if (!print || !layer || filter.isEmpty()) return 0;

    // The style is chosen by the source layer's name, so a prescription or works layer under
    // another name prints as Other.
    const MapStyles::PrintedLayer kind = layer->name() == Global_v::Layer_prescription ? MapStyles::PrintedLayer::Prescription
                                         : layer->name() == Global_v::Layer_travaux    ? MapStyles::PrintedLayer::Travaux
                                                                                        : MapStyles::PrintedLayer::Other;
    const MapStyles::PolygonStyle style = MapStyles::printedPolygon(settings, kind);
    const QColor labelColour = MapStyles::printedLabelColour(settings);
    QgsFeatureList added;
    QgsFeatureRequest request{QgsExpression(filter)};
    QgsFeatureIterator it = layer->getFeatures(request);
    QgsFeature source;
    while (it.nextFeature(source)) {
        // Shapes without geometry are skipped, so the count answered covers only the shapes that
        // were copied.
        if (!source.hasGeometry()) continue;
        const AreaLabel area = areaLabel(source.geometry().area());
        QgsFeature feature(print->fields());
        feature.setGeometry(source.geometry());
        feature.setAttribute(QStringLiteral("quad"), area.upLeft ? QgsPalLayerSettings::QuadrantAboveLeft
                                                                 : QgsPalLayerSettings::QuadrantOver);
        // An invalid fill becomes transparent, which leaves the hatching invisible and only the
        // outline showing.
        feature.setAttribute(QStringLiteral("fill"), colourText(style.fill.isValid() ? style.fill : QColor(Qt::transparent)));
        feature.setAttribute(QStringLiteral("outline"), colourText(style.outline));
        feature.setAttribute(QStringLiteral("width"), style.outlineWidthPt);
        feature.setAttribute(QStringLiteral("label_col"), colourText(labelColour));
        // The label callback receives the area text, such as "… ha", and answers the whole label.
        // Without the setting or a callback, the label field stays empty.
        if (settings.afficheSuperf && label) feature.setAttribute(QStringLiteral("label"), label(area.text));
        added << feature;
    }
    // All the shapes are added in one provider call, and the answer is the number of features
    // sent.
    print->dataProvider()->addFeatures(added);
    print->updateExtents();
    print->triggerRepaint();
    return added.size();
}

QImage render(const QgsMapSettings& view, const QgsPointXY& centre, double scale, const QSize& size, double dpi)
{
    // The view is copied, so the on-screen map settings keep their layers, size and selection
    // drawing.
    QgsMapSettings settings = view;
    // A printed map shows the records it is about: not the search tree's property outline nor
    // the features selected on screen.
    QList<QgsMapLayer*> layers = settings.layers();
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [](const QgsMapLayer* layer) { return layer->name() == MapLink::PropertyLayer; }),
                 layers.end());
    settings.setLayers(layers);
    settings.setFlag(Qgis::MapSettingsFlag::DrawSelection, false);
    settings.setOutputSize(size);
    settings.setOutputDpi(dpi);
    settings.setBackgroundColor(Qt::white);
    // Metres per pixel at 1:scale: the scale over the pixels of a metre of screen.
    const double perPixel = scale / (dpi / 0.0254);
    const double halfWidth = size.width() * perPixel / 2, halfHeight = size.height() * perPixel / 2;
    settings.setExtent(QgsRectangle(centre.x() - halfWidth, centre.y() - halfHeight, centre.x() + halfWidth,
                                    centre.y() + halfHeight));
    QgsMapRendererParallelJob job(settings);
    job.start();
    // Rendering blocks until the whole image is drawn, and the image is read only after that.
    job.waitForFinished();
    return job.renderedImage();
}

bool saveJpeg(const QImage& image, const QString& file, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error) *error = QStringLiteral("L'image %1 ne peut pas être écrite : %2").arg(Paths::native(file), reason);
        return false;
    };
    if (image.isNull()) return fail(QStringLiteral("l'image est vide."));
    // Written beside the old image and renamed over it once complete, so the old one stays until
    // then. Not synced to disk: the image is made again by the next print, and a sync costs more
    // than the encoding.
    QTemporaryFile out(file + QStringLiteral(".XXXXXX"));
    if (!out.open()) return fail(fileErrorText(out));
    // The JPEG is encoded at quality 90. The flush makes write errors show here rather than being
    // lost at close.
    if (!image.save(&out, "JPG", 90) || !out.flush()) return fail(fileErrorText(out));
    out.close();
    // Replaces the target in one step, readable by the other workstations as the old image was.
    QString why;
    if (!FilePermissions::replace(out.fileName(), file, &why)) {
        if (error) *error = why;
        return false;
    }
    // On every earlier failure the temporary file is removed when out goes out of scope. Removal
    // is switched off only after the replacement has succeeded.
    out.setAutoRemove(false);
    return true;
}

QImage legendImage(MapWorkspace& workspace, const QSizeF& boxMm)
{
    QgsLegendModel model(workspace.project()->layerTreeRoot());
    QgsLegendSettings settings;
    QgsLegendRenderer renderer(&model, settings);
    // The legend's natural size in millimetres decides both the unboxed picture size and how much
    // a boxed picture must shrink.
    const QSizeF legendMm = renderer.minimumSize();
    // An empty or invalid box, such as the QSizeF() that templateImageBox answers on failure,
    // gives an unboxed picture.
    const bool boxed = boxMm.width() > 0 && boxMm.height() > 0;
    // On paper the legend needs the printer's fineness; on screen the screen's.
    const double dotsPerMm = (boxed ? 300 : 96) / 25.4;
    // In a box: its proportions, the legend at its own size at the top left, smaller only when
    // it would not fit, so that a template fitting the picture to the box prints it as drawn.
    const double shrink = boxed ? qMin(1.0, qMin(boxMm.width() / legendMm.width(), boxMm.height() / legendMm.height())) : 1;
    const QSizeF pictureMm = boxed ? boxMm : legendMm;
    // For example, 50 mm at 300/25.4 dots per mm is 590.55 px, rounded up to 591. The qMax keeps
    // an empty legend from giving an image with no pixels.
    QImage image(qMax(1, qCeil(pictureMm.width() * dotsPerMm)), qMax(1, qCeil(pictureMm.height() * dotsPerMm)),
                 QImage::Format_RGB32);
    // The dots per metre are stored in the image so that a template reads its physical size. At
    // 300 dpi that is 11811.
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(shrink, shrink);
    QgsRenderContext context = QgsRenderContext::fromQPainter(&painter);
    context.setScaleFactor(dotsPerMm);
    context.setFlag(Qgis::RenderContextFlag::Antialiasing, true);
    {
        // The legend draws in millimetres.
        QgsScopedRenderContextScaleToMm millimetres(context);
        renderer.drawLegend(context);
    }
    painter.end();
    return image;
}

namespace {

// A template's length ("5.70cm") in millimetres; 0 when it cannot be read.
double millimetres(const QString& length)
{
    // The unit is found by suffix. For example, "5.70cm" gives 57 mm. A zero, negative or
    // unreadable number gives 0.
    static const QList<QPair<QString, double>> units = {
        {QStringLiteral("mm"), 1}, {QStringLiteral("cm"), 10}, {QStringLiteral("in"), 25.4}, {QStringLiteral("pt"), 25.4 / 72}};
    for (const auto& unit : units)
        if (length.endsWith(unit.first)) {
            bool ok = false;
            const double value = length.chopped(unit.first.size()).trimmed().toDouble(&ok);
            return ok && value > 0 ? value * unit.second : 0;
        }
    return 0;
}

} // namespace

// The first report:image element whose report:name equals item decides the answer. If its width or
// height cannot be read, the answer is an empty size and no later element is looked at. An
// unreadable file or no matching element also gives an empty size.
QSizeF templateImageBox(const QString& templateFile, const QString& item)
{
    QFile file(templateFile);
    if (!file.open(QIODevice::ReadOnly)) return QSizeF();
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.qualifiedName() != QLatin1String("report:image")) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (attributes.value(QLatin1String("report:name")) != item) continue;
        const QSizeF box(millimetres(attributes.value(QLatin1String("svg:width")).toString()),
                         millimetres(attributes.value(QLatin1String("svg:height")).toString()));
        return box.width() > 0 && box.height() > 0 ? box : QSizeF();
    }
    return QSizeF();
}

QString viewRowSql(const QSqlDatabase& db)
{
    // On PostgreSQL the bound values are cast, so the row's columns come out as bytea and
    // varchar(40). Other databases take the parameters as they are.
    if (DbConnection::isPostgres(db))
        return QStringLiteral("SELECT CAST(:ppImage1 AS BYTEA) AS ppImage1, CAST(:Legende AS BYTEA) AS Legende, "
                              "CAST(:ppLabel1 AS VARCHAR(40)) AS ppLabel1");
    return QStringLiteral("SELECT :ppImage1 AS ppImage1, :Legende AS Legende, :ppLabel1 AS ppLabel1");
}

int scaleOfLot(const QString& echelle)
{
    // The order matters because "5000" is part of "15000": "1/15000" matches 15000 before 5000 is
    // tried. A number found only at position 0 does not count, and 15000 is the answer when no
    // listed scale is found.
    for (int scale : {10000, 15000, 20000, 7500, 5000})
        if (echelle.indexOf(QString::number(scale)) > 0) return scale;
    return 15000;
}

QString planImagePath(const QString& imagesRoot, const QString& key, int index, QString* error)
{
    if (key.isEmpty()) {
        if (error) *error = QStringLiteral("Vous devez sélectionner une propriété dans l'arborescence");
        return QString();
    }
    // The name comes from record values: it stays a plain file name in JPG_PAF.
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // Control characters, path separators and the other characters listed, as well as "." and
    // "..", are refused, so the name cannot leave JPG_PAF.
    const bool plain = key != QLatin1String(".") && key != QLatin1String("..") &&
                       std::none_of(key.cbegin(), key.cend(), [](QChar c) { return forbidden.contains(c) || c < ' '; });
    if (!plain) {
        if (error) *error = QStringLiteral("La clé de propriété « %1 » ne peut pas nommer une image.").arg(key);
        return QString();
    }
    // For example, key "P12" with index 1 gives JPG_PAF/P12.jpg, and with index 3 gives
    // JPG_PAF/P12-3.jpg.
    const QString name = index <= 1 ? key + QStringLiteral(".jpg") : QStringLiteral("%1-%2.jpg").arg(key).arg(index);
    return Paths::join(Paths::join(imagesRoot, QStringLiteral("JPG_PAF")), name);
}

namespace {

QStringList lines(const QString& file)
{
    QFile in(file);
    QStringList all;
    // A file that cannot be opened gives an empty list, which callers treat like missing values.
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) return all;
    QTextStream stream(&in);
    while (!stream.atEnd()) all << stream.readLine().trimmed();
    return all;
}

} // namespace

QString coveringPhoto(const QString& folder, double x, double y)
{
    const QDir dir(folder);
    // The first two lines of Dim_image.ini give the image width and height in pixels. 8000 is used
    // for a missing or unreadable value.
    const QStringList size = lines(dir.filePath(QStringLiteral("Dim_image.ini")));
    bool okW = false, okH = false;
    double width = size.value(0).toDouble(&okW), height = size.value(1).toDouble(&okH);
    if (!okW) width = 8000;
    if (!okH) height = 8000;
    QString chosen;
    const QStringList worldFiles =
        dir.entryList({"*.tfw", "*.jgw", "*.sdw", "*.ecf"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& world : worldFiles) {
        const QStringList values = lines(dir.filePath(world));
        if (values.size() < 6) continue;
        // The world file's first value is the pixel size, and the fifth and sixth values are the
        // top-left x and y. The height extent uses the same pixel size as the width.
        const double pixel = Formats::toNumber(values[0]), x0 = Formats::toNumber(values[4]), y0 = Formats::toNumber(values[5]);
        // For example, with a pixel size of 0.5, x0 = 700000 and a width of 8000, the image covers
        // x from 700000 to 704000.
        if (!(x0 <= x && x <= x0 + width * pixel && y0 - height * pixel <= y && y <= y0)) continue;
        const QString base = QFileInfo(world).completeBaseName();
        // World files are read in name order and extensions in the listed order. Each existing
        // photo overwrites chosen, so the last match found is answered.
        for (const char* ext : {"jpg", "tif", "sid", "ecw"}) {
            const QString photo = Paths::resolve(dir.filePath(base + '.' + QLatin1String(ext)));
            if (QFileInfo::exists(photo)) chosen = photo;
        }
    }
    return chosen;
}

bool createTfwFile(QString& imagePath, int xx, int yy, double dimP)
{
    // At least five characters are needed: a four-character extension and the character before it.
    if (imagePath.size() < 5) return false;
    const bool tiff = imagePath.right(4).toUpper() == QLatin1String(".TIF");
    // The character before the extension is taken as a number and raised by one, so "photo1.jpg"
    // becomes "photo2.jpg". A non-digit there reads as -1, which gives 0.
    const int number = imagePath.at(imagePath.size() - 5).digitValue();
    const QString stem = imagePath.left(imagePath.size() - 5) + QString::number(number + 1);
    // Any extension other than .TIF, in any letter case, is renamed to .jpg with a .jgw world
    // file.
    const QString renamed = stem + (tiff ? QStringLiteral(".tif") : QStringLiteral(".jpg"));
    if (!QFile::rename(imagePath, renamed)) return false;
    QSaveFile world(stem + (tiff ? QStringLiteral(".tfw") : QStringLiteral(".jgw")));
    if (world.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&world);
        // The six world-file lines are the pixel size, two zero rotations, the negated pixel size
        // for y growing downward, and the top-left x and y.
        out << Formats::number(dimP) << "\n0.0\n0.0\n" << Formats::number(-dimP) << '\n' << xx << '\n' << yy << '\n';
        out.flush();
        world.commit();
    }
    // The caller's path is updated to the renamed image once the rename has succeeded.
    imagePath = renamed;
    return true;
}

} // namespace MapPrint
