// The map's own files in the running program: an export or a copy of the active theme aimed at a
// file of a layer of the map project, on the map or taken off it, is refused and every file stays
// byte for byte and reads whole through ogrinfo; a new base layer over a plan holding a cut
// polygon asks first, and Non keeps the plan's files as they were.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "../map/ExportReadBack.h"
#include "RunningProgram.h"
#include "TestSupport.h"
#include "map/ManagementPlan.h"
#include "map/MapWorkspace.h"
#include "platform/Questions.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

namespace {

class MapOwnFilesJourney : public ProgramTest {};

void settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Answers the next save dialog with path, as a user types it, and Oui to the dialog's own question
// when the file exists. The answerer stops with the returned guard.
std::unique_ptr<QTimer> typeInSaveDialog(const QString& path)
{
    auto timer = std::make_unique<QTimer>();
    auto typed = std::make_shared<bool>(false);
    QObject::connect(timer.get(), &QTimer::timeout, [path, typed] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
                return;
            }
        }
        if (*typed) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_NE(name, nullptr) << "the dialog's name box";
            if (!name) return dialog->reject();
            *typed = true;
            name->setText(path);
            // Pressed once this call is over: the dialog's own question then finds the answerer free.
            QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
            return;
        }
    });
    timer->start(20);
    return timer;
}

// Every file of a shapefile (.shp, .shx, .dbf, .prj, …), by name, with its bytes.
QMap<QString, QByteArray> filesOf(const QString& shp)
{
    const QFileInfo info(shp);
    return TestSupport::folderFiles(info.absolutePath(), {info.completeBaseName() + ".*"});
}

} // namespace

TEST_P(MapOwnFilesJourney, ExportsAndCopiesAimedAtTheProjectsLayersAreRefused)
{
    RunningProgram& p = program();
    MapWorkspace* workspace = F_main->mapWorkspace();
    const QDir projet(Global_v::Path_projet);
    const QString project = projet.filePath("Defaut.ttkgp");
    const QStringList layers{"Lots.shp", "Peuplements.shp", "Parcelles_prescrites.shp", "Travaux_executes.shp"};
    for (const QString& layer : layers) ASSERT_TRUE(workspace->vectorLayer(layer)) << layer.toStdString();
    // The works taken off the map with "−": the project file still names them.
    p.chooseLayer("Travaux_executes.shp");
    RunningProgram::clickTool(F_main->B_del_theme);
    ASSERT_EQ(workspace->vectorLayer("Travaux_executes.shp"), nullptr);
    const int stands = int(workspace->vectorLayer("Peuplements.shp")->featureCount());

    QMap<QString, QMap<QString, QByteArray>> before;
    QMap<QString, ExportReadBack::Summary> read;
    for (const QString& layer : layers) {
        const QString shp = projet.filePath(layer);
        before.insert(layer, filesOf(shp));
        read.insert(layer, ExportReadBack::ogrinfo(shp));
        ASSERT_TRUE(read[layer].error.isEmpty()) << read[layer].error.toStdString();
        ASSERT_GT(read[layer].announced, 0) << layer.toStdString();
    }
    p.chooseLayer("Lots.shp");
    const struct {
        const char* command;
        QString file, theme, where;
    } cases[] = {
        {"ToolButton5", "Peuplements.shp", "Peuplements.shp", "de la carte"},
        {"ToolButton5", "peuplements.SHP", "Peuplements.shp", "de la carte"},
        {"ToolButton5", "Travaux_executes.shp", "Travaux_executes.shp", "du projet cartographique " + project},
        {"ToolButton1", "Peuplements.shp", "Peuplements.shp", "de la carte"},
        {"ToolButton1", "Lots.shp", "Lots.shp", "de la carte"},
        {"ToolButton1", "Travaux_executes.shp", "Travaux_executes.shp", "du projet cartographique " + project},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " over " + c.file.toStdString());
        const QString target = projet.filePath(c.file);
        p.messages.shown.clear();
        {
            const auto answering = typeInSaveDialog(target);
            RunningProgram::clickTool(F_main->findChild<QAction*>(QLatin1String(c.command)));
            settle();
        }
        EXPECT_EQ(p.messages.shown,
                  QStringList{QStringLiteral("Le fichier %1 est un fichier du thème %2 %3 : il n'est jamais remplacé. "
                                             "Choisissez un autre nom ; rien n'a été écrit.")
                                  .arg(QDir::toNativeSeparators(target), c.theme, c.where)});
        for (const QString& layer : layers) {
            EXPECT_EQ(filesOf(projet.filePath(layer)), before[layer]) << layer.toStdString();
            const ExportReadBack::Summary now = ExportReadBack::ogrinfo(projet.filePath(layer));
            EXPECT_TRUE(now.error.isEmpty()) << now.error.toStdString();
            EXPECT_EQ(now.read, read[layer].announced) << layer.toStdString();
            EXPECT_EQ(now.fields, read[layer].fields) << layer.toStdString();
        }
        EXPECT_EQ(workspace->vectorLayer("Peuplements.shp")->featureCount(), stands);
        EXPECT_EQ(workspace->layers().size(), 3) << "nothing added to the map";
    }
}

TEST_P(MapOwnFilesJourney, ANewBaseLayerOverAPlanWithACutPolygonAsksFirst)
{
    RunningProgram& p = program();
    MapWorkspace* workspace = F_main->mapWorkspace();
    QgsVectorLayer* lots = workspace->vectorLayer(Global_v::Layer_lot);
    QgsVectorLayer* standLayer = workspace->vectorLayer(Global_v::Layer_peuplement);
    ASSERT_TRUE(lots && standLayer);
    // A lot polygon and a stand strip inside it.
    QgsGeometry lot, stand;
    {
        QgsFeatureIterator it = lots->getFeatures();
        for (QgsFeature l; stand.isNull() && it.nextFeature(l);) {
            if (!l.hasGeometry()) continue;
            QgsFeatureIterator s = standLayer->getFeatures(QgsFeatureRequest(l.geometry().boundingBox()));
            for (QgsFeature f; stand.isNull() && s.nextFeature(f);)
                if (f.hasGeometry() && l.geometry().contains(f.geometry().pointOnSurface())
                    && f.geometry().area() < l.geometry().area() * 0.9) {
                    lot = l.geometry();
                    stand = f.geometry();
                }
        }
    }
    ASSERT_FALSE(stand.isNull()) << "no lot holding a stand";
    QgsRectangle view = lot.boundingBox();
    view.scale(1.5);
    p.canvas()->setExtent(view);
    p.canvas()->refresh();
    const auto pick = [&](const QString& layer, const QgsGeometry& shape) {
        RunningProgram::clickTool(F_main->B_Annule_select);
        p.chooseLayer(layer);
        RunningProgram::clickTool(F_main->B_select);
        const QgsPointXY inside = shape.pointOnSurface().asPoint();
        p.clickMap(inside.x(), inside.y());
    };
    const auto command = [](const char* name) {
        F_main->findChild<QAction*>(QLatin1String(name))->trigger();
        settle();
    };
    const auto planShapes = [&] {
        QgsVectorLayer* plan = workspace->vectorLayer(ManagementPlan::LayerName);
        return plan ? int(plan->featureCount()) : -1;
    };
    // The base layer, then the stand's polygon cut out of it.
    pick(Global_v::Layer_lot, lot);
    command("Mthodebasesurlaphotointerprtation1");
    ASSERT_EQ(planShapes(), 1);
    pick(Global_v::Layer_peuplement, stand);
    command("Misejourduplanpartirdupolygoneslectionn1");
    ASSERT_EQ(planShapes(), 2);

    const QString planFolder = QFileInfo(ManagementPlan::planPath(Global_v::Path_projet)).absolutePath();
    const auto files = TestSupport::folderFiles(planFolder, {"Temp_paf.*"});
    ASSERT_GE(files.size(), 3);
    const QString question = Questions::text(
        Questions::Id::ReplacePlanInProgress,
        {QDir::toNativeSeparators(ManagementPlan::planPath(Global_v::Path_projet)), "2", "une nouvelle couche de base"});
    // Non: the plan and its files stay.
    pick(Global_v::Layer_lot, lot);
    p.messages.asked.clear();
    p.messages.answers = {Messages::Answer::No};
    command("Mthodebasesurlaphotointerprtation1");
    EXPECT_EQ(p.messages.asked, QStringList{question});
    EXPECT_EQ(TestSupport::folderFiles(planFolder, {"Temp_paf.*"}), files);
    EXPECT_EQ(planShapes(), 2);
    EXPECT_EQ(ExportReadBack::ogrinfo(ManagementPlan::planPath(Global_v::Path_projet)).read, 2);
    // Oui: a new base layer; made anew, it is replaced again without a question.
    pick(Global_v::Layer_lot, lot);
    p.messages.asked.clear();
    p.messages.answers = {Messages::Answer::Yes};
    command("Mthodebasesurlaphotointerprtation1");
    EXPECT_EQ(p.messages.asked, QStringList{question});
    EXPECT_EQ(planShapes(), 1);
    pick(Global_v::Layer_lot, lot);
    p.messages.asked.clear();
    command("Mthodebasesurlaphotointerprtation1");
    EXPECT_TRUE(p.messages.asked.isEmpty()) << p.messages.asked.join('\n').toStdString();
    EXPECT_EQ(planShapes(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, MapOwnFilesJourney, testing::Values(Engine::Sqlite), engineName);
