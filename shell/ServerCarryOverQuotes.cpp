// The quote database carried over by the same road as the main one: its structure is the one the
// program completes when the quote database opens (QuoteDatabase); its columns' kinds follow the
// file's declarations (text, integer, real), which the structure code itself uses.
#include "billing/QuoteDatabase.h"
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

} // namespace ServerCarryOver
