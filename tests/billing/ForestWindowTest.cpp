// The transfer window's forest and geomatic buttons over the provincial world: when each transfer
// is allowed, the message report as PDF read back with pdftotext, and what the user is told.
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ForestWorld.h"
#include "StandInServers.h"
#include "billing/TTrans_fact.h"
#include "billing/TransferPrints.h"
#include "documents/OwnTemplatePrint.h"
#include "platform/Messages.h"
#include "reports/ReportDataSource.h"

namespace {

struct Window {
    explicit Window(ForestWorld& w)
    {
        TTrans_fact::Settings s;
        s.db = w.main();
        s.context = w.context;
        s.dataRoot = root.path();
        s.exportFolder = root.path();
        s.today = QDate(2023, 12, 1);
        window = std::make_unique<TTrans_fact>(s);
        window->showPrint = [this](const TransferPrints::Print& p, bool) { prints << p; };
    }
    void invoice()
    {
        window->wwDBLookupCombo1->setCurrentIndex(window->wwDBLookupCombo1->findText(TransferWorld::InvoiceNo, Qt::MatchStartsWith));
        window->ShowStuff();
    }
    void dispatch(int destination)
    {
        window->RadioGroup1->button(destination)->setChecked(true);
        window->wwDBLookupCombo2->setCurrentIndex(window->wwDBLookupCombo2->findText(TransferWorld::DispatchNo));
        window->wwDBLookupCombo2CloseUp();
    }
    QTemporaryDir root;
    std::unique_ptr<TTrans_fact> window;
    QList<TransferPrints::Print> prints;
};

QString pdfText(const TransferPrints::Print& p, const QString& pdf)
{
    OwnTemplatePrint print(p.templatePath, p.name, p.rows, p.extra, p.builtIn);
    EXPECT_TRUE(print.load());
    EXPECT_TRUE(print.toPdf(pdf));
    QString text;
    EXPECT_TRUE(StandIn::run("pdftotext", {"-layout", pdf, "-"}, &text)) << text.toStdString();
    return text;
}

} // namespace

TEST(ForestWindow, ValidationAllowsTheTransferAndAFailingRerunTakesItBack)
{
    ForestWorld w;
    w.setDictionary({{"INF_PRES", "PLOT1", "F_TEXTE", false}});
    Window win(w);
    TTrans_fact& t = *win.window;
    win.dispatch(1);
    EXPECT_TRUE(t.SpeedButton15->isEnabled());
    EXPECT_FALSE(t.SpeedButton16->isEnabled());
    {
        Messages::Recorder recorder;
        t.SpeedButton16Click(); // before any validation
        EXPECT_EQ(recorder.shown.size(), 1);
        EXPECT_FALSE(recorder.shown.value(0).startsWith("Transfert terminé"));
    }
    Messages::Recorder recorder;
    t.SpeedButton15Click();
    EXPECT_TRUE(win.prints.isEmpty()); // nothing to report
    EXPECT_TRUE(t.SpeedButton16->isEnabled());
    t.SpeedButton16Click();
    EXPECT_EQ(recorder.shown, QStringList{"Transfert terminé, vos fichiers sont dans " + QDir::toNativeSeparators(w.folder())});
    EXPECT_EQ(w.readBack("foretpre.dbf").value(0).value("F_TEXTE"), "1234567");

    // The same dispatch made to fail: the report is printed and the transfer taken back.
    w.onMain("UPDATE Banque_t SET CLASSE_T = ''");
    t.SpeedButton15Click();
    EXPECT_FALSE(t.SpeedButton16->isEnabled());
    ASSERT_EQ(win.prints.size(), 1);
    const QString text = pdfText(win.prints[0], win.root.filePath("messages.pdf"));
    for (const char* word : {"Validation des données forestières", "Message d'erreur:",
                             "No. de prescription : 0104107230001", "Classe de terrain vide"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();

    // A stop keeps the lines unprinted and the transfer off.
    w.onMain("UPDATE Banque_t SET CLASSE_T = '1'");
    t.SpeedButton15Click();
    EXPECT_TRUE(t.SpeedButton16->isEnabled());
    w.onMain("UPDATE agence SET NO_AGENCE = ''");
    recorder.shown.clear();
    t.SpeedButton15Click();
    EXPECT_EQ(recorder.shown, QStringList{"No. officiel de votre agence introuvable"});
    EXPECT_FALSE(t.SpeedButton16->isEnabled());
    EXPECT_EQ(win.prints.size(), 1);
}

TEST(ForestWindow, TransferPrintsTheFailedRowsThenTellsWhereTheFilesAre)
{
    ForestWorld w;
    w.setDictionary({{"INF_RAP", "NOPE", "F_TEXTE", false}, {"INF_RAP", "EFF_TRAIT", "EFF_TRAIT", false}});
    Window win(w);
    TTrans_fact& t = *win.window;
    win.invoice();
    Messages::Recorder recorder;
    t.SpeedButton15Click();
    ASSERT_TRUE(t.SpeedButton16->isEnabled());
    t.SpeedButton16Click();
    ASSERT_EQ(win.prints.size(), 1);
    ASSERT_EQ(win.prints[0].rows->rowCount(), 2);
    EXPECT_EQ(win.prints[0].rows->value(0, 0).toString(), "No. de prescription : 0104107230001");
    EXPECT_EQ(win.prints[0].rows->value(1, 0).toString(), "NOPE Non transferré ");
    EXPECT_EQ(recorder.shown, QStringList{"Transfert terminé, vos fichiers sont dans " + QDir::toNativeSeparators(w.folder())});
    EXPECT_EQ(w.readBack("foretrap.dbf").value(0).value("EFF_TRAIT"), "80");
}

TEST(ForestWindow, GeomaticTransferFollowsACleanCheckOfTheInvoiceLoaded)
{
    ForestWorld w;
    // No contract work: nothing to check, the export may follow (without a map it writes no polygon).
    w.onMain("UPDATE TRAVAUX SET CONTRAT_I = 'N'");
    Window win(w);
    TTrans_fact& t = *win.window;
    EXPECT_FALSE(t.SpeedButton18->isEnabled());
    win.invoice();
    t.SpeedButton17Click();
    EXPECT_TRUE(t.SpeedButton18->isEnabled());
    Messages::Recorder recorder;
    t.SpeedButton18Click();
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].startsWith("Transfert terminé, vos fichiers sont dans ")) << recorder.shown[0].toStdString();
    EXPECT_TRUE(QFile::exists(win.root.filePath("Export_" + TransferWorld::InvoiceNo + ".shp")));

    // A new load takes the export back.
    win.invoice();
    EXPECT_FALSE(t.SpeedButton18->isEnabled());

    // A contract line without link: listed below the rows already there, no export.
    w.onMain("UPDATE TRAVAUX SET CONTRAT_I = 'O'");
    t.SpeedButton17Click();
    t.SpeedButton17Click();
    EXPECT_EQ(t.Liste_rejet->rowCount(), 3);
    EXPECT_EQ(t.Liste_rejet->item(1, 2)->text(), "Lien géomatique vide");
    EXPECT_EQ(t.Liste_rejet->item(0, 0)->text(), "1");
    EXPECT_FALSE(t.SpeedButton18->isEnabled());

    // A dispatch loaded: a French message.
    win.dispatch(1);
    recorder.shown.clear();
    t.SpeedButton17Click();
    EXPECT_EQ(recorder.shown,
              QStringList{"Les commandes géomatiques travaillent sur une facture : choisissez d'abord une facture."});
}

// A message longer than its column wraps onto the next lines instead of being cut at the page
// edge, in the forest validation report and in the rejection list; the next row follows it.
TEST(ForestWindow, LongReportLinesWrapInsteadOfBeingCut)
{
    const QString longText = QStringLiteral(
        "Le fichier foretpre.dbf de l'agence est incomplet ou abîmé : son en-tête annonce 12 "
        "enregistrement(s), sa taille en contient 7. Il n'a pas été lu ; demandez-en une copie complète au service "
        "qui l'a produit, puis reprenez la validation des données forestières.");
    TransferPrints::Print rejections;
    rejections.builtIn = QStringLiteral(":/billing/Liste_erreurs.rtm");
    rejections.name = QStringLiteral("Liste des erreurs");
    rejections.landscapeLetter = true;
    rejections.rows = std::make_shared<ReportTable>(
        QStringList{"NO_PRESC", "RESP", "NOM_PROD"},
        QVector<QVector<QVariant>>{{"0104107230001", "Tremblay", longText}, {"0104107230002", "Roy", "Ligne suivante"}});
    const struct {
        const char* name;
        TransferPrints::Print print;
    } cases[] = {
        {"forest validation", TransferPrints::forestMessages({longText, QStringLiteral("Ligne suivante")})},
        {"rejection list", rejections},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The PDF draws "fi" as one ligature glyph.
        const QString text = pdfText(c.print, dir.filePath("rapport.pdf")).simplified().replace(QChar(0xFB01), "fi");
        EXPECT_TRUE(text.contains(longText)) << text.toStdString();
        EXPECT_LT(text.indexOf("la validation des données forestières."), text.indexOf("Ligne suivante")) << text.toStdString();
    }
}
