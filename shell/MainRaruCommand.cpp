// "Préparation des fichiers RARU": the owner information files of the current property, with the
// transfer window's picture download.
#include <QApplication>

#include "exchange/RaruPreparation.h"
#include "exchange/TForm_FTP.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

void TF_main::PrparationdesfichiersRARU1Click()
{
    if (Global_v::Cle_propriete.trimmed().isEmpty()) {
        Messages::show(QStringLiteral("Vous devez sélectionner une propriété dans l'arborescence"));
        return;
    }
    // The archive chosen here is not used yet: the document is the XML file of the RARU folder.
    if (askOpenFile(QStringLiteral("Sélectionner votre fichier ZIP RARU"), Paths::programFolder()).isEmpty()) return;
    TForm_FTP transfer(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const RaruPreparation::Outcome outcome = RaruPreparation::prepare(
        Global_v::Path_images, Global_v::Cle_propriete,
        [&transfer](const QString& url, const QString& file, QString* error) {
            return transfer.GetImageFromURL(url, file, error);
        });
    QApplication::restoreOverrideCursor();
    Messages::show(outcome.message);
}
