#include "platform/ProcessOwner.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <cerrno>
#include <csignal>

namespace ProcessOwner {

QString hostTag()
{
    QString tag = QSysInfo::machineHostName();
    for (QChar& c : tag)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.')) c = QLatin1Char('.');
    return tag.isEmpty() ? QStringLiteral("poste") : tag;
}

qint64 process() { return QCoreApplication::applicationPid(); }

bool gone(const QString& host, qint64 pid)
{
    if (host != QSysInfo::machineHostName() && host != hostTag()) return false;
    if (pid <= 0) return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace ProcessOwner
