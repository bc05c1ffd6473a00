#pragma once
// Paths as the records and settings store them ("MDB\DataKaldo.mdb", folders ending with "\")
// turned into native ones, and existing files found whatever the letter case of their names.
#include <QHash>
#include <QString>
#include <QStringList>

namespace Paths {

// "\" becomes "/"; a drive-less stored path stays relative.
QString native(const QString& stored);
// Joins folder and relative parts with one separator each ("C:\data\" + "MDB\x.mdb").
QString join(const QString& folder, const QString& relative);
QString join(const QStringList& parts);
// The existing file or folder that matches path with each component compared without regard to
// case; empty when none. An exact match wins over a case-folded one.
QString findExisting(const QString& path);
// findExisting for many lookups in a short while (the pictures of every row of one print call):
// each folder is listed once and its listing kept, so a file added or removed meanwhile is not
// seen. Answers as findExisting does.
class FolderListings {
public:
    QString findExisting(const QString& path);

private:
    QHash<QString, bool> exists_;                     // path → whether it exists as written
    QHash<QString, QHash<QString, QString>> byFold_;  // folder → case-folded name → first entry
};
// findExisting, or the native path itself when nothing exists (for files about to be written).
QString resolve(const QString& path);
bool exists(const QString& path);
// A file name built from record values, kept inside its folder: separators and ".." removed.
QString safeFileName(const QString& name);
// safeFileName for a name that must not come out empty (a record value or number that names a
// file): false, with a French message naming what, when nothing is left of it.
bool safeFileName(const QString& name, const QString& what, QString* safe, QString* error);
// Writable per-user folder for files that used to sit beside the program file.
QString userFolder();
// The folder of the running program file, with a trailing separator.
QString programFolder();

} // namespace Paths
