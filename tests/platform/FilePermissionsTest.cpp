/*
 * Checks the mode bits of files written through FilePermissions::replace and PdfJoin::join. A file
 * that replaces another takes that file's mode; a new one takes 0666 masked by the umask in force.
 * Each case sets its umask through a scoped Umask and reads modes back with fileMode. Also checks
 * that ErrorText turns errno numbers, system message texts and QFile errors into French reasons.
 */
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/ErrorText.h"
#include "platform/FilePermissions.h"
#include "platform/PdfJoin.h"

namespace {

using TestSupport::fileMode;
using TestSupport::setFileMode;
using Umask = TestSupport::ScopedUmask;

// The painter is destroyed before the writer, which completes the one-page PDF when the function
// returns.
void onePagePdf(const QString& file)
{
    QPdfWriter writer(file);
    QPainter painter(&writer);
    painter.drawText(QPointF(500, 1000), QStringLiteral("Page"));
}

} // namespace

TEST(FilePermissions, AStagedFileTakesTheReplacedFilesModeElseThePlainOne)
{
    struct Case {
        const char* what;
        unsigned umask;
        int replaced;  // -1: no file to replace
        int expected;
    } cases[] = {
        {"new file, usual umask", 022, -1, 0644},
        {"new file, group umask", 002, -1, 0664},
        {"new file, private umask", 077, -1, 0600},
        {"replaces a shared file", 077, 0644, 0644},
        {"replaces a group file", 022, 0660, 0660},
        {"replaces a private file", 022, 0600, 0600},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const Umask mask(c.umask);
        // The plain mode is 0666 with the umask bits cleared: umask 077 gives 0600 and 002 gives
        // 0664.
        EXPECT_EQ(int(FilePermissions::plainFileMode()), int(0666 & ~c.umask)) << c.what;
        const QString target = dir.filePath("cible.txt");
        if (c.replaced >= 0) {
            TestSupport::writeFile(target, "ancien");
            ASSERT_TRUE(setFileMode(target, c.replaced));
        }
        // A temporary file is created readable by its creator only.
        const QString staged = TestSupport::writeFile(dir.filePath(".cible.tmp"), "nouveau");
        // The staged file is forced to 0600, so any other resulting mode must come from the
        // replaced file or the umask.
        ASSERT_TRUE(setFileMode(staged, 0600));
        QString error;
        ASSERT_TRUE(FilePermissions::replace(staged, target, &error)) << c.what << error.toStdString();
        EXPECT_EQ(fileMode(target), c.expected) << c.what;
        // replace moves the staged file onto the target rather than copying it.
        EXPECT_FALSE(QFile::exists(staged)) << c.what;
    }
}

TEST(FilePermissions, AJoinedPdfIsReadableAsAPlainFileOrAsTheOneItReplaces)
{
    QTemporaryDir dir;
    const QString part = dir.filePath("partie.pdf");
    onePagePdf(part);
    const QString target = dir.filePath("plan.pdf");
    QString error;
    {
        const Umask mask(022);
        ASSERT_TRUE(PdfJoin::join({part}, target, &error)) << error.toStdString();
        // Under umask 022, a PDF with nothing to replace gets 0644.
        EXPECT_EQ(fileMode(target), 0644);
    }
    // A replaced file keeps what it had, whatever the umask.
    ASSERT_TRUE(setFileMode(target, 0664));
    {
        // Umask 077 alone would give 0600, so a 0664 result shows the replaced file's mode was
        // kept.
        const Umask mask(077);
        ASSERT_TRUE(PdfJoin::join({part, part}, target, &error)) << error.toStdString();
    }
    EXPECT_EQ(fileMode(target), 0664);
    // Only the part and the result remain, so joining leaves no temporary file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"partie.pdf", "plan.pdf"}));
}

TEST(ErrorText, SystemReasonsAreSaidInFrench)
{
    EXPECT_EQ(systemErrorText(EPERM), "opération non permise");
    EXPECT_EQ(systemErrorText(EACCES), "accès refusé");
    EXPECT_EQ(systemErrorText(ENOSPC), "plus d'espace libre sur le disque");
    // An errno with no French text falls back to "erreur système" followed by its number.
    EXPECT_EQ(systemErrorText(EHOSTDOWN), QString("erreur système %1").arg(EHOSTDOWN));
    // The text overload translates the system's own message for EROFS and passes unknown text
    // through unchanged.
    EXPECT_EQ(systemErrorText(QString::fromLocal8Bit(strerror(EROFS))), "le système de fichiers est en lecture seule");
    EXPECT_EQ(systemErrorText(QStringLiteral("autre chose")), "autre chose");

    // A file that cannot be created in a folder that does not exist.
    QTemporaryDir dir;
    QFile file(dir.filePath("absent/fichier.txt"));
    // Opening fails because the folder does not exist; fileErrorText gives the French reason for
    // the file's error.
    ASSERT_FALSE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(fileErrorText(file), "fichier ou dossier introuvable");
}
