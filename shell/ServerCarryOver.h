#pragma once
// Carries a main database from its SQLite file onto a PostgreSQL server database, for an agency
// that moves from one workstation to several. The server's structure is made by the program's
// own schema code; every table's rows are copied in key order, poured with COPY (values sent as
// data, never pasted into SQL text); the server's counters of integer keys are set past the
// copied keys; then every table's row count and a checksum of its contents are compared on both
// sides. All of it is one transaction on the server: a failure leaves the server database as it
// was.
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace SchemaDefinition {
struct Table;
}

namespace ServerCarryOver {

// What tells one database carried over from another: its own structure code.
struct Structure {
    // Brings the file's structure up to date, as a start of the program would; false with a
    // French message in error.
    std::function<bool(const QSqlDatabase& file, QString* error)> update;
    // Makes the whole structure on the empty server database inside the carry-over's transaction,
    // with the optional tables the file holds; throws DatasetError.
    std::function<void(const QSqlDatabase& server, const QStringList& optionalTables)> create;
    // The definition of a table whose columns' kinds and widths the structure code gives, else
    // nullptr (the column kinds then follow the file's declarations).
    std::function<const SchemaDefinition::Table*(const QString& table)> definition;
    // Whether a table of the server database belongs to this structure (replaced by a carry-over).
    std::function<bool(const QString& table)> owns;
};
Structure mainDatabase();   // MainSchema
Structure quoteDatabase();  // QuoteDatabase (shell/ServerCarryOverQuotes.cpp)

struct Options {
    // A server database that holds owners already is refused unless replace is set; its tables
    // of the program are then dropped and made again.
    bool replace = false;
    // After each batch of rows: the table, the rows of it done and its total.
    std::function<void(const QString& table, qlonglong done, qlonglong total)> progress;
    // Before each table's rows are copied; a DatasetError thrown here ends the carry-over as any
    // failure does (tests break it on purpose).
    std::function<void(const QString& table)> beforeTable;
    // After every table is copied and compared, just before the commit; a DatasetError thrown
    // here leaves the server database as it was (the quotes are carried over here, so that a
    // failure of either database leaves both as they were).
    std::function<void()> beforeCommit;
    // When set, the server's transaction is prepared for a two-phase commit under this name
    // (letters, digits, underscores) instead of committed: the caller commits or rolls it back.
    QString prepareAs;
};

struct TableFigures {
    QString table;
    qlonglong sourceRows = 0;
    qlonglong serverRows = 0;
    QByteArray sourceChecksum; // hexadecimal, independent of row order
    QByteArray serverChecksum;
};

struct Result {
    bool ok = false;
    QString error;              // French, when not ok
    bool serverNotEmpty = false; // refused: the server database holds data and replace was not set
    QVector<TableFigures> tables;
    qlonglong rows = 0;
    qint64 milliseconds = 0;
    bool prepared = false;  // ok, and waiting prepared under Options::prepareAs
};

// source: the SQLite main database (its structure is brought up to date first, as a start of the
// program would); server: an open PostgreSQL connection; structure: the main database's unless
// told otherwise.
Result carryOver(const QSqlDatabase& source, const QSqlDatabase& server, const Options& options = {},
                 const Structure& structure = mainDatabase());

// The main database and the quote database together, each onto its own server database. The
// quotes are carried over inside the main database's transaction, so that a failure of either
// leaves both server databases as they were. When the server takes two-phase commits
// (max_prepared_transactions above 0) both transactions are prepared, then committed: a run cut
// between the two commits leaves them prepared, and the next run completes them before anything
// else (or rolls back a quote copy whose main copy was never prepared). Without them the quotes
// are committed just before the main database; a run cut between the two leaves the quotes
// copied alone, which the next run's refusal explains. Without a quote file (quoteFile not valid)
// only the main database is carried over. quoteOptions.replace follows mainOptions.replace.
struct BothResults {
    Result main;
    Result quotes;
    bool quotesFailed = false; // the failure, if any, was the quote database's
    bool twoPhase = false;     // both were prepared before either was committed
    QStringList recovered;     // what was done with the prepared copies an earlier run left, in French
    bool completedEarlier = false; // an earlier run's copy was completed: nothing else was copied
    bool ok() const { return main.ok; }
};
BothResults carryOverWithQuotes(const QSqlDatabase& mainFile, const QSqlDatabase& mainServer, const QSqlDatabase& quoteFile,
                                const QSqlDatabase& quoteServer, const Options& mainOptions, Options quoteOptions = {});

// The owners a database holds (0 without an owners table).
qlonglong ownerCount(const QSqlDatabase& db);

} // namespace ServerCarryOver
