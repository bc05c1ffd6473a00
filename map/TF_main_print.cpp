// Map images for printed documents: the print layout and scale with the polygons to show, the
// view written as a JPEG, the window put back, and the management-plan images.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <qgsmapcanvas.h>
#include <qgsmapsettings.h>
#include <qgsvectorlayer.h>

#include "map/MapPrint.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "reports/TRprint_rap.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

// Prepares the map for a print. The left panel is closed, and the fact that it was open is kept in
// Panel_data_visible so that AfterPrint can reopen it. The legend is shown and the view is zoomed
// to Echelle. When Pos_layer is given, the shapes chosen by Mcle and les_lots are also copied to
// the print layer. Callers run SetMapScale, then ExportViewToBmp, then AfterPrint.
void TF_main::SetMapScale(int Echelle, const QString& Mcle, const QString& Pos_layer, const QStringList& les_lots,
                          bool New_lyr)
{
    FindLayers();
    MapTools* tools = mapTools();
    if (!tools) return;
    MapWorkspace& workspace = tools->workspace;
    if (!Panel_left->isHidden()) {
        tools->Panel_data_visible = true;
        setPanelLeftOpen(false);
    }
    legendArea()->show();
    // The view keeps its centre.
    workspace.canvas()->zoomScale(Echelle);
    // With an empty Pos_layer only the scale and legend change: nothing is hidden or copied, and
    // les_lots and New_lyr have no effect.
    if (!Pos_layer.isEmpty()) {
        QgsVectorLayer* layer = workspace.vectorLayer(Pos_layer);
        // Select_lyr is set before the null check, so an unknown layer also clears the stored
        // layer. That early return skips the refresh and the maximize below.
        tools->state.Select_lyr = layer;
        if (!layer) return;
        layer->removeSelection();
        // Prescription and work layers are hidden for the print and shown again only by
        // AfterPrint(true). A layer with an empty name is skipped.
        for (const QString& hidden : {Global_v::Layer_prescription, Global_v::Layer_travaux})
            if (!hidden.isEmpty()) workspace.setLayerVisible(hidden, false);
        // For the print the lot layer follows Lot_visible_impression. AfterPrint always shows it
        // again.
        if (!Global_v::Layer_lot.isEmpty()) workspace.setLayerVisible(Global_v::Layer_lot, Global_v::Lot_visible_impression);
        // Called for each area copied; a cancelled box keeps the area's own text as the label.
        const auto label = [this](const QString& area) {
            QString answer = area;
            if (!askText(QStringLiteral("KALDO Géomatique"), QStringLiteral("Etiquette"), answer)) answer = area;
            return answer;
        };
        MapPrint::copyToPrintLayer(workspace, layer, MapPrint::printFilter(Mcle, Pos_layer, les_lots), New_lyr,
                                   mapSettings, label);
        workspace.setLayerVisible(MapPrint::PrintLayer, true);
    }
    workspace.refresh();
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Despite the name, the view is written as a JPEG through MapPrint::saveJpeg. It is rendered at
// the primary screen's full size and logical resolution, not at the size of the canvas widget.
// Without a screen it uses 1280 × 1024 at 96 dpi. The output folder is created first. A save
// failure shows its error text and returns false.
bool TF_main::ExportViewToBmp(const QString& ExportFileName)
{
    MapTools* tools = mapTools();
    if (!tools) return false;
    QgsMapCanvas* canvas = tools->workspace.canvas();
    // The screen's size and resolution, the offscreen screen's when none shows.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1280, 1024);
    const double dpi = screen ? screen->logicalDotsPerInch() : 96;
    const QImage image = MapPrint::render(tools->workspace.viewSettings(), canvas->center(), canvas->scale(), size, dpi);
    const QString file = Paths::native(ExportFileName);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QString error;
    if (!MapPrint::saveJpeg(image, file, &error)) {
        Messages::show(error);
        return false;
    }
    return true;
}

// Undoes SetMapScale's changes to the window. With reshow false the prescription and work layers
// keep whatever visibility they have.
void TF_main::AfterPrint(bool reshow)
{
    MapTools* tools = mapTools();
    if (!tools) return;
    MapWorkspace& workspace = tools->workspace;
    if (reshow)
        for (const QString& layer : {Global_v::Layer_prescription, Global_v::Layer_travaux})
            if (!layer.isEmpty()) workspace.setLayerVisible(layer, true);
    if (!Global_v::Layer_lot.isEmpty()) workspace.setLayerVisible(Global_v::Layer_lot, true);
    workspace.refresh();
    // Only a panel that SetMapScale closed is reopened. The flag is cleared, so a second call
    // leaves the panel alone.
    if (tools->Panel_data_visible) {
        tools->Panel_data_visible = false;
        setPanelLeftOpen(true);
    }
    setWindowState(windowState() | Qt::WindowMaximized);
}

// The first argument is not read. Index_image selects which management-plan image file is written.
// An empty path comes with an error text, which is shown.
bool TF_main::ImpressionPaf(int, int Index_image)
{
    QString error;
    const QString file = MapPrint::planImagePath(Global_v::Path_images, Global_v::Cle_propriete, Index_image, &error);
    if (file.isEmpty()) {
        Messages::show(error);
        return false;
    }
    Dataset* lots = DataModule1 ? DataModule1->wwInf_prop : nullptr;
    // The scale text comes from the ECHELLE field of the current property row. It is empty when
    // the data module, the dataset or its rows are missing, and scaleOfLot gets that empty text.
    const QString echelle = lots && lots->active() && !lots->isEmpty() ? lots->field(QStringLiteral("ECHELLE")).asString() : QString();
    // No Pos_layer is passed, so only the scale and legend change. AfterPrint runs even when the
    // export failed, so the window is always put back.
    SetMapScale(MapPrint::scaleOfLot(echelle), Global_v::Cle_propriete, QString(), QStringList{QString(), QString(), QString(), QString(), QString()}, true);
    const bool written = ExportViewToBmp(file);
    AfterPrint(false);
    return written;
}

// The 15000 passed by these four buttons is ignored by ImpressionPaf; the scale comes from the
// lot's ECHELLE field.
void TF_main::Image11Click() { ImpressionPaf(15000, 1); }
void TF_main::Image21Click() { ImpressionPaf(15000, 2); }
void TF_main::Image31Click() { ImpressionPaf(15000, 3); }
void TF_main::Image41Click() { ImpressionPaf(15000, 4); }
void TF_main::Jpeg1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    CloseWindows();
    if (F_recherche) F_recherche->hide();
    if (legendArea()->isHidden()) B_show_panel_lClick();
    // Panel 9 holds the scale as "1:N", so mid(2, 10) skips the "1:". For example "1:15000" gives
    // 15000. Text that does not parse, or a scale of zero or less, stops the print before the
    // layout changes.
    const QString scaleText = statusPanel(9)->text();
    bool ok = false;
    const int scale = scaleText.mid(2, 10).toInt(&ok);
    if (!ok || scale <= 0) {
        Messages::show(QStringLiteral("« %1 » n'est pas une échelle : la vue n'est pas imprimée.").arg(scaleText));
        return;
    }
    // The wait cursor covers only the zoom and the export and is restored before any message
    // shows.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetMapScale(scale, QString(), QString(), QStringList{QString(), QString(), QString(), QString(), QString()}, true);
    const QString folder = Paths::join(Global_v::Path_images, QStringLiteral("Paf_temp"));
    const QString view = Paths::join(folder, QStringLiteral("temp_image.jpg"));
    const bool written = ExportViewToBmp(view);
    QApplication::restoreOverrideCursor();
    // The report template is looked for only after the view is written. When it is missing, the
    // message names the expected path.
    const QString expected = Paths::join({Global_v::Path_geomatique, QStringLiteral("RTM"), QStringLiteral("Imp_vue.rtm")});
    if (!written || Paths::findExisting(expected).isEmpty()) {
        // Not left in the print layout without a word.
        if (written) Messages::show(ReportRun::missingTemplateMessage(expected));
        AfterPrint(false);
        return;
    }
    // Drawn for the template's legend box, so that it prints at its own size.
    const QImage legend = MapPrint::legendImage(
        tools->workspace, MapPrint::templateImageBox(Paths::findExisting(expected), QStringLiteral("Legende")));
    // A BMP copy of the legend is left in the temporary folder, while the report receives PNG
    // bytes of the same image.
    legend.save(Paths::join(folder, QStringLiteral("temp_legende.bmp")), "BMP");
    QFile image(view);
    image.open(QIODevice::ReadOnly);
    QByteArray legendBytes;
    QBuffer buffer(&legendBytes);
    buffer.open(QIODevice::WriteOnly);
    legend.save(&buffer, "PNG");
    ReportRun::TemplateRows row;
    // The report runs on the data module's main connection.
    row.sql = MapPrint::viewRowSql(DataModule1 ? DataModule1->ADOConnection_kaldo() : QSqlDatabase());
    // The keys name the template's elements: ppImage1 gets the view's JPEG bytes, Legende the
    // legend PNG and ppLabel1 the "1:N" scale text.
    row.values = {{"ppImage1", image.readAll()}, {"Legende", legendBytes}, {"ppLabel1", scaleText}};
    TRprint_rap report(this);
    report.InitRprint_modele(this, QString(), QStringLiteral("Imp_vue.rtm"), row, false, QString());
    // Runs after the report call returns, so the print layout stays in place while the report is
    // built.
    AfterPrint(false);
}
