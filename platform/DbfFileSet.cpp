/*
 * Rewrites a folder's dBASE tables as one set, either all new or all old. add() opens and keeps
 * each table; commit() takes the folder's lock file, settles any staging folder left by a crash,
 * writes every new file into staging, and renames old files out and new files in. The
 * "echange_termine" marker separates a swap to complete from one to undo. Writes and renames go
 * through replaceable FileOps, so a failure can be provoked at any step.
 */
#include "platform/DbfFileSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include "platform/FilePermissions.h"
#include "platform/Formats.h"
#include "platform/Questions.h"
#include "platform/Paths.h"

namespace {

// These are the subfolders of the staging folder, plus the marker file whose presence means every
// rename of a swap succeeded.
const QString NewDir = QStringLiteral("nouveaux"), OldDir = QStringLiteral("anciens"),
              Complete = QStringLiteral("echange_termine");

// The suffix is lowercased, so "X.NTX" and "x.ntx" both count as indexes.
bool isIndexFile(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("ntx") || suffix == QLatin1String("mdx") || suffix == QLatin1String("cdx");
}

// The index files beside a table: same base name, an index suffix, any letter case.
QStringList indexesOf(const QString& folder, const QString& tableFile)
{
    // completeBaseName drops only the last suffix: "a.b.dbf" gives "a.b", matching "A.B.ntx".
    const QString base = QFileInfo(tableFile).completeBaseName();
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (isIndexFile(name) && QFileInfo(name).completeBaseName().compare(base, Qt::CaseInsensitive) == 0)
            out << name;
    return out;
}

} // namespace

DbfFileSet::DbfFileSet(const QString& folder) : folder_(Paths::native(folder)), ops_(realFileOps()) {}

QString DbfFileSet::stagingName() { return QStringLiteral("kaldo_transfert.tmp"); }
QString DbfFileSet::lockName() { return QStringLiteral("kaldo_transfert.lock"); }

DbfFileSet::FileOps DbfFileSet::realFileOps()
{
    FileOps ops;
    // QSaveFile writes to a temporary file and replaces path only on commit(), so a failed write
    // leaves no half-written file.
    ops.write = [](const QString& path, const QByteArray& bytes) {
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    };
    ops.rename = [](const QString& from, const QString& to) { return QFile::rename(from, to); };
    return ops;
}

// Answers false so that callers can write "return fail(...)".
bool DbfFileSet::fail(const QString& message)
{
    error_ = message;
    return false;
}

DbfTable* DbfFileSet::add(const QString& fileName)
{
    // Asking twice for the same file, in any letter case, returns the table already open instead
    // of opening it again.
    if (DbfTable* existing = table(fileName)) return existing;
    auto t = std::make_unique<DbfTable>();
    if (!t->open(Paths::join(folder_, fileName))) {
        fail(t->error());
        return nullptr;
    }
    tables_.push_back(std::move(t));
    return tables_.back().get();
}

DbfTable* DbfFileSet::table(const QString& fileName) const
{
    for (const auto& t : tables_)
        if (QFileInfo(t->path()).fileName().compare(fileName, Qt::CaseInsensitive) == 0) return t.get();
    return nullptr;
}

QString DbfFileSet::alterationNotice() const
{
    // Each distinct value once per file and field, with how many records carried it.
    struct Named {
        QString text;
        int times = 0;
    };
    QVector<Named> cut, replaced;
    int cutCount = 0, replacedCount = 0;
    // Each distinct text is counted once. Two records altered to the same text give one entry with
    // times 2, shown as "… (2 fois)".
    auto note = [](QVector<Named>& list, const QString& text) {
        for (Named& n : list)
            if (n.text == text) return void(++n.times);
        list.append({text, 1});
    };
    for (const auto& t : tables_) {
        const QString file = QFileInfo(t->path()).fileName();
        for (const DbfTable::Alteration& a : t->alterations()) {
            const QString text = QStringLiteral("%1 %2 « %3 » écrit « %4 »").arg(file, a.field, a.given, a.written);
            // An alteration that is both cut and replaced is counted in both lists.
            if (a.cut) {
                ++cutCount;
                note(cut, text);
            }
            if (a.replaced) {
                ++replacedCount;
                note(replaced, text);
            }
        }
    }
    // Shows the first 10 distinct texts. With 13, it lists 10 and then "et 3 autre(s)". The totals
    // above count records, not distinct texts.
    auto listed = [](const QVector<Named>& list) {
        const int shown = 10;
        QStringList parts;
        for (int i = 0; i < list.size() && i < shown; ++i)
            parts << (list[i].times > 1 ? QStringLiteral("%1 (%2 fois)").arg(list[i].text, QString::number(list[i].times))
                                        : list[i].text);
        if (list.size() > shown) parts << QStringLiteral("et %1 autre(s)").arg(list.size() - shown);
        return parts.join(QStringLiteral(" ; "));
    };
    QStringList out;
    if (cutCount > 0)
        out << QStringLiteral("%1 valeur(s) coupée(s) à la largeur de leur champ : %2.")
                   .arg(QString::number(cutCount), listed(cut));
    if (replacedCount > 0)
        out << QStringLiteral("%1 valeur(s) dont des caractères absents de Windows-1252 sont écrits « ? » : %2.")
                   .arg(QString::number(replacedCount), listed(replaced));
    return out.join(QLatin1Char('\n'));
}

// Puts every file of the staging folder's old files back in place of whatever the swap had put there.
bool DbfFileSet::undoSwap(const QString& oldDir)
{
    // Keeps going after a failure so that as many old files as possible return. A new file at the
    // target is removed first, because QFile::rename does not overwrite.
    bool ok = true;
    for (const QString& name : QDir(oldDir).entryList(QDir::Files)) {
        const QString target = QDir(folder_).filePath(name);
        if (QFile::exists(target) && !QFile::remove(target)) ok = false;
        if (!QFile::rename(QDir(oldDir).filePath(name), target)) ok = false;
    }
    return ok;
}

// The swap is complete: the old index files become <name>.old, the old tables go.
bool DbfFileSet::finishSwap(const QString& oldDir, QStringList* renamedIndexes)
{
    bool ok = true;
    // Only index files are moved out. The old tables stay in oldDir and disappear with the staging
    // folder.
    for (const QString& name : QDir(oldDir).entryList(QDir::Files)) {
        if (!isIndexFile(name)) continue;
        const QString target = QDir(folder_).filePath(name + QStringLiteral(".old"));
        // Removes an earlier .old file so that the rename can take its name.
        QFile::remove(target);
        if (QFile::rename(QDir(oldDir).filePath(name), target)) {
            if (renamedIndexes) renamedIndexes->append(target);
        } else {
            ok = false;
        }
    }
    return ok;
}

bool DbfFileSet::settleInterrupted(QStringList* renamedIndexes)
{
    QDir staging(QDir(folder_).filePath(stagingName()));
    if (!staging.exists()) return true;
    const QString oldDir = staging.filePath(OldDir);
    // The marker decides: written after the last rename, it means every new table is in place.
    const bool settled = QFile::exists(staging.filePath(Complete)) ? finishSwap(oldDir, renamedIndexes)
                                                                   : undoSwap(oldDir);
    // On failure the staging folder stays, so a later call can try again.
    if (!settled || !staging.removeRecursively())
        return fail(QStringLiteral("Le dossier %1 laissé par un transfert interrompu ne peut pas être rangé. "
                                   "Vérifiez les fichiers de %2 avant de recommencer.")
                        .arg(staging.path(), folder_));
    return true;
}

bool DbfFileSet::takeOldLock(QLockFile& lock)
{
    // Who holds the lock, and since when (the lock file is written when it is taken).
    qint64 pid = 0;
    QString host, application;
    lock.getLockInfo(&pid, &host, &application);
    const QString path = QDir(folder_).filePath(lockName());
    const QDateTime since = QFileInfo(path).lastModified();
    const QString holder = host.isEmpty() ? QStringLiteral("un poste inconnu") : QStringLiteral("le poste « %1 »").arg(host);
    const QString told = QStringLiteral("Un autre poste transfère déjà des fichiers dans le dossier %1 : %2, depuis le "
                                        "%3. Réessayez lorsqu'il aura terminé.")
                             .arg(folder_, holder, Formats::messageDateTime(since));
    // A lock with no readable time, or younger than OldLockMinutes, is refused without asking. At
    // 30 minutes old the caller is told to wait; at 90 the user is asked.
    if (!since.isValid() || since.secsTo(QDateTime::currentDateTime()) < OldLockMinutes * 60) return fail(told);
    // A transfer takes minutes: a lock this old was left by a workstation stopped part-way.
    if (!Questions::yes(Questions::Id::RemoveStaleTransferLock, {told})) return fail(told);
    // The lock file is removed, then taken at once without waiting.
    if (!lock.removeStaleLockFile() || !lock.tryLock(0))
        return fail(QStringLiteral("Le verrou %1 ne peut pas être supprimé : %2").arg(Paths::native(path), told));
    return true;
}

bool DbfFileSet::commit(const QDate& updated, QStringList* renamedIndexes)
{
    error_.clear();
    if (!QFileInfo(folder_).isDir())
        return fail(QStringLiteral("Le dossier %1 est introuvable.").arg(folder_));
    QLockFile lock(QDir(folder_).filePath(lockName()));
    // A stale time of 0 turns off QLockFile's own stale detection, so only takeOldLock decides.
    lock.setStaleLockTime(0); // a slow transfer on another workstation is not stale
    if (!lock.tryLock(0)) {
        // Any error other than "held by someone else" means the lock file cannot be created.
        if (lock.error() != QLockFile::LockFailedError)
            return fail(QStringLiteral("Le dossier %1 n'est pas accessible en écriture.").arg(folder_));
        if (!takeOldLock(lock)) return false;
    }
    // Settling before building a new staging folder keeps a crashed set apart from this one.
    if (!settleInterrupted(renamedIndexes)) return false;

    QDir staging(QDir(folder_).filePath(stagingName()));
    const QString newDir = staging.filePath(NewDir), oldDir = staging.filePath(OldDir);
    auto abandon = [&](const QString& message) {
        staging.removeRecursively();
        return fail(message);
    };
    // Every new file is written before anything is renamed, so a failure here leaves the folder
    // untouched.
    if (!QDir().mkpath(newDir) || !QDir().mkpath(oldDir))
        return abandon(QStringLiteral("Le dossier %1 n'est pas accessible en écriture.").arg(folder_));
    for (const auto& t : tables_) {
        const QString name = QFileInfo(t->path()).fileName();
        if (!ops_.write(QDir(newDir).filePath(name), t->fileBytes(updated)))
            return abandon(QStringLiteral("Le fichier %1 ne peut pas être écrit dans le dossier %2. "
                                          "Aucun fichier n'a été modifié.").arg(name, folder_));
    }

    // Each new table keeps the permissions of the table it replaces: the other workstations read them.
    for (const auto& t : tables_) {
        QString why;
        // Checked before the first rename, so refusing still changes nothing.
        if (!FilePermissions::matchTarget(QDir(newDir).filePath(QFileInfo(t->path()).fileName()), t->path(), &why))
            return abandon(why + QStringLiteral(" Aucun fichier n'a été modifié."));
    }

    // undoSwap removes each new table already moved in before putting the old one back.
    auto undo = [&](const QString& name) {
        undoSwap(oldDir);
        return abandon(QStringLiteral("Le fichier %1 ne peut pas être remplacé (est-il ouvert par un autre "
                                      "programme ?). Aucun fichier n'a été modifié.")
                           .arg(QDir(folder_).filePath(name)));
    };
    for (const auto& t : tables_) {
        const QString name = QFileInfo(t->path()).fileName();
        // Indexes move out before their table, so an old index never sits beside a new table.
        for (const QString& index : indexesOf(folder_, name))
            if (!ops_.rename(QDir(folder_).filePath(index), QDir(oldDir).filePath(index))) return undo(index);
        if (!ops_.rename(t->path(), QDir(oldDir).filePath(name))) return undo(name);
        if (!ops_.rename(QDir(newDir).filePath(name), t->path())) return undo(name);
    }
    // A crash before this write makes the next settleInterrupted undo the swap; a crash after it
    // makes it complete.
    if (!ops_.write(staging.filePath(Complete), QByteArray("1"))) return undo(stagingName() + "/" + Complete);
    finishSwap(oldDir, renamedIndexes);
    // Removing staging also deletes the old tables left in oldDir. The lock is released when the
    // QLockFile is destroyed.
    staging.removeRecursively();
    return true;
}
