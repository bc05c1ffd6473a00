#include "platform/ProcessOwner.h"

#include <QCoreApplication>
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

qint64 process() { return QCoreApplication::applicationPid(); }

bool isThisHost(const QString& host)
{
    // A process playing another host sees only that host's processes as its own.
    return playedHost().isEmpty() ? host == QSysInfo::machineHostName() || host == hostTag() : host == hostTag();
}

bool gone(const QString& host, qint64 pid)
{
    if (!isThisHost(host)) return false;
    if (pid <= 0) return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace ProcessOwner
