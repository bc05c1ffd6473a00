/*
 * Finds the archive number for the previous GPS import and pairs each of its existing files with
 * its numbered name, both built from the file lists that StagedShapefile::parts gives for a base
 * name.
 */
#include "map/GpsArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

QVector<Move> moves(const QString& folder, int number)
{
    const QStringList current = partsOf(folder, Points) + partsOf(folder, Tracks);
    const QStringList archived = partsOf(folder, Points + QString::number(number)) + partsOf(folder, Tracks + QString::number(number));
    QVector<Move> list;
    // current and archived come from the same parts lists in the same order, so index i pairs a
    // file with its numbered name; files that do not exist are left out.
    for (int i = 0; i < current.size(); ++i)
        if (QFile::exists(current.at(i))) list.append({QFileInfo(current.at(i)).fileName(), QFileInfo(archived.at(i)).fileName()});
    return list;
}

} // namespace GpsArchive
