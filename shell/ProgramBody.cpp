/*
 * Creates the program's global windows and data module at start and deletes them at exit.
 * createStartupWindows builds the main window first and hands it the command-line arguments. It
 * then builds the data module; a failure of its wwc() is only shown as a message, and start goes
 * on. The main window then follows five of the module's record datasets, so the module must exist
 * before that call. The sheets come next, with their print and field-form commands wired as
 * lambdas over the globals, then the remaining windows. destroyStartupWindows deletes in reverse
 * creation order, except that the data module goes last, after the main window.
 */
#include "shell/ProgramBody.h"

#include <QApplication>

#include "billing/TDDM_DevisOperation.h"
#include "documents/SheetPrints.h"
#include "documents/TechnicalPrintJob.h"
#include "exchange/FieldFormCommands.h"
#include "exchange/FieldPrescriptionImport.h"
#include "exchange/TDDM_TestKizeoRest.h"
#include "exchange/TMAJListesKizeo.h"
#include "exchange/TUpdate_version.h"
#include "map/FieldPointLayersMap.h"
#include "map/MapWorkspace.h"
#include "map/TF_gestion_theme.h"
#include "map/TImportPlanGestSelPeup.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "reports/TRap_enregist_p.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "sheets/TValid_fonct.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"
#include "shell/TForm_sel.h"
#include "shell/TInfo_const.h"

bool createStartupWindows(const QStringList& arguments)
{
    F_main = new TF_main;
    F_main->FormCreate(arguments);
    DataModule1 = new TDataModule1;
    if (!DataModule1->wwc()) Messages::show(DataModule1->lastError());
    F_main->followRecordEdits({DataModule1->wwInf_prod, DataModule1->wwInf_prop, DataModule1->Inf_peup,
                               DataModule1->Inf_pres, DataModule1->Inf_rap});
    F_recherche = new TF_recherche;
    F_gestion_theme = new TF_gestion_theme;
    Info_prod = new TInfo_prod;
    Info_peup = new TInfo_peup;
    Info_pres = new TInfo_pres;
    Info_exec = new TInfo_exec;
    // The sheets' print commands run the print jobs (0 or no scale: the lot's own scale).
    Info_pres->printPrescription = [](int scale) {
        SheetPrints::printPrescription(Info_pres, scale > 0 ? scale : PrintScale::None, Info_pres->redrawMapImage());
        Info_pres->clearRedrawMapImage();
    };
    // "K": the prescription filled from a field form; its points go to the main window's map.
    Info_pres->importFieldForm = [] {
        // points stays null when the main window has no map workspace. Otherwise it uses the map's
        // EPSG when that is above 0, else 32180 plus the zone number: zone "8" gives 32188, and a
        // zone that is not a number gives 32180.
        std::shared_ptr<FieldPointLayersMap> points;
        if (MapWorkspace* map = F_main->mapWorkspace())
            points = std::make_shared<FieldPointLayersMap>(*map, Paths::userFolder(),
                                                           map->mapEpsg() > 0 ? map->mapEpsg() : 32180 + Global_v::Zone_mtm.toInt());
        FieldPrescriptionImport import(*DataModule1, points);
        import.busy = [](bool on) {
            if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
            else QApplication::restoreOverrideCursor();
        };
        import.run({}, [](const FieldPrescriptionImport::Context& c) {
            return TDDM_TestKizeoRest::download(Info_pres, c.noPresc, c.noAct, c.nomProd, c.lot, c.kind);
        });
    };
    TInfo_exec::printJob = [](TInfo_exec& sheet, std::optional<double> scale) {
        // An empty scale maps to PrintScale::None; a set one is truncated, so 2500.9 prints at
        // 2500.
        SheetPrints::printReport(&sheet, scale ? int(*scale) : PrintScale::None, sheet.redrawMapImage(),
                                 sheet.usePrescriptionImage());
        // The image choices are reset after each print, so they apply to that print only.
        sheet.clearImageChoices();
    };
    FieldFormCommands::install();
    Form_sel = new TForm_sel;
    Info_const = new TInfo_const;
    Rap_enregist_p = new TRap_enregist_p;
    Valid_fonct = new TValid_fonct;
    Update_version = new TUpdate_version;
    DDM_DevisOperation = new TDDM_DevisOperation;
    MAJListesKizeo = new TMAJListesKizeo;
    DDM_TestKizeoRest = new TDDM_TestKizeoRest;
    ImportPlanGestSelPeup = new TImportPlanGestSelPeup;
    return true;
}

// Nulls the global after deleting it, so no dangling pointer remains and a repeated teardown only
// deletes null.
template <typename T>
static void destroy(T*& window)
{
    delete window;
    window = nullptr;
}

void destroyStartupWindows()
{
    destroy(ImportPlanGestSelPeup);
    destroy(DDM_TestKizeoRest);
    destroy(MAJListesKizeo);
    destroy(DDM_DevisOperation);
    destroy(Update_version);
    destroy(Valid_fonct);
    destroy(Rap_enregist_p);
    destroy(Info_const);
    destroy(Form_sel);
    destroy(Info_exec);
    destroy(Info_pres);
    destroy(Info_peup);
    destroy(Info_prod);
    destroy(F_gestion_theme);
    destroy(F_recherche);
    destroy(F_main);
    destroy(DataModule1);
}
