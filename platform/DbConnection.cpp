#include "platform/DbConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/NetworkShare.h"
#include "platform/Settings.h"

namespace DbConnection {

FileKind fileKind(const QString& path)
{
    QFile f(path);
    if (!f.exists()) return FileKind::Missing;
    if (!f.open(QIODevice::ReadOnly)) return FileKind::Other;
    const QByteArray head = f.read(32);
    if (head.isEmpty()) return FileKind::Empty;
    if (head.startsWith(QByteArray("SQLite format 3\0", 16))) return FileKind::Sqlite;
    if (head.mid(4).startsWith("Standard Jet DB") || head.mid(4).startsWith("Standard ACE DB"))
        return FileKind::Access;
    return FileKind::Other;
}

QSqlDatabase openSqlite(const QString& name, const QString& path, bool createIfMissing)
{
    switch (fileKind(path)) {
    case FileKind::Access:
        throw DatasetError(QStringLiteral("La base de données %1 est une base Access : elle ne peut pas être "
                                          "ouverte par cette version. Convertissez-la en SQLite.").arg(path));
    case FileKind::Other:
        throw DatasetError(QStringLiteral("Le fichier %1 n'est pas une base de données reconnue.").arg(path));
    case FileKind::Missing:
        if (!createIfMissing)
            throw DatasetError(QStringLiteral("La base de données %1 est introuvable.").arg(path));
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw DatasetError(QStringLiteral("Impossible de créer le répertoire de %1.").arg(path));
        break;
    default:
        break;
    }
    closeConnection(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw DatasetError(QStringLiteral("Impossible d'ouvrir la base de données %1 : %2")
                               .arg(path, db.lastError().text()));
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // The write-ahead log shares memory between the processes of one host only: over a network
    // share it would let two workstations corrupt the file. The rollback journal locks the file
    // itself instead.
    const bool shared = NetworkShare::isOnNetworkShare(path);
    q.exec(shared ? QStringLiteral("PRAGMA journal_mode = DELETE") : QStringLiteral("PRAGMA journal_mode = WAL"));
    static bool told = false;
    if (shared && !told) {
        told = true;
        Messages::show(QStringLiteral("La base de données %1 est sur un partage réseau : elle est ouverte sans journal "
                                      "anticipé, plus lentement. Plusieurs postes de travail doivent partager le serveur "
                                      "de base de données PostgreSQL (voir la section « %2 » du fichier README).")
                           .arg(QDir::toNativeSeparators(path), SeveralWorkstationsSection));
    }
    return db;
}

QSqlDatabase openMain(const QString& name, const QString& sqlitePath)
{
    if (Settings::value(Settings::DbDriver).toString() != QLatin1String("QPSQL"))
        return openSqlite(name, sqlitePath, true);
    return openServer(name);
}

QSqlDatabase openServer(const QString& name)
{
    closeConnection(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(Settings::value(Settings::DbHost, "127.0.0.1").toString());
    db.setPort(Settings::value(Settings::DbPort, 5432).toInt());
    db.setDatabaseName(Settings::value(Settings::DbName, "kaldo").toString());
    db.setUserName(Settings::value(Settings::DbUser).toString());
    db.setPassword(Settings::value(Settings::DbPassword).toString());
    if (!db.open())
        throw DatasetError(QStringLiteral("Impossible de se connecter au serveur de base de données %1 : %2")
                               .arg(db.hostName(), db.lastError().text()));
    return db;
}

bool isPostgres(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QPSQL"); }

void closeConnection(const QString& name)
{
    if (!QSqlDatabase::contains(name)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace DbConnection
