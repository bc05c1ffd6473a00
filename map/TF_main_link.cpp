// The main window's side of the map-record tie: the searches the search tree and the sheets ask
// for, the association button, the popup's area by lot and reformed-lot search, and the record
// a click on a polygon opens. The work is MapLink's, MapRecords' and MapAssociation's; these
// handlers dock, ask and tell.
#include <QAction>
#include <QLabel>
#include <QSqlQuery>

#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "map/MapAssociation.h"
#include "map/MapLink.h"
#include "map/MapRecords.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace {

// The search tree turns yellow when a lot polygon's key matches no lot.
void paintTree(const QColor& colour)
{
    // Returns without the search window; otherwise the tree widget is looked up by its object
    // name, so renaming that widget turns this into a no-op. Base is the palette role behind an
    // item view's rows.
    if (!F_recherche) return;
    if (auto* tree = F_recherche->findChild<QWidget*>(QStringLiteral("TreeView1"))) {
        QPalette palette = tree->palette();
        palette.setColor(QPalette::Base, colour);
        tree->setPalette(palette);
    }
}

// Shows the answer's message, when there is one, before the tree moves. The tree is told only when
// the answer asks for it and the search window exists.
void handOver(const RecordHandOver& answer)
{
    if (!answer.message.isEmpty()) Messages::show(answer.message);
    if (answer.showTree && F_recherche) F_recherche->Affiche_prod(QStringLiteral("M"), answer.idProp, answer.otherKey);
}

// Null entries are skipped, so a sheet that was never created is simply passed over.
void hide(std::initializer_list<QWidget*> sheets)
{
    for (QWidget* sheet : sheets)
        if (sheet) sheet->hide();
}

} // namespace

// Reads the picked shape's key from the selection layer and opens the record matching the active
// theme's role. The lot and stand tests are independent ifs, so a theme that plays both roles runs
// both branches. Prescription and works form an else-if pair. A key that trims to empty skips its
// branch. A DatasetError is shown, but sheets already shown or hidden stay as they are.
void openPickedRecord(TF_main& window, MapTools& tools, const MapToolState::Shape& shape)
{
    if (!DataModule1) return;
    QgsVectorLayer* layer = tools.state.Select_lyr;
    const QString theme = Global_v::Theme_actif;
    // An empty role never matches. For example, with no works layer configured and Theme_actif
    // also empty, the works branch is still skipped.
    const auto plays = [&theme](const QString& role) { return !role.isEmpty() && theme == role; };
    // Field text of the picked feature id in Select_lyr, trimmed of spaces.
    const auto key = [&](const char* field) { return MapLink::fieldText(layer, shape.id, QLatin1String(field)).trimmed(); };
    MapRecords records(*DataModule1);
    try {
        if (plays(Global_v::Layer_lot)) {
            const QString idProp = key("ID_PROP");
            if (!idProp.isEmpty()) {
                window.N21Click();
                hide({Info_peup, Info_pres, Info_exec});
                const RecordHandOver answer = records.lot(idProp);
                // An unknown lot drops the property layer and paints the tree yellow. A found lot
                // paints it white again, which undoes an earlier miss.
                if (!answer.found) {
                    tools.workspace.removeLayer(MapLink::PropertyLayer);
                    paintTree(Qt::yellow);
                } else {
                    handOver(answer);
                    paintTree(Qt::white);
                }
            }
        }
        if (plays(Global_v::Layer_peuplement)) {
            const QString idPeup = key("ID_PEUP");
            if (!idPeup.isEmpty()) {
                window.ShowFormSelect(QStringLiteral("Info_peup"));
                if (Info_peup) Info_peup->InitInfo_peup(&window, QStringLiteral("0"));
                handOver(records.stand(idPeup));
            }
        }
        if (plays(Global_v::Layer_prescription)) {
            const QString idPresc = key("ID_PRESC");
            if (!idPresc.isEmpty()) {
                window.N21Click();
                hide({Info_exec});
                window.ShowFormSelect(QStringLiteral("Info_pres"));
                handOver(records.prescription(idPresc));
            }
        } else if (plays(Global_v::Layer_travaux)) {
            const QString idTravaux = key("ID_TRAVAUX");
            if (!idTravaux.isEmpty()) {
                window.N21Click();
                // Set before the works sheet is shown and initialised, so anything reading it
                // during those two calls already sees ID_TRAVAUX.
                Global_v::Champ_cle_courant = QStringLiteral("ID_TRAVAUX");
                window.ShowFormSelect(QStringLiteral("Info_exec"));
                if (Info_exec) Info_exec->InitInfo_exec(&window, QString());
                handOver(records.works(idTravaux));
            }
        }
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TF_main::FindTheFeature(const QString& Pos_layer, const QString& Mcle_s, const QString& Mchamp, bool Unique_sel)
{
    MapTools* tools = mapTools();
    if (!tools) return;
    const QString status = tools->link.FindTheFeature(Pos_layer, Mcle_s, Mchamp, Unique_sel);
    // The status panel is only overwritten when the link has something to say, so an empty answer
    // leaves the previous text.
    if (!status.isEmpty()) statusPanel(3)->setText(status);
}

void TF_main::FlashTheFeature(const QString& Pos_layer, const QString& Mcle_s, const QString& Mchamp)
{
    if (MapTools* tools = mapTools()) tools->link.FlashTheFeature(Pos_layer, Mcle_s, Mchamp);
}

bool TF_main::Modif_cle(const QString& Pos_layer, const QString& Ancienne_cle, const QString& Nouvelle_cle,
                        const QString& Mchamp)
{
    MapTools* tools = mapTools();
    // Without map tools there is nothing to rekey, and this counts as success. False is returned
    // only after the link refuses and its error has been shown.
    if (!tools) return true;
    QString error;
    if (tools->link.Modif_cle(Pos_layer, Ancienne_cle, Nouvelle_cle, Mchamp, &error)) return true;
    Messages::show(error);
    return false;
}

int TF_main::lotPolygons(const QString& idProp)
{
    MapTools* tools = mapTools();
    QgsVectorLayer* lots = tools ? tools->link.vector(Global_v::Layer_lot) : nullptr;
    // Counts the lot-layer features whose ID_PROP equals idProp. Gives 0 when there is no map or
    // no lot layer.
    return lots ? MapLink::matching(lots, QStringLiteral("ID_PROP"), idProp).size() : 0;
}

// Collects the ID_PROP of every lot of the same property, then hands the list to the link. The
// list is taken first from the owner sheet's open dataset, or else from the database.
// Cle_propriete becomes NO_ACT followed by NO_PROP; for example, "12" and "345" give "12345".
void TF_main::ShowPropriete(const QString& Mcle_s, const QString& Option)
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QStringList lotKeys;
    Dataset* lots = DataModule1 ? DataModule1->wwInf_prop : nullptr;
    if (Info_prod && lots && lots->active() && lots->locate(QStringLiteral("ID_PROP"), Mcle_s, true)) {
        const QString property = lots->field(QStringLiteral("NO_PROP")).asString();
        Global_v::Cle_propriete = lots->field(QStringLiteral("NO_ACT")).asString() + property;
        // The scan moves the cursor across every row. The bookmark puts it back on the located
        // lot, and disabling controls keeps bound widgets from following each step.
        const Dataset::Bookmark here = lots->bookmark();
        lots->disableControls();
        for (lots->first(); !lots->eof(); lots->next())
            if (lots->field(QStringLiteral("NO_PROP")).asString() == property)
                lotKeys << lots->field(QStringLiteral("ID_PROP")).asString();
        lots->gotoBookmark(here);
        lots->enableControls();
    }
    // Runs only when the sheet yielded no key. A query that fails to execute leaves the list
    // empty.
    if (lotKeys.isEmpty() && DataModule1 && !Mcle_s.isEmpty()) {
        // The owner sheet is elsewhere (a quote, a transfer): the property's lots from the database.
        QSqlQuery q(lots ? lots->database() : DataModule1->ADOConnection_kaldo());
        q.prepare(QStringLiteral("SELECT L2.ID_PROP, L.NO_ACT, L.NO_PROP FROM Inf_prop L JOIN Inf_prop L2 ON "
                                 "L2.NO_ACT = L.NO_ACT AND L2.NO_PROP = L.NO_PROP WHERE L.ID_PROP = ? ORDER BY L2.ID_PROP"));
        q.addBindValue(Mcle_s);
        if (q.exec())
            while (q.next()) {
                lotKeys << q.value(0).toString();
                Global_v::Cle_propriete = q.value(1).toString() + q.value(2).toString();
            }
    }
    // An empty Option is passed as true.
    tools->link.ShowPropriete(lotKeys, mapSettings, Option.isEmpty());
}

void TF_main::ToolButton18Click() { ToolButton3Click(); }

void TF_main::ToolButton3Click()
{
    MapTools* tools = mapTools();
    if (!tools || !DataModule1) return;
    MapAssociation association(tools->workspace, tools->state, *DataModule1);
    // Five screen pixels turned into map units at the current zoom.
    association.siteTolerance = tools->pixels(5);
    association.navigator = [](MapAssociation::NavigatorButton button) {
        // With no works sheet, the navigator step is reported as succeeded. Edit maps to Edit and
        // every other button maps to Post.
        if (!Info_exec) return true;
        return Info_exec->DBNavigator1Click(button == MapAssociation::NavigatorButton::Edit
                                                ? TInfo_exec::NavigatorButton::Edit
                                                : TInfo_exec::NavigatorButton::Post);
    };
    association.run();
    // Written or refused, the tree shows what is stored (a refusal may have read another
    // workstation's area).
    TF_recherche::followRecords();
    B_select->setChecked(true);
}

void TF_main::Calculerlarpartitiondelasuperficieparlot1Click()
{
    MapTools* tools = mapTools();
    // Needs a selected shape and a loaded lot layer; otherwise nothing happens.
    if (!tools || !DataModule1 || !tools->state.Activeshp || !tools->link.vector(Global_v::Layer_lot)) return;
    MapRecords records(*DataModule1);
    try {
        // Each lot's number is looked up through the records. A DatasetError raised by a lookup
        // replaces the area message with its text.
        Messages::show(tools->link.areaByLot([&records](const QString& idProp) { return records.lotNumber(idProp); }));
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TF_main::Rechercherunlotrformdanslacouchedelotsrforms1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // Starts at "0", and a cancelled prompt is reset to "0", so findReformedLot always receives
    // text.
    QString answer = QStringLiteral("0");
    if (!askText(QStringLiteral("KALDO Géomatique"), QStringLiteral("Entrez le numéro de lot recherché"), answer))
        answer = QStringLiteral("0");
    tools->link.findReformedLot(answer);
}
