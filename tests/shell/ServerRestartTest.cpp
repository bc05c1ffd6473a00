// The database server restarted or stopped under a running workstation, on a server of the test's
// own: every read of the program reconnects by itself once the server answers, and says in French
// that it cannot read while the server is away; nothing needs a save or a restart to recover.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "billing/InvoiceNumbering.h"
#include "billing/TransferSelection.h"
#include "platform/Dataset.h"
#include "platform/Settings.h"
#include "reports/ConditionParser.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportDataSource.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/PickLists.h"
#include "shell/ProgramBody.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"
#include "shell/TF_recherche.h"

namespace {

// Runs the program's readers against a PostgreSQL server the test owns, and stops, starts or
// restarts that server between reads. The fixture points the settings file and the data-root file
// at that server and a temporary folder, creates the quote database the settings name, and
// restores the working folder and the settings variable in TearDown. The first test drives the
// search window through its controls and counts the recorded messages. The second restarts the
// server before each reader on one shared connection. The checks match this text with startsWith,
// so the message may go on after it.
const QString kAway = QStringLiteral("La connexion au serveur de base de données a été perdue et le serveur ne répond "
                                     "pas pour l'instant");

// Of the two owners only "Lévesque, Denis" contains "lév", so each search expects exactly one
// name. The list reports in the reader test expect 2 rows, one per owner. The agency row and
// invoice 2023070040 are the data behind the proposed number 2023070041.
void fill(const QSqlDatabase& db)
{
    for (const char* sql :
         {"INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0001', 'D''Anjou, Jean')",
          "INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0002', 'Lévesque, Denis')",
          "INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION) VALUES ('TENURE', '1 Privée')",
          "INSERT INTO agence (CODE, PROGRAMME, REGION_ADM, CONS_FOR, NO_FACTURE) VALUES ('01', 'AR', '01', '07', 41)",
          "INSERT INTO Facture (NUMERO) VALUES ('2023070040')"})
        execSql(db, QString::fromUtf8(sql));
}

// The program started on the server, as a workstation of the README's set-up.
class ServerRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.valid()) GTEST_SKIP() << "no PostgreSQL server of the test's own";
        Global_v::reset();
        // The previous folder and variable are kept so TearDown can put them back for later tests
        // in the same process.
        previousFolder = QDir::currentPath();
        previousSettings = qgetenv("KALDO_SETTINGS");
        const QString dataRoot = work.filePath("DataKaldo");
        QDir().mkpath(dataRoot);
        TestSupport::writeFile(work.filePath("KaldoAppPath.ini"), "[PATH KALDO GEOMATIQUE]\n" + dataRoot.toUtf8() + "\n");
        TestSupport::writeFile(work.filePath("Kaldo_no_live_update.txt"), "");
        {
            QSqlDatabase admin = server.connect("restart_admin");
            // The settings below name this database as the quote database, so it must exist on the
            // server before the program starts.
            execSql(admin, "CREATE DATABASE kaldo_devis");
        }
        // The admin handle went out of scope in the block above, so the connection can be removed
        // without Qt warning that it is still in use.
        QSqlDatabase::removeDatabase("restart_admin");
        // This is set before any setValue call, so the values below go to Kaldo.conf in the
        // temporary folder.
        qputenv("KALDO_SETTINGS", work.filePath("Kaldo.conf").toUtf8());
        Settings::setValue(Settings::DbDriver, "QPSQL");
        Settings::setValue(Settings::DbHost, "127.0.0.1");
        Settings::setValue(Settings::DbPort, server.port());
        Settings::setValue(Settings::DbName, "kaldo_test");
        Settings::setValue(Settings::DbQuoteName, "kaldo_devis");
        Settings::setValue(Settings::DbUser, "postgres");
        // The ini file and the marker file written above sit in this folder.
        QDir::setCurrent(work.path());
    }
    void TearDown() override
    {
        // The windows are destroyed before the folder is restored, while the program's state still
        // matches this test.
        destroyStartupWindows();
        QDir::setCurrent(previousFolder);
        qputenv("KALDO_SETTINGS", previousSettings);
    }

    TestSupport::OwnPostgresServer server;
    QTemporaryDir work;
    QString previousFolder;
    QByteArray previousSettings;
    Messages::Recorder messages;
};

// The owners the search window lists after a click on its search button.
QStringList searched(const QString& name)
{
    // The owners are the children of the first top-level item. When the tree is missing or has no
    // rows, the list comes back empty, as it does while the server is stopped.
    F_recherche->findChild<QLineEdit*>("Edit1")->setText(name);
    F_recherche->findChild<QPushButton*>("Button1")->click();
    QStringList owners;
    const QTreeWidget* tree = F_recherche->findChild<QTreeWidget*>("TreeView1");
    if (tree && tree->topLevelItemCount() > 0)
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i) owners << tree->topLevelItem(0)->child(i)->text(0);
    return owners;
}

TEST_F(ServerRestart, TheOwnerSearchReconnectsByItself)
{
    ASSERT_TRUE(createStartupWindows({}));
    ASSERT_TRUE(DataModule1->ADOConnection_kaldo().isOpen());
    fill(DataModule1->ADOConnection_kaldo());
    // Messages from startup and filling are dropped, so only the searches' messages count.
    messages.shown.clear();
    const QStringList found{"Lévesque, Denis"};
    EXPECT_EQ(searched("lév"), found);

    // The restart cuts the open connection, yet the same search must find the same owner and show
    // no message.
    ASSERT_TRUE(server.restart());
    EXPECT_EQ(searched("lév"), found) << "the search after the restart";
    EXPECT_EQ(messages.shown, QStringList());

    ASSERT_TRUE(server.stop());
    searched("lév");
    // Exactly one message per failed search: the away text, and no second error on top of it.
    ASSERT_EQ(messages.shown.size(), 1) << messages.shown.join(" | ");
    EXPECT_TRUE(messages.shown[0].startsWith(kAway)) << messages.shown[0];
    searched("lév");
    // The message is not suppressed after its first showing; each search made while the server is
    // away shows it again.
    EXPECT_EQ(messages.shown.size(), 2) << "still away: said again";

    ASSERT_TRUE(server.start());
    // This is cleared so the check below covers only the search made after the restart.
    messages.shown.clear();
    EXPECT_EQ(searched("lév"), found) << "the first search once the server is back";
    EXPECT_EQ(messages.shown, QStringList());
}

// Each of the program's readers, first used after a restart that cut its connection.
TEST(ServerRestartReads, EveryReaderReconnectsByItself)
{
    TestSupport::OwnPostgresServer server;
    if (!server.valid()) GTEST_SKIP() << "no PostgreSQL server of the test's own";
    {
        QSqlDatabase db = server.connect("restart_reads");
        QString error;
        ASSERT_TRUE(MainSchema::ensure(db, &error)) << error.toStdString();
        fill(db);
        // The agency's ID is read once, before any restart, and passed to the invoice-number
        // reader.
        const qlonglong agency = queryValue(db, "SELECT ID FROM agence").toLongLong();
        // The tree and the temporary root live in this block, so the readers' by-reference
        // captures stay valid through the loop.
        SearchTree tree(db);
        QTemporaryDir root;
        TestSupport::writeFile(root.filePath("RTM/rap_prod.rtm"), "");
        const struct {
            const char* name;
            std::function<QString()> read;
            QString expected;
        } readers[] = {
            {"owner search",
             [&] {
                 tree.search("lév", {}, {});
                 return tree.roots().at(0)->children.at(0)->caption;
             },
             "Lévesque, Denis"},
            {"pick list", [&] { return PickLists::descriptions(db, "TENURE").join(','); }, "1 Privée"},
            {"list condition of the catalogue",
             [&] {
                 const QString head = "SELECT P.NO_ACT FROM Inf_prod P";
                 return ConditionParser::parse("P.NOM_PROD = \"x\"", ConditionParser::tablesOf(head), db).text;
             },
             "(UPPER(RTRIM(P.NOM_PROD)) = UPPER(?))"},
            {"transfer lines",
             [&] { return TransferLines::query(db, "SELECT NUMERO FROM Facture", {}).value(0, "NUMERO").toString(); },
             "2023070040"},
            {"invoice number proposed",
             [&] {
                 return InvoiceNumbering::propose(db, InvoiceNumbering::Kind::Invoice, agency, QDate(2023, 3, 1));
             },
             "2023070041"},
            {"list of owners printed",
             [&] {
                 CatalogueSettings settings;
                 settings.db = db;
                 settings.dataRoot = root.path();
                 CatalogueRequest request;
                 request.Choix_rap = "P1";
                 const CatalogueAnswer answer = ReportCatalogue(settings).prepare(request);
                 return answer.ok() ? QString::number(answer.rows->rowCount()) : answer.error;
             },
             "2"},
            {"dataset of a list",
             [&] {
                 Dataset owners(db);
                 owners.setSql("SELECT NO_ACT FROM Inf_prod ORDER BY NO_ACT");
                 owners.open();
                 return QString::number(owners.recordCount());
             },
             "2"},
        };
        for (const auto& r : readers) {
            SCOPED_TRACE(r.name);
            // Restarting before each reader makes every reader's first use come after a cut
            // connection.
            ASSERT_TRUE(server.restart());
            // When a reader throws on the lost connection, that is recorded as a failure and the
            // loop goes on to the next reader instead of ending the test.
            try {
                EXPECT_EQ(r.read(), r.expected);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
    // The connection, the tree and the readers were destroyed at the end of the block, so the
    // connection name can be released here.
    QSqlDatabase::removeDatabase("restart_reads");
}

} // namespace
