#include "platform/DbConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <sqlite3.h>
#include <string>

#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/NameOrder.h"
#include "platform/NetworkShare.h"
#include "platform/ServerConnection.h"
#include "platform/ServerOpening.h"
#include "platform/Settings.h"
#include "platform/ShareLock.h"

namespace {

// UPPER by the Unicode simple mapping of each character, as the server's upper() does under a
// UTF-8 locale (one character for one: "ß" stays "ß"). NULL stays NULL; a number gives its text.
void unicodeUpper(sqlite3_context* context, int, sqlite3_value** arguments)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    if (!text) return; // NULL, or out of memory (then SQLite reports it)
    const int size = sqlite3_value_bytes(arguments[0]);
    std::string ascii(text, size_t(size));
    bool plain = true;
    for (char& c : ascii) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            plain = false;
            break;
        }
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    if (plain) {
        sqlite3_result_text(context, ascii.data(), size, SQLITE_TRANSIENT);
        return;
    }
    const QVector<uint> characters = QString::fromUtf8(text, size).toUcs4();
    QVector<uint> upper(characters.size());
    for (int i = 0; i < characters.size(); ++i) upper[i] = QChar::toUpper(characters[i]);
    const QByteArray bytes = QString::fromUcs4(upper.constData(), upper.size()).toUtf8();
    sqlite3_result_text(context, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
}


// Whether the file's header says write-ahead log (its read and write versions are 2).
bool inWriteAheadLog(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(20);
    return head.size() == 20 && head.at(18) == 2 && head.at(19) == 2;
}

// Waits a few seconds at most for the writer to leave the write-ahead log.
void waitForRollbackJournal(const QString& path)
{
    for (int waited = 0; waited < 10000 && inWriteAheadLog(path); waited += 20) QThread::msleep(20);
}

// Over a share the file must use the rollback journal. Leaving the write-ahead log needs the file
// alone for a moment: a reader opening at that very moment makes it fail, so it is asked again.
void leaveWriteAheadLog(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    for (int waited = 0; waited < 10000; waited += 20) {
        if (q.exec(QStringLiteral("PRAGMA journal_mode = DELETE")) && q.next() &&
            q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
            return;
        q.finish();
        QThread::msleep(20);
    }
}

} // namespace

namespace DbConnection {

void addTextFunctions(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection) return;
    if (sqlite3_create_function_v2(connection, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, unicodeUpper,
                                   nullptr, nullptr, nullptr)
        != SQLITE_OK)
        throw DatasetError(QStringLiteral("La fonction UPPER ne peut pas être installée sur la base de données %1 : %2")
                               .arg(db.databaseName(), QString::fromUtf8(sqlite3_errmsg(connection))));
    if (sqlite3_create_collation_v2(connection, NameOrder::collation().toUtf8().constData(), SQLITE_UTF8, nullptr,
                                    NameOrder::compareUtf8, nullptr)
        != SQLITE_OK)
        throw DatasetError(QStringLiteral("L'ordre des noms ne peut pas être installé sur la base de données %1 : %2")
                               .arg(db.databaseName(), QString::fromUtf8(sqlite3_errmsg(connection))));
}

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
    // The write-ahead log shares memory between the processes of one host only: over a network
    // share it would let two workstations corrupt the file. The rollback journal locks the file
    // itself instead, which still does not keep two machines' caches apart: one process writes
    // the file at a time, the others read it.
    const bool shared = Settings::value(Settings::DbOnShare, false).toBool() || NetworkShare::isOnNetworkShare(path);
    const ShareLock::Attempt lock = shared ? ShareLock::take(path, name) : ShareLock::Attempt{true, {}, {}};
    // A reader must not open the file in write-ahead log mode (left so by a program that had it on
    // a local disk): its connection would keep the writer from leaving that mode, and would fail
    // while the writer leaves it. The writer leaves it as it opens: wait for it.
    if (shared && !lock.held) waitForRollbackJournal(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockWaitMilliseconds());
    db.setConnectOptions(lock.held ? busy : busy + QStringLiteral(";QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        const QString why = db.lastError().text();
        closeConnection(name);
        throw DatasetError(QStringLiteral("Impossible d'ouvrir la base de données %1 : %2").arg(path, why));
    }
    addTextFunctions(db);
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    if (lock.held && shared)
        leaveWriteAheadLog(db);
    else if (lock.held)
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    else
        Messages::show(ShareLock::readOnlyMessage(path, lock));
    static bool told = false;
    if (shared && lock.held && !told) {
        told = true;
        Messages::show(QStringLiteral("La base de données %1 est sur un partage réseau : elle est ouverte sans journal "
                                      "anticipé, plus lentement. Plusieurs postes de travail doivent partager le serveur "
                                      "de base de données PostgreSQL (voir le fichier README).")
                           .arg(QDir::toNativeSeparators(path)));
    }
    return db;
}

QSqlDatabase openMain(const QString& name, const QString& sqlitePath)
{
    if (Settings::value(Settings::DbDriver).toString() != QLatin1String("QPSQL"))
        return openSqlite(name, sqlitePath, true);
    return openServer(name);
}

namespace {

QString mainServerDatabase() { return Settings::value(Settings::DbName, "kaldo").toString(); }

QSqlDatabase openServerDatabase(const QString& name, const QString& database)
{
    closeConnection(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(Settings::value(Settings::DbHost, "127.0.0.1").toString());
    db.setPort(Settings::value(Settings::DbPort, 5432).toInt());
    db.setDatabaseName(database);
    db.setUserName(Settings::value(Settings::DbUser).toString());
    db.setPassword(Settings::value(Settings::DbPassword).toString());
    // No wait for another workstation's lock lasts more than a few seconds: the user is told
    // instead. The workstation's name goes with its sessions, so that the server can tell who.
    QString host = QSysInfo::machineHostName();
    host.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")));
    db.setConnectOptions(QStringLiteral("connect_timeout=10;options='-c lock_timeout=%1 -c application_name=%2'")
                             .arg(lockWaitMilliseconds())
                             .arg(host.isEmpty() ? QStringLiteral("Kaldo") : host.left(60)));
    if (!db.open())
        throw DatasetError(QStringLiteral("Impossible de se connecter au serveur de base de données %1 : %2")
                               .arg(db.hostName(), ServerOpening::of(db).why));
    return db;
}

} // namespace

QSqlDatabase openServer(const QString& name) { return openServerDatabase(name, mainServerDatabase()); }

QSqlDatabase openQuoteServer(const QString& name)
{
    const QString database = Settings::value(Settings::DbQuoteName).toString().trimmed();
    const QString where = QStringLiteral("Indiquez dans %1 le réglage %2 : le nom de la base des devis sur le serveur "
                                         "%3, une base distincte de la base principale, la même sur chaque poste "
                                         "(voir le fichier README).")
                              .arg(QDir::toNativeSeparators(Settings::fileName()), Settings::DbQuoteName,
                                   Settings::value(Settings::DbHost, "127.0.0.1").toString());
    if (database.isEmpty())
        throw DatasetError(QStringLiteral("La base des devis d'opération n'est pas nommée. ") + where);
    if (database.compare(mainServerDatabase(), Qt::CaseInsensitive) == 0)
        throw DatasetError(QStringLiteral("La base des devis d'opération porte le nom de la base principale (%1). ")
                               .arg(database)
                           + where);
    return openServerDatabase(name, database);
}

bool isPostgres(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QPSQL"); }

int lockWaitMilliseconds() { return 5000; }

QString describe(const QSqlDatabase& db)
{
    if (isPostgres(db))
        return QStringLiteral("la base %1 du serveur %2:%3").arg(db.databaseName(), db.hostName()).arg(db.port());
    return QStringLiteral("le fichier %1").arg(QDir::toNativeSeparators(db.databaseName()));
}

void closeConnection(const QString& name)
{
    ShareLock::release(name);
    if (!QSqlDatabase::contains(name)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace DbConnection
