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
    // The posting of the site data into the prescription shown, empty when it takes none.
    std::function<bool()> prescription();
    // Whether the stand sheet shows the record chosen: it then takes the polygon's area.
    bool standShown() const;
    bool postStandArea();
    bool works(QgsVectorLayer* layer, const QString& shapeKey);
    // A works key used nowhere yet: not by a works line, the history nor another polygon.
    QString freshWorksKey(QgsVectorLayer* layer);
    bool writeShape(const QList<QPair<QString, QString>>& values);
    // Writes the values into the shape, then runs post (the record's part, when there is one): a
    // shape that cannot be written leaves the record as it was, a record post refuses takes the
    // values back out of the shape.
    bool writeWithRecord(QgsVectorLayer* layer, const QList<QPair<QString, QString>>& values,
                         const std::function<bool()>& post);

    MapWorkspace& workspace_;
    MapToolState& state_;
    DatasetCatalogue& data_;
};
