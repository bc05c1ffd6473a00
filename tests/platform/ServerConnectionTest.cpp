// A workstation whose server connection drops while a row is being edited: the save is refused
// with a French message, the edit stays on screen and nothing reaches the server; once the server
// answers again the same save goes through without restarting.
#include <QCoreApplication>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/RecordEdit.h"
#include "platform/ServerConnection.h"

namespace {

void run(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
}

} // namespace

TEST(ServerConnection, DroppedMidEditLosesNothingAndRecovers)
{
    TestSupport::PostgresDb admin;
    if (!admin.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    // The workstation logs in as a role of its own, so that its logins can be refused for a while
    // (the server "away") without touching the other tests' connections.
    const QString role = "kaldo_poste_" + QString::number(QCoreApplication::applicationPid());
    run(admin.db(), "DROP ROLE IF EXISTS " + role);
    run(admin.db(), "CREATE ROLE " + role + " LOGIN");
    run(admin.db(), "GRANT USAGE ON SCHEMA " + admin.schema() + " TO " + role);
    run(admin.db(), "ALTER ROLE " + role + " SET search_path = " + admin.schema());
    run(admin.db(), "CREATE TABLE Releve (ID serial PRIMARY KEY, NOM varchar(20))");
    run(admin.db(), "INSERT INTO Releve (NOM) VALUES ('Avant')");
    run(admin.db(), "GRANT SELECT, INSERT, UPDATE, DELETE ON Releve TO " + role);
    // What a rule writes beside the row within the save's transaction.
    run(admin.db(), "CREATE TABLE Releve_journal (NOTE varchar(20))");
    run(admin.db(), "INSERT INTO Releve_journal (NOTE) VALUES ('Vide')");
    run(admin.db(), "GRANT SELECT, UPDATE ON Releve_journal TO " + role);
    run(admin.db(), "GRANT USAGE ON SEQUENCE releve_id_seq TO " + role);
    auto stored = [&] {
        QSqlQuery q(admin.db());
        q.exec("SELECT NOM FROM Releve");
        return q.next() ? q.value(0).toString() : QString();
    };
    auto journal = [&] {
        QSqlQuery q(admin.db());
        q.exec("SELECT NOTE FROM Releve_journal");
        return q.next() ? q.value(0).toString() : QString();
    };
    // Ends the workstation's server process and waits until it is gone.
    auto dropWorkstation = [&] {
        run(admin.db(), "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE usename = '" + role + "'");
    };

    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(admin.db(), "poste_coupe");
        db.setUserName(role);
        db.setPassword(QString());
        ASSERT_TRUE(db.open());
        Dataset ds(db);
        ds.setSql("SELECT ID, NOM FROM Releve");
        ds.open();

        enum class Cut { BeforeSave, InsideSaveTransaction };
        const struct {
            const char* name;
            Cut cut;
            bool serverAway;  // logins refused until the second save
            QString typed;
            const char* told;  // none: saved at once, the connection opened again as the save's transaction begins
        } cases[] = {
            {"connection cut, server still there", Cut::BeforeSave, false, "Coupure", nullptr},
            {"server away for a while", Cut::BeforeSave, true, "Absence", "Le serveur ne répond pas"},
            {"cut within the save's transaction", Cut::InsideSaveTransaction, false, "Transaction",
             "La connexion est rétablie"},
            {"away within the save's transaction", Cut::InsideSaveTransaction, true, "Longue", "Le serveur ne répond pas"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            bool cutPending = c.cut == Cut::InsideSaveTransaction;
            run(admin.db(), "UPDATE Releve_journal SET NOTE = 'Vide'");
            ds.beforeWrite = nullptr;
            if (cutPending) {
                // A save with a rule that writes inside its transaction (as the owner numbering does).
                ds.beforeWrite = [&](Dataset&) {
                    execSql(db, "UPDATE Releve_journal SET NOTE = 'Partiel'");
                    if (!cutPending) return;
                    cutPending = false;
                    if (c.serverAway) run(admin.db(), "ALTER ROLE " + role + " NOLOGIN");
                    dropWorkstation();
                };
            }
            ds.edit();
            ds.field("NOM").setValue(c.typed);
            if (c.cut == Cut::BeforeSave) {
                if (c.serverAway) run(admin.db(), "ALTER ROLE " + role + " NOLOGIN");
                dropWorkstation();
            }
            QString message;
            try {
                ds.post();
            } catch (const DatasetError& e) {
                message = e.text;
            }
            if (!c.told) {
                EXPECT_EQ(message, "");
                EXPECT_FALSE(ds.isEditing());
                EXPECT_EQ(stored(), c.typed);
                continue;
            }
            EXPECT_TRUE(message.startsWith("La connexion au serveur de base de données a été perdue : "
                                           "l'opération en cours n'a pas été enregistrée."))
                << message;
            EXPECT_TRUE(message.contains(c.told)) << message;
            EXPECT_TRUE(ds.isEditing()) << "the edit is not reported as saved";
            EXPECT_EQ(ds.field("NOM").asString(), c.typed);
            EXPECT_NE(stored(), c.typed);
            EXPECT_NE(journal(), "Partiel") << "half a transaction reached the server";

            // Still away: the next try says so again and loses nothing.
            if (c.serverAway) {
                EXPECT_THROW(ds.post(), DatasetError);
                EXPECT_TRUE(ds.isEditing());
                run(admin.db(), "ALTER ROLE " + role + " LOGIN");
            }
            EXPECT_TRUE(ds.post());
            EXPECT_EQ(stored(), c.typed);
            ds.refresh();
            EXPECT_EQ(ds.field("NOM").asString(), c.typed);
        }

        // A new row after another statement found the connection lost and opened it again: the
        // dataset's insert, kept prepared on the lost connection, is prepared anew.
        ds.beforeWrite = nullptr;
        ASSERT_TRUE(ds.append());
        ds.field("NOM").setValue("Premier");
        EXPECT_TRUE(ds.post());
        dropWorkstation();
        EXPECT_THROW(execSql(db, "UPDATE Releve SET NOM = NOM WHERE ID = 0"), DatasetError);
        ASSERT_TRUE(ds.append());
        ds.field("NOM").setValue("Second");
        EXPECT_TRUE(ds.post());
        QSqlQuery count(admin.db());
        count.exec("SELECT COUNT(*) FROM Releve WHERE NOM IN ('Premier', 'Second')");
        EXPECT_TRUE(count.next() && count.value(0).toInt() == 2);

        // The same within the save's transaction (a rule that reads there, as the owner numbering
        // does): nothing of the lost connection is sent on the new one, which would abort it.
        ds.beforeWrite = [&](Dataset&) { queryValue(db, "SELECT COUNT(*) FROM Releve"); };
        ASSERT_TRUE(ds.append());
        ds.field("NOM").setValue("Troisieme");
        EXPECT_TRUE(ds.post());
        dropWorkstation();
        EXPECT_EQ(queryValue(db, "SELECT NOM FROM Releve WHERE NOM = 'Troisieme'").toString(), "Troisieme");
        ASSERT_TRUE(ds.append());
        ds.field("NOM").setValue("Quatrieme");
        try {
            EXPECT_TRUE(ds.post());
        } catch (const DatasetError& e) {
            ADD_FAILURE() << "the first save after the connection came back: " << e.text.toStdString();
        }
        count.exec("SELECT COUNT(*) FROM Releve WHERE NOM = 'Quatrieme'");
        EXPECT_TRUE(count.next() && count.value(0).toInt() == 1);
        ds.beforeWrite = nullptr;

        // A command checks the connection before it starts: cut, it is opened again without a word;
        // the server away, the command is told so, of reading.
        dropWorkstation();
        QString why;
        EXPECT_TRUE(ServerConnection::ready(db, &why)) << why.toStdString();
        EXPECT_TRUE(db.isOpen());
        run(admin.db(), "ALTER ROLE " + role + " NOLOGIN");
        dropWorkstation();
        EXPECT_FALSE(ServerConnection::ready(db, &why));
        EXPECT_EQ(why, ServerConnection::readMessage());
        EXPECT_FALSE(ServerConnection::ready(db, &why)) << "still away";
        run(admin.db(), "ALTER ROLE " + role + " LOGIN");
        EXPECT_TRUE(ServerConnection::ready(db, &why)) << why.toStdString();
        EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Releve WHERE NOM = 'Quatrieme'").toInt(), 1);
    }
    QSqlDatabase::removeDatabase("poste_coupe");
    run(admin.db(), "DROP TABLE Releve");
    run(admin.db(), "DROP TABLE Releve_journal");
    run(admin.db(), "DROP OWNED BY " + role);
    run(admin.db(), "DROP ROLE " + role);
}

// A record's edit with rows typed in its grids when the connection drops, or the server goes away
// for a while: nothing typed is lost; the Save, once the server answers, writes it all.
TEST(ServerConnection, AnEditsRowsSurviveALostConnectionAndAreSavedOnceTheServerAnswers)
{
    TestSupport::PostgresDb admin;
    if (!admin.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    const QString role = "kaldo_edit_" + QString::number(QCoreApplication::applicationPid());
    run(admin.db(), "DROP ROLE IF EXISTS " + role);
    run(admin.db(), "CREATE ROLE " + role + " LOGIN");
    run(admin.db(), "GRANT USAGE ON SCHEMA " + admin.schema() + " TO " + role);
    run(admin.db(), "ALTER ROLE " + role + " SET search_path = " + admin.schema());
    run(admin.db(), "CREATE TABLE Fiche (ID serial PRIMARY KEY, NOM varchar(20))");
    run(admin.db(), "INSERT INTO Fiche (NOM) VALUES ('Avant')");
    run(admin.db(), "CREATE TABLE Ligne (ID serial PRIMARY KEY, NOM varchar(20))");
    run(admin.db(), "GRANT SELECT, INSERT, UPDATE, DELETE ON Fiche, Ligne TO " + role);
    run(admin.db(), "GRANT USAGE ON SEQUENCE fiche_id_seq, ligne_id_seq TO " + role);
    const auto storedLines = [&] {
        QSqlQuery q(admin.db());
        q.exec("SELECT string_agg(NOM, ', ' ORDER BY ID) FROM Ligne");
        return q.next() ? q.value(0).toString() : QString();
    };
    const auto storedName = [&] {
        QSqlQuery q(admin.db());
        q.exec("SELECT NOM FROM Fiche");
        return q.next() ? q.value(0).toString() : QString();
    };
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(admin.db(), "poste_edition");
        db.setUserName(role);
        db.setPassword(QString());
        ASSERT_TRUE(db.open());
        Dataset record(db);
        record.setSql("SELECT ID, NOM FROM Fiche");
        record.open();
        RecordEdit::declareRecord(&record);
        Dataset lines(db);
        lines.setSql("SELECT ID, NOM FROM Ligne ORDER BY ID");
        lines.open();
        RecordEdit::belongsTo(&lines, {&record});
        for (bool serverAway : {false, true}) {
            SCOPED_TRACE(serverAway ? "server away for a while" : "connection cut");
            const QString name = serverAway ? "Absence" : "Coupure";
            ASSERT_TRUE(record.edit());
            record.field("NOM").setValue(name);
            for (const QString& line : {name + " 1", name + " 2"}) {
                ASSERT_TRUE(lines.append());
                lines.field("NOM").setValue(line);
                ASSERT_TRUE(lines.post());
            }
            if (serverAway) run(admin.db(), "ALTER ROLE " + role + " NOLOGIN");
            run(admin.db(), "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE usename = '" + role + "'");
            if (serverAway) {
                try {
                    record.post();
                    ADD_FAILURE() << "saved while the server refuses the workstation";
                } catch (const DatasetError& e) {
                    EXPECT_TRUE(e.text.contains("La connexion au serveur de base de données a été perdue")) << e.text.toStdString();
                }
                EXPECT_TRUE(record.isEditing());
                EXPECT_EQ(lines.recordCount(), 4) << "the rows typed stay on screen";
                EXPECT_NE(storedName(), name);
                run(admin.db(), "ALTER ROLE " + role + " LOGIN");
            }
            // The first Save once the server answers writes the record and every row typed.
            try {
                EXPECT_TRUE(record.post());
            } catch (const DatasetError& e) {
                ADD_FAILURE() << "the save once the server answers: " << e.text.toStdString();
            }
            EXPECT_EQ(storedName(), name);
        }
        EXPECT_EQ(storedLines(), "Coupure 1, Coupure 2, Absence 1, Absence 2");
        {
            // What a rollback to a savepoint undid within the edit does not come back when its
            // writes run again on the connection opened anew.
            SCOPED_TRACE("a write undone by a rollback to its savepoint");
            ASSERT_TRUE(record.edit());
            record.field("NOM").setValue("Retour");
            {
                RecordEdit::Within within(&record);
                inTransaction(db, [&] {
                    execSql(db, "INSERT INTO Ligne (NOM) VALUES ('Gardée')");
                    execSql(db, "SAVEPOINT essai");
                    execSql(db, "INSERT INTO Ligne (NOM) VALUES ('Défaite')");
                    execSql(db, "ROLLBACK TO SAVEPOINT essai");
                    execSql(db, "RELEASE SAVEPOINT essai");
                });
            }
            run(admin.db(), "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE usename = '" + role + "'");
            try {
                EXPECT_TRUE(record.post());
            } catch (const DatasetError& e) {
                ADD_FAILURE() << e.text.toStdString();
            }
            EXPECT_EQ(storedName(), "Retour");
            EXPECT_EQ(storedLines(), "Coupure 1, Coupure 2, Absence 1, Absence 2, Gardée");
        }
        {
            // A workstation that only read since the server dropped it: its next edit and Save go
            // through without a word.
            SCOPED_TRACE("only read before the connection was cut");
            run(admin.db(), "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE usename = '" + role + "'");
            try {
                ASSERT_TRUE(record.edit());
                record.field("NOM").setValue("Relue");
                ASSERT_TRUE(lines.append());
                lines.field("NOM").setValue("Après");
                EXPECT_TRUE(lines.post());
                EXPECT_TRUE(record.post());
            } catch (const DatasetError& e) {
                ADD_FAILURE() << e.text.toStdString();
            }
            EXPECT_EQ(storedName(), "Relue");
            EXPECT_EQ(storedLines(), "Coupure 1, Coupure 2, Absence 1, Absence 2, Gardée, Après");
        }
    }
    QSqlDatabase::removeDatabase("poste_edition");
    run(admin.db(), "DROP TABLE Fiche");
    run(admin.db(), "DROP TABLE Ligne");
    run(admin.db(), "DROP OWNED BY " + role);
    run(admin.db(), "DROP ROLE " + role);
}

// Another workstation's change to a line the edit changed and left, met after the connection was
// lost: told as without the loss (the line by its name, the column by its caption, both values),
// the edit kept whole, the next Save storing the user's values once. So too when the change was
// told before the loss, or the line deleted meanwhile. A Save that went through before the server
// went away is told as done.
TEST(ServerConnection, AnotherWorkstationsChangeMetAfterALostConnectionIsToldAsWithoutTheLoss)
{
    TestSupport::PostgresDb admin;
    if (!admin.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    const QString role = "kaldo_conflit_" + QString::number(QCoreApplication::applicationPid());
    run(admin.db(), "DROP ROLE IF EXISTS " + role);
    run(admin.db(), "CREATE ROLE " + role + " LOGIN");
    run(admin.db(), "GRANT USAGE ON SCHEMA " + admin.schema() + " TO " + role);
    run(admin.db(), "ALTER ROLE " + role + " SET search_path = " + admin.schema());
    run(admin.db(), "CREATE TABLE Chantier (ID serial PRIMARY KEY, NOM varchar(20))");
    run(admin.db(), "CREATE TABLE Travail (ID serial PRIMARY KEY, CODE varchar(4), SURF real)");
    run(admin.db(), "GRANT SELECT, INSERT, UPDATE, DELETE ON Chantier, Travail TO " + role);
    run(admin.db(), "GRANT USAGE ON SEQUENCE chantier_id_seq, travail_id_seq TO " + role);
    RecordEdit::describeRows("Travail", [](const QVariantMap& r) { return "la ligne " + r.value("CODE").toString(); }, true,
                             {{"SURF", "Surface"}});
    const auto stored = [&] {
        QSqlQuery q(admin.db());
        q.exec("SELECT (SELECT NOM FROM Chantier) || ' / ' || COALESCE((SELECT string_agg(CODE || ' ' || SURF, ', ' "
               "ORDER BY ID) FROM Travail), '')");
        return (q.next() ? q.value(0).toString() : QString()).toStdString();
    };
    const auto cut = [&] {
        run(admin.db(), "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE usename = '" + role + "'");
    };
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(admin.db(), "poste_conflit");
        db.setUserName(role);
        db.setPassword(QString());
        ASSERT_TRUE(db.open());
        Dataset record(db);
        record.setSql("SELECT ID, NOM FROM Chantier");
        RecordEdit::declareRecord(&record);
        Dataset lines(db);
        lines.setSql("SELECT ID, CODE, SURF FROM Travail ORDER BY ID");
        RecordEdit::belongsTo(&lines, {&record});

        const struct {
            const char* name;
            const char* other;     // the other workstation's write
            bool toldBeforeTheCut;
            const char* told;      // what the refusal says of the line
            const char* saved;     // stored by the next Save
        } cases[] = {
            {"changed, then the cut", "UPDATE Travail SET SURF = 4 WHERE CODE = 'DMEC'", false,
             "La ligne DMEC : Surface : « 4 » (la vôtre : « 3.5 »)", "Nouveau / DMEC 3.5, PMEC 2"},
            {"changed, told, then the cut", "UPDATE Travail SET SURF = 4 WHERE CODE = 'DMEC'", true,
             "La ligne DMEC : Surface : « 4 » (la vôtre : « 3.5 »)", "Nouveau / DMEC 3.5, PMEC 2"},
            {"deleted, then the cut", "DELETE FROM Travail WHERE CODE = 'DMEC'", false,
             "La ligne DMEC a été supprimée entre-temps", "Nouveau / PMEC 2"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            run(admin.db(), "DELETE FROM Travail");
            run(admin.db(), "DELETE FROM Chantier");
            run(admin.db(), "INSERT INTO Chantier (NOM) VALUES ('Ancien')");
            run(admin.db(), "INSERT INTO Travail (CODE, SURF) VALUES ('DMEC', 3), ('PMEC', 1)");
            for (Dataset* ds : {&record, &lines}) {
                ds->close();
                ds->open();
            }
            ASSERT_TRUE(record.edit());
            record.field("NOM").setValue("Nouveau");
            for (const auto& [code, surf] : {std::pair<const char*, double>{"DMEC", 3.5}, {"PMEC", 2}}) {
                ASSERT_TRUE(lines.locate("CODE", code));
                ASSERT_TRUE(lines.edit());
                lines.field("SURF").setValue(surf);
                ASSERT_TRUE(lines.post());
            }
            run(admin.db(), c.other);
            const std::string byOther = stored();
            const auto refused = [&] {
                try {
                    record.post();
                    ADD_FAILURE() << "saved over the other workstation's change";
                } catch (const DatasetError& e) {
                    EXPECT_TRUE(e.text.contains(c.told)) << e.text.toStdString();
                    EXPECT_FALSE(e.text.contains("Annulez")) << e.text.toStdString();
                }
                EXPECT_TRUE(record.isEditing());
                EXPECT_EQ(stored(), byOther) << "nothing stored";
            };
            if (c.toldBeforeTheCut) refused();
            cut();
            if (!c.toldBeforeTheCut) refused();
            // Told again after a second cut: nothing more is lost.
            cut();
            try {
                EXPECT_TRUE(record.post());
            } catch (const DatasetError& e) {
                ADD_FAILURE() << "the Save once told: " << e.text.toStdString();
            }
            EXPECT_FALSE(record.isEditing());
            EXPECT_EQ(stored(), c.saved);
        }

        SCOPED_TRACE("the server gone just after the Save's commit");
        ASSERT_TRUE(record.edit());
        record.field("NOM").setValue("Dernier");
        ASSERT_TRUE(lines.locate("CODE", "PMEC"));
        ASSERT_TRUE(lines.edit());
        lines.field("SURF").setValue(5);
        ASSERT_TRUE(lines.post());
        {
            RecordEdit::Within within(&record);
            RecordEdit::whenSaved(db, [&] {
                run(admin.db(), "ALTER ROLE " + role + " NOLOGIN");
                cut();
            });
        }
        Messages::Recorder messages;
        try {
            EXPECT_TRUE(record.post());
        } catch (const DatasetError& e) {
            ADD_FAILURE() << e.text.toStdString();
        }
        EXPECT_EQ(stored(), "Dernier / PMEC 5");
        ASSERT_EQ(messages.shown.size(), 1) << messages.shown.join(" | ").toStdString();
        EXPECT_TRUE(messages.shown.first().startsWith("Les modifications sont enregistrées.")) << messages.shown.first().toStdString();
        run(admin.db(), "ALTER ROLE " + role + " LOGIN");
    }
    QSqlDatabase::removeDatabase("poste_conflit");
    run(admin.db(), "DROP TABLE Chantier");
    run(admin.db(), "DROP TABLE Travail");
    run(admin.db(), "DROP OWNED BY " + role);
    run(admin.db(), "DROP ROLE " + role);
}
