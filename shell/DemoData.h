#pragma once
// Demonstration data: the reference data a working office needs and a chosen number of owners with
// their lots, stands, prescriptions, execution reports and works lines, with plausible French
// values (names with apostrophes among them). The same seed gives the same data. Used by the
// demonstration tool, and by tests and benchmarks at their own sizes.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace DemoData {

struct Options {
    int owners = 40;
    quint32 seed = 2018;
    bool sectors = false;   // sector numbering: the SECTEUR table and its counters
    QString dataRoot;       // where the agencies' provincial folders are; empty: none recorded
};

struct Counts {
    int owners = 0;
    int lots = 0;
    int stands = 0;
    int prescriptions = 0;
    int reports = 0;
    int worksLines = 0;     // Banque_t, Banque_f and Banque_h rows
};

// Creates or upgrades the schema of db, then writes the reference data and the records in one
// transaction. Refuses a database that already holds owners. False with a French message.
bool fill(const QSqlDatabase& db, const Options& options, QString* error = nullptr, Counts* counts = nullptr);

// The folders of a data root, relative to it.
const QStringList& dataRootFolders();

// Makes a data root at options.dataRoot: its folders, the agencies' provincial folders (with
// valid/), Config_gis.ini (MTM zone 8) unless one exists, and MDB/DataKaldo.mdb filled by fill().
// Refuses to touch an existing main database. False with a French message.
bool createDataRoot(const Options& options, QString* error = nullptr, Counts* counts = nullptr);

} // namespace DemoData
