#include "platform/ServerOpening.h"

#include <postgresql/libpq-fe.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QVector>

namespace ServerOpening {

namespace {

// The connection's parameters as libpq takes them, for database (the one db names by default).
class Parameters {
public:
    // timeoutCap: the longest wait in seconds, 0 for the opening's own.
    Parameters(const QSqlDatabase& db, const QString& database, int timeoutCap = 0)
    {
        add("host", db.hostName());
        add("port", db.port() > 0 ? QString::number(db.port()) : QString());
        add("dbname", database);
        add("user", db.userName());
        add("password", db.password());
        // As long as the opening itself waited, at most.
        static const QRegularExpression timeout(QStringLiteral("connect_timeout=(\\d+)"));
        const QRegularExpressionMatch m = timeout.match(db.connectOptions());
        int seconds = m.hasMatch() ? m.captured(1).toInt() : 10;
        if (timeoutCap > 0 && (seconds <= 0 || seconds > timeoutCap)) seconds = timeoutCap;
        add("connect_timeout", QString::number(seconds));
        keys_.append(nullptr);
        values_.append(nullptr);
    }
    const char* const* keys() const { return keys_.constData(); }
    const char* const* values() const { return values_.constData(); }

private:
    void add(const char* key, const QString& value)
    {
        if (value.isEmpty()) return;
        texts_.append(value.toUtf8());
        keys_.append(key);
        values_.append(texts_.last().constData());
    }
    QList<QByteArray> texts_;  // QList: its items stay where they are as it grows
    QVector<const char*> keys_, values_;
};

struct Attempt {
    bool opened = false;
    bool askedPassword = false;  // the server asked for a password (given or not)
    bool lacksPassword = false;  // it asked for one and none was given
};

Attempt attempt(const QSqlDatabase& db, const QString& database)
{
    const Parameters p(db, database);
    PGconn* conn = PQconnectdbParams(p.keys(), p.values(), 0);
    Attempt a;
    a.opened = PQstatus(conn) == CONNECTION_OK;
    a.lacksPassword = PQconnectionNeedsPassword(conn) != 0;
    a.askedPassword = a.lacksPassword || PQconnectionUsedPassword(conn) != 0;
    PQfinish(conn);
    return a;
}

bool unknownHost(const QString& host)
{
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || !QHostAddress(host).isNull()) return false;
    return QHostInfo::fromName(host).error() == QHostInfo::HostNotFound;
}

} // namespace

Refusal of(const QSqlDatabase& db)
{
    // The opening waited its time already: whether the server is there is asked more briefly.
    const Parameters p(db, db.databaseName(), 3);
    switch (PQpingParams(p.keys(), p.values(), 0)) {
    case PQPING_OK:
        break;
    case PQPING_REJECT:  // starting up or shutting down
        return {false, QStringLiteral("le serveur ne répond pas")};
    default:
        if (unknownHost(db.hostName())) return {false, QStringLiteral("le nom du serveur est inconnu")};
        return {false, QStringLiteral("le serveur ne répond pas")};
    }
    const QString credentials = QStringLiteral("le serveur refuse l'utilisateur ou le mot de passe des réglages");
    const Attempt own = attempt(db, db.databaseName());
    if (own.opened)  // refused a moment ago, not now: a server full for a moment
        return {true, QStringLiteral("le serveur n'acceptait plus de connexions à ce moment ; recommencez")};
    if (own.lacksPassword) return {true, credentials};
    // The user and password pass if they open the database every server has.
    if (attempt(db, QStringLiteral("template1")).opened)
        return {true, QStringLiteral("la base de données %1 n'existe pas sur le serveur, ou l'utilisateur des réglages "
                                     "n'a pas le droit de s'y connecter")
                          .arg(db.databaseName())};
    if (own.askedPassword) return {true, credentials};
    // Refused before any password: the user unknown, this workstation not let in (pg_hba.conf), or
    // no connection free.
    return {true, QStringLiteral("le serveur refuse la connexion de ce poste avec l'utilisateur des réglages (utilisateur "
                                 "inconnu, poste non autorisé par le serveur, ou plus aucune connexion libre)")};
}

} // namespace ServerOpening
