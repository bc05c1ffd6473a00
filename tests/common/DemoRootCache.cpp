#include "DemoRootCache.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "shell/DemoDataRoot.h"

namespace TestSupport {

namespace {

// The folder's tree (hidden files and empty folders too) made again under to.
bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to)) return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target)) return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// The agencies' provincial folders are stored whole in the main database: they follow the root.
bool rewriteRecordedRoot(const QString& dataRoot, const QString& from, const QString& to)
{
    const QString name = QStringLiteral("demo_root_copy");
    bool ok = false;
    try {
        const QSqlDatabase db =
            DbConnection::openSqlite(name, QDir(dataRoot).filePath(QStringLiteral("MDB/DataKaldo.mdb")), false);
        execSql(db, QStringLiteral("UPDATE agence SET CHEMIN_MRN = :to || SUBSTR(CHEMIN_MRN, LENGTH(:from) + 1) "
                                   "WHERE SUBSTR(CHEMIN_MRN, 1, LENGTH(:from)) = :from"),
                {{QStringLiteral("to"), to}, {QStringLiteral("from"), from}});
        ok = true;
    } catch (const DatasetError&) {
    }
    DbConnection::closeConnection(name);
    return ok;
}

// The program that made a prepared root: another build of it makes another demonstration.
QString build()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return QStringLiteral("%1-%2").arg(exe.lastModified().toMSecsSinceEpoch()).arg(exe.size());
}

} // namespace

// The demonstration's dates are counted from today.
QString demoStamp(const DemoData::Options& options)
{
    return QStringLiteral("%1-%2-%3-%4-%5-%6")
        .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
        .arg(options.owners)
        .arg(options.seed)
        .arg(options.sectors ? 1 : 0)
        .arg(build(), QDate::currentDate().toString(Qt::ISODate));
}

namespace {

// The folder holding prepared roots: the shared one when given, else one of this test program's.
QString cacheFolder()
{
    static std::unique_ptr<QTemporaryDir> own;
    const QString shared = qEnvironmentVariable("KALDO_TEST_DEMO_CACHE");
    if (!shared.isEmpty() && QDir().mkpath(shared)) return shared;
    if (!own) own = std::make_unique<QTemporaryDir>();
    return own->path();
}

// The prepared data root for these options, made when missing. Another test program may make the
// same one at the same time: each makes its own and the first renamed into place is kept.
QString preparedRoot(const DemoData::Options& options, QString* error)
{
    QDir cache(cacheFolder());
    const QString key = demoStamp(options);
    const QString ready = cache.filePath(key);
    const QString root = QDir(ready).filePath(QStringLiteral("DataKaldo"));
    if (QFileInfo::exists(root)) return root;

    // Roots an earlier build of this test program left.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QLatin1Char('-');
    for (const QString& old : cache.entryList({program + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot))
        if (!old.contains(QLatin1Char('-') + build() + QLatin1Char('-'))) QDir(cache.filePath(old)).removeRecursively();

    QTemporaryDir making(cache.filePath(QStringLiteral(".making-XXXXXX")));
    DemoData::Options here = options;
    here.dataRoot = QDir(making.path()).filePath(QStringLiteral("DataKaldo"));
    if (!making.isValid() || !DemoDataRoot::create(here, error)) return QString();
    if (!rewriteRecordedRoot(here.dataRoot, here.dataRoot, root)) {
        if (error) *error = QStringLiteral("Les chemins des agences n'ont pas pu être réécrits.");
        return QString();
    }
    if (cache.rename(making.path(), ready)) making.setAutoRemove(false);
    if (!QFileInfo::exists(root)) {
        if (error) *error = QStringLiteral("Le répertoire préparé %1 n'a pas pu être mis en place.").arg(ready);
        return QString();
    }
    return root;
}

} // namespace

bool copyDemoDataRoot(const DemoData::Options& options, QString* error)
{
    const QString prepared = preparedRoot(options, error);
    if (prepared.isEmpty()) return false;
    if (QFileInfo::exists(options.dataRoot)) {
        if (error) *error = QStringLiteral("Le répertoire %1 existe déjà.").arg(options.dataRoot);
        return false;
    }
    if (!copyTree(prepared, options.dataRoot) || !rewriteRecordedRoot(options.dataRoot, prepared, options.dataRoot)) {
        if (error) *error = QStringLiteral("Le répertoire de démonstration n'a pas pu être copié dans %1.").arg(options.dataRoot);
        return false;
    }
    return true;
}

} // namespace TestSupport
