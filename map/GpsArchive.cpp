#include "map/GpsArchive.h"

#include <QDir>
#include <QFile>

#include "map/StagedShapefile.h"

namespace GpsArchive {

namespace {

QStringList partsOf(const QString& folder, const QString& base)
{
    return StagedShapefile::parts(QDir(folder).filePath(base + QStringLiteral(".shp")));
}

bool anyExists(const QStringList& files)
{
    for (const QString& f : files)
        if (QFile::exists(f)) return true;
    return false;
}

} // namespace

int freeNumber(const QString& folder)
{
    int n = 1;
    while (anyExists(partsOf(folder, Points + QString::number(n)) + partsOf(folder, Tracks + QString::number(n)))) ++n;
    return n;
}

int archive(const QString& folder, QString* error)
{
    const QStringList current = partsOf(folder, Points) + partsOf(folder, Tracks);
    if (!anyExists(current)) return 0;
    const int n = freeNumber(folder);
    const QStringList archived = partsOf(folder, Points + QString::number(n)) + partsOf(folder, Tracks + QString::number(n));
    for (int i = 0; i < current.size(); ++i) {
        if (!QFile::exists(current.at(i))) continue;
        if (!QFile::rename(current.at(i), archived.at(i))) {
            if (error)
                *error = QStringLiteral("Le fichier %1 n'a pas pu être archivé sous %2 ; l'importation est annulée.")
                             .arg(QDir::toNativeSeparators(current.at(i)), QDir::toNativeSeparators(archived.at(i)));
            return -1;
        }
    }
    return n;
}

bool restore(const QString& folder, int number)
{
    const QStringList current = partsOf(folder, Points) + partsOf(folder, Tracks);
    const QStringList archived = partsOf(folder, Points + QString::number(number)) + partsOf(folder, Tracks + QString::number(number));
    bool ok = true;
    for (int i = 0; i < current.size(); ++i)
        if (QFile::exists(archived.at(i)) && !QFile::exists(current.at(i)) && !QFile::rename(archived.at(i), current.at(i)))
            ok = false;
    return ok;
}

} // namespace GpsArchive
