/*
 * Names this host, this machine and this process for files that several workstations share, and
 * tells whether a named process has ended. A name given to setHostTag is kept in playedHost, and
 * it changes hostTag, machineId and isThisMachine together, so that one process can pass for
 * another workstation on the same machine.
 */
#include "platform/ProcessOwner.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>
#include <cerrno>
#include <csignal>

namespace ProcessOwner {

namespace {
QString& playedHost()
{
    static QString name;
    return name;
}

QString alphanumeric(const QString& text)
{
    QString kept;
    for (const QChar c : text)
        if (c.unicode() < 128 && c.isLetterOrNumber()) kept += c;
    return kept;
}

// The system's id of this machine: made once when the system is installed, never copied to another.
QString systemMachineId()
{
    static const QString id = [] {
        // Read once, at the first call, up to 128 bytes per file; an unreadable or empty file
        // moves on to the next source, and the last fallback may answer empty.
        for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            QFile file(QString::fromLatin1(path));
            if (file.open(QIODevice::ReadOnly)) {
                const QString read = alphanumeric(QString::fromLatin1(file.read(128)));
                if (!read.isEmpty()) return read;
            }
        }
        return alphanumeric(QString::fromLatin1(QSysInfo::machineUniqueId()));
    }();
    return id;
}
} // namespace

void setHostTag(const QString& name) { playedHost() = name; }

QString hostTag()
{
    if (!playedHost().isEmpty()) return playedHost();
    QString tag = QSysInfo::machineHostName();
    for (QChar& c : tag)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.')) c = QLatin1Char('.');
    return tag.isEmpty() ? QStringLiteral("poste") : tag;
}

QString machineId()
{
    if (playedHost().isEmpty()) return systemMachineId();
    // A played host gets the MD5, in hex, of the real id, "/" and its name: an id of its own for
    // each played name.
    return QString::fromLatin1(
        QCryptographicHash::hash((systemMachineId() + QLatin1Char('/') + playedHost()).toUtf8(), QCryptographicHash::Md5).toHex());
}

qint64 process() { return QCoreApplication::applicationPid(); }

bool isThisMachine(const QString& host, const QString& machine)
{
    if (machine.isEmpty() || machine != machineId()) return false;
    // A process playing another host sees only that host's processes as its own.
    return playedHost().isEmpty() ? host == QSysInfo::machineHostName() || host == hostTag() : host == hostTag();
}

bool gone(const QString& host, const QString& machine, qint64 pid)
{
    if (!isThisMachine(host, machine)) return false;
    // A holder on this machine with no process number counts as gone.
    if (pid <= 0) return true;
    // Signal 0 only checks the process. ESRCH alone means it has ended, so a process owned by
    // another user (EPERM) stays alive.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace ProcessOwner
