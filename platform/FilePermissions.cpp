/*
 * Sets a staged file's permission bits to those of the file it will replace, or to the default for
 * a new file, then renames it over the target. replace runs matchTarget first, so the renamed file
 * never keeps the staging file's own bits.
 */
#include "platform/FilePermissions.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "platform/ErrorText.h"
#include "platform/Paths.h"

namespace FilePermissions {

mode_t plainFileMode()
{
    // Read from the process's status where the kernel gives it: setting the umask to read it
    // back would change it, for a moment, for every thread.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            // The line reads like "Umask:\t0022": mid(6) drops the label and the value is parsed
            // as octal, so 0022 gives 0644.
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return mode_t(0666 & ~mask);
        }
    }
    // Used when /proc cannot be read or has no Umask line: umask returns the old mask, which is
    // set back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

bool matchTarget(const QString& staged, const QString& target, QString* error)
{
    struct stat replaced;
    // Only a regular target's bits are copied, special bits included; a missing target or a
    // directory takes the default.
    const mode_t mode = ::stat(QFile::encodeName(target).constData(), &replaced) == 0 && S_ISREG(replaced.st_mode)
                            ? replaced.st_mode & 07777
                            : plainFileMode();
    if (::chmod(QFile::encodeName(staged).constData(), mode) == 0) return true;
    if (error)
        *error = QStringLiteral("Les droits d'accès du fichier %1 ne peuvent pas être donnés : %2")
                     .arg(Paths::native(target), systemErrorText(errno));
    return false;
}

bool replace(const QString& staged, const QString& target, QString* error)
{
    if (!matchTarget(staged, target, error)) return false;
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) == 0) return true;
    if (error)
        *error = QStringLiteral("Le fichier %1 ne peut pas être remplacé : %2")
                     .arg(Paths::native(target), systemErrorText(errno));
    return false;
}

} // namespace FilePermissions
