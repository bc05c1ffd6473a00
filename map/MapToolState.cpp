#include "map/MapToolState.h"

#include <qgsvectorlayer.h>

void MapToolState::plainPick(const Shape& shape)
{
    Activeshp = shape;
    ActiveMergeshp = shape.geometry;
    Uid1 = shape.id;
    Uid2.reset();
    emptySlots();
    Tab_uid_selection.ids[0] = shape.id;
    Tab_uid_selection.count = 1;
}

bool MapToolState::shiftPick(const Shape& shape)
{
    Activeshp = shape;
    if (!Uid1) {
        Uid1 = shape.id;
        emptySlots();
    }
    if (Tab_uid_selection.count >= SelectionSize) return false;
    Uid2 = shape.id;
    Tab_uid_selection.ids[Tab_uid_selection.count++] = shape.id;
    ActiveMergeshp = ActiveMergeshp.isNull() ? shape.geometry : ActiveMergeshp.combine(shape.geometry);
    return true;
}

void MapToolState::emptySlots()
{
    for (auto& slot : Tab_uid_selection.ids) slot.reset();
}

void MapToolState::resetSelection()
{
    emptySlots();
    Tab_uid_selection.count = 0;
}

void MapToolState::forgetLayer(const QString& layerName)
{
    const bool current = Activeshp && Activeshp->layer.compare(layerName, Qt::CaseInsensitive) == 0;
    const bool picked = Select_lyr && Select_lyr->name().compare(layerName, Qt::CaseInsensitive) == 0;
    if (current) Activeshp.reset();
    if (current || picked) {
        ActiveMergeshp = QgsGeometry();
        Uid1.reset();
        Uid2.reset();
        resetSelection();
    }
}

QVector<qint64> MapToolState::selectedIds() const
{
    QVector<qint64> ids;
    for (const auto& slot : Tab_uid_selection.ids)
        if (slot) ids << *slot;
    return ids;
}

void MapToolState::startHistory(const QgsRectangle& extent)
{
    Historique_zoom.fill(extent);
}

void MapToolState::zoomChanged(const QgsRectangle& extent)
{
    if (!Historique_zoom_actif) return;
    for (int i = HistorySize - 1; i > 0; --i) Historique_zoom[i] = Historique_zoom[i - 1];
    Historique_zoom[0] = extent;
}

QgsRectangle MapToolState::previousZoom()
{
    Historique_zoom_actif = false;
    const QgsRectangle target = Historique_zoom[1];
    // The oldest entry stays as it was.
    for (int i = 0; i < HistorySize - 1; ++i) Historique_zoom[i] = Historique_zoom[i + 1];
    return target;
}

double MapToolState::rulerLength() const
{
    double length = 0;
    for (const auto& part : shpArc)
        for (int i = 1; i < part.size(); ++i) length += part[i - 1].distance(part[i]);
    return length;
}

double MapToolState::rulerLeg(const QgsPointXY& p) const
{
    for (auto part = shpArc.crbegin(); part != shpArc.crend(); ++part)
        if (!part->isEmpty()) return part->last().distance(p);
    return 0;
}
