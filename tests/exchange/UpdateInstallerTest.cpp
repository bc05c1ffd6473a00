// Installing an offered update: every refusal leaves the program as it was, only a newer signed
// package replaces it.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "StandInServers.h"
#include "TestSupport.h"
#include "UpdateFixtures.h"
#include "exchange/TUpdate_version.h"
#include "exchange/UpdateInstaller.h"
#include "exchange/UpdatePackage.h"
#include "platform/Settings.h"
#include "shell/Startup.h"

using namespace UpdateFixtures;

namespace {

// Distinct contents let read() tell the old program from the new, byte for byte.
const QByteArray OldProgram = "#!/bin/sh\necho old program\n";
const QByteArray NewProgram = "#!/bin/sh\necho new program, somewhat longer\n";
// The version the installer compares each package against.
const QString Running = QStringLiteral("1.1.0.34");

QByteArray read(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Recursive listing, including hidden and system entries, as sorted relative paths, so any
// temporary or dot file left in a folder shows up.
QStringList filesUnder(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

// A program folder, a working folder and a server folder under one temporary root.
class Installation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // app holds the program, work holds the public key and downloads, and server holds what
        // localFetch serves.
        for (const char* sub : {"app", "work", "server"}) QDir(root.path()).mkpath(sub);
        program = root.filePath("app/DUZEZEVA2018");
        TestSupport::writeFile(program, OldProgram);
        // The public key of the fixture's own key, so packages signed with key verify and those
        // signed by any other SigningKey do not.
        keyFile = TestSupport::writeFile(root.filePath("work/update.pub"), key.publicPem());
    }
    // Publishes a package of these entries, signed by signer (none: no signature).
    void publish(const QList<Entry>& entries, const SigningKey* signer)
    {
        // The .sig file is written beside the package only when a signer is given; an unsigned
        // publish writes no signature.
        const QByteArray package = zip(root.filePath("server/KaldoLastVer2.zip"), entries);
        if (signer) TestSupport::writeFile(root.filePath("server/KaldoLastVer2.zip.sig"), signer->sign(package));
    }
    UpdateInstaller::Setup setup() const { return {program, root.filePath("work"), keyFile, Running}; }
    // Serves files from the server folder and counts each call. A missing source answers Missing,
    // and a failed copy answers NetworkFailure. Any local file is removed first, because
    // QFile::copy does not overwrite an existing file.
    UpdateInstaller::Fetcher localFetch()
    {
        return [this](const QString& remote, const QString& local) {
            ++fetches;
            const QString source = root.filePath("server/" + remote);
            if (!QFile::exists(source)) return UpdateInstaller::Fetched::Missing;
            QFile::remove(local);
            return QFile::copy(source, local) ? UpdateInstaller::Fetched::Ok : UpdateInstaller::Fetched::NetworkFailure;
        };
    }
    // The program folder holds the old program only, byte for byte; nothing landed beside it.
    void expectUntouched(const std::string& label) const
    {
        EXPECT_EQ(read(program), OldProgram) << label;
        EXPECT_EQ(filesUnder(root.filePath("app")), QStringList{"DUZEZEVA2018"}) << label;
        EXPECT_FALSE(QFile::exists(root.filePath("x"))) << label;
        EXPECT_FALSE(QFile::exists("/x")) << label;
    }

    QTemporaryDir root;
    SigningKey key;
    QString program;
    QString keyFile;
    int fetches = 0;
};

// The program entry keeps the default executable mode; the version file is a plain 0100644 file.
QList<Entry> goodEntries(const QString& version = "1.1.0.40")
{
    return {{"DUZEZEVA2018", NewProgram}, {"KaldoVer.txt", versionFile(version), 0100644}};
}

TEST_F(Installation, NewerSignedPackageReplacesTheProgramAndKeepsTheOldOne)
{
    // An entry with permissions but no file-type bits, as Python's zipfile writes them.
    publish(goodEntries() << Entry{"Lisezmoi.txt", "not used", 0100644} << Entry{"Notes.txt", "not used", 0600}, &key);
    // One run fetches the package and its signature, checks them, and swaps the program.
    const UpdateInstaller::Result result = UpdateInstaller(setup(), localFetch()).run();
    ASSERT_TRUE(result.installed()) << result.message;
    EXPECT_EQ(result.message, "La mise à jour est installée. Le programme va se fermer.");
    EXPECT_EQ(read(program), NewProgram);
    // The executable bit comes from the program entry's 0100755 mode.
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    // The replaced program is kept beside the new one under the "_old" suffix.
    EXPECT_EQ(read(program + "_old"), OldProgram);
    EXPECT_EQ(filesUnder(root.filePath("app")), (QStringList{"DUZEZEVA2018", "DUZEZEVA2018_old"}));

    // The next start removes the kept program.
    Startup::deleteOldProgramFile(program);
    EXPECT_EQ(filesUnder(root.filePath("app")), QStringList{"DUZEZEVA2018"});
}

TEST_F(Installation, RefusedPackagesLeaveTheProgramAsItWas)
{
    // otherKey's public key is never written to keyFile, so its signatures fail to verify.
    SigningKey otherKey;
    // The good entries plus one hostile or malformed entry.
    auto with = [](const Entry& extra) { return goodEntries() << extra; };
    struct Case {
        const char* label;
        QList<Entry> entries;
        const SigningKey* signer;
        bool keySet;
        bool tamper;
        QString message;
    };
    // %1 is the entry name and %2 the reason, e.g. ("../x", "composant ..").
    const QString refused = "Le paquet de mise à jour est refusé : entrée « %1 » (%2).\nLa mise à jour n'est pas installée.";
    const QString badSignature = "La signature de la mise à jour est invalide.\nLa mise à jour n'est pas installée.";
    const QList<Case> cases = {
        {"tampered", goodEntries(), &key, true, true, badSignature},
        {"other key", goodEntries(), &otherKey, true, false, badSignature},
        {"no signature", goodEntries(), nullptr, true, false,
         "La mise à jour n'est pas signée.\nLa mise à jour n'est pas installée."},
        {"no key", goodEntries(), &key, false, false,
         "La clé publique des mises à jour n'est pas configurée (MiseAJour/ClePublique).\n"
         "La mise à jour n'est pas installée."},
        {"parent", with({"../x", "evil"}), &key, true, false, refused.arg("../x", "composant ..")},
        {"absolute", with({"/x", "evil"}), &key, true, false, refused.arg("/x", "chemin absolu")},
        {"deep parent", with({"a/../../x", "evil"}), &key, true, false, refused.arg("a/../../x", "composant ..")},
        {"drive", with({"C:\\x", "evil"}), &key, true, false, refused.arg("C:\\x", "séparateur \\")},
        {"link", with({"lien", "/etc/passwd", 0120777}), &key, true, false,
         refused.arg("lien", "pas un fichier ordinaire")},
        {"program is a link", {{"DUZEZEVA2018", "/bin/sh", 0120777}, {"KaldoVer.txt", versionFile("1.1.0.40")}}, &key,
         true, false, refused.arg("DUZEZEVA2018", "pas un fichier ordinaire")},
        {"no version file", {{"DUZEZEVA2018", NewProgram}}, &key, true, false,
         "Le paquet de mise à jour est incomplet : KaldoVer.txt est absent.\nLa mise à jour n'est pas installée."},
        {"equal version", goodEntries(Running), &key, true, false,
         "La version du paquet (1.1.0.34) n'est pas plus récente que la version actuelle (1.1.0.34).\n"
         "La mise à jour n'est pas installée."},
        {"lower version", goodEntries("1.1.0.9"), &key, true, false,
         "La version du paquet (1.1.0.9) n'est pas plus récente que la version actuelle (1.1.0.34).\n"
         "La mise à jour n'est pas installée."},
    };
    // The server folder is emptied for each case; otherwise a .sig left by an earlier case would
    // sit beside the unsigned package of "no signature".
    for (const Case& c : cases) {
        QDir(root.filePath("server")).removeRecursively();
        QDir(root.path()).mkpath("server");
        publish(c.entries, c.signer);
        // Flips the low bit of the byte at offset 40 after signing, so the package no longer
        // matches its valid signature.
        if (c.tamper) {
            QFile f(root.filePath("server/KaldoLastVer2.zip"));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(40);
            char byte = 0;
            f.getChar(&byte);
            f.seek(40);
            f.putChar(char(byte ^ 1));
        }
        UpdateInstaller::Setup s = setup();
        // An empty key file path stands for an unconfigured key.
        if (!c.keySet) s.publicKeyFile.clear();
        const UpdateInstaller::Result result = UpdateInstaller(s, localFetch()).run();
        EXPECT_EQ(result.outcome, UpdateInstaller::Outcome::Refused) << c.label;
        EXPECT_EQ(result.message, c.message) << c.label;
        // Every refusal, whatever its reason, must leave the program folder exactly as it was.
        expectUntouched(c.label);
    }
}

TEST_F(Installation, NetworkFailureAndInterruptedSwapMoveNothing)
{
    publish(goodEntries(), &key);
    // Every fetch fails, so nothing is downloaded.
    UpdateInstaller offline(setup(), [](const QString&, const QString&) { return UpdateInstaller::Fetched::NetworkFailure; });
    const UpdateInstaller::Result lost = offline.run();
    EXPECT_EQ(lost.outcome, UpdateInstaller::Outcome::NetworkFailure);
    EXPECT_EQ(lost.message, "Pas de connection internet");
    expectUntouched("offline");

    // A failure after the old program was kept and before the new one is renamed over it.
    UpdateInstaller interrupted(setup(), localFetch());
    bool keptBeforeSwap = false;
    // The hook runs after the old program has been copied to _old and before the rename. Returning
    // false makes the swap fail, and keptBeforeSwap records that the backup existed at that
    // moment.
    interrupted.beforeSwap = [&] {
        keptBeforeSwap = read(program + "_old") == OldProgram;
        return false;
    };
    const UpdateInstaller::Result result = interrupted.run();
    EXPECT_TRUE(keptBeforeSwap);
    EXPECT_EQ(result.outcome, UpdateInstaller::Outcome::Failed);
    EXPECT_TRUE(result.message.endsWith("Le programme actuel est conservé.")) << result.message;
    // After the failure, the program is the old one again and no _old file remains.
    expectUntouched("interrupted");
}

TEST(UpdateVersions, ComparedNumberByNumber)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
        bool valid;
    } cases[] = {
        {"1.1.0.40", "1.1.0.34", 1, true}, {"1.1.0.9", "1.1.0.34", -1, true}, {"1.10.0.0", "1.9.9.9", 1, true},
        {"1.1.0.34", "1.1.0.34", 0, true}, {"1.1.0", "1.1.0.0", 0, true},     {"1.1.x.4", "1.1.0.0", 0, false},
        {"", "1.1.0.0", 0, false},
    };
    for (const Case& c : cases) {
        bool valid = true;
        const int order = UpdatePackage::compareVersions(c.a, c.b, &valid);
        EXPECT_EQ(valid, c.valid) << c.a << " " << c.b;
        // Only the sign of the result is checked, and only when both versions are valid.
        if (c.valid) EXPECT_EQ(order > 0 ? 1 : order < 0 ? -1 : 0, c.order) << c.a << " " << c.b;
    }
}

// The package script and the installer agree on the signature and the entries.
TEST_F(Installation, PackageScriptMakesAnInstallablePackage)
{
    // Keys are made with the openssl command line, and keyFile is overwritten with the new public
    // key, so only the script's signature is accepted from here on.
    const QString privateKey = root.filePath("work/update.key");
    QString output;
    ASSERT_TRUE(StandIn::run("openssl", {"genpkey", "-algorithm", "ed25519", "-out", privateKey}, &output)) << output;
    ASSERT_TRUE(StandIn::run("openssl", {"pkey", "-in", privateKey, "-pubout", "-out", keyFile}, &output)) << output;
    const QString build = TestSupport::writeFile(root.filePath("build/DUZEZEVA2018"), NewProgram);
    ASSERT_TRUE(StandIn::run("bash", {TestSupport::sourceDir() + "/scripts/make-update-package.sh", build, "1.2.0.1",
                                      privateKey, root.filePath("server")}, &output)) << output;
    // Besides the package and its signature, the script leaves KaldoVer.txt in the server folder.
    EXPECT_EQ(UpdatePackage::versionOf(root.filePath("server/KaldoVer.txt")), "1.2.0.1");
    const UpdateInstaller::Result result = UpdateInstaller(setup(), localFetch()).run();
    ASSERT_TRUE(result.installed()) << result.message;
    EXPECT_EQ(read(program), NewProgram);
}

// A program installed read-only (by a package) is left to the system's package manager. Root
// writes everywhere: the check runs again as an unprivileged user.
TEST_F(Installation, ReadOnlyProgramFolderDownloadsNothing)
{
    // The test runs itself again. As root, it restarts this binary as an unprivileged user with
    // KALDO_READONLY_PROGRAM set to the program path; that child takes this branch.
    const QString inner = qEnvironmentVariable("KALDO_READONLY_PROGRAM");
    if (!inner.isEmpty()) { // the unprivileged run
        UpdateInstaller::Setup s = setup();
        s.programFile = inner;
        const UpdateInstaller::Result result = UpdateInstaller(s, localFetch()).run();
        EXPECT_EQ(result.outcome, UpdateInstaller::Outcome::ReadOnly);
        EXPECT_EQ(result.message, "Le programme est installé en lecture seule : sa mise à jour doit être faite par "
                                  "l'administrateur avec le gestionnaire de paquets du système.");
        // A read-only program is detected before anything is fetched.
        EXPECT_EQ(fetches, 0);
        return;
    }
    publish(goodEntries(), &key);
    // Every write permission is removed from the program folder.
    QFile::setPermissions(root.filePath("app"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // A non-root user already meets the read-only folder, so the check runs in this process.
    if (geteuid() != 0) {
        const UpdateInstaller::Result result = UpdateInstaller(setup(), localFetch()).run();
        EXPECT_EQ(result.outcome, UpdateInstaller::Outcome::ReadOnly);
        EXPECT_EQ(fetches, 0);
    } else {
        if (!QFile::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is needed to drop root";
        // The child runs as user nobody, group nogroup, with no supplementary groups.
        const QStringList asNobody = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
        // The child can only be started if the unprivileged user can execute the test binary where
        // it lies.
        if (!StandIn::run("/usr/bin/setpriv", asNobody + QStringList{"/usr/bin/test", "-x",
                                                                   QCoreApplication::applicationFilePath()}))
            GTEST_SKIP() << "the test program cannot be run by an unprivileged user from where it was built";
        StandIn::openToAll(root.path());
        StandIn::openToAll(program);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KALDO_READONLY_PROGRAM", program);
        child.setProcessEnvironment(env);
        // The filter runs only this test in the child.
        child.start("/usr/bin/setpriv", asNobody + QStringList{QCoreApplication::applicationFilePath(),
                                         "--gtest_filter=Installation.ReadOnlyProgramFolderDownloadsNothing"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output;
        // A zero exit alone would also pass when no test ran, so the output must report exactly
        // one passed test.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output;
    }
    // In both branches, nothing in app changed and no package reached the work folder.
    expectUntouched("read-only");
    EXPECT_FALSE(QFile::exists(root.filePath("work/KaldoLastVer2.zip")));
}

// The update server of the settings, through the FTPS stand-in: the good package installs; a
// certificate that is expired, self-signed or for another host, or no server at all, is a network
// failure that moves nothing.
TEST_F(Installation, ThroughTheUpdateServer)
{
    QString why;
    if (!StandIn::Ftp::available(&why)) GTEST_SKIP() << why.toStdString();
    StandIn::Pki pki;
    ASSERT_TRUE(pki.make(&why)) << why;
    publish(goodEntries(), &key);
    for (const char* name : {"server", "server/KaldoLastVer2.zip", "server/KaldoLastVer2.zip.sig"})
        StandIn::openToAll(root.filePath(name));
    StandIn::openToAll(root.path());
    const QString settingsFile = root.filePath("work/Kaldo.conf");
    // The caller's KALDO_SETTINGS is kept and put back at the end.
    const QByteArray previous = qgetenv("KALDO_SETTINGS");
    qputenv("KALDO_SETTINGS", settingsFile.toLocal8Bit());
    // Writes the update server settings into the settings file named by KALDO_SETTINGS for the
    // given port.
    auto configure = [&](quint16 port) {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setValue(Settings::UpdateHost, "127.0.0.1");
        settings.setValue(Settings::UpdatePort, port);
        settings.setValue(Settings::UpdateUser, "anonymous");
        settings.setValue(Settings::UpdatePassword, "kaldo@example.org");
        settings.setValue(Settings::UpdateCaFile, pki.caFile);
        // Generous: a loaded machine can take seconds over a handshake; refusals come at once anyway.
        settings.setValue(Settings::UpdateTimeoutMs, 15000);
    };
    struct Case {
        const char* label;
        QString cert, certKey;
    };
    // Three bad certificates and a port with no server; each must end as a network failure, not a
    // refusal.
    for (const Case& c : {Case{"expired", pki.expiredCert, pki.expiredKey}, Case{"self-signed", pki.selfCert, pki.selfKey},
                          Case{"other host", pki.otherHostCert, pki.otherHostKey}, Case{"nothing listening", {}, {}}}) {
        StandIn::Ftp server;
        if (!c.cert.isEmpty()) ASSERT_TRUE(server.start(root.filePath("server"), c.cert, c.certKey, false, &why)) << why;
        // For "nothing listening", no server is started and freePort supplies a port with nothing
        // on it.
        configure(c.cert.isEmpty() ? StandIn::freePort() : server.port);
        const UpdateInstaller::Result result = UpdateInstaller(setup(), UpdateInstaller::serverFetcher()).run();
        EXPECT_EQ(result.outcome, UpdateInstaller::Outcome::NetworkFailure) << c.label;
        EXPECT_EQ(result.message, "Pas de connection internet") << c.label;
        expectUntouched(c.label);
    }
    {
        StandIn::Ftp server;
        ASSERT_TRUE(server.start(root.filePath("server"), pki.goodCert, pki.goodKey, false, &why)) << why;
        configure(server.port);
        // Without its signature, the package fetched from the server is refused like a local one.
        QFile::remove(root.filePath("server/KaldoLastVer2.zip.sig"));
        const UpdateInstaller::Result unsigned_ = UpdateInstaller(setup(), UpdateInstaller::serverFetcher()).run();
        EXPECT_EQ(unsigned_.message, "La mise à jour n'est pas signée.\nLa mise à jour n'est pas installée.");
        expectUntouched("unsigned");
        publish(goodEntries(), &key);
        StandIn::openToAll(root.filePath("server/KaldoLastVer2.zip.sig"));
        // A stale download already sits in work; the check below shows the fetch replaces it with
        // the server's package.
        TestSupport::writeFile(root.filePath("work/KaldoLastVer2.zip"), "an earlier attempt");
        const UpdateInstaller::Result result = UpdateInstaller(setup(), UpdateInstaller::serverFetcher()).run();
        EXPECT_TRUE(result.installed()) << result.message;
        EXPECT_EQ(read(program), NewProgram);
        EXPECT_EQ(read(root.filePath("work/KaldoLastVer2.zip")), read(root.filePath("server/KaldoLastVer2.zip")));
    }
    // Restores the caller's KALDO_SETTINGS value.
    qputenv("KALDO_SETTINGS", previous);
}

// "Oui" shows the installer's message and, once installed, ends the program.
TEST(UpdateWindow, YesInstallsThenQuits)
{
    Messages::Recorder messages;
    TUpdate_version window;
    int quits = 0;
    window.quit = [&] { ++quits; };
    for (const UpdateInstaller::Result& r :
         {UpdateInstaller::Result{UpdateInstaller::Outcome::NetworkFailure, "Pas de connection internet"},
          UpdateInstaller::Result{UpdateInstaller::Outcome::Installed, UpdateInstaller::installedMessage()}}) {
        window.install = [r] { return r; };
        window.findChild<QPushButton*>("B_oui")->click();
    }
    EXPECT_EQ(messages.shown, (QStringList{"Pas de connection internet", UpdateInstaller::installedMessage()}));
    EXPECT_EQ(quits, 1);
}

} // namespace
