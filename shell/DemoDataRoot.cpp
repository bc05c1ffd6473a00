#include "shell/DemoDataRoot.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <functional>

#include "billing/QuoteDemo.h"
#include "exchange/FieldFormDemo.h"
#include "map/DemoMap.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "reports/LotLists.h"
#include "reports/ReportTemplates.h"
#include "shell/DemoPictures.h"
#include "shell/DemoProvincial.h"

namespace DemoDataRoot {

namespace {

// Runs work on the data root's main database, opened on a connection of its own for that step
// only: each step reads what the steps before it wrote. A DatasetError ends the step with its text.
bool onMainDatabase(const QString& dataRoot, QString* error, const std::function<bool(const QSqlDatabase&)>& work)
{
    const QString connection = QStringLiteral("demo_main");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QDir(dataRoot).filePath(QStringLiteral("MDB/DataKaldo.mdb")));
        try {
            ok = db.open();
            if (ok) DbConnection::addTextFunctions(db); // as the program opens its files
            if (ok) ok = work(db);
            else if (error) *error = db.lastError().text();
        } catch (const DatasetError& e) {
            ok = false;
            if (error) *error = e.text;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace

bool create(const DemoData::Options& options, QString* error, DemoData::Counts* counts)
{
    const QString& root = options.dataRoot;
    if (!DemoData::createDataRoot(options, error, counts)) return false;
    if (!DemoProvincial::create(root, error)) return false;
    // The map over the records just written: lots, stands, parcels and works as shapefiles.
    if (!onMainDatabase(root, error, [&](const QSqlDatabase& db) { return DemoMap::create(root, db, error); }))
        return false;
    // The quote database with its category items and a few quotes of prescribed lines.
    if (!onMainDatabase(root, error, [&](const QSqlDatabase& db) { return QuoteDemo::create(root, db, error); }))
        return false;
    // The lot lists that the lists and the management plans print, as the lists menu rebuilds them.
    if (!onMainDatabase(root, error, [](const QSqlDatabase& db) {
            LotLists::rebuild(db);
            return true;
        }))
        return false;
    // Sample field-form workbooks made for the records and shapes just written.
    if (!onMainDatabase(root, error,
                        [&](const QSqlDatabase& db) { return FieldFormDemo::write(root, db, nullptr, error); }))
        return false;
    if (ReportTemplates::installDefaults(root, error) < 0) return false;
    return DemoPictures::writeLotPhotos(root, 12, error);
}

} // namespace DemoDataRoot
