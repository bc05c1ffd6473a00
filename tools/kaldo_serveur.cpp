// Carries a main database from its SQLite file onto the PostgreSQL server database named by the
// installation's settings (BaseDeDonnees/Hote, Port, Base, Utilisateur, MotDePasse), and the
// quote database Bd1_be.mdb beside it, when there is one, onto the server's BaseDeDonnees/BaseDevis:
//   kaldo_serveur --data-root DIR [--remplacer]    (the files DIR/MDB/DataKaldo.mdb and Bd1_be.mdb)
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

// Prints the message on standard error and returns 1 for use as the exit status.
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
        "nommée par les réglages BaseDeDonnees/Hote, Port, Base, Utilisateur et MotDePasse, et la base des devis "
        "Bd1_be.mdb du même répertoire, s'il y en a une, sur la base BaseDeDonnees/BaseDevis du même serveur."));
    parser.addHelpOption();
    const QCommandLineOption root(QStringLiteral("data-root"), QStringLiteral("Répertoire de données (fichier MDB/DataKaldo.mdb)."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption file(QStringLiteral("fichier"), QStringLiteral("Fichier SQLite de la base principale (la base des devis Bd1_be.mdb à côté)."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption replace(QStringLiteral("remplacer"),
                                     QStringLiteral("Remplace une base du serveur qui contient déjà des données."));
    parser.addOptions({root, file, replace});
    parser.process(app);

    // --fichier takes precedence: --data-root is read only when no file was given, and it then
    // resolves to DIR/MDB/DataKaldo.mdb.
    QString path = parser.value(file);
    if (path.isEmpty() && parser.isSet(root)) path = QDir(parser.value(root)).filePath(QStringLiteral("MDB/DataKaldo.mdb"));
    if (path.isEmpty()) return failure(QStringLiteral("Indiquez la base à copier : --data-root DIR ou --fichier FILE"));
    // Read wrong, the settings would name another server or account than the one meant.
    const QString unusable = Settings::unusableReason();
    if (!unusable.isEmpty()) return failure(unusable + QStringLiteral(" Rien n'a été copié."));
    const QString unknown = Settings::unknownEntries();
    if (!unknown.isEmpty()) return failure(unknown + QStringLiteral(" Corrigez ce fichier ; rien n'a été copié."));
    // The file type is checked before any connection is opened, so a wrong file is refused without
    // touching the server.
    if (DbConnection::fileKind(path) != DbConnection::FileKind::Sqlite)
        return failure(QStringLiteral("%1 n'est pas une base de données SQLite.").arg(QDir::toNativeSeparators(path)));
    // The quote database lives beside the main one (MDB/Bd1_be.mdb of the data root).
    const QString quotePath = QFileInfo(path).dir().filePath(QStringLiteral("Bd1_be.mdb"));
    // A missing quote database is not an error: withQuotes turns false and only the main database
    // is carried over.
    const bool withQuotes = QFileInfo::exists(quotePath);
    if (withQuotes && DbConnection::fileKind(quotePath) != DbConnection::FileKind::Sqlite)
        return failure(QStringLiteral("%1 n'est pas une base de données SQLite.").arg(QDir::toNativeSeparators(quotePath)));

    // Fixed connection names, so the cleanup at the end can close every connection by name
    // whichever path was taken.
    const QString sourceName = QStringLiteral("carry_source"), serverName = QStringLiteral("carry_server");
    const QString quoteSourceName = QStringLiteral("carry_quote_source"), quoteServerName = QStringLiteral("carry_quote_server");
    const QString mainLabel = QStringLiteral("base principale"), quoteLabel = QStringLiteral("base des devis");
    // Stays 0 unless a failure or a caught DatasetError sets it to 1.
    int code = 0;
    try {
        QTextStream out(stdout);
        QSqlDatabase source = DbConnection::openSqlite(sourceName, path, false);
        QSqlDatabase server = DbConnection::openServer(serverName);
        QSqlDatabase quoteSource, quoteServer;
        // Both server databases are reached before anything is copied: a missing setting stops
        // the command at once rather than after the main database.
        if (withQuotes) {
            quoteSource = DbConnection::openSqlite(quoteSourceName, quotePath, false);
            quoteServer = DbConnection::openQuoteServer(quoteServerName);
        }
        // Reports which settings file supplied the server, before anything is copied.
        out << QStringLiteral("Réglages : %1").arg(Settings::fileName()) << Qt::endl;
        out << QStringLiteral("[%1] %2 sur la base %3 du serveur %4")
                   .arg(mainLabel, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), server.databaseName(),
                        server.hostName())
            << Qt::endl;
        if (withQuotes)
            out << QStringLiteral("[%1] %2 sur la base %3 du serveur %4")
                       .arg(quoteLabel, QDir::toNativeSeparators(QFileInfo(quotePath).absoluteFilePath()),
                            quoteServer.databaseName(), quoteServer.hostName())
                << Qt::endl;
        else
            out << QStringLiteral("Pas de base des devis %1 : seule la base principale est copiée.")
                       .arg(QDir::toNativeSeparators(QFileInfo(quotePath).absoluteFilePath()))
                << Qt::endl;
        // Builds one reporting callback per database. The label is copied into the inner lambda,
        // while out is captured by reference and stays valid because both copies end inside this
        // try block. A line appears only when done equals total, so once per finished table: a
        // table of 120 rows prints "120 lignes" when done reaches 120.
        auto progress = [&](const QString& label) {
            return [&out, label](const QString& table, qlonglong done, qlonglong total) {
                if (done == total) out << QStringLiteral("  [%1] %2 : %3 lignes").arg(label, table).arg(total) << Qt::endl;
            };
        };
        ServerCarryOver::Options options, quoteOptions;
        options.replace = parser.isSet(replace);
        options.progress = progress(mainLabel);
        quoteOptions.progress = progress(quoteLabel);
        // When there is no quote database, quoteSource and quoteServer stay default-constructed,
        // and both are still passed to the call.
        const ServerCarryOver::BothResults both =
            ServerCarryOver::carryOverWithQuotes(source, server, quoteSource, quoteServer, options, quoteOptions);
        // Any recovered lines are printed before the outcome, whichever branch follows.
        for (const QString& line : both.recovered) out << line << Qt::endl;
        const ServerCarryOver::Result& result = both.main;
        const ServerCarryOver::Result& quotes = both.quotes;
        // The copy was found already done, so only a note is printed and the exit code stays 0.
        if (both.completedEarlier) {
            out << QStringLiteral("Rien d'autre n'a été copié.") << Qt::endl;
        } else if (!result.ok) {
            // The label and the server-not-empty flag are taken from whichever copy failed. The
            // hint about --remplacer is added only when that server database already held data.
            const bool notEmpty = both.quotesFailed ? quotes.serverNotEmpty : result.serverNotEmpty;
            code = failure(QStringLiteral("[%1] ").arg(both.quotesFailed ? quoteLabel : mainLabel) + result.error
                           + (withQuotes && !quotes.ok ? QStringLiteral(" Aucune des deux bases du serveur n'a été modifiée.")
                                                       : QString())
                           + (notEmpty ? QStringLiteral(" Pour la remplacer, relancez la commande avec --remplacer.")
                                       : QString()));
        } else {
            const qint64 milliseconds = result.milliseconds; // the quotes' copy is inside it
            // At least 1 ms, so the rate below never divides by zero. For example, 2500 ms gives
            // 2.5 s, and 5000 rows then give 2000 lignes/s, while 0 ms is counted as 0.001 s.
            const double seconds = std::max<qint64>(milliseconds, 1) / 1000.0;
            const qlonglong rows = result.rows + quotes.rows;
            auto figures = [](const QString& label, const ServerCarryOver::Result& r) {
                return QStringLiteral("%1 : %2 tables, %3 lignes").arg(label).arg(r.tables.size()).arg(r.rows);
            };
            // The quote figures are appended only when a quote database was copied.
            out << QStringLiteral("Copie terminée (%1%2) en %3 s (%4 lignes/s) ; nombres de lignes et sommes de contrôle "
                                  "identiques sur le serveur.")
                       .arg(figures(mainLabel, result), withQuotes ? " ; " + figures(quoteLabel, quotes) : QString())
                       .arg(seconds, 0, 'f', 1)
                       .arg(qlonglong(rows / seconds))
                << Qt::endl;
        }
    } catch (const DatasetError& e) {
        // A DatasetError from opening a connection or from the copy ends up here, and its text
        // becomes the error message with exit code 1.
        code = failure(e.text);
    }
    // All four names are closed after success, failure or exception alike, including the quote
    // names when no quote database was opened.
    for (const QString& name : {sourceName, serverName, quoteSourceName, quoteServerName}) DbConnection::closeConnection(name);
    return code;
}
