/*
 * Reads files of the shared data root whole while noting a stamp of what was read (there or not,
 * size, time, SHA-256 of the bytes), and saves them without undoing another workstation's save. A
 * save has the writer fill a temporary file beside the target, then takes a lock file beside the
 * target. Under that lock it compares the file's current stamp with the one noted at reading, and
 * only when the content is unchanged renames the staged file over it and notes the new stamp back
 * into the caller's. Each failing or refused path removes the staged file first.
 */
#include "platform/SharedFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryFile>
#include <unistd.h>

#include "platform/ErrorText.h"
#include "platform/FilePermissions.h"
#include "platform/Formats.h"
#include "platform/Paths.h"

namespace SharedFile {
namespace {

// Longer than any check and rename take, even on a slow share: a lock older than this was left by
// a program that ended without removing it.
constexpr int StaleLockMilliseconds = 30000;

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Size comes from the bytes hashed rather than from the file info, so size and hash describe the
// same read.
Stamp stampOf(const QFileInfo& info, const QByteArray& bytes)
{
    Stamp s;
    s.exists = true;
    s.size = bytes.size();
    s.modified = info.lastModified();
    s.hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return s;
}

// Flush then fsync so the bytes reach the disk before the staged file is renamed over the target;
// the first failing step ends the chain and its reason goes to why.
bool writeBytes(const QString& staged, const QByteArray& bytes, QString* why)
{
    QFile file(staged);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()
        || ::fsync(file.handle()) != 0) {
        if (why) *why = fileErrorText(file);
        return false;
    }
    file.close();
    return true;
}

// Why the lock could not be had, in French.
QString lockRefusal(const QString& path, QLockFile& lock)
{
    // LockFailedError means another process holds the lock, so the refusal names its host and
    // process when the lock file can be read; any other error means the lock file could not be
    // made.
    if (lock.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, application;
        const QString holder = lock.getLockInfo(&pid, &host, &application)
                                   ? QStringLiteral(" (poste %1, processus %2)").arg(host).arg(pid)
                                   : QString();
        return QStringLiteral("Le fichier %1 est en cours d'enregistrement par un autre poste%2 : rien n'a été "
                              "enregistré ; réessayez dans un moment.")
            .arg(shown(path), holder);
    }
    return QStringLiteral("Le fichier %1 ne peut pas être enregistré : son dossier n'accepte pas le fichier de "
                          "verrou %2.")
        .arg(shown(path), shown(lockFile(path)));
}

} // namespace

// A folder, or a file that cannot be opened, counts as present with no hash, so it never matches a
// stamp holding a hash of bytes.
Stamp stamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) return {};
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        Stamp s;
        s.exists = true;
        s.size = info.size();
        s.modified = info.lastModified();
        return s;
    }
    return stampOf(info, file.readAll());
}

bool read(const QString& path, QByteArray* bytes, Stamp* stamp, QString* error)
{
    if (error) error->clear();
    const QFileInfo info(path);
    if (!info.exists()) {
        if (stamp) *stamp = {};
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The stamp still notes the file as present, so a later save compares against a present
        // file and not against an absent one.
        if (stamp) *stamp = SharedFile::stamp(path);
        if (error) *error = QStringLiteral("Le fichier %1 ne peut pas être lu : %2").arg(shown(path), fileErrorText(file));
        return false;
    }
    *bytes = file.readAll();
    if (stamp) *stamp = stampOf(info, *bytes);
    return true;
}

QString lockFile(const QString& path)
{
    const QFileInfo info(path);
    // Hidden name in the same folder: "plan.qgs" gives ".plan.qgs.verrou".
    return info.dir().filePath(QStringLiteral(".%1.verrou").arg(info.fileName()));
}

Outcome save(const QString& path, const Writer& writer, Stamp* read, QString* error)
{
    const QFileInfo info(path);
    // Made beside the file, so that the rename replaces it in one step (and the map project's
    // relative paths come out the same).
    QTemporaryFile temporary(info.dir().filePath(QStringLiteral(".%1.kaldo-XXXXXX").arg(info.fileName())));
    // Auto-removal is off so the staged file outlives close and this object until the rename; each
    // failure below removes it by hand.
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        if (error)
            *error = QStringLiteral("Le fichier %1 ne peut pas être enregistré : %2").arg(shown(path), fileErrorText(temporary));
        return Outcome::Failed;
    }
    const QString staged = temporary.fileName();
    temporary.close();
    QString why;
    if (!writer(staged, &why)) {
        QFile::remove(staged);
        if (error) *error = QStringLiteral("Le fichier %1 ne peut pas être enregistré : %2").arg(shown(path), why);
        return Outcome::Failed;
    }
    // The writer has already run, so the lock covers only the check and the rename; a lock older
    // than StaleLockMilliseconds is taken over, and QLockFile lets go when lock leaves scope at
    // any return.
    QLockFile lock(lockFile(path));
    lock.setStaleLockTime(StaleLockMilliseconds);
    if (!lock.tryLock(lockWaitMilliseconds)) {
        QFile::remove(staged);
        if (error) *error = lockRefusal(path, lock);
        return Outcome::Failed;
    }
    const Stamp now = stamp(path);
    // A null read counts as having seen the file absent, so such a save succeeds only while the
    // file still does not exist. Times are not compared: a file saved meanwhile with the same
    // bytes passes.
    const Stamp asRead = read ? *read : Stamp();
    if (!now.sameContent(asRead)) {
        QFile::remove(staged);
        if (error) *error = changedMessage(path, asRead, now);
        return Outcome::ChangedElsewhere;
    }
    if (!FilePermissions::replace(staged, path, &why)) {
        QFile::remove(staged);
        if (error) *error = why;
        return Outcome::Failed;
    }
    // The caller's stamp now notes the new file, so its next save checks against this one.
    if (read) *read = stamp(path);
    return Outcome::Saved;
}

Outcome save(const QString& path, const QByteArray& bytes, Stamp* read, QString* error)
{
    // bytes is captured by reference, which holds because save calls the writer before it returns.
    return save(path, [&bytes](const QString& staged, QString* why) { return writeBytes(staged, bytes, why); }, read,
                error);
}

QString changedMessage(const QString& path, const Stamp& read, const Stamp& now)
{
    const QString kept = QStringLiteral("vos modifications n'y ont pas été enregistrées, pour ne pas effacer celles de "
                                        "l'autre poste.");
    // Deletion is tested first, then creation, so the modification sentence is left for a file
    // present both times.
    if (!now.exists)
        return QStringLiteral("Le fichier %1 a été supprimé par un autre poste depuis que ce poste l'a lu : vos "
                              "modifications n'ont pas été enregistrées, pour ne pas le recréer à son insu.")
            .arg(shown(path));
    if (!read.exists)
        return QStringLiteral("Le fichier %1 a été créé par un autre poste (enregistré le %2) depuis que ce poste a "
                              "constaté son absence : %3")
            .arg(shown(path), Formats::messageDateTime(now.modified), kept);
    return QStringLiteral("Le fichier %1 a été modifié par un autre poste (enregistré le %2) depuis que ce poste l'a "
                          "lu : %3")
        .arg(shown(path), Formats::messageDateTime(now.modified), kept);
}

} // namespace SharedFile
