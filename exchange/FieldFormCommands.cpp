/*
 * Connects the record sheets' import buttons to the field-form import. install() assigns the
 * static hooks of TInfo_peup and TInfo_exec, this namespace's download function and its point
 * writer. Each import first checks that an owner is selected in DataModule1, then gets an opened
 * workbook from obtain(). It then runs the stand or report import under a wait cursor, passing
 * writePoints so imported points reach the map. obtain() routes the download choice through the
 * download hook and shows an open error itself.
 */
#include "exchange/FieldFormCommands.h"

#include <QApplication>

#include "exchange/FieldPointLayers.h"
#include "exchange/FieldWorkbook.h"
#include "exchange/FieldWorkbookSource.h"
#include "exchange/ReportImport.h"
#include "exchange/StandImport.h"
#include "exchange/TDDM_TestKizeoRest.h"
#include "map/FieldPointLayersMap.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "sheets/StandRecords.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "platform/WaitCursor.h"

namespace FieldFormCommands {

namespace {

// A blank or whitespace owner name stops the import before any workbook is asked for.
void importStands(TInfo_peup& sheet)
{
    TDataModule1* data = DataModule1;
    const QString nomProd = currentText(data->wwInf_prod, "NOM_PROD");
    if (nomProd.trimmed().isEmpty())
        return Messages::show(QStringLiteral("Vous devez sélectionner un propriétaire et un peuplement."));
    const QString idProp = currentText(data->wwInf_prop, "ID_PROP");
    // Stands are obtained without a prescription number, with kind "PEUP".
    const auto workbook = obtain(QString(), currentText(data->wwInf_prod, "NO_ACT"), nomProd, currentText(data->wwInf_prop, "LOT"),
                                 QStringLiteral("PEUP"));
    if (!workbook) return;
    // The wait cursor starts only once the workbook is chosen, so the dialogs inside obtain() keep
    // the normal cursor.
    const WaitCursor wait;
    StandImport::Context context{*data, idProp, writePoints};
    StandImport::Import_kizeo_peup(*workbook, context);
    // Only when the sheet has stand records are they told, through standChanged(), that the stand
    // changed.
    if (StandRecords* records = sheet.records()) records->standChanged();
}

void importReport(TInfo_exec&)
{
    TDataModule1* data = DataModule1;
    const QString nomProd = currentText(data->wwInf_prod, "NOM_PROD");
    if (nomProd.trimmed().isEmpty())
        return Messages::show(QStringLiteral("Vous devez sélectionner un propriétaire et un rapport d'exécution."));
    // The prescription number is read only from an existing, open Inf_rap; otherwise an empty
    // number goes to the download.
    const QString noPresc = data->Inf_rap && data->Inf_rap->active() ? data->Inf_rap->field("NO_PRESC").asString() : QString();
    const auto workbook = obtain(noPresc, currentText(data->wwInf_prod, "NO_ACT"), nomProd, currentText(data->wwInf_prop, "LOT"),
                                 QStringLiteral("EXEC"));
    if (!workbook) return;
    const WaitCursor wait;
    ReportImport::Context context{*data, writePoints};
    ReportImport::importReport(*workbook, context);
}

} // namespace

std::unique_ptr<FieldWorkbook::Workbook> obtain(const QString& noPresc, const QString& noAct, const QString& nomProd,
                                                const QString& lot, const QString& kind)
{
    FieldWorkbookSource::Hooks hooks;
    // Captures the arguments by reference; it is only called inside FieldWorkbookSource::obtain
    // below, while they are alive. With no download installed it explains, in French, to answer No
    // and pick a file, and answers false.
    hooks.download = [&] {
        if (!download) {
            Messages::show(QStringLiteral("Le téléchargement depuis le site Kizeo n'est pas disponible sur ce poste : "
                                          "répondez Non et choisissez le classeur sur votre ordinateur."));
            return false;
        }
        return download(noPresc, noAct, nomProd, lot, kind);
    };
    const QString path = FieldWorkbookSource::obtain(hooks);
    // An empty path returns null with no message of its own.
    if (path.isEmpty()) return nullptr;
    QString error;
    auto workbook = FieldWorkbook::Workbook::open(path, &error);
    // A workbook that cannot be opened shows the reader's error text and returns null.
    if (!workbook) Messages::show(error);
    return workbook;
}

// The points of an import on the main window's map, through the map's point-layer writer.
void drawPoints(const FieldPointRows::Layer& layer)
{
    // Without a main window or a map workspace the points are dropped silently.
    MapWorkspace* map = F_main ? F_main->mapWorkspace() : nullptr;
    if (!map) return;
    FieldPointLayersMap writer(*map, Paths::userFolder(),
                               map->mapEpsg() > 0 ? map->mapEpsg() : 32180 + Global_v::Zone_mtm.toInt());
    FieldPoints::Layer target{layer.name, {}};
    // Fields are copied as (name, width) pairs, and points as longitude, latitude and their
    // values, in the layer's order.
    for (const FieldPointRows::Field& f : layer.fields) target.fields << qMakePair(f.name, f.width);
    QVector<FieldPoints::Point> points;
    for (const FieldPointRows::Point& p : layer.points) points << FieldPoints::Point{p.longitude, p.latitude, p.values};
    writer.add(target, points);
}

void install()
{
    // Until this runs, the sheet hooks, download and writePoints are not assigned here.
    TInfo_peup::importStands = importStands;
    TInfo_exec::fieldFormImport = importReport;
    download = [](const QString& noPresc, const QString& noAct, const QString& nomProd, const QString& lot,
                  const QString& kind) {
        return TDDM_TestKizeoRest::download(QApplication::activeWindow(), noPresc, noAct, nomProd, lot, kind);
    };
    writePoints = drawPoints;
}

} // namespace FieldFormCommands
