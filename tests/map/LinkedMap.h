#pragma once
// A main window whose map holds small lot, stand, parcel and works shapefiles keyed by the rows
// of a small main database (owner 0041, lots LOT1-LOT3 of property 01 and LOT4 of property 02,
// stand S1, prescription P1 with report 1 and its works lines), with the data module's datasets
// and rules. Picks are given in map units and turned into viewer pixels.
#include <QPoint>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include <qgspointxy.h>

#include "platform/Messages.h"
#include "shell/rules/RuleContext.h"

#include "EachEngine.h"
#include "TestSupport.h"

class MapTools;
class QgsVectorLayer;
class TF_main;

class LinkedMap {
public:
    explicit LinkedMap(const QSqlDatabase& db);
    ~LinkedMap();

    // Layer names as added to the map.
    static inline const char* Lots = "lots.shp";
    static inline const char* Stands = "peup.shp";
    static inline const char* Parcels = "parcelles.shp";
    static inline const char* Works = "travaux.shp";

    void exec(const QString& sql, const QVariantMap& values = {});
    QVariant value(const QString& sql, const QVariantMap& values = {});
    QgsVectorLayer* layer(const char* name) const;
    // Makes the layer the legend's selected one (Theme_actif).
    void choose(const char* name);
    // The viewer pixel of a map point.
    QPoint pixel(double x, double y) const;
    // A plain press of the selection tool at a map point.
    void click(double x, double y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The text value of a field of feature id in a layer read back from its file.
    QString stored(const char* layerName, qint64 id, const QString& field) const;

    QTemporaryDir dir;
    QSqlDatabase db;
    RuleContext context;
    std::unique_ptr<TF_main> window;
    MapTools* tools = nullptr;
    Messages::Recorder messages;
};
