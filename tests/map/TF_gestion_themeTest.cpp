// The theme panel's file list and its two buttons without a main window.
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "map/TF_gestion_theme.h"
#include "shell/Global_v.h"

TEST(ThemePanel, ListsLayerFilesOfTheDefaultFolderAndRemembersTheFolder)
{
    QTemporaryDir dir;
    // Only layer files are listed: notes.txt and the .dbf companion are left out, and .SHP matches
    // despite its case.
    for (const char* name : {"LOTS.SHP", "lots.dbf", "ortho.tif", "notes.txt", "grille.adf"})
        TestSupport::writeFile(dir.filePath(name), "x");
    Global_v::reset();
    Global_v::Defaut_dir = dir.path();
    TF_gestion_theme panel;
    panel.InitOpen_file("SHP");
    EXPECT_EQ(panel.Button1->text(), "Ajouter");
    // Sorted by name regardless of case: grille, LOTS, ortho.
    EXPECT_EQ(panel.listedFiles(), (QStringList{"grille.adf", "LOTS.SHP", "ortho.tif"}));
    Global_v::Defaut_dir.clear();
    // Closing hides the panel and sets the default folder back to the listed one, even though it
    // was cleared just before.
    panel.Button2Click();
    EXPECT_EQ(Global_v::Defaut_dir, dir.path());
    EXPECT_FALSE(panel.isVisible());

    Messages::Recorder recorder;
    panel.InitOpen_file("EXP");
    EXPECT_EQ(panel.Button1->text(), "Exporter");
    // Choosing index 7 sets the EPSG code to 32188 even though the export then stops because no
    // theme name was typed.
    panel.ComboBox1->setCurrentIndex(7);
    panel.Button1Click();
    EXPECT_EQ(Global_v::Code_epsg_choisi, 32188);
    EXPECT_EQ(recorder.shown, QStringList{"Vous devez inscrire un nom de theme"});
}

TEST(ThemePanel, AddsTheChosenFilesInOrderUntilOneFails)
{
    QTemporaryDir dir;
    for (const char* name : {"a.shp", "b.shp", "c.shp"}) TestSupport::writeFile(dir.filePath(name), "x");
    Global_v::reset();
    Global_v::Defaut_dir = dir.path();
    TF_gestion_theme panel;
    QStringList tried;
    int scans = 0;
    // Replaces loading: it records each path tried and fails only for b.shp.
    panel.addTheme = [&tried](const QString& folder, const QString& file) {
        tried << QDir(folder).filePath(file);
        return file != "b.shp";
    };
    panel.findLayers = [&scans] { ++scans; };
    panel.InitOpen_file("SHP");
    // Rows are selected out of order, yet files are tried in list order (a, then b) and stop at
    // the first failure. b and c are then reported as not added, and the layers are rescanned
    // once.
    for (int row : {2, 0, 1}) panel.FileListBox1->item(row)->setSelected(true);
    Messages::Recorder recorder;
    panel.Button1Click();
    EXPECT_EQ(tried, (QStringList{dir.filePath("a.shp"), dir.filePath("b.shp")}));
    EXPECT_EQ(recorder.shown, QStringList{"Les fichiers suivants n'ont pas été ajoutés : b.shp, c.shp"});
    EXPECT_EQ(scans, 1);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(Global_v::Defaut_dir, dir.path());
}
