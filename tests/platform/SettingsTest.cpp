// The installation's settings file: ~/.config/Kaldo/Kaldo.conf (or KALDO_SETTINGS), read there
// whatever moves Qt's own per-user settings folder, its texts as typed in a text editor.
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// While it lives, this thread reads files as any user would: the superuser's power to read any
// file whatever its mode is set aside (and comes back).
class ReadLikeAnyUser {
public:
    ReadLikeAnyUser()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~ReadLikeAnyUser()
    {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool lowered_ = false;
};

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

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
    EXPECT_EQ(fileText(home.path(".config/Kaldo/Kaldo.conf")).toStdString(),
              "[BaseDeDonnees]\nPilote=QPSQL\nHote=serveur-agence\nMotDePasse=épinette\nPort=5433\n");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qtsOwn);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtsOwn);
}

// A Kaldo.ini beside the settings file, or where it belongs, is not read, and the program says so,
// naming the file it reads, whether that one is there or not; a Kaldo.ini elsewhere than beside
// the file KALDO_SETTINGS names is none of its business.
TEST(SettingsFile, AStrayKaldoIniIsNamedWithThePlaceOfTheSettings)
{
    const QString missing = "Le fichier %1 n'est pas lu : les réglages de ce poste se trouvent dans %2 (voir le fichier "
                            "README). Renommez-le pour que ses réglages s'appliquent.";
    const QString beside = "Le fichier %1 n'est pas lu : les réglages de ce poste sont lus dans %2 seulement (voir le "
                           "fichier README). Reportez-y ceux de %1 qui y manquent, puis supprimez-le.";
    const struct {
        const char* name;
        bool ini, conf;
        const char* named;  // KALDO_SETTINGS, under the home folder
        QString message;    // %1 Kaldo.ini, %2 the settings file
    } cases[] = {
        {"Kaldo.ini alone", true, false, nullptr, missing},
        {"both", true, true, nullptr, beside},
        {"neither", false, false, nullptr, QString()},
        {"KALDO_SETTINGS names a file elsewhere", true, false, "autre.conf", QString()},
        {"KALDO_SETTINGS names a file beside it", true, true, ".config/Kaldo/poste.conf", beside},
        {"KALDO_SETTINGS names Kaldo.ini itself", true, false, ".config/Kaldo/Kaldo.ini", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnHome home;
        if (c.ini) TestSupport::writeFile(home.path(".config/Kaldo/Kaldo.ini"), "[BaseDeDonnees]\nPilote=QPSQL\n");
        const QString settings = home.path(c.named ? c.named : ".config/Kaldo/Kaldo.conf");
        if (c.named) qputenv("KALDO_SETTINGS", settings.toUtf8());
        if (c.conf) TestSupport::writeFile(settings, "[BaseDeDonnees]\nPilote=QPSQL\n");
        const QString expected = c.message.isEmpty() ? QString() : c.message.arg(home.path(".config/Kaldo/Kaldo.ini"), settings);
        EXPECT_EQ(Settings::strayFileMessage().toStdString(), expected.toStdString());
    }
}

// A settings file the program would read wrong or not at all is named with the reason, never
// quoting its lines; a good one, or none at the usual place, says nothing.
TEST(SettingsFile, AnUnusableFileIsNamedWithWhy)
{
    const QByteArray good = "; poste du bureau\n[BaseDeDonnees]\nPilote=QPSQL\nMotDePasse=\xC3\xA9pinette\n\n"
                            "[Transfert]\r\nHotesSansTls = a, b\r\n";
    QByteArray utf16("\xFF\xFE", 2), utf16Bare;
    for (const char c : QByteArray("[BaseDeDonnees]\nPilote=QPSQL\n")) utf16.append(c).append('\0'), utf16Bare.append(c).append('\0');
    QByteArray garbage;
    for (int i = 0; i < 2048; ++i) garbage.append(char((i * 7919 + 13) % 256));
    const struct {
        const char* name;
        QByteArray bytes;  // empty: no file written
        bool folder;
        const char* named;
        const char* said;  // %1: the file; empty: nothing said
    } cases[] = {
        {"good", good, false, nullptr, ""},
        {"good with a UTF-8 mark", "\xEF\xBB\xBF" + good, false, nullptr, ""},
        {"none at the usual place", "", false, nullptr, ""},
        {"none where KALDO_SETTINGS says", "", false, "poste.conf",
         "Le fichier de réglages %1, nommé par KALDO_SETTINGS, est introuvable."},
        {"a folder", "", true, nullptr, "Le fichier de réglages %1 est un dossier, pas un fichier."},
        {"UTF-16", utf16, false, nullptr, "Le fichier de réglages %1 est enregistré en UTF-16 : le programme le lit en "
                                          "UTF-8 seulement. Enregistrez-le en UTF-8 (votre éditeur de texte le propose)."},
        {"UTF-16 without its mark", utf16Bare, false, nullptr, "Le fichier de réglages %1 est enregistré en UTF-16"},
        {"binary", garbage, false, nullptr, "Le fichier de réglages %1 n'est pas un fichier texte (caractère de contrôle "
                                            "à la ligne 1)"},
        {"Latin-1", QByteArray(good).replace("\xC3\xA9", "\xE9"), false, nullptr,
         "Le fichier de réglages %1 n'est pas en UTF-8 (ligne 4 : ses accents sont ceux d'un autre codage"},
        {"a line cut from its key", "[BaseDeDonnees]\nMotDePasse\n=secret\n", false, nullptr,
         "La ligne 2 du fichier de réglages %1 n'est ni un titre de section « [Section] » ni un réglage « Clé=valeur » : "
         "corrigez-la."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnHome home;
        const QString file = home.path(c.named ? c.named : ".config/Kaldo/Kaldo.conf");
        if (c.named) qputenv("KALDO_SETTINGS", file.toUtf8());
        if (c.folder) QDir().mkpath(file);
        if (!c.bytes.isEmpty()) TestSupport::writeFile(file, c.bytes);
        const QString said = Settings::unusableReason();
        if (!*c.said) {
            EXPECT_EQ(said.toStdString(), "");
            continue;
        }
        EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.said).arg(file))) << said.toStdString();
        EXPECT_FALSE(said.contains("secret") || said.contains("pinette")) << said.toStdString();
    }
    // A file its reader may not open (mode 000), the superuser's power to read any file set aside.
    OwnHome home;
    const QString file = TestSupport::writeFile(home.path(".config/Kaldo/Kaldo.conf"), good);
    QFile::setPermissions(file, QFile::Permissions());
    const ReadLikeAnyUser plain;
    EXPECT_TRUE(Settings::unusableReason().startsWith("Le fichier de réglages " + file + " ne peut pas être lu : "))
        << Settings::unusableReason().toStdString();
}

// Entries the program never reads are named, with the known one a misspelling likely meant; a
// driver it does not know is named with its value, other values never. Every known entry, or an
// empty file (it sets nothing, as a missing one), says nothing.
TEST(SettingsFile, EntriesTheProgramDoesNotKnowAreNamed)
{
    const QString start = "Le fichier de réglages %1 contient ce que le programme ne connaît pas, et ne lit donc pas : ";
    const struct {
        const char* name;
        QByteArray bytes;
        QString said;  // after start; empty: nothing said
    } cases[] = {
        {"every known entry",
         "[BaseDeDonnees]\nPilote=QSQLITE\nPartageReseau=true\n[MiseAJour]\nHote=maj.example\n[FormulairesTerrain]\n"
         "Adresse=https://f.example\nJetonListes=abc\n[Administrateur]\nCodeParDefaut=1234\n",
         ""},
        {"empty", "", ""},
        {"blank lines and comments", "\n; rien\n\n", ""},
        {"an unknown driver", "[BaseDeDonnees]\nPilote=PostgreSQL\nMotDePasse=secret\n",
         "la valeur « PostgreSQL » du réglage BaseDeDonnees/Pilote (QSQLITE ou QPSQL)."},
        {"a driver in other letters", "[BaseDeDonnees]\nPilote=qpsql\n",
         "la valeur « qpsql » du réglage BaseDeDonnees/Pilote (QSQLITE ou QPSQL)."},
        {"a misspelt section", "[BaseDeDonnee]\nPilote=QPSQL\nHote=10.0.0.5\nMotDePasse=secret\n",
         "la section [BaseDeDonnee] (pour [BaseDeDonnees] ?)."},
        {"a section in other letters", "[basededonnees]\nPilote=QPSQL\n",
         "la section [basededonnees] (pour [BaseDeDonnees] ?)."},
        {"a section like none", "[Carte]\nEchelle=20000\n", "la section [Carte]."},
        {"a misspelt key", "[BaseDeDonnees]\nPilote=QPSQL\nHotte=10.0.0.5\nMotDePase=secret\n",
         "le réglage BaseDeDonnees/Hotte (pour BaseDeDonnees/Hote ?) ; le réglage BaseDeDonnees/MotDePase (pour "
         "BaseDeDonnees/MotDePasse ?)."},
        {"a key outside any section", "Pilote=QPSQL\n", "le réglage Pilote, hors de toute section."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnHome home;
        const QString file = TestSupport::writeFile(home.path(".config/Kaldo/Kaldo.conf"), c.bytes);
        const QString said = Settings::unknownEntries();
        EXPECT_EQ(said.toStdString(), c.said.isEmpty() ? std::string() : (start.arg(file) + c.said).toStdString());
        EXPECT_FALSE(said.contains("secret")) << said.toStdString();
    }
    // No file at the usual place: nothing to name.
    OwnHome home;
    EXPECT_EQ(Settings::unknownEntries().toStdString(), "");
}

// Each value is read as written after its "=": a password is any text, its commas, semicolons,
// backslashes, quotes and "=" included; only the spaces around it are not part of it. A value
// written by the program comes back the same, the file's other lines left as they were.
TEST(SettingsFile, ValuesAreReadAsWritten)
{
    const struct {
        const char* line;   // under [BaseDeDonnees]
        const char* value;  // MotDePasse as read
    } cases[] = {
        {"MotDePasse=mot,de;passe", "mot,de;passe"},
        {"MotDePasse=abc;def", "abc;def"},
        {"MotDePasse=p@ss\\word", "p@ss\\word"},
        {"MotDePasse=\"entre guillemets\"", "\"entre guillemets\""},
        {"MotDePasse=a=b==", "a=b=="},
        {"MotDePasse = #pas un commentaire ; non plus", "#pas un commentaire ; non plus"},
        {"\tMotDePasse\t=\tà tabulations", "à tabulations"},
        {"MotDePasse=%40%U0041\\x41\\n", "%40%U0041\\x41\\n"},
        {"MotDePasse=", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        OwnHome home;
        TestSupport::writeFile(home.path(".config/Kaldo/Kaldo.conf"),
                               QByteArray("[BaseDeDonnees]\nPilote=QPSQL\n") + c.line + "\r\nUtilisateur=kaldo\n");
        EXPECT_EQ(Settings::value(Settings::DbPassword, "absent").toString().toStdString(), c.value);
        EXPECT_EQ(Settings::value(Settings::DbUser).toString().toStdString(), "kaldo");
        EXPECT_EQ(Settings::unknownEntries().toStdString(), "");
    }

    OwnHome home;
    const QString file = TestSupport::writeFile(home.path(".config/Kaldo/Kaldo.conf"),
                                                "; poste du bureau\n[BaseDeDonnees]\nMotDePasse=ancien\n\n[MiseAJour]\nHote=maj\n");
    const QString password = "m,o;t \"de\\pa=ss#e";
    Settings::setValue(Settings::DbPassword, password);
    Settings::setValue(Settings::DbUser, "kaldo");
    Settings::setValue(Settings::TransferPassword, "x;y");
    EXPECT_EQ(Settings::value(Settings::DbPassword).toString(), password);
    EXPECT_EQ(Settings::value(Settings::TransferPassword).toString(), "x;y");
    EXPECT_EQ(fileText(file).toStdString(),
              ("; poste du bureau\n[BaseDeDonnees]\nMotDePasse=" + password +
               "\nUtilisateur=kaldo\n\n[MiseAJour]\nHote=maj\n\n[Transfert]\nMotDePasse=x;y\n").toStdString());
}

// A known key whose value the program cannot take, or written twice, is named in a sentence of
// its own: ports, delays and yes/no values by their value, a password never.
TEST(SettingsFile, ValuesTheProgramCannotTakeAreNamed)
{
    const QString start = "Le fichier de réglages %1 contient ce que le programme ne peut pas prendre : ";
    const struct {
        const char* name;
        QByteArray bytes;
        QString said;  // after start; empty: nothing said
    } cases[] = {
        {"fit values", "[BaseDeDonnees]\nPort=5432\nPartageReseau=TRUE\n[Transfert]\nDelaiMs=30000\nPort=990\n", ""},
        {"a port in words", "[BaseDeDonnees]\nPort=cinq\nMotDePasse=secret\n",
         "la valeur « cinq » du réglage BaseDeDonnees/Port (un numéro de port, de 1 à 65535)."},
        {"a port out of range", "[MiseAJour]\nPort=70000\n",
         "la valeur « 70000 » du réglage MiseAJour/Port (un numéro de port, de 1 à 65535)."},
        {"a delay with its unit", "[Transfert]\nDelaiMs=30 s\n",
         "la valeur « 30 s » du réglage Transfert/DelaiMs (un délai en millisecondes, nombre entier de 1 à 3600000)."},
        {"a yes in French", "[BaseDeDonnees]\nPartageReseau=oui\n",
         "la valeur « oui » du réglage BaseDeDonnees/PartageReseau (true ou false)."},
        {"a password twice", "[BaseDeDonnees]\nMotDePasse=secret\nHote=h\nMotDePasse=secret2\n",
         "le réglage BaseDeDonnees/MotDePasse, écrit plusieurs fois (lignes 2, 4 : seule la dernière est lue)."},
        // The value is read trimmed; blanks its writer may have meant as part of it are named.
        {"a password ending in blanks", "[BaseDeDonnees]\nMotDePasse = secret  \r\n",
         "la valeur du réglage BaseDeDonnees/MotDePasse (ligne 2), entourée d'espaces : ils ne sont pas lus, une valeur "
         "ne peut ni commencer ni finir par une espace."},
        {"a blank after the = alone", "[BaseDeDonnees]\nHote=h\nMotDePasse= secret\n",
         "la valeur du réglage BaseDeDonnees/MotDePasse (ligne 3), entourée d'espaces : ils ne sont pas lus, une valeur "
         "ne peut ni commencer ni finir par une espace."},
        {"blanks around the = alike", "[BaseDeDonnees]\nMotDePasse  =  secret\r\nUtilisateur =kaldo\n", ""},
        {"an empty value after a blank", "[BaseDeDonnees]\nMotDePasse= \n", ""},
        {"only the line read counts", "[BaseDeDonnees]\nMotDePasse= secret \nMotDePasse=secret\n",
         "le réglage BaseDeDonnees/MotDePasse, écrit plusieurs fois (lignes 2, 3 : seule la dernière est lue)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnHome home;
        const QString file = TestSupport::writeFile(home.path(".config/Kaldo/Kaldo.conf"), c.bytes);
        const QString said = Settings::unknownEntries();
        EXPECT_EQ(said.toStdString(), c.said.isEmpty() ? std::string() : (start.arg(file) + c.said).toStdString());
        EXPECT_FALSE(said.contains("secret")) << said.toStdString();
    }
}
