/*
 * Builds the in-memory working layers the editing commands draw into, tells the user how an
 * operation ended, and closes or abandons a vertex edit. replaceWorkingLayer makes a memory layer
 * with one text field, styled by geometry kind, and setOnlyShape and addShape then write shapes
 * into it through the data provider. endVertexEdit and cancelVertexEdit share the tool state's
 * vertexLayer and draggedVertex; both clear them and return the dispatcher to Select mode before
 * touching the layer.
 */
#include "map/EditingSupport.h"

#include <QAction>

#include <qgsfillsymbol.h>
#include <qgslinesymbol.h>
#include <qgsmapcanvas.h>
#include <qgsmarkersymbol.h>
#include <qgssinglesymbolrenderer.h>
#include <qgsvectorlayer.h>
#include <qgsvectorlayereditbuffer.h>
#include <qgsvectordataprovider.h>

#include "map/Annotations.h"
#include "map/LayerReplace.h"
#include "map/MapToolDispatcher.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/Messages.h"
#include "shell/TF_main.h"

namespace EditingSupport {

QString crsParameter(MapTools& tools)
{
    // A code of zero or less leaves the parameter out, so the layer gets no coordinate system; for
    // example 4326 gives "crs=EPSG:4326&".
    const int epsg = tools.workspace.mapEpsg();
    return epsg > 0 ? QStringLiteral("crs=EPSG:%1&").arg(epsg) : QString();
}

QgsVectorLayer* replaceWorkingLayer(MapTools& tools, const QString& name, const char* geometryType,
                                    const QColor& outline, const QColor& fill, Qt::BrushStyle pattern, double width)
{
    // Removed first so the new layer does not sit beside an older one of the same name.
    tools.workspace.removeLayer(name);
    // For example "Polygon?crs=EPSG:4326&field=label:string(40)"; the label is field 0, which
    // addShape fills.
    auto* layer = new QgsVectorLayer(QStringLiteral("%1?%2field=label:string(40)").arg(QLatin1String(geometryType), crsParameter(tools)),
                                     name, QStringLiteral("memory"));
    QgsSymbol* symbol = nullptr;
    const QString type = QLatin1String(geometryType);
    if (type == QLatin1String("LineString")) {
        auto* line = new QgsLineSymbol();
        line->setColor(outline);
        line->setWidth(width);
        symbol = line;
    } else if (type == QLatin1String("Point")) {
        symbol = QgsMarkerSymbol::createSimple({{QStringLiteral("name"), QStringLiteral("cross")},
                                                {QStringLiteral("color"), outline.name()},
                                                {QStringLiteral("outline_color"), outline.name()},
                                                {QStringLiteral("size"), QStringLiteral("4")}});
    } else {
        // Colours go as "r,g,b" texts. An invalid fill gives the transparent "0,0,0,0", so only
        // the outline shows. Any pattern other than a diagonal cross or no brush is drawn solid.
        QVariantMap properties{{QStringLiteral("outline_color"), QStringLiteral("%1,%2,%3").arg(outline.red()).arg(outline.green()).arg(outline.blue())},
                               {QStringLiteral("outline_width"), QString::number(width)},
                               {QStringLiteral("color"), fill.isValid() ? QStringLiteral("%1,%2,%3").arg(fill.red()).arg(fill.green()).arg(fill.blue()) : QStringLiteral("0,0,0,0")},
                               {QStringLiteral("style"), pattern == Qt::DiagCrossPattern ? QStringLiteral("diagonal_x")
                                                        : pattern == Qt::NoBrush           ? QStringLiteral("no")
                                                                                          : QStringLiteral("solid")}};
        symbol = QgsFillSymbol::createSimple(properties);
    }
    layer->setRenderer(new QgsSingleSymbolRenderer(symbol));
    Annotations::showLabels(layer, QStringLiteral("label"), Qt::red, 10);
    tools.workspace.addLayerOnTop(layer);
    return layer;
}

qint64 setOnlyShape(QgsVectorLayer* layer, const QgsGeometry& geometry, const QString& label)
{
    if (!layer) return -1;
    // Every feature is deleted through the provider, so the shape added next is the layer's only
    // one.
    layer->dataProvider()->truncate();
    return addShape(layer, geometry, label);
}

qint64 addShape(QgsVectorLayer* layer, const QgsGeometry& geometry, const QString& label)
{
    if (!layer) return -1;
    QgsFeature feature(layer->fields());
    feature.setGeometry(geometry);
    // Index 0 is the label field of a layer made by replaceWorkingLayer.
    feature.setAttribute(0, label);
    QgsFeatureList list{feature};
    // The list is passed so the provider can put the new feature's id into it, and that id is what
    // is answered.
    layer->dataProvider()->addFeatures(list);
    layer->updateExtents();
    layer->triggerRepaint();
    return list.first().id();
}

bool done(TF_main& window, MapTools& tools, QgsVectorLayer* layer, const MapEditing::Outcome& outcome)
{
    Q_UNUSED(window);
    if (!outcome.ok()) {
        Messages::show(outcome.error);
        return false;
    }
    // Only a file layer that was really changed has its remembered ids forgotten and its selection
    // dropped.
    if (layer && outcome.changed > 0 && LayerReplace::isFileLayer(layer)) {
        tools.state.forgetLayer(layer->name());
        layer->removeSelection();
    }
    tools.workspace.refresh();
    return true;
}

bool endVertexEdit(TF_main& window, MapTools& tools)
{
    MapToolState& state = tools.state;
    // With no vertex edit in progress there is nothing to end, which counts as success.
    if (state.vertexLayer.isEmpty()) return true;
    QgsVectorLayer* layer = tools.workspace.vectorLayer(state.vertexLayer);
    // The name is kept before the state is cleared, for the message and forgetLayer below.
    const QString name = state.vertexLayer;
    // State, mode and button are reset before any check, so each return below leaves the tool in
    // Select mode.
    state.vertexLayer.clear();
    state.draggedVertex = -1;
    tools.dispatcher->setMode(MapToolDispatcher::Mode::Select);
    window.B_edit_node->setChecked(false);
    // A layer that is gone, or not in edit mode, has nothing to save.
    if (!layer || !layer->isEditable()) return true;
    // Moves put back where they were leave the file as it is.
    if (!MapEditing::editChangesLayer(layer)) {
        layer->rollBack();
        tools.workspace.refresh();
        return true;
    }
    // The press and release steps refuse what would spoil a shape; whatever still would is not
    // written: the file stays as it was.
    if (const QgsVectorLayerEditBuffer* buffer = layer->editBuffer()) {
        // Each changed geometry is checked against the provider's stored shape, not the buffer's
        // copy. The first problem rolls back every pending move, not just that shape's.
        const QgsGeometryMap changed = buffer->changedGeometries();
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            QgsFeature stored;
            layer->dataProvider()->getFeatures(QgsFeatureRequest(it.key())).nextFeature(stored);
            const QString why = MapEditing::vertexEditProblem(stored.geometry(), it.value());
            if (why.isEmpty()) continue;
            layer->rollBack();
            // The active shape's cached geometry is read again so it matches the layer after the
            // rollback.
            if (state.Activeshp) state.Activeshp->geometry = layer->getFeature(state.Activeshp->id).geometry();
            tools.workspace.refresh();
            Messages::show(QStringLiteral("La modification des noeuds ne peut pas être enregistrée : %1. Le thème %2 "
                                          "n'a pas été modifié.").arg(why, name));
            return false;
        }
    }
    QString error;
    if (!LayerReplace::save(layer, &error)) {
        Messages::show(error);
        return false;
    }
    // Once written to a file, the ids the tool state held for the layer are dropped, as done does
    // after a change.
    if (LayerReplace::isFileLayer(layer)) state.forgetLayer(name);
    tools.workspace.refresh();
    return true;
}

void cancelVertexEdit(TF_main& window, MapTools& tools)
{
    MapToolState& state = tools.state;
    if (state.vertexLayer.isEmpty()) return;
    QgsVectorLayer* layer = tools.workspace.vectorLayer(state.vertexLayer);
    state.vertexLayer.clear();
    state.draggedVertex = -1;
    tools.dispatcher->setMode(MapToolDispatcher::Mode::Select);
    window.B_edit_node->setChecked(false);
    // Rolled back only when editable; the active shape is still read again so its cached geometry
    // loses the moves.
    if (layer && layer->isEditable()) layer->rollBack();
    if (layer && state.Activeshp) state.Activeshp->geometry = layer->getFeature(state.Activeshp->id).geometry();
    tools.workspace.refresh();
}

} // namespace EditingSupport
