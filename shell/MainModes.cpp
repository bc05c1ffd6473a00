// Edit mode (the map and the search tree locked while a sheet edits) and administrator mode.
#include <QAction>
#include <QLineEdit>

#include "platform/Messages.h"
#include "shell/AdminPassword.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

void TF_main::ActiveModeEdition(bool Statut)
{
    if (editModeOn_ == Statut) B_zoom_in->setChecked(true);
    editModeOn_ = !Statut;
    B_select->setEnabled(Statut);
    ToolButton18->setEnabled(Statut);
    if (F_recherche) {
        for (const char* name : {"TreeView1", "Button1", "Button2"})
            if (auto* control = F_recherche->findChild<QWidget*>(QLatin1String(name))) control->setEnabled(Statut);
    }
}

void TF_main::setAdministratorMode(bool on)
{
    Global_v::Mode_administrateur = on;
    QString caption = QStringLiteral("Kaldo Géomatique ") + Global_v::Version_courante;
    if (on) caption += QStringLiteral(" - Mode ADMINISTRATEUR");
    setWindowTitle(caption);
}

void TF_main::Edit3Exit()
{
    const QSqlDatabase db = DataModule1 ? DataModule1->ADOConnection_kaldo() : QSqlDatabase();
    AdminPassword password(db);
    setAdministratorMode(password.verify(Edit3->text()));
    // A fault is told once, not at every move of the focus.
    if (!password.lastError().isEmpty() && password.lastError() != lastPasswordError_)
        Messages::show(password.lastError());
    lastPasswordError_ = password.lastError();
}
