#pragma once
// The association: the current record's key written into the selected polygon, with what goes
// along (site data into the prescription, the polygon's area into the stand, one key shared by
// the polygon and the report's works lines). Questions and refusals go through Messages.
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class DatasetCatalogue;
class MapLink;
class MapToolState;
class MapWorkspace;
class QgsVectorLayer;

class MapAssociation {
public:
    enum class NavigatorButton { Edit, Post };

    MapAssociation(MapWorkspace& workspace, MapToolState& state, DatasetCatalogue& data);

    // The report sheet's navigator buttons (edit, post); false when the sheet refused.
    std::function<bool(NavigatorButton)> navigator;
    // Site-map search tolerance around the polygon's centroid, in map units (5 pixels).
    double siteTolerance = 5;
    // Draws a works key (0 to 999 999 999); replaceable so that tests can force a repeat.
    std::function<QString()> drawKey;

    // Runs the association on the current shape. Answers whether something was written.
    bool run();

    // The Zones_aff text of a zoning code ("" for any other code).
    static QString zoneText(const QString& affectation);

private:
    bool dissociate();
    bool prescription();
    bool stand(bool* areaWritten);
    bool works(QgsVectorLayer* layer, const QString& shapeKey);
    // A works key used nowhere yet: not by a works line, the history nor another polygon.
    QString freshWorksKey(QgsVectorLayer* layer);
    bool writeShape(const QList<QPair<QString, QString>>& values);
    // NO_ACT and NO_PROP of the lot (empty without one), for those of the fields the layer has.
    QList<QPair<QString, QString>> lotKeys(QgsVectorLayer* layer, const QString& idProp);

    MapWorkspace& workspace_;
    MapToolState& state_;
    DatasetCatalogue& data_;
};
