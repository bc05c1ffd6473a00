// The administrator password kept as a salted hash, and the administrator mode of the main window.
#include <QApplication>
#include <QTest>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Settings.h"
#include "shell/AdminPassword.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

namespace {

// A settings file of the test's own, so that the installation's fallback code can be set.
class OwnSettings {
public:
    // Saves the current variable, then points it at a file inside this object's temporary folder,
    // so each test reads and writes settings there.
    OwnSettings() : previous_(qgetenv("KALDO_SETTINGS"))
    {
        qputenv("KALDO_SETTINGS", dir_.filePath("Kaldo.conf").toUtf8());
    }
    ~OwnSettings() { qputenv("KALDO_SETTINGS", previous_); }
private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

QString storedPassword(const QSqlDatabase& db)
{
    // The stored column holds either the plain text or its hash, which the tests tell apart with
    // isHash.
    return queryValue(db, "SELECT MOT_PAS_S FROM Inf_pas").toString();
}

void storePassword(const QSqlDatabase& db, const QString& value)
{
    // The second column only gets a filler value; these tests read back the first.
    execSql(db, "INSERT INTO Inf_pas (MOT_PAS_S, MOT_PAS_U) VALUES (:s, :u)", {{"s", value}, {"u", "x"}});
}

class PasswordTable : public ::testing::Test {
protected:
    // Creates the tables, Inf_pas among them, on the fresh database before each test.
    void SetUp() override { ASSERT_TRUE(MainSchema::ensure(sqlite.db())); }
    TestSupport::SqliteDb sqlite;
    // Declared after the database, so it is destroyed first and the variable is restored before
    // the database goes.
    OwnSettings settings;
};

} // namespace

TEST_F(PasswordTable, HashedPasswordOpensOnlyWithTheExactText)
{
    const QString hash = AdminPassword::hash("Sapin#9");
    storePassword(sqlite.db(), hash);
    struct Case { const char* typed; bool opens; };
    // Once a hash is stored, a change of case, a trailing space, an empty text and the fallback
    // code all fail; the fallback opens only where no password exists.
    const Case cases[] = {{"Sapin#9", true}, {"sapin#9", false}, {"Sapin#9 ", false}, {"", false}, {"6041", false}};
    for (const Case& c : cases) EXPECT_EQ(AdminPassword(sqlite.db()).verify(c.typed), c.opens) << c.typed;
    // Verifying leaves an already hashed password as it is.
    EXPECT_EQ(storedPassword(sqlite.db()), hash);
}

TEST_F(PasswordTable, PlainPasswordIsAcceptedOnceThenKeptAsItsHash)
{
    // A password stored as plain text, with an apostrophe in it.
    storePassword(sqlite.db(), "L'Heureux");
    EXPECT_FALSE(AdminPassword(sqlite.db()).verify("l'heureux"));
    EXPECT_EQ(storedPassword(sqlite.db()), "L'Heureux"); // a wrong try changes nothing

    // The first right try rewrites the row with a salted hash and leaves no error.
    AdminPassword first(sqlite.db());
    EXPECT_TRUE(first.verify("L'Heureux"));
    EXPECT_TRUE(first.lastError().isEmpty()) << first.lastError();
    const QString stored = storedPassword(sqlite.db());
    EXPECT_TRUE(AdminPassword::isHash(stored));
    EXPECT_FALSE(stored.contains("Heureux"));

    EXPECT_TRUE(AdminPassword(sqlite.db()).verify("L'Heureux")); // twice: through the hash now
    EXPECT_FALSE(AdminPassword(sqlite.db()).verify("L'Heureu"));
    // Later checks, right or wrong, keep the new hash in place.
    EXPECT_EQ(storedPassword(sqlite.db()), stored);
}

TEST_F(PasswordTable, WithoutPasswordTheInstallationCodeOpens)
{
    struct Case { const char* setting; const char* typed; bool opens; };
    // A null setting leaves the settings file unwritten so the built-in code applies; a set value
    // replaces it, and an emptied one opens for no text at all.
    const Case cases[] = {
        {nullptr, "6041", true}, {nullptr, "6042", false}, {nullptr, "", false},
        {"9999", "9999", true},  {"9999", "6041", false},
        {"", "", false},         {"", "6041", false}, // an emptied setting closes the door
    };
    for (const Case& c : cases) {
        // Settings persist from case to case, so the null cases come first, while the file is
        // still unwritten.
        if (c.setting) Settings::setValue(Settings::AdminFallbackCode, QString::fromUtf8(c.setting));
        EXPECT_EQ(AdminPassword(sqlite.db()).verify(c.typed), c.opens) << c.setting << " / " << c.typed;
    }
    Settings::setValue(Settings::AdminFallbackCode, "9999");
    storePassword(sqlite.db(), ""); // a row without password counts as none
    EXPECT_TRUE(AdminPassword(sqlite.db()).verify("9999"));
    // An empty typed text does not open, even over an empty stored password.
    EXPECT_FALSE(AdminPassword(sqlite.db()).verify(""));
}

TEST_F(PasswordTable, UnreadableTableIsReportedAndClosed)
{
    // Without the table, the check fails closed and the error names the table.
    QSqlQuery(sqlite.db()).exec("DROP TABLE Inf_pas");
    AdminPassword password(sqlite.db());
    EXPECT_FALSE(password.verify("6041"));
    EXPECT_TRUE(password.lastError().contains("Inf_pas")) << password.lastError();

    // Braces avoid declaring a function; a default QSqlDatabase is invalid, so verifying fails and
    // leaves an error text.
    AdminPassword closed{QSqlDatabase()};
    EXPECT_FALSE(closed.verify("6041"));
    EXPECT_FALSE(closed.lastError().isEmpty());
}

TEST(PasswordHash, SaltedAndNeverHoldsTheText)
{
    // Two hashes of the same text differ, showing a salt in each, and both still match the text.
    const QString a = AdminPassword::hash("6041");
    const QString b = AdminPassword::hash("6041");
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains("6041"));
    EXPECT_TRUE(AdminPassword::matchesHash(a, "6041"));
    EXPECT_TRUE(AdminPassword::matchesHash(b, "6041"));
    EXPECT_FALSE(AdminPassword::matchesHash(a, "6042"));
    EXPECT_FALSE(AdminPassword::isHash("6041"));
    // A text shaped like the hash format but with empty parts matches nothing.
    EXPECT_FALSE(AdminPassword::matchesHash("pbkdf2-sha256$x$$", "6041"));
}

TEST(PasswordTablePostgres, PlainPasswordReplacedOnTheServer)
{
    TestSupport::PostgresDb pg;
    // Skipped when no server is available for the test.
    if (!pg.valid()) GTEST_SKIP();
    QString error;
    ASSERT_TRUE(MainSchema::ensure(pg.db(), &error)) << error;
    storePassword(pg.db(), "D'Amour");
    // The same upgrade from plain text to hash, checked on PostgreSQL.
    EXPECT_TRUE(AdminPassword(pg.db()).verify("D'Amour"));
    EXPECT_TRUE(AdminPassword::isHash(storedPassword(pg.db())));
    EXPECT_TRUE(AdminPassword(pg.db()).verify("D'Amour"));
}

namespace {

// The main window over a data module whose main database holds a password.
class AdministratorMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resets globals and sets the version, so the mode flag and the caption start known.
        Global_v::reset();
        Global_v::Version_courante = "1.1.0.34";
        DataModule1 = new TDataModule1;
        const QSqlDatabase db = DbConnection::openSqlite(TDataModule1::Kaldo, dir.filePath("DataKaldo.mdb"), true);
        ASSERT_TRUE(MainSchema::ensure(db));
        storePassword(db, AdminPassword::hash("Sapin#9"));
        // Built last, after the password row exists in the main database.
        F_main = new TF_main;
    }
    void TearDown() override
    {
        // The window is deleted before the data module, and both globals are cleared.
        delete F_main;
        F_main = nullptr;
        delete DataModule1;
        DataModule1 = nullptr;
    }
    // Sends a focus loss with the tab reason, which the window handles as leaving the box; a loss
    // caused by a window switch is not checked.
    static void leave(QLineEdit* box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }

    QTemporaryDir dir;
    OwnSettings settings;
    Messages::Recorder messages;
};

} // namespace

TEST_F(AdministratorMode, EnteredFromThePasswordBoxAndLeftWithAnyOtherText)
{
    const QString normal = "Kaldo Géomatique 1.1.0.34";
    const QString admin = "Kaldo Géomatique 1.1.0.34 - Mode ADMINISTRATEUR";
    F_main->Edit3->setText("Sapin#9");
    leave(F_main->Edit3);
    leave(F_main->Edit3); // twice: the caption says it once
    EXPECT_TRUE(Global_v::Mode_administrateur);
    EXPECT_EQ(F_main->windowTitle(), admin);

    leave(F_main->Edit1); // the numbering box checks the password box too
    EXPECT_TRUE(Global_v::Mode_administrateur);
    EXPECT_EQ(F_main->windowTitle(), admin);

    QFocusEvent switching(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    F_main->Edit3->setText("");
    QApplication::sendEvent(F_main->Edit3, &switching); // another program took the focus: no check
    EXPECT_TRUE(Global_v::Mode_administrateur);

    // A real leave with the box emptied closes the mode and restores the plain caption, without
    // any message.
    leave(F_main->Edit3);
    EXPECT_FALSE(Global_v::Mode_administrateur);
    EXPECT_EQ(F_main->windowTitle(), normal);

    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(" | "); // an emptied box says nothing

    // A wrong password is told once while the box keeps it, whether the mode was open or not.
    F_main->Edit3->setText("Sapin#8");
    // Leaving the password box and then the numbering box with the same wrong text gives a single
    // message.
    leave(F_main->Edit3);
    leave(F_main->Edit1);
    EXPECT_FALSE(Global_v::Mode_administrateur);
    EXPECT_EQ(messages.shown, QStringList{"Mot de passe incorrect : le mode administrateur n'est pas ouvert."});
    // Opening the mode, then leaving with a wrong text, gives the second wording, which tells that
    // the mode is closed.
    F_main->Edit3->setText("Sapin#9");
    leave(F_main->Edit3);
    F_main->Edit3->setText("Sapin#8");
    leave(F_main->Edit3);
    EXPECT_FALSE(Global_v::Mode_administrateur);
    EXPECT_EQ(messages.shown.value(1), "Mot de passe incorrect : le mode administrateur est fermé.");
    // No message repeats the typed text.
    EXPECT_FALSE(messages.shown.join(" ").contains("Sapin"));
}

// The password typed key by key into the box as it starts, then Return: the mode opens without
// leaving the box; Return on an emptied box closes it again.
TEST_F(AdministratorMode, PasswordTypedIntoTheStartingBoxThenReturn)
{
    QLineEdit* box = F_main->Edit3;
    box->setFocus();
    // Keys are sent after focus, so the box receives them as typed input.
    QTest::keyClicks(box, "Sapin#9");
    EXPECT_EQ(box->text(), "Sapin#9");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(Global_v::Mode_administrateur);

    // Selecting all and deleting empties the box; Return on it then closes the mode silently.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(Global_v::Mode_administrateur);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(" | ");

    // A wrong one: each Return tells it.
    QTest::keyClicks(box, "sapin#9");
    QTest::keyClick(box, Qt::Key_Return);
    // Unlike leaving the box, each Return repeats the message for the same wrong text.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(Global_v::Mode_administrateur);
    const QString wrong = "Mot de passe incorrect : le mode administrateur n'est pas ouvert.";
    EXPECT_EQ(messages.shown, QStringList({wrong, wrong}));
}

TEST_F(AdministratorMode, MissingDatabaseIsToldOnce)
{
    // Closing the named connection leaves the window no database to check against.
    DbConnection::closeConnection(TDataModule1::Kaldo);
    F_main->Edit3->setText("6041");  // a password to check: the box starts empty
    // Three leaves give one message: the missing database is told only once.
    for (int i = 0; i < 3; ++i) leave(F_main->Edit1);
    EXPECT_FALSE(Global_v::Mode_administrateur);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_FALSE(messages.shown[0].contains("Sapin"));
}
