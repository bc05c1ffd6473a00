#pragma once
// Map images for printed documents, without a screen: the print layer "temp_print" with the
// polygons of a prescription or of works, the image of the map at a scale around the view's
// centre, the management-plan image names, and the georeferenced photos.
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

class ConfigGis;
class MapWorkspace;
class QSqlDatabase;
class QgsMapSettings;
class QgsPointXY;
class QgsVectorLayer;

namespace MapPrint {

inline const QString PrintLayer = QStringLiteral("temp_print");

// The search of SetMapScale: one key on the parcel or works layer, or, without a key, the
// non-blank prescription numbers of keys joined by OR. Empty when the layer takes no shape.
QString printFilter(const QString& key, const QString& layer, const QStringList& keys);

// Label of a printed polygon: the area text and whether it goes up-left (under 1 ha).
struct AreaLabel {
    QString text;   // "12.35 ha"
    bool upLeft = false;
};
AreaLabel areaLabel(double squareMetres);

// Copies the shapes of layer matching filter into temp_print (made anew when fresh, or when
// there is none), each hatched and labelled. label turns the area text into the printed label
// (the "Etiquette" question); without it, or when the settings do not show areas, no label.
// Answers the number copied.
int copyToPrintLayer(MapWorkspace& workspace, QgsVectorLayer* layer, const QString& filter, bool fresh,
                     const ConfigGis& settings, const std::function<QString(const QString&)>& label);

// The map at scale 1:scale around centre, size pixels at dpi, as the view shows its layers.
QImage render(const QgsMapSettings& view, const QgsPointXY& centre, double scale, const QSize& size, double dpi);
// JPEG quality 90; the old file is replaced only once the new one is complete. False with a
// French message in error (the old file stays).
bool saveJpeg(const QImage& image, const QString& file, QString* error = nullptr);

// The legend of the map's layers as a picture: alone at 96 dots per inch, or, for a box of a
// printed page (millimetres), at 300 dots per inch on a white picture of the box's proportions,
// the legend at its own size at the top left (smaller only when it does not fit).
QImage legendImage(MapWorkspace& workspace, const QSizeF& boxMm = QSizeF());
// The box (millimetres) of a template's picture item; empty when the file has no such item.
QSizeF templateImageBox(const QString& templateFile, const QString& item);
// The one row the view print's template reads: the view (:ppImage1) and the legend (:Legende) as
// image bytes, the scale text (:ppLabel1). The server types a bare parameter as text, so there
// the images are named bytes.
QString viewRowSql(const QSqlDatabase& db);

// Scale of a lot's ECHELLE text: the first of 10000, 15000, 20000, 7500 and 5000 found after the
// first character; 15000 when none.
int scaleOfLot(const QString& echelle);
// <images>/JPG_PAF/<key>.jpg for image 1, <key>-<n>.jpg for 2 to 4; empty with error when the key
// is empty or would lead out of the folder.
QString planImagePath(const QString& imagesRoot, const QString& propertyKey, int index, QString* error = nullptr);

// The photo of folder whose world file covers the point (x, y): the last covering world file,
// and beside it the last existing of .jpg, .tif, .sid, .ecw. Empty when none covers it.
QString coveringPhoto(const QString& folder, double x, double y);
// Renames the scanned image to its next number (".jpg", or ".tif" for a TIFF) and writes its world
// file (pixel size dimP, upper-left xx, yy). imagePath becomes the new name; false when the
// rename fails (then no world file is written and imagePath stays).
bool createTfwFile(QString& imagePath, int xx, int yy, double dimP);

} // namespace MapPrint
