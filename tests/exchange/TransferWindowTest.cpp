// The transfer window against the FTPS stand-in: browsing folders and links, parent, failed
// folder changes, downloads and uploads through temporary names, plain FTP only when allowed.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <unistd.h>

#include "StandInServers.h"
#include "TestSupport.h"
#include "exchange/FtpListing.h"
#include "exchange/TForm_FTP.h"

namespace {

// Answers the file's bytes, or the marker "<absent>" when it cannot be opened, so a missing file
// fails a comparison with its own text instead of passing as empty content.
QByteArray read(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Each test starts from a fresh served tree under pub: a file, a folder with a subfolder, an empty
// folder, an upload folder and two relative links. It also gets a test PKI and a local folder that
// receives downloads.
class TransferWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!StandIn::Ftp::available(&why)) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(pki.make(&why)) << why;
        root = served.filePath("pub");
        QDir(root).mkpath("docs/sous");
        QDir(root).mkpath("vide");
        QDir(root).mkpath("incoming");
        TestSupport::writeFile(root + "/a.txt", "contenu de a");
        TestSupport::writeFile(root + "/docs/plan.txt", "plan");
        // The link targets are relative, so they resolve inside the served tree. vers_docs points
        // to a folder and lien_a to a file, and the listing shows them as "name -> target".
        QFile::link("docs", root + "/vers_docs");
        QFile::link("a.txt", root + "/lien_a");
        // The incoming folder and the two links are left out of this list; incoming gets every
        // read, write and execute flag of QFile::Permissions below instead.
        for (const QString& p : {served.path(), root, root + "/docs", root + "/docs/sous", root + "/vide", root + "/a.txt",
                                 root + "/docs/plan.txt"})
            StandIn::openToAll(p);
        QFile::setPermissions(root + "/incoming", QFile::Permissions(0x7777));
    }
    // Anonymous login on the loopback address, with the test PKI's CA file so the server
    // certificate can be checked against it.
    FtpClient::Account account(quint16 port) const
    {
        FtpClient::Account a;
        a.host = "127.0.0.1";
        a.port = port;
        a.user = "anonymous";
        a.password = "kaldo@example.org";
        a.caFile = pki.caFile;
        return a;
    }
    // Reduces each listing line to what UnixListingFileName keeps; links keep their " -> target"
    // part, as the expected lists show. The result is sorted so the server's listing order does
    // not matter.
    QStringList names(const TForm_FTP& window) const
    {
        QStringList result;
        for (int i = 0; i < window.ListBox1->count(); ++i)
            result << UnixListingFileName(window.ListBox1->item(i)->text());
        result.sort();
        return result;
    }
    // Selects the single line that ends with a space and the name, then fires the window's
    // double-click handler as a user would.
    void doubleClick(TForm_FTP& window, const QString& name)
    {
        // Matching on the line's end alone would be ambiguous. For "docs", both the folder line
        // and "vers_docs -> docs" end with " docs", so link lines are dropped before exactly one
        // match is required.
        QList<QListWidgetItem*> found = window.ListBox1->findItems(" " + name, Qt::MatchEndsWith);
        found.erase(std::remove_if(found.begin(), found.end(), [](auto* i) { return i->text().contains("->"); }),
                    found.end()); // links are clicked by their whole line
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        window.ListBox1->setCurrentItem(found.first());
        window.ListBox1DblClick();
    }

    StandIn::Pki pki;
    QTemporaryDir served;
    QTemporaryDir local;
    QString root;
    // Collects every message the window shows, so tests can check both their count and their text.
    Messages::Recorder messages;
};

TEST_F(TransferWindow, BrowsesFoldersLinksAndParent)
{
    StandIn::Ftp server;
    QString why;
    ASSERT_TRUE(server.start(root, pki.goodCert, pki.goodKey, false, &why)) << why;
    TForm_FTP window(nullptr, account(server.port));
    QStringList asked;
    // Stands in for the save dialog: it records each name offered and saves into the local
    // temporary folder under that name.
    window.askSaveFile = [&](const QString& name) {
        asked << name;
        return local.filePath(name);
    };
    window.Connect_FTP();
    ASSERT_TRUE(window.connected()) << messages.shown.join(" | ");
    EXPECT_FALSE(TForm_FTP::serverIsWindows);
    EXPECT_EQ(names(window),
              (QStringList{"a.txt", "docs", "incoming", "lien_a -> a.txt", "vers_docs -> docs", "vide"}));
    EXPECT_TRUE(window.ListBox1->isEnabled());

    // The parent button at the root does nothing.
    window.SpeedButton1Click();
    // Edit4 shows the current remote folder, and at the root it stays "/".
    EXPECT_EQ(window.Edit4->text(), "/");

    doubleClick(window, "docs");
    EXPECT_EQ(window.Edit4->text(), "/docs/");
    EXPECT_EQ(names(window), (QStringList{"plan.txt", "sous"}));
    doubleClick(window, "sous");
    EXPECT_EQ(window.Edit4->text(), "/docs/sous/");
    window.SpeedButton1Click();
    EXPECT_EQ(window.Edit4->text(), "/docs/");
    window.SpeedButton1Click();
    EXPECT_EQ(window.Edit4->text(), "/");

    // A link to a folder opens it; a link to a file offers to save it.
    window.ListBox1->setCurrentItem(window.ListBox1->findItems("vers_docs -> docs", Qt::MatchEndsWith).value(0));
    window.ListBox1DblClick();
    // The path keeps the link's own name rather than its target.
    EXPECT_EQ(window.Edit4->text(), "/vers_docs/");
    window.SpeedButton1Click();
    doubleClick(window, "a.txt");
    window.ListBox1->setCurrentItem(window.ListBox1->findItems("lien_a -> a.txt", Qt::MatchEndsWith).value(0));
    window.ListBox1DblClick();
    // Both downloads went through the save hook in click order; the link is saved under the link's
    // name with the target's content.
    EXPECT_EQ(asked, (QStringList{"a.txt", "lien_a"}));
    EXPECT_EQ(read(local.filePath("a.txt")), "contenu de a");
    EXPECT_EQ(read(local.filePath("lien_a")), "contenu de a");
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(" | ");

    // A folder gone since the listing: the error is said and the folder shown stays.
    QDir(root + "/vide").removeRecursively();
    // The listing is not refreshed after the folder is removed, so "vide" can still be clicked and
    // its change of folder fails.
    doubleClick(window, "vide");
    EXPECT_EQ(window.Edit4->text(), "/");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith("Impossible d'ouvrir le dossier /vide/")) << messages.shown[0];

    // A failed download is said and keeps the local file.
    TestSupport::writeFile(local.filePath("a.txt"), "copie locale");
    QFile::remove(root + "/a.txt");
    doubleClick(window, "a.txt");
    EXPECT_EQ(read(local.filePath("a.txt")), "copie locale");
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[1].startsWith("Le téléchargement de a.txt a échoué")) << messages.shown[1];

    // Closing resets the path to "/", empties the list and disables it.
    window.CloseFTP();
    EXPECT_EQ(window.Edit4->text(), "/");
    EXPECT_EQ(window.ListBox1->count(), 0);
    EXPECT_FALSE(window.ListBox1->isEnabled());
}

TEST_F(TransferWindow, UploadsUnderATemporaryNameThenRenames)
{
    StandIn::Ftp server;
    QString why;
    ASSERT_TRUE(server.start(root, pki.goodCert, pki.goodKey, true, &why)) << why;
    TForm_FTP window(nullptr, account(server.port));
    const QString file = TestSupport::writeFile(local.filePath("envoi.txt"), "rapport envoyé");
    // Before Connect_FTP the upload reports failure.
    EXPECT_FALSE(window.EnvoyerFichiers(file, "/incoming/rapport.txt")); // not connected yet
    window.Connect_FTP();
    ASSERT_TRUE(window.connected()) << messages.shown.join(" | ");
    // An older file already sits at the destination, so the final rename has to replace it.
    TestSupport::writeFile(root + "/incoming/rapport.txt", "ancienne version");
    StandIn::openToAll(root + "/incoming/rapport.txt");
    EXPECT_TRUE(window.EnvoyerFichiers(file, "/incoming/rapport.txt")) << messages.shown.join(" | ");
    EXPECT_EQ(read(root + "/incoming/rapport.txt"), "rapport envoyé");
    // Listing hidden files as well shows that no temporary upload name was left behind in
    // incoming.
    EXPECT_EQ(QDir(root + "/incoming").entryList(QDir::Files | QDir::Hidden), QStringList{"rapport.txt"});
    EXPECT_FALSE(window.EnvoyerFichiers(file, "/absent/rapport.txt"));
    // One message in total across both failed uploads, the unconnected one and the one to a
    // missing folder.
    EXPECT_EQ(messages.shown.size(), 1);
}

// A server that cannot speak TLS is reached only when the settings list it.
TEST_F(TransferWindow, PlainFtpOnlyToAListedHost)
{
    StandIn::Ftp server;
    QString why;
    // No certificate or key, so this server offers no TLS.
    ASSERT_TRUE(server.start(root, QString(), QString(), false, &why)) << why;
    {
        TForm_FTP window(nullptr, account(server.port));
        window.Connect_FTP();
        // With plainHosts empty, the TLS-less server is refused.
        EXPECT_FALSE(window.connected());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].startsWith("Connexion au serveur FTP impossible")) << messages.shown[0];
    }
    FtpClient::Account listed = account(server.port);
    listed.plainHosts = QStringList{"127.0.0.1"};
    {
        TForm_FTP window(nullptr, listed);
        window.Connect_FTP();
        EXPECT_TRUE(window.connected()) << messages.shown.join(" | ");
        // Six entries, the same listing as the root in the browsing test.
        EXPECT_EQ(window.ListBox1->count(), 6);
    }
    // A password is never sent without TLS, listed host or not.
    messages.shown.clear();
    FtpClient::Account withPassword = listed;
    withPassword.user = "kaldo";
    withPassword.password = "secret";
    TForm_FTP window(nullptr, withPassword);
    window.Connect_FTP();
    EXPECT_FALSE(window.connected());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains("TLS")) << messages.shown[0];
    // The refusal names TLS but never echoes the password.
    EXPECT_FALSE(messages.shown[0].contains("secret"));
}

} // namespace
