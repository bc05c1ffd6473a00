// The invoicing and year-closing windows over a data module: what the user's clicks do.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "BillingWorld.h"
#include "TestSupport.h"
#include "billing/TF_facturation.h"
#include "billing/TFiche_ferm.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Translations.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

namespace {

class BillingWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        Global_v::reset();
        DataModule1 = new TDataModule1;
        db = DbConnection::openSqlite(TDataModule1::Kaldo, dir.filePath("DataKaldo.mdb"), true);
        world = std::make_unique<BillingWorld>(db);
        DataModule1->createCatalogue(DataModule1, db);
        world->agency("01", "AR", "07", 12);
        world->agency("02", "AR", "09", 3);
        world->prescription("0101230000001", "01 Vallée-Verte", "2A1", "L'Heureux, Anne");
        world->prescription("0201230000002", "02 Trois-Monts");
        world->executed({"0101230000001", "1", "ECL", 2.5, 40.0, 100.0, 0.0, 0.0});
        world->executed({"0101230000001", "2", "ECL", 0.35, 1.3, 0.0, 0.0, 0.0});
        world->executed({"0201230000002", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0});
        for (const char* t : {"2A1 Producteur regroupé", "4A1 Producteur individuel"})
            execSql(db, "INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION) VALUES ('TENURE', :d)", {{"d", t}});
    }
    void TearDown() override
    {
        delete F_facturation;
        F_facturation = nullptr;
        world.reset();
        db = QSqlDatabase();
        delete DataModule1;
        DataModule1 = nullptr;
    }
    QTemporaryDir dir;
    QSqlDatabase db;
    std::unique_ptr<BillingWorld> world;
};

} // namespace

TEST_F(BillingWindows, AgencyClickListsItsLinesAndCommitShowsTheNextNumber)
{
    Messages::Recorder said;
    F_facturation = new TF_facturation;
    F_facturation->InitFacture(nullptr, "F");
    EXPECT_EQ(F_facturation->windowTitle(), "KALDO Forestier - Facturation des travaux");
    EXPECT_EQ(F_facturation->ListBox2->count(), 2);
    F_facturation->resize(1200, 700);
    F_facturation->wwDBGrid2->selectRow(0);
    F_facturation->wwDBGrid2MouseUp();
    EXPECT_EQ(F_facturation->Edit_numero->text(), QString::number(QDate::currentDate().year()) + "070012");
    EXPECT_EQ(F_facturation->Edit_date->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(F_facturation->SQL_fact->recordCount(), 2);
    EXPECT_EQ(F_facturation->Edit_total->text(), "350.46 $");

    F_facturation->Button3Click();
    EXPECT_EQ(said.shown, QStringList{"La facture " + QString::number(QDate::currentDate().year()) +
                                      "070012 est faite : 2 lignes facturées."});
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_f WHERE ETAT = 'PF'"), 2);
    EXPECT_EQ(F_facturation->SQL_fact->recordCount(), 0);
    EXPECT_EQ(F_facturation->Edit_numero->text(), QString::number(QDate::currentDate().year()) + "070013");
    EXPECT_EQ(F_facturation->Edit_total->text(), "0.00 $");

    // Closing keeps the datasets other windows opened.
    DataModule1->Taux->open();
    F_facturation->close();
    EXPECT_FALSE(DataModule1->wwAgence->active());
    EXPECT_TRUE(DataModule1->Taux->active());
}

// The proposed number carries the date's year: typing a date of another year changes it, and the
// commit then gives that number without blaming another workstation. A number typed by the user
// no longer follows.
TEST_F(BillingWindows, ProposedNumberFollowsTheTypedDate)
{
    Messages::Recorder said;
    F_facturation = new TF_facturation;
    F_facturation->InitFacture(nullptr, "F");
    F_facturation->wwDBGrid2->selectRow(0);
    F_facturation->wwDBGrid2MouseUp();
    auto type = [](QLineEdit* box, const QString& text) {
        box->selectAll();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
    };
    type(F_facturation->Edit_date, "2025-11-"); // not a date yet: the proposal stays
    EXPECT_EQ(F_facturation->Edit_numero->text(), QString::number(QDate::currentDate().year()) + "070012");
    type(F_facturation->Edit_date, "2025-11-30");
    EXPECT_EQ(F_facturation->Edit_numero->text(), "2025070012");
    F_facturation->Button3Click();
    EXPECT_EQ(said.shown, QStringList{"La facture 2025070012 est faite : 2 lignes facturées."});
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = '2025070012'"), 2);
    EXPECT_EQ(F_facturation->Edit_numero->text(), "2025070013");

    type(F_facturation->Edit_numero, "2025079999");
    type(F_facturation->Edit_date, "2026-01-02");
    EXPECT_EQ(F_facturation->Edit_numero->text(), "2025079999");
}

// The lines listed by a tenure, no agency clicked (no number proposed yet): a date typed in
// either form, Tab, then one click on "Facturer" invoices them under that date, with the number of
// its year; a second click was needed, and "14/12/2026" was refused.
static void invoiceWithATypedDate(const BillingWorld& world, const char* typed)
{
    Messages::Recorder said;
    F_facturation = new TF_facturation;
    F_facturation->InitFacture(nullptr, "F");
    F_facturation->ListBox2->item(0)->setSelected(true);  // a tenure lists the lines
    const int listed = F_facturation->SQL_fact->recordCount();
    ASSERT_GT(listed, 0);
    ASSERT_TRUE(F_facturation->Edit_numero->text().isEmpty());
    QLineEdit* date = F_facturation->Edit_date;
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, typed);
    QTest::keyClick(date, Qt::Key_Tab);
    emit date->editingFinished();  // offscreen, Tab does not always move the focus out
    EXPECT_EQ(date->text(), "2026-12-14");
    QTest::mouseClick(F_facturation->Button3, Qt::LeftButton);
    EXPECT_EQ(said.shown, QStringList{QString("La facture 2026070012 est faite : %1 ligne%2 facturée%2.")
                                          .arg(listed)
                                          .arg(listed == 1 ? "" : "s")});
    EXPECT_EQ(world.count("SELECT COUNT(*) FROM Facture WHERE NUMERO = '2026070012' AND DATE = '2026-12-14'"), 1);
    EXPECT_EQ(world.count("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = '2026070012' AND ETAT = 'PF'"), listed);
}

TEST_F(BillingWindows, DayFirstDateTypedThenOneClickInvoices) { invoiceWithATypedDate(*world, "14/12/2026"); }

TEST_F(BillingWindows, YearFirstDateTypedThenOneClickInvoices) { invoiceWithATypedDate(*world, "2026-12-14"); }

// The total box holds a large total whole, in the program-wide money format.
TEST_F(BillingWindows, TotalBoxShowsLargeTotalsWhole)
{
    world->executed({"0101230000001", "3", "ECL", 1000.0, 19000.0, 191.2, 0.0, 0.0});
    F_facturation = new TF_facturation;
    F_facturation->InitFacture(nullptr, "F");
    F_facturation->resize(1000, 600);
    F_facturation->wwDBGrid2->selectRow(0);
    F_facturation->wwDBGrid2MouseUp();
    QApplication::processEvents();
    const QString total = F_facturation->Edit_total->text();
    EXPECT_EQ(total, "19 191 550.46 $");
    EXPECT_GE(F_facturation->Edit_total->contentsRect().width(),
              F_facturation->Edit_total->fontMetrics().horizontalAdvance(total));
}

// The agency grid shows every column in its width: clicking a long name does not scroll the code away.
TEST_F(BillingWindows, AgencyGridKeepsEveryColumnInView)
{
    execSql(db, "UPDATE agence SET NOM_AGENCE = 'Agence de mise en valeur des forêts privées de la Vallée-Verte et des environs'");
    F_facturation = new TF_facturation;
    F_facturation->InitFacture(nullptr, "F");
    F_facturation->resize(1230, 700);
    F_facturation->show();
    QApplication::processEvents();
    QTableView* grid = F_facturation->wwDBGrid2;
    grid->setCurrentIndex(grid->model()->index(0, 1));
    grid->scrollTo(grid->model()->index(0, 1));
    QApplication::processEvents();
    EXPECT_EQ(grid->columnViewportPosition(0), 0);
    const int last = grid->model()->columnCount() - 1;
    EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width());
}

// Docked at the size the map leaves on a 1280-pixel screen, every agency's name reads whole (on
// two lines when it must), every row in view, beside the tenures and envelopes read whole.
TEST_F(BillingWindows, AgencyNamesReadWholeAtTheDockedSize)
{
    // Six rows, as the demonstration's three agencies and two programmes give.
    world->agency("01", "AI", "07", 12);
    world->agency("02", "AI", "09", 3);
    world->agency("03", "AR", "15", 1);
    world->agency("03", "AI", "15", 1);
    execSql(db, "UPDATE agence SET NOM_AGENCE = 'Agence des boisés du Lac-aux-Hérons' WHERE CODE = '03'");
    execSql(db, "UPDATE agence SET NOM_AGENCE = 'Agence de mise en valeur des forêts privées de la Vallée-Verte' "
                "WHERE CODE = '01'");
    execSql(db, "UPDATE agence SET NOM_AGENCE = 'Agence forestière des Trois-Monts' WHERE CODE = '02'");
    execSql(db, "INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION) VALUES ('TENURE', '2B1 Organisme de gestion en commun')");
    // The program's font on screen (9 points), where the tests' own is larger.
    struct ScreenFont {
        QFont before = QApplication::font();
        ScreenFont()
        {
            QFont f = before;
            f.setPointSize(9);
            QApplication::setFont(f);
        }
        ~ScreenFont() { QApplication::setFont(before); }
    } screenFont;
    F_facturation = new TF_facturation;
    F_facturation->InitFacture(nullptr, "F");
    F_facturation->resize(1234, 740);
    QApplication::processEvents();
    QTableView* grid = F_facturation->wwDBGrid2;
    ASSERT_EQ(grid->model()->rowCount(), 6);
    const int name = 1;
    ASSERT_EQ(grid->model()->headerData(name, Qt::Horizontal).toString(), "Nom");
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QString text = grid->model()->index(row, name).data().toString();
        const QRect cell = grid->visualRect(grid->model()->index(row, name));
        const QRect needed = grid->fontMetrics().boundingRect(QRect(0, 0, cell.width() - 8, 10000), Qt::TextWordWrap, text);
        EXPECT_LE(needed.height(), cell.height()) << text.toStdString();
        EXPECT_LE(needed.width(), cell.width() - 8) << text.toStdString();
        EXPECT_GE(cell.top(), 0);
        EXPECT_LE(cell.bottom(), grid->viewport()->height()) << text.toStdString();
    }
    const int last = grid->model()->columnCount() - 1;
    EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width());
    EXPECT_GE(grid->columnWidth(last), grid->horizontalHeader()->fontMetrics().horizontalAdvance("Programme"));
    for (QListWidget* list : {F_facturation->ListBox1, F_facturation->ListBox2})
        for (int i = 0; i < list->count(); ++i)
            EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(list->item(i)->text()))
                << list->item(i)->text().toStdString();
}

TEST_F(BillingWindows, DispatchModeLeavesThePayeeAlone)
{
    F_facturation = new TF_facturation;
    F_facturation->InitFacture(nullptr, "P");
    EXPECT_EQ(F_facturation->Label_numero->text(), "# d'envoi");
    EXPECT_EQ(F_facturation->Button3->text(), "Inclure dans l'envoi");
    EXPECT_FALSE(F_facturation->Button2->isEnabled());
}

// A click on agency 02, then a shift-click up to agency 01: the last row of the selection is the
// agency, for the list, the number and the commit alike. The number was agency 01's (the clicked
// row) while the list was agency 02's, whose prescription was then sent under agency 01's number.
TEST_F(BillingWindows, ExtendedAgencySelectionDispatchesUnderOneAgency)
{
    world->prescribed("0101230000001", "101", 2.0, 10.0, 20.0);
    world->prescribed("0201230000002", "101", 1.0, 1.0, 1.0);
    Messages::Recorder said;
    F_facturation = new TF_facturation;
    F_facturation->InitFacture(nullptr, "P");
    F_facturation->resize(1200, 700);
    QApplication::processEvents();
    QTableView* grid = F_facturation->wwDBGrid2;
    auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                          grid->visualRect(grid->model()->index(row, 0)).center());
    };
    click(1, Qt::NoModifier);
    click(0, Qt::ShiftModifier);
    const QString number = QString::number(QDate::currentDate().year()) + "090001";
    EXPECT_EQ(F_facturation->Edit_numero->text(), number);
    ASSERT_EQ(F_facturation->SQL_fact->recordCount(), 1);
    EXPECT_EQ(F_facturation->SQL_fact->field("NO_PRESC").asString(), "0201230000002");

    QTest::mouseClick(F_facturation->Button3, Qt::LeftButton);
    EXPECT_EQ(said.shown, QStringList{"L'envoi " + number + " de l'agence 02 comprend 1 prescription."});
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Inf_pres WHERE ENVOYE = 1"), 1);
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Inf_pres WHERE NO_PRESC = '0201230000002' AND NO_ENVOI = :n",
                           {{"n", number}}), 1);
    EXPECT_EQ(world->value("SELECT NEXT_ENVOI FROM agence WHERE CODE = '02'").toInt(), 2);
    EXPECT_EQ(world->value("SELECT NEXT_ENVOI FROM agence WHERE CODE = '01'").toInt(), 1);
}

// The list's prescription numbers and the tenure list's items read whole.
TEST_F(BillingWindows, PrescriptionNumbersAndTenuresReadWhole)
{
    F_facturation = new TF_facturation;
    F_facturation->InitFacture(nullptr, "F");
    F_facturation->resize(1280, 700);
    F_facturation->show();
    QApplication::processEvents();
    EXPECT_GE(F_facturation->Facture->columnWidth(0),
              F_facturation->Facture->fontMetrics().horizontalAdvance("0101230000001") + 8);
    QListWidget* tenures = F_facturation->ListBox2;
    ASSERT_GT(tenures->count(), 0);
    for (int i = 0; i < tenures->count(); ++i)
        EXPECT_GE(tenures->viewport()->width(), tenures->fontMetrics().horizontalAdvance(tenures->item(i)->text()))
            << tenures->item(i)->text().toStdString();
}

TEST_F(BillingWindows, MenuOpensOneInvoicingWindowOverTheMap)
{
    F_main = new TF_main;
    F_main->resize(1280, 800);
    F_main->show();
    F_main->legendArea()->show(); // the theme bar shown
    F_main->Nouvellefacture1Click();
    TF_facturation* first = F_facturation;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(F_main->legendArea()->isHidden());
    EXPECT_FALSE(F_main->B_add_theme->isVisible());
    F_main->Envoideprescription1Click(); // nothing while one exists
    EXPECT_EQ(F_facturation, first);
    EXPECT_EQ(first->mode(), "F");
    // In the map's place (scrolled when narrower than the window).
    EXPECT_EQ(QRect(first->mapTo(F_main->Panel1->parentWidget(), QPoint()), first->size()), F_main->Panel1->geometry());
    first->close();
    QApplication::processEvents();
    EXPECT_EQ(F_facturation, nullptr);
    // The theme bar comes back with its buttons.
    EXPECT_FALSE(F_main->legendArea()->isHidden());
    EXPECT_TRUE(F_main->B_add_theme->isVisible());
    EXPECT_TRUE(F_main->B_del_theme->isVisible());
    delete F_main;
    F_main = nullptr;
}

TEST_F(BillingWindows, YearClosingWindowClosesTheChosenYear)
{
    world->executed({"0101230000001", "3", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG", "PF", "2022070001"});
    Messages::Recorder said;
    TFiche_ferm window;
    EXPECT_EQ(window.Edit_annee->text(), QString::number(QDate::currentDate().year() - 1));
    // Whole paragraphs, wrapped by the box: no sentence is cut into lines of its own.
    const QStringList paragraphs = window.Memo->toPlainText().split('\n');
    EXPECT_EQ(paragraphs.size(), 11);
    EXPECT_TRUE(paragraphs.contains("Les dates des rapports d'exécution non facturés seront changées pour LA DATE "
                                    "SÉLECTIONNÉE DANS LE CALENDRIER CI-BAS."));
    EXPECT_TRUE(DataModule1->wwAgence->active());
    window.Edit_annee->setText("2022");
    said.answers = {Messages::Answer::No};
    window.SpeedButton1Click();
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_h"), 0);
    window.SpeedButton1Click();
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_h WHERE ETAT = '22'"), 1);
    EXPECT_FALSE(DataModule1->wwAgence->active());
}

// The counters shown are those stored when the window opens, though the agencies were read
// before (at the program's start) and moved since; a counter typed in the grid is written.
TEST_F(BillingWindows, YearClosingWindowReadsTheCountersAfreshAndWritesTheTypedOne)
{
    DataModule1->wwAgence->open();
    execSql(db, "UPDATE agence SET NO_FACTURE = 7, NEXT_ENVOI = 2 WHERE CODE = '01'");
    Messages::Recorder said;
    TFiche_ferm window;
    QAbstractItemModel* grid = window.Grid_agence->model();
    int row = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->index(r, 0).data().toString() == "01") row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->index(row, 2).data().toString(), "2");  // Envoi
    EXPECT_EQ(grid->index(row, 4).data().toString(), "7");  // Fact
    ASSERT_TRUE(grid->setData(grid->index(row, 4), "8", Qt::EditRole));
    window.reject();
    EXPECT_EQ(world->count("SELECT NO_FACTURE FROM agence WHERE CODE = '01'"), 8);
    EXPECT_EQ(world->count("SELECT NEXT_ENVOI FROM agence WHERE CODE = '01'"), 2);
    EXPECT_TRUE(said.shown.isEmpty()) << said.shown.join(" | ").toStdString();
}

// A counter typed in a cell still open, then the window's X: the typing is written, not dropped.
TEST_F(BillingWindows, YearClosingWindowKeepsACellStillOpenAtItsClosing)
{
    Messages::Recorder said;
    TFiche_ferm window;
    window.show();
    QApplication::processEvents();
    QAbstractItemModel* grid = window.Grid_agence->model();
    int row = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->index(r, 0).data().toString() == "01") row = r;
    ASSERT_GE(row, 0);
    const QModelIndex fact = grid->index(row, 4);
    window.Grid_agence->setFocus();
    window.Grid_agence->setCurrentIndex(fact);
    window.Grid_agence->edit(fact);
    QApplication::processEvents();
    auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(cell);
    cell->selectAll();
    cell->insert("8");
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(world->count("SELECT NO_FACTURE FROM agence WHERE CODE = '01'"), 8);
    EXPECT_TRUE(said.shown.isEmpty()) << said.shown.join(" | ").toStdString();
}

// The calendar names its months and days in French, as every date picker of the program.
TEST_F(BillingWindows, YearClosingCalendarIsInFrench)
{
    Translations::installFrenchCalendars();
    TFiche_ferm window;
    window.Calendar->setSelectedDate(QDate(2026, 12, 13)); // a Sunday, chosen before the calendar shows
    window.show();
    QApplication::processEvents();
    auto* month = window.Calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
    ASSERT_TRUE(month);
    EXPECT_EQ(month->text(), "décembre");
    const QAbstractItemModel* days = window.Calendar->findChild<QTableView*>("qt_calendar_calendarview")->model();
    QStringList header; // the first row names the days
    for (int c = 0; c < days->columnCount(); ++c) header << days->index(0, c).data().toString();
    EXPECT_TRUE(header.join(" ").contains("lun")) << header.join(" ").toStdString();
    EXPECT_FALSE(header.join(" ").contains("Mon")) << header.join(" ").toStdString();
    // The chosen day's own cell is the one highlighted (a Sunday: its column moved with the week).
    const QModelIndex current = window.Calendar->findChild<QTableView*>("qt_calendar_calendarview")->currentIndex();
    EXPECT_EQ(current.data().toString(), "13");
    // The program's own numbers keep their format.
    EXPECT_EQ(QLocale().toString(1.5), "1.5");
}
