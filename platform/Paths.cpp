/*
 * Turns paths written with backslashes into native ones, and finds existing files whatever the
 * letter case of their names. Both lookups go through walk, which rebuilds a path one component at
 * a time from its root and asks a callback for each component's real name. The free findExisting
 * tests and lists folders on every call. FolderListings keeps each answer and each listing in its
 * two hashes for as long as it lives.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Paths {

QString native(const QString& stored)
{
    QString p = stored;
    p.replace('\\', '/');
    return p;
}

QString join(const QString& folder, const QString& relative)
{
    QString a = native(folder);
    QString b = native(relative);
    // An empty side answers the other side unchanged, with no separator added.
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    while (a.endsWith('/') && a.size() > 1) a.chop(1);
    while (b.startsWith('/')) b.remove(0, 1);
    // "C:\data\" + "\MDB\x.mdb" trims to "C:/data" and "MDB/x.mdb", giving "C:/data/MDB/x.mdb".
    return a + '/' + b;
}

QString join(const QStringList& parts)
{
    QString result;
    for (const QString& part : parts) result = result.isEmpty() ? native(part) : join(result, part);
    return result;
}

namespace {

QStringList listFolder(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Walks the components of p from its root; name(folder, part) gives the entry of folder that
// stands for part, or nothing. The path found, empty when a component is missing.
template <typename EntryName>
QString walk(const QString& p, EntryName name)
{
    const bool absolute = p.startsWith('/');
    const QStringList parts = p.split('/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
    for (const QString& part : parts) {
        // "." and ".." are kept in the path without a lookup, and empty components ("a//b") are
        // dropped by the split.
        if (part == "." || part == "..") {
            current = QDir(current).filePath(part);
            continue;
        }
        const QString found = name(current, part);
        if (found.isEmpty()) return {};
        current = QDir(current).filePath(found);
    }
    // A relative walk starts at ".", so QDir prefixes "./"; removing it lets "mdb/X.MDB", found as
    // "MDB/x.mdb", come back relative.
    if (!absolute && current.startsWith("./")) current.remove(0, 2);
    return current;
}

} // namespace

QString findExisting(const QString& path)
{
    const QString p = native(path);
    if (p.isEmpty()) return {};
    if (QFileInfo::exists(p)) return p;
    return walk(p, [](const QString& folder, const QString& part) {
        // The name as written wins over a case-insensitive match, so when "X.mdb" and "x.mdb" are
        // both present the written one is answered.
        if (QFileInfo::exists(QDir(folder).filePath(part))) return part;
        for (const QString& entry : listFolder(folder))
            if (entry.compare(part, Qt::CaseInsensitive) == 0) return entry;
        return QString();
    });
}

QString FolderListings::findExisting(const QString& path)
{
    const QString p = native(path);
    if (p.isEmpty()) return {};
    bool exact = true;
    const QString found = walk(p, [&](const QString& folder, const QString& part) {
        const QString written = QDir(folder).filePath(part);
        auto exists = exists_.constFind(written);
        if (exists == exists_.cend()) exists = exists_.insert(written, QFileInfo::exists(written));
        if (*exists) return part;
        exact = false;
        auto listing = byFold_.constFind(folder);
        if (listing == byFold_.cend()) {
            QHash<QString, QString> names;
            for (const QString& entry : listFolder(folder)) {
                const QString folded = entry.toCaseFolded();
                // Only the first entry with a given folded name is kept, in the listing's order.
                if (!names.contains(folded)) names.insert(folded, entry);
            }
            listing = byFold_.insert(folder, names);
        }
        return listing->value(part.toCaseFolded());
    });
    // As findExisting: a path that exists as written is answered as written.
    return !found.isEmpty() && exact ? p : found;
}

QString resolve(const QString& path)
{
    const QString found = findExisting(path);
    return found.isEmpty() ? native(path) : found;
}

bool exists(const QString& path) { return !findExisting(path).isEmpty(); }

QString safeFileName(const QString& name)
{
    QString n = name;
    n.replace('/', '_').replace('\\', '_').replace(QChar(0), '_');
    while (n.contains("..")) n.replace("..", "_");
    return n;
}

bool safeFileName(const QString& name, const QString& what, QString* safe, QString* error)
{
    // Trimmed after the replacing, so a name made only of spaces is refused.
    const QString result = safeFileName(name).trimmed();
    if (result.isEmpty()) {
        if (error) *error = QStringLiteral("Le nom de fichier ne peut pas être formé : %1 est vide.").arg(what);
        return false;
    }
    if (safe) *safe = result;
    return true;
}

QString userFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Used when Qt gives no writable location; either way the folder is created with its parents
    // before it is answered.
    if (folder.isEmpty()) folder = QDir::homePath() + "/.kaldo";
    QDir().mkpath(folder);
    return folder;
}

QString programFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty()) dir = QDir::currentPath();
    return dir.endsWith('/') ? dir : dir + '/';
}

} // namespace Paths
