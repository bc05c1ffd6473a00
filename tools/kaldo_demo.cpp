// Makes a demonstration data root: kaldo_demo --data-root DIR [--owners N] [--secteurs] [--seed S]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QTextStream>
#include <functional>

#include "billing/QuoteDemo.h"
#include "exchange/FieldFormDemo.h"
#include "map/DemoMap.h"
#include "map/GisApplication.h"
#include "platform/Dataset.h"
#include "reports/LotLists.h"
#include "reports/ReportTemplates.h"
#include "shell/DemoData.h"
#include "shell/DemoPictures.h"
#include "shell/DemoProvincial.h"

namespace {

int failure(const QString& message)
{
    QTextStream(stderr) << message << Qt::endl;
    return 1;
}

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

// The map project over the records just written: lots, stands, parcels and works as shapefiles.
bool createMap(const QString& dataRoot, QString* error)
{
    return onMainDatabase(dataRoot, error, [&](const QSqlDatabase& db) { return DemoMap::create(dataRoot, db, error); });
}

// The quote database with its category items and a few quotes of prescribed lines.
bool createQuotes(const QString& dataRoot, QString* error)
{
    return onMainDatabase(dataRoot, error, [&](const QSqlDatabase& db) { return QuoteDemo::create(dataRoot, db, error); });
}

// The lot lists that the lists and the management plans print, as the lists menu rebuilds them.
bool createLotLists(const QString& dataRoot, QString* error)
{
    return onMainDatabase(dataRoot, error, [](const QSqlDatabase& db) {
        LotLists::rebuild(db);
        return true;
    });
}

// Sample field-form workbooks made for the records and shapes just written.
bool createFieldForms(const QString& dataRoot, QString* error)
{
    return onMainDatabase(dataRoot, error,
                          [&](const QSqlDatabase& db) { return FieldFormDemo::write(dataRoot, db, nullptr, error); });
}

} // namespace

int main(int argc, char** argv)
{
    // The map library's application, never shown: the tool writes map files only.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto application = GisApplication::create(argc, argv, false);
    QCoreApplication& app = *application;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Crée un répertoire de données de démonstration."));
    parser.addHelpOption();
    const QCommandLineOption root(QStringLiteral("data-root"), QStringLiteral("Répertoire de données à créer."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption owners(QStringLiteral("owners"), QStringLiteral("Nombre de propriétaires (40)."),
                                    QStringLiteral("N"), QStringLiteral("40"));
    const QCommandLineOption sectors(QStringLiteral("secteurs"), QStringLiteral("Numérotation des prescriptions par secteur."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Germe des valeurs aléatoires (2018)."),
                                  QStringLiteral("S"), QStringLiteral("2018"));
    parser.addOptions({root, owners, sectors, seed});
    parser.process(app);

    DemoData::Options options;
    options.dataRoot = parser.value(root);
    bool ok = false;
    options.owners = parser.value(owners).toInt(&ok);
    if (!ok || options.owners < 0) return failure(QStringLiteral("Nombre de propriétaires invalide : %1").arg(parser.value(owners)));
    options.seed = parser.value(seed).toUInt(&ok);
    if (!ok) return failure(QStringLiteral("Germe invalide : %1").arg(parser.value(seed)));
    options.sectors = parser.isSet(sectors);
    if (options.dataRoot.isEmpty()) return failure(QStringLiteral("Indiquez le répertoire de données : --data-root DIR"));

    QString error;
    DemoData::Counts counts;
    if (!DemoData::createDataRoot(options, &error, &counts)) return failure(error);
    if (!DemoProvincial::create(options.dataRoot, &error)) return failure(error);
    if (!createMap(options.dataRoot, &error)) return failure(error);
    if (!createQuotes(options.dataRoot, &error)) return failure(error);
    if (!createLotLists(options.dataRoot, &error)) return failure(error);
    if (!createFieldForms(options.dataRoot, &error)) return failure(error);
    if (ReportTemplates::installDefaults(options.dataRoot, &error) < 0) return failure(error);
    if (!DemoPictures::writeLotPhotos(options.dataRoot, 12, &error)) return failure(error);

    QTextStream(stdout) << QStringLiteral("Données de démonstration créées dans %1 : %2 propriétaires, %3 lots, %4 peuplements, "
                                          "%5 prescriptions, %6 rapports d'exécution.")
                               .arg(options.dataRoot)
                               .arg(counts.owners)
                               .arg(counts.lots)
                               .arg(counts.stands)
                               .arg(counts.prescriptions)
                               .arg(counts.reports)
                        << Qt::endl;
    return 0;
}
