// Replacing a layer's files: a program killed (SIGKILL) at any step of writing and swapping
// leaves the old set or the new one whole, under names that say which, and the next start's
// recovery puts the folder right and says so.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <ctime>

#include "platform/FileSetSwap.h"
#include "platform/ProcessOwner.h"

namespace {

using Files = QMap<QString, QByteArray>;

const Files OldSet{{"Peuplements.shp", "ancien shp"},
                   {"Peuplements.shx", "ancien shx"},
                   {"Peuplements.dbf", "ancien dbf"},
                   {"Peuplements.prj", "ancien prj"},
                   {"Peuplements.sbn", "ancien sbn"},
                   {"Lots.shp", "une autre couche"}};
const Files NewSet{{"Peuplements.shp", "nouveau Peuplements.shp"},
                   {"Peuplements.shx", "nouveau Peuplements.shx"},
                   {"Peuplements.dbf", "nouveau Peuplements.dbf"},
                   {"Peuplements.prj", "nouveau Peuplements.prj"},
                   {"Lots.shp", "une autre couche"}};

void write(const QString& folder, const Files& files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile f(QDir(folder).filePath(it.key()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
}

// The files of the folder; the names found in its sub-folders (the staging folders) in *nested.
Files read(const QString& folder, QStringList* nested = nullptr)
{
    Files files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        files.insert(name, f.readAll());
    }
    if (nested)
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            for (const QString& name : QDir(dir.filePath(sub)).entryList(QDir::Files | QDir::Hidden))
                *nested << sub.section('-', 1, 1) + '/' + name;
    return files;
}

// The key of staging folders left by a program of this machine that has ended (a crash).
QString endedProgramKey()
{
    QProcess ended;
    ended.start("true", QStringList());
    ended.waitForFinished();
    return ProcessOwner::hostTag() + "_" + QString::number(ended.processId()) + "_" + ProcessOwner::machineId() + "_Ab12Cd";
}

} // namespace

TEST(FileSetSwap, AKillAtAnyStepLeavesOneWholeSet)
{
    int finishedAfter = 0, keptOld = 0, keptNew = 0;
    for (int step = 1; step < 60 && finishedAfter == 0; ++step) {
        SCOPED_TRACE(step);
        QTemporaryDir dir;
        write(dir.path(), OldSet);
        QProcess child;
        child.start(QStringLiteral(KALDO_TEST_COMMANDE), {"--echange", dir.path(), QString::number(step)});
        ASSERT_TRUE(child.waitForFinished(30000));
        const QByteArray said = child.readAllStandardOutput();
        if (child.exitStatus() == QProcess::NormalExit) {
            ASSERT_TRUE(said.contains("etapes ")) << said.toStdString();
            finishedAfter = said.mid(said.indexOf("etapes ") + 7).split('\n').value(0).trimmed().toInt();
            EXPECT_EQ(read(dir.path()), NewSet);
            EXPECT_TRUE(FileSetSwap::recover(dir.path()).isEmpty());
            break;
        }
        // Killed: every file still has its own name, in the folder or in a staging folder named
        // after what it holds (the writing, the new or the old set).
        QStringList nested;
        read(dir.path(), &nested);
        for (const QString& name : nested) {
            EXPECT_TRUE(name.contains("/Peuplements.") || name.endsWith("/.liste")) << name.toStdString();
            EXPECT_TRUE(name.startsWith("ecriture/") || name.startsWith("nouveau/") || name.startsWith("ancien/"))
                << name.toStdString();
        }
        const QStringList said2 = FileSetSwap::recover(dir.path());
        EXPECT_EQ(said2.size(), 1) << said2.join('\n').toStdString();
        const Files after = read(dir.path(), &nested);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        if (after == OldSet) ++keptOld;
        else if (after == NewSet) ++keptNew;
        else ADD_FAILURE() << "neither set whole: " << QStringList(after.keys()).join(' ').toStdString();
    }
    // Writing (4 files), the commit, the old folder, 5 files set aside, 4 put in place, 2 removals.
    EXPECT_EQ(finishedAfter, 17);
    EXPECT_EQ(keptOld, 5) << "killed while writing or before the commit";
    EXPECT_EQ(keptNew, 12) << "killed after the commit";
}

// A swap whose caller learns at some step that the swap is no longer its own (its lock taken over
// while it was stopped): whichever step, what it moved goes back, the old set stays whole, no
// staging folder is left and the caller's reason is the answer. Asked at the commit, before the
// old folder is made, before each of the 5 files is set aside and before each of the 4 is put in
// place: 11 times when it stays its own.
TEST(FileSetSwap, ASwapNoLongerItsOwnUndoesItsStepsAtAnyOfThem)
{
    const QStringList targets{"Peuplements.shp", "Peuplements.shx", "Peuplements.dbf", "Peuplements.prj", "Peuplements.sbn"};
    const auto writer = [](const QString& folder, QString*) {
        Files files = NewSet;
        files.remove("Lots.shp");
        write(folder, files);
        return true;
    };
    int asked = 0;
    {
        QTemporaryDir dir;
        write(dir.path(), OldSet);
        QString error;
        ASSERT_TRUE(FileSetSwap::replace(dir.path(), "Peuplements", targets, writer, &error, nullptr, [&](QString*) {
            ++asked;
            return true;
        })) << error.toStdString();
        EXPECT_EQ(read(dir.path()), NewSet);
    }
    EXPECT_EQ(asked, 11);
    for (int lostAt = 1; lostAt <= asked; ++lostAt) {
        SCOPED_TRACE(lostAt);
        QTemporaryDir dir;
        write(dir.path(), OldSet);
        int n = 0;
        QString error;
        EXPECT_FALSE(FileSetSwap::replace(dir.path(), "Peuplements", targets, writer, &error, nullptr, [&](QString* why) {
            if (++n < lostAt) return true;
            *why = "repris par un autre poste";
            return false;
        }));
        EXPECT_EQ(error, "repris par un autre poste");
        EXPECT_EQ(read(dir.path()), OldSet);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

TEST(FileSetSwap, RecoveryNamesWhatItPutRight)
{
    QTemporaryDir dir;
    write(dir.path(), OldSet);
    // A new set committed, two old files set aside, nothing in place yet, by a program that crashed.
    const QString key = endedProgramKey();
    const QString fresh = dir.filePath(".kaldo-nouveau-Peuplements-" + key);
    const QString aside = dir.filePath(".kaldo-ancien-Peuplements-" + key);
    ASSERT_TRUE(QDir().mkpath(fresh) && QDir().mkpath(aside));
    Files staged = NewSet;
    staged.remove("Lots.shp");
    staged.insert(".liste", "+Peuplements.shp\n+Peuplements.shx\n+Peuplements.dbf\n+Peuplements.prj\n-Peuplements.sbn\n");
    write(fresh, staged);
    ASSERT_TRUE(QFile::rename(dir.filePath("Peuplements.shp"), aside + "/Peuplements.shp"));
    ASSERT_TRUE(QFile::rename(dir.filePath("Peuplements.shx"), aside + "/Peuplements.shx"));
    // A writing folder of another layer, never committed.
    const QString writing = dir.filePath(".kaldo-ecriture-Lots-" + QString(key).replace("Ab12Cd", "Zz99Yy"));
    ASSERT_TRUE(QDir().mkpath(writing));
    write(writing, {{"Lots.shp", "à moitié"}});

    const QStringList lines = FileSetSwap::recover(dir.path());
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Le remplacement interrompu des fichiers « Peuplements » dans %1 a été terminé.")
                            .arg(QDir::toNativeSeparators(dir.path())));
    EXPECT_TRUE(lines[1].startsWith("1 dossier(s) temporaire(s)")) << lines[1].toStdString();
    EXPECT_EQ(read(dir.path()), NewSet);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST(FileSetSwap, AWriterThatFailsChangesNothing)
{
    QTemporaryDir dir;
    write(dir.path(), OldSet);
    QString error;
    EXPECT_FALSE(FileSetSwap::replace(dir.path(), "Peuplements", {"Peuplements.shp", "Peuplements.sbn"},
                                      [](const QString& folder, QString* why) {
                                          QFile f(QDir(folder).filePath("Peuplements.shp"));
                                          f.open(QIODevice::WriteOnly);
                                          *why = QStringLiteral("disque plein");
                                          return false;
                                      },
                                      &error));
    EXPECT_EQ(error, "disque plein");
    EXPECT_EQ(read(dir.path()), OldSet);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

namespace {

// Sets a folder's and its files' times back by seconds.
void ageBy(const QString& folder, int seconds)
{
    const time_t then = time(nullptr) - seconds;
    const timeval times[2] = {{then, 0}, {then, 0}};
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        ::utimes(QFile::encodeName(QDir(folder).filePath(name)).constData(), times);
    ::utimes(QFile::encodeName(folder).constData(), times);
}

} // namespace

// Two programs on one layer folder: one saving slowly, the other starting (its recovery runs
// again and again meanwhile). The save under way is left alone and ends whole.
TEST(FileSetSwap, AnotherProgramsSwapUnderWayIsLeftToIt)
{
    QTemporaryDir dir;
    write(dir.path(), OldSet);
    QProcess child;
    child.start(QStringLiteral(KALDO_TEST_COMMANDE), {"--echange", dir.path(), "0", "--lent", "120"});
    ASSERT_TRUE(child.waitForStarted());
    int seenUnderWay = 0;
    while (!child.waitForFinished(40)) {
        const QStringList staging = QDir(dir.path()).entryList({".kaldo-*"}, QDir::Dirs | QDir::Hidden);
        const QStringList said = FileSetSwap::recover(dir.path());
        EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
        if (!staging.isEmpty()) ++seenUnderWay;
    }
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_TRUE(out.contains("\nfin")) << out.toStdString();
    EXPECT_GT(seenUnderWay, 5);
    EXPECT_EQ(read(dir.path()), NewSet);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A committed set left in a shared folder is finished only when its program is gone (on this
// machine, known by its id, not its host's name) or when nothing changed in it for longer than any
// swap takes.
TEST(FileSetSwap, RecoverySettlesOnlySetsWhoseProgramIsGoneOrThatAreOld)
{
    // Another program of this host, running while the recovery looks.
    QProcess running;
    running.start("sleep", {"30"});
    ASSERT_TRUE(running.waitForStarted());
    const QString here = ProcessOwner::hostTag();
    const QString machine = ProcessOwner::machineId();
    const QString me = QString::number(running.processId());
    const QString ended = endedProgramKey();
    // The same ended program as another machine of this host's name, or an older version, names it.
    QString otherMachine = ended, olderVersion = ended;
    otherMachine.replace("_" + machine + "_", "_0123456789abcdef_");
    olderVersion.replace("_" + machine + "_", "_");
    const struct {
        const char* name;
        QString key;
        int age;
        bool settled;
    } cases[] = {
        {"this machine, program ended", ended, 0, true},
        {"this machine, program running", here + "_" + me + "_" + machine + "_Ab12Cd", 0, false},
        {"this process, its swap no longer under way",
         here + "_" + QString::number(QCoreApplication::applicationPid()) + "_" + machine + "_Ab12Cd", 0, true},
        {"this machine, program running, long untouched", here + "_" + me + "_" + machine + "_Ab12Cd", 2 * 3600, true},
        {"another host, recent", "autre.poste_" + me + "_0123456789abcdef_Ab12Cd", 60, false},
        {"another host, long untouched", "autre.poste_" + me + "_0123456789abcdef_Ab12Cd", 2 * 3600, true},
        {"another machine of this host's name, its program number ended here, recent", otherMachine, 60, false},
        {"another machine of this host's name, long untouched", otherMachine, 2 * 3600, true},
        {"an older version naming this host, its program ended, recent", olderVersion, 60, false},
        {"an older version naming this host, long untouched", olderVersion, 2 * 3600, true},
        {"no owner named, recent", "Ab12Cd", 0, false},
        {"no owner named, long untouched", "Ab12Cd", 2 * 3600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        write(dir.path(), OldSet);
        const QString fresh = dir.filePath(".kaldo-nouveau-Peuplements-" + c.key);
        ASSERT_TRUE(QDir().mkpath(fresh));
        Files staged = NewSet;
        staged.remove("Lots.shp");
        staged.insert(".liste", "+Peuplements.shp\n+Peuplements.shx\n+Peuplements.dbf\n+Peuplements.prj\n-Peuplements.sbn\n");
        write(fresh, staged);
        ageBy(fresh, c.age);
        const QStringList lines = FileSetSwap::recover(dir.path());
        EXPECT_EQ(lines.size(), c.settled ? 1 : 0) << lines.join('\n').toStdString();
        EXPECT_EQ(read(dir.path()), c.settled ? NewSet : OldSet);
        EXPECT_EQ(QFileInfo::exists(fresh), !c.settled);
    }
    running.kill();
    running.waitForFinished();
}
