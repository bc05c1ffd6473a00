// The main window's commands of the lists menu and of the maintenance items that serve the
// printed lists: the list query builder, the works report dialog, the parcel history, the
// registration form and the emptying of the print work tables.
#include <QApplication>

#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/Questions.h"
#include "platform/ServerConnection.h"
#include "reports/PrintWorkTables.h"
#include "reports/TRap_enregist_p.h"
#include "reports/TF_rap_trav.h"
#include "reports/TF_requete.h"
#include "reports/TRapports.h"
#include "shell/ListCommands.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TSelect_mult.h"

namespace {

// Whether the main database can be read, opened again first if the server dropped it; says why not.
bool databaseOpen()
{
    QString why = QStringLiteral("La base de données principale n'est pas ouverte.");
    if (DataModule1 && ServerConnection::ready(DataModule1->ADOConnection_kaldo(), &why)) return true;
    Messages::show(why);
    return false;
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

ListCommands::Openers& openers() { return ListCommands::current(); }

} // namespace

namespace ListCommands {

Openers windows()
{
    Openers o;
    // The query builder on a list code; returns when the window is closed.
    o.queryBuilder = [](QWidget* owner, int list) {
        if (!databaseOpen()) return;
        auto* window = new TF_requete(owner);
        F_requete = window;
        window->InitRequete(owner, list);
    };
    // The works report dialog on a report kind; returns when the dialog is closed.
    o.worksReport = [](QWidget* owner, int kind) {
        if (!databaseOpen()) return;
        auto* dialog = new TF_rap_trav(owner);
        F_rap_trav = dialog;
        dialog->InitRap_trav(owner, kind);
    };
    // The lot multiple-selection dialog in a mode; returns when it is closed, however it was closed.
    o.selectLots = [](QWidget* owner, const QString& mode) {
        auto* dialog = new TSelect_mult(owner);
        Select_mult = dialog;
        dialog->InitSel_multiple(owner, mode);
    };
    o.catalogue = [](QWidget* owner, const QString& code) {
        Rapports = new TRapports(owner);
        Rapports->InitRapports(owner, code, {}, {}, {}, {}, {}, {}, {}, false, {});
    };
    o.registrationForm = [](QWidget* owner) {
        Rap_enregist_p = new TRap_enregist_p(owner);
        Rap_enregist_p->InitFormulaire(owner, QStringLiteral("E"));
    };
    return o;
}

Openers& current()
{
    static Openers openers = windows();
    return openers;
}

} // namespace ListCommands

// The list commands: the query builder on the list code of each item.
void TF_main::Gnrale4Click() { openers().queryBuilder(this, 11); }
void TF_main::Actions2Click() { openers().queryBuilder(this, 31); }
void TF_main::Abonnsaujournal2Click() { openers().queryBuilder(this, 13); }
void TF_main::Etiquettes1Click() { openers().queryBuilder(this, 15); }
// The three owner letters share list 14: the template or condition chosen then tells them apart.
void TF_main::Gnrale3Click() { openers().queryBuilder(this, 14); }
void TF_main::Convocation1Click() { openers().queryBuilder(this, 14); }
void TF_main::Dividendes2Click() { openers().queryBuilder(this, 14); }
void TF_main::Gnrales3Click() { openers().queryBuilder(this, 21); }
void TF_main::Convention2Click() { openers().queryBuilder(this, 22); }
void TF_main::Etiquettesdedossier2Click() { openers().queryBuilder(this, 24); }
void TF_main::Renouvellementdeconventions2Click() { openers().queryBuilder(this, 23); }
void TF_main::Listedespeuplements2Click() { openers().queryBuilder(this, 4); }
void TF_main::Gnrales4Click() { openers().queryBuilder(this, 61); }
void TF_main::Participationdupropritaire2Click() { openers().queryBuilder(this, 62); }
void TF_main::Listedesrapportsdexcution1Click() { openers().queryBuilder(this, 71); }
void TF_main::Travauxfacturs2Click() { openers().queryBuilder(this, 81); }


// The works reports and plant lists: the works report dialog on their kind.
void TF_main::Suividestravaux1Click() { openers().worksReport(this, 1); }
void TF_main::Suivicomparatif2Click() { openers().worksReport(this, 12); }
void TF_main::Sommaireparnodeproducteur1Click() { openers().worksReport(this, 2); }
void TF_main::Sommairepartechnicien2Click() { openers().worksReport(this, 11); }
void TF_main::Compterenduparactivit2Click() { openers().worksReport(this, 4); }
void TF_main::Dtailparfacture2Click() { openers().worksReport(this, 5); }
void TF_main::Prvusauplandamnagement2Click() { openers().worksReport(this, 9); }
void TF_main::Encours2Click() { openers().worksReport(this, 6); }
void TF_main::Partypedeplant1Click() { openers().worksReport(this, 7); }
void TF_main::Factursparcodedestock1Click() { openers().worksReport(this, 8); }
void TF_main::Programmationdestravaux1Click() { openers().worksReport(this, 0); }

// "Historique de parcelle": the history of the lots the user picks (none picked: no detail rows).
void TF_main::Historiquedeparcelle2Click()
{
    if (!databaseOpen()) return;
    openers().selectLots(this, QStringLiteral("R"));
    openers().catalogue(this, QStringLiteral("HP1"));
}

// "Formulaire d'enregistrement": the owners and lots picked; printed whether or not the user
// confirmed a selection (an empty selection prints an empty form).
void TF_main::Formulairedenregistrement1Click()
{
    if (!databaseOpen()) return;
    openers().selectLots(this, QStringLiteral("S"));
    openers().registrationForm(this);
}

// "Vider les tables temporaires pour impressions"
void TF_main::Viderlestablestemporairespourimpressions1Click()
{
    if (!databaseOpen()) return;
    if (!Questions::yes(Questions::Id::EmptyPrintTables)) return;
    if (busy([] { PrintWorkTables::emptyAll(DataModule1->ADOConnection_kaldo()); }))
        Messages::show(QStringLiteral("Opération terminée !"));
}
