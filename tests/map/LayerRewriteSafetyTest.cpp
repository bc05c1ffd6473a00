// The rewrites of a layer's files by the map tools never lose what the files hold: a layer found
// damaged is never rewritten, a table keeps the code page it declares whatever the project file
// says, and two programs on one data root never undo each other's saved edits. Every layer is read
// back by outside readers (GDAL, python3-dbfread).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsmemoryproviderutils.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include "ExportReadBack.h"
#include "StandLayerFixture.h"
#include "TestSupport.h"
#include "map/LayerReplace.h"
#include "map/LayerWriteLock.h"
#include "map/MapEditing.h"
#include "map/MapLink.h"
#include "map/MapWorkspace.h"
#include "platform/ProcessOwner.h"

using namespace StandLayerFixture;

namespace {

// ID_PEUP=NOM of each row of the file, through the OGR API.
QStringList onDisk(const QString& folder)
{
    const ExportReadBack::Table table = ExportReadBack::ogr(QDir(folder).filePath(Stands));
    EXPECT_TRUE(table.error.isEmpty()) << table.error.toStdString();
    QStringList rows;
    for (const QVariantMap& row : table.rows) rows << row.value("ID_PEUP").toString() + '=' + row.value("NOM").toString();
    return rows;
}

QStringList without(QStringList rows, const QStringList& gone)
{
    for (const QString& row : gone) rows.removeAll(row);
    return rows;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void resizeTo(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.resize(size)) << path.toStdString();
}

// The bytes 4-11 of a dBASE header: record count, header length, record length.
struct DbfHeader {
    qint64 records = 0, headerLength = 0, recordLength = 0;
};
DbfHeader headerOf(const QString& dbf)
{
    QFile f(dbf);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray h = f.read(12);
    const auto b = [&](int i) { return qint64(quint8(h[i])); };
    return {b(4) | b(5) << 8 | b(6) << 16 | b(7) << 24, b(8) | b(9) << 8, b(10) | b(11) << 8};
}

// Another workstation's program deleting a stand of the project's layer.
QString deleteElsewhere(const QString& project, const QString& stand)
{
    QProcess other;
    other.start(QStringLiteral(KALDO_TEST_COMMANDE), {"--carte", project, stand});
    EXPECT_TRUE(other.waitForFinished(60000));
    return QString::fromUtf8(other.readAllStandardOutput()).trimmed().section('\n', -1);
}

} // namespace

// A layer whose files were found damaged at opening is named, shown read-only, and no tool
// rewrites it: a rewrite would keep only the shapes that have rows and lose the others, still
// whole in the old files until then.
TEST(LayerRewriteSafety, ADamagedLayerIsShownReadOnlyAndNoToolRewritesIt)
{
    const struct {
        const char* name;
        std::function<void(const QString& dbf)> damage;
        const char* reason;
    } damages[] = {
        {"Peuplements.dbf cut in half",
         [](const QString& dbf) {
             const DbfHeader h = headerOf(dbf);
             resizeTo(dbf, h.headerLength + h.recordLength * h.records / 2);
         },
         "son fichier de données Peuplements.dbf est incomplet : son en-tête annonce 8 enregistrement(s), sa taille en "
         "contient 4"},
        {"a whole table of two rows fewer than shapes",
         [](const QString& dbf) {
             const DbfHeader h = headerOf(dbf);
             {
                 QFile f(dbf);
                 ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                 f.seek(4);
                 f.write(QByteArray("\x06\x00\x00\x00", 4));
             }
             resizeTo(dbf, h.headerLength + h.recordLength * 6);
         },
         "son fichier de données Peuplements.dbf a 6 enregistrement(s) pour 8 forme(s)"},
        {"a missing table", [](const QString& dbf) { ASSERT_TRUE(QFile::remove(dbf)); },
         "son fichier de données Peuplements.dbf est absent"},
    };
    const struct {
        const char* name;
        std::function<QString(QgsVectorLayer*)> run; // the refusal
    } tools[] = {
        {"a stand deleted (⌫, Oui)",
         [](QgsVectorLayer* layer) {
             LayerEdit edit;
             edit.deleted << 0;
             QString error;
             EXPECT_FALSE(LayerReplace::apply(layer, edit, &error));
             return error;
         }},
        {"a stand cut with a line",
         [](QgsVectorLayer* layer) {
             const auto outcome = MapEditing::cutWithLine(
                 layer, QgsGeometry::fromPolylineXY({QgsPointXY(300050, 4999990), QgsPointXY(300050, 5000110)}));
             EXPECT_EQ(outcome.changed, 0);
             return outcome.error;
         }},
        {"a key written by the association",
         [](QgsVectorLayer* layer) {
             QString error;
             EXPECT_FALSE(MapLink::writeFields(layer, 0, {{"ID_PEUP", "S99"}}, &error));
             return error;
         }},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        QTemporaryDir dir;
        writeStands(dir.path(), standNames(8));
        const QString project = saveProject(dir.path());
        d.damage(dir.filePath("Peuplements.dbf"));
        const auto before = TestSupport::folderFiles(dir.path(), {"Peuplements.*"});

        MapWorkspace workspace;
        QString error;
        EXPECT_FALSE(workspace.openProject(project, &error));
        EXPECT_EQ(error, QStringLiteral("Les couches suivantes du projet sont endommagées : Peuplements.shp (%1). Elles "
                                        "sont affichées en lecture seule : aucun outil ne les modifie.")
                             .arg(QString::fromUtf8(d.reason)));
        QgsVectorLayer* layer = workspace.vectorLayer(Stands);
        ASSERT_TRUE(layer && layer->isValid());
        EXPECT_TRUE(layer->readOnly());
        EXPECT_FALSE(layer->startEditing());
        for (const auto& tool : tools) {
            SCOPED_TRACE(tool.name);
            const QString refusal = tool.run(layer);
            EXPECT_TRUE(refusal.contains(QStringLiteral("Peuplements.shp est endommagé (%1) : il est ouvert en lecture "
                                                        "seule et aucun outil ne le modifie").arg(QString::fromUtf8(d.reason))))
                << refusal.toStdString();
            EXPECT_EQ(TestSupport::folderFiles(dir.path(), {"Peuplements.*"}), before);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

// A stand table in Windows-1252 (restored from a backup, copied from another tool) listed in the
// project file as UTF-8: a deletion rewrites it in its own code page, its accents, its .cpg and
// its field widths kept, as python3-dbfread reads the stored bytes.
TEST(LayerRewriteSafety, ARewriteKeepsTheCodePageTheTableDeclaresWhateverTheProjectSays)
{
    const QStringList names{QStringLiteral("Érablière à bouleau jaune"), QStringLiteral("Sapinière à épinette noire"),
                            QStringLiteral("Cédrière")};
    const struct {
        const char* name;
        bool throughTheProject; // else a layer object told UTF-8
    } cases[] = {{"opened from a project that lists it as UTF-8", true}, {"a layer object told UTF-8", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeStands(dir.path(), names, "windows-1252");
        const QString project = saveProject(dir.path());
        {
            QFile file(project);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QString xml = QString::fromUtf8(file.readAll());
            xml.replace(QRegularExpression(QStringLiteral("<provider encoding=\"[^\"]*\"")),
                        QStringLiteral("<provider encoding=\"UTF-8\""));
            ASSERT_TRUE(xml.contains("<provider encoding=\"UTF-8\""));
            file.resize(0);
            file.write(xml.toUtf8());
        }
        MapWorkspace workspace;
        std::unique_ptr<QgsVectorLayer> own;
        QgsVectorLayer* layer = nullptr;
        if (c.throughTheProject) {
            QString error;
            ASSERT_TRUE(workspace.openProject(project, &error)) << error.toStdString();
            layer = workspace.vectorLayer(Stands);
        } else {
            own = std::make_unique<QgsVectorLayer>(dir.filePath(Stands), Stands, "ogr");
            own->setProviderEncoding("UTF-8");
            layer = own.get();
        }
        ASSERT_TRUE(layer && layer->isValid());

        LayerEdit edit;
        edit.deleted << idOf(layer, "S2");
        QString error;
        ASSERT_TRUE(LayerReplace::apply(layer, edit, &error)) << error.toStdString();

        QString declared;
        QStringList stored;
        for (const QVariantMap& row : ExportReadBack::dbfDeclared(dir.filePath("Peuplements.dbf"), &declared, &error))
            stored << row.value("NOM").toString();
        EXPECT_EQ(stored, QStringList({names.at(0), names.at(2)})) << error.toStdString();
        EXPECT_EQ(declared.toLower(), "cp1252");
        EXPECT_TRUE(bytesOf(dir.filePath("Peuplements.dbf")).contains(names.at(0).toLatin1()));
        EXPECT_EQ(bytesOf(dir.filePath("Peuplements.cpg")).trimmed(), "1252");
        EXPECT_EQ(ExportReadBack::dbfFields(dir.filePath("Peuplements.dbf"), &error),
                  QStringList({"ID_PEUP C(10.0)", "NOM C(30.0)"}));
        QStringList shown;
        QgsFeatureIterator it = layer->getFeatures();
        for (QgsFeature f; it.nextFeature(f);) shown << f.attribute("NOM").toString();
        EXPECT_EQ(shown, QStringList({names.at(0), names.at(2)}));
    }
}

// Two programs on one data root, each with the layer it read at opening: A deletes a stand, then
// B edits another from its own copy. B's edit is refused in French, naming the other workstation's
// change, and B's layer is read again; A's deletion stays. B's edit done again then keeps both.
TEST(LayerRewriteSafety, TwoProgramsOnOneDataRootNeverUndoEachOthersEdits)
{
    const struct {
        const char* name;
        std::function<bool(QgsVectorLayer*, qint64 id, QString* error)> edit;
        QStringList after; // S3's rows once B's edit is done (empty: deleted)
    } edits[] = {
        {"a deletion",
         [](QgsVectorLayer* layer, qint64 id, QString* error) {
             LayerEdit edit;
             edit.deleted << id;
             return LayerReplace::apply(layer, edit, error);
         },
         {}},
        {"a cut with a line",
         [](QgsVectorLayer* layer, qint64, QString* error) {
             const auto outcome = MapEditing::cutWithLine(
                 layer, QgsGeometry::fromPolylineXY({QgsPointXY(300250, 4999990), QgsPointXY(300250, 5000110)}));
             *error = outcome.error;
             return outcome.ok() && outcome.changed == 1;
         },
         // The pieces keep the stand's values but its key (copy rule).
         {"=peuplement 3", "=peuplement 3"}},
        {"an attribute edit of the information window",
         [](QgsVectorLayer* layer, qint64 id, QString* error) {
             LayerEdit edit;
             edit.values[id].insert(layer->fields().lookupField("NOM"), QStringLiteral("modifié par B"));
             return LayerReplace::apply(layer, edit, error);
         },
         {"S3=modifié par B"}},
        {"a key written by the association",
         [](QgsVectorLayer* layer, qint64 id, QString* error) {
             return MapLink::writeFields(layer, id, {{"NOM", QStringLiteral("associé par B")}}, error);
         },
         {"S3=associé par B"}},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        QTemporaryDir dir;
        writeStands(dir.path(), standNames(6));
        const QString project = saveProject(dir.path());
        const QStringList original = onDisk(dir.path());
        MapWorkspace a, b;
        QString error;
        ASSERT_TRUE(a.openProject(project, &error)) << error.toStdString();
        ASSERT_TRUE(b.openProject(project, &error)) << error.toStdString();
        QgsVectorLayer* layerA = a.vectorLayer(Stands);
        QgsVectorLayer* layerB = b.vectorLayer(Stands);
        const qint64 s3 = idOf(layerB, "S3");

        LayerEdit deletion;
        deletion.deleted << idOf(layerA, "S5");
        ASSERT_TRUE(LayerReplace::apply(layerA, deletion, &error)) << error.toStdString();
        ASSERT_EQ(layerB->featureCount(), 6) << "B still holds the copy it read";

        EXPECT_FALSE(e.edit(layerB, s3, &error));
        EXPECT_TRUE(error.contains("Peuplements.shp a été modifié par un autre poste depuis que ce poste l'a lu")) << error;
        EXPECT_TRUE(error.contains("5 forme(s) au lieu de 6 à sa lecture")) << error;
        EXPECT_TRUE(error.contains("refaites votre modification")) << error;
        EXPECT_EQ(onDisk(dir.path()), without(original, {"S5=peuplement 5"}));
        EXPECT_EQ(layerB->featureCount(), 5) << "B reads the layer again";

        ASSERT_TRUE(e.edit(layerB, idOf(layerB, "S3"), &error)) << error.toStdString();
        QStringList expected = without(original, {"S5=peuplement 5", "S3=peuplement 3"});
        QStringList found = onDisk(dir.path());
        expected << e.after;
        expected.sort();
        found.sort();
        EXPECT_EQ(found, expected);

        // A, whose files were changed since it wrote them, is refused in turn.
        deletion.deleted = {idOf(layerA, "S1")};
        EXPECT_FALSE(LayerReplace::apply(layerA, deletion, &error));
        EXPECT_TRUE(error.contains("a été modifié par un autre poste")) << error;
        EXPECT_EQ(onDisk(dir.path()).size(), found.size());
    }
}

// The same with the other workstation a program of its own: its deletion and this program's
// stay, as GDAL's reader lists the file.
TEST(LayerRewriteSafety, AnotherProgramsDeletionStaysThroughThisProgramsEdits)
{
    QTemporaryDir dir;
    writeStands(dir.path(), standNames(6));
    const QString project = saveProject(dir.path());
    MapWorkspace here;
    QString error;
    ASSERT_TRUE(here.openProject(project, &error)) << error.toStdString();
    QgsVectorLayer* layer = here.vectorLayer(Stands);
    ASSERT_EQ(layer->featureCount(), 6);

    ASSERT_EQ(deleteElsewhere(project, "S5"), "fin");
    EXPECT_EQ(ogrinfoStands(dir.path()), QStringList({"S1", "S2", "S3", "S4", "S6"}));

    LayerEdit edit;
    edit.deleted << idOf(layer, "S3");
    EXPECT_FALSE(LayerReplace::apply(layer, edit, &error));
    EXPECT_TRUE(error.startsWith("Le thème Peuplements.shp a été modifié par un autre poste depuis que ce poste l'a lu"))
        << error.toStdString();
    EXPECT_EQ(ogrinfoStands(dir.path()), QStringList({"S1", "S2", "S3", "S4", "S6"}));

    edit.deleted = {idOf(layer, "S3")};
    ASSERT_TRUE(LayerReplace::apply(layer, edit, &error)) << error.toStdString();
    EXPECT_EQ(ogrinfoStands(dir.path()), QStringList({"S1", "S2", "S4", "S6"}));

    // This program's deletion is the other's to keep in turn.
    ASSERT_EQ(deleteElsewhere(project, "S1"), "fin");
    EXPECT_EQ(ogrinfoStands(dir.path()), QStringList({"S2", "S4", "S6"}));
}

// One rewrite of a layer at a time on a shared data root: a rewrite under way on another
// workstation is waited for, then named in the refusal; a lock left by a program of this machine
// that is gone, or left long ago, is taken over. A machine is known by its id, not its host's name
// (systems install under one default name): another machine's program of a number ended here, or
// an older version's that names no machine, is waited for like any other workstation's. The lock
// goes with the rewrite.
TEST(LayerRewriteSafety, OneRewriteOfALayerAtATime)
{
    QProcess ended;
    ended.start("true", QStringList());
    ASSERT_TRUE(ended.waitForStarted(10000));
    const qint64 gonePid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    const QString here = ProcessOwner::hostTag() + ' ' + QString::number(gonePid);
    const struct {
        const char* name;
        QString holder;
        int ageSeconds;
        bool taken;
    } cases[] = {
        {"a rewrite under way on another workstation", "poste2.agence 4242", 0, false},
        {"left by a program of this machine that is gone", here + " 0123456789abcdef " + ProcessOwner::machineId(), 0, true},
        {"left an hour ago on another workstation", "poste2.agence 4242", 3600, true},
        {"another machine of this host's name, its program number ended here", here + " 0123456789abcdef 0123456789abcdef", 0,
         false},
        {"an older version's, naming this host and a program ended here", here, 0, false},
        {"an older version's, left an hour ago", here, 3600, true},
    };
    struct Wait {
        int before = LayerWriteLock::waitMilliseconds;
        ~Wait() { LayerWriteLock::waitMilliseconds = before; }
    } wait;
    LayerWriteLock::waitMilliseconds = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeStands(dir.path(), standNames(3));
        const QString lock = LayerWriteLock::path(dir.path(), "Peuplements");
        TestSupport::writeFile(lock, c.holder.toUtf8());
        if (c.ageSeconds > 0) {
            QFile file(lock);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
        }
        QgsVectorLayer layer(dir.filePath(Stands), Stands, "ogr");
        LayerEdit edit;
        edit.deleted << idOf(&layer, "S2");
        QString error;
        EXPECT_EQ(LayerReplace::apply(&layer, edit, &error), c.taken) << error.toStdString();
        if (c.taken) {
            EXPECT_EQ(ogrinfoStands(dir.path()), QStringList({"S1", "S3"}));
            EXPECT_FALSE(QFile::exists(lock));
        } else {
            const QStringList holder = c.holder.split(' ');
            EXPECT_EQ(error, QStringLiteral("Le thème Peuplements.shp est en cours d'écriture par le poste %1 (programme %2) : "
                                            "réessayez dans un instant ; rien n'a été modifié.")
                                 .arg(holder.at(0), holder.at(1)));
            EXPECT_EQ(ogrinfoStands(dir.path()), QStringList({"S1", "S2", "S3"}));
            EXPECT_TRUE(QFile::exists(lock));
        }
    }
}
