#pragma once
// The result layer of the report catalogue: Resultat_carto.shp in the map-project folder, one
// polygon per shape of each reported record, keyed Id_result. Keys are found through a key index
// of the searched layer, read once per run; the shapes found are read at the save, in one request
// per searched layer, and written in one go.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

#include <qgsfeatureid.h>

#include "map/KeyIndex.h"
#include "reports/MapResult.h"

class MapWorkspace;
class QgsVectorLayer;

class ResultLayer : public MapResultLayer {
public:
    static inline const QString LayerName = QStringLiteral("Resultat_carto.shp");

    // projectFolder answers the map-project folder at each run (it may change between runs).
    ResultLayer(MapWorkspace& workspace, std::function<QString()> projectFolder);
    ~ResultLayer() override;

    void CreateNewResultat(const QString& Le_champ_to_add) override;
    void AddPolyToResultat(const QString& Le_champ_to_search, const QString& Le_id,
                           const QString& Le_shp_to_search) override;
    void SaveResultat() override;

    // Called when the layer is made anew: the tools forget their current shape and merged picks.
    std::function<void()> forgetShapes;
    // Where a failure is told (a message box in the program).
    std::function<void(const QString&)> report;

    QString path() const;

private:
    void fail(const QString& message);

    // A searched layer and field of the run, with the shapes its keys found.
    struct Search {
        QPointer<QgsVectorLayer> layer;
        KeyIndex index;
        QgsFeatureIds wanted;
    };
    // The shapes of one added key, in the order the keys were added.
    struct Found {
        int search;  // in searches_
        QString id;
        QVector<qint64> shapes;
    };

    MapWorkspace& workspace_;
    std::function<QString()> projectFolder_;
    bool running_ = false;          // from a made layer to its save
    QHash<QString, int> searchOf_;  // layer and field → searches_
    QVector<Search> searches_;
    QVector<Found> found_;
};

// The result layer owned by the main window's map tools (a child of them, gone with them).
class ResultLayerHolder : public QObject {
    Q_OBJECT
public:
    ResultLayerHolder(MapWorkspace& workspace, QObject* parent);
    ResultLayer layer;
};
