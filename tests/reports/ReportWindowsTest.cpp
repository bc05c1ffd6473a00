// The templates shipped with the program, the designer, the preview and the report window.
#include <KReportDesigner>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QTimer>
#include <QPushButton>
#include <QToolBar>
#include <gtest/gtest.h>

#include "ReportFixture.h"
#include "platform/Messages.h"
#include "reports/ReportPipelines.h"
#include "platform/ScreenFit.h"
#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"
#include "reports/TRprint_rap.h"
#include "platform/Translations.h"
#include "reports/TemplateDesigner.h"
#include "shell/Global_v.h"
#include "shell/Startup.h"

using namespace ReportFixture;

TEST(ReportTemplates, EveryShippedTemplateLaysOutAPage)
{
    const QStringList names = ReportTemplates::names();
    // 116 names in all: 113 install under RTM and 3 field-visit letters in the data root itself.
    ASSERT_EQ(names.size(), 116);
    for (const char* name : {"Pres_1a.rtm", "Exec_1c.rtm", "paf_1.rtm", "paf_11f.rtm", "paf_t_f.rtm", "enr_prop.rtm",
                             "facture.rtm", "reclamat.rtm", "Envoi_presc.rtm"})
        EXPECT_TRUE(names.contains(name)) << name;
    // One row is enough for the renderer to lay each template out once, so the page count reflects
    // the template's own layout.
    const auto oneRow = std::make_shared<ReportTable>(QStringList{"NOM"}, QVector<QVector<QVariant>>{{"x"}});
    for (const QString& name : names) {
        QDomDocument document;
        QString error;
        // defaultTemplate answers the built-in text. setContent rejects it if it is not
        // well-formed XML.
        ASSERT_TRUE(document.setContent(ReportTemplates::defaultTemplate(name))) << name;
        const QDomElement content = ReportRenderer::content(document);
        ASSERT_FALSE(content.isNull()) << name;
        // Every template needs a non-empty title, which becomes the PDF title.
        EXPECT_FALSE(content.firstChildElement("report:title").text().isEmpty()) << name;
        auto report = ReportRenderer::render(content, new ReportDataSource(oneRow), name, &error);
        ASSERT_TRUE(report) << name << " " << error;
        // Nothing spills over its page; a prescription prints on two, the second with the stand and
        // site data its rows carry.
        EXPECT_EQ(report->pageCount(), name.startsWith("Pres_1") ? 2 : 1) << name;
    }
}

TEST(ReportTemplates, InstallingNeverReplacesAnExistingTemplate)
{
    QTemporaryDir root;
    // PRES_1A.RTM differs from the shipped Pres_1a.rtm only in letter case. It still counts as
    // present, so no second copy is written beside it.
    TestSupport::writeFile(root.filePath("RTM/PRES_1A.RTM"), "modifié par l'administrateur");
    TestSupport::writeFile(root.filePath("RTM/paf_3.rtm"), "modifié aussi");
    QString error;
    // 114 is the 116 shipped templates less the two already present.
    EXPECT_EQ(ReportTemplates::installDefaults(root.path(), &error), 114) << error;
    EXPECT_FALSE(QFileInfo::exists(root.filePath("RTM/Pres_1a.rtm")));
    QFile edited(root.filePath("RTM/PRES_1A.RTM"));
    ASSERT_TRUE(edited.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(edited.readAll()), "modifié par l'administrateur");
    // A second install finds every template and writes nothing.
    EXPECT_EQ(ReportTemplates::installDefaults(root.path(), &error), 0);
    // The field-visit letters sit in the data root itself, the others under RTM.
    EXPECT_EQ(QDir(root.filePath("RTM")).entryList(QDir::Files).size(), 113);
    EXPECT_EQ(QDir(root.path()).entryList({"L_visit*.rtm"}, QDir::Files).size(), 3);

    TestSupport::writeFile(root.filePath("fichier"), "x");
    // A plain file as the data root cannot hold the RTM folder, so the call answers -1 and sets
    // error.
    EXPECT_EQ(ReportTemplates::installDefaults(root.filePath("fichier"), &error), -1);
    EXPECT_FALSE(error.isEmpty());
}

TEST(TemplateDesigner, SavesTheEditedTemplateUnderItsName)
{
    Roots roots;
    const QString path = roots.dataRoot() + "/RTM/paf_6.rtm";
    QDomDocument document;
    QString error;
    ASSERT_TRUE(ReportRenderer::loadTemplate(path, &document, &error)) << error;
    TemplateDesigner designer(path, document, SharedFile::stamp(path), nullptr);
    // A new title, marked as modified, gives save something to write.
    designer.designer()->setReportTitle("Signatures du plan");
    designer.designer()->setModified(true);
    Messages::Recorder messages;
    ASSERT_TRUE(designer.save());

    QDomDocument saved;
    ASSERT_TRUE(ReportRenderer::loadTemplate(path, &saved, &error)) << error;
    EXPECT_EQ(ReportRenderer::title(saved, path), "Signatures du plan");
    EXPECT_EQ(saved.documentElement().tagName(), "kexireport");
    // The designer must write back as many fields, labels, texts and lines as it read.
    for (const char* item : {"report:field", "report:label", "report:text", "report:line"})
        EXPECT_EQ(saved.elementsByTagName(item).size(), document.elementsByTagName(item).size()) << item;
    // What the designer wrote still lays out the same page.
    auto report = ReportRenderer::render(ReportRenderer::content(saved),
                                         new ReportDataSource(std::make_shared<ReportTable>(
                                             QStringList{"NOM_PROD"}, QVector<QVector<QVariant>>{{"Ann"}})),
                                         "t", &error);
    ASSERT_TRUE(report) << error;
    EXPECT_EQ(report->pageCount(), 1);
    // After saving, the designer is no longer modified, so closing would ask nothing.
    EXPECT_FALSE(designer.designer()->isModified());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(TemplateDesigner, FitsTheScreenWithItsButtonsVisible)
{
    Roots roots;
    // The tallest default templates: a page and a half of sections stacked in the designer.
    for (const char* name : {"Pres_1a.rtm", "paf_6.rtm"}) {
        const QString path = roots.dataRoot() + "/RTM/" + name;
        QDomDocument document;
        QString error;
        ASSERT_TRUE(ReportRenderer::loadTemplate(path, &document, &error)) << error;
        TemplateDesigner designer(path, document, SharedFile::stamp(path), nullptr);
        designer.show();
        // processEvents lets the shown dialog settle its size before it is measured.
        QApplication::processEvents();
        const QSize room = ScreenFit::availableFor(&designer);
        EXPECT_LE(designer.width(), room.width()) << name;
        EXPECT_LE(designer.height(), room.height()) << name;
        // Only the Enregistrer and Fermer buttons are checked; each must lie wholly inside the
        // dialog.
        for (QPushButton* button : designer.findChildren<QPushButton*>()) {
            if (button->text() != "Enregistrer" && button->text() != "Fermer") continue;
            const QRect inWindow(button->mapTo(&designer, QPoint(0, 0)), button->size());
            EXPECT_TRUE(designer.rect().contains(inWindow)) << name << " " << button->text().toStdString();
        }
    }
}

TEST(TemplateDesigner, SpeaksFrenchAndAsksOnlyAfterAChange)
{
    QString error;
    // installReportFrench must answer 3 and leave error empty here.
    EXPECT_EQ(Translations::installReportFrench(&error), 3) << error.toStdString();
    Roots roots;
    const QString path = roots.dataRoot() + "/RTM/paf_6.rtm";
    QDomDocument document;
    ASSERT_TRUE(ReportRenderer::loadTemplate(path, &document, &error)) << error;
    TemplateDesigner designer(path, document, SharedFile::stamp(path), nullptr);
    QStringList texts;
    for (QToolBar* bar : designer.findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (!action->isSeparator()) texts << action->text().remove('&');
    // No toolbar action keeps an English text, and the listed French ones must be present.
    for (const char* english : {"Label", "Field", "Text", "Check box", "Edit Sections...", "Cut", "Copy", "Paste"})
        EXPECT_FALSE(texts.contains(english)) << english << ": " << texts.join(", ").toStdString();
    for (const char* french : {"Étiquette", "Champ", "Texte", "Case à cocher", "Éditer les sections"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(french))) << french << ": " << texts.join(", ").toStdString();
    // Opened and closed without a change: no question.
    Messages::Recorder messages;
    int rejected = 0;
    QObject::connect(&designer, &QDialog::rejected, [&] { ++rejected; });
    // With no change, reject closes at once: no question is asked and rejected fires once.
    designer.reject();
    EXPECT_TRUE(messages.asked.isEmpty()) << messages.asked.join('\n').toStdString();
    EXPECT_EQ(rejected, 1);
}

TEST(TemplateDesigner, ClosingWithChangesAsksFirst)
{
    Roots roots;
    const QString path = roots.dataRoot() + "/RTM/paf_6.rtm";
    struct Case { Messages::Answer answer; bool closed; bool saved; };
    // Cancel keeps the dialog open and saves nothing. No closes without saving. Yes saves, then
    // closes.
    const Case cases[] = {{Messages::Answer::Cancel, false, false},
                          {Messages::Answer::No, true, false},
                          {Messages::Answer::Yes, true, true}};
    for (const Case& c : cases) {
        QDomDocument document;
        QString error;
        ASSERT_TRUE(ReportRenderer::loadTemplate(path, &document, &error)) << error;
        // Each case reloads the file, and Yes comes last, so the earlier cases all start from the
        // original title.
        const QString before = ReportRenderer::title(document, path);
        TemplateDesigner designer(path, document, SharedFile::stamp(path), nullptr);
        designer.designer()->setReportTitle(before + " modifié");
        designer.designer()->setModified(true);
        int rejected = 0;
        QObject::connect(&designer, &QDialog::rejected, [&] { ++rejected; });
        Messages::Recorder messages;
        // The recorder answers the designer's single question with this case's answer.
        messages.answers = {c.answer};
        designer.reject();
        EXPECT_EQ(messages.asked, QStringList{"Enregistrer les modifications du formulaire ?"});
        EXPECT_EQ(rejected == 1, c.closed);
        QDomDocument saved;
        ASSERT_TRUE(ReportRenderer::loadTemplate(path, &saved, &error));
        EXPECT_EQ(ReportRenderer::title(saved, path) != before, c.saved);
    }
}

namespace {

// The report window with its real screens, over a database holding two jobs.
class ReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Global_v is process-wide state. Resetting it here and in TearDown keeps one test's roots
        // and administrator flag from reaching the next test.
        Global_v::reset();
        Global_v::Path_geomatique = roots.dataRoot();
        Global_v::Path_images = roots.imagesRoot();
        createWorkTables(sqlite.db());
        addPrescription(sqlite.db(), JobA, "0102203250001", "Gérard L'Heureux");
        addPrescription(sqlite.db(), JobB, "0102203250002", "Simone Desrosiers");
        // Every report the window runs reads this database.
        window.setDatabase(sqlite.db());
    }
    void TearDown() override { Global_v::reset(); }
    TestSupport::SqliteDb sqlite;
    Roots roots;
    Messages::Recorder messages;
    TRprint_rap window;
};

} // namespace

TEST_F(ReportWindowTest, AdministratorGetsTheDesignerAndNoFile)
{
    Global_v::Mode_administrateur = true;
    QString seen;
    QString designed;
    // The designer is modal, so InitRprint_rap does not return until it closes. This zero-delay
    // timer runs inside its event loop, notes the active modal widget and rejects it.
    QTimer::singleShot(0, [&] {
        auto* designer = qobject_cast<TemplateDesigner*>(QApplication::activeModalWidget());
        seen = designer ? "designer" : "other";
        if (designer) {
            designed = QFileInfo(designer->templatePath()).fileName();
            designer->reject();
        }
    });
    const QString pdf = roots.file("jamais.pdf");
    // The designer wins over the PDF, so the file must not be created.
    window.InitRprint_rap(nullptr, "S", 30, JobA, true, pdf);
    EXPECT_EQ(seen, "designer");
    EXPECT_EQ(designed, "Pres_1a.rtm");
    EXPECT_EQ(window.lastOutcome(), ReportRun::Outcome::Designed);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ReportWindowTest, PreviewShowsOnePagePerJobRow)
{
    // A second prescription for JobA gives page 31 two job rows.
    addPrescription(sqlite.db(), JobA, "0102203250009", "Denise Gagnon");
    int pages = 0;
    int lastPage = 0;
    bool fits = false;
    // The preview is modal too; the timer reads it, moves to the last page and accepts it.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
        if (!preview) return;
        pages = preview->pageCount();
        fits = preview->height() <= ScreenFit::availableFor(preview).height();
        preview->lastPage();
        // After lastPage on four pages the current page reads 4, so pages are numbered from 1.
        lastPage = preview->currentPage();
        preview->accept();
    });
    window.InitRprint_rap(nullptr, "S", 31, JobA, false, QString());
    EXPECT_EQ(window.lastOutcome(), ReportRun::Outcome::Previewed);
    // Two prescriptions of two pages each.
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(lastPage, 4);
    EXPECT_TRUE(fits) << "the preview fits the screen it opens on";
}

TEST_F(ReportWindowTest, PrintingWithoutAPrinterIsTold)
{
    // The test needs a machine with no default printer, so it is skipped where one exists.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a real printer is installed";
    window.InitRprint_rap(nullptr, "I", 30, JobA, false, QString());
    EXPECT_EQ(window.lastOutcome(), ReportRun::Outcome::Failed);
    // The message quotes the report's title, the same title that names a written PDF.
    EXPECT_EQ(messages.shown, QStringList{"Aucune imprimante par défaut n'est installée : "
                                          "« Prescription sylvicole (agence 01) » n'a pas été imprimé."});
}

TEST_F(ReportWindowTest, EachCallStartsClean)
{
    const QString first = roots.file("page30.pdf");
    window.InitRprint_rap(nullptr, "I", 30, JobA, true, first);
    EXPECT_EQ(window.lastOutcome(), ReportRun::Outcome::PdfWritten);
    EXPECT_TRUE(QFileInfo::exists(first));
    // A code naming no template never prints the previous call's document again.
    const QString second = roots.file("page1601.pdf");
    // The same window object as the first call, which wrote page 30.
    window.InitRprint_rap(nullptr, "I", 1601, JobA, true, second);
    EXPECT_EQ(window.lastOutcome(), ReportRun::Outcome::MissingTemplate);
    EXPECT_EQ(messages.shown, QStringList{"Formulaire  inexistant"});
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST(ReportTemplates, NewDataRootReceivesThemAtStartUp)
{
    // Global_v is reset at the start and at the end, since this test sets Path_geomatique itself.
    Global_v::reset();
    QTemporaryDir fresh;
    Global_v::Path_geomatique = fresh.path();
    // createWorkingFolders installs the templates into Path_geomatique; a fresh folder receives
    // 113 under RTM.
    Startup::createWorkingFolders();
    EXPECT_EQ(QDir(fresh.filePath("RTM")).entryList(QDir::Files).size(), 113);
    QTemporaryDir emptyFolder; // as the data root tool lays it out
    // An RTM folder that already exists but is empty is filled the same way.
    QDir(emptyFolder.path()).mkdir("RTM");
    Global_v::Path_geomatique = emptyFolder.path();
    Startup::createWorkingFolders();
    EXPECT_EQ(QDir(emptyFolder.filePath("RTM")).entryList(QDir::Files).size(), 113);

    // A data root that has its own templates keeps them and receives the ones it lacks, in its
    // own folder whatever its letter case.
    QTemporaryDir used;
    // A lowercase rtm folder already holding one template of its own.
    TestSupport::writeFile(used.filePath("rtm/Pres_1a.rtm"), "x");
    Global_v::Path_geomatique = used.path();
    Messages::Recorder messages;
    Startup::createWorkingFolders();
    // Counting *.rtm in rtm gives 113: the kept file plus the 112 installed beside it.
    EXPECT_EQ(QDir(used.filePath("rtm")).entryList({"*.rtm"}, QDir::Files).size(), 113);
    QFile own(used.filePath("rtm/Pres_1a.rtm"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), "x");
    // One message names the template that was kept.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().contains("Pres_1a.rtm"));
    // No separate uppercase RTM folder may appear beside rtm, which matters where file names are
    // case-sensitive.
    EXPECT_FALSE(QDir(used.filePath("RTM")).exists());
    Global_v::reset();
}
