#include "platform/ShareLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>
#include <cerrno>
#include <cstdlib>
#include <csignal>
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

Holder self()
{
    return {QSysInfo::machineHostName(), userName(), QCoreApplication::applicationPid(), QDateTime::currentDateTime()};
}

QByteArray text(const Holder& h)
{
    return QStringLiteral("hote=%1\nutilisateur=%2\nprocessus=%3\ndepuis=%4\n")
        .arg(h.host, h.user)
        .arg(h.process)
        .arg(h.since.toString(Qt::ISODate))
        .toUtf8();
}

// The holder a lock file names; a file that cannot be read names nobody (process 0).
Holder read(const QString& path)
{
    Holder h;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return h;
    for (const QByteArray& line : f.read(4096).split('\n')) {
        const QString l = QString::fromUtf8(line).trimmed();
        const QString value = l.section(QLatin1Char('='), 1);
        if (l.startsWith(QLatin1String("hote="))) h.host = value;
        else if (l.startsWith(QLatin1String("utilisateur="))) h.user = value;
        else if (l.startsWith(QLatin1String("processus="))) h.process = value.toLongLong();
        else if (l.startsWith(QLatin1String("depuis="))) h.since = QDateTime::fromString(value, Qt::ISODate);
    }
    return h;
}

bool isSelf(const Holder& h)
{
    const Holder me = self();
    return h.host == me.host && h.process == me.process;
}

// Whether the holder's process is gone: only a process of this host can be looked at.
bool gone(const Holder& h) { return ProcessOwner::gone(h.host, h.process); }

// Creates the lock file naming this process; false when one exists already.
bool create(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const bool written = f.write(text(self())) > 0 && f.flush();
    ::fsync(f.handle());
    f.close();
    if (!written) QFile::remove(path);
    return written;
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
    // The tables first: they must outlive the exit handler, which runs before what was made earlier.
    static const bool atExit = (lockOfConnection(), connectionsOfLock(), std::atexit(releaseAll) == 0);
    Q_UNUSED(atExit);
    auto held = [&] {
        lockOfConnection().insert(connection, attempt.lockFile);
        ++connectionsOfLock()[attempt.lockFile];
        attempt.held = true;
        return attempt;
    };
    if (connectionsOfLock().value(attempt.lockFile) > 0) return held();
    for (int tries = 0; tries < 3; ++tries) {
        if (create(attempt.lockFile)) return held();
        const Holder holder = read(attempt.lockFile);
        if (isSelf(holder)) return held();
        if (!QFileInfo::exists(attempt.lockFile)) continue; // let go meanwhile
        if (!gone(holder)) {
            attempt.holder = holder;
            return attempt;
        }
        // The holder died without letting go. Renaming is atomic: of two processes taking it over
        // at once, one moves the stale file away and the other finds it gone, then tries again.
        const QString stale = attempt.lockFile + QStringLiteral(".%1.%2").arg(self().host).arg(self().process);
        if (QFile::rename(attempt.lockFile, stale)) QFile::remove(stale);
    }
    attempt.holder = read(attempt.lockFile);
    return attempt;
}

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
    const QString since = h.since.isValid() ? Formats::date(h.since.date()) + QStringLiteral(" à ") +
                                                  h.since.time().toString(QStringLiteral("hh:mm"))
                                            : QStringLiteral("une date inconnue");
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
