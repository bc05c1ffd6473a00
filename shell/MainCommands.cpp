// The small commands of the main window: field search, archive refresh, the agency items, and
// the menu items that only open another window.
#include <QAction>
#include <QMenu>

#include "exchange/FieldFormService.h"
#include "exchange/TMAJListesKizeo.h"
#include "exchange/TMaj_Sigga.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/ServerConnection.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_pres.h"
#include "shell/ArchiveRefresh.h"
#include "shell/FieldSearch.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TGest_trav.h"
#include "shell/TInfo_const.h"
#include "shell/TMod_list.h"

QString TF_main::notYetAvailableText() { return QStringLiteral("Cette fonction n'est pas encore disponible."); }

void TF_main::notYetAvailable() { Messages::show(notYetAvailableText()); }

// Clearing the menu first means a second call with a new list replaces the items rather than
// adding to them.
void TF_main::addAgencyMenuItems(const QStringList& captions)
{
    agencyMenu_->clear();
    for (const QString& caption : captions) {
        QAction* item = agencyMenu_->addAction(caption);
        // Each item captures its own caption by value and passes it to ExtractSHP_MRN when
        // triggered. The connection ends with this window.
        connect(item, &QAction::triggered, this, [this, caption] { ExtractSHP_MRN(caption); });
    }
}

void TF_main::fieldSearch(QWidget* sheet)
{
    QString answer;
    // If askText answers false (cancelled), the sheet is left as it is.
    if (!askText(QStringLiteral("Entrez le nom du champ"), QStringLiteral("Entrer"), answer)) return;
    // Editors painted by an earlier search stay yellow, since paintBoundEditors unpaints nothing.
    // The message comes only for a non-blank answer that matched no editor; a blank answer also
    // paints 0 but stays silent. For example, "no_lot" against an editor bound to "NO_LOT" paints
    // 0 and shows the message.
    if (FieldSearch::paintBoundEditors(sheet, answer) == 0 && !answer.trimmed().isEmpty())
        Messages::show(QStringLiteral("Aucune case de la fiche ne porte le nom de champ « %1 » (les majuscules "
                                      "comptent).").arg(answer.trimmed()));
}

void TF_main::Rechercherunchampdelaprescription1Click() { fieldSearch(Info_pres); }

void TF_main::Rechercherunchampdurapportdexcution1Click() { fieldSearch(Info_exec); }

void TF_main::Actualiserlesarchives1Click()
{
    // Without the data module, ready is given a default-constructed QSqlDatabase to judge.
    const QSqlDatabase db = DataModule1 ? DataModule1->ADOConnection_kaldo() : QSqlDatabase();
    // Shown as the reason if ready leaves it unchanged.
    QString why = QStringLiteral("La base de données principale n'est pas ouverte.");
    if (!ServerConnection::ready(db, &why)) {
        Messages::show(why + QStringLiteral(" Les archives ne peuvent pas être actualisées."));
        return;
    }
    // The table changes under the dataset that lists it: it is left closed, as after the refresh.
    Dataset* archive = DataModule1->dataset(QStringLiteral("wwArchive"));
    if (archive) archive->close();
    // Runs on the main connection with the data root folder; only a non-empty result message is
    // shown.
    const ArchiveRefresh::Result result = ArchiveRefresh::run(db, Global_v::Path_geomatique);
    if (!result.message.isEmpty()) Messages::show(result.message);
}

// The reference-data windows: a new one for each command, shown modally, gone once closed.
void TF_main::Gestiondesconstantes1Click()
{
    TInfo_const window(this);
    window.exec();
}

void TF_main::Gestiondesfentresdechoix1Click()
{
    TMod_list window(this);
    // Mod_list points at the window only while exec runs, and is null again before the window is
    // destroyed at the end of the method.
    Mod_list = &window;
    window.exec();
    Mod_list = nullptr;
}

static void openWorksDictionary(TF_main* owner, const QString& mode)
{
    TGest_trav window(owner);
    // Gest_trav is set only while InitGest_trav runs. "T" opens the works dictionary and "P" the
    // standard prescriptions, as the two commands below pass.
    Gest_trav = &window;
    window.InitGest_trav(owner, mode);
    Gest_trav = nullptr;
}

void TF_main::Gestiondudictionnairedestravaux1Click() { openWorksDictionary(this, QStringLiteral("T")); }
void TF_main::Gestiondesprescriptionstype1Click() { openWorksDictionary(this, QStringLiteral("P")); }

void TF_main::MettrejourleslistesdechoixKizeo1Click()
{
    // Without an account key nothing is opened; the service's message is shown instead.
    if (Global_v::Kizeo_api_key.isEmpty()) {
        Messages::show(FieldFormService::noAccountKeyMessage());
        return;
    }
    auto* window = new TMAJListesKizeo(this, TMAJListesKizeo::defaultJob());
    // Deleted when closed, so nothing has to free it after exec returns.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->exec();
}

void TF_main::MaintenanceSIGGA1Click()
{
    Maj_Sigga = new TMaj_Sigga(this);
    // The window exists only for its modal run and is deleted once exec returns.
    Maj_Sigga->exec();
    delete Maj_Sigga;
}

// Hidden items of work that never went beyond a sketch.
void TF_main::Crationdunplandesondagesystmatique1Click() { Messages::show(QStringLiteral("En développement")); }
void TF_main::Crationdunvirescontinue1Click() { Messages::show(QStringLiteral("En développement")); }
void TF_main::Calculdedimensiondeponceau1Click() { Messages::show(QStringLiteral("En développement")); }
