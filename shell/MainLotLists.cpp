// Main menu "Mise à jour de la table Liste_lot": the shared lot lists rebuilt from the lots.
#include <QApplication>

#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "reports/LotLists.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

void TF_main::Mise1Click()
{
    if (!DataModule1) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int listed = 0;
    try {
        listed = LotLists::rebuild(DataModule1->ADOConnection_kaldo());
        if (DataModule1->wwList_lot && DataModule1->wwList_lot->active()) DataModule1->wwList_lot->refresh();
    } catch (const DatasetError& e) {
        QApplication::restoreOverrideCursor();
        Messages::show(QStringLiteral("La table Liste_lot n'a pas été mise à jour : ") + e.text);
        return;
    }
    QApplication::restoreOverrideCursor();
    Messages::show(QStringLiteral("Table Liste_lot mise à jour : %1 propriété(s).").arg(listed));
}
