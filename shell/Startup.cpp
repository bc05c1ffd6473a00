#include "shell/Startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "platform/ErrorText.h"
#include "platform/FtpClient.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "reports/ReportTemplates.h"
#include "shell/Global_v.h"

namespace Startup {

bool readPathFile(const QString& file, QString* error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Impossible d'ouvrir le fichier %1 : %2").arg(file, fileErrorText(f));
        return false;
    }
    QTextStream in(&f);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString header = in.readLine();
        // A blank line between two pairs is no header: taken as one, it would put every pair after
        // it out of step (the key below it silently unread).
        if (header.trimmed().isEmpty()) continue;
        const QString value = in.atEnd() ? QString() : in.readLine();
        if (header == "[PATH TOLMIRA]") Global_v::Path_tolmira = value;
        else if (header == "[PATH TALVEN]") Global_v::Path_talven = value;
        else if (header == "[PATH KALDO GEOMATIQUE]") Global_v::Path_geomatique = value;
        else if (header == "[KIZEO API KEY]") Global_v::Kizeo_api_key = value;
        else if (header == "[CODE GROUPEMENT]") Global_v::Code_groupement = value;
    }
    if (Global_v::Path_rapports.isEmpty()) Global_v::Path_rapports = Global_v::Path_geomatique;
    if (Global_v::Path_images.isEmpty()) Global_v::Path_images = Global_v::Path_geomatique;
    return true;
}

void readCommandLine(const QStringList& arguments, const QString& programFolder)
{
    const QString first = arguments.value(0);
    Global_v::Compacter_bd = first == "COMPACT";
    QString folder = (first.isEmpty() || Global_v::Compacter_bd) ? programFolder : first;
    if (!folder.endsWith('/') && !folder.endsWith('\\')) folder += '/';
    Global_v::Path_projet = folder;
}

void createWorkingFolders()
{
    const QString root = Paths::native(Global_v::Path_geomatique);
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        Global_v::Documents_present = false;
        return;
    }
    for (const char* name : {"Garmin", "Paf_temp", "Documents"})
        if (Paths::findExisting(Paths::join(root, name)).isEmpty()) QDir(root).mkdir(name);
    // The data root receives the shipped templates it lacks, and those still as an earlier version
    // shipped them become the current ones; the agency's own are kept and named once.
    QString templatesError;
    if (ReportTemplates::installDefaults(root, &templatesError) < 0) Messages::show(templatesError);
    const ReportTemplates::Upgrade upgrade = ReportTemplates::upgrade(root);
    for (const QString& path : upgrade.replaced) Messages::log(QStringLiteral("Formulaire mis à jour : %1").arg(path));
    if (!upgrade.error.isEmpty()) Messages::show(upgrade.error);
    if (!upgrade.message().isEmpty()) Messages::show(upgrade.message());
    Global_v::Documents_present = QFileInfo(Paths::findExisting(Paths::join(root, "Documents"))).isDir();
}

QString runningVersion()
{
    return QStringLiteral("%1.%2.%3.%4").arg(KALDO_VERSION_MAJOR).arg(KALDO_VERSION_MINOR)
        .arg(KALDO_VERSION_PATCH).arg(KALDO_VERSION_TWEAK);
}

QString checkForUpdate(const QString& workingFolder, const VersionFetcher& fetch)
{
    QString fetchError;
    const QDir dir(workingFolder);
    Global_v::Version_courante = runningVersion();
    Global_v::Maj_disponible = false;
    // No update server, no offer: a version file left by an earlier start says nothing of one.
    if (!fetch) return {};
    const bool marker = QFileInfo::exists(dir.filePath(NoUpdateMarker));
    if (!marker && fetch && !fetch(dir.filePath(VersionFileName), &fetchError)) {
        fetchError = fetchError.isEmpty() ? QStringLiteral("Échec de la vérification de mise à jour")
                                          : QStringLiteral("Vérification des mises à jour impossible : %1").arg(fetchError);
        // A version file left by an earlier start says nothing of the server today.
        QFile::remove(dir.filePath(VersionFileName));
    }
    Global_v::Maj_disponible = false;
    QFile versionFile(dir.filePath(VersionFileName));
    if (versionFile.open(QIODevice::ReadOnly)) {
        QTextStream in(&versionFile);
        in.readLine();
        Global_v::Version_publiee = in.readLine().trimmed();
        Global_v::Maj_disponible = Global_v::Version_publiee != Global_v::Version_courante;
    }
    if (marker) Global_v::Maj_disponible = false;
    return fetchError;
}

VersionFetcher serverVersionFetcher()
{
    // An installation without an update server has nothing to check.
    if (FtpClient::updateServer().host.isEmpty()) return {};
    return [](const QString& localFile, QString* error) {
        FtpClient client(FtpClient::updateServer());
        return client.download(VersionFileName, localFile, error);
    };
}

void deleteOldProgramFile(const QString& programFile)
{
    QFile::remove(programFile + QStringLiteral("_old"));
}

} // namespace Startup
