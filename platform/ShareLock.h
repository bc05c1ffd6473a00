#pragma once
// One writer for a SQLite file on a network share. Two machines writing one file through a share
// corrupt it (each keeps pages in its own cache; the share's locks do not keep them apart). The
// process that opens such a file first holds a lock file beside it, "<file>.verrou", naming its
// host, machine, user, process and since when; any other process opens the file read-only and is
// told who holds it. A lock whose process is gone on this machine is taken over; one of another
// machine (whatever its host's name) or one naming no machine (an older version's) can only be told
// (its process cannot be seen from here): removing the file lifts it.
#include <QDateTime>
#include <QString>

namespace ShareLock {

struct Holder {
    QString host;
    QString machine; // empty in a lock of an older version
    QString user;
    qint64 process = 0;
    QDateTime since;
};

struct Attempt {
    bool held = false;   // this process holds the lock: the file may be written
    Holder holder;       // who holds it, when another process does
    QString lockFile;
};

// "<database>.verrou"
QString lockFile(const QString& database);

// Takes (or joins, for another connection of this process) the lock of the database for the
// connection named. When another live process holds it, held is false and holder names it.
Attempt take(const QString& database, const QString& connection);

// Lets go of the connection's share of the lock; the file goes with the last connection.
void release(const QString& connection);

// The host name locks carry: the machine's, or this one (tests play two machines on one); an
// empty name restores the machine's.
void setHostName(const QString& name);

// The French message of a file opened read-only because another process holds it.
QString readOnlyMessage(const QString& database, const Attempt& attempt);

} // namespace ShareLock
