// The management plan's menu and pop-up items, the property limits and the result layer of the
// main window. The work is ManagementPlan's and MapEditing's; these handlers find the layers,
// ask the user and tell the outcome.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <optional>

#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "map/Annotations.h"
#include "map/EditingSupport.h"
#include "map/LayerReplace.h"
#include "map/ManagementPlan.h"
#include "map/MapLink.h"
#include "map/MapStyles.h"
#include "map/MapToolDispatcher.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "map/PlanKeeping.h"
#include "map/ResultLayer.h"
#include "platform/Colors.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Dataset.h"
#include "platform/Questions.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

using namespace EditingSupport;
using Event = MapToolDispatcher::Event;
using Context = MapToolDispatcher::Context;

namespace {

// Working layer names: the plan, the property-limit line and the drawn property polygon.
const QString PlanLayer = ManagementPlan::LayerName;
const QString LimitLayer = QStringLiteral("Temp_mesure");
const QString PolygonLayer = QStringLiteral("Temp_poly");

QString legendFile()
{
    // The saved PPMV legend lives in the user folder, shared by the save, load and clip commands.
    return QDir(Paths::userFolder()).filePath(QStringLiteral("ppmv_temp.ini"));
}

// Loads the plan file as the layer "Temp_paf.shp" on top of the map (any older one removed).
QgsVectorLayer* loadPlan(MapTools& tools)
{
    // Any layer already holding the plan's name must give way first. A refusal loads nothing.
    if (!tools.workspace.makeRoomFor(PlanLayer)) return nullptr;
    const QString path = ManagementPlan::planPath(Global_v::Path_projet);
    // Opened through the OGR provider. An invalid layer is deleted here and never reaches the
    // workspace; a valid one is styled and labelled by No_peup before it is added on top.
    auto* layer = new QgsVectorLayer(path, PlanLayer, QStringLiteral("ogr"));
    if (!layer->isValid()) {
        delete layer;
        Messages::show(QStringLiteral("Le fichier %1 ne peut pas être lu comme thème.").arg(path));
        return nullptr;
    }
    MapStyles::apply(layer, MapStyles::PolygonStyle());
    Annotations::showLabels(layer, QStringLiteral("No_peup"), Qt::black, 10);
    tools.workspace.addLayerOnTop(layer);
    return layer;
}

// A command about to replace the plan in progress asks first when the plan holds work kept
// nowhere else (by: what takes its place); false when the user keeps it.
bool planMayBeReplaced(const QString& by)
{
    // Zero unkept shapes means there is nothing to lose, so no question is asked. Otherwise the
    // user is asked, with the plan path, the shape count and the replacement's description.
    const int shapes = PlanKeeping::unkeptShapes(Global_v::Path_projet);
    return shapes == 0
           || Questions::yes(Questions::Id::ReplacePlanInProgress,
                             {QDir::toNativeSeparators(ManagementPlan::planPath(Global_v::Path_projet)),
                              QString::number(shapes), by});
}

void numberUnlessOff(TF_main& w)
{
    // Automatic numbering runs after plan changes unless Sans_numerotation_paf turns it off.
    if (!Global_v::Sans_numerotation_paf) w.Numrotationautomatiquedesstrates1Click();
}

// Does two jobs on a press. Once limits are drawn, a press without Shift selects the nearest limit
// shape within 5 pixels and makes it active. While drawing, each press appends a vertex and
// replaces the layer's single shape with the line so far; three presses give a three-point
// polyline.
void limitPress(MapTools& tools, const Context& c)
{
    MapToolState& state = tools.state;
    QgsVectorLayer* layer = tools.workspace.vectorLayer(LimitLayer);
    if (!layer) return;
    if (state.Limites_tracees && !(c.modifiers & Qt::ShiftModifier)) {
        if (auto shape = MapLink::nearest(layer, c.point, tools.pixels(5))) {
            layer->removeSelection();
            layer->select(shape->id);
            state.Activeshp = shape;
        }
    }
    if (!state.Mode_limites) return;
    state.limitLine << c.point;
    setOnlyShape(layer, QgsGeometry::fromPolylineXY(state.limitLine));
}

} // namespace

void installPlanTools(TF_main& w, MapTools& tools)
{
    // The press step only runs while drawing or once drawn, as its guard requires.
    tools.dispatcher->addStep(Event::Press, 5, nullptr, [&tools](const Context& c) { limitPress(tools, c); },
                              [&tools] { return tools.state.Mode_limites || tools.state.Limites_tracees; });
    // The limit line ends with a double click.
    tools.dispatcher->addStep(Event::DoubleClick, 4, nullptr, [&tools](const Context&) {
        // Ends drawing. Limites_tracees makes later presses pick shapes instead of adding
        // vertices.
        tools.state.Mode_limites = false;
        tools.state.Limites_tracees = true;
    }, [&tools] { return tools.state.Mode_limites; });
    QMenu* menu = tools.PopupMenu1;
    menu->addSeparator();
    // Each popup item gets an object name and fires its TF_main handler on w.
    const auto item = [&](const QString& caption, const char* name, void (TF_main::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        QObject::connect(action, &QAction::triggered, &w, handler);
    };
    item(QStringLiteral("Appliquer la légende du PPMV"), "AppliquerlalgendeduPPMV1", &TF_main::AppliquerlalgendeduPPMV1Click);
    item(QStringLiteral("Convertir le thème actif en PAF actif"), "ConvertirlethemeactifenPAFactif1",
         &TF_main::ConvertirlethemeactifenPAFactif1Click);
}

MapResultLayer* TF_main::resultLayer()
{
    MapTools* tools = mapTools();
    if (!tools) return nullptr;
    // The holder is a child of tools, so it is created once and found on later calls.
    if (auto* existing = tools->findChild<ResultLayerHolder*>()) return &existing->layer;
    auto* holder = new ResultLayerHolder(tools->workspace, tools);
    // Clearing results also drops the active shape and the merged geometry.
    holder->layer.forgetShapes = [tools] {
        tools->state.Activeshp.reset();
        tools->state.ActiveMergeshp = QgsGeometry();
    };
    holder->layer.report = [](const QString& message) { Messages::show(message); };
    return &holder->layer;
}

// ---- Management plan ----

void TF_main::CreateNewPaf(const QString&)
{
    MapTools* tools = mapTools();
    if (!tools) return;
    const MapToolState& state = tools->state;
    // The merged geometry wins over the single active shape. With neither, an empty geometry is
    // passed.
    const QgsGeometry first = !state.ActiveMergeshp.isNull() ? state.ActiveMergeshp
                              : state.Activeshp           ? state.Activeshp->geometry
                                                          : QgsGeometry();
    // Room is made before the file is created, so the create call does not have to deal with the
    // old plan layer.
    if (!tools->workspace.makeRoomFor(PlanLayer)) return;
    QString error;
    if (!ManagementPlan::create(Global_v::Path_projet, tools->workspace.mapEpsg(), first, &error)) {
        Messages::show(error);
        return;
    }
    loadPlan(*tools);
}

void TF_main::Mthodebasesurlaphotointerprtation1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // Refuses without a selected property, before any question is asked.
    if (tools->state.ActiveMergeshp.isNull() && !tools->state.Activeshp) {
        Messages::show(QStringLiteral("Vous devez d'abord sélectionner le polygone de la propriété : la couche de base "
                                      "n'a pas été créée."));
        return;
    }
    if (!planMayBeReplaced(QStringLiteral("une nouvelle couche de base"))) return;
    // CreateNewPaf may fail and show its own message; the missing layer then stops this method
    // quietly.
    CreateNewPaf(QString());
    QgsVectorLayer* plan = tools->workspace.vectorLayer(PlanLayer);
    if (!plan) return;
    FindLayers();
    B_Annule_selectClick();
    numberUnlessOff(*this);
    Global_v::Theme_actif = PlanLayer;
    SelectLayer(PlanLayer);
    PlanKeeping::noteKept(Global_v::Path_projet);
    // The count is read after numbering, from the plan layer as the workspace now holds it.
    if ((plan = tools->workspace.vectorLayer(PlanLayer)))
        Messages::show(QStringLiteral("Couche de base créée : %1 polygone(s).").arg(plan->featureCount()));
}

void TF_main::Mthodeconventionnelle1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QgsVectorLayer* eco = tools->workspace.vectorLayer(Global_v::Layer_tco);
    QgsVectorLayer* plan = tools->workspace.vectorLayer(PlanLayer);
    // With an eco layer but no plan, the method returns silently. Every other case, including null
    // layers, goes to clipEcoForest and is reported by done.
    if (eco && !plan) return;
    if (done(*this, *tools, plan, ManagementPlan::clipEcoForest(plan, eco))) numberUnlessOff(*this);
}

void TF_main::Misejourduplanpartirdupolygoneslectionn1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QgsVectorLayer* plan = tools->workspace.vectorLayer(PlanLayer);
    // With a plan but no selected polygon, nothing happens. An empty geometry reaches
    // updateFromPolygon only when there is no plan.
    if (plan && !tools->state.Activeshp) return;
    const QgsGeometry selected = tools->state.Activeshp ? tools->state.Activeshp->geometry : QgsGeometry();
    if (!done(*this, *tools, plan, ManagementPlan::updateFromPolygon(plan, selected))) return;
    B_Annule_selectClick();
    numberUnlessOff(*this);
}

void TF_main::Numrotationautomatiquedesstrates1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QgsVectorLayer* plan = tools->workspace.vectorLayer(PlanLayer);
    if (!plan) {
        Messages::show(ManagementPlan::NoPlanLayer);
        return;
    }
    QString error;
    // The first number comes from Edit1; unreadable text stops before any styling change.
    const auto first = ManagementPlan::firstNumber(Edit1->text(), &error);
    if (!first) {
        Messages::show(error);
        return;
    }
    MapStyles::PolygonStyle style;
    style.fill = Qt::yellow;
    // Yellow outline with no fill, so numbers in yellow labels show over the stands.
    style.pattern = Qt::NoBrush;
    MapStyles::apply(plan, style);
    Annotations::showLabels(plan, QStringLiteral("No_peup"), Qt::yellow, 10);
    // The orientation checkbox is passed as the third argument of number().
    done(*this, *tools, plan, ManagementPlan::number(plan, *first, CheckBox_orientation->isChecked()));
}

void TF_main::Convertirlanumrotationautomatiqueenannotation1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QgsVectorLayer* plan = tools->workspace.vectorLayer(PlanLayer);
    if (!plan) {
        Messages::show(ManagementPlan::NoPlanLayer);
        return;
    }
    // Prepares the annotation layer named by Couche_anno; a missing one stops here.
    Tool_annoClick();
    QgsVectorLayer* annotations = tools->workspace.vectorLayer(tools->state.Couche_anno);
    if (!annotations) return;
    // The font colour is stored as BGR and converted before use.
    Annotations::applyStyle(annotations, {mapSettings.policeNom, Colors::fromBgr(mapSettings.policeCouleur), mapSettings.policeTaille});
    LayerEdit edit;
    edit.added = ManagementPlan::annotationPoints(plan, annotations->fields(), mapSettings);
    QString error;
    if (!LayerReplace::apply(annotations, edit, &error)) {
        Messages::show(error);
        return;
    }
    // Plan labels are switched off only after the points are written, so a failed write leaves the
    // numbering visible.
    plan->setLabelsEnabled(false);
    MapStyles::apply(plan, MapStyles::planPolygon(mapSettings));
    tools->workspace.refresh();
}

void TF_main::Mettredectduplandegestion1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    const QString folder = askNewName(QStringLiteral("Inscrire un nom de sous-répertoire"), Paths::userFolder());
    if (folder.isEmpty()) return;
    // Counts plan files in the folder that would be overwritten. Only a non-zero count asks the
    // user to confirm.
    if (const int replaced = PlanKeeping::replacedSetAside(Global_v::Path_projet, folder);
        replaced > 0
        && !Questions::yes(Questions::Id::ReplaceSetAsidePlan, {QDir::toNativeSeparators(folder), QString::number(replaced)}))
        return;
    // The file annotation layer is preferred; the memory layer is used when there is none.
    QgsVectorLayer* annotations = tools->workspace.vectorLayer(Annotations::FileLayer);
    if (!annotations) annotations = tools->workspace.vectorLayer(Annotations::MemoryLayer);
    const QString outcome = ManagementPlan::setAside(Global_v::Path_projet, folder, annotations, tools->workspace.ownLayerFiles());
    // Only a SetAsideDone outcome marks the plan kept. Any outcome text is shown.
    if (outcome == ManagementPlan::SetAsideDone) PlanKeeping::noteKept(Global_v::Path_projet);
    Messages::show(outcome);
}

void TF_main::Rcuprerunplanmisdect1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    const QString chosen = askOpenFile(QStringLiteral("Récupérer un plan mis de côté"), Paths::userFolder());
    if (chosen.isEmpty()) return;
    // The folder of the chosen file is what gets recovered; the file itself only points at it.
    if (!planMayBeReplaced(QStringLiteral("le plan mis de côté dans %1").arg(QDir::toNativeSeparators(QFileInfo(chosen).absolutePath()))))
        return;
    QString error;
    if (!ManagementPlan::recover(Global_v::Path_projet, QFileInfo(chosen).absolutePath(), &error)) {
        Messages::show(ManagementPlan::SetAsideFailed + QLatin1Char('\n') + error);
        return;
    }
    if (!loadPlan(*tools)) return;
    // Cached references to the old plan layer are dropped once the recovered one is loaded.
    tools->state.forgetLayer(PlanLayer);
    FindLayers();
    numberUnlessOff(*this);
    PlanKeeping::noteKept(Global_v::Path_projet);
}

void TF_main::ConvertirlethemeactifenPAFactif1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QgsVectorLayer* theme = tools->workspace.vectorLayer(Global_v::Theme_actif);
    // The question is asked only when the active theme is a polygon layer.
    if (theme && theme->geometryType() == QgsWkbTypes::PolygonGeometry && !planMayBeReplaced(QStringLiteral("les polygones du thème %1").arg(theme->name()))) return;
    // Active shapes are cleared before converting, even if the conversion then fails.
    tools->state.Activeshp.reset();
    tools->state.ActiveMergeshp = QgsGeometry();
    QString error;
    if (!ManagementPlan::convertTheme(tools->workspace.vectorLayer(Global_v::Theme_actif), Global_v::Path_projet,
                                      tools->workspace.mapEpsg(), &error)) {
        Messages::show(error);
        return;
    }
    tools->state.forgetLayer(PlanLayer);
    PlanKeeping::noteKept(Global_v::Path_projet);
    if (loadPlan(*tools)) FindLayers();
}

// ---- PPMV ----

void TF_main::CrationduclipsurlePPMV1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QgsVectorLayer* ppmv = tools->workspace.vectorLayer(Global_v::Layer_ppmv);
    if (!ppmv) {
        Messages::show(QStringLiteral("Vous devez charger une couche de PPMV : le clip n'a pas été créé."));
        return;
    }
    auto clip = ManagementPlan::ppmvClip(tools->workspace.vectorLayer(PlanLayer), ppmv);
    if (!clip) {
        Messages::show(QStringLiteral("Vous devez d'abord créer le plan de gestion : le clip n'a pas été créé."));
        return;
    }
    // Counted before the old clip with the same name is removed and ownership passes to the
    // workspace.
    const long long pieces = clip->featureCount();
    tools->workspace.removeLayer(clip->name());
    QgsVectorLayer* layer = clip.release();
    tools->workspace.addLayerOnTop(layer);
    QString error;
    // The legend is applied only when a saved legend file exists; a failure is shown, but the clip
    // stays.
    if (QFileInfo::exists(legendFile()) && !ManagementPlan::applyLegend(layer, legendFile(), &error)) Messages::show(error);
    tools->workspace.setLayerVisible(layer->name(), true);
    tools->workspace.refresh();
    Messages::show(pieces > 0 ? QStringLiteral("Clip sur le PPMV créé : %1 polygone(s).").arg(pieces)
                              : QStringLiteral("Clip sur le PPMV créé, vide : aucune strate de zonage 1 du plan ne "
                                               "touche le PPMV."));
}

void TF_main::SauvegardedelalgendeduPPMV1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QString error;
    // A missing PPMV layer is passed as null and reported through error.
    if (!ManagementPlan::saveLegend(tools->workspace.vectorLayer(Global_v::Layer_ppmv), legendFile(), &error))
        Messages::show(error);
}

void TF_main::ChargerlalgendeduPPMV1Click()
{
    // Loading and applying the legend are the same action.
    AppliquerlalgendeduPPMV1Click();
}

void TF_main::AppliquerlalgendeduPPMV1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QgsVectorLayer* theme = tools->workspace.vectorLayer(Global_v::Theme_actif);
    if (!theme) {
        Messages::show(QStringLiteral("Aucun thème actif : choisissez dans la barre de thèmes la couche qui prendra la "
                                      "légende du PPMV. Rien n'a été changé."));
        return;
    }
    if (!QFileInfo::exists(legendFile())) {
        Messages::show(QStringLiteral("Aucune légende du PPMV n'a été sauvegardée : le fichier %1 n'existe pas. Le thème %2 "
                                      "garde la sienne.").arg(QDir::toNativeSeparators(legendFile()), theme->name()));
        return;
    }
    QString error;
    if (!ManagementPlan::applyLegend(theme, legendFile(), &error)) {
        Messages::show(error);
        return;
    }
    tools->workspace.setLayerVisible(theme->name(), true);
    tools->workspace.refresh();
    Messages::show(QStringLiteral("La légende du PPMV est appliquée au thème %1.").arg(theme->name()));
}

// ---- Property limits ----

void TF_main::Dlimiterleslimites1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // Clears other tools before entering limit mode. The line is reset, and a fresh red limit
    // layer replaces any earlier one.
    AllButtonUp();
    tools->state.Mode_limites = true;
    tools->state.Limites_tracees = false;
    tools->state.limitLine.clear();
    tools->dispatcher->setMode(MapToolDispatcher::Mode::Select);
    replaceWorkingLayer(*tools, LimitLayer, "LineString", Qt::red, QColor(), Qt::NoBrush, 1.2);
}

void TF_main::Crerlaproprit1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    if (!tools->workspace.vectorLayer(Global_v::Layer_lot)) {
        Messages::show(QStringLiteral("Vous devez charger une couche de lot"));
        return;
    }
    tools->workspace.removeLayer(LimitLayer);
    // The limit layer is removed and the polygon drawn on a red, yellow cross-hatched layer.
    QgsVectorLayer* layer = replaceWorkingLayer(*tools, PolygonLayer, "Polygon", Qt::red, Qt::yellow, Qt::DiagCrossPattern, 0.5);
    // The limit line closed into the property's polygon.
    const QgsGeometry shape = tools->state.limitLine.size() >= 3 ? QgsGeometry::fromPolygonXY({tools->state.limitLine})
                                                                 : QgsGeometry();
    const qint64 id = setOnlyShape(layer, shape);
    tools->state.Activeshp = MapToolState::Shape{PolygonLayer, id, shape};
    tools->state.Limites_tracees = false;
}

namespace {

// The keys a lot's polygon is found by (ID_PROP, NO_ACT, NO_PROP, those of the fields the layer
// has), of the lot chosen in the tree; nothing when no lot is chosen.
std::optional<QgsAttributeMap> chosenLotKeys(QgsVectorLayer* lots)
{
    // Only a lot chosen by ID_PROP counts. Other key fields or a blank key give nullopt.
    const QString lot = Global_v::Cle_courante.trimmed();
    if (Global_v::Champ_cle_courant != QLatin1String("ID_PROP") || lot.isEmpty()) return std::nullopt;
    QList<QPair<QString, QString>> keys{{QStringLiteral("ID_PROP"), lot}};
    if (DataModule1) keys << MapLink::lotKeys(lots, DataModule1->wwInf_prop->database(), lot);
    QgsAttributeMap values;
    for (const auto& [field, value] : keys)
        if (const int index = lots->fields().lookupField(field); index >= 0) values.insert(index, value);
    return values;
}

} // namespace

void TF_main::Sauvegarderlaproprit1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QgsVectorLayer* lots = tools->workspace.vectorLayer(Global_v::Layer_lot);
    if (!lots) {
        Messages::show(QStringLiteral("Vous devez charger une couche de lot"));
        return;
    }
    if (!tools->state.Activeshp || tools->state.Activeshp->geometry.isEmpty()) {
        Messages::show(QStringLiteral("Aucune propriété n'est créée : rien n'a été ajouté à la couche de lots."));
        return;
    }
    // The polygon is the chosen lot's, keyed as its readers find it: drawn before a lot is chosen,
    // it waits on the map for one.
    const std::optional<QgsAttributeMap> keys = chosenLotKeys(lots);
    if (!keys) {
        Messages::show(QStringLiteral("Aucun lot n'est choisi dans l'arbre : la propriété dessinée n'a pas été ajoutée à "
                                      "la couche de lots. Choisissez son lot dans l'arbre, puis sauvegardez-la."));
        return;
    }
    // A refusal keeps the drawing on the map for another try.
    const MapEditing::Outcome outcome = MapEditing::addPolygon(lots, tools->state.Activeshp->geometry, *keys);
    // Done false leaves the drawing active for another try. A change count of 0 means the drawing
    // had no area.
    if (!done(*this, *tools, lots, outcome)) return;
    if (outcome.changed == 0) {
        Messages::show(QStringLiteral("Aucune propriété n'est créée : le dessin n'a pas de surface ; rien n'a été ajouté "
                                      "à la couche de lots."));
        return;
    }
    Messages::show(QStringLiteral("Propriété ajoutée à la couche de lots."));
    B_Annule_selectClick();
    tools->state.Limites_tracees = false;
    Global_v::Theme_actif = Global_v::Layer_lot;
    SelectLayer(Global_v::Layer_lot);
}

void TF_main::Mettreajourlecadastreenfonctionduthemeactif1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QgsVectorLayer* lots = tools->workspace.vectorLayer(Global_v::Layer_lot);
    if (!lots) {
        Messages::show(QStringLiteral("Vous devez charger une couche de cadastre"));
        return;
    }
    QgsVectorLayer* theme = tools->workspace.vectorLayer(Global_v::Theme_actif);
    if (!theme) {
        Messages::show(QStringLiteral("Vous devez sélectionner un thème actif"));
        return;
    }
    done(*this, *tools, lots, MapEditing::burnTheme(lots, theme));
}

void TF_main::Ajouterlafusionduthemeactifdanslacouchedelots1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    const QgsGeometry merged = MapEditing::themeUnion(tools->workspace.vectorLayer(Global_v::Theme_actif));
    // The union becomes the active shape with id -1, as it has no feature of its own, before the
    // lot layer is checked.
    tools->state.Activeshp = MapToolState::Shape{Global_v::Theme_actif, -1, merged};
    QgsVectorLayer* lots = tools->workspace.vectorLayer(Global_v::Layer_lot);
    if (!lots) return;
    done(*this, *tools, lots, MapEditing::addPolygon(lots, merged));
    B_Annule_selectClick();
    tools->state.Limites_tracees = false;
    Global_v::Theme_actif = Global_v::Layer_lot;
    SelectLayer(Global_v::Layer_lot);
}

void TF_main::Crationdunlotpartirdupolygonedtermin1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // Drawing the islet selects its own working layer in the legend: the islet then goes into the
    // stands, never into the drawn shapes.
    QString target = tools->workspace.selectedLayerName();
    // Compared without case. The drawn polygon's own layer redirects the islet to the stands
    // layer.
    if (target.compare(PolygonLayer, Qt::CaseInsensitive) == 0) target = Global_v::Layer_peuplement;
    QgsVectorLayer* layer = tools->workspace.vectorLayer(target);
    if (layer && tools->state.Activeshp) done(*this, *tools, layer, MapEditing::islet(layer, tools->state.Activeshp->geometry));
    // The selection is cancelled whether or not an islet was made.
    B_Annule_selectClick();
    if (tools->workspace.vectorLayer(PlanLayer)) numberUnlessOff(*this);
}

void TF_main::Dcouperunpolygoneaveclaligneslectionne1Click()
{
    MapTools* tools = mapTools();
    // Runs only when the active shape is a line.
    if (!tools || !tools->state.Activeshp || tools->state.Activeshp->geometry.type() != QgsWkbTypes::LineGeometry) return;
    QgsVectorLayer* layer = tools->workspace.vectorLayer(Global_v::Theme_actif);
    done(*this, *tools, layer, MapEditing::cutWithLine(layer, tools->state.Activeshp->geometry));
}
