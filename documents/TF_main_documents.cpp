// The main window's commands of the technical documents that print from windows of their own.
#include "documents/FieldVisitForms.h"
#include "documents/TPrint_vis.h"
#include "documents/TRap_ing_f.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

namespace {
QSqlDatabase mainDatabase() { return DataModule1 ? DataModule1->ADOConnection_kaldo() : QSqlDatabase(); }
} // namespace

void TF_main::Formulairedevisite1Click()
{
    TPrint_vis window({mainDatabase(), Global_v::Cle_session, Global_v::Path_geomatique, Global_v::Path_images},
                      Global_v::Mode_administrateur, this);
    Print_vis = &window;
    window.exec();
    Print_vis = nullptr;
}

void TF_main::Rapportdelingnieur1Click()
{
    TRap_ing_f window({mainDatabase(), Global_v::Cle_session, Global_v::Path_geomatique, Global_v::Mode_administrateur},
                      this);
    Rap_ing_f = &window;
    window.exec();
    Rap_ing_f = nullptr;
}

void TF_main::DeleteSessionWorkRows()
{
    const QSqlDatabase db = mainDatabase();
    if (!db.isOpen()) return;
    try {
        FieldVisitForms::clearSession(db, Global_v::Cle_session);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}
