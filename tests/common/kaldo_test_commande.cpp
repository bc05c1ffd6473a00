// One command of the program that changes many rows, run on a SQLite file so that a test can kill
// it part-way:
//   kaldo_test_commande --sqlite FILE --archives DATA_ROOT      (archive refresh)
//   kaldo_test_commande --sqlite FILE --facture OLD NEW         (invoice renumbering)
//   kaldo_test_commande --sqlite FILE --demo OWNERS             (demonstration fill)
//   kaldo_test_commande --echange FOLDER STEP                   (a layer's files replaced, the
//       program killed at the STEP-th step of writing and swapping; prints "etapes N" when it
//       ran to the end); with --lent MS after STEP it waits MS milliseconds at each step
//       instead (a slow share), STEP 0 never killing it
//   kaldo_test_commande --carte PROJECT STAND                    (the stand of that ID_PEUP deleted
//       from Peuplements.shp on the map of the project, as ⌫ then Oui does: another workstation);
//       it prints "etape <step>" before each step of its swap and "reprise" when it finds the
//       layer's lock stale. Options after STAND:
//         --poste NAME          it plays the workstation NAME (its lock and staging folders name it)
//         --lent MS             it waits MS milliseconds at each step of its swap (a slow share)
//         --tuer N              it is killed at the N-th step of its swap
//         --validation FILE     it waits for FILE to exist before its new set becomes the one kept
//                               (lock held, files written and checked)
//         --arret STEP FILE     it waits for FILE to exist at the step of its swap named STEP (a
//                               holder frozen there: a suspended machine, a hung share)
//         --reprise FILE        it waits for FILE to exist between finding the lock stale and
//                               taking it over
//         --rafraichir MS       it refreshes its lock every MS milliseconds
//         --attente MS          it waits MS milliseconds for a lock held elsewhere
//   kaldo_test_commande --gps FOLDER STEP                       (the GPS import of FOLDER/gpx into the
//       project FOLDER, killed at the STEP-th step of its swap; "etapes N" as above)
// Prints "debut" just before the command starts and "fin" once it has returned ("echec <text>"
// when it refused). On a SQLite file the command's progress is counted in steps of the engine's
// work, its statements and their instructions ("progres N" before "fin"); --tuer-a N kills it at
// its N-th step, a moment of its own work whatever the machine's load.
#include <QCoreApplication>
#include <QSqlDriver>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <csignal>
#include <memory>
#include <sqlite3.h>

#include <qgsfeatureiterator.h>
#include <qgsvectorlayer.h>

#include "map/GisApplication.h"
#include "map/GpsImport.h"
#include "map/LayerReplace.h"
#include "map/LayerWriteLock.h"
#include "map/MapWorkspace.h"
#include "platform/DbConnection.h"
#include "platform/FileSetSwap.h"
#include "platform/ProcessOwner.h"
#include "shell/ArchiveRefresh.h"
#include "shell/DemoData.h"
#include "shell/reference/ReferenceMaintenance.h"

int main(int argc, char** argv)
{
    bool withMap = false;
    for (int i = 1; i < argc; ++i) withMap = withMap || QByteArray(argv[i]) == "--carte";
    const std::unique_ptr<QCoreApplication> app =
        withMap ? std::unique_ptr<QCoreApplication>(GisApplication::create(argc, argv)) : std::make_unique<QCoreApplication>(argc, argv);
    const QStringList args = app->arguments();
    auto after = [&](const char* option, int k = 1) { return args.value(args.indexOf(QLatin1String(option)) + k); };
    QTextStream out(stdout);
    QSqlDatabase db;
    if (args.contains("--sqlite")) db = DbConnection::openSqlite(QStringLiteral("commande"), after("--sqlite"), false);
    bool done = false;
    QString message;
    out << "debut" << Qt::endl;
    // One step of the command's progress at each statement it starts, and every thousand
    // instructions of the engine within a long one.
    static qint64 progress = 0;
    static qint64 killAt = 0;
    if (args.contains("--tuer-a")) killAt = after("--tuer-a").toLongLong();
    static const auto step = [] {
        if (++progress == killAt) ::raise(SIGKILL);
    };
    if (db.isValid()) {
        sqlite3* handle = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
        sqlite3_progress_handler(handle, 1000, [](void*) {
            step();
            return 0;
        }, nullptr);
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, [](unsigned, void*, void*, void*) {
            step();
            return 0;
        }, nullptr);
    }
    if (args.contains("--echange")) {
        const int stopAt = after("--echange", 2).toInt();
        const int pause = args.contains("--lent") ? after("--lent").toInt() : 0;
        int steps = 0;
        const auto step = [&](const QString&) {
            if (++steps == stopAt) ::raise(SIGKILL);
            if (pause > 0) QThread::msleep(pause);
        };
        FileSetSwap::beforeStep = step;
        const QStringList names{"Peuplements.shp", "Peuplements.shx", "Peuplements.dbf", "Peuplements.prj",
                                "Peuplements.sbn"};
        done = FileSetSwap::replace(after("--echange"), QStringLiteral("Peuplements"), names,
                                    [&](const QString& folder, QString*) {
            // The new set has no spatial index: the old one goes.
            for (const QString& name : names.mid(0, 4)) {
                step(QStringLiteral("écriture"));
                QFile file(QDir(folder).filePath(name));
                if (!file.open(QIODevice::WriteOnly) || file.write("nouveau " + name.toUtf8()) < 0) return false;
            }
            return true;
        }, &message);
        out << "etapes " << steps << Qt::endl;
    } else if (args.contains("--carte")) {
        const auto waitFor = [](const QString& file) {
            while (!QFile::exists(file)) QThread::msleep(20);
        };
        if (args.contains("--poste")) ProcessOwner::setHostTag(after("--poste"));
        if (args.contains("--rafraichir")) LayerWriteLock::refreshMilliseconds = after("--rafraichir").toInt();
        if (args.contains("--attente")) LayerWriteLock::waitMilliseconds = after("--attente").toInt();
        const int pause = args.contains("--lent") ? after("--lent").toInt() : 0;
        const int stopAt = args.contains("--tuer") ? after("--tuer").toInt() : 0;
        int steps = 0;
        FileSetSwap::beforeStep = [&](const QString& step) {
            out << "etape " << step << Qt::endl;
            if (++steps == stopAt) ::raise(SIGKILL);
            if (pause > 0) QThread::msleep(pause);
            if (step == QLatin1String("validation du nouvel ensemble") && args.contains("--validation"))
                waitFor(after("--validation"));
            if (args.contains("--arret") && step == after("--arret")) waitFor(after("--arret", 2));
        };
        LayerWriteLock::beforeTakeOver = [&] {
            out << "reprise" << Qt::endl;
            if (args.contains("--reprise")) waitFor(after("--reprise"));
        };
        MapWorkspace workspace;
        if (workspace.openProject(after("--carte"), &message)) {
            QgsVectorLayer* layer = workspace.vectorLayer(QStringLiteral("Peuplements.shp"));
            LayerEdit edit;
            QgsFeatureIterator it = layer->getFeatures();
            for (QgsFeature f; it.nextFeature(f);)
                if (f.attribute(QStringLiteral("ID_PEUP")).toString() == after("--carte", 2)) edit.deleted << f.id();
            done = !edit.deleted.isEmpty() && LayerReplace::apply(layer, edit, &message);
        }
    } else if (args.contains("--gps")) {
        const int stopAt = after("--gps", 2).toInt();
        int steps = 0;
        FileSetSwap::beforeStep = [&](const QString&) {
            if (++steps == stopAt) ::raise(SIGKILL);
        };
        GpsImport::Request request;
        request.projectFolder = after("--gps");
        request.epsg = 32188;
        request.chooseGpxFolder = [&] { return QDir(request.projectFolder).filePath(QStringLiteral("gpx")); };
        const GpsImport::Outcome o = GpsImport::run(request);
        done = o.saved;
        message = o.message;
        out << "etapes " << steps << Qt::endl;
    } else if (args.contains("--archives")) {
        const ArchiveRefresh::Result r = ArchiveRefresh::run(db, after("--archives"));
        done = r.done;
        message = r.message;
    } else if (args.contains("--facture")) {
        const ReferenceMaintenance::Outcome r = ReferenceMaintenance::renumberInvoice(db, after("--facture"), after("--facture", 2));
        done = r.done;
        message = r.message;
    } else if (args.contains("--demo")) {
        DemoData::Options options;
        options.owners = after("--demo").toInt();
        done = DemoData::fill(db, options, &message);
    }
    if (db.isValid()) out << "progres " << progress << Qt::endl;
    out << (done ? QStringLiteral("fin") : QStringLiteral("echec ") + message) << Qt::endl;
    return done ? 0 : 1;
}
