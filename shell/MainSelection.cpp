// The main window's commands that open the lot multiple-selection dialog.
#include "platform/Messages.h"
#include "platform/ServerConnection.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TSelect_mult.h"

namespace {

void openSelection(QWidget* owner, const QString& mode)
{
    QString why = QStringLiteral("La base de données principale n'est pas ouverte.");
    if (!DataModule1 || !ServerConnection::ready(DataModule1->ADOConnection_kaldo(), &why)) {
        Messages::show(why + QStringLiteral(" La sélection de propriétés n'est pas possible."));
        return;
    }
    auto* dialog = new TSelect_mult(owner);
    Select_mult = dialog;
    dialog->InitSel_multiple(owner, mode);
}

} // namespace

// Works in progress per lot.
void TF_main::Saisiedestravauxencours1Click() { openSelection(this, QStringLiteral("T")); }

// Lists menu: the selection, with its address and folder labels.
void TF_main::SlectionMultiple2Click() { openSelection(this, QStringLiteral("E")); }
