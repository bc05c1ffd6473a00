// A shared file of the data root is written over only while it is as this program read it.
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/SharedFile.h"

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(absent)");
}

} // namespace

// What another workstation did between this program's read and its save decides: a change, a
// deletion or a creation is kept and named; the same bytes written again, or nothing, lets the
// save through. Nothing is left beside the file either way.
TEST(SharedFile, WritesOverTheFileOnlyAsItWasRead)
{
    const struct {
        const char* name;
        bool existsAtRead;
        std::function<void(const QString& path)> meanwhile;
        SharedFile::Outcome outcome;
        QByteArray after;
        const char* said;
    } cases[] = {
        {"untouched", true, [](const QString&) {}, SharedFile::Outcome::Saved, "mien", ""},
        {"rewritten with the same bytes", true,
         [](const QString& p) {
             QThread::msleep(20);
             TestSupport::writeFile(p, "lu");
         },
         SharedFile::Outcome::Saved, "mien", ""},
        {"changed elsewhere", true, [](const QString& p) { TestSupport::writeFile(p, "autre"); },
         SharedFile::Outcome::ChangedElsewhere, "autre", "a été modifié par un autre poste (enregistré le "},
        {"changed to the same size", true, [](const QString& p) { TestSupport::writeFile(p, "LU"); },
         SharedFile::Outcome::ChangedElsewhere, "LU", "a été modifié par un autre poste"},
        {"deleted elsewhere", true, [](const QString& p) { QFile::remove(p); }, SharedFile::Outcome::ChangedElsewhere,
         "(absent)", "a été supprimé par un autre poste"},
        {"created elsewhere", false, [](const QString& p) { TestSupport::writeFile(p, "autre"); },
         SharedFile::Outcome::ChangedElsewhere, "autre", "a été créé par un autre poste"},
        {"still absent", false, [](const QString&) {}, SharedFile::Outcome::Saved, "mien", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("rap_prod.rtm");
        if (c.existsAtRead) TestSupport::writeFile(path, "lu");
        QByteArray bytes;
        SharedFile::Stamp read;
        QString error;
        EXPECT_EQ(SharedFile::read(path, &bytes, &read, &error), c.existsAtRead);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        c.meanwhile(path);
        EXPECT_EQ(SharedFile::save(path, QByteArray("mien"), &read, &error), c.outcome);
        EXPECT_EQ(bytesOf(path), c.after);
        if (c.outcome == SharedFile::Outcome::Saved) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            // What was written is now what was read: a second save goes through.
            EXPECT_EQ(SharedFile::save(path, QByteArray("encore"), &read, &error), SharedFile::Outcome::Saved);
        } else {
            EXPECT_TRUE(error.startsWith("Le fichier " + path + " ")) << error.toStdString();
            EXPECT_TRUE(error.contains(c.said)) << error.toStdString();
        }
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QFile::exists(path) ? QStringList{"rap_prod.rtm"} : QStringList()) << left.join(' ').toStdString();
    }
}

// A save under way elsewhere (its lock beside the file, its program alive) is waited for a
// moment, then this save is refused and the file left whole.
TEST(SharedFile, ASaveUnderWayElsewhereIsWaitedForThenRefused)
{
    QTemporaryDir dir;
    const QString path = TestSupport::writeFile(dir.filePath("Inf_peup_pos.txt"), "lu");
    SharedFile::Stamp read = SharedFile::stamp(path);
    QLockFile held(SharedFile::lockFile(path));
    ASSERT_TRUE(held.tryLock(0));
    const int wait = SharedFile::lockWaitMilliseconds;
    SharedFile::lockWaitMilliseconds = 300;
    QString error;
    EXPECT_EQ(SharedFile::save(path, QByteArray("mien"), &read, &error), SharedFile::Outcome::Failed);
    SharedFile::lockWaitMilliseconds = wait;
    EXPECT_TRUE(error.startsWith("Le fichier " + path + " est en cours d'enregistrement par un autre poste"))
        << error.toStdString();
    EXPECT_EQ(bytesOf(path), "lu");
    held.unlock();
    EXPECT_EQ(SharedFile::save(path, QByteArray("mien"), &read, &error), SharedFile::Outcome::Saved) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Inf_peup_pos.txt"});
}

// The refusal tells when the other workstation saved, in the French form of the messages.
TEST(SharedFile, TheRefusalSaysWhenInFrench)
{
    SharedFile::Stamp read, now;
    read.exists = now.exists = true;
    now.modified = QDateTime(QDate(2026, 12, 14), QTime(19, 59, 50));
    EXPECT_TRUE(SharedFile::changedMessage("/d/partagee.req", read, now).contains("(enregistré le 14/12/2026 à 19:59:50)"))
        << SharedFile::changedMessage("/d/partagee.req", read, now).toStdString();
    read.exists = false;
    EXPECT_TRUE(SharedFile::changedMessage("/d/partagee.req", read, now).contains("(enregistré le 14/12/2026 à 19:59:50)"));
}
