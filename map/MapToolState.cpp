/*
 * Keeps the selection, zoom-history and ruler rules over the public fields of MapToolState. Picks
 * write Activeshp, Uid1, Uid2, ActiveMergeshp and Tab_uid_selection together, and forgetLayer
 * clears them together. The zoom history is a fixed six-entry array, shifted toward older entries
 * on each recorded change and back by previousZoom; Historique_zoom_actif pauses the recording.
 * The ruler measures along shpArc, and keptWithinLimit clamps view extents to navigationLimit.
 */
#include "map/MapToolState.h"

#include <algorithm>
#include <cmath>

#include <qgsvectorlayer.h>

void MapToolState::plainPick(const Shape& shape)
{
    Activeshp = shape;
    ActiveMergeshp = shape.geometry;
    Uid1 = shape.id;
    Uid2.reset();
    // Uid2 is cleared and every slot emptied, so only slot 0 holds an id and count is 1.
    emptySlots();
    Tab_uid_selection.ids[0] = shape.id;
    Tab_uid_selection.count = 1;
}

bool MapToolState::shiftPick(const Shape& shape)
{
    Activeshp = shape;
    // With no Uid1 the pick starts a new list: the slots are emptied and the id goes at the
    // current count. From count 0 it lands in slot 0, with Uid1 and Uid2 both set to it.
    if (!Uid1) {
        Uid1 = shape.id;
        emptySlots();
    }
    // At 101 ids nothing is added; Activeshp has already been replaced, but Uid2 and the union
    // have not.
    if (Tab_uid_selection.count >= SelectionSize) return false;
    Uid2 = shape.id;
    Tab_uid_selection.ids[Tab_uid_selection.count++] = shape.id;
    // A null union starts from this shape; otherwise the shape is combined into it.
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
    // The names are compared without case. When only Select_lyr matches, Activeshp is kept but the
    // picks and their union are cleared.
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
    // Empty slots are skipped, so positions in the result need not match slot numbers.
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
    // Entry 5 is dropped, each other entry moves one older and the new extent becomes entry 0.
    for (int i = HistorySize - 1; i > 0; --i) Historique_zoom[i] = Historique_zoom[i - 1];
    Historique_zoom[0] = extent;
}

QgsRectangle MapToolState::previousZoom()
{
    Historique_zoom_actif = false;
    // For example, [A,B,C,D,E,F] returns B and becomes [B,C,D,E,F,F]. Recording stays off so that
    // showing B is not pushed as a new change.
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
    // Measured from the last vertex of the last non-empty part; 0 when every part is empty.
    for (auto part = shpArc.crbegin(); part != shpArc.crend(); ++part)
        if (!part->isEmpty()) return part->last().distance(p);
    return 0;
}

QgsRectangle MapToolState::keptWithinLimit(const QgsRectangle& extent, double aspect) const
{
    const QgsRectangle& limit = navigationLimit;
    // A null or empty limit, an empty extent or a non-positive aspect gives the extent unchanged.
    if (limit.isNull() || limit.isEmpty() || extent.isEmpty() || aspect <= 0) return extent;
    // The limit as a view of that ratio shows it: widened on one side, centred.
    double width = limit.width(), height = limit.height();
    // For example, a 100×50 limit with aspect 1 gives 100/50 = 2 > 1, so height becomes 100 and
    // the box is 100×100 around the limit's centre.
    if (width / height > aspect) height = width / aspect;
    else width = height * aspect;
    const QgsPointXY centre = limit.center();
    // A pixel's rounding is no reason to move the view.
    const double slack = 1e-6 * std::max(width, height);
    // An extent larger than that box on either side is replaced by the whole box.
    if (extent.width() > width + slack || extent.height() > height + slack)
        return QgsRectangle(centre.x() - width / 2, centre.y() - height / 2, centre.x() + width / 2, centre.y() + height / 2);
    // Along each axis: within the limit where the view fits in it, else centred on it.
    const auto shift = [slack](double low, double high, double min, double max) {
        // On an axis where the view is wider than the limit it is centred. For example, limit x
        // 0..100 and extent x -10..40 give dx = 10, so the extent becomes 0..50.
        if (high - low > max - min + slack) return (min + max) / 2 - (low + high) / 2;
        if (low < min - slack) return min - low;
        if (high > max + slack) return max - high;
        return 0.0;
    };
    const double dx = shift(extent.xMinimum(), extent.xMaximum(), limit.xMinimum(), limit.xMaximum());
    const double dy = shift(extent.yMinimum(), extent.yMaximum(), limit.yMinimum(), limit.yMaximum());
    // Shifts within the slack leave the extent as it is.
    if (std::fabs(dx) <= slack && std::fabs(dy) <= slack) return extent;
    return QgsRectangle(extent.xMinimum() + dx, extent.yMinimum() + dy, extent.xMaximum() + dx, extent.yMaximum() + dy);
}
