// A workstation whose connection the server refuses is told why by what the server answers, never
// by its words: the shared test server speaks French (where the machine has the locale), as an
// agency's server set up in French does, and the client library speaks the workstation's language.
#include <QTcpServer>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Settings.h"

TEST(ServerOpening, ARefusedConnectionIsToldByWhatTheServerAnsweredInAnyLanguage)
{
    TestSupport::PostgresDb admin;
    if (!admin.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    const QString language = queryValue(admin.db(), "SHOW lc_messages").toString();
    if (!language.startsWith("fr"))
        GTEST_SKIP() << "the test server does not speak French (lc_messages " << language.toStdString()
                     << "): the locale fr_FR.UTF-8 could not be made on this machine";
    // The role that signs in with a password (the test server trusts every other one).
    execSql(admin.db(), "DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kaldo_mdp') THEN "
                        "CREATE ROLE kaldo_mdp LOGIN; END IF; END$$");
    execSql(admin.db(), "ALTER ROLE kaldo_mdp PASSWORD 'Bon mot de passe'");
    int nobodyListens = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        nobodyListens = probe.serverPort();
    }
    const QString port = qEnvironmentVariable("KALDO_TEST_PG_PORT");
    const QString database = qEnvironmentVariable("KALDO_TEST_PG_DB");
    const QString credentials = "le serveur refuse l'utilisateur ou le mot de passe des réglages";
    const struct {
        const char* what;
        QString port, database, user, password;
        QString why;  // after "Impossible de se connecter au serveur de base de données 127.0.0.1 : "
    } cases[] = {
        {"a wrong password", port, database, "kaldo_mdp", "Mauvais mot", credentials},
        {"no password where one is asked", port, database, "kaldo_mdp", "", credentials},
        {"a database the server does not hold", port, "kaldo_absente", "kaldo_mdp", "Bon mot de passe",
         "la base de données kaldo_absente n'existe pas sur le serveur, ou l'utilisateur des réglages n'a pas le droit "
         "de s'y connecter"},
        {"a user the server does not know, let in without a password", port, database, "kaldo_inconnu", "",
         "le serveur refuse la connexion de ce poste avec l'utilisateur des réglages (utilisateur inconnu, poste non "
         "autorisé par le serveur, ou plus aucune connexion libre)"},
        {"nothing listening", QString::number(nobodyListens), database, "kaldo_mdp", "Bon mot de passe",
         "le serveur ne répond pas"},
    };
    TestSupport::ServerSettings settings(admin, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::setValue(Settings::DbPort, c.port);
        Settings::setValue(Settings::DbName, c.database);
        Settings::setValue(Settings::DbUser, c.user);
        Settings::setValue(Settings::DbPassword, c.password);
        QString said;
        try {
            DbConnection::openServer("opening_refused");
            ADD_FAILURE() << "opened";
        } catch (const DatasetError& e) {
            said = e.text;
        }
        DbConnection::closeConnection("opening_refused");
        EXPECT_EQ(said, "Impossible de se connecter au serveur de base de données 127.0.0.1 : " + c.why);
    }
    // The right password opens it.
    Settings::setValue(Settings::DbPort, port);
    Settings::setValue(Settings::DbName, database);
    Settings::setValue(Settings::DbPassword, "Bon mot de passe");
    EXPECT_NO_THROW(DbConnection::openServer("opening_refused"));
    DbConnection::closeConnection("opening_refused");
}
