// The works report dialog hands the catalogue the request of what is on the screen: works in the
// order they were picked, the executant list for the follow-up kinds, another template.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <QCheckBox>

#include "CatalogueFixture.h"
#include "PdfWords.h"
#include "platform/Messages.h"
#include "reports/ReportPreview.h"
#include "reports/TF_rap_trav.h"
#include "reports/TRapports.h"
#include "shell/Global_v.h"

using namespace CatalogueFixture;

namespace {

class WorksReportDialogTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        if (IsSkipped()) return;
        QSqlQuery q(db);
        DatasetSql::runPositional(q, "UPDATE TRAVAUX SET ACTIF = ?", {true});
        for (const char* e : {"Coop du Sud", "Entreprise Roy"})
            insert(db, "Liste_choix_dict", {{"DICTIONNAIRE", "EXECUTANT"}, {"DESCRIPTION", e}});
        Global_v::Path_geomatique = roots.dataRoot();
    }
    Messages::Recorder messages;
};

INSTANTIATE_TEST_SUITE_P(Engines, WorksReportDialogTest, ::testing::Values(Engine::Sqlite, Engine::Postgres));

void pick(QTableView* grid, int row)
{
    grid->selectionModel()->select(grid->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

TEST_P(WorksReportDialogTest, StartSendsTheWorksInPickOrderWithTheChosenStatesAndTemplate)
{
    TF_rap_trav dialog(nullptr, db);
    QList<CatalogueRequest> started;
    dialog.start = [&](const CatalogueRequest& r) { started << r; };
    dialog.prepare(1);
    ASSERT_EQ(dialog.worksGrid()->model()->rowCount(), 2);
    pick(dialog.worksGrid(), 1);
    pick(dialog.worksGrid(), 0);

    QListWidget* executants = dialog.list("ListBox6");
    EXPECT_TRUE(executants->isHidden());
    dialog.list("ListBox4")->item(1)->setSelected(true);  // PE
    EXPECT_FALSE(executants->isHidden()) << "shown for the follow-up once states are chosen";
    EXPECT_EQ(executants->count(), 2);
    executants->item(1)->setSelected(true);
    QListWidget* templates = dialog.list("FileListBox_rtm");
    ASSERT_GT(templates->count(), 0);
    templates->item(0)->setSelected(true);

    dialog.SpeedButton1Click();
    ASSERT_EQ(started.size(), 1);
    const CatalogueRequest& r = started[0];
    EXPECT_EQ(r.Choix_rap, "RT1");
    EXPECT_EQ(r.Mtravaux, "\"PL1\",\"EC1\",");
    EXPECT_EQ(r.Mtitre, "\"PL01PLANT \",\"EC01ECL-CO\",");
    EXPECT_EQ(r.Mrequete, " T.Code_int in (\"PL1\",\"EC1\",\"\")  AND Etat in (\"PE\",\"\")  AND R.Executant in "
                          "(\"Entreprise Roy\",\"\") ");
    EXPECT_TRUE(r.Autre_rtm.endsWith("/RTM/" + templates->item(0)->text())) << r.Autre_rtm.toStdString();

    // The dialog stays open: a second start with the group's works only.
    dialog.groupEdit()->setText("EC");
    dialog.Edit1Exit();
    templates->clearSelection();
    dialog.SpeedButton1Click();
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[1].Mtravaux, "\"EC1\",");
    EXPECT_TRUE(started[1].Autre_rtm.isEmpty());

    if (qEnvironmentVariableIsSet("KALDO_SHOTS")) {
        dialog.show();
        dialog.grab().save(qEnvironmentVariable("KALDO_SHOTS") + "/works_dialog.png");
    }
}

// The two summaries that share a template, started from the dialog into the catalogue's window:
// each preview goes by the report's own name.
TEST_P(WorksReportDialogTest, EachSummaryPreviewsUnderItsOwnName)
{
    struct Case {
        int kind;
        const char* title;
    };
    for (const Case& c : {Case{4, "Compte rendu par activité"}, Case{11, "Sommaire par technicien"}}) {
        SCOPED_TRACE(c.title);
        TF_rap_trav dialog(nullptr, db);
        QString shown;
        int pages = 0;
        dialog.start = [&](const CatalogueRequest& r) {
            TRapports window;
            window.setDatabase(db);
            QTimer::singleShot(0, [&] {
                auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
                if (!preview) return;
                shown = preview->windowTitle();
                pages = preview->pageCount();
                preview->accept();
            });
            window.InitRapports(nullptr, r.Choix_rap, r.Mrequete, r.Mtravaux, r.Mtitre, r.Mordre, r.Metat, r.Mprog,
                                r.Menv_b, r.Ok_archive, r.Autre_rtm);
            EXPECT_EQ(window.lastOutcome(), ReportCatalogue::Outcome::Previewed);
        };
        dialog.prepare(c.kind);
        dialog.Button1Click();
        dialog.list("ListBox4")->item(2)->setSelected(true);  // PF
        dialog.SpeedButton1Click();
        EXPECT_EQ(shown, c.title);
        EXPECT_GT(pages, 0);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    }
}

// "Détail par facture" asked for in the dialog and archived: twenty invoices of one line each, 3.3 ha
// at 612.36 $/ha (2 020.788 $, printed 2 020.79 $), two passes of invoice columns. Each pass's
// "Total" line gives each of its invoices' totals once, and the list's total adds the printed
// lines: 20 × 2 020.79 $, not the exact sum rounded (40 415.76 $).
TEST_P(WorksReportDialogTest, DetailByInvoiceTotalsEachInvoiceOnceToTheCentOfItsLines)
{
    execSql(db, "DELETE FROM Banque_f");
    for (int i = 1; i <= 20; ++i)
        insert(db, "Banque_f", {{"NO_PRESC", Presc1}, {"NO_RAP", "1"}, {"NO_LIGNE", "1"}, {"CODE_ACT", "EC01"},
                                {"CODE_INT", "EC1"}, {"ENV_BUDGET", "ENV1"}, {"ETAT", "PF"},
                                {"NO_FACT", QString("23070000%1").arg(i, 2, 10, QChar('0'))}, {"SUPERFICIE", 3.3},
                                {"TAUX", 612.36}});
    TF_rap_trav dialog(nullptr, db);
    dialog.start = [&](const CatalogueRequest& r) {
        TRapports window;
        window.setDatabase(db);
        window.InitRapports(nullptr, r.Choix_rap, r.Mrequete, r.Mtravaux, r.Mtitre, r.Mordre, r.Metat, r.Mprog,
                            r.Menv_b, r.Ok_archive, r.Autre_rtm);
        EXPECT_EQ(window.lastOutcome(), ReportCatalogue::Outcome::Archived);
    };
    dialog.prepare(5);
    dialog.Button1Click();
    dialog.list("ListBox4")->item(2)->setSelected(true); // PF
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        if (box->text() == "Archiver") box->setChecked(true);
    dialog.SpeedButton1Click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();

    const auto pages = TestSupport::pdfWords(roots.dataRoot() + "/qzarchive.raf");
    ASSERT_FALSE(pages.isEmpty());
    int passTotals = 0, invoiceTotals = 0, rowAmounts = 0;
    QString listTotal;
    for (const auto& page : pages)
        for (const auto& w : page) {
            if (w.text == "020.79") ++rowAmounts;
            if (w.text != "Total") continue;
            const auto line = TestSupport::lineWords(page, w);
            const QString text = TestSupport::lineOf(page, w);
            if (text.startsWith("Total de la liste")) {
                listTotal = text;
                continue;
            }
            ++passTotals;
            for (const auto& figure : line) invoiceTotals += figure.text == "020.79";
        }
    EXPECT_EQ(passTotals, 2);
    EXPECT_EQ(invoiceTotals, 20);
    EXPECT_EQ(rowAmounts - invoiceTotals, 20); // one row per line
    EXPECT_TRUE(listTotal.contains("40 415.80 $")) << listTotal.toStdString();
}

TEST_P(WorksReportDialogTest, ActivityReportHidesTheProgrammes)
{
    TF_rap_trav dialog(nullptr, db);
    dialog.prepare(4);
    EXPECT_TRUE(dialog.list("ListBox5")->isHidden());
    dialog.list("ListBox4")->item(0)->setSelected(true);  // PS
    EXPECT_TRUE(dialog.list("ListBox6")->isHidden());
}

// The comparative follow-up compares chosen programmes with what was done: without one, "Démarrer"
// says what is missing instead of printing an empty page.
TEST_P(WorksReportDialogTest, ComparativeFollowUpAsksForAProgrammeFirst)
{
    insert(db, "Liste_choix_dict", {{"DICTIONNAIRE", "PROGRAM"}, {"DESCRIPTION", "PAAR24"}});
    TF_rap_trav dialog(nullptr, db);
    QList<CatalogueRequest> started;
    dialog.start = [&](const CatalogueRequest& r) { started << r; };
    dialog.prepare(12);
    pick(dialog.worksGrid(), 0);
    auto* startButton = dialog.findChild<QPushButton*>("SpeedButton1");
    ASSERT_NE(startButton, nullptr);
    startButton->click();
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().contains("« Programmation »")) << messages.shown.first().toStdString();

    QListWidget* programmes = dialog.list("ListBox5");
    ASSERT_FALSE(programmes->isHidden());
    ASSERT_EQ(programmes->count(), 1);
    programmes->item(0)->setSelected(true);
    startButton->click();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].Choix_rap, "RT9");
    EXPECT_TRUE(started[0].Mrequete.contains("Program in (\"PAAR24\",")) << started[0].Mrequete.toStdString();
    EXPECT_EQ(messages.shown.size(), 1);
}

// The search marks the work found and makes it current without touching the picks; Return picks
// it. "Actif" is a check box, not a number.
TEST_P(WorksReportDialogTest, SearchMarksTheWorkFoundAndReturnPicksIt)
{
    TF_rap_trav dialog(nullptr, db);
    dialog.prepare(1);
    QTableView* grid = dialog.worksGrid();
    const QAbstractItemModel* works = grid->model();
    ASSERT_EQ(works->rowCount(), 2);
    EXPECT_EQ(works->index(0, 4).data(Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_FALSE(works->index(0, 4).data(Qt::DisplayRole).isValid());

    struct Case {
        const char* typed;
        int found; // -1: nothing marked
    };
    for (const Case& c : {Case{"pl", 1}, Case{"EC0", 0}, Case{"X", -1}, Case{"", -1}}) {
        dialog.searchEdit()->setText(c.typed);
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(works->index(row, 2).data(Qt::BackgroundRole).isValid(), row == c.found) << c.typed << row;
        if (c.found >= 0) EXPECT_EQ(grid->currentIndex().row(), c.found) << c.typed;
        EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty()) << "the search picks nothing by itself";
    }
    // Return typed in the search field on the dialog as shown: the found work only, no button.
    dialog.show();
    dialog.searchEdit()->setFocus();
    dialog.searchEdit()->setText("PL");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.searchEdit(), &press);
    ASSERT_EQ(dialog.choices().works.size(), 1) << "Return picks the work found, not every work";
    EXPECT_EQ(dialog.choices().works[0].codeAct, "PL01");
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace
