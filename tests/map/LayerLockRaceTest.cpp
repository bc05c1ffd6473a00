// Programs racing for one stand layer's lock on a shared data root, each a process of its own: a
// live holder however slow, a dead holder found by two programs at once, a reader during a swap
// slowed or killed at each step. Every edit a program reports saved is in the files, as GDAL's
// reader lists them, and a reader never reads a mixed set of files.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsvectorlayer.h>

#include "StandLayerFixture.h"
#include "TestSupport.h"
#include "map/LayerFileState.h"
#include "map/LayerReplace.h"
#include "map/LayerWriteLock.h"
#include "map/MapWorkspace.h"
#include "platform/ProcessOwner.h"

using namespace StandLayerFixture;

namespace {

// Another workstation's program deleting one stand (kaldo_test_commande --carte), followed line
// by line.
class Other {
public:
    Other(const QString& project, const QString& stand, const QStringList& options)
    {
        // The map library loads the one provider the stand layer needs: a quicker start.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QGIS_PROVIDER_FILE"), QStringLiteral("ogr"));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(KALDO_TEST_COMMANDE), QStringList{"--carte", project, stand} + options);
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    ~Other()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    qint64 pid() const { return pid_ ? pid_ : (pid_ = process_.processId()); }

    // Waits for a line starting with prefix; false after a minute.
    bool reaches(const QString& prefix)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                last_ = line;
                if (line.startsWith(prefix)) return true;
            }
            if (process_.state() == QProcess::NotRunning && !process_.canReadLine()) return false;
            process_.waitForReadyRead(100);
        }
        return false;
    }
    // Its last line once ended ("fin", "echec <message>"; empty when killed before it).
    QString outcome()
    {
        EXPECT_TRUE(process_.waitForFinished(60000));
        while (process_.canReadLine()) last_ = QString::fromUtf8(process_.readLine()).trimmed();
        const QString rest = QString::fromUtf8(process_.readAll()).trimmed();
        if (!rest.isEmpty()) last_ = rest.section('\n', -1);
        return last_;
    }

private:
    QProcess process_;
    mutable qint64 pid_ = 0;
    QString last_;
};

struct LockWait {
    int before = LayerWriteLock::waitMilliseconds;
    ~LockWait() { LayerWriteLock::waitMilliseconds = before; }
};

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether the lock file names this process (by its process number).
bool names(const QString& lock, qint64 pid) { return bytesOf(lock).split(' ').value(1).toLongLong() == pid; }

void ageBy(const QString& path, int seconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}

QStringList standsOf(QgsVectorLayer* layer)
{
    QStringList stands;
    QgsFeatureIterator it = layer->getFeatures();
    for (QgsFeature f; it.nextFeature(f);) stands << f.attribute("ID_PEUP").toString();
    stands.sort();
    return stands;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList without(QStringList stands, const QStringList& gone)
{
    for (const QString& s : gone) stands.removeAll(s);
    return stands;
}

const QStringList Six{"S1", "S2", "S3", "S4", "S5", "S6"};

bool deleteStand(QgsVectorLayer* layer, const QString& stand, QString* error)
{
    LayerEdit edit;
    edit.deleted << idOf(layer, stand);
    return LayerReplace::apply(layer, edit, error);
}

// The folder holds no lock and no staging folder.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({".kaldo-*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// A holds the lock from its check to its swap, held up for minutes before its swap (its lock's
// time set back 400 s, past the five minutes). B's deletion meanwhile never takes A's lock while A
// is alive: on this workstation A's process is there; from another, A keeps its lock fresh. Only a
// lock left unrefreshed (a holder stopped) is taken over, and A then learns it before its swap:
// it says so and does not put its files over B's.
TEST(LayerLockRace, ALiveHolderKeepsItsLockHoweverSlow)
{
    const struct {
        const char* name;
        QStringList options; // A's
        const char* host;    // as A's lock names it; empty: this workstation
        bool takenOver;
    } cases[] = {
        {"A on this workstation", {}, "", false},
        {"A on another workstation, refreshing its lock", {"--poste", "poste2.agence", "--rafraichir", "100"}, "poste2.agence",
         false},
        {"A on another workstation, silent past the five minutes", {"--poste", "poste2.agence", "--rafraichir", "600000"},
         "poste2.agence", true},
    };
    LockWait wait;
    LayerWriteLock::waitMilliseconds = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeStands(dir.path(), standNames(6));
        const QString project = saveProject(dir.path());
        const QString lock = LayerWriteLock::path(dir.path(), "Peuplements");
        const QString host = *c.host ? QString::fromUtf8(c.host) : ProcessOwner::hostTag();
        MapWorkspace b;
        QString error;
        ASSERT_TRUE(b.openProject(project, &error)) << error.toStdString();
        QgsVectorLayer* layerB = b.vectorLayer(Stands);

        Other a(project, "S3", QStringList{"--validation", dir.filePath("go-a")} + c.options);
        ASSERT_TRUE(a.reaches("etape validation du nouvel ensemble"));
        ASSERT_TRUE(names(lock, a.pid()));
        ageBy(lock, 400);
        if (!c.takenOver) {
            QElapsedTimer refreshed;
            refreshed.start();
            while (QFileInfo(lock).lastModified().secsTo(QDateTime::currentDateTime()) > 60 && refreshed.elapsed() < 5000)
                QThread::msleep(50);
        }

        const bool saved = deleteStand(layerB, "S2", &error);
        EXPECT_EQ(saved, c.takenOver) << error.toStdString();
        if (!saved) {
            EXPECT_EQ(error, QStringLiteral("Le thème Peuplements.shp est en cours d'écriture par le poste %1 (programme %2) : "
                                            "réessayez dans un instant ; rien n'a été modifié.").arg(host).arg(a.pid()));
            EXPECT_TRUE(names(lock, a.pid()));
        }
        TestSupport::writeFile(dir.filePath("go-a"), "");
        const QString outcomeA = a.outcome();
        if (c.takenOver) {
            // B has saved and let go of the lock since: A names nobody.
            EXPECT_TRUE(outcomeA.startsWith("echec Le verrou du thème Peuplements.shp a été repris par un autre programme "
                                            "pendant que ce poste l'écrivait (ce poste ne l'avait pas rafraîchi depuis plus "
                                            "de 5 minutes) : votre modification n'a pas été enregistrée"))
                << outcomeA.toStdString();
            EXPECT_EQ(ogrinfoStands(dir.path()), without(Six, {"S2"}));
        } else {
            EXPECT_EQ(outcomeA, "fin");
            EXPECT_EQ(ogrinfoStands(dir.path()), without(Six, {"S3"}));
            // B's deletion done again once A's is in: refused once (B's copy is out of date), then kept.
            EXPECT_FALSE(deleteStand(layerB, "S2", &error));
            EXPECT_TRUE(error.contains("5 forme(s) au lieu de 6 à sa lecture")) << error.toStdString();
            ASSERT_TRUE(deleteStand(layerB, "S2", &error)) << error.toStdString();
            EXPECT_EQ(ogrinfoStands(dir.path()), without(Six, {"S2", "S3"}));
        }
        EXPECT_EQ(leftovers(dir.path()), QStringList());
    }
}

// A is killed at its first rename, its lock left naming its ended process. B finds the lock stale
// and is held up just before taking it over; meanwhile C takes it over and reaches its swap. B
// then puts C's lock back and waits for C; C's swap goes ahead under its own lock, and B's
// deletion lands after it. A's committed deletion, C's and B's are all in the files.
TEST(LayerLockRace, TwoProgramsFindingOneDeadHolderNeverBothHoldIt)
{
    QTemporaryDir dir;
    writeStands(dir.path(), standNames(6));
    const QString project = saveProject(dir.path());
    const QString lock = LayerWriteLock::path(dir.path(), "Peuplements");
    qint64 deadPid = 0;
    {
        Other a(project, "S6", {"--tuer", "3"});
        ASSERT_TRUE(a.reaches("etape mise de côté de Peuplements.shp"));
        deadPid = a.pid();
        a.outcome();
    }
    ASSERT_TRUE(names(lock, deadPid));

    Other b(project, "S2", {"--reprise", dir.filePath("go-b"), "--attente", "60000"});
    ASSERT_TRUE(b.reaches("reprise"));
    Other c(project, "S4", {"--validation", dir.filePath("go-c"), "--attente", "60000"});
    ASSERT_TRUE(c.reaches("etape validation du nouvel ensemble"));
    ASSERT_TRUE(names(lock, c.pid()));

    TestSupport::writeFile(dir.filePath("go-b"), "");
    QElapsedTimer watched;
    watched.start();
    bool kept = true;
    while (watched.elapsed() < 2000 && kept) {
        kept = names(lock, c.pid());
        QThread::msleep(20);
    }
    EXPECT_TRUE(kept) << "the lock names " << bytesOf(lock).toStdString();
    TestSupport::writeFile(dir.filePath("go-c"), "");

    EXPECT_EQ(c.outcome(), "fin");
    EXPECT_EQ(b.outcome(), "fin");
    EXPECT_EQ(ogrinfoStands(dir.path()), QStringList({"S1", "S3", "S5"}));
    EXPECT_EQ(leftovers(dir.path()), QStringList());
}

// A (another workstation) deletes S3 and is frozen at a step of its swap past the lock's age (a
// suspended machine: its lock is no longer refreshed); B then deletes S1, taking the lock over. B's
// deletion is saved when A had not moved a file yet, refused when A had (the files are not those B
// read). A resumes: its lock is no longer its own, so it puts back what it moved, goes no further and
// says so. Nothing B saved is undone, and no staging folder is left.
TEST(LayerLockRace, AHolderFrozenPastItsLocksAgeUndoesItsOwnStepsAndSaysSo)
{
    const struct {
        const char* frozenAt;
        bool savedByB;
    } cases[] = {
        {"création du dossier ancien", true},
        {"mise de côté de Peuplements.shx", false},
        {"mise en place de Peuplements.shx", false},
    };
    LockWait wait;
    LayerWriteLock::waitMilliseconds = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frozenAt);
        QTemporaryDir dir;
        writeStands(dir.path(), standNames(6));
        const QString project = saveProject(dir.path());
        const QString lock = LayerWriteLock::path(dir.path(), "Peuplements");
        MapWorkspace b;
        QString error;
        ASSERT_TRUE(b.openProject(project, &error)) << error.toStdString();
        QgsVectorLayer* layerB = b.vectorLayer(Stands);

        Other a(project, "S3", {"--poste", "poste2.agence", "--rafraichir", "600000", "--arret", c.frozenAt, dir.filePath("go-a")});
        ASSERT_TRUE(a.reaches(QStringLiteral("etape ") + c.frozenAt));
        ASSERT_TRUE(names(lock, a.pid()));
        ageBy(lock, 400);

        EXPECT_EQ(deleteStand(layerB, "S1", &error), c.savedByB) << error.toStdString();
        TestSupport::writeFile(dir.filePath("go-a"), "");
        const QString outcomeA = a.outcome();
        EXPECT_TRUE(outcomeA.startsWith("echec Le verrou du thème Peuplements.shp a été repris par")) << outcomeA.toStdString();
        EXPECT_TRUE(outcomeA.contains("votre modification n'a pas été enregistrée")) << outcomeA.toStdString();
        EXPECT_EQ(ogrinfoStands(dir.path()), c.savedByB ? without(Six, {"S1"}) : Six);
        EXPECT_EQ(leftovers(dir.path()), QStringList());
    }
}

// B reads the layer again (its deletion refused: A changed the files) while A's swap is under way,
// each rename slowed: B waits for A's lock and reads A's whole set, or past its wait says so and
// keeps the copy it read.
TEST(LayerLockRace, AReaderDuringASwapReadsOneWholeSet)
{
    LockWait wait;
    for (const int waitMs : {60000, 300}) {
        SCOPED_TRACE(waitMs);
        LayerWriteLock::waitMilliseconds = waitMs;
        QTemporaryDir dir;
        writeStands(dir.path(), standNames(6));
        const QString project = saveProject(dir.path());
        MapWorkspace b;
        QString error;
        ASSERT_TRUE(b.openProject(project, &error)) << error.toStdString();
        QgsVectorLayer* layerB = b.vectorLayer(Stands);

        Other a(project, "S3", {"--lent", "700"});
        ASSERT_TRUE(a.reaches("etape mise en place de Peuplements.shp"));
        EXPECT_FALSE(deleteStand(layerB, "S2", &error));
        if (waitMs > 1000) {
            EXPECT_TRUE(error.contains("5 forme(s) au lieu de 6 à sa lecture) : votre modification n'a pas été enregistrée"))
                << error.toStdString();
            EXPECT_TRUE(error.contains("Le thème a été relu tel qu'il est maintenant")) << error.toStdString();
            EXPECT_EQ(standsOf(layerB), without(Six, {"S3"}));
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("Le thème Peuplements.shp est en cours d'écriture par le poste %1 "
                                                      "(programme %2) : il n'a pas été relu et reste affiché tel que ce "
                                                      "poste l'a lu").arg(ProcessOwner::hostTag()).arg(a.pid())))
                << error.toStdString();
            // The table set aside by A's swap has no time to say.
            EXPECT_TRUE(error.startsWith("Le thème Peuplements.shp a été modifié par un autre poste depuis que ce poste l'a "
                                         "lu : votre modification n'a pas été enregistrée"))
                << error.toStdString();
            EXPECT_EQ(layerB->featureCount(), 6);
        }
        EXPECT_EQ(a.outcome(), "fin");
        EXPECT_EQ(ogrinfoStands(dir.path()), without(Six, {"S3"}));
        if (waitMs <= 1000) EXPECT_FALSE(deleteStand(layerB, "S2", &error));
        ASSERT_TRUE(deleteStand(layerB, "S2", &error)) << error.toStdString();
        EXPECT_EQ(ogrinfoStands(dir.path()), without(Six, {"S2", "S3"}));
    }

}

namespace {

// A's swap of a set of six stands deleting S3, killed at each step from first to last (or until it
// ran to its end): each time B, which read the set before, deletes S2 and reads one whole set, the
// old or the new, the one GDAL reads. Answers the steps killed at, as A named them last.
QStringList killedSwapsAreReadWhole(int first, int last, bool* finished)
{
    LockWait wait;
    LayerWriteLock::waitMilliseconds = 5000;
    QStringList killedAt;
    *finished = false;
    for (int step = first; step <= last && !*finished; ++step) {
        SCOPED_TRACE(step);
        QTemporaryDir dir;
        writeStands(dir.path(), standNames(6));
        const QString project = saveProject(dir.path());
        MapWorkspace b;
        QString error;
        EXPECT_TRUE(b.openProject(project, &error)) << error.toStdString();
        QgsVectorLayer* layerB = b.vectorLayer(Stands);
        if (!layerB) return killedAt;
        {
            Other a(project, "S3", {"--tuer", QString::number(step)});
            const QString outcome = a.outcome();
            *finished = outcome == "fin";
            if (!*finished) killedAt << outcome;
        }
        if (!deleteStand(layerB, "S2", &error)) {
            // A's new set was committed: B reads it whole, finished, and its deletion done again is kept.
            EXPECT_TRUE(error.contains("Le thème a été relu tel qu'il est maintenant")) << error.toStdString();
            EXPECT_EQ(standsOf(layerB), without(Six, {"S3"}));
            EXPECT_EQ(ogrinfoStands(dir.path()), without(Six, {"S3"}));
            EXPECT_TRUE(deleteStand(layerB, "S2", &error)) << error.toStdString();
            EXPECT_EQ(ogrinfoStands(dir.path()), without(Six, {"S2", "S3"}));
        } else {
            // Killed before its commit: the old set stands, and B's deletion is made on it.
            EXPECT_EQ(ogrinfoStands(dir.path()), without(Six, {"S2"}));
        }
        EXPECT_EQ(sorted(standsOf(layerB)), ogrinfoStands(dir.path()));
        EXPECT_EQ(leftovers(dir.path()), QStringList());
    }
    return killedAt;
}

// The steps of a swap of the stand layer's files: the new set checked, the folder of the old one
// made, then each file set aside, each new one put in place, and the folders cleared.
int stepsBeforePuttingInPlace(const QString& folder) { return 2 + int(QDir(folder).entryList({"Peuplements.*"}).size()); }

} // namespace

// Killed while the new set is checked and the old one set aside, file by file.
TEST(LayerLockRace, ASwapKilledBeforeItsNewSetIsInPlaceIsReadAsOneWholeSet)
{
    QTemporaryDir dir;
    writeStands(dir.path(), standNames(6));
    const int last = stepsBeforePuttingInPlace(dir.path());
    bool finished = false;
    const QStringList killedAt = killedSwapsAreReadWhole(1, last, &finished);
    EXPECT_FALSE(finished);
    ASSERT_EQ(killedAt.size(), last);
    EXPECT_EQ(killedAt.first(), "etape validation du nouvel ensemble");
    EXPECT_TRUE(killedAt.last().startsWith("etape mise de côté de Peuplements.")) << killedAt.last().toStdString();
}

// Killed while the new set is put in place, file by file, and the folders cleared; then run to
// its end.
TEST(LayerLockRace, ASwapKilledOnceItsNewSetIsPutInPlaceIsReadAsOneWholeSet)
{
    QTemporaryDir dir;
    writeStands(dir.path(), standNames(6));
    bool finished = false;
    const QStringList killedAt = killedSwapsAreReadWhole(stepsBeforePuttingInPlace(dir.path()) + 1, 40, &finished);
    EXPECT_TRUE(finished);
    ASSERT_FALSE(killedAt.isEmpty());
    EXPECT_TRUE(killedAt.first().startsWith("etape mise en place de Peuplements.")) << killedAt.first().toStdString();
}

// A's swap stalls half-way, one file set aside (a hung share), its lock held. B's click, its map
// drawn, waits for nothing however long a writer's lock may be waited for: B reads the whole set it
// read last, and the next click once A is done reads A's.
TEST(LayerLockRace, AClickDuringAStalledSwapWaitsForNothing)
{
    LockWait wait;
    LayerWriteLock::waitMilliseconds = 20 * 60 * 1000;
    QTemporaryDir dir;
    writeStands(dir.path(), standNames(6));
    const QString project = saveProject(dir.path());
    MapWorkspace b;
    QString error;
    ASSERT_TRUE(b.openProject(project, &error)) << error.toStdString();
    QgsVectorLayer* layerB = b.vectorLayer(Stands);

    ASSERT_EQ(standsOf(layerB), Six); // the map drawn
    Other a(project, "S3", {"--arret", "mise de côté de Peuplements.shx", dir.filePath("go-a")});
    ASSERT_TRUE(a.reaches("etape mise de côté de Peuplements.shx"));
    ASSERT_FALSE(QFile::exists(dir.filePath("Peuplements.shp")));
    EXPECT_EQ(LayerFileState::catchUp({layerB}), QStringList());
    EXPECT_EQ(standsOf(layerB), Six);

    TestSupport::writeFile(dir.filePath("go-a"), "");
    EXPECT_EQ(a.outcome(), "fin");
    EXPECT_EQ(LayerFileState::catchUp({layerB}), QStringList());
    EXPECT_EQ(standsOf(layerB), without(Six, {"S3"}));
    EXPECT_EQ(leftovers(dir.path()), QStringList());
}

// A program killed at any step of its swap; B, running, only reads the map (a click of the
// selection or information tool): B finishes or undoes the interrupted swap and reads the whole
// set GDAL reads, never an empty layer until it is started again.
TEST(LayerLockRace, AClickAfterAnInterruptedSwapReadsTheWholeSet)
{
    bool finished = false;
    for (int step = 1; step < 40 && !finished; ++step) {
        SCOPED_TRACE(step);
        QTemporaryDir dir;
        writeStands(dir.path(), standNames(6));
        const QString project = saveProject(dir.path());
        MapWorkspace b;
        QString error;
        ASSERT_TRUE(b.openProject(project, &error)) << error.toStdString();
        QgsVectorLayer* layerB = b.vectorLayer(Stands);
        {
            Other a(project, "S3", {"--tuer", QString::number(step)});
            finished = a.outcome() == "fin";
        }
        const QStringList told = LayerFileState::catchUp({layerB});
        // No staging folder is left; the dead holder's lock is judged stale at the next write.
        EXPECT_EQ(leftovers(dir.path()).filter("kaldo-verrou", Qt::CaseInsensitive).size(), leftovers(dir.path()).size())
            << leftovers(dir.path()).join(",").toStdString() << " " << told.join(" ").toStdString();
        const QStringList onDisk = ogrinfoStands(dir.path());
        EXPECT_TRUE(onDisk == Six || onDisk == without(Six, {"S3"})) << onDisk.join(",").toStdString();
        EXPECT_EQ(sorted(standsOf(layerB)), onDisk);
        // Read as it is now: B's own deletion goes through at once.
        ASSERT_TRUE(deleteStand(layerB, "S2", &error)) << error.toStdString();
        EXPECT_EQ(ogrinfoStands(dir.path()), without(onDisk, {"S2"}));
    }
    EXPECT_TRUE(finished);
}
