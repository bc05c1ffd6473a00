// The main window's commands that open the lot multiple-selection dialog.
#include "platform/Messages.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TSelect_mult.h"

namespace {

void openSelection(QWidget* owner, const QString& mode)
{
    if (!DataModule1 || !DataModule1->ADOConnection_kaldo().isOpen()) {
        Messages::show(QStringLiteral("La base de données principale n'est pas ouverte : la sélection de propriétés "
                                      "n'est pas possible."));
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
