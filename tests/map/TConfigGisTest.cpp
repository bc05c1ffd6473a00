// The map settings window: what it shows from Config_gis.ini and what it writes back.
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ConfigGisExample.h"
#include "TestSupport.h"
#include "map/TConfig_gis.h"
#include "shell/Global_v.h"

namespace {


// Returns an empty array when the file cannot be opened, so a missing file never equals non-empty
// expected content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test starts from reset globals, with the geomatics folder pointed at a new temporary folder
// where Config_gis.ini is read and written. The recorder collects the messages shown and the
// questions asked, and tests preload its answers.
class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Global_v::reset();
        Global_v::Path_geomatique = dir.path() + '/';
    }
    QString file() const { return dir.filePath("Config_gis.ini"); }
    QTemporaryDir dir;
    Messages::Recorder recorder;
};

} // namespace

TEST_F(SettingsWindow, ExampleFileComesBackByteForByte)
{
    // Reading the example and closing without a change must reproduce every byte, including line
    // endings and layout.
    TestSupport::writeFile(file(), ConfigGisExample);
    TConfig_gis window;
    window.FormActivate();
    EXPECT_EQ(window.Shape1->colour(), QColor(Qt::red));
    EXPECT_EQ(window.Shape2->colour(), QColor(Qt::green));
    EXPECT_TRUE(window.CheckBox1->isChecked());
    EXPECT_EQ(window.L_default_dir->text(), "C:\\Data\\Couches");
    EXPECT_EQ(window.wwDBSpinEdit5->value(), 8);
    // True means the window may close; here closing also writes the file back.
    ASSERT_TRUE(window.FormClose());
    EXPECT_EQ(readAll(file()), ConfigGisExample);
    EXPECT_TRUE(recorder.shown.isEmpty());
}

TEST_F(SettingsWindow, WithoutAZoneNothingIsWritten)
{
    TConfig_gis window;
    window.FormActivate();
    // Design values: white swatches, widths 40, boxes unticked, no folder (shown "--"), no zone.
    const ConfigGis shown = window.values();
    // 16777215 is 0xFFFFFF, all three colour bytes at full value, which is white.
    EXPECT_EQ(shown.cadreCouleur, 16777215);
    EXPECT_EQ(shown.pafFond, 16777215);
    EXPECT_EQ(shown.cadreLargeur, 40);
    EXPECT_FALSE(shown.cadreActif);
    EXPECT_EQ(window.L_default_dir->text(), "--");
    EXPECT_EQ(shown.defautDir, "") << "the placeholder is no folder";
    EXPECT_EQ(shown.zone(), 0);

    // With no zone chosen, closing asks first: No keeps the window open, Yes closes it and writes
    // nothing.
    recorder.answers = {Messages::Answer::No};
    EXPECT_FALSE(window.FormClose()) << "the user goes back to choose the zone";
    recorder.answers = {Messages::Answer::Yes};
    EXPECT_TRUE(window.FormClose()) << "the user leaves without saving";
    EXPECT_EQ(recorder.asked.size(), 2);
    EXPECT_FALSE(QFile::exists(file()));

    // Once a zone is set (7 here), closing writes without asking, and the file reads back as EPSG
    // 32187.
    window.wwDBSpinEdit5->setValue(7);
    ASSERT_TRUE(window.FormClose());
    ConfigGis written;
    ASSERT_TRUE(written.read(file()));
    EXPECT_EQ(written.epsg(), 32187);
    EXPECT_EQ(written.cadreLargeur, 40);
    EXPECT_EQ(written.defautDir, "");
}

TEST_F(SettingsWindow, UntouchedFolderLineIsWrittenBackAsRead)
{
    // Each case replaces the example's folder line; whatever it holds, a bare ";" or more fields
    // after the folder, must be written back unchanged when nothing is edited.
    struct Case { const char* name; QByteArray folderLine; };
    const Case cases[] = {
        {"No folder set", ";"},
        {"A folder", "C:\\Data\\Couches;"},
        {"A folder followed by more", "D:\\Couches;ancien;"},
    };
    for (const Case& c : cases) {
        QByteArray content = ConfigGisExample;
        content.replace("C:\\Data\\Couches;", c.folderLine);
        TestSupport::writeFile(file(), content);
        TConfig_gis window;
        window.FormActivate();
        ASSERT_TRUE(window.FormClose()) << c.name;
        EXPECT_EQ(readAll(file()), content) << c.name;
        ConfigGis again;
        ASSERT_TRUE(again.read(file())) << c.name;
        // The "--" shown for no folder must never be written as if it were a folder.
        EXPECT_NE(again.defautDir, "--") << c.name;
    }
    EXPECT_TRUE(recorder.shown.isEmpty());
}

TEST_F(SettingsWindow, DialogsAndFolderChangeTheValues)
{
    TestSupport::writeFile(file(), ConfigGisExample);
    TConfig_gis window;
    window.FormActivate();
    // The invalid colour stands for a cancelled dialog; takeFirst hands out one answer per click.
    QList<QColor> answers{QColor(), QColor(Qt::yellow)}; // cancelled, then chosen
    window.chooseColour = [&answers](const QColor&) { return answers.takeFirst(); };
    // Shape3 is blue in the example file, so after the cancel it is still blue.
    emit window.Shape3->clicked();
    EXPECT_EQ(window.Shape3->colour(), QColor(Qt::blue)) << "a cancelled dialog changes nothing";
    emit window.Shape3->clicked();
    EXPECT_EQ(window.Shape3->colour(), QColor(Qt::yellow));
    window.chooseFont = [](QFont& font, QColor& colour) {
        font = QFont("Verdana", 14);
        colour = Qt::red;
        return true;
    };
    // Button1Click goes through chooseFont, which here returns Verdana 14 in red without showing a
    // dialog.
    window.Button1Click();
    window.DirectoryListBox1Change(dir.path());
    EXPECT_EQ(Global_v::Defaut_dir, QDir::toNativeSeparators(dir.path())) << "the folder applies at once";
    ASSERT_TRUE(window.FormClose());
    ConfigGis written;
    ASSERT_TRUE(written.read(file()));
    // Colours are stored as 0x00BBGGRR integers: red is 255, and yellow (red plus green) is 65535.
    EXPECT_EQ(written.executeCouleur, 65535);
    EXPECT_EQ(written.policeNom, "Verdana");
    EXPECT_EQ(written.policeTaille, 14);
    EXPECT_EQ(written.policeCouleur, 255);
    EXPECT_EQ(written.defautDir, QDir::toNativeSeparators(dir.path()));
}

TEST_F(SettingsWindow, BadValueStopsTheFillingAndIsShown)
{
    QByteArray bad = ConfigGisExample;
    // Turns the number before ";40" into a word, so that line can no longer be parsed.
    bad.replace("16711680;40", "bleu;40");
    TestSupport::writeFile(file(), bad);
    TConfig_gis window;
    window.FormActivate();
    ASSERT_EQ(recorder.shown.size(), 1);
    // The message names the value, the file and its line.
    EXPECT_TRUE(recorder.shown.first().contains("bleu"));
    EXPECT_TRUE(recorder.shown.first().contains("Config_gis.ini"));
    EXPECT_TRUE(recorder.shown.first().contains("ligne 6")) << recorder.shown.first().toStdString();
    // Filling stops at the bad value: swatches before it show the file's colours, and Shape3 after
    // it keeps the white design value.
    EXPECT_EQ(window.Shape2->colour(), QColor(Qt::green)) << "values before the bad one are shown";
    EXPECT_EQ(window.Shape3->colour(), QColor(Qt::white));
}

// Config_gis.ini saved by another workstation while this window showed it is kept: the user is
// told, names the file, and chooses to close without saving or to stay.
TEST_F(SettingsWindow, AFileAnotherWorkstationSavedIsKept)
{
    TestSupport::writeFile(file(), ConfigGisExample);
    TConfig_gis window;
    window.FormActivate();
    QByteArray other = ConfigGisExample;
    // The zone changes from 8 to 7 on disk after the window has read the file, as if another
    // workstation had saved it in the meantime.
    other.replace("[ZONE MTM]\r\n8", "[ZONE MTM]\r\n7");
    ASSERT_NE(other, QByteArray(ConfigGisExample));
    TestSupport::writeFile(file(), other);
    window.wwDBSpinEdit5->setValue(9);
    recorder.answers = {Messages::Answer::No, Messages::Answer::Yes};
    EXPECT_FALSE(window.FormClose()) << "the user stays";
    EXPECT_TRUE(window.FormClose()) << "the user closes without saving";
    ASSERT_EQ(recorder.asked.size(), 2);
    EXPECT_TRUE(recorder.asked[0].startsWith("Les paramètres géomatiques n'ont pas été enregistrés. Le fichier " + file() +
                                             " a été modifié par un autre poste"))
        << recorder.asked[0];
    // Neither close overwrote the other workstation's file, even though the window's zone had been
    // changed to 9.
    EXPECT_EQ(readAll(file()), other);
}

// A folder whose name holds ";", ",", "#" and "=" chosen in the window is shown whole when the
// window opens again, and is the theme panel's folder at the next start.
TEST_F(SettingsWindow, AFolderNameWithSemicolonsComesBackWhole)
{
    TestSupport::writeFile(file(), ConfigGisExample);
    // The folder name holds characters that separate or begin parts of an ini line; it must be
    // written and read back whole.
    const QString folder = dir.filePath("Cartes; été, 2024 #1=x");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        TConfig_gis window;
        window.FormActivate();
        window.DirectoryListBox1Change(folder);
        ASSERT_TRUE(window.FormClose());
    }
    // Cleared so the next window can only learn the folder from the file.
    Global_v::Defaut_dir.clear();
    TConfig_gis window;
    window.FormActivate();
    EXPECT_EQ(window.L_default_dir->text(), QDir::toNativeSeparators(folder));
    ConfigGis atStart;
    ASSERT_TRUE(atStart.read(file()));
    EXPECT_EQ(atStart.defautDir, QDir::toNativeSeparators(folder));
    EXPECT_TRUE(recorder.shown.isEmpty()) << recorder.shown.join('\n').toStdString();
}
