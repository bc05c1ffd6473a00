// The quote database carried over by the same road as the main one: its structure is the one the
// program completes when the quote database opens (QuoteDatabase); its columns' kinds follow the
// file's declarations (text, integer, real), which the structure code itself uses.
#include "billing/QuoteDatabase.h"
#include "platform/Dataset.h"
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

BothResults carryOverWithQuotes(const QSqlDatabase& mainFile, const QSqlDatabase& mainServer, const QSqlDatabase& quoteFile,
                                const QSqlDatabase& quoteServer, const Options& mainOptions, Options quoteOptions)
{
    BothResults both;
    Options options = mainOptions;
    if (quoteFile.isValid()) {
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
    // A quote database committed but not the main one (its own commit refused): what is on the
    // server is said, not hidden.
    if (!both.main.ok && both.quotes.ok)
        both.main.error += QStringLiteral(" La base des devis %1 a été copiée : relancez la commande avec --remplacer.")
                               .arg(quoteServer.databaseName());
    return both;
}

} // namespace ServerCarryOver
