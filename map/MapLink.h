#pragma once
// The tie between polygons and records, on the map's side: finding the shapes of a key, making
// them blink, re-keying them, writing a key into one shape, picking the shape under a point, the
// property outline, the area of a shape shared out by lot and the reformed-lot search. Works on
// the map workspace without a screen; nothing here asks the user anything.
//
// Every key condition is built by the map library's own quoting, so a key holding an apostrophe
// finds its shapes like any other.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <qgsattributes.h>
#include <qgsfeatureid.h>
#include <qgspointxy.h>

#include "map/KeyIndexCache.h"
#include "map/MapToolState.h"

class ConfigGis;
class MapWorkspace;
class QgsFeature;
class QSqlDatabase;
class QgsVectorLayer;

class MapLink {
public:
    MapLink(MapWorkspace& workspace, MapToolState& state);

    // "<field> = '<key>'", quoted by the map library.
    static QString keyFilter(const QString& field, const QString& key);
    // The features of a layer whose field equals key, in the layer's order.
    static QList<QgsFeature> matching(QgsVectorLayer* layer, const QString& field, const QString& key);
    // The lot's keys besides its own that the readers of a lot polygon use (the exports, the lot
    // reference, the plan): NO_ACT and NO_PROP from Inf_prop (empty without a lot), for the fields
    // the layer has.
    static QList<QPair<QString, QString>> lotKeys(QgsVectorLayer* layer, const QSqlDatabase& db, const QString& idProp);
    // A vector layer of the workspace, null for a raster, an empty name or no such layer.
    QgsVectorLayer* vector(const QString& name) const;

    // "Superficie : <ha> ha" of an area in square metres (5 significant digits, 2 decimals).
    static QString areaText(double squareMetres);
    static QString hectares(double squareMetres);
    // The area in hectares as hectares() shows it: what the records store, so a sheet shows the
    // status bar's figure.
    static double roundedHectares(double squareMetres);

    // Selects the shapes of the key, adds their areas to Superficie_trouvee and centres the map on
    // the last one (zoomed in to 1:15 000 at least). Answers the status text of the last polygon
    // ("" when none matched or the shapes are not polygons).
    QString FindTheFeature(const QString& Pos_layer, const QString& Mcle_s, const QString& Mchamp, bool Unique_sel);
    // Starts reading the keys the records search by (lots, stands, parcels, works) while the user
    // has not searched yet.
    void prepareSearches();
    // Makes the shapes of the key blink once.
    void FlashTheFeature(const QString& Pos_layer, const QString& Mcle_s, const QString& Mchamp);
    // Writes Nouvelle_cle into Mchamp of every shape keyed Ancienne_cle and saves the layer.
    // False with a French message in error when the layer cannot be saved (nothing changes).
    // A missing layer is no fault: true, nothing to do.
    bool Modif_cle(const QString& Pos_layer, const QString& Ancienne_cle, const QString& Nouvelle_cle,
                   const QString& Mchamp, QString* error = nullptr);

    // Writes values (field → text) into one shape and saves its layer; false with error (the layer
    // keeps its former values).
    static bool writeFields(QgsVectorLayer* layer, qint64 id, const QList<QPair<QString, QString>>& values,
                            QString* error = nullptr);
    // Whether the layer's attributes can be changed and saved at all.
    static bool writable(QgsVectorLayer* layer);

    // The shape of the layer nearest the map point within tolerance map units, if any.
    static std::optional<MapToolState::Shape> nearest(QgsVectorLayer* layer, const QgsPointXY& point, double tolerance);
    // The same for a click: the candidates come from the layer's kept feature boxes once they are
    // read (a large shapefile without its own spatial index is read whole at every request).
    std::optional<MapToolState::Shape> pick(QgsVectorLayer* layer, const QgsPointXY& point, double tolerance);
    // A shape by identifier.
    static std::optional<MapToolState::Shape> shape(QgsVectorLayer* layer, qint64 id);
    // The values the shape holds now in the named fields (those the layer has), by field index:
    // what writeFields would change, to be put back.
    static QgsAttributeMap valuesOf(QgsVectorLayer* layer, qint64 id, const QList<QPair<QString, QString>>& fields);
    // The text value of a field of a shape ("" for a null or missing field).
    static QString fieldText(QgsVectorLayer* layer, qint64 id, const QString& field);

    // Property outline: "temp_prop" made anew on top of the map with one polygon, the union of
    // the lot polygons of lotKeys, dressed as the settings' property frame; centred on it when
    // centre is set; zoomed in to 1:15 000 at least whatever was found. Answers whether a
    // polygon was drawn.
    bool ShowPropriete(const QStringList& lotKeys, const ConfigGis& settings, bool centre);
    static inline const QString PropertyLayer = QStringLiteral("temp_prop");

    // The current shape shared out by lot, one line per lot polygon it meets, in the lot layer's
    // order. lotOf answers the lot number of an ID_PROP (nothing when no lot row has it).
    QString areaByLot(const std::function<std::optional<QString>(const QString& idProp)>& lotOf) const;

    // The first reformed lot numbered lotNumber becomes the current shape, selected, centred.
    bool findReformedLot(const QString& lotNumber);

    // Centres the map on a point and zooms in to 1:15 000 when the map shows a smaller scale.
    void centreOn(const QgsPointXY& point);
    static constexpr double SearchScale = 15000;

private:
    // The features of the key through the kept key index of the layer's field (searches repeat on
    // large layers; a scan of every feature each time is too slow), in the layer's order.
    QList<QgsFeature> indexed(QgsVectorLayer* layer, const QString& field, const QString& key);

    MapWorkspace& workspace_;
    MapToolState& state_;
    KeyIndexCache keys_;
};
