// The main window's commands of the lists menu and of the maintenance items that serve the
// printed lists: the works report dialog, the parcel history, the registration form and the emptying
// of the print work tables.
#include <QApplication>

#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "reports/PrintWorkTables.h"
#include "reports/TRap_enregist_p.h"
#include "reports/TF_rap_trav.h"
#include "reports/TRapports.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TSelect_mult.h"

namespace {

bool databaseOpen()
{
    if (DataModule1 && DataModule1->ADOConnection_kaldo().isOpen()) return true;
    Messages::show(QStringLiteral("La base de données principale n'est pas ouverte."));
    return false;
}

// The lot multiple-selection dialog in a mode; returns when it is closed, however it was closed.
void selectLots(QWidget* owner, const QString& mode)
{
    auto* dialog = new TSelect_mult(owner);
    Select_mult = dialog;
    dialog->InitSel_multiple(owner, mode);
}

// Runs work under the hourglass, showing the database's message when it fails.
template <typename Work>
bool busy(Work work)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        work();
    } catch (const DatasetError& e) {
        QApplication::restoreOverrideCursor();
        Messages::show(e.text);
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

// The works report dialog on a report kind; returns when the dialog is closed.
void worksReport(QWidget* owner, int kind)
{
    if (!databaseOpen()) return;
    auto* dialog = new TF_rap_trav(owner);
    F_rap_trav = dialog;
    dialog->InitRap_trav(owner, kind);
}

} // namespace

void TF_main::Suividestravaux1Click() { worksReport(this, 1); }
void TF_main::Suivicomparatif2Click() { worksReport(this, 12); }
void TF_main::Sommaireparnodeproducteur1Click() { worksReport(this, 2); }
void TF_main::Sommairepartechnicien2Click() { worksReport(this, 11); }
void TF_main::Compterenduparactivit2Click() { worksReport(this, 4); }
void TF_main::Dtailparfacture2Click() { worksReport(this, 5); }
void TF_main::Prvusauplandamnagement2Click() { worksReport(this, 9); }
void TF_main::Encours2Click() { worksReport(this, 6); }
void TF_main::Partypedeplant1Click() { worksReport(this, 7); }
void TF_main::Factursparcodedestock1Click() { worksReport(this, 8); }
void TF_main::Programmationdestravaux1Click() { worksReport(this, 0); }

// "Historique de parcelle": the history of the lots the user picks (none picked: no detail rows).
void TF_main::Historiquedeparcelle2Click()
{
    if (!databaseOpen()) return;
    selectLots(this, QStringLiteral("R"));
    Rapports = new TRapports(this);
    Rapports->InitRapports(this, QStringLiteral("HP1"), {}, {}, {}, {}, {}, {}, {}, false, {});
}

// "Formulaire d'enregistrement": the owners and lots picked; printed whether or not the user
// confirmed a selection (an empty selection prints an empty form).
void TF_main::Formulairedenregistrement1Click()
{
    if (!databaseOpen()) return;
    selectLots(this, QStringLiteral("S"));
    Rap_enregist_p = new TRap_enregist_p(this);
    Rap_enregist_p->InitFormulaire(this, QStringLiteral("E"));
}

// "Vider les tables temporaires pour impressions"
void TF_main::Viderlestablestemporairespourimpressions1Click()
{
    if (!databaseOpen()) return;
    if (busy([] { PrintWorkTables::emptyAll(DataModule1->ADOConnection_kaldo()); }))
        Messages::show(QStringLiteral("Opération terminée !"));
}
