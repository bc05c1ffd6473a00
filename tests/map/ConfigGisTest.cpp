/*
 * Checks that ConfigGis reads the settings file that the settings window writes, gives the same
 * bytes back through toText and write, and accepts several variants of that file. Each variant is
 * made by replacing text inside ConfigGisExample. A replaced substring must appear in the example
 * exactly as written; if it does not, QByteArray::replace changes nothing and the case runs on the
 * plain example. Each case writes its file into a fresh QTemporaryDir and reads it with a new
 * ConfigGis, so no state carries from one case to the next.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ConfigGisExample.h"
#include "TestSupport.h"
#include "map/ConfigGis.h"
#include "platform/Colors.h"

TEST(ConfigGisFile, ExampleReadAndWrittenBackByteForByte)
{
    QTemporaryDir dir;
    const QString path = TestSupport::writeFile(dir.filePath("Config_gis.ini"), ConfigGisExample);
    ConfigGis config;
    // ASSERT ends the test when the read fails, before any field is checked.
    ASSERT_TRUE(config.read(path));
    EXPECT_EQ(Colors::fromBgr(config.cadreCouleur), QColor(Qt::red));
    EXPECT_EQ(config.cadreLargeur, 40);
    EXPECT_TRUE(config.cadreActif);
    EXPECT_EQ(Colors::fromBgr(config.prescritCouleur), QColor(Qt::green));
    EXPECT_EQ(Colors::fromBgr(config.executeCouleur), QColor(Qt::blue));
    EXPECT_FALSE(config.afficheSuperf);
    EXPECT_EQ(config.policeNom, "Arial");
    EXPECT_EQ(config.policeTaille, 10);
    EXPECT_EQ(config.defautDir, "C:\\Data\\Couches");
    EXPECT_EQ(config.zone(), 8);
    EXPECT_EQ(config.epsg(), 32188);
    // toText must rebuild the file byte for byte, including the \r\n line ends and the final
    // newline. The copy is then read back raw, so write must put those same bytes on disk.
    EXPECT_EQ(config.toText(), ConfigGisExample);
    ASSERT_TRUE(config.write(dir.filePath("copy.ini")));
    QFile copy(dir.filePath("copy.ini"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), ConfigGisExample);
}

TEST(ConfigGisFile, TolerantReading)
{
    // Per variant: whether read succeeds, and the values that several fields must hold afterwards.
    // These values are checked even when the read fails.
    struct Case {
        const char* name;
        QByteArray content;
        bool ok;
        int pafLargeur;     // 40 by default
        QString police;
        bool lotVisible;
        QString zone;
        int epsg;
    };
    // Empties the plan-style line and sets the LOT INVISIBLE flag to -1. The expectations are
    // width 40, Arial and a visible lot, so the defaults are kept and reading goes on to the later
    // sections.
    QByteArray emptyFifth = ConfigGisExample;
    emptyFifth.replace("0;40;16777215;Arial;10;0", "");
    emptyFifth.replace("[LOT INVISIBLE]\r\n0;", "[LOT INVISIBLE]\r\n-1;");
    QByteArray customPaf = ConfigGisExample;
    customPaf.replace("0;40;16777215;Arial;10;0", "255;12;0;Verdana;14;255");
    // Adds a tenth section after the nine known ones. The expected values equal those of the plain
    // example, so this section changes nothing.
    QByteArray tenPairs = ConfigGisExample + "[AUTRE]\r\nx\r\n";
    QByteArray ninePairsNoFinalNewline = ConfigGisExample;
    // chop(2) drops the final \r\n, so the zone value "8" ends the file with no line end.
    ninePairsNoFinalNewline.chop(2);
    QByteArray zoneZero = ConfigGisExample;
    zoneZero.replace("[ZONE MTM]\r\n8", "[ZONE MTM]\r\n0");
    QByteArray trueFalse = ConfigGisExample;
    trueFalse.replace("[LOT INVISIBLE]\r\n0;", "[LOT INVISIBLE]\r\ntrue;");
    QByteArray badNumber = ConfigGisExample;
    // A word where a number is expected. read must return false and fill error. zoneMtm must stay
    // empty and epsg must stay 0, so the sections after the bad pair are not taken.
    badNumber.replace("65280;40", "vert;40");
    const Case cases[] = {
        {"EmptyFifthKeepsDefaultsAndReadsOn", emptyFifth, true, 40, "Arial", true, "8", 32188},
        {"CustomPlanStyle", customPaf, true, 12, "Verdana", false, "8", 32188},
        {"TenthPairIgnored", tenPairs, true, 40, "Arial", false, "8", 32188},
        {"NinePairsWithoutFinalNewline", ninePairsNoFinalNewline, true, 40, "Arial", false, "8", 32188},
        {"ZoneZeroHasNoCoordinateSystem", zoneZero, true, 40, "Arial", false, "0", 0},
        {"TrueFalseFlags", trueFalse, true, 40, "Arial", true, "8", 32188},
        {"NotANumber", badNumber, false, 40, "Arial", false, "", 0},
    };
    // A fresh directory and a fresh ConfigGis per case, so every default is checked from an
    // untouched object.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ConfigGis config;
        QString error;
        EXPECT_EQ(config.read(TestSupport::writeFile(dir.filePath("Config_gis.ini"), c.content), &error), c.ok) << c.name;
        // The error text is filled exactly when read fails, and left empty when it succeeds.
        EXPECT_EQ(error.isEmpty(), c.ok) << c.name;
        EXPECT_EQ(config.pafLargeur, c.pafLargeur) << c.name;
        EXPECT_EQ(config.policeNom, c.police) << c.name;
        EXPECT_EQ(config.lotVisibleImpression, c.lotVisible) << c.name;
        EXPECT_EQ(config.zoneMtm, c.zone) << c.name;
        EXPECT_EQ(config.epsg(), c.epsg) << c.name;
    }
}

// The default folder is the whole line less its final ";": a folder name holding ";", ",", "#" or
// "=" comes back whole, from a file as written and through a write and a read.
TEST(ConfigGisFile, DefaultFolderReadWhole)
{
    // Worked cases: "D:\Cartes;;" loses only its last ";" and gives "D:\Cartes;". A line with no
    // ";" is kept whole. "E:\Couches; " gives "E:\Couches", so a trailing space goes as well as
    // the ";".
    const struct {
        QByteArray line;
        QString folder;
    } cases[] = {
        {"C:\\Data\\Couches;", "C:\\Data\\Couches"},
        {"/données/Cartes; été, 2024 #1=x;", "/données/Cartes; été, 2024 #1=x"},
        {"D:\\Cartes;;", "D:\\Cartes;"},
        {"D:\\Sans point-virgule", "D:\\Sans point-virgule"},
        {"E:\\Couches; ", "E:\\Couches"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QTemporaryDir dir;
        QByteArray content = ConfigGisExample;
        // Only the folder line is changed. The ZONE MTM pair after it shows that the pairs that
        // follow still line up.
        content.replace("C:\\Data\\Couches;", c.line);
        ConfigGis config;
        QString error;
        ASSERT_TRUE(config.read(TestSupport::writeFile(dir.filePath("Config_gis.ini"), content), &error)) << error.toStdString();
        EXPECT_EQ(config.defautDir, c.folder);
        EXPECT_EQ(config.zone(), 8) << "the pair after it read as before";
        // Written back unchanged, then as the window writes a folder chosen anew.
        EXPECT_EQ(config.toText(), content);
        // With defautDirLine cleared, the written line has to come from defautDir. Reading it back
        // must give the same folder, including the one that ends in ";".
        ConfigGis chosen = config;
        chosen.defautDir = c.folder;
        chosen.defautDirLine.clear();
        ASSERT_TRUE(chosen.write(dir.filePath("Config_gis.ini"), &error)) << error.toStdString();
        ConfigGis again;
        ASSERT_TRUE(again.read(dir.filePath("Config_gis.ini"), &error)) << error.toStdString();
        EXPECT_EQ(again.defautDir, c.folder);
    }
}
