// The three reference windows over the rules fixture's datasets, without a screen: what they show
// and what their buttons do.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "../rules/RulesFixture.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/FieldLink.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"
#include "shell/TGest_trav.h"
#include "shell/TInfo_const.h"
#include "shell/TMod_list.h"
#include "sheets/DbNavigator.h"
#include "sheets/SheetWidgets.h"

namespace {

// Collects the horizontal header captions of the view's model in column order, so the tests
// compare what a grid shows rather than field names.
QStringList headers(QTableView* view)
{
    QStringList out;
    for (int c = 0; c < view->model()->columnCount(); ++c) out << view->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

} // namespace

TEST(ConstantsWindow, TypingCreatesTheCompanyRowAndTheGridsShowTheirColumns)
{
    TestSupport::SqliteDb db;
    RulesFixture f(db.db());
    {
        // The window lives in its own scope. The checks after the block then see the state left
        // once it is destroyed: the typed name stored and the Constante dataset closed.
        TInfo_const window(nullptr, &f.catalogue);
        EXPECT_EQ(window.windowTitle(), "Kaldo Forestier - Gestion des constantes");
        const QStringList agency = headers(window.agencyGrid());
        ASSERT_EQ(agency.size(), 16);
        EXPECT_EQ(agency.first(), "Conseiller");
        EXPECT_EQ(agency.last(), "Fichiers du Système");
        EXPECT_EQ(headers(window.programmeGrid()), (QStringList{"Env.Budg.", "Pr."}));
        // The agency grid shows the single agency row of the fixture.
        EXPECT_EQ(window.agencyGrid()->model()->rowCount(), 1);

        QLineEdit* name = window.companyEdit("NOM_CIE");
        ASSERT_NE(name, nullptr);
        // a message about the box names it as its row does
        ASSERT_TRUE(FieldLink::linkOf(name));
        EXPECT_EQ(FieldLink::linkOf(name)->caption(), "Nom");
        name->setText("Groupement forestier de l'Est");
        // setText does not emit textEdited; only real typing does. The signal is emitted by hand
        // so that the window reacts as to a user's edit, which is what creates the company row.
        emit name->textEdited(name->text());
        // Closing must be accepted with the edit still pending. The stored name is checked once
        // the window is gone.
        ASSERT_TRUE(window.FormClose());
    }
    EXPECT_EQ(f.value("SELECT NOM_CIE FROM constant").toString(), "Groupement forestier de l'Est");
    EXPECT_FALSE(f.ds("Constante").active());
}

// The envelopes and the agencies' names read whole at the window's size.
TEST(ConstantsWindow, EnvelopesAndAgencyNamesReadWhole)
{
    TestSupport::SqliteDb db;
    RulesFixture f(db.db());
    // A long envelope code and a long agency name are the texts the two grids must fit without
    // cutting.
    f.exec("INSERT INTO Programme (ENV_BUDGET, PROGRAMME) VALUES ('FONDS-REG', 'XX')");
    f.exec("UPDATE agence SET NOM_AGENCE = 'Agence de mise en valeur des forêts privées de la Vallée-Verte'");
    TInfo_const window(nullptr, &f.catalogue);
    // Showing the window and processing events lets the grids lay out, so the column widths
    // measured below are the real ones.
    window.show();
    QApplication::processEvents();
    const struct {
        QTableView* grid;
        int column;
        QString text;
    } cells[] = {{window.programmeGrid(), 0, "FONDS-REG"},
                 {window.agencyGrid(), 4, "Agence de mise en valeur des forêts privées de la Vallée-Verte"}};
    for (const auto& c : cells) {
        // match returns only its first hit by default, so a size of one means the text is present
        // in that column.
        const QModelIndexList found = c.grid->model()->match(c.grid->model()->index(0, c.column), Qt::DisplayRole, c.text);
        ASSERT_EQ(found.size(), 1) << c.text.toStdString();
        // the text and the cell's margins
        EXPECT_GE(c.grid->columnWidth(c.column), c.grid->fontMetrics().horizontalAdvance(c.text) + 8) << c.text.toStdString();
    }
    // The two programme columns together fit inside the visible area of the grid, with nothing
    // pushed out to the right.
    EXPECT_GE(window.programmeGrid()->viewport()->width(),
              window.programmeGrid()->columnWidth(0) + window.programmeGrid()->columnWidth(1));
    ASSERT_TRUE(window.FormClose());
}

// Typing in an agency cell is an edit of the agency: ✔ and ✘ answer at the first key, while the
// cell is still open, and ✔ stores what the cell holds.
TEST(ConstantsWindow, TypingInAnAgencyCellEnablesTheSaveThatStoresIt)
{
    TestSupport::SqliteDb db;
    RulesFixture f(db.db());
    TInfo_const window(nullptr, &f.catalogue);
    Messages::Recorder said;
    window.show();
    QTableView* grid = window.agencyGrid();
    // The window holds more than one navigator. The one bound to the wwAgence dataset is the
    // agency grid's.
    DbNavigator* navigator = nullptr;
    for (DbNavigator* n : window.findChildren<DbNavigator*>())
        if (n->dataset() == &f.ds("wwAgence")) navigator = n;
    ASSERT_NE(navigator, nullptr);
    QToolButton* save = navigator->button(DbNavigator::Post);
    // Nothing has been edited yet, so Post starts disabled.
    EXPECT_FALSE(save->isEnabled());
    const QModelIndex name = grid->model()->index(0, 4);  // "Nom"
    grid->setFocus();
    grid->setCurrentIndex(name);
    QTest::keyClick(grid, 'A');  // opens the cell, which takes the key and the next ones
    QLineEdit* cell = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->isVisible());
    // Post is enabled as soon as the first key opens the cell, before the cell editor has
    // committed anything.
    EXPECT_TRUE(save->isEnabled());
    QTest::keyClicks(cell, "gence de l'Est");
    EXPECT_TRUE(navigator->button(DbNavigator::Cancel)->isEnabled());
    // Clicking Post must commit the open cell ("A" then the rest typed into it) and store it,
    // after which Post turns off again.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(f.value("SELECT NOM_AGENCE FROM agence").toString(), "Agence de l'Est");
    EXPECT_FALSE(save->isEnabled());

    // ✘ with a cell open drops what it holds.
    grid->setCurrentIndex(name);
    // A new key opens the cell again with "Z" in it. Cancel must drop that pending text, so both
    // the grid and the table keep the stored name.
    QTest::keyClick(grid, 'Z');
    ASSERT_TRUE(navigator->button(DbNavigator::Cancel)->isEnabled());
    QTest::mouseClick(navigator->button(DbNavigator::Cancel), Qt::LeftButton);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(grid->model()->data(name).toString(), "Agence de l'Est");
    EXPECT_EQ(f.value("SELECT NOM_AGENCE FROM agence").toString(), "Agence de l'Est");
    // said records every message shown and every question asked while it lives. Saving and
    // cancelling must produce neither.
    EXPECT_EQ(said.shown, QStringList());
    EXPECT_EQ(said.asked, QStringList());
    ASSERT_TRUE(window.FormClose());
}

TEST(ChoiceListWindow, TreeNodesLoadTheirListsAndClosingReturnsToStatut)
{
    TestSupport::SqliteDb db;
    RulesFixture f(db.db());
    // A STATUT item and a keyword with both texts give the lists opened below something to show.
    f.exec("INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION) VALUES ('STATUT', 'Particulier')");
    f.exec("INSERT INTO Choix_m_o (MOT_CLE, DESCRIP, ANGLAIS) VALUES ('PROD', 'Production', 'Yield')");
    TMod_list window(nullptr, &f.catalogue);
    // The tree of lists is built at construction, before any list is selected.
    EXPECT_EQ(window.TreeView1->topLevelItemCount(), 6);
    int nodes = 0;
    for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i) nodes += window.TreeView1->topLevelItem(i)->childCount();
    EXPECT_EQ(nodes, 81);

    // selectList returns whether the list was loaded. This one shows a keyword grid with the
    // French and English memos of its current row, and SpeedButton4 visible.
    ASSERT_TRUE(window.selectList(207));
    EXPECT_FALSE(window.SpeedButton4->isHidden());
    EXPECT_EQ(headers(window.wwDBGrid1), QStringList{"Mot_cle"});
    EXPECT_EQ(window.memoFrancais->toPlainText(), "Production");
    EXPECT_EQ(window.memoAnglais->toPlainText(), "Yield");

    // A quote list without the quote database: the message, and the tree back on the list shown.
    ASSERT_FALSE(window.selectList(601));
    EXPECT_EQ(f.messages->shown.size(), 1);
    // On a refused list, the tree's current item goes back to the node of the list still shown.
    EXPECT_EQ(window.TreeView1->currentItem()->text(0), "Objectifs (memo)");

    // A description list hides SpeedButton4, shows two other columns and has no memo text.
    ASSERT_TRUE(window.selectList(407));
    EXPECT_TRUE(window.SpeedButton4->isHidden());
    EXPECT_EQ(headers(window.wwDBGrid1), (QStringList{"Description", "Actif"}));
    EXPECT_TRUE(window.memoFrancais->toPlainText().isEmpty());

    // The checks after FormClose are on the shared ADODict_list dataset, which outlives the
    // window: it must be left closed, with its Dictionnaire parameter on STATUT and the editor on
    // code 101.
    ASSERT_TRUE(window.FormClose());
    EXPECT_EQ(window.editor().code(), 101);
    EXPECT_FALSE(f.ds("ADODict_list").active());
    EXPECT_EQ(f.ds("ADODict_list").param("Dictionnaire").toString(), "STATUT");
}

// "+" adds a row whatever keys the list took before (Ctrl+Delete, Return): what is typed
// next and saved with ✔ is a new item, and the item that was current keeps its text.
TEST(ChoiceListWindow, PlusAddsARowWhateverTheListTookBefore)
{
    // Each case is a sequence of keys typed on the list while item 2 is current, before "+" is
    // clicked.
    const struct {
        const char* name;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;  // typed on the list, item 2 current
    } cases[] = {
        {"nothing", {}},
        {"Ctrl+Delete then Return", {{Qt::Key_Delete, Qt::ControlModifier}, {Qt::Key_Return, Qt::NoModifier}}},
        {"Return", {{Qt::Key_Return, Qt::NoModifier}}},
        {"Ctrl+Delete", {{Qt::Key_Delete, Qt::ControlModifier}}},
        {"F2: the cell open", {{Qt::Key_F2, Qt::NoModifier}}},
        {"a letter: the cell open and typed in", {{Qt::Key_X, Qt::NoModifier}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own database, fixture and window, so nothing one case typed can
        // carry over to the next.
        TestSupport::SqliteDb db;
        RulesFixture f(db.db());
        for (const char* item : {"Item 1", "Item 2", "Item 3"})
            f.exec(QString("INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION) VALUES ('TENURE', '%1')").arg(item));
        TMod_list window(nullptr, &f.catalogue);
        window.show();
        ASSERT_TRUE(window.selectList(204));
        QTableView* grid = window.wwDBGrid1;
        DbNavigator* navigator = window.findChild<DbNavigator*>();
        ASSERT_NE(navigator, nullptr);
        grid->setFocus();
        // A click on the centre of row 1's first cell makes item 2 current the way a user would.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(1, 0)).center());
        ASSERT_EQ(grid->currentIndex().row(), 1);
        for (const auto& [key, modifiers] : c.keys) {
            // Keys go to whatever has focus: once a key opens a cell editor it takes the following
            // ones, otherwise the grid does.
            QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
            QTest::keyClick(to, Qt::Key(key), modifiers);
            QApplication::processEvents();
        }
        // Insert is clicked after the keys, whatever state they left the list in.
        QTest::mouseClick(navigator->button(DbNavigator::Insert), Qt::LeftButton);
        QApplication::processEvents();
        // Typed as a user types: the first key opens the cell, which takes the next ones.
        for (const QChar key : QString("9Z9 Essai")) {
            QWidget* typing = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
            QTest::keyClicks(typing, QString(key));
        }
        QTest::mouseClick(navigator->button(DbNavigator::Post), Qt::LeftButton);
        QApplication::processEvents();
        QStringList items;
        QSqlQuery q(db.db());
        // The query orders by DESCRIPTION, so the expected list is sorted too and the comparison
        // does not depend on insertion order.
        q.exec("SELECT DESCRIPTION FROM Liste_choix_dict WHERE DICTIONNAIRE = 'TENURE' ORDER BY DESCRIPTION");
        while (q.next()) items << q.value(0).toString();
        // A letter typed in item 2's cell before "+" is kept there, as leaving the cell keeps it.
        const QString second = c.keys.size() == 1 && c.keys[0].first == Qt::Key_X ? "x" : "Item 2";
        QStringList expected{"9Z9 Essai", "Item 1", second, "Item 3"};
        // Sorted as the query orders: the digit-led "9Z9 Essai" first, then the Item rows, with
        // "x" last when it is there.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(items, expected);
        EXPECT_EQ(f.messages->shown, QStringList());
        // The result is not checked here, because the case's checks are already done.
        window.FormClose();
    }
}

TEST(ChoiceListWindow, RenumberingFromTheInvoiceChosen)
{
    TestSupport::SqliteDb db;
    RulesFixture f(db.db());
    // Two invoices with different dates: the combo's order is decided by date.
    f.exec("INSERT INTO Facture (NUMERO, DATE) VALUES ('2024070001', '2024-01-05'), ('2024070002', '2024-03-01')");
    TMod_list window(nullptr, &f.catalogue);
    ASSERT_EQ(window.wwDBLookupCombo1->count(), 2);
    // Newest first.
    EXPECT_EQ(window.wwDBLookupCombo1->itemText(0), "2024070002");
    window.wwDBLookupCombo1->setCurrentIndex(1);
    // The close-up handler is called directly with the chosen index, as the combo would on
    // closing. It copies that invoice's number into Edit1.
    window.wwDBLookupCombo1CloseUp(1);
    EXPECT_EQ(window.Edit1->text(), "2024070001");
    window.Edit1->setText("2024070009");
    // SpeedButton6 renumbers the chosen invoice to Edit1's number. It reports the old and new
    // numbers and the count of the invoice's lines, "aucune" for none.
    window.SpeedButton6Click();
    EXPECT_EQ(f.messages->shown, QStringList{"Modification réussie\nLa facture 2024070001 devient 2024070009 avec aucune ligne."});
    EXPECT_EQ(f.count("Facture", "NUMERO = '2024070009'"), 1);
    // The combo is read again and still holds two invoices, the renumbered one replacing the old
    // number.
    EXPECT_EQ(window.wwDBLookupCombo1->count(), 2);
}

TEST(WorksDictionaryWindow, ModesButtonsAndFlagBoxes)
{
    TestSupport::SqliteDb db;
    RulesFixture f(db.db());
    TGest_trav window(nullptr, &f.catalogue);
    EXPECT_EQ(window.windowTitle(), "Kaldo Forestier - Gestion des travaux sylvicoles");
    // The window opens in the rates view, with the flags notebook hidden.
    EXPECT_FALSE(window.ratesNotebook->isHidden());
    EXPECT_TRUE(window.flagsNotebook->isHidden());

    EXPECT_EQ(window.Button1->text(), "Fixer une colonne  ");
    // Button1 toggles a frozen first column and switches its caption between fixing and freeing.
    // Two clicks bring back the starting state.
    window.Button1Click();
    EXPECT_EQ(window.Button1->text(), "Libérer la colonne");
    EXPECT_FALSE(window.frozenColumn->isHidden());
    window.Button1Click();
    EXPECT_EQ(window.Button1->text(), "Fixer une colonne  ");
    EXPECT_TRUE(window.frozenColumn->isHidden());

    // Mode "P" switches to the flags view: the rates and the freeze button are hidden, and the
    // flag boxes are shown.
    window.setMode("P");
    EXPECT_TRUE(window.ratesNotebook->isHidden());
    EXPECT_TRUE(window.Button1->isHidden());
    EXPECT_FALSE(window.flagsNotebook->isHidden());
    ASSERT_EQ(window.flagBoxes.size(), 98);
    int disabled = 0;
    for (QCheckBox* box : window.flagBoxes) disabled += box->isEnabled() ? 0 : 1;
    EXPECT_EQ(disabled, 6);

    // Ticking a box of the row the window made, then choosing agency "02", keeps the tick for "01".
    QCheckBox* haut = window.findChild<QCheckBox*>("HAUT");
    ASSERT_NE(haut, nullptr);
    // Ticking HAUT edits the flags row the window created for the current work, 12, under agency
    // 01.
    haut->click();
    // Choosing radio button 1 selects agency "02". Leaving 01 stores its ticked row, and 02's row
    // starts with HAUT unticked.
    window.RadioGroup1->button(1)->click();
    EXPECT_EQ(window.dictionary().agency(), "02");
    EXPECT_FALSE(haut->isChecked());
    EXPECT_EQ(f.value("SELECT HAUT FROM Presc_ty WHERE CODE_INT = '12' AND AGENCE = '01'").toInt(), 1);
    // Button2 stores the row of the agency shown, 02 here, giving exactly one 02 row.
    window.Button2Click();
    EXPECT_EQ(f.count("Presc_ty", "AGENCE = '02'"), 1);
    EXPECT_TRUE(window.FormClose());
}

TEST(ChoiceListWindow, StockDialogOffersStockFilesWhateverTheirCase)
{
    QTemporaryDir root;
    // Three names hold "stock" in different cases and with different suffixes. autre.dbf must be
    // refused by the dialog's filter.
    for (const char* name : {"STOCK98.DBF", "Stock_2024.dbf", "stocks.dbf", "autre.dbf"})
        TestSupport::writeFile(root.filePath(name), "x");
    // Path_geomatique is changed only while the dialog is created, then put back. The dialog has
    // taken its start folder at creation, as the directory check below shows, and later code sees
    // the previous value.
    const QString previous = Global_v::Path_geomatique;
    Global_v::Path_geomatique = root.path();
    std::unique_ptr<QFileDialog> dialog(TMod_list::createStockDialog(nullptr));
    Global_v::Path_geomatique = previous;
    auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    // The file model reads the folder in a thread of its own: wait until it lists the three stock files
    // (a file the filter refuses is left out, or shown disabled).
    const QModelIndex folder = files->index(root.path());
    QElapsedTimer waited;
    waited.start();
    // The wait is bounded to 20 seconds. fetchMore asks the model to read the folder, and
    // processEvents delivers what its reading thread found.
    while (files->rowCount(folder) < 3 && waited.elapsed() < 20000) {
        if (files->canFetchMore(folder)) files->fetchMore(folder);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    // Whatever else the folder holds comes in the same reading.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    // Canonical paths are compared because the temporary folder's path may go through symbolic
    // links.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(root.path()).canonicalPath());
    QStringList offered;
    for (int r = 0; r < files->rowCount(folder); ++r) {
        const QModelIndex file = files->index(r, 0, folder);
        // Only enabled entries count as offered, since a file the filter refuses may still be
        // listed, only disabled.
        if (files->flags(file) & Qt::ItemIsEnabled) offered << files->fileName(file);
    }
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"STOCK98.DBF", "Stock_2024.dbf", "stocks.dbf"}));
}
