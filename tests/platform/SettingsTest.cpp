// The installation's settings file: ~/.config/Kaldo/Kaldo.conf (or KALDO_SETTINGS), read there
// whatever moves Qt's own per-user settings folder, its texts as typed in a text editor.
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Settings.h"

namespace {

// A home folder of the test's own and no KALDO_SETTINGS while the object lives.
class OwnHome {
public:
    OwnHome() : home_(qgetenv("HOME")), named_(qgetenv("KALDO_SETTINGS"))
    {
        qputenv("HOME", dir.path().toUtf8());
        qunsetenv("KALDO_SETTINGS");
    }
    ~OwnHome()
    {
        qputenv("HOME", home_);
        if (named_.isNull()) qunsetenv("KALDO_SETTINGS");
        else qputenv("KALDO_SETTINGS", named_);
    }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QTemporaryDir dir;

private:
    QByteArray home_, named_;
};

} // namespace

TEST(SettingsFile, ReadAtTheReadmesPlaceWhereverQtsUserFolderWasMoved)
{
    const QString qtsOwn = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    OwnHome home;
    TestSupport::writeFile(home.path(".config/Kaldo/Kaldo.conf"),
                           "[BaseDeDonnees]\nPilote=QPSQL\nHote=serveur-agence\nMotDePasse=épinette\n");
    // What the map library's application does as it starts: Qt's user settings go to its profile.
    QTemporaryDir profile;
    TestSupport::writeFile(profile.filePath("Kaldo/Kaldo.ini"), "[BaseDeDonnees]\nHote=ailleurs\n");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());

    EXPECT_EQ(Settings::fileName(), home.path(".config/Kaldo/Kaldo.conf"));
    EXPECT_EQ(Settings::value(Settings::DbDriver).toString(), "QPSQL");
    EXPECT_EQ(Settings::value(Settings::DbHost).toString(), "serveur-agence");
    EXPECT_EQ(Settings::value(Settings::DbPassword).toString(), QString::fromUtf8("épinette"));
    Settings::setValue(Settings::DbPort, 5433);
    EXPECT_EQ(QSettings(home.path(".config/Kaldo/Kaldo.conf"), QSettings::IniFormat).value("BaseDeDonnees/Port").toInt(),
              5433);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qtsOwn);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtsOwn);
}

// A Kaldo.ini beside where the settings belong is not read, and the program says so, naming the
// file it reads; nothing is said once the settings file is there, or when KALDO_SETTINGS names one.
TEST(SettingsFile, AStrayKaldoIniIsNamedWithThePlaceOfTheSettings)
{
    const struct {
        const char* name;
        bool ini, conf, named;
        bool told;
    } cases[] = {
        {"Kaldo.ini alone", true, false, false, true},
        {"both", true, true, false, false},
        {"neither", false, false, false, false},
        {"KALDO_SETTINGS names the file", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnHome home;
        if (c.ini) TestSupport::writeFile(home.path(".config/Kaldo/Kaldo.ini"), "[BaseDeDonnees]\nPilote=QPSQL\n");
        if (c.conf) TestSupport::writeFile(home.path(".config/Kaldo/Kaldo.conf"), "[BaseDeDonnees]\nPilote=QPSQL\n");
        if (c.named) qputenv("KALDO_SETTINGS", home.path("autre.conf").toUtf8());
        const QString message = Settings::strayFileMessage();
        if (!c.told) {
            EXPECT_EQ(message, QString());
            continue;
        }
        EXPECT_EQ(message, QString("Le fichier %1 n'est pas lu : les réglages de ce poste se trouvent dans %2 (voir le "
                                   "fichier README). Renommez-le pour que ses réglages s'appliquent.")
                               .arg(home.path(".config/Kaldo/Kaldo.ini"), home.path(".config/Kaldo/Kaldo.conf")));
    }
}
