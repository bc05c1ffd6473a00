#include "platform/FileSetSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/FilePermissions.h"
#include "platform/Formats.h"
#include "platform/ProcessOwner.h"

namespace FileSetSwap {

std::function<void(const QString&)> beforeStep;
std::function<bool(const QString&)> beforeMove;

namespace {

const QString WritingPrefix = QStringLiteral(".kaldo-ecriture-");
const QString NewPrefix = QStringLiteral(".kaldo-nouveau-");
const QString OldPrefix = QStringLiteral(".kaldo-ancien-");
// The list of the set in a new folder: "+name" for a file it brings, "-name" for one it removes.
const QString ListName = QStringLiteral(".liste");

void step(const QString& what)
{
    if (beforeStep) beforeStep(what);
}

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// Replaces the target when it exists, in one step (QFile::rename would refuse).
bool move(const QString& from, const QString& to) { return std::rename(encoded(from), encoded(to)) == 0; }

// Puts a file or folder's content on disk, so that a power cut after the commit finds the files
// the list names.
void sync(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

QString at(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// ".kaldo-nouveau-Peuplements-Ab12Cd": the set's name and the random part shared by its folders.
QString setName(const QString& dirName, const QString& prefix) { return dirName.mid(prefix.size()).section('-', 0, -2); }
QString suffix(const QString& dirName) { return dirName.section('-', -1); }

// The set's key names the process that made it: "<host>_<process>_<machine>_<random>". Keys of
// older versions hold "<host>_<process>_<random>" or the random part alone: they name no machine.
QString ownerKeyPrefix()
{
    return ProcessOwner::hostTag() + QLatin1Char('_') + QString::number(ProcessOwner::process()) + QLatin1Char('_') +
           ProcessOwner::machineId() + QLatin1Char('_');
}

// The last change of a staging folder or of a file in it.
QDateTime lastTouched(const QString& path)
{
    QDateTime last = QFileInfo(path).lastModified();
    const QDir dir(path);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden))
        if (f.lastModified() > last) last = f.lastModified();
    return last;
}

// The keys of this process's swaps under way (a swap left by an exception of this process is not).
QSet<QString>& underWay()
{
    static QSet<QString> keys;
    return keys;
}
QMutex underWayLock;

struct UnderWay {
    explicit UnderWay(const QString& key) : key(key)
    {
        QMutexLocker locked(&underWayLock);
        underWay().insert(key);
    }
    ~UnderWay()
    {
        QMutexLocker locked(&underWayLock);
        underWay().remove(key);
    }
    QString key;
};

// Whether the next start may settle the set of this key: its program is gone (this machine, process
// ended), or nothing in its folders changed for longer than any swap takes (a program of another
// machine, whose process cannot be seen from here, or of a key that names no machine). A swap
// still under way elsewhere is left to its program.
bool mayBeSettled(const QDir& dir, const QString& key)
{
    const QStringList owner = key.split(QLatin1Char('_'));
    const bool named = owner.size() == 4;
    if (named && ProcessOwner::isThisMachine(owner.at(0), owner.at(2)) && owner.at(1).toLongLong() == ProcessOwner::process()) {
        QMutexLocker locked(&underWayLock);
        return !underWay().contains(key);
    }
    if (named && ProcessOwner::gone(owner.at(0), owner.at(2), owner.at(1).toLongLong())) return true;
    QDateTime last;
    for (const QString& prefix : {WritingPrefix, NewPrefix, OldPrefix})
        for (const QString& e : dir.entryList({prefix + QStringLiteral("*-") + key}, QDir::Dirs | QDir::Hidden)) {
            const QDateTime touched = lastTouched(dir.filePath(e));
            if (!last.isValid() || touched > last) last = touched;
        }
    return !last.isValid() || last.secsTo(QDateTime::currentDateTime()) > StaleAfterSeconds;
}

struct List {
    QStringList added, removed;
};

bool readList(const QString& newDir, List* list)
{
    QFile file(at(newDir, ListName));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) continue;
        const QString name = QString::fromUtf8(line.mid(1));
        if (name.isEmpty() || name.contains('/')) return false;
        if (line.startsWith('+')) list->added << name;
        else if (line.startsWith('-')) list->removed << name;
        else return false;
    }
    return !list->added.isEmpty() || !list->removed.isEmpty();
}

bool writeList(const QString& dir, const QStringList& targets, List* list)
{
    QByteArray bytes;
    for (const QString& t : targets) {
        const bool made = QFileInfo(at(dir, t)).isFile();
        (made ? list->added : list->removed) << t;
        bytes += (made ? '+' : '-') + t.toUtf8() + '\n';
    }
    QFile file(at(dir, ListName));
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    file.close();
    sync(at(dir, ListName));
    return written;
}

// Steps 4 and 5 of a new set whose old files may already be partly set aside: what the new
// folder still holds goes into place, old files the set removes go, the folders go.
void rollForward(const QString& folder, const QString& newDir, const QString& oldDir, const List& list)
{
    for (const QString& t : list.added)
        if (QFileInfo::exists(at(newDir, t))) {
            step(QStringLiteral("reprise : mise en place de %1").arg(t));
            move(at(newDir, t), at(folder, t));
        }
    for (const QString& t : list.removed)
        if (QFileInfo::exists(at(folder, t))) {
            step(QStringLiteral("reprise : suppression de %1").arg(t));
            QFile::remove(at(folder, t));
        }
    step(QStringLiteral("reprise : suppression du dossier ancien"));
    QDir(oldDir).removeRecursively();
    step(QStringLiteral("reprise : suppression du dossier nouveau"));
    QDir(newDir).removeRecursively();
}

QStringList recoverSets(const QString& folder, const QString& onlyName);

} // namespace

namespace {

QString safeSetName(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    return name;
}

} // namespace

QString interrupted(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const QString set = safeSetName(name);
    for (const QString& prefix : {NewPrefix, OldPrefix, WritingPrefix})
        for (const QString& e : dir.entryList({prefix + set + QStringLiteral("-*")}, QDir::Dirs | QDir::Hidden)) {
            if (setName(e, prefix) != set) continue;
            const QStringList owner = suffix(e).split(QLatin1Char('_'));
            const QString when = Formats::messageDateTime(lastTouched(dir.filePath(e)));
            const QString who = owner.size() >= 3 ? QStringLiteral("le poste %1 (programme %2)").arg(owner.at(0), owner.at(1))
                                                  : QStringLiteral("un autre programme");
            return QStringLiteral("le remplacement de ses fichiers commencé par %1 n'est pas terminé (dernière écriture "
                                  "le %2, dans le dossier %3) : il sera terminé au prochain démarrage du programme sur ce "
                                  "poste, ou par tout poste une heure après son interruption")
                .arg(who, when, e);
        }
    return {};
}

bool isStagingName(const QString& fileName) { return fileName.startsWith(QLatin1String(".kaldo-")); }

bool replace(const QString& folder, const QString& name, const QStringList& targets, const Writer& writer,
             QString* error, const Check& beforeCommit, const Check& stillOwned)
{
    const auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    const QString cannotWrite = QStringLiteral("Impossible d'écrire dans le répertoire %1").arg(QDir::toNativeSeparators(folder));
    if (!QDir().mkpath(folder)) return fail(cannotWrite);
    const QString safeName = safeSetName(name);
    // A swap of this set interrupted earlier is settled first: a stale new set must not come back
    // later over this one.
    recoverSets(folder, safeName);

    QTemporaryDir writing(at(folder, WritingPrefix + safeName + QLatin1Char('-') + ownerKeyPrefix() + QStringLiteral("XXXXXX")));
    if (!writing.isValid()) return fail(cannotWrite);
    writing.setAutoRemove(false);
    const QString writingDir = writing.path();
    const UnderWay marked(suffix(QFileInfo(writingDir).fileName()));
    QString why;
    if (!writer(writingDir, &why)) {
        QDir(writingDir).removeRecursively();
        return fail(why);
    }
    for (const QString& t : targets) {
        if (!QFileInfo::exists(at(writingDir, t))) continue;
        // Each new file keeps the permissions of the file it replaces (a staging folder's own are private).
        if (!FilePermissions::matchTarget(at(writingDir, t), at(folder, t), &why)) {
            QDir(writingDir).removeRecursively();
            return fail(why);
        }
        sync(at(writingDir, t));
    }
    List list;
    if (!writeList(writingDir, targets, &list)) {
        QDir(writingDir).removeRecursively();
        return fail(cannotWrite);
    }
    sync(writingDir);

    const QString key = suffix(QFileInfo(writingDir).fileName());
    const QString newDir = at(folder, NewPrefix + safeName + QLatin1Char('-') + key);
    const QString oldDir = at(folder, OldPrefix + safeName + QLatin1Char('-') + key);
    step(QStringLiteral("validation du nouvel ensemble"));
    if ((beforeCommit && !beforeCommit(&why)) || (stillOwned && !stillOwned(&why))) {
        QDir(writingDir).removeRecursively();
        return fail(why);
    }
    if (!move(writingDir, newDir)) {
        QDir(writingDir).removeRecursively();
        return fail(cannotWrite);
    }
    sync(folder);

    QStringList setAside, placed;
    const auto undo = [&](const QString& text) {
        bool whole = true;
        for (int i = placed.size() - 1; i >= 0; --i) whole = move(at(folder, placed[i]), at(newDir, placed[i])) && whole;
        for (const QString& t : setAside) whole = move(at(oldDir, t), at(folder, t)) && whole;
        if (!whole)
            return fail(text + QStringLiteral(" ; les fichiers d'avant sont dans %1 et les nouveaux dans %2")
                                   .arg(QDir::toNativeSeparators(oldDir), QDir::toNativeSeparators(newDir)));
        QFile::remove(at(newDir, ListName)); // the new set is no longer the one kept
        QDir(newDir).removeRecursively();
        QDir(oldDir).removeRecursively();
        return fail(text);
    };
    // A holder stopped past its lock's age may have lost its lock to another program, which may have
    // swapped its own set in since: each step first checks it is still this swap's to make.
    const auto owned = [&] { return !stillOwned || stillOwned(&why); };
    step(QStringLiteral("création du dossier ancien"));
    if (!owned()) return undo(why);
    if (!QDir().mkdir(oldDir)) return undo(cannotWrite);
    for (const QString& t : targets) {
        if (!QFileInfo::exists(at(folder, t))) continue;
        step(QStringLiteral("mise de côté de %1").arg(t));
        if (!owned()) return undo(why);
        if (!move(at(folder, t), at(oldDir, t)))
            return undo(QStringLiteral("Impossible de remplacer le fichier %1.").arg(QDir::toNativeSeparators(at(folder, t))));
        setAside << t;
    }
    for (const QString& t : list.added) {
        step(QStringLiteral("mise en place de %1").arg(t));
        if (!owned()) return undo(why);
        const QString target = at(folder, t);
        if ((beforeMove && !beforeMove(target)) || !move(at(newDir, t), target))
            return undo(QStringLiteral("Impossible de remplacer le fichier %1 ; les fichiers n'ont pas été modifiés.")
                            .arg(QDir::toNativeSeparators(target)));
        placed << t;
    }
    sync(folder);
    step(QStringLiteral("suppression du dossier ancien"));
    QDir(oldDir).removeRecursively();
    step(QStringLiteral("suppression du dossier nouveau"));
    QDir(newDir).removeRecursively();
    return true;
}

QStringList recover(const QString& folder) { return recoverSets(folder, QString()); }

QStringList recover(const QString& folder, const QString& name) { return recoverSets(folder, safeSetName(name)); }

namespace {

// onlyName: the sets of that name only (empty: every set of the folder).
QStringList recoverSets(const QString& folder, const QString& onlyName)
{
    const QDir dir(folder);
    QStringList entries =
        dir.entryList({QStringLiteral(".kaldo-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    if (!onlyName.isEmpty())
        entries = entries.filter(QRegularExpression(QStringLiteral("^\\.kaldo-(ecriture|nouveau|ancien)-%1-[^-]+$")
                                                        .arg(QRegularExpression::escape(onlyName))));
    if (entries.isEmpty()) return {};
    const QString where = QDir::toNativeSeparators(dir.absolutePath());
    QStringList lines;
    int leftovers = 0;
    // Another program's swap under way is not touched.
    QHash<QString, bool> settle;
    for (const QString& e : entries)
        if (!settle.contains(suffix(e))) settle.insert(suffix(e), mayBeSettled(dir, suffix(e)));
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const QString& e) { return !settle.value(suffix(e)); }),
                  entries.end());
    for (const QString& e : entries) {
        if (!e.startsWith(NewPrefix)) continue;
        const QString newDir = dir.filePath(e);
        const QString oldDir = dir.filePath(OldPrefix + e.mid(NewPrefix.size()));
        // Its program may have ended its swap since the folder was listed.
        if (!QFileInfo::exists(newDir)) continue;
        List list;
        if (!readList(newDir, &list)) { // not a committed set: the old one stands
            QDir(newDir).removeRecursively();
            ++leftovers;
            continue;
        }
        rollForward(folder, newDir, oldDir, list);
        lines << QStringLiteral("Le remplacement interrompu des fichiers « %1 » dans %2 a été terminé.")
                     .arg(setName(e, NewPrefix), where);
    }
    for (const QString& e : entries) {
        const QString path = dir.filePath(e);
        if (e.startsWith(WritingPrefix) && QFileInfo::exists(path)) {
            QDir(path).removeRecursively();
            ++leftovers;
        } else if (e.startsWith(OldPrefix) && QFileInfo::exists(path)) {
            // Old files without a new set: a swap undone half-way. What is missing goes back.
            int restored = 0;
            for (const QString& f : QDir(path).entryList(QDir::Files | QDir::Hidden))
                if (!QFileInfo::exists(dir.filePath(f)) && move(QDir(path).filePath(f), dir.filePath(f))) ++restored;
            QDir(path).removeRecursively();
            if (restored > 0)
                lines << QStringLiteral("Les fichiers « %1 » d'avant un remplacement interrompu ont été remis en place dans %2.")
                             .arg(setName(e, OldPrefix), where);
            else
                ++leftovers;
        }
    }
    if (leftovers > 0)
        lines << QStringLiteral("%1 dossier(s) temporaire(s) laissé(s) par une écriture interrompue ont été supprimés dans %2.")
                     .arg(leftovers)
                     .arg(where);
    return lines;
}

} // namespace

} // namespace FileSetSwap
