/*
 * Decides whether the plan files in a project's Paf_temp folder hold work kept nowhere else. It
 * compares a SHA-1 fingerprint of their .shp, .shx and .dbf files with the one stored in a note
 * beside them. noteKept records the current fingerprint. unkeptShapes and replacedSetAside compare
 * fingerprints and give a shape count only when they differ. Any change to the plan after the last
 * noteKept makes its shapes count as unkept until noteKept runs again.
 */
#include "map/PlanKeeping.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Paths.h"

namespace PlanKeeping {

namespace {

const QString NoteName = QStringLiteral("Temp_paf_conserve.txt");

QString planFolder(const QString& projectFolder) { return QDir(projectFolder).filePath(QStringLiteral("Paf_temp")); }

QString planFile(const QString& folder, const char* ext)
{
    return Paths::findExisting(QDir(folder).filePath(QStringLiteral("Temp_paf.") + QLatin1String(ext)));
}

// The shapes, the index and the table of the plan in folder, hashed; empty when it has no shapes.
QByteArray fingerprint(const QString& folder)
{
    if (planFile(folder, "shp").isEmpty()) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const char* ext : {"shp", "shx", "dbf"}) {
        QFile file(planFile(folder, ext));
        // Each extension is hashed ahead of that file's bytes, so the same bytes moved from one of
        // the three files to another give a different fingerprint.
        hash.addData(ext);
        if (file.open(QIODevice::ReadOnly)) hash.addData(&file);
    }
    return hash.result().toHex();
}

// Shapes counted from the index: one record of 8 bytes each after its 100-byte header.
int shapes(const QString& folder)
{
    const QString shx = planFile(folder, "shx");
    // A .shp with no index still counts as one shape, so a plan whose count can't be read is never
    // taken for an empty one.
    if (shx.isEmpty()) return planFile(folder, "shp").isEmpty() ? 0 : 1;
    // For example, a 124-byte .shx gives (124 - 100) / 8 = 3 shapes; a file shorter than its
    // header gives 0, not a negative count.
    return int(qMax<qint64>(0, (QFileInfo(shx).size() - 100) / 8));
}

} // namespace

void noteKept(const QString& projectFolder)
{
    const QString folder = planFolder(projectFolder);
    const QByteArray now = fingerprint(folder);
    if (now.isEmpty()) return;
    QSaveFile note(QDir(folder).filePath(NoteName));
    if (note.open(QIODevice::WriteOnly)) {
        note.write(now);
        note.commit();
    }
}

int unkeptShapes(const QString& projectFolder)
{
    const QString folder = planFolder(projectFolder);
    const int count = shapes(folder);
    if (count == 0) return 0;
    QFile note(Paths::findExisting(QDir(folder).filePath(NoteName)));
    // A missing or unreadable note reads as empty, which never equals a real fingerprint, so the
    // full count is returned.
    const QByteArray noted = note.fileName().isEmpty() || !note.open(QIODevice::ReadOnly) ? QByteArray() : note.readAll().trimmed();
    return noted == fingerprint(folder) ? 0 : count;
}

int replacedSetAside(const QString& projectFolder, const QString& folder)
{
    const QByteArray there = fingerprint(folder);
    if (there.isEmpty() || there == fingerprint(planFolder(projectFolder))) return 0;
    return shapes(folder);
}

} // namespace PlanKeeping
