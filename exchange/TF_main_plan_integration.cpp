// "Intégration du plan à la couche de peuplements" of the main window: the preconditions, then
// the integration with the workbook source, the assignment dialog and the map's layers.
#include <QApplication>
#include <QFileInfo>

#include <qgsvectorlayer.h>

#include "exchange/FieldFormCommands.h"
#include "exchange/FieldWorkbook.h"
#include "exchange/FieldWorkbookSource.h"
#include "exchange/PlanIntegration.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "map/ManagementPlan.h"
#include "map/PlanKeeping.h"
#include "map/TImportPlanGestSelPeup.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/StandRecords.h"
#include "sheets/TInfo_peup.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "platform/WaitCursor.h"

// Integrates the management plan into the stand layer. Checks come first; the run then uses the
// workbook source, the assignment dialog and the map's layers. After success, the map and the
// stand sheet are refreshed.
void TF_main::Plandegestion2Click()
{
    MapWorkspace* workspace = mapWorkspace();
    const auto layers = PlanIntegration::openingChecks(
        Info_peup && Info_peup->isVisible(), Global_v::Layer_paf, Global_v::Layer_peuplement,
        [workspace](const QString& name) { return workspace ? workspace->vectorLayer(name) : nullptr; });
    if (!layers) return;
    QgsVectorLayer* plan = layers->plan;
    QgsVectorLayer* stands = layers->stands;
    if (!DataModule1) return;

    TDataModule1& data = *DataModule1;
    // The lot taken is the current row of wwInf_prop.
    const QString idProp = currentText(data.wwInf_prop, "ID_PROP");
    PlanIntegration::Context context{data, idProp, plan, stands};
    context.lots = workspace ? workspace->vectorLayer(Global_v::Layer_lot) : nullptr;
    // Captures locals by reference, so it may only be called while this method runs, as happens
    // inside PlanIntegration::run below.
    context.obtainWorkbook = [&]() -> QString {
        // Read when the workbook is asked for, not when the lambda is made.
        const QString nomProd = currentText(data.wwInf_prod, "NOM_PROD");
        const QString noAct = currentText(data.wwInf_prod, "NO_ACT");
        const QString lot = currentText(data.wwInf_prop, "LOT");
        FieldWorkbookSource::Hooks hooks;
        hooks.download = [&] {
            // Without a download command the user is told to answer No and choose a file on the
            // computer.
            if (!FieldFormCommands::download) {
                Messages::show(QStringLiteral("Le téléchargement depuis le site Kizeo n'est pas disponible sur ce poste : "
                                              "répondez Non et choisissez le classeur sur votre ordinateur."));
                return false;
            }
            // An empty prescriber and the "PEUP" type are passed.
            return FieldFormCommands::download(QString(), noAct, nomProd, lot, QStringLiteral("PEUP"));
        };
        // The questions and choosers are the user's: no wait cursor over them.
        QApplication::restoreOverrideCursor();
        const QString path = FieldWorkbookSource::obtain(hooks);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return path;
    };
    // nullopt when the user cancels the assignment; otherwise the dialog's list.
    context.assign = [this](const QStringList& numbers) -> std::optional<QString> {
        TImportPlanGestSelPeup dialog(this);
        dialog.InitFormulaire(numbers);
        // The wait cursor is lifted while the user answers, then set again so the scoped
        // WaitCursor below still balances.
        QApplication::restoreOverrideCursor();
        const bool confirmed = dialog.exec() == QDialog::Accepted;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!confirmed) return std::nullopt;
        return dialog.GetListe();
    };
    context.writePoints = FieldFormCommands::writePoints;
    // Compares only the file part of the layer source, before any '|' options, by canonical path
    // so that two spellings of one file match.
    const bool planInProgress = QFileInfo(plan->source().section(QLatin1Char('|'), 0, 0)).canonicalFilePath()
                                == QFileInfo(ManagementPlan::planPath(Global_v::Path_projet)).canonicalFilePath();
    PlanIntegration::Result result = PlanIntegration::Result::Stopped;
    {
        const WaitCursor wait;
        result = PlanIntegration::run(context);
    }
    // Any other result leaves the map and the sheet as they are.
    if (result == PlanIntegration::Result::Done) {
        // The stand layer's files were rewritten: its shape numbers changed.
        if (MapTools* tools = mapTools()) tools->state.forgetLayer(stands->name());
        // The plan's work is in the stands now: replacing it loses nothing.
        if (planInProgress) PlanKeeping::noteKept(Global_v::Path_projet);
        workspace->refresh();
        // records() may be null, in which case the sheet is not told.
        if (StandRecords* records = Info_peup->records()) records->standChanged();
    }
}
