#include "shell/TDataModule1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

#include "billing/QuoteDatabase.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "platform/Questions.h"
#include "platform/FilePermissions.h"
#include "platform/Paths.h"
#include "platform/RecordEdit.h"
#include "platform/Settings.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/rules/RecordRules.h"

TDataModule1* DataModule1 = nullptr;

TDataModule1::TDataModule1(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule1"));
}

TDataModule1::~TDataModule1()
{
    destroyCatalogue(); // the datasets hold the connections: they go first
    for (const QString& name : {Kaldo, Talven, FDM, Sigga}) DbConnection::closeConnection(name);
}

QSqlDatabase TDataModule1::ADOConnection_kaldo() const { return QSqlDatabase::database(Kaldo, false); }
QSqlDatabase TDataModule1::ADOConnection_talven() const { return QSqlDatabase::database(Talven, false); }
QSqlDatabase TDataModule1::ADOConnection_FDM() const { return QSqlDatabase::database(FDM, false); }
QSqlDatabase TDataModule1::ADOConnection_SIGGA() const { return QSqlDatabase::database(Sigga, false); }

QString TDataModule1::mainDatabasePath()
{
    return Paths::resolve(Paths::join({Global_v::Path_geomatique, "MDB", "DataKaldo.mdb"}));
}

QString TDataModule1::quoteDatabasePath()
{
    return Paths::resolve(Paths::join({Global_v::Path_geomatique, "MDB", "Bd1_be.mdb"}));
}

QString TDataModule1::quoteDatabaseLabel()
{
    const QSqlDatabase db = QSqlDatabase::database(FDM, false);
    if (DbConnection::isPostgres(db))
        return QStringLiteral("%1 du serveur %2").arg(db.databaseName(), db.hostName());
    if (Settings::value(Settings::DbDriver).toString() == QLatin1String("QPSQL"))
        return QStringLiteral("du serveur (réglage %1 du fichier %2)")
            .arg(Settings::DbQuoteName, QDir::toNativeSeparators(Settings::fileName()));
    return Paths::native(quoteDatabasePath());
}

QString TDataModule1::talvenDatabasePath()
{
    return Paths::resolve(Paths::join({Global_v::Path_talven, "MDB", "DataTalven.mdb"}));
}

bool TDataModule1::wwc()
{
    lastError_.clear();
    createCatalogue(this, QSqlDatabase());
    RecordRules::attach(*this, RecordRules::programContext());
    if (Global_v::Path_geomatique.isEmpty()) {
        lastError_ = QStringLiteral("Le répertoire de données n'est pas défini : la base de données principale "
                                    "ne peut pas être ouverte.");
        return false;
    }
    if (!confirmSettings() || !confirmMainDatabase()) return false;
    if (Global_v::Compacter_bd) CompactAndRepair(mainDatabasePath());
    try {
        if (!Global_v::Path_talven.isEmpty() && QFileInfo::exists(talvenDatabasePath()))
            DbConnection::openSqlite(Talven, talvenDatabasePath(), false);
    } catch (const DatasetError&) {
        // The companion database is read by no dataset: a failure leaves it closed.
    }
    try {
        DbConnection::openMain(Kaldo, mainDatabasePath());
    } catch (const DatasetError& e) {
        lastError_ = e.text;
        return false;
    }
    createCatalogue(this, ADOConnection_kaldo());
    attachFdm(QSqlDatabase());
    DbConnection::closeConnection(FDM);
    try {
        // On the server the quotes are shared like the rest: a file of this workstation would
        // keep them from the others.
        const bool onServer = DbConnection::isPostgres(ADOConnection_kaldo());
        if (onServer || QFileInfo::exists(quoteDatabasePath())) {
            if (onServer) DbConnection::openQuoteServer(FDM);
            else DbConnection::openSqlite(FDM, quoteDatabasePath(), false);
            QString error;
            if (!QuoteDatabase::ensure(ADOConnection_FDM(), &error)) throw DatasetError(error);
            attachFdm(ADOConnection_FDM());
            // The quotes a field import writes for a prescription's lines follow its Save and Cancel.
            RecordEdit::takeAlong(ADOConnection_FDM(), ADOConnection_kaldo());
        }
    } catch (const DatasetError& e) {
        DbConnection::closeConnection(FDM);
        lastError_ = e.text; // reported, the main database stays usable
    }
    return UpdateStructure() && lastError_.isEmpty();
}

bool TDataModule1::confirmSettings()
{
    const QString unusable = Settings::unusableReason();
    if (unusable.isEmpty()) return confirmUnknownSettings();
    // Without its settings the workstation would record into its own file, unseen by the others
    // when the settings name the agency's server.
    const QString local = QDir::toNativeSeparators(mainDatabasePath());
    if (Questions::yes(Questions::Id::OpenLocalDatabaseUnusableSettings, {unusable, local})) return true;
    lastError_ = QStringLiteral("Aucune base de données n'est ouverte. %1 Corrigez ce fichier, puis relancez le "
                                "programme.").arg(unusable);
    return false;
}

bool TDataModule1::confirmUnknownSettings()
{
    const QString unknown = Settings::unknownEntries();
    if (unknown.isEmpty()) return true;
    // A misspelt entry is not read: the program would go on with its default in its place, the
    // local database for a driver or a section of the database's settings.
    const bool server = Settings::value(Settings::DbDriver).toString() == QLatin1String("QPSQL");
    const QString opened =
        server ? QStringLiteral("la base %1 du serveur %2")
                     .arg(Settings::value(Settings::DbName, "kaldo").toString(),
                          Settings::value(Settings::DbHost, "127.0.0.1").toString())
               : QStringLiteral("la base de données locale");
    const bool open =
        server ? Questions::yes(Questions::Id::OpenServerDatabaseUnknownSettings, {unknown, opened})
               : Questions::yes(Questions::Id::OpenLocalDatabaseUnknownSettings,
                                {unknown, QDir::toNativeSeparators(mainDatabasePath()), opened});
    if (open) return true;
    lastError_ = QStringLiteral("Aucune base de données n'est ouverte. %1 Corrigez ce fichier, puis relancez le "
                                "programme.").arg(unknown);
    return false;
}

bool TDataModule1::confirmMainDatabase()
{
    // A server database is the server's business; only the SQLite file can be missing here.
    if (Settings::value(Settings::DbDriver).toString() == QLatin1String("QPSQL")) return true;
    const QString root = Paths::native(Global_v::Path_geomatique);
    if (!QFileInfo(root).isDir()) {
        // Nothing is created under a data root that is not there: a typing mistake in the path file
        // would otherwise become an empty working system at the next start.
        lastError_ = QStringLiteral("Le répertoire de données %1 est introuvable : la base de données principale "
                                    "ne peut pas être ouverte.").arg(root);
        return false;
    }
    const QString path = mainDatabasePath();
    if (QFileInfo::exists(path)) return true;
    if (Questions::yes(Questions::Id::CreateMainDatabase, {QDir::toNativeSeparators(path)})) return true;
    lastError_ = QStringLiteral("La base de données principale %1 est introuvable : elle n'a pas été créée.")
                     .arg(QDir::toNativeSeparators(path));
    return false;
}

bool TDataModule1::CompactAndRepair(const QString& db)
{
    if (DbConnection::fileKind(db) != DbConnection::FileKind::Sqlite) return false;
    const QString copy = db + "x";
    QFile::remove(copy);
    const QString name = QStringLiteral("compact_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        source.setDatabaseName(db);
        if (source.open()) {
            QSqlQuery q(source);
            q.prepare(QStringLiteral("VACUUM INTO ?"));
            q.addBindValue(copy);
            ok = q.exec();
            source.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (ok) { // check the copy before it replaces anything
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        check.setDatabaseName(copy);
        ok = check.open();
        if (ok) {
            QSqlQuery q(check);
            ok = q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() && q.value(0).toString() == "ok";
            check.close();
        }
        check = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    if (!ok) {
        QFile::remove(copy);
        return false;
    }
    // The other workstations open the database as they did before.
    if (!FilePermissions::matchTarget(copy, db)) {
        QFile::remove(copy);
        return false;
    }
    const QString previous = db + ".old";
    QFile::remove(previous);
    if (!QFile::rename(db, previous)) {
        QFile::remove(copy);
        return false;
    }
    if (!QFile::rename(copy, db)) {
        QFile::rename(previous, db);
        return false;
    }
    QFile::remove(previous);
    QFile::remove(db + "-wal");
    QFile::remove(db + "-shm");
    return true;
}

bool TDataModule1::UpdateStructure()
{
    const QSqlDatabase db = ADOConnection_kaldo();
    Global_v::Mode_secteur = false;
    QString error;
    if (!MainSchema::ensure(db, &error)) {
        lastError_ = QStringLiteral("La mise à jour de la structure de la base de données a échoué : %1").arg(error);
        return false;
    }
    // The database's own tables only: a PostgreSQL server lists the other schemas' tables too.
    Global_v::Mode_secteur = MainSchema::tableExists(db, QStringLiteral("SECTEUR"));
    return true;
}

void TDataModule1::closeSigga()
{
    attachSigga(QSqlDatabase());
    if (QSqlDatabase::contains(Sigga)) QSqlDatabase::database(Sigga, false).close();
}

bool TDataModule1::openSigga(const QString& provincialFolder)
{
    const QString path = Paths::resolve(Paths::join({provincialFolder, "valid", "Sigga_valid.mdb"}));
    try {
        attachSigga(QSqlDatabase());
        DbConnection::openSqlite(Sigga, path, false);
        attachSigga(ADOConnection_SIGGA());
    } catch (const DatasetError& e) {
        lastError_ = e.text;
        return false;
    }
    return true;
}
