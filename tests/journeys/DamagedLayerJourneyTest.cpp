// A stand layer whose table was cut short on the shared folder while the program runs: a stand
// clicked on the map and ⌫ pressed is refused at once, naming the damage, without first asking
// whether to delete; the layer's files stay as they are.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "RunningProgram.h"
#include "map/LayerFileState.h"
#include "map/MapWorkspace.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

namespace {

class DamagedLayerJourney : public ProgramTest {};

} // namespace

TEST_P(DamagedLayerJourney, DeletingFromADamagedLayerIsRefusedBeforeAnyQuestion)
{
    RunningProgram& p = program();
    QgsVectorLayer* stands = F_main->mapWorkspace()->vectorLayer(Global_v::Layer_peuplement);
    ASSERT_TRUE(stands);
    QgsFeature stand;
    ASSERT_TRUE(stands->getFeatures().nextFeature(stand));
    QgsRectangle view = stand.geometry().boundingBox();
    view.scale(1.5);
    p.canvas()->setExtent(view);
    p.canvas()->refresh();
    p.chooseLayer(Global_v::Layer_peuplement);
    RunningProgram::clickTool(F_main->B_select);
    const QgsPointXY inside = stand.geometry().pointOnSurface().asPoint();
    p.clickMap(inside.x(), inside.y());

    const QFileInfo shp(LayerFileState::shapefileOf(stands));
    {
        QFile dbf(shp.dir().filePath(shp.completeBaseName() + ".dbf"));
        ASSERT_TRUE(dbf.resize(dbf.size() - 30));
    }
    const auto before = TestSupport::folderFiles(shp.absolutePath(), {shp.completeBaseName() + ".*"});
    p.messages.shown.clear();
    p.messages.asked.clear();
    RunningProgram::clickTool(F_main->ToolButton2);
    EXPECT_EQ(p.messages.asked, QStringList());
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_TRUE(p.messages.shown.first().startsWith(QStringLiteral("Le thème %1 est endommagé (son fichier de données %2.dbf est "
                                                                   "incomplet")
                                                        .arg(stands->name(), shp.completeBaseName())))
        << p.messages.shown.first().toStdString();
    EXPECT_EQ(TestSupport::folderFiles(shp.absolutePath(), {shp.completeBaseName() + ".*"}), before);
}

ON_BOTH_ENGINES(DamagedLayerJourney);
