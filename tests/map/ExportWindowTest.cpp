// The yearly export commands of the main window over a small linked map: the year asked, the
// written layer put on the map in the export colours, and a refused year told.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <qgsfillsymbol.h>
#include <qgsrenderer.h>
#include <qgsvectorlayer.h>

#include "LinkedMap.h"
#include "TestSupport.h"
#include "map/MapWorkspace.h"
#include "platform/Paths.h"
#include "shell/TF_main.h"

TEST(ExportWindow, YearAskedAndTheLayerPutOnTheMapInGreen)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    // The works line of square H1, executed in May 2023 and archived with that year.
    map.exec("UPDATE Inf_rap SET DATE_EXC = '2023-05-14'");
    map.exec("UPDATE Banque_h SET NO_PRESC = 'P1', NO_RAP = '1', ETAT = '23'");
    const QString layerName = "Export_Total_2023.shp";
    const QString file = QDir(Paths::userFolder()).filePath(layerName);

    const struct {
        const char* name;
        QString answer;
        bool confirmed;
        QStringList shown;
        bool onTheMap;
    } cases[] = {
        {"cancelled", "2023", false, {}, false},
        {"two digits", "23", true, {"L'année de référence doit compter quatre chiffres (par exemple 2023) : « 23 » ne convient pas."}, false},
        {"four digits", "2023", true,
         {QStringLiteral("Fichier %1 créé : 1 ligne(s) exportée(s), 0 ligne(s) sans polygone.").arg(QDir::toNativeSeparators(file))},
         true},
        {"again: the layer replaced, not doubled", "2023", true,
         {QStringLiteral("Fichier %1 créé : 1 ligne(s) exportée(s), 0 ligne(s) sans polygone.").arg(QDir::toNativeSeparators(file))},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString asked;
        map.window->askText = [&](const QString& title, const QString& prompt, QString& answer) {
            asked = title + " / " + prompt + " [" + answer + "]";
            answer = c.answer;
            return c.confirmed;
        };
        map.messages.shown.clear();
        map.window->Crationdelacoucheannuelledestravauxpourlagence1Click();
        EXPECT_EQ(asked, QStringLiteral("KALDO Géomatique / Entrez l'année de référence [%1]").arg(QDate::currentDate().year() - 1));
        EXPECT_EQ(map.messages.shown, c.shown);
        int onMap = 0;
        for (const QgsMapLayer* layer : map.window->mapWorkspace()->layers()) onMap += layer->name() == layerName ? 1 : 0;
        EXPECT_EQ(onMap, c.onTheMap ? 1 : 0);
        if (!c.onTheMap) continue;
        // Green fill, black outline.
        QgsVectorLayer* layer = map.window->mapWorkspace()->vectorLayer(layerName);
        ASSERT_TRUE(layer && layer->renderer());
        QgsRenderContext context;
        auto* fill = dynamic_cast<QgsFillSymbol*>(layer->renderer()->symbols(context).value(0));
        ASSERT_TRUE(fill);
        EXPECT_EQ(fill->color(), QColor(0, 128, 0));
        EXPECT_EQ(layer->featureCount(), 1);
    }
    map.window->mapWorkspace()->removeLayer(layerName);
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) QFile::remove(QDir(Paths::userFolder()).filePath("Export_Total_2023" + QString(ext)));
}
