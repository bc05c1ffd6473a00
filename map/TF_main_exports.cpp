// The yearly export commands of the main window ("Utilitaires" > "Conversion"): the year asked,
// the export run without the screen's help (YearlyExports), the written file put on the map and
// the outcome told.
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProgressDialog>

#include "map/MapStyles.h"
#include "map/MapWorkspace.h"
#include "map/YearlyExports.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

namespace {

enum class Export { WorksFirst, PlanFirst, WorksSecond, PlanSecond, Ministry };

// The reference year, four digits; empty when the user cancels or types something else (told).
QString askYear(TF_main* window)
{
    QString text = YearPrompt::defaultYear(QDate::currentDate());
    if (!window->askText(YearPrompt::Title, YearPrompt::Prompt, text)) return {};
    QString error;
    if (!YearPrompt::check(text, &error)) {
        Messages::show(error);
        return {};
    }
    return text.trimmed();
}

void runExport(TF_main* window, Export kind, const QString& agencyCaption = {})
{
    MapWorkspace* workspace = window->mapWorkspace();
    if (!workspace || !DataModule1) return;
    const QString year = askYear(window);
    if (year.isEmpty()) return;

    QProgressDialog progress(QStringLiteral("Exportation en cours…"), QString(), 0, 0, window);
    progress.setWindowTitle(YearPrompt::Title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    YearlyExports::Context context;
    context.db = DataModule1->wwInf_prop->database();
    context.folder = Paths::userFolder();
    context.works = workspace->vectorLayer(Global_v::Layer_travaux);
    context.stands = workspace->vectorLayer(Global_v::Layer_peuplement);
    context.epsg = window->mapSettings.epsg();
    context.progress = [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
    };
    context.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    YearlyExports exports(context);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    YearlyExports::Outcome outcome;
    switch (kind) {
    case Export::WorksFirst: outcome = exports.worksFirstAgency(year); break;
    case Export::PlanFirst: outcome = exports.planFirstAgency(year); break;
    case Export::WorksSecond: outcome = exports.worksSecondAgency(year); break;
    case Export::PlanSecond: outcome = exports.planSecondAgency(year); break;
    case Export::Ministry: outcome = exports.ministry(year, agencyCaption); break;
    }
    progress.reset();
    // A refused ministry export takes the earlier one of the same year off the map as well.
    if (outcome.refused && !outcome.layerName.isEmpty()) workspace->removeLayer(outcome.layerName);
    if (outcome.written) {
        // The new file replaces a layer of the same name on the map.
        workspace->removeLayer(outcome.layerName);
        if (window->AjoutTheme(QFileInfo(outcome.path).absolutePath(), outcome.layerName))
            MapStyles::apply(workspace->vectorLayer(outcome.layerName), MapStyles::exportPolygons());
    }
    QApplication::restoreOverrideCursor();
    Messages::show(outcome.message);
}

} // namespace

void TF_main::Crationdelacoucheannuelledestravauxpourlagence1Click() { runExport(this, Export::WorksFirst); }
void TF_main::Crationdelacouchedespafpourlagence1Click() { runExport(this, Export::PlanFirst); }
void TF_main::Agencegaspesie1Click() { runExport(this, Export::WorksSecond); }
void TF_main::Agencegaspesiepaf1Click() { runExport(this, Export::PlanSecond); }
void TF_main::ExtractSHP_MRN(const QString& agencyCaption) { runExport(this, Export::Ministry, agencyCaption); }
