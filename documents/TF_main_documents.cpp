// The main window's commands of the technical documents that print from windows of their own.
#include <QDebug>

#include "documents/FieldVisitForms.h"
#include "documents/TPrint_pres.h"
#include "documents/TPrint_rap_tech.h"
#include "documents/TPrint_vis.h"
#include "documents/TRap_ing_f.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/ServerConnection.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TSelect_mult.h"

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
    // The owners and lots of the report are chosen first; the window reads this run's selection.
    if (mainDatabase().isOpen()) {
        auto* selection = new TSelect_mult(this);
        Select_mult = selection;
        selection->InitSel_multiple(this, QStringLiteral("R"));
    }
    TRap_ing_f window({mainDatabase(), Global_v::Cle_session, Global_v::Path_geomatique, Global_v::Mode_administrateur},
                      this);
    Rap_ing_f = &window;
    window.exec();
    Rap_ing_f = nullptr;
}

void TF_main::Plandegestion1Click()
{
    // The owners and properties of the plan are chosen first; the window opens whatever the user
    // did there and prints this run's selection.
    if (mainDatabase().isOpen()) {
        auto* selection = new TSelect_mult(this);
        Select_mult = selection;
        selection->InitSel_multiple(this, QStringLiteral("P"));
    }
    TPrint_rap_tech window({mainDatabase(), Global_v::Cle_session, Global_v::Path_geomatique}, this);
    Print_rap_tech = &window;
    window.exec();
    Print_rap_tech = nullptr;
}

void TF_main::PrescriptionsRapportsdexcution1Click()
{
    // The window lists into the data module's list queries; each opening starts from a new window.
    if (!DataModule1) return;
    TPrint_pres window({mainDatabase(), DataModule1->Sql_pres, DataModule1->Sql_rap}, this);
    Print_pres = &window;
    window.exec();
    Print_pres = nullptr;
}

void TF_main::DeleteSessionWorkRows()
{
    const QSqlDatabase db = mainDatabase();
    if (!db.isOpen()) return;
    // A server connection dropped meanwhile (the server restarted) is opened again first; a server
    // that does not answer keeps this session's rows, which are only its own: no message box then,
    // only a line in the log.
    QString why;
    if (!ServerConnection::ready(db, &why)) {
        qWarning().noquote() << why;
        return;
    }
    try {
        FieldVisitForms::clearSession(db, Global_v::Cle_session);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}
