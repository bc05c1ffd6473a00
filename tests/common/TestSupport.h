#pragma once
// What the tests share: temporary folders, fresh databases on both engines, the message recorder.
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QWidget;
#include <ostream>

#include "platform/Messages.h"

namespace TestSupport {

// The source tree (fixtures under tests/…).
QString sourceDir();

// A fresh SQLite database in a temporary file; the connection is removed with the object.
class SqliteDb {
public:
    SqliteDb();
    ~SqliteDb();
    QSqlDatabase db() const;
    QString path() const;
private:
    QTemporaryDir dir_;
    QString name_;
};

// The PostgreSQL test server named by KALDO_TEST_PG_HOST, _PORT, _USER, _PASSWORD, _DB (the test
// command starts one on 127.0.0.1). Each object gets an empty schema of its own, dropped at the
// end. valid() is false when no server is configured: the test then skips.
class PostgresDb {
public:
    PostgresDb();
    ~PostgresDb();
    bool valid() const { return valid_; }
    QSqlDatabase db() const;
    QString schema() const { return schema_; }
private:
    QString name_;
    QString schema_;
    bool valid_ = false;
};

// A PostgreSQL server of the test's own, in a temporary folder, for the tests that stop or
// restart it under the program (never the server the other tests share). Its database kaldo_test
// is empty at the start. valid() is false when the machine has no PostgreSQL (or the shared test
// server is not configured, as where the server tests are skipped): the test then skips.
class OwnPostgresServer {
public:
    OwnPostgresServer();
    ~OwnPostgresServer();
    bool valid() const { return valid_; }
    // A new connection to its database under the name given, opened.
    QSqlDatabase connect(const QString& connectionName) const;
    // Where it listens: 127.0.0.1 at this port, user postgres without a password.
    int port() const { return port_; }
    bool stop();
    bool start();
    bool restart();
private:
    bool control(const QString& action);
    QTemporaryDir dir_;
    QString bin_;
    int port_ = 0;
    bool valid_ = false;
};

// A fresh database of either engine: a SQLite file, or (server) a schema of the test server, for
// a database that follows the engine of the test (the quote database beside the main one).
// valid() is false on the server when none is configured.
class AnyDb {
public:
    explicit AnyDb(bool server)
    {
        if (server) server_ = std::make_unique<PostgresDb>();
        else file_ = std::make_unique<SqliteDb>();
    }
    bool valid() const { return file_ || server_->valid(); }
    QSqlDatabase db() const { return file_ ? file_->db() : server_->db(); }

private:
    std::unique_ptr<SqliteDb> file_;
    std::unique_ptr<PostgresDb> server_;
};

// Server databases of their own, for the program's own connections (which reach a database, not a
// schema), named in a settings file of the test's own (KALDO_SETTINGS) that also holds the test
// server's address and account; the databases are dropped and KALDO_SETTINGS put back at the end.
// admin must stay valid for the object's life.
class ServerSettings {
public:
    // One database per tag, "kaldo_<tag>_<process id>".
    ServerSettings(const PostgresDb& admin, const QStringList& databases);
    ~ServerSettings();
    QString name(int i) const { return names_.at(i); }
    QString file() const { return dir_.filePath("Kaldo.conf"); }

private:
    QSqlDatabase admin_;
    QByteArray previous_;
    QTemporaryDir dir_;
    QStringList names_;
};

// Every row of every table of the database (a PostgreSQL connection: of its schema), as one text
// per table: the rows written out and sorted, so that a dump taken before a refused command
// equals the one taken after it, whatever order the engine returns rows in.
QMap<QString, QString> databaseDump(const QSqlDatabase& db);

// Writes text to a file (folders created), answers the path.
QString writeFile(const QString& path, const QByteArray& content);

// A map project as other tools write it, without a viewer: read and written again through the map
// library's Python binding (python3-qgis, QgsProject.write()), in place. False with the reason when
// it could not be; unavailable then tells whether the binding is missing.
bool rewriteProjectWithPython(const QString& file, QString* why, bool* unavailable = nullptr);
// The project file without its viewer's element (<mapcanvas>), as a hand-edited one may come.
bool dropViewFromProject(const QString& file);
// Both ways a project comes without its viewer, each with its name and the rewrite that makes it.
struct ProjectWithoutView {
    const char* name;
    std::function<bool(const QString& file, QString* why)> rewrite;
};
QVector<ProjectWithoutView> projectsWithoutView();

// The bytes of the folder's files (hidden ones too) by name, those matching the name filters when
// any are given: two readings compare equal when no file was written, added or removed.
QMap<QString, QByteArray> folderFiles(const QString& folder, const QStringList& nameFilters = {});

// A control the user reads or works with on a sheet: a label with text, a titled group, a button,
// an editor, a list or grid, a tab bar (not a frame, a page or a group without a title).
bool isUserControl(const QWidget* w);

// The process's umask while the object lives.
class ScopedUmask {
public:
    explicit ScopedUmask(unsigned mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;
private:
    unsigned previous_;
};

// A file's permission bits (0644); -1 when it does not exist.
int fileMode(const QString& path);
// Sets them; false when it cannot.
bool setFileMode(const QString& path, int mode);

} // namespace TestSupport

// Readable QString and QVariant values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QVariant& value, std::ostream* os) { *os << value.toString().toStdString(); }
inline std::ostream& operator<<(std::ostream& os, const QString& text) { return os << text.toStdString(); }
