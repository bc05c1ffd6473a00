// Edit mode (the map and the search tree locked while a sheet edits) and administrator mode.
#include <QAction>
#include <QLineEdit>
#include <QMenuBar>

#include "platform/Messages.h"
#include "shell/AdminPassword.h"
#include "shell/EditLockHints.h"
#include "shell/RecordsInEdit.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

void TF_main::ActiveModeEdition(bool Statut)
{
    // A vertex edit not yet written keeps its tool pressed: the tool bar shows what holds it.
    if (editModeOn_ == Statut) (mapEditPending() ? B_edit_node : B_zoom_in)->setChecked(true);
    editModeOn_ = !Statut;
    // Each command greyed says why in its hint.
    const auto follow = [Statut](auto* command) {
        if (Statut) EditLockHints::unlock(command);
        else EditLockHints::lock(command);
    };
    follow(B_select);
    follow(ToolButton18);
    if (F_recherche) {
        // The search boxes too: Enter in them searches as "Rechercher" does.
        for (const char* name : {"TreeView1", "Button1", "Button2", "Edit1", "Edit2", "Edit3"})
            if (auto* control = F_recherche->findChild<QWidget*>(QLatin1String(name))) follow(control);
    }
    lockMenus(!Statut);
}

void TF_main::followRecordEdits(const QList<Dataset*>& records)
{
    new RecordsInEdit(records, [this](bool editing) {
        if (inEditMode() != editing) ActiveModeEdition(!editing);
    }, this);
}

void TF_main::lockMenus(bool locked)
{
    if (!locked) {
        for (const QPointer<QAction>& action : std::as_const(lockedActions_))
            if (action) EditLockHints::unlock(action);
        lockedActions_.clear();
        return;
    }
    if (!lockedActions_.isEmpty()) return;
    // A window opened from the menus would take the docking area or the records from under the
    // record being edited; the field searches work on that record.
    static const QStringList kept{QStringLiteral("Rechercherunchampdelaprescription1"),
                                  QStringLiteral("Rechercherunchampdurapportdexcution1"),
                                  QStringLiteral("Rechercherunchampdelaprescription2"),
                                  QStringLiteral("Rechercherunchampdurapportdexcution2")};
    for (QAction* action : menuBar()->findChildren<QAction*>()) {
        if (action->menu() || action->isSeparator() || !action->isEnabled() || kept.contains(action->objectName())) continue;
        EditLockHints::lock(action);
        lockedActions_ << action;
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
    const bool wasOn = Global_v::Mode_administrateur;
    const QString typed = Edit3->text();
    const bool right = password.verify(typed);
    setAdministratorMode(right);
    // A fault, or a wrong password, is told once, not at every move of the focus; an emptied box
    // closes the mode without a word.
    if (!password.lastError().isEmpty() && password.lastError() != lastPasswordError_)
        Messages::show(password.lastError());
    else if (password.lastError().isEmpty() && !right && !typed.isEmpty() && typed != lastRefusedPassword_)
        Messages::show(wasOn ? QStringLiteral("Mot de passe incorrect : le mode administrateur est fermé.")
                             : QStringLiteral("Mot de passe incorrect : le mode administrateur n'est pas ouvert."));
    lastPasswordError_ = password.lastError();
    lastRefusedPassword_ = right ? QString() : typed;
}

void TF_main::Edit3Return()
{
    // Return asks again: a wrong password is told again.
    lastRefusedPassword_.clear();
    Edit3Exit();
}
