#include "platform/ShareLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/Formats.h"
#include "platform/ProcessOwner.h"

namespace ShareLock {

namespace {

// One thread opens the connections: the user interface's.
QHash<QString, QString>& lockOfConnection()
{
    static QHash<QString, QString> locks;
    return locks;
}
QHash<QString, int>& connectionsOfLock()
{
    static QHash<QString, int> counts;
    return counts;
}

QString userName()
{
    if (const passwd* pw = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString& hostOverride()
{
    static QString name;
    return name;
}

QString hostName() { return hostOverride().isEmpty() ? QSysInfo::machineHostName() : hostOverride(); }

// A host played by a test is a machine of its own.
QString machine()
{
    return hostOverride().isEmpty() ? ProcessOwner::machineId() : ProcessOwner::machineId() + QLatin1Char('/') + hostOverride();
}

Holder self()
{
    return {hostName(), machine(), userName(), QCoreApplication::applicationPid(), QDateTime::currentDateTime()};
}

QByteArray text(const Holder& h)
{
    return QStringLiteral("hote=%1\nmachine=%2\nutilisateur=%3\nprocessus=%4\ndepuis=%5\n")
        .arg(h.host, h.machine, h.user)
        .arg(h.process)
        .arg(h.since.toString(Qt::ISODate))
        .toUtf8();
}

// The holder these bytes name; complete is false while they lack a line (a lock being written).
Holder parse(const QByteArray& bytes, bool* complete)
{
    Holder h;
    int lines = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        const QString l = QString::fromUtf8(line).trimmed();
        const QString value = l.section(QLatin1Char('='), 1);
        if (l.startsWith(QLatin1String("hote="))) h.host = value, lines |= 1;
        else if (l.startsWith(QLatin1String("machine="))) h.machine = value;
        else if (l.startsWith(QLatin1String("utilisateur="))) h.user = value, lines |= 2;
        else if (l.startsWith(QLatin1String("processus="))) h.process = value.toLongLong(), lines |= 4;
        else if (l.startsWith(QLatin1String("depuis=")) && bytes.endsWith('\n'))
            h.since = QDateTime::fromString(value, Qt::ISODate), lines |= 8;
    }
    if (complete) *complete = lines == 15;
    return h;
}

// The bytes of a lock file; false when there is none (or it cannot be read).
bool readBytes(const QString& path, QByteArray* bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *bytes = f.read(4096);
    return true;
}

// The holder a lock file names; a file that cannot be read names nobody (process 0).
Holder read(const QString& path)
{
    QByteArray bytes;
    readBytes(path, &bytes);
    return parse(bytes, nullptr);
}

bool isSelf(const Holder& h)
{
    const Holder me = self();
    return h.host == me.host && h.machine == me.machine && h.process == me.process;
}

// Whether the holder's process is gone: only a process of this machine can be looked at.
bool gone(const Holder& h)
{
    if (h.machine.isEmpty() || h.host != hostName() || h.machine != machine()) return false;
    return ProcessOwner::gone(QSysInfo::machineHostName(), ProcessOwner::machineId(), h.process);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return ::fsync(fd) == 0 || errno == EINVAL;
}

// Creates the lock file naming this process; false when one exists already. The lock is written
// whole under a name of this process's own, then linked under its name in one step: no other
// process ever reads it half written. Where the share makes no hard links, it is created
// exclusively and written in place (a reader then waits for its last line).
bool create(const QString& path)
{
    const QByteArray bytes = text(self());
    const QByteArray target = QFile::encodeName(path);
    const QByteArray draft = QFile::encodeName(path + QStringLiteral(".%1.%2.nouveau").arg(hostName()).arg(self().process));
    int fd = ::open(draft.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) {
        const bool written = writeAll(fd, bytes);
        ::close(fd);
        const int linked = written ? ::link(draft.constData(), target.constData()) : -1;
        const int why = errno;
        ::unlink(draft.constData());
        if (linked == 0) return true;
        if (!written || why == EEXIST) return false;
        if (why != EPERM && why != ENOSYS && why != EOPNOTSUPP && why != EMLINK && why != EXDEV) return false;
    }
    fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written = writeAll(fd, bytes);
    ::close(fd);
    if (!written) ::unlink(target.constData());
    return written;
}

// Removes the lock file when it still holds the stale bytes read. The processes of this host that
// found it stale at the same moment take their turn on the folder's lock, so that none removes a
// fresh lock another wrote meanwhile (only this host's processes can find one of its locks stale).
void removeStale(const QString& path, const QByteArray& stale)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder < 0) return;
    int locked;
    while ((locked = ::flock(folder, LOCK_EX)) != 0 && errno == EINTR) {
    }
    QByteArray now;
    if (locked == 0 && readBytes(path, &now) && now == stale) QFile::remove(path);
    ::close(folder);  // lets go of the folder's lock
}

// A program that ends without closing its connections lets go of its locks all the same.
void releaseAll()
{
    for (auto it = connectionsOfLock().cbegin(); it != connectionsOfLock().cend(); ++it)
        if (isSelf(read(it.key()))) QFile::remove(it.key());
    connectionsOfLock().clear();
    lockOfConnection().clear();
}

} // namespace

QString lockFile(const QString& database) { return QFileInfo(database).absoluteFilePath() + QStringLiteral(".verrou"); }

Attempt take(const QString& database, const QString& connection)
{
    Attempt attempt;
    attempt.lockFile = lockFile(database);
    // The tables and this process's own name first (its machine id is kept in statics too): they
    // must outlive the exit handler, which runs before what was made earlier.
    static const bool atExit = (lockOfConnection(), connectionsOfLock(), self(), std::atexit(releaseAll) == 0);
    Q_UNUSED(atExit);
    auto held = [&] {
        lockOfConnection().insert(connection, attempt.lockFile);
        ++connectionsOfLock()[attempt.lockFile];
        attempt.held = true;
        return attempt;
    };
    if (connectionsOfLock().value(attempt.lockFile) > 0) return held();
    // A lock being written is read again after a short wait; one that stays incomplete names nobody.
    constexpr int Tries = 200;
    constexpr int WaitMs = 10;
    for (int tries = 0; tries < Tries; ++tries) {
        if (create(attempt.lockFile)) return held();
        QByteArray bytes;
        if (!readBytes(attempt.lockFile, &bytes)) continue;  // let go meanwhile
        bool complete = false;
        const Holder holder = parse(bytes, &complete);
        if (!complete && tries < Tries - 1) {
            QThread::msleep(WaitMs);
            continue;
        }
        if (isSelf(holder)) return held();
        if (!gone(holder)) {
            attempt.holder = holder;
            return attempt;
        }
        removeStale(attempt.lockFile, bytes);  // the holder died without letting go
    }
    attempt.holder = read(attempt.lockFile);
    return attempt;
}

void setHostName(const QString& name) { hostOverride() = name; }

void release(const QString& connection)
{
    const QString path = lockOfConnection().take(connection);
    if (path.isEmpty()) return;
    if (--connectionsOfLock()[path] > 0) return;
    connectionsOfLock().remove(path);
    if (isSelf(read(path))) QFile::remove(path);
}

QString readOnlyMessage(const QString& database, const Attempt& attempt)
{
    const Holder& h = attempt.holder;
    const QString since = h.since.isValid() ? Formats::messageDateTime(h.since) : QStringLiteral("une date inconnue");
    return QStringLiteral("La base de données %1 est sur un partage réseau et le poste %2 (utilisateur %3, processus %4) "
                          "l'a ouverte en écriture depuis le %5 : deux postes qui l'écriraient ensemble la "
                          "corrompraient. Elle est ouverte ici en lecture seule : rien ne pourra y être enregistré. "
                          "Plusieurs postes de travail doivent partager le serveur de base de données PostgreSQL. "
                          "Si ce poste n'utilise plus la base, supprimez le fichier %6.")
        .arg(QDir::toNativeSeparators(database), h.host.isEmpty() ? QStringLiteral("inconnu") : h.host,
             h.user.isEmpty() ? QStringLiteral("inconnu") : h.user)
        .arg(h.process)
        .arg(since, QDir::toNativeSeparators(attempt.lockFile));
}

} // namespace ShareLock
