/*
 * Checks the start-up routines in Startup against the values they leave in Global_v: reading the
 * path file of header lines each followed by a value line, reading the command line into the
 * compact flag and project folder, creating working folders under the data root, and deciding
 * whether an update is offered from a fetched version file. Every test or case calls
 * Global_v::reset() first because these routines write shared static values, and a value left by
 * an earlier case could make the next one pass or fail by accident. The update check gets its
 * download as a callback, so here the server is played by a lambda that either writes the file to
 * the local path it is given or fails with an error text.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "shell/Global_v.h"
#include "shell/Startup.h"

namespace {

// One path-file case: the bytes written as KaldoAppPath.ini and the four values expected in
// Global_v afterwards, where an empty string means no value was taken for that header.
struct PathFileCase {
    const char* name;
    QByteArray content;
    QString dataRoot;
    QString talven;
    QString kizeo;
    QString groupement;
};

// gtest prints a parameter through PrintTo in its messages; printing only the name keeps the raw
// file bytes out of the test output.
void PrintTo(const PathFileCase& c, std::ostream* os) { *os << c.name; }

class PathFile : public ::testing::TestWithParam<PathFileCase> {
protected:
    // readPathFile fills only the headers it finds, so without this reset a value from the
    // previous case would still be there.
    void SetUp() override { Global_v::reset(); }
};

} // namespace

TEST_P(PathFile, ReadsHeaderValuePairs)
{
    const PathFileCase& c = GetParam();
    QTemporaryDir dir;
    const QString file = TestSupport::writeFile(dir.filePath("KaldoAppPath.ini"), c.content);
    // The result is true whenever the file can be read, even when nothing in it is taken, as in
    // EmptyFile or HeaderCaseCounts.
    ASSERT_TRUE(Startup::readPathFile(file));
    EXPECT_EQ(Global_v::Path_geomatique, c.dataRoot);
    EXPECT_EQ(Global_v::Path_talven, c.talven);
    EXPECT_EQ(Global_v::Kizeo_api_key, c.kizeo);
    EXPECT_EQ(Global_v::Code_groupement, c.groupement);
    // Pictures and reports follow the data root.
    EXPECT_EQ(Global_v::Path_images, c.dataRoot);
    EXPECT_EQ(Global_v::Path_rapports, c.dataRoot);
}

// The last argument names each instance after its case, e.g.
// Cases/PathFile.ReadsHeaderValuePairs/BlankValue. Lines are taken in header/value pairs: in
// CommentPairThenHeaders "; paths" takes ";" as its value, so the real header falls on a header
// line again.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathFile,
    ::testing::Values(
        PathFileCase{"AllHeaders",
                     "[PATH TOLMIRA]\nC:\\Tolmira\n[PATH TALVEN]\nC:\\Talven\n[PATH KALDO GEOMATIQUE]\n/data/kaldo\n"
                     "[KIZEO API KEY]\nabc123\n[CODE GROUPEMENT]\nG01\n",
                     "/data/kaldo", "C:\\Talven", "abc123", "G01"},
        // A comment on the first line swallows the second line: the header there is lost, and the
        // pairs stay out of step to the end of the file.
        PathFileCase{"CommentSwallowsNextLine",
                     "; paths\n[PATH KALDO GEOMATIQUE]\n/data/kaldo\n[PATH TALVEN]\n/talven\n", "", "", "", ""},
        PathFileCase{"CommentPairThenHeaders",
                     "; paths\n;\n[PATH KALDO GEOMATIQUE]\n/data/kaldo\n", "/data/kaldo", "", "", ""},
        // A blank line where a header is due is passed over, wherever it stands.
        PathFileCase{"BlankFirstLine", "\n[PATH KALDO GEOMATIQUE]\n/data/kaldo\n", "/data/kaldo", "", "", ""},
        PathFileCase{"BlankLinesBetweenPairs",
                     "[PATH KALDO GEOMATIQUE]\n/data/kaldo\n\n\r\n[KIZEO API KEY]\nabc123\n  \n[CODE GROUPEMENT]\nG01\n",
                     "/data/kaldo", "", "abc123", "G01"},
        // A blank value line is the value.
        PathFileCase{"BlankValue", "[PATH TALVEN]\n\n[KIZEO API KEY]\nabc123\n", "", "", "abc123", ""},
        // Values are used unchanged, blanks included.
        PathFileCase{"NoTrimming", "[PATH KALDO GEOMATIQUE]\n /data/kaldo \n", " /data/kaldo ", "", "", ""},
        // Headers are compared exactly.
        PathFileCase{"HeaderCaseCounts", "[path kaldo geomatique]\n/data/kaldo\n", "", "", "", ""},
        PathFileCase{"HeaderWithTrailingBlank", "[PATH KALDO GEOMATIQUE] \n/data/kaldo\n", "", "", "", ""},
        PathFileCase{"HeaderAsLastLine", "[PATH TALVEN]\n/talven\n[PATH KALDO GEOMATIQUE]\n", "", "/talven", "", ""},
        PathFileCase{"CrLfLines", "[PATH KALDO GEOMATIQUE]\r\n/data/kaldo\r\n", "/data/kaldo", "", "", ""},
        PathFileCase{"EmptyFile", "", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathFileMissing, ReportsTheFileError)
{
    Global_v::reset();
    QTemporaryDir dir;
    QString error;
    // The error text is an optional out-parameter; it is left out above.
    EXPECT_FALSE(Startup::readPathFile(dir.filePath("KaldoAppPath.ini"), &error));
    EXPECT_TRUE(error.contains("KaldoAppPath.ini"));
    EXPECT_TRUE(Global_v::Path_geomatique.isEmpty());
}

TEST(CommandLine, CompactOrProjectFolder)
{
    // The second argument of readCommandLine is the program folder, used when the first argument
    // is absent or empty.
    struct Case { QStringList arguments; bool compact; QString projet; };
    // Traces: "/data/projet" gains one "/", while "C:\\Projet\\" already ends in a separator and
    // is kept as it is.
    const Case cases[] = {
        {{}, false, "/opt/kaldo/"},
        {{"COMPACT"}, true, "/opt/kaldo/"},
        {{"compact"}, false, "compact/"},                  // only the exact word compacts
        {{"/data/projet"}, false, "/data/projet/"},
        {{"/data/projet/"}, false, "/data/projet/"},       // one trailing separator, not two
        {{"C:\\Projet\\"}, false, "C:\\Projet\\"},
        {{"/data/projet", "COMPACT"}, false, "/data/projet/"}, // only the first argument counts
        {{""}, false, "/opt/kaldo/"},
    };
    for (const Case& c : cases) {
        Global_v::reset();
        Startup::readCommandLine(c.arguments, "/opt/kaldo/");
        EXPECT_EQ(Global_v::Compacter_bd, c.compact) << c.arguments.join(' ');
        EXPECT_EQ(Global_v::Path_projet, c.projet) << c.arguments.join(' ');
    }
}

TEST(WorkingFolders, CreatedUnderTheDataRootOnly)
{
    Global_v::reset();
    QTemporaryDir dir;
    Global_v::Path_geomatique = dir.path();
    // Expected to make Garmin, Paf_temp and Documents under Path_geomatique and to set
    // Documents_present.
    Startup::createWorkingFolders();
    for (const char* name : {"Garmin", "Paf_temp", "Documents"}) EXPECT_TRUE(QDir(dir.filePath(name)).exists()) << name;
    EXPECT_TRUE(Global_v::Documents_present);

    // An existing folder in another letter case is used, not doubled.
    QTemporaryDir other;
    QDir(other.path()).mkdir("DOCUMENTS");
    Global_v::Path_geomatique = other.path();
    // The existing "DOCUMENTS" is found without regard to letter case, so no second "Documents" is
    // made beside it.
    Startup::createWorkingFolders();
    EXPECT_FALSE(QDir(other.filePath("Documents")).exists());
    EXPECT_TRUE(Global_v::Documents_present);

    // No data root: nothing is created anywhere (least of all at the file-system root).
    Global_v::Path_geomatique.clear();
    // Documents_present was true from the call above, so this shows the flag is cleared, not
    // merely left untouched.
    Startup::createWorkingFolders();
    EXPECT_FALSE(Global_v::Documents_present);
    Global_v::Path_geomatique = dir.filePath("missing");
    // A data root that does not exist is not created either.
    Startup::createWorkingFolders();
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
    EXPECT_FALSE(Global_v::Documents_present);
}

TEST(UpdateOffer, DifferingPublishedVersionIsOffered)
{
    const QString running = Startup::runningVersion();
    struct Case {
        const char* name;
        // The fake fetcher below fails with "Connexion refusée" when this is empty.
        QByteArray serverFile;  // empty: the fetch fails
        QByteArray staleFile;   // KaldoVer.txt left by an earlier start
        bool marker;
        bool offered;
        QString published;
        bool fetchError;
    };
    // A version file naming the running version: nothing to offer.
    const QByteArray same = "Kaldo\n" + running.toLatin1() + "\n";
    const Case cases[] = {
        {"OlderPublished", "Kaldo\n1.1.0.32\n", "", false, true, "1.1.0.32", false},
        {"SamePublished", same, "", false, false, running, false},
        {"TrimmedSecondLine", "Kaldo\n  " + running.toLatin1() + "  \r\n", "", false, false, running, false},
        {"MarkerSuppressesEvenWithStaleFile", "", "Kaldo\n0.9\n", true, false, "0.9", false},
        {"StaleFileIgnoredWhenFetchFails", "", "Kaldo\n0.9\n", false, false, "", true},
        {"NothingAtAll", "", "", false, false, "", true},
    };
    for (const Case& c : cases) {
        Global_v::reset();
        QTemporaryDir dir;
        if (!c.staleFile.isEmpty()) TestSupport::writeFile(dir.filePath("KaldoVer.txt"), c.staleFile);
        // With this marker no fetch is made, yet the stale KaldoVer.txt still gives
        // Version_publiee, as MarkerSuppressesEvenWithStaleFile expects "0.9".
        if (c.marker) TestSupport::writeFile(dir.filePath("Kaldo_no_live_update.txt"), "");
        bool fetched = false;
        // The fetcher gets the local file path to fill and an error out-parameter; its error text
        // comes back prefixed, and when it fails the stale file gives no published version.
        const QString error = Startup::checkForUpdate(dir.path(), [&](const QString& local, QString* err) {
            fetched = true;
            if (c.serverFile.isEmpty()) {
                *err = "Connexion refusée";
                return false;
            }
            TestSupport::writeFile(local, c.serverFile);
            return true;
        });
        EXPECT_EQ(fetched, !c.marker) << c.name;
        EXPECT_EQ(Global_v::Version_courante, running) << c.name;
        EXPECT_EQ(Global_v::Maj_disponible, c.offered) << c.name;
        EXPECT_EQ(Global_v::Version_publiee, c.published) << c.name;
        // The returned string is non-empty exactly when the fetch failed.
        EXPECT_EQ(!error.isEmpty(), c.fetchError) << c.name;
        if (c.serverFile.isEmpty() && !c.marker)
            EXPECT_EQ(error, "Vérification des mises à jour impossible : Connexion refusée") << c.name;
    }
}

// No update server set: a version file an earlier start left offers nothing.
TEST(UpdateOffer, NothingOfferedWithoutAnUpdateServer)
{
    Global_v::reset();
    QTemporaryDir dir;
    TestSupport::writeFile(dir.filePath("KaldoVer.txt"), "Kaldo\n0.9\n");
    // Set beforehand so the test proves the check clears the flag.
    Global_v::Maj_disponible = true;
    // A default-constructed VersionFetcher stands for no update server: no error, and no offer
    // from the old file.
    EXPECT_EQ(Startup::checkForUpdate(dir.path(), Startup::VersionFetcher()), QString());
    EXPECT_FALSE(Global_v::Maj_disponible);
    EXPECT_EQ(Global_v::Version_courante, Startup::runningVersion());
}

TEST(RunningVersion, FourNumbers)
{
    // The running version is expected as four dot-separated parts, none of them empty.
    const QStringList parts = Startup::runningVersion().split('.');
    ASSERT_EQ(parts.size(), 4);
    for (const QString& p : parts) EXPECT_TRUE(p.toInt() >= 0 && !p.isEmpty());
}
