#include "platform/Transfer.h"

#include "platform/Settings.h"

namespace Transfer {

bool Security::allowsPlain(const QString& host) const
{
    return !host.isEmpty() && plainHosts.contains(host, Qt::CaseInsensitive);
}

Security fromSettings()
{
    Security s;
    s.caFile = Settings::value(Settings::TransferCaFile).toString();
    s.timeoutMs = Settings::value(Settings::TransferTimeoutMs, 30000).toInt();
    // An ini list ("a, b") comes back as a list; a single name as a text.
    for (const QString& host : Settings::value(Settings::TransferPlainHosts).toStringList())
        for (const QString& part : host.split(QRegExp("[,; ]"), Qt::SkipEmptyParts)) s.plainHosts << part.trimmed();
    return s;
}

} // namespace Transfer
