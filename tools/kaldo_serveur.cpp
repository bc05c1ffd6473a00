// Carries a main database from its SQLite file onto the PostgreSQL server database named by the
// installation's settings (BaseDeDonnees/Hote, Port, Base, Utilisateur, MotDePasse):
//   kaldo_serveur --data-root DIR [--remplacer]    (the file DIR/MDB/DataKaldo.mdb)
//   kaldo_serveur --fichier FILE [--remplacer]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Settings.h"
#include "shell/ServerCarryOver.h"

namespace {

int failure(const QString& message)
{
    QTextStream(stderr) << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Copie la base de données principale de son fichier SQLite sur la base de données du serveur PostgreSQL "
        "nommée par les réglages BaseDeDonnees/Hote, Port, Base, Utilisateur et MotDePasse."));
    parser.addHelpOption();
    const QCommandLineOption root(QStringLiteral("data-root"), QStringLiteral("Répertoire de données (fichier MDB/DataKaldo.mdb)."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption file(QStringLiteral("fichier"), QStringLiteral("Fichier SQLite de la base principale."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption replace(QStringLiteral("remplacer"),
                                     QStringLiteral("Remplace une base du serveur qui contient déjà des données."));
    parser.addOptions({root, file, replace});
    parser.process(app);

    QString path = parser.value(file);
    if (path.isEmpty() && parser.isSet(root)) path = QDir(parser.value(root)).filePath(QStringLiteral("MDB/DataKaldo.mdb"));
    if (path.isEmpty()) return failure(QStringLiteral("Indiquez la base à copier : --data-root DIR ou --fichier FILE"));
    if (DbConnection::fileKind(path) != DbConnection::FileKind::Sqlite)
        return failure(QStringLiteral("%1 n'est pas une base de données SQLite.").arg(QDir::toNativeSeparators(path)));

    const QString sourceName = QStringLiteral("carry_source"), serverName = QStringLiteral("carry_server");
    int code = 0;
    try {
        QSqlDatabase source = DbConnection::openSqlite(sourceName, path, false);
        QSqlDatabase server = DbConnection::openServer(serverName);
        QTextStream out(stdout);
        out << QStringLiteral("Copie de %1 sur la base %2 du serveur %3 (réglages : %4)")
                   .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), server.databaseName(),
                        server.hostName(), Settings::fileName())
            << Qt::endl;
        ServerCarryOver::Options options;
        options.replace = parser.isSet(replace);
        options.progress = [&](const QString& table, qlonglong done, qlonglong total) {
            if (done == total) out << QStringLiteral("  %1 : %2 lignes").arg(table).arg(total) << Qt::endl;
        };
        const ServerCarryOver::Result result = ServerCarryOver::carryOver(source, server, options);
        if (!result.ok) {
            code = failure(result.error + (result.serverNotEmpty
                                               ? QStringLiteral(" Pour la remplacer, relancez la commande avec --remplacer.")
                                               : QString()));
        } else {
            const double seconds = std::max<qint64>(result.milliseconds, 1) / 1000.0;
            out << QStringLiteral("Copie terminée : %1 tables, %2 lignes en %3 s (%4 lignes/s) ; nombres de lignes et "
                                  "sommes de contrôle identiques sur le serveur.")
                       .arg(result.tables.size())
                       .arg(result.rows)
                       .arg(seconds, 0, 'f', 1)
                       .arg(qlonglong(result.rows / seconds))
                << Qt::endl;
        }
    } catch (const DatasetError& e) {
        code = failure(e.text);
    }
    DbConnection::closeConnection(sourceName);
    DbConnection::closeConnection(serverName);
    return code;
}
