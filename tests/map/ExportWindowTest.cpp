// The yearly export commands of the main window over a small linked map: the year asked, the
// written layer put on the map in the export colours, and a refused year told; each of the five
// commands writing its own file.
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include <qgsfillsymbol.h>
#include <qgsrenderer.h>
#include <qgsvectorlayer.h>

#include "ExportReadBack.h"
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

TEST(ExportWindow, EachCommandWritesItsLayer)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    // Works line H1 (square 1) closed in 2023 under a contract work of agency 01 (named by its
    // municipality with the agency's name after the code), whose adviser is 07; LOT1's plan made
    // in 2023 with its stand S1 (square 0).
    for (const char* sql : {
             "UPDATE Inf_rap SET DATE_EXC = '2023-05-14'",
             "UPDATE Banque_h SET NO_PRESC = 'P1', NO_RAP = '1', ETAT = '23', CODE_INT = '001', CODE_ACT = '0310'",
             "UPDATE Inf_prop SET MUNICIP = '11111'",
             "UPDATE Inf_prop SET NO_PLAN_G = '0103207230012' WHERE ID_PROP = 'LOT1'",
             "INSERT INTO agence (CODE, PROGRAMME, CONS_FOR) VALUES ('01', 'A', '07')",
             "INSERT INTO Municipa (CODE_MUNIC, AGENCE) VALUES ('11111', '01 Vallée-Verte')",
             "INSERT INTO TRAVAUX (CODE_INT, CONTRAT_I, GROUPE) VALUES ('001', 'O', 'G1')"})
        map.exec(sql);
    map.window->askText = [](const QString&, const QString&, QString& answer) {
        answer = "2023";
        return true;
    };
    TF_main* window = map.window.get();
    const struct {
        const char* name;
        std::function<void()> command;
        QString file;      // base name in the per-user folder
        QString field;     // a field of that command's field set
        QString value;     // its value on the exported row
    } cases[] = {
        {"first agency's plan", [=] { window->Crationdelacouchedespafpourlagence1Click(); }, "Export_Paf_2023", "ID_KALDO", "S1"},
        {"second agency's works", [=] { window->Agencegaspesie1Click(); }, "Export_07_2023_PL", "NO_PRESCR", "P1"},
        {"second agency's plan", [=] { window->Agencegaspesiepaf1Click(); }, "Export_Paf_2023", "NO_PRESCR", "0103207230012"},
        {"ministry", [=] { window->ExtractSHP_MRN("01 - Agence"); }, "Export_MFFP_AGENCE_2023_01", "NO_RAP", "P123051"},
    };
    const QDir user(Paths::userFolder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map.messages.shown.clear();
        c.command();
        const QString path = user.filePath(c.file + ".shp");
        EXPECT_EQ(map.messages.shown,
                  QStringList{QStringLiteral("Fichier %1 créé : 1 ligne(s) exportée(s), 0 ligne(s) sans polygone.")
                                  .arg(QDir::toNativeSeparators(path))});
        int onMap = 0;
        for (const QgsMapLayer* layer : window->mapWorkspace()->layers()) onMap += layer->name() == c.file + ".shp" ? 1 : 0;
        EXPECT_EQ(onMap, 1);
        const ExportReadBack::Table table = ExportReadBack::ogr(path);
        ASSERT_EQ(table.rows.size(), 1) << table.error.toStdString();
        EXPECT_EQ(table.rows.at(0).value(c.field).toString(), c.value);
    }
    for (const auto& c : cases) {
        window->mapWorkspace()->removeLayer(c.file + ".shp");
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) QFile::remove(user.filePath(c.file + ext));
    }
    QFile::remove(user.filePath("Rapport_validation_partage_mrn.csv"));
}
