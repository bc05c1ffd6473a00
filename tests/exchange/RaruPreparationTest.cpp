// A property's owner information files from its XML document: sections (indented, overlapping,
// never closed), value lines at the first character only, pictures by their element number,
// the old set kept when a run fails.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

#include "StandInServers.h"
#include "TestSupport.h"
#include "exchange/RaruPreparation.h"
#include "exchange/TForm_FTP.h"
#include "platform/Settings.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

namespace {

// The environnement text is indented, reglementation and recommandation overlap, echelle1 appears
// once indented and once at the line start, the first votre_lot is empty on one line, and the
// second votre_lot never closes.
const char* const Document = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<raru>
  <environnement>
    Érablière à bouleau jaune
  Pente douce
  </environnement>
<votre_lot></votre_lot>
<reglementation>
Règlement de la MRC
<recommandation>
Éclaircie commerciale
</reglementation>
  <echelle1>1:5 000</echelle1>
</recommandation>
<echelle1>1:20 000</echelle1>
<projection1>NAD83 MTM 8</projection1>
<credit1>Photo 2023</credit1>
<carte1>{base}/carte.jpg</carte1>
<legende2>{base}/legende.jpg</legende2>
<carte10>{base}/dix.jpg</carte10>
<votre_lot>
Lot jamais fermé
<credit1>Inventaire</credit1>
)XML";

QByteArray read(const QString& file)
{
    QFile f(file);
    // An unreadable file yields "<absent>", which cannot equal any expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

class Raru : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = images.filePath("jpg_paf/12345_Raru"); // any letter case is found
        QDir().mkpath(folder);
    }
    void writeDocument(const QString& base, const char* codec = "UTF-8")
    {
        // Every {base} becomes the picture site, and the text is encoded with the given codec
        // before it is written.
        const QString text = QString::fromUtf8(Document).replace("{base}", base);
        TestSupport::writeFile(folder + "/Raru_12345.xml", QTextCodec::codecForName(codec)->fromUnicode(text));
    }
    // Pictures from a table of addresses; a missing address fails.
    RaruPreparation::PictureFetcher fake(QStringList* asked)
    {
        // The fake records each address, fails for any address containing "absente", and otherwise
        // writes the address itself as the file, so a picture shows where it came from.
        return [asked](const QString& url, const QString& file, QString* error) {
            asked->append(url);
            if (url.contains("absente")) {
                *error = "introuvable";
                return false;
            }
            return !TestSupport::writeFile(file, url.toUtf8()).isEmpty();
        };
    }

    QTemporaryDir images;
    QString folder;
    Messages::Recorder messages;
};

TEST_F(Raru, SevenTextsAndThePicturesWhateverTheEncoding)
{
    // The second run, from a document in the Windows code page, replaces the first run's files.
    for (const auto& [codec, base] : {std::pair{"UTF-8", QString("https://a.example")},
                                      std::pair{"Windows-1252", QString("https://b.example")}}) {
        writeDocument(base, codec);
        QStringList asked;
        // The key "12-345" still finds folder 12345_Raru, so the dash is not part of the folder
        // name.
        const RaruPreparation::Outcome outcome = RaruPreparation::prepare(images.path(), "12-345", fake(&asked));
        ASSERT_TRUE(outcome.ok) << outcome.message;
        EXPECT_EQ(read(folder + "/Environnement.txt"), "    Érablière à bouleau jaune\n  Pente douce\n") << codec;
        // Each section runs from the line after its opening tag to its own closing tag, so the
        // overlapping sections each carry the other's tag lines.
        EXPECT_EQ(read(folder + "/Reglementation.txt"), "Règlement de la MRC\n<recommandation>\nÉclaircie commerciale\n");
        EXPECT_EQ(read(folder + "/Recommandation.txt"), "Éclaircie commerciale\n</reglementation>\n  <echelle1>1:5 000</echelle1>\n");
        EXPECT_EQ(read(folder + "/Votre_lot.txt"), "Lot jamais fermé\n<credit1>Inventaire</credit1>\n");
        // Only the echelle1 at the first character counts; the indented one inside recommandation
        // is ignored.
        EXPECT_EQ(read(folder + "/Echelle.txt"), "1:20 000\n");
        EXPECT_EQ(read(folder + "/Projection.txt"), "NAD83 MTM 8\n");
        // Both credit1 lines begin at the first character, so both credits are kept, in document
        // order.
        EXPECT_EQ(read(folder + "/Credits.txt"), "Photo 2023\nInventaire\n");
        EXPECT_EQ(asked, (QStringList{base + "/carte.jpg", base + "/legende.jpg", base + "/dix.jpg"}));
        EXPECT_EQ(read(folder + "/carte1.jpg"), base + "/carte.jpg");
        EXPECT_EQ(read(folder + "/legende2.jpg"), base + "/legende.jpg");
        EXPECT_EQ(read(folder + "/carte10.jpg"), base + "/dix.jpg");
        // Eleven entries are the XML document, the seven texts and the three pictures; the second
        // run adds nothing beside them.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 11);
    }
}

TEST_F(Raru, AFailingPictureKeepsThePreviousSet)
{
    writeDocument("https://cartes.example");
    QStringList asked;
    ASSERT_TRUE(RaruPreparation::prepare(images.path(), "12345", fake(&asked)).ok);
    QString second = QString::fromUtf8(Document).replace("{base}", "https://neuf.example");
    // The projection change shows whether any text was rewritten, and the absente address makes
    // legende2 fail.
    second.replace("NAD83 MTM 8", "NAD83 MTM 7").replace("neuf.example/legende.jpg", "neuf.example/absente.jpg");
    TestSupport::writeFile(folder + "/Raru_12345.xml", second.toUtf8());
    const RaruPreparation::Outcome outcome = RaruPreparation::prepare(images.path(), "12345", fake(&asked));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "L'image legende2.jpg n'a pas pu être obtenue de l'adresse https://neuf.example/absente.jpg "
                               "(introuvable).\nLes fichiers RARU précédents sont conservés.");
    // After the failure the first run's projection and pictures are still there, and no stray file
    // was added.
    EXPECT_EQ(read(folder + "/Projection.txt"), "NAD83 MTM 8\n");
    EXPECT_EQ(read(folder + "/carte1.jpg"), "https://cartes.example/carte.jpg");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 11);
}

TEST_F(Raru, MissingPropertyFolderOrDocumentIsSaid)
{
    QStringList asked;
    struct Case {
        const char* label;
        QString key;
        QStringList documents;
        QString message;
    };
    const QString native = QDir::toNativeSeparators(folder);
    // A blank key counts as no property selected; in the "no folder" message the folder name is
    // spelled JPG_PAF.
    const QList<Case> cases = {
        {"no property", " ", {}, "Vous devez sélectionner une propriété dans l'arborescence"},
        {"no folder", "99999", {},
         "Le dossier RARU de la propriété est introuvable : " +
             QDir::toNativeSeparators(images.filePath("JPG_PAF/99999_Raru"))},
        {"no document", "12345", {}, "Le dossier " + native + " doit contenir un seul fichier XML : il en contient 0."},
        {"two documents", "12345", {"a.xml", "b.xml"},
         "Le dossier " + native + " doit contenir un seul fichier XML : il en contient 2."},
    };
    for (const Case& c : cases) {
        for (const QString& name : c.documents) TestSupport::writeFile(folder + "/" + name, "<raru/>");
        const RaruPreparation::Outcome outcome = RaruPreparation::prepare(images.path(), c.key, fake(&asked));
        EXPECT_FALSE(outcome.ok) << c.label;
        EXPECT_EQ(outcome.message, c.message) << c.label;
    }
    // None of the cases fetches a picture or writes a text.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(QFile::exists(folder + "/Environnement.txt"));
}

// The menu command over the web stand-in: the open dialog's Cancel stops, then the pictures
// come through the transfer window as JPEG files.
TEST_F(Raru, CommandFetchesThePicturesOverTls)
{
    // The test is skipped where /usr/bin/python3 is absent.
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
    StandIn::Pki pki;
    QString why;
    ASSERT_TRUE(pki.make(&why)) << why;
    QTemporaryDir site;
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (const char* name : {"carte.jpg", "legende.jpg", "dix.jpg"}) ASSERT_TRUE(image.save(site.filePath(name), "JPEG"));
    StandIn::Web web;
    ASSERT_TRUE(web.start(site.path(), pki.goodCert, pki.goodKey, &why)) << why;
    QTemporaryDir settingsDir;
    const QByteArray previous = qgetenv("KALDO_SETTINGS");
    // Settings go to a temporary file so that storing the CA file leaves the real settings
    // untouched; the previous value is restored at the end.
    qputenv("KALDO_SETTINGS", settingsDir.filePath("Kaldo.conf").toLocal8Bit());
    Settings::setValue(Settings::TransferCaFile, pki.caFile);
    writeDocument(QStringLiteral("https://127.0.0.1:%1").arg(web.port));
    Global_v::Path_images = images.path();
    Global_v::Cle_propriete = "12345";
    TF_main window;
    QStringList captions;
    QString answer;
    // The file dialog is replaced; an empty answer acts as Cancel.
    window.askOpenFile = [&](const QString& caption, const QString&) {
        captions << caption;
        return answer;
    };
    // The first click gets an empty answer and stops before any file is written.
    window.PrparationdesfichiersRARU1Click();
    EXPECT_FALSE(QFile::exists(folder + "/Echelle.txt"));
    answer = "/tmp/raru.zip";
    window.PrparationdesfichiersRARU1Click();
    // Both clicks asked for the ZIP file, but only the second went on to prepare the files.
    EXPECT_EQ(captions, (QStringList{"Sélectionner votre fichier ZIP RARU", "Sélectionner votre fichier ZIP RARU"}));
    EXPECT_EQ(messages.shown, QStringList{"Les fichiers RARU sont prêts dans " + QDir::toNativeSeparators(folder) + "."});
    for (const char* name : {"carte1.jpg", "legende2.jpg", "carte10.jpg"})
        EXPECT_EQ(QImage(folder + "/" + name, "JPEG").size(), QSize(60, 40)) << name;
    Global_v::Cle_propriete.clear();
    Global_v::Path_images.clear();
    qputenv("KALDO_SETTINGS", previous);
}

} // namespace
