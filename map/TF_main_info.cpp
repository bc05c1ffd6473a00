// The annotation tool with its panel P_anno, and the information tool with the window
// "Information sur la selection".
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <optional>

#include <qgsmapcanvas.h>
#include <qgsmapsettings.h>
#include <qgsvectorlayer.h>

#include "map/Annotations.h"
#include "map/EditingSupport.h"
#include "map/LayerReplace.h"
#include "map/LayerRewrites.h"
#include "map/MapEditing.h"
#include "map/MapLink.h"
#include "map/MapToolDispatcher.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "map/SelectionInfo.h"
#include "platform/Colors.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"
#include "shell/TForm_sel.h"

using namespace EditingSupport;
using Event = MapToolDispatcher::Event;
using Context = MapToolDispatcher::Context;
using Mode = MapToolDispatcher::Mode;

namespace {

// Name of the memory point layer that marks the information tool's last click; its shapes are
// searched with the shown layers.
const QString ClickLayer = QStringLiteral("Temp_point");
// The shape the information window shows, as it was when shown.
SelectionInfo::Shown infoShown;
// Where the information tool searched last: its tree is searched again there after a rewrite.
std::optional<QgsPointXY> infoPoint;
// While the window's values are saved: the save shows the shape again itself.
bool savingShown = false;

// The annotation panel over the map: text, colour, size, rotation, "Évaluer", "Positionnez".
class AnnotationPanel : public QFrame {
public:
    // Builds the panel's widgets on a grid layout and starts hidden; Tool_annoClick shows it.
    explicit AnnotationPanel(QWidget* parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("P_anno"));
        setFrameShape(QFrame::StyledPanel);
        setAutoFillBackground(true);
        auto* grid = new QGridLayout(this);
        // The invitation is a hint, never a text a click would place.
        Edit2 = new QLineEdit(this);
        Edit2->setPlaceholderText(QStringLiteral("Entrez votre annotation ..."));
        Edit2->setObjectName(QStringLiteral("Edit2"));
        // Sized to the width of the hint plus 24 pixels, so the whole hint stays readable.
        Edit2->setMinimumWidth(Edit2->fontMetrics().horizontalAdvance(Edit2->placeholderText()) + 24);
        grid->addWidget(Edit2, 0, 0, 1, 2);
        ColorListBox1 = new QComboBox(this);
        ColorListBox1->setObjectName(QStringLiteral("ColorListBox1"));
        // Each entry keeps its QColor as item data, which colour() reads back.
        const QList<QPair<QString, QColor>> colours{
            {QStringLiteral("Noir"), Qt::black},   {QStringLiteral("Blanc"), Qt::white},  {QStringLiteral("Rouge"), Qt::red},
            {QStringLiteral("Vert"), QColor(0, 128, 0)}, {QStringLiteral("Bleu"), Qt::blue}, {QStringLiteral("Jaune"), Qt::yellow},
            {QStringLiteral("Marron"), QColor(128, 0, 0)}, {QStringLiteral("Gris"), Qt::gray}};
        for (const auto& [name, colour] : colours) {
            QPixmap swatch(12, 12);
            swatch.fill(colour);
            ColorListBox1->addItem(QIcon(swatch), name, colour);
        }
        grid->addWidget(ColorListBox1, 1, 0, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("Dimension"), this), 2, 0);
        SpinEdit1 = new QSpinBox(this);
        SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
        // Text size runs from 1 to 200, starting at 12; rotation runs from -360 to 720, starting
        // at 0.
        SpinEdit1->setRange(1, 200);
        SpinEdit1->setSingleStep(2);
        SpinEdit1->setValue(12);
        grid->addWidget(SpinEdit1, 2, 1);
        grid->addWidget(new QLabel(QStringLiteral("Rotation"), this), 3, 0);
        SpinEdit2 = new QSpinBox(this);
        SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
        SpinEdit2->setRange(-360, 720);
        SpinEdit2->setSingleStep(2);
        grid->addWidget(SpinEdit2, 3, 1);
        CheckBox2 = new QCheckBox(QStringLiteral("Évaluer"), this);
        CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
        grid->addWidget(CheckBox2, 4, 0);
        Button13 = new QPushButton(QStringLiteral("Positionnez"), this);
        Button13->setObjectName(QStringLiteral("Button13"));
        grid->addWidget(Button13, 4, 1);
        adjustSize();
        hide();
    }
    // The chosen colour as the integer Colors::toBgr gives, the form Annotations::annotation takes
    // here.
    long long colour() const { return Colors::toBgr(ColorListBox1->currentData().value<QColor>()); }

    QLineEdit* Edit2;
    QComboBox* ColorListBox1;
    QSpinBox* SpinEdit1;
    QSpinBox* SpinEdit2;
    QCheckBox* CheckBox2;
    QPushButton* Button13;
};

// Found by object name among the top window's descendants, wherever installInfoTools placed it;
// null before that.
AnnotationPanel* panelOf(MapTools& tools)
{
    return tools.workspace.canvas()->window()->findChild<AnnotationPanel*>(QStringLiteral("P_anno"));
}

// Resolved from state.Couche_anno on each call; null when that layer is not on the map.
QgsVectorLayer* annotationLayer(MapTools& tools)
{
    return tools.workspace.vectorLayer(tools.state.Couche_anno);
}

// Adds one annotation at the click, using the panel's text, rotation, colour and size.
void placeAnnotation(MapTools& tools, const Context& c)
{
    AnnotationPanel* panel = panelOf(tools);
    QgsVectorLayer* layer = annotationLayer(tools);
    if (!panel || !layer) return;
    // With "Évaluer" ticked a plain press only sets the rotation's origin.
    if (panel->CheckBox2->isChecked() && !(c.modifiers & Qt::ShiftModifier)) return;
    if (panel->Edit2->text().trimmed().isEmpty()) {
        Messages::show(QStringLiteral("Entrez le texte de l'annotation avant de la placer sur la carte."));
        return;
    }
    // The new feature is written through LayerReplace; a failure is shown, and the layer is
    // repainted in any case.
    LayerEdit edit;
    edit.added << Annotations::annotation(layer->fields(), c.point, panel->Edit2->text(), panel->SpinEdit2->value(),
                                          panel->colour(), panel->SpinEdit1->value());
    QString error;
    if (!LayerReplace::apply(layer, edit, &error)) Messages::show(error);
    layer->triggerRepaint();
}

// While "Évaluer" is ticked, turns the panel's rotation toward the pointer.
void evaluateRotation(MapTools& tools, const Context& c)
{
    AnnotationPanel* panel = panelOf(tools);
    const QgsPointXY origin = tools.state.Point_evaluation;
    // A zero in either coordinate counts as no origin yet, which is what CheckBox2Click leaves
    // behind.
    if (!panel || origin.x() == 0 || origin.y() == 0) return;
    // The rotation is the bearing minus 90: a bearing of 90 gives 0, one of 180 gives 90. With no
    // bearing, nothing changes.
    if (const auto bearing = MapEditing::bearing(origin, c.point)) panel->SpinEdit2->setValue(*bearing - 90);
}

// Shift-drag of the annotation picked with the selection tool.
void dragAnnotation(MapTools& tools, const Context& c)
{
    MapToolState& state = tools.state;
    QgsVectorLayer* layer = annotationLayer(tools);
    // A drag needs Shift held, the annotation layer loaded, and the active shape lying on that
    // layer (names compared ignoring case); points outside the map's full extent are ignored.
    if (!(c.modifiers & Qt::ShiftModifier) || !layer || !state.Activeshp
        || state.Activeshp->layer.compare(layer->name(), Qt::CaseInsensitive) != 0)
        return;
    if (!tools.workspace.canvas()->fullExtent().contains(c.point)) return;
    // Editing starts on the first move and stays on; the release saves it in endAnnotationDrag.
    if (!layer->isEditable()) layer->startEditing();
    QgsGeometry moved = QgsGeometry::fromPointXY(c.point);
    layer->changeGeometry(state.Activeshp->id, moved);
    // The stored shape follows the new place, so the next move and other tools see where it is
    // now.
    state.Activeshp->geometry = moved;
    layer->triggerRepaint();
}

// Saves only a layer still in editing, as a drag leaves it; otherwise the release does nothing.
void endAnnotationDrag(MapTools& tools)
{
    QgsVectorLayer* layer = annotationLayer(tools);
    if (!layer || !layer->isEditable()) return;
    QString error;
    if (!LayerReplace::save(layer, &error)) Messages::show(error);
}

// The window is made at start-up, possibly after the map tools: wired at each use.
void wireInformationWindow(TF_main& w, MapTools& tools)
{
    if (!Form_sel) return;
    // Picking a feature in the window puts its id in the first selection slot and shows it. A save
    // goes to Sauver_info, which reads the values from the window itself, so the list passed here
    // is ignored.
    Form_sel->featureChosen = [&w, &tools](const QString& layer, qint64 id) {
        tools.state.Tab_uid_selection.ids[0] = id;
        w.Affiche_info(layer, id);
    };
    Form_sel->saveRequested = [&w](const QString& layer, qint64 id, const QStringList&) { return w.Sauver_info(layer, id); };
}

// The shapes of the layers shown (and of the click's own point layer) around the point, into the
// window's tree.
QList<SelectionInfo::Found> fillInformationTree(MapTools& tools, const QgsPointXY& point)
{
    // Searches vector layers that are shown in the view settings, plus the click layer even when
    // it is not among them.
    QgsVectorLayer* click = tools.workspace.vectorLayer(ClickLayer);
    QList<QgsVectorLayer*> layers;
    const QList<QgsMapLayer*> shown = tools.workspace.viewSettings().layers();
    for (QgsMapLayer* layer : tools.workspace.layers())
        if (auto* vector = qobject_cast<QgsVectorLayer*>(layer); vector && (shown.contains(layer) || layer == click))
            layers << vector;
    const QList<SelectionInfo::Found> found = SelectionInfo::search(layers, point);
    QList<QPair<QString, QVector<qint64>>> tree;
    for (const SelectionInfo::Found& f : found) tree << qMakePair(f.layer, f.ids);
    Form_sel->showFound(tree);
    return found;
}

// A layer rewritten: the tree's numbers are searched again, and the shape shown is found again by
// its key (or no longer shown when it cannot be told), with what was typed for it.
void informationLayerRewritten(MapTools& tools, const QString& layerName)
{
    // Nothing happens until the information tool has searched once.
    if (!Form_sel || !infoPoint) return;
    // The tree is searched again on every rewrite, including during a save.
    fillInformationTree(tools, *infoPoint);
    // The shown shape is left alone during a save, which shows it again itself; it is also left
    // alone for a rewrite of another layer and when no shape is shown.
    if (savingShown || infoShown.layer.compare(layerName, Qt::CaseInsensitive) != 0 || infoShown.id < 0) return;
    // What the user typed is kept only if the window reports it modified.
    const QStringList typed = Form_sel->isModified() ? Form_sel->values() : QStringList();
    QgsVectorLayer* layer = tools.workspace.vectorLayer(infoShown.layer);
    QString error;
    // A layer gone from the map counts the same as a shape that cannot be located.
    const std::optional<qint64> id = layer ? SelectionInfo::locate(layer, infoShown, &error) : std::nullopt;
    // The window is emptied; the user is warned only when typed values are lost with it.
    if (!id) {
        Form_sel->clearShown();
        infoShown = SelectionInfo::Shown();
        if (!typed.isEmpty())
            Messages::show(QStringLiteral("Les valeurs saisies dans la fenêtre d'information n'ont pas été enregistrées : %1")
                               .arg(error));
        return;
    }
    // The shape is shown again under its new id, captured afresh, and the typed values are put
    // back.
    Form_sel->setShown(layer->name(), *id);
    infoShown = SelectionInfo::capture(layer, *id);
    Form_sel->showRows(SelectionInfo::rows(layer, *id), SelectionInfo::fixedFields(layer));
    Form_sel->setValues(typed);
}

// Handles a press of the information tool: marks the click, searches around it and shows the first
// shape found.
void informationPress(TF_main& w, MapTools& tools, const Context& c)
{
    if (!Form_sel) return;
    wireInformationWindow(w, tools);
    // What was typed for the shape shown is settled before the window shows what this click finds.
    if (!Form_sel->settleTyped()) {
        Form_sel->show();
        Form_sel->raise();
        return;
    }
    tools.workspace.removeLayer(ClickLayer);
    // The click layer is made again on each press, in the tools' CRS, and holds only this point.
    auto* click = new QgsVectorLayer(QStringLiteral("Point?%1field=label:string(10)").arg(crsParameter(tools)), ClickLayer,
                                     QStringLiteral("memory"));
    tools.workspace.addLayerOnTop(click);
    setOnlyShape(click, QgsGeometry::fromPointXY(c.point));
    // Kept so that informationLayerRewritten can search the same place again.
    infoPoint = c.point;
    const QList<SelectionInfo::Found> found = fillInformationTree(tools, c.point);
    Global_v::Item_associe = false;
    // The grid shows a shape this click found, or none.
    Form_sel->clearShown();
    infoShown = SelectionInfo::Shown();
    // The shape SelectionInfo::firstShown picks from the results, given the click layer's name, is
    // shown through Affiche_info; if it picks none, the window stays empty.
    if (const auto first = SelectionInfo::firstShown(found, ClickLayer)) w.Affiche_info(first->first, first->second);
    Form_sel->show();
    Form_sel->raise();
}

} // namespace

// Installs the annotation panel, the dispatcher steps of both tools, the reactions to layer
// rewrites and two entries of the map's popup menu.
void installInfoTools(TF_main& w, MapTools& tools)
{
    // Beneath the legend, beside the map: over the map it would hide a corner and take its clicks.
    QWidget* home = w.legendArea();
    // The legend area is used only if it has a layout; otherwise the panel goes over the canvas.
    auto* panel = new AnnotationPanel(home && home->layout() ? home : tools.workspace.canvas());
    if (home && home->layout()) home->layout()->addWidget(panel);
    QObject::connect(panel->Button13, &QPushButton::clicked, &w, &TF_main::Button13Click);
    QObject::connect(panel->CheckBox2, &QCheckBox::clicked, &w, &TF_main::CheckBox2Click);

    MapToolDispatcher* d = tools.dispatcher;
    // The steps given no tool button run only while "Évaluer" is ticked, as their last argument
    // checks: a press records the rotation's origin and a move turns the rotation.
    d->addStep(Event::Press, 1, nullptr, [&tools](const Context& c) { tools.state.Point_evaluation = c.point; },
               [panel] { return panel->CheckBox2->isChecked(); });
    // Placing an annotation and the information search each run only with their own tool button;
    // the annotation drag steps below are also tied to Tool_anno.
    d->addStep(Event::Press, 3, w.Tool_anno, [&tools](const Context& c) { placeAnnotation(tools, c); });
    d->addStep(Event::Press, 4, w.Tool_Info, [&w, &tools](const Context& c) { informationPress(w, tools, c); });
    d->addStep(Event::Move, 3, nullptr, [&tools](const Context& c) { evaluateRotation(tools, c); },
               [panel] { return panel->CheckBox2->isChecked(); });
    d->addStep(Event::Move, 4, w.Tool_anno, [&tools](const Context& c) { dragAnnotation(tools, c); });
    d->addStep(Event::Release, 4, w.Tool_anno, [&tools](const Context&) { endAnnotationDrag(tools); });

    wireInformationWindow(w, tools);
    // The map tools are looked up when the signal arrives, not captured, so a rewrite is ignored
    // while there are none.
    QObject::connect(&LayerRewrites::instance(), &LayerRewrites::rewritten, &w, [&w](const QString& layerName) {
        if (MapTools* current = w.mapTools()) informationLayerRewritten(*current, layerName);
    });
    QObject::connect(&LayerRewrites::instance(), &LayerRewrites::reread, &w, [&w](const QString& layerName) {
        if (MapTools* current = w.mapTools()) current->state.forgetLayer(layerName);
    });

    QMenu* menu = tools.PopupMenu1;
    // With WidgetShortcut on an action added to the canvas, Ctrl+A fires only while the canvas has
    // focus.
    QAction* refresh = menu->addAction(QStringLiteral("Actualiser les annotations"));
    refresh->setObjectName(QStringLiteral("Actualiserlesannotations1"));
    refresh->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    refresh->setShortcutContext(Qt::WidgetShortcut);
    tools.workspace.canvas()->addAction(refresh);
    QObject::connect(refresh, &QAction::triggered, &w, &TF_main::Actualiserlesannotations1Click);
    QAction* toggle = menu->addAction(QStringLiteral("Rendre les annotations invisible/visible"));
    toggle->setObjectName(QStringLiteral("Rendrelesannotationsinvisible1"));
    QObject::connect(toggle, &QAction::triggered, &w, &TF_main::Rendrelesannotationsinvisible1Click);
}

// ---- Annotations ----

void TF_main::Tool_annoClick()
{
    // Ends any vertex editing and switches to selection. The file annotation layer is used when it
    // is loaded; otherwise the memory layer is used, and it is created first if missing.
    MapTools* tools = mapTools();
    if (!tools) return;
    endVertexEdit(*this, *tools);
    tools->dispatcher->setMode(Mode::Select);
    MapToolState& state = tools->state;
    if (tools->workspace.vectorLayer(Annotations::FileLayer)) {
        state.Couche_anno = Annotations::FileLayer;
    } else {
        state.Couche_anno = Annotations::MemoryLayer;
        if (!tools->workspace.vectorLayer(Annotations::MemoryLayer))
            tools->workspace.addLayerOnTop(Annotations::createLayer(tools->workspace.mapEpsg()));
    }
    auto* panel = panelOf(*tools);
    // Font name and colour come from the map settings; the size comes from the panel when it
    // exists, otherwise from the settings.
    Annotations::applyStyle(annotationLayer(*tools), {mapSettings.policeNom, Colors::fromBgr(mapSettings.policeCouleur),
                                                      panel ? panel->SpinEdit1->value() : mapSettings.policeTaille});
    // The annotation layer becomes the active theme and is selected in the legend.
    Global_v::Theme_actif = state.Couche_anno;
    SelectLayer(state.Couche_anno);
    if (panel) {
        // Its place is beneath the legend: the legend's column is shown with it.
        if (panel->parentWidget() == legendArea() && legendArea()->isHidden()) B_show_panel_lClick();
        panel->show();
        panel->raise();
    }
    Tool_anno->setChecked(true);
}

// "Positionnez" only hides the panel.
void TF_main::Button13Click()
{
    if (MapTools* tools = mapTools())
        if (auto* panel = panelOf(*tools)) panel->hide();
}

void TF_main::CheckBox2Click()
{
    // Resets the rotation's origin to (0, 0), which evaluateRotation treats as unset until the
    // next press.
    if (MapTools* tools = mapTools()) tools->state.Point_evaluation = QgsPointXY(0, 0);
}

void TF_main::Actualiserlesannotations1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // The file layer is tried before the memory layer; only the first one found is restyled and
    // becomes Couche_anno.
    for (const QString& name : {Annotations::FileLayer, Annotations::MemoryLayer}) {
        QgsVectorLayer* layer = tools->workspace.vectorLayer(name);
        if (!layer) continue;
        tools->state.Couche_anno = name;
        Annotations::applyStyle(layer, {mapSettings.policeNom, Colors::fromBgr(mapSettings.policeCouleur), mapSettings.policeTaille});
        tools->workspace.refresh();
        return;
    }
}

void TF_main::Rendrelesannotationsinvisible1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // Acts on whatever theme is active, not only on an annotation layer.
    Annotations::toggleLabels(tools->workspace.vectorLayer(Global_v::Theme_actif));
    tools->workspace.refresh();
}

// ---- Information ----

void TF_main::Tool_InfoClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    endVertexEdit(*this, *tools);
    tools->dispatcher->setMode(Mode::Select);
    tools->state.emptySlots();
    Tool_Info->setChecked(true);
}

// Clears the selection on every vector layer and then shows one shape. If the shape is not found
// it returns silently, leaving all selections cleared.
void TF_main::Affiche_info(const QString& Nom_couche, qint64 Cle)
{
    MapTools* tools = mapTools();
    if (!tools) return;
    for (QgsMapLayer* layer : tools->workspace.layers())
        if (auto* vector = qobject_cast<QgsVectorLayer*>(layer)) vector->removeSelection();
    QgsVectorLayer* layer = tools->workspace.vectorLayer(Nom_couche);
    const auto shape = MapLink::shape(layer, Cle);
    if (!shape) return;
    MapToolState& state = tools->state;
    state.Activeshp = shape;
    if (Form_sel) {
        // The window shows the shape's rows and remembers which shape it is; the capture lets the
        // shape be found again after a rewrite.
        Form_sel->showRows(SelectionInfo::rows(layer, Cle), SelectionInfo::fixedFields(layer));
        Form_sel->setShown(layer->name(), Cle);
        infoShown = SelectionInfo::capture(layer, Cle);
    }
    layer->select(Cle);
    state.Tab_uid_selection.ids[0] = Cle;
    state.Select_lyr = layer;
    // The area appears in status panel 3 only for polygons.
    if (shape->geometry.type() == QgsWkbTypes::PolygonGeometry)
        if (QLabel* panel = statusPanel(3)) panel->setText(MapLink::areaText(shape->geometry.area()));
    // Centres the map on the shape without changing its scale.
    tools->workspace.canvas()->setCenter(shape->geometry.centroid().asPoint());
    tools->workspace.refresh();
}

bool TF_main::Sauver_info(const QString& Nom_couche, qint64 Cle)
{
    MapTools* tools = mapTools();
    if (!tools || !Form_sel) return false;
    QgsVectorLayer* layer = tools->workspace.vectorLayer(Nom_couche);
    QString error;
    // The number held may name another shape since a rewrite of the layer: the save goes to the
    // shape shown, found by its key, or is refused.
    const bool same = infoShown.layer.compare(Nom_couche, Qt::CaseInsensitive) == 0 && infoShown.id == Cle;
    const std::optional<qint64> id = same ? SelectionInfo::locate(layer, infoShown, &error) : std::optional<qint64>(Cle);
    // The flag stops the rewrite signal from the save from showing the shape again; the lines
    // below do that with the new id.
    savingShown = true;
    // If no id was located, nothing is saved, and the error comes from locate.
    const bool saved = id && SelectionInfo::save(layer, *id, Form_sel->values(), &error);
    savingShown = false;
    if (!saved) {
        Messages::show(error);
        return false;
    }
    // After a save the shape is captured and shown again, since the save may have given it a new
    // id.
    Form_sel->setShown(layer->name(), *id);
    infoShown = SelectionInfo::capture(layer, *id);
    Form_sel->showRows(SelectionInfo::rows(layer, *id), SelectionInfo::fixedFields(layer));
    tools->workspace.refresh();
    return true;
}
