// Makes a demonstration data root: kaldo_demo --data-root DIR [--owners N] [--secteurs] [--seed S]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "map/GisApplication.h"
#include "shell/DemoDataRoot.h"

namespace {

// Writes the message on its own line to standard error and returns 1, so that main can hand the
// result straight back as the exit status.
int failure(const QString& message)
{
    QTextStream(stderr) << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The map library's application, never shown: the tool writes map files only.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto application = GisApplication::create(argc, argv, false);
    // QCommandLineParser::process below needs a QCoreApplication reference, so the application
    // object is seen through its QCoreApplication base.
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
    // Handles --help and malformed options itself: it prints help or the error and ends the
    // process, so the code after it only sees parsed values.
    parser.process(app);

    DemoData::Options options;
    options.dataRoot = parser.value(root);
    bool ok = false;
    // toInt fails on text such as "abc" or "4.5", and ok comes back false. Zero owners is
    // accepted, but a negative count such as "-3" is refused on the next line.
    options.owners = parser.value(owners).toInt(&ok);
    if (!ok || options.owners < 0) return failure(QStringLiteral("Nombre de propriétaires invalide : %1").arg(parser.value(owners)));
    // toUInt leaves ok false for a negative value such as "-1", so every seed that gets through
    // fits an unsigned int.
    options.seed = parser.value(seed).toUInt(&ok);
    if (!ok) return failure(QStringLiteral("Germe invalide : %1").arg(parser.value(seed)));
    options.sectors = parser.isSet(sectors);
    // The data root is checked after both numbers, so a bad --owners or --seed is reported before
    // a missing --data-root.
    if (options.dataRoot.isEmpty()) return failure(QStringLiteral("Indiquez le répertoire de données : --data-root DIR"));

    QString error;
    DemoData::Counts counts;
    // On failure, create's error text becomes the message. The counts are read only after success.
    if (!DemoDataRoot::create(options, &error, &counts)) return failure(error);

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
