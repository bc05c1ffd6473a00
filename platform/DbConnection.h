#pragma once
// Opening the program's databases. The embedded default is one SQLite file per database under
// the names the program has always used (MDB/DataKaldo.mdb …); several workstations share a
// PostgreSQL server instead (settings BaseDeDonnees/*), through the same code.
#include <QSqlDatabase>
#include <QString>

namespace DbConnection {

enum class FileKind { Missing, Empty, Sqlite, Access, Other };
FileKind fileKind(const QString& path);

// Opens (and creates when createIfMissing) the SQLite file as connection `name`. Refuses an
// Access file or any non-SQLite file without touching it. A file on a network share is opened
// with the rollback journal, and the first such opening of the run says why. Throws DatasetError
// with a French message on failure.
QSqlDatabase openSqlite(const QString& name, const QString& path, bool createIfMissing);

// Gives a SQLite connection the text functions the server has: UPPER folds every letter ("é" →
// "É"), not only the ASCII ones, so that a condition compares texts alike on both engines, and
// the collation that orders names as the server does (NameOrder). Done
// once, on opening, while no statement runs (SQLite refuses to replace a function otherwise).
// Throws DatasetError when SQLite refuses.
void addTextFunctions(const QSqlDatabase& db);

// The main database: PostgreSQL when the settings say so, else the SQLite file at path.
QSqlDatabase openMain(const QString& name, const QString& sqlitePath);

// The server database of the settings BaseDeDonnees/Hote, Port, Base, Utilisateur, MotDePasse,
// whatever BaseDeDonnees/Pilote says. Throws DatasetError with a French message on failure.
QSqlDatabase openServer(const QString& name);

// The quote database on the same server, named by BaseDeDonnees/BaseDevis. An empty setting, or
// the main database's name, is refused with a French message saying what to set: quotes kept
// anywhere else would be split between the workstations. Throws DatasetError.
QSqlDatabase openQuoteServer(const QString& name);

bool isPostgres(const QSqlDatabase& db);

// How long a statement waits for another workstation's lock (the server's lock timeout, SQLite's
// busy time) before the user is told that the data is busy.
int lockWaitMilliseconds();

// Where a connection reads, in French: "la base kaldo du serveur hote:5432" or "le fichier <path>".
QString describe(const QSqlDatabase& db);

// Closes and removes the connection.
void closeConnection(const QString& name);

} // namespace DbConnection
