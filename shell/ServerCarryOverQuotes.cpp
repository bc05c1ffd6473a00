// The quote database carried over by the same road as the main one: its structure is the one the
// program completes when the quote database opens (QuoteDatabase); its columns' kinds follow the
// file's declarations (text, integer, real), which the structure code itself uses.
#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QSqlQuery>
#include <QUuid>

#include "billing/QuoteDatabase.h"
#include "platform/Formats.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Settings.h"
#include "shell/ServerCarryOver.h"

namespace ServerCarryOver {

Structure quoteDatabase()
{
    Structure s;
    s.update = [](const QSqlDatabase& file, QString* error) { return QuoteDatabase::ensure(file, error); };
    // The key of one quote per works line is left to the program's first start on the server, as
    // on the file: an older file holding two quotes of one line keeps them both.
    s.create = [](const QSqlDatabase& server, const QStringList&) { QuoteDatabase::ensureInOpenTransaction(server); };
    s.definition = [](const QString&) { return nullptr; };
    s.owns = [](const QString& table) {
        for (const QString& name : QuoteDatabase::tableNames())
            if (name.compare(table, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    return s;
}

namespace {

const QString PreparedPrefix = QStringLiteral("kaldo_copie_");
const QString MainSuffix = QStringLiteral("_principale");
const QString QuoteSuffix = QStringLiteral("_devis");

bool takesTwoPhase(const QSqlDatabase& server)
{
    try {
        return queryValue(server, QStringLiteral("SHOW max_prepared_transactions")).toInt() > 0;
    } catch (const DatasetError&) {
        return false;
    }
}

// COMMIT PREPARED or ROLLBACK PREPARED of a name of the program's own making (no bound value).
void finish(const QSqlDatabase& server, const QString& gid, bool commit)
{
    if (!DatasetSql::isPlainName(gid)) throw DatasetError(QStringLiteral("Nom de transaction préparée invalide : %1").arg(gid));
    execSql(server, (commit ? QStringLiteral("COMMIT PREPARED '%1'") : QStringLiteral("ROLLBACK PREPARED '%1'")).arg(gid));
}

// The copies an interrupted run left prepared on the server: committed when the main database's
// was prepared (both were, and the run had decided to commit), else rolled back (the main copy
// never got that far); committed tells whether one was. Throws DatasetError when one cannot be
// finished.
QStringList finishInterrupted(const QSqlDatabase& mainServer, const QSqlDatabase& quoteServer, bool* committed)
{
    QStringList told;
    if (!DatasetSql::isPostgres(mainServer)) return told;
    QSqlQuery q(mainServer);
    q.setForwardOnly(true);
    DatasetSql::run(q,
                    QStringLiteral("SELECT gid, database, prepared FROM pg_prepared_xacts WHERE gid LIKE :p ORDER BY gid"),
                    {{QStringLiteral("p"), PreparedPrefix + QLatin1Char('%')}});
    struct Prepared {
        QString gid, database;
        QDateTime at;
    };
    QMap<QString, QVector<Prepared>> runs; // by the run's name
    while (q.next()) {
        const QString gid = q.value(0).toString();
        const QString run = gid.endsWith(MainSuffix) ? gid.chopped(MainSuffix.size())
                                                     : gid.endsWith(QuoteSuffix) ? gid.chopped(QuoteSuffix.size()) : gid;
        runs[run].append({gid, q.value(1).toString(), q.value(2).toDateTime()});
    }
    q.finish();
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        bool commit = false;
        for (const Prepared& p : it.value()) commit = commit || p.gid.endsWith(MainSuffix);
        for (const Prepared& p : it.value()) {
            const QSqlDatabase server = p.database == mainServer.databaseName() ? mainServer
                                        : quoteServer.isValid() && p.database == quoteServer.databaseName()
                                            ? quoteServer
                                            : QSqlDatabase();
            if (!server.isValid())
                throw DatasetError(QStringLiteral("Une copie interrompue le %1 attend encore sur la base %2 du serveur, "
                                                  "que les réglages ne nomment pas : nommez-la (BaseDeDonnees/Base ou "
                                                  "BaseDevis du fichier %3) et relancez la commande.")
                                       .arg(Formats::messageDateTime(p.at), p.database,
                                            QDir::toNativeSeparators(Settings::fileName())));
            finish(server, p.gid, commit);
            *committed = *committed || commit;
            told << (commit ? QStringLiteral("Une copie interrompue le %1 juste avant sa fin a été terminée sur la base %2.")
                            : QStringLiteral("Une copie interrompue le %1 avant sa fin a été annulée sur la base %2 : "
                                             "elle reste comme avant cette copie."))
                        .arg(Formats::messageDateTime(p.at), p.database);
        }
    }
    return told;
}

} // namespace

BothResults carryOverWithQuotes(const QSqlDatabase& mainFile, const QSqlDatabase& mainServer, const QSqlDatabase& quoteFile,
                                const QSqlDatabase& quoteServer, const Options& mainOptions, Options quoteOptions)
{
    BothResults both;
    // What an interrupted run left prepared holds locks on the tables: it is finished first.
    try {
        bool committed = false;
        both.recovered = finishInterrupted(mainServer, quoteServer, &committed);
        if (committed) {
            // That copy was compared and complete before it was prepared: it is the one asked for.
            both.completedEarlier = true;
            both.main.ok = true;
            return both;
        }
    } catch (const DatasetError& e) {
        both.main.error = e.text;
        return both;
    }
    Options options = mainOptions;
    const bool withQuotes = quoteFile.isValid();
    both.twoPhase = withQuotes && DatasetSql::isPostgres(mainServer) && takesTwoPhase(mainServer) &&
                    takesTwoPhase(quoteServer);
    const QString name = PreparedPrefix + QUuid::createUuid().toString(QUuid::Id128);
    if (both.twoPhase) {
        options.prepareAs = name + MainSuffix;
        quoteOptions.prepareAs = name + QuoteSuffix;
    }
    if (withQuotes) {
        quoteOptions.replace = mainOptions.replace;
        options.beforeCommit = [&] {
            if (mainOptions.beforeCommit) mainOptions.beforeCommit();
            both.quotes = carryOver(quoteFile, quoteServer, quoteOptions, quoteDatabase());
            if (!both.quotes.ok) {
                both.quotesFailed = true;
                throw DatasetError(both.quotes.error);
            }
        };
    }
    both.main = carryOver(mainFile, mainServer, options);
    if (both.twoPhase) {
        try {
            if (both.main.ok) {
                // Both prepared: the copy is decided. A cut from here on is completed by the next run.
                finish(quoteServer, quoteOptions.prepareAs, true);
                finish(mainServer, options.prepareAs, true);
            } else if (both.quotes.prepared) {
                finish(quoteServer, quoteOptions.prepareAs, false);
            }
        } catch (const DatasetError& e) {
            both.main.ok = false;
            both.main.error = QStringLiteral("La copie est prête sur le serveur mais n'a pas pu y être enregistrée (%1) : "
                                             "relancez la commande, elle la terminera.")
                                  .arg(e.text);
        }
        return both;
    }
    // A quote database committed but not the main one (its own commit refused): what is on the
    // server is said, not hidden.
    if (!both.main.ok && both.quotes.ok)
        both.main.error += QStringLiteral(" La base des devis %1 a été copiée : relancez la commande avec --remplacer.")
                               .arg(quoteServer.databaseName());
    // Quotes on the server while the main database is empty: most likely a run cut between its two
    // commits, which only a replacing run can complete.
    if (both.quotesFailed && both.quotes.serverNotEmpty && ownerCount(mainServer) == 0)
        both.main.error += QStringLiteral(" La base principale %1 est vide : si une copie précédente a été interrompue "
                                          "entre l'enregistrement des devis et celui de la base principale, la commande "
                                          "relancée avec --remplacer la termine.")
                               .arg(mainServer.databaseName());
    return both;
}

} // namespace ServerCarryOver
