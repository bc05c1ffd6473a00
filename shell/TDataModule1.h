#pragma once
// The data module: the one owner of the program's database connections and named datasets, and
// the place where the record rules hang on the dataset events.
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "shell/DatasetCatalogue.h"

class TDataModule1 : public QObject, public DatasetCatalogue {
    Q_OBJECT
public:
    explicit TDataModule1(QObject* parent = nullptr);
    ~TDataModule1() override;

    // Connection names (QSqlDatabase::database(name)).
    static inline const QString Kaldo = QStringLiteral("ADOConnection_kaldo");
    static inline const QString Talven = QStringLiteral("ADOConnection_talven");
    static inline const QString FDM = QStringLiteral("ADOConnection_FDM");
    static inline const QString Sigga = QStringLiteral("ADOConnection_SIGGA");

    QSqlDatabase ADOConnection_kaldo() const;
    QSqlDatabase ADOConnection_talven() const;
    QSqlDatabase ADOConnection_FDM() const;
    QSqlDatabase ADOConnection_SIGGA() const;

    // The creation steps: compaction when asked, then the TALVEN, main and quote databases, then
    // the structure upgrade. False with the French message in lastError when the main database
    // could not be opened or upgraded (the program goes on without it).
    bool wwc();
    QString lastError() const { return lastError_; }
    // Compacts the SQLite file into a copy, checks the copy, then replaces the original; the
    // original is untouched when any step fails.
    static bool CompactAndRepair(const QString& db);
    // Creates or upgrades the main database's structure and sets Mode_secteur.
    bool UpdateStructure();
    // Opens <folder>/valid/Sigga_valid.mdb as ADOConnection_SIGGA; false with lastError.
    bool openSigga(const QString& provincialFolder);
    void closeSigga();

    static QString mainDatabasePath();   // <data root>/MDB/DataKaldo.mdb
    static QString quoteDatabasePath();  // <data root>/MDB/Bd1_be.mdb
    // The quote database as a message names it: the file, or the server's database.
    static QString quoteDatabaseLabel();
    static QString talvenDatabasePath(); // <Path_talven>/MDB/DataTalven.mdb

private:
    // False with lastError when the data root is missing, or when its main database file is
    // missing and the user does not ask for an empty one.
    bool confirmMainDatabase();
    // False with lastError when the settings file cannot be used and the user does not ask for
    // the local database in place of the one it names.
    bool confirmSettings();
    bool confirmUnknownSettings();
    QString lastError_;
};

extern TDataModule1* DataModule1;
