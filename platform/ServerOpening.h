#pragma once
// Why a connection to the database server could not be opened. The driver's text is in the words
// of the client library and of the server, each in its own language (a server set up in French
// says its refusals in French), and a failed opening carries no error code: the server is asked
// again, by the client library's own answers (whether the server answers at all, whether it asked
// for a password, whether the same user and password open another database), never by its words.
#include <QString>

class QSqlDatabase;

namespace ServerOpening {

struct Refusal {
    bool answering = false;  // the server answered, and refused; false: it is away (stopped, restarting, out of reach)
    QString why;             // in French, lower case, to follow "Impossible de se connecter … :"
};

// Asked after db (a QPSQL connection) failed to open, with its host, port, database, user and
// password. Never says the password.
Refusal of(const QSqlDatabase& db);

} // namespace ServerOpening
