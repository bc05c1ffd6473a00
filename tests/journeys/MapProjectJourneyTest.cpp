// Two programs on one data root: another workstation (its own process) closes the map project
// first with its change of a theme; this program's user changes the theme bar and closes. What
// each changed is in the project afterwards; the user is asked only about a theme both changed.
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <qgsfillsymbollayer.h>
#include <qgslayertree.h>
#include <qgslayertreeview.h>
#include <qgsproject.h>
#include <qgsrenderer.h>
#include <qgssymbol.h>
#include <qgsvectorlayer.h>

#include "OtherWorkstation.h"
#include "RunningProgram.h"
#include "map/MapWorkspace.h"
#include "shell/TF_main.h"

namespace {

class MapProjectJourney : public ProgramTest {};

void settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QString projectOf(const RunningProgram& p) { return QDir(p.dataRoot()).filePath("Projet/Defaut.ttkgp"); }

// The fill colour of a polygon theme's single symbol, empty when its polygons are not filled.
QString fillOf(QgsMapLayer* layer)
{
    auto* vector = qobject_cast<QgsVectorLayer*>(layer);
    QgsRenderContext context;
    const QgsSymbolList symbols = vector && vector->renderer() ? vector->renderer()->symbols(context) : QgsSymbolList();
    if (symbols.isEmpty()) return {};
    const auto* fill = dynamic_cast<const QgsSimpleFillSymbolLayer*>(symbols.first()->symbolLayer(0));
    return fill && fill->brushStyle() != Qt::NoBrush ? fill->fillColor().name() : QString();
}

// Each theme of the project file as another program opening it would show it, bottom first:
// "name", its fill colour when filled, "masqué" when hidden.
QStringList themes(const QString& projectFile)
{
    MapWorkspace w;
    QString error;
    w.openProject(projectFile, &error);
    QStringList out;
    for (QgsMapLayer* layer : w.layers()) {
        QString item = layer->name();
        if (!fillOf(layer).isEmpty()) item += QLatin1Char(' ') + fillOf(layer);
        if (!w.project()->layerTreeRoot()->findLayer(layer)->isVisible()) item += " masqué";
        out << item;
    }
    return out;
}

// The theme's box unticked in the theme bar: its name clicked, then the space bar.
void untick(RunningProgram& p, const QString& theme)
{
    p.chooseLayer(theme);
    RunningProgram::key(F_main->mapWorkspace()->legend(), Qt::Key_Space);
    settle();
}

void closeTheProgram(RunningProgram& p, QList<Messages::Answer> answers = {})
{
    p.messages.asked.clear();
    p.messages.shown.clear();
    p.messages.answers = answers;
    F_main->close();
    settle();
}

} // namespace

// The other program restyled the lots and closed; this one hides the stands and closes: nothing
// said, and both changes are in the project.
TEST_P(MapProjectJourney, EachProgramsChangeOfADifferentThemeIsKept)
{
    RunningProgram& p = program();
    const QString project = projectOf(p);
    const QStringList before = themes(project);
    ASSERT_EQ(before.size(), 4);
    ASSERT_TRUE(before.at(0).startsWith("Peuplements.shp") && before.at(3).startsWith("Lots.shp")) << before.join(" | ").toStdString();
    OtherWorkstation other({project, "couleur:Lots.shp:#ff0000"}, QStringLiteral(KALDO_TEST_PROJET));
    ASSERT_TRUE(other.hasRead());
    ASSERT_EQ(other.save(), "fin");

    untick(p, "Peuplements.shp");
    closeTheProgram(p);
    EXPECT_TRUE(p.messages.asked.isEmpty()) << p.messages.asked.join('\n').toStdString();
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join('\n').toStdString();
    EXPECT_EQ(themes(project), (QStringList{before.at(0) + " masqué", before.at(1), before.at(2), "Lots.shp #ff0000"}));
}

// The other program hid the lots and closed; this one's user removes the lots from the map and
// closes: asked, naming the theme; Non keeps the other's (hidden lots).
TEST_P(MapProjectJourney, AThemeBothChangedIsAsked)
{
    RunningProgram& p = program();
    const QString project = projectOf(p);
    const QStringList before = themes(project);
    OtherWorkstation other({project, "masquer:Lots.shp"}, QStringLiteral(KALDO_TEST_PROJET));
    ASSERT_TRUE(other.hasRead());
    ASSERT_EQ(other.save(), "fin");

    p.chooseLayer("Lots.shp");
    RunningProgram::clickTool(F_main->B_del_theme);
    ASSERT_EQ(F_main->mapWorkspace()->layerByName("Lots.shp"), nullptr);
    closeTheProgram(p, {Messages::Answer::No});
    ASSERT_EQ(p.messages.asked.size(), 1);
    EXPECT_TRUE(p.messages.asked.first().contains(
        "le thème Lots.shp : retiré de la carte sur ce poste, modifié par l'autre poste"))
        << p.messages.asked.first().toStdString();
    QStringList expected = before;
    expected.last() += " masqué";
    EXPECT_EQ(themes(project), expected);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, MapProjectJourney, testing::Values(Engine::Sqlite), engineName);
