// A data root made by an earlier version: at start, its templates still as an earlier version
// shipped them become the current ones, those the agency changed are kept and named once.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Messages.h"
#include "reports/ReportTemplates.h"
#include "shell/Global_v.h"
#include "shell/Startup.h"

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray shippedStandards()
{
    QFile file(":/billing/normes_faconnage.rtm");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a start of the program on root shows.
QStringList start(const QString& root)
{
    Messages::Recorder messages;
    Global_v::Path_geomatique = root;
    Startup::createWorkingFolders();
    return messages.shown;
}
} // namespace

TEST(TemplateUpgrade, EarlierShippedTemplatesBecomeTheCurrentOnesAndTheAgencysAreNamedOnce)
{
    Global_v::reset();
    QTemporaryDir root;
    // The map print's template as it shipped before its legend was mended, under another letter
    // case; a letter and the invoice as the agency changed them; a visit letter in the data root.
    const QByteArray earlierMapPrint = readAll(TestSupport::sourceDir() + "/tests/reports/fixtures/Imp_vue_earlier.rtm");
    ASSERT_FALSE(earlierMapPrint.isEmpty());
    ASSERT_NE(earlierMapPrint, ReportTemplates::defaultTemplate("Imp_vue.rtm"));
    TestSupport::writeFile(root.filePath("rtm/IMP_VUE.rtm"), earlierMapPrint);
    QByteArray agencyInvoice = ReportTemplates::defaultTemplate("facture.rtm");
    agencyInvoice.replace("Facture", "Facture de l'agence");
    TestSupport::writeFile(root.filePath("rtm/facture.rtm"), agencyInvoice);
    TestSupport::writeFile(root.filePath("rtm/Lettre_1.rtm"), "<kreport/>");
    TestSupport::writeFile(root.filePath("L_visit2.rtm"), ReportTemplates::defaultTemplate("L_visit2.rtm") + "\n");

    QStringList shown = start(root.path());
    EXPECT_EQ(readAll(root.filePath("rtm/IMP_VUE.rtm")), ReportTemplates::defaultTemplate("Imp_vue.rtm"));
    EXPECT_FALSE(QFileInfo::exists(root.filePath("rtm/Imp_vue.rtm")));
    EXPECT_FALSE(QDir(root.filePath("RTM")).exists());
    EXPECT_EQ(readAll(root.filePath("rtm/facture.rtm")), agencyInvoice);
    EXPECT_EQ(readAll(root.filePath("rtm/Lettre_1.rtm")), "<kreport/>");
    // The templates the data root lacked are added beside them.
    EXPECT_EQ(readAll(root.filePath("rtm/rap_trav4.rtm")), ReportTemplates::defaultTemplate("rap_trav4.rtm"));
    ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
    for (const char* name : {"facture.rtm", "Lettre_1.rtm", "L_visit2.rtm", "renommez", "L_visit2_agence.rtm"})
        EXPECT_TRUE(shown.first().contains(name)) << name << "\n" << shown.first().toStdString();
    EXPECT_FALSE(shown.first().contains("IMP_VUE")) << shown.first().toStdString();

    // Named once: the next starts say nothing and keep them.
    EXPECT_EQ(start(root.path()), QStringList());
    EXPECT_EQ(readAll(root.filePath("rtm/facture.rtm")), agencyInvoice);

    // The agency takes the shipped invoice by renaming its own, as the message says.
    ASSERT_TRUE(QFile::rename(root.filePath("rtm/facture.rtm"), root.filePath("rtm/facture_agence.rtm")));
    EXPECT_EQ(start(root.path()), QStringList());
    EXPECT_EQ(readAll(root.filePath("rtm/facture.rtm")), ReportTemplates::defaultTemplate("facture.rtm"));
    EXPECT_EQ(readAll(root.filePath("rtm/facture_agence.rtm")), agencyInvoice);

    // A later version shipping another letter names the agency's letter again (the note says which
    // shipped version it was named against).
    const QString note = ReportTemplates::keptListFile(root.path());
    QByteArray noted = readAll(note);
    const int at = noted.indexOf(" lettre_1.rtm");
    ASSERT_GT(at, 0) << noted.toStdString();
    noted.replace(at - 64, 64, QByteArray(64, '0'));
    TestSupport::writeFile(note, noted);
    shown = start(root.path());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains("Lettre_1.rtm"));
    EXPECT_FALSE(shown.first().contains("L_visit2.rtm"));
    Global_v::reset();
}

TEST(TemplateUpgrade, TheQuoteStandardsAreKeptWhenChangedAndMissingOnesLeftToTheirWindow)
{
    QTemporaryDir root;
    TestSupport::writeFile(root.filePath("RTM/normes_faconnage.rtm"), "<kreport/>");
    const ReportTemplates::Upgrade done = ReportTemplates::upgrade(root.path());
    EXPECT_TRUE(done.replaced.isEmpty());
    EXPECT_EQ(done.kept, QStringList{root.filePath("RTM/normes_faconnage.rtm")});
    EXPECT_TRUE(done.error.isEmpty()) << done.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.filePath("RTM/facture.rtm")));
}

// Every version of every template in the project's history is recognised: a template changed
// without running scripts/shipped_template_sums.sh again fails here.
TEST(TemplateUpgrade, EveryVersionEverShippedIsRecognised)
{
    QStringList all = ReportTemplates::names();
    for (const QString& name : all)
        EXPECT_TRUE(ReportTemplates::isShippedVersion(name, ReportTemplates::defaultTemplate(name))) << name.toStdString();
    EXPECT_TRUE(ReportTemplates::isShippedVersion("NORMES_FACONNAGE.RTM", shippedStandards()));
    EXPECT_FALSE(ReportTemplates::isShippedVersion("facture.rtm", ReportTemplates::defaultTemplate("reclamat.rtm")));
    EXPECT_FALSE(ReportTemplates::isShippedVersion("facture.rtm", ReportTemplates::defaultTemplate("facture.rtm") + " "));

    QProcess git;
    git.setWorkingDirectory(TestSupport::sourceDir());
    git.start("git", {"log", "--format=", "--raw", "--no-abbrev", "--no-renames", "HEAD", "--", "resources/templates",
                      "resources/billing"});
    if (!git.waitForFinished(60000) || git.exitCode() != 0) GTEST_SKIP() << "no git history here";
    QList<QPair<QString, QByteArray>> blobs;  // template name, blob id
    for (const QByteArray& line : git.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 6 || !parts[5].endsWith(".rtm") || parts[3].count('0') == parts[3].size()) continue;
        blobs.append({QFileInfo(QString::fromLatin1(parts[5])).fileName(), parts[3]});
    }
    QProcess batch;
    batch.setWorkingDirectory(TestSupport::sourceDir());
    batch.start("git", {"cat-file", "--batch"});
    for (const auto& blob : blobs) batch.write(blob.second + '\n');
    batch.closeWriteChannel();
    ASSERT_TRUE(batch.waitForFinished(60000));
    const QByteArray out = batch.readAllStandardOutput();
    int at = 0, versions = 0;
    for (const auto& blob : blobs) {
        // "<id> blob <size>\n<bytes>\n"
        const int end = out.indexOf('\n', at);
        const QList<QByteArray> head = out.mid(at, end - at).split(' ');
        ASSERT_EQ(head.size(), 3) << out.mid(at, end - at).toStdString();
        const int size = head[2].toInt();
        EXPECT_TRUE(ReportTemplates::isShippedVersion(blob.first, out.mid(end + 1, size)))
            << blob.first.toStdString() << " " << blob.second.toStdString();
        at = end + 1 + size + 1;
        ++versions;
    }
    EXPECT_GT(versions, 400);
}
