/*
 * Updates the running program in one pass that refuses at the first failed check. ofThisProgram
 * gathers the program path, the current folder, the configured public key and the running version,
 * and serverFetcher supplies the downloads. run then checks the folder, downloads, verifies,
 * unpacks and compares versions, returning an Outcome with a French message at the first failure.
 * Nothing is renamed until all of these have passed. swap keeps the running file under the "_old"
 * name before renaming the staged file over it, and deletes that copy again if the rename does not
 * happen.
 */
#include "exchange/UpdateInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "exchange/UpdatePackage.h"
#include "platform/ErrorText.h"
#include "platform/FtpClient.h"
#include "platform/Settings.h"
#include "shell/Global_v.h"

UpdateInstaller::Setup UpdateInstaller::ofThisProgram()
{
    Setup s;
    s.programFile = QCoreApplication::applicationFilePath();
    s.workingFolder = QDir::currentPath();
    s.publicKeyFile = Settings::value(Settings::UpdatePublicKey).toString();
    s.runningVersion = Global_v::Version_courante;
    return s;
}

UpdateInstaller::Fetcher UpdateInstaller::serverFetcher()
{
    // A fresh FtpClient is built for each file. Only a failure the client classes as Missing
    // becomes Fetched::Missing; any other failed download counts as a network failure, which run
    // reports as no connection.
    return [](const QString& remoteName, const QString& localFile) {
        FtpClient client(FtpClient::updateServer());
        if (client.download(remoteName, localFile, nullptr)) return Fetched::Ok;
        return client.lastFailure().kind == Transfer::Failure::Missing ? Fetched::Missing : Fetched::NetworkFailure;
    };
}

// "/opt/app/prog" gives "/opt/app/prog_old": the copy stays in the program's folder and file
// system, which is what lets swap hard-link it.
QString UpdateInstaller::oldProgramFile(const QString& programFile) { return programFile + QStringLiteral("_old"); }

QString UpdateInstaller::readOnlyMessage()
{
    return QStringLiteral("Le programme est installé en lecture seule : sa mise à jour doit être faite par "
                          "l'administrateur avec le gestionnaire de paquets du système.");
}

QString UpdateInstaller::installedMessage()
{
    return QStringLiteral("La mise à jour est installée. Le programme va se fermer.");
}

QString UpdateInstaller::networkMessage() { return QStringLiteral("Pas de connection internet"); }

UpdateInstaller::Result UpdateInstaller::run()
{
    auto refuse = [](const QString& why) {
        return Result{Outcome::Refused, why + QStringLiteral("\nLa mise à jour n'est pas installée.")};
    };
    const QFileInfo program(setup_.programFile);
    const QString folder = program.absolutePath();
    // The folder is tested rather than the file, because rename needs write permission on the
    // directory. A program file that does not exist is also reported as read-only.
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0 || !program.exists())
        return {Outcome::ReadOnly, readOnlyMessage()};
    // Checked before any download, so a missing setting costs no transfer.
    if (setup_.publicKeyFile.isEmpty())
        return refuse(QStringLiteral("La clé publique des mises à jour n'est pas configurée (MiseAJour/ClePublique)."));

    const QDir work(setup_.workingFolder);
    const QString package = work.filePath(PackageName);
    const QString signature = work.filePath(SignatureName);
    // A signature left by an earlier attempt must not vouch for a fresh package.
    QFile::remove(signature);
    // The package is fetched first; when it is missing, the signature is never requested. A null
    // fetch_ behaves as a network failure.
    for (const auto& [remote, local] : {std::pair{PackageName, package}, std::pair{SignatureName, signature}}) {
        const Fetched fetched = fetch_ ? fetch_(remote, local) : Fetched::NetworkFailure;
        if (fetched == Fetched::NetworkFailure) return {Outcome::NetworkFailure, networkMessage()};
        if (fetched == Fetched::Missing)
            return refuse(remote == SignatureName ? QStringLiteral("La mise à jour n'est pas signée.")
                                                  : QStringLiteral("Le paquet de mise à jour est absent du serveur."));
    }
    QString error;
    // The whole downloaded file is verified before unpack ever opens it as an archive.
    if (!UpdatePackage::verifySignature(package, signature, setup_.publicKeyFile, &error)) return refuse(error);

    // The staging folder sits beside the program, on its file system, so that the final rename
    // is atomic; it is removed whatever happens.
    QTemporaryDir staging(QDir(folder).filePath(QStringLiteral(".maj-XXXXXX")));
    // Failure to create the staging folder is reported as Failed rather than Refused, because the
    // package itself was acceptable.
    if (!staging.isValid())
        return {Outcome::Failed, QStringLiteral("Impossible de préparer la mise à jour dans %1.").arg(folder)};
    if (!UpdatePackage::unpack(package, staging.path(), &error)) return refuse(error);

    // versionOf answers empty for an unreadable file, and compareVersions then reports it as
    // invalid.
    const QString offered = UpdatePackage::versionOf(QDir(staging.path()).filePath(UpdatePackage::VersionEntry));
    bool valid = false;
    const int order = UpdatePackage::compareVersions(offered, setup_.runningVersion, &valid);
    if (!valid)
        return refuse(QStringLiteral("La version du paquet de mise à jour est illisible (« %1 »).").arg(offered));
    // An equal version is refused as well as an older one: package "2.1.0" against running "2.1"
    // compares equal, since missing parts count as 0.
    if (order <= 0)
        return refuse(QStringLiteral("La version du paquet (%1) n'est pas plus récente que la version actuelle (%2).")
                          .arg(offered, setup_.runningVersion));

    // swap's reason is wrapped so the user also learns that the current program is kept.
    if (!swap(QDir(staging.path()).filePath(UpdatePackage::ProgramEntry), &error))
        return {Outcome::Failed, QStringLiteral("La mise à jour n'a pas pu remplacer le programme : %1\n"
                                                "Le programme actuel est conservé.").arg(error)};
    return {Outcome::Installed, installedMessage()};
}

// Expects stagedProgram in the staging folder beside the program. Its permissions are set first
// (rwxr-xr-x), so a staged file that cannot be made executable stops the update before anything is
// moved.
bool UpdateInstaller::swap(const QString& stagedProgram, QString* error)
{
    const QString program = setup_.programFile;
    const QString old = oldProgramFile(program);
    QFile staged(stagedProgram);
    if (!staged.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)) {
        *error = fileErrorText(staged);
        return false;
    }
    // A leftover from an update whose program was never restarted.
    QFile::remove(old);
    // A hard link keeps the old program under a second name without copying its bytes. When the
    // file system refuses the link, a copy is made instead, and a partial copy is removed.
    if (::link(QFile::encodeName(program).constData(), QFile::encodeName(old).constData()) != 0
        && !QFile::copy(program, old)) {
        QFile::remove(old);
        *error = QStringLiteral("impossible de conserver %1").arg(old);
        return false;
    }
    // beforeSwap, when set, runs once the old copy exists, so answering false exercises the path
    // that removes the copy and leaves the program as it was.
    const bool allowed = !beforeSwap || beforeSwap();
    if (!allowed || ::rename(QFile::encodeName(stagedProgram).constData(), QFile::encodeName(program).constData()) != 0) {
        // strerror(errno) is read before QFile::remove, which could change errno.
        const QString reason = allowed ? QString::fromLocal8Bit(strerror(errno)) : QStringLiteral("étape interrompue");
        QFile::remove(old);
        *error = QStringLiteral("%1 (%2)").arg(reason, program);
        return false;
    }
    return true;
}
