#pragma once
// What every map tool shares: the current shape, the union of the Shift picks, the layer worked
// on last, the multi-selection list and the zoom history. Plain data with the few rules that keep
// it consistent, so that the tools and their tests run without a screen.
//
// Shape identifiers are the layer's feature ids; shapefiles number their features from 0, so an
// empty slot is an empty optional, never 0.
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

#include <qgsgeometry.h>
#include <qgspointxy.h>
#include <qgsrectangle.h>

class QgsVectorLayer;

class MapToolState {
public:
    static constexpr int SelectionSize = 101;
    static constexpr int HistorySize = 6;

    struct Shape {
        QString layer;
        qint64 id = -1;
        QgsGeometry geometry;
    };

    // ---- Selection ----
    std::optional<Shape> Activeshp;
    QgsGeometry ActiveMergeshp;
    QPointer<QgsVectorLayer> Select_lyr;
    std::optional<qint64> Uid1, Uid2;
    struct Selection {
        std::array<std::optional<qint64>, SelectionSize> ids;
        int count = 0;
    } Tab_uid_selection;

    // A plain pick: the shape alone in the list and in the union.
    void plainPick(const Shape& shape);
    // A Shift pick added to the list and the union; false (nothing changed but Activeshp) when the
    // list is full.
    bool shiftPick(const Shape& shape);
    // Empties the ids; the count stays (as the first Shift pick of a new list does).
    void emptySlots();
    // The selection tool's reset: ids emptied and count 0.
    void resetSelection();
    // A layer was written again and its shapes renumbered: every id held for it is forgotten
    // (the current shape, the picks and their union), so that no later step reaches another shape.
    void forgetLayer(const QString& layerName);
    // The identifiers of the filled ids, in slot order.
    QVector<qint64> selectedIds() const;

    // ---- Zoom history: entry 0 the current extent, 1 the previous one, then four older ----
    std::array<QgsRectangle, HistorySize> Historique_zoom;
    bool Historique_zoom_actif = false;
    // The extent the window opened on fills the whole history, so that going back never leads
    // to an empty extent.
    void startHistory(const QgsRectangle& extent);
    // Every zoom change; recorded only while the history is active.
    void zoomChanged(const QgsRectangle& extent);
    // "Zoom précédent": the extent to show, the history shifted one step back. Recording is off
    // while the caller sets it and back on when it calls resumeHistory().
    QgsRectangle previousZoom();
    void resumeHistory() { Historique_zoom_actif = true; }

    // ---- Ruler and circle ----
    // The measured line, one list of vertices per measurement.
    QVector<QVector<QgsPointXY>> shpArc;
    bool Fin_trace = false;
    // While the ruler is down the view stays within the map's full extent as it was when the
    // ruler was chosen (a null rectangle: no limit).
    QgsRectangle navigationLimit;
    // The extent to show in place of extent so that a view of that width/height ratio stays
    // within navigationLimit: moved back inside, or the whole limit when it is larger; extent
    // itself when it already fits or there is no limit.
    QgsRectangle keptWithinLimit(const QgsRectangle& extent, double aspect) const;
    bool Cercle_en_cours = false;
    QPoint oldPos1, oldPos2;
    int oldRadius = 0;
    // ---- Drawing tools ----
    QVector<QgsPointXY> shpPolygon;   // vertices of the polygon being drawn
    QVector<QgsPointXY> splitLine;    // the cutting line
    QVector<QgsPointXY> roadLine;     // the road's centre line
    QVector<QgsPointXY> limitLine;    // the property limit line (shpArc of the limit commands)
    bool Mode_limites = false;
    bool Limites_tracees = false;
    // Vertex editing: the layer whose shape is being edited ("" when none) and the vertex dragged.
    QString vertexLayer;
    int draggedVertex = -1;
    QgsPointXY draggedFrom;           // where the dragged vertex was when pressed
    QgsGeometry draggedShape;         // the shape then
    // Annotations: the layer in use and the origin of the evaluated rotation ((0, 0): not set).
    QString Couche_anno;
    QgsPointXY Point_evaluation;

    // Length of every part of the measured line, and the distance from its last vertex to p.
    double rulerLength() const;
    double rulerLeg(const QgsPointXY& p) const;
};
