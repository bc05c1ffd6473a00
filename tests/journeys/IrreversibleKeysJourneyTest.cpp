// The commands that cannot be undone, driven by the keyboard alone in the running program: the
// year closing, the invoice renumbering, the lots' recoding and a reference item's deletion. Return
// typed in their windows runs none of them; their questions are real message boxes, and Return,
// Space or Escape on one answers No. Only a Oui reached on purpose (Tab to it, then Space) runs
// the command. The database, read by another workstation, tells what ran.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "ModalWindows.h"
#include "RunningProgram.h"
#include "billing/TFiche_ferm.h"
#include "sheets/DbNavigator.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TMod_list.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_prod.h"

namespace {

class IrreversibleKeysJourney : public ProgramTest {};

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Keys typed on a question, or the deliberate Oui: Tab until Oui has the focus, then Space.
constexpr int DeliberateYes = -1;

// While it lives, the questions before irreversible commands are the program's own message
// boxes, each answered by the keys queued for it; what they showed is noted. Other messages are
// recorded, as the fixture does.
class RealQuestions {
public:
    RealQuestions()
    {
        Messages::Sink sink = Messages::current();
        sink.confirm = [this](const QString& question) {
            asked << question;
            const int key = keys.isEmpty() ? Qt::Key_Escape : keys.takeFirst();
            QTimer::singleShot(0, [this, key] { answer(key); });
            return Messages::messageBoxSink().confirm(question);
        };
        previous_ = Messages::install(sink);
    }
    ~RealQuestions() { Messages::install(previous_); }

    QStringList asked;
    QList<int> keys;               // one per question
    QStringList defaults;          // the default button's text of each box shown

private:
    void answer(int key)
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no question box shown";
            return;
        }
        box->activateWindow();
        settle();
        defaults << (box->defaultButton() ? box->defaultButton()->text() : QString());
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        if (key == DeliberateYes) {
            for (int i = 0; i < 4 && box->focusWidget() != yes; ++i)
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Tab);
            EXPECT_EQ(box->focusWidget(), yes) << "Tab reaches Oui";
            key = Qt::Key_Space;
        }
        if (box->focusWidget()) QTest::keyClick(box->focusWidget(), Qt::Key(key));
        else QTest::keyClick(box, Qt::Key(key));
        // A button pressed by its letter is clicked a moment later; a key that closed nothing
        // would leave the test waiting: the box is closed as No.
        for (QAbstractButton* b : box->buttons())
            if (b->isDown()) return;
        if (box->isVisible()) {
            ADD_FAILURE() << "the key left the question open";
            box->button(QMessageBox::No)->click();
        }
    }
    Messages::Sink previous_;
};

// Presses a button that opens a text box (QInputDialog) and, once it shows, Return in it: the text
// it offers is taken. False when no box showed.
bool returnInTextBox(QAbstractButton* button)
{
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!box) return;
        shown = true;
        box->activateWindow();
        settle();
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        if (box->isVisible()) box->reject();
    });
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    settle();
    return shown;
}

using ModalWindows::inWindow;

// A key typed where the focus is in the window (a box, a grid, a button).
void type(QWidget* widget, int key)
{
    widget->setFocus();
    settle();
    QTest::keyClick(widget, Qt::Key(key));
    settle();
}

QPushButton* button(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

const QList<int> NoKeys{Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape};

QStringList times(int n, const QString& text)
{
    QStringList out;
    for (int i = 0; i < n; ++i) out << text;
    return out;
}

} // namespace

// "Fermeture de l'année": a counter typed and Return pressed three times, then the button pressed
// with Space and each question answered by Return, Space, Escape: nothing closed. A year it cannot
// close is refused before the question. A deliberate Oui closes the year.
TEST_P(IrreversibleKeysJourney, TheYearClosingRunsOnlyOnADeliberateOui)
{
    RunningProgram& p = program();
    const QString year = p.value("SELECT MIN(SUBSTR(NO_FACT, 1, 4)) FROM Banque_f WHERE ETAT = 'PF'").toString();
    ASSERT_FALSE(year.isEmpty()) << "the demonstration has invoiced lines";
    const qlonglong ofYear =
        p.value("SELECT COUNT(*) FROM Banque_f WHERE ETAT = 'PF' AND SUBSTR(NO_FACT, 1, 4) = :y", {{"y", year}}).toLongLong();
    const QString linesSql = "SELECT ID, NO_FACT FROM Banque_f ORDER BY ID";
    const QString historySql = "SELECT COUNT(*) FROM Banque_h";
    const QString datesSql = "SELECT NO_PRESC, NO_RAP, DATE_EXC FROM Inf_rap ORDER BY NO_PRESC, NO_RAP";
    const QString lines = p.readElsewhere(linesSql), history = p.readElsewhere(historySql),
                  dates = p.readElsewhere(datesSql);
    RealQuestions questions;
    const bool shown = inWindow<TFiche_ferm>("Fermeturedelanne1", [&](TFiche_ferm* window) {
        QPushButton* run = button(window, "Fermeture de l'année ->");
        ASSERT_TRUE(run);
        EXPECT_FALSE(run->isDefault() || run->autoDefault());
        QTableView* grid = window->Grid_agence;
        RunningProgram::typeInCell(grid, 0, grid->model()->columnCount() - 1, "8");
        for (int i = 0; i < 3; ++i) type(grid, Qt::Key_Return);
        type(window->Edit_annee, Qt::Key_Return);
        type(run, Qt::Key_Return);
        EXPECT_TRUE(questions.asked.isEmpty()) << questions.asked.join('\n').toStdString();

        // A year it cannot close: said at once, nothing asked.
        RunningProgram::retype(window->Edit_annee, "20x6");
        p.messages.shown.clear();
        type(run, Qt::Key_Space);
        EXPECT_TRUE(questions.asked.isEmpty()) << questions.asked.join('\n').toStdString();
        ASSERT_EQ(p.messages.shown.size(), 1);
        EXPECT_TRUE(p.messages.shown.first().startsWith("L'année « 20x6 » n'est pas valide")) << p.messages.shown.first().toStdString();

        RunningProgram::retype(window->Edit_annee, year);
        for (const int key : NoKeys) {
            SCOPED_TRACE(key);
            questions.keys = {key};
            type(run, Qt::Key_Space);
            ASSERT_TRUE(window->isVisible()) << "not closed";
        }
        EXPECT_EQ(questions.asked, times(3, "Voulez-vous réellement fermer votre année ?"));
        EXPECT_EQ(p.readElsewhere(linesSql), lines);
        EXPECT_EQ(p.readElsewhere(historySql), history);
        EXPECT_EQ(p.readElsewhere(datesSql), dates);

        questions.keys = {DeliberateYes};
        type(run, Qt::Key_Space);
    });
    ASSERT_TRUE(shown) << "the closing window showed";
    ASSERT_EQ(questions.defaults.size(), 4);
    for (const QString& d : questions.defaults) EXPECT_TRUE(d.contains("No") || d.contains("Non")) << d.toStdString();
    EXPECT_EQ(p.readElsewhere(historySql).toLongLong(), history.toLongLong() + ofYear);
}

// "Opération spéciales": the renumbering, the recoding and a reference item's deletion, each
// typed and then Return pressed in its box (nothing asked, nothing run), its button pressed with
// Space and its question answered by Return, Space and Escape (nothing changed); the renumbering
// runs on a deliberate Oui.
TEST_P(IrreversibleKeysJourney, TheReferenceOperationsRunOnlyOnADeliberateOui)
{
    RunningProgram& p = program();
    const QString invoice = p.value("SELECT MIN(NUMERO) FROM Facture").toString();
    ASSERT_FALSE(invoice.isEmpty());
    const QString newNumber = invoice.left(6) + "9999";
    const QString municipality = p.value("SELECT MUNICIP FROM Inf_prop GROUP BY MUNICIP ORDER BY COUNT(*) DESC").toString();
    const QString other =
        p.value("SELECT MIN(CODE_MUNIC) FROM Municipa WHERE CODE_MUNIC <> :m", {{"m", municipality}}).toString();
    ASSERT_FALSE(municipality.isEmpty() || other.isEmpty());
    const QString invoicesSql = "SELECT NUMERO FROM Facture ORDER BY NUMERO";
    const QString linesSql = "SELECT ID, NO_FACT FROM Banque_f ORDER BY ID";
    const QString lotsSql = "SELECT ID_PROP, MUNICIP FROM Inf_prop ORDER BY ID_PROP";
    const QString statusSql = "SELECT COUNT(*) FROM Liste_choix_dict WHERE DICTIONNAIRE = 'STATUT'";
    const QString invoices = p.readElsewhere(invoicesSql), lines = p.readElsewhere(linesSql), lots = p.readElsewhere(lotsSql),
                  statuses = p.readElsewhere(statusSql);
    const qlonglong invoiceLines =
        p.value("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = :n", {{"n", invoice}}).toLongLong();
    RealQuestions questions;
    const bool shown = inWindow<TMod_list>("Gestiondesfentresdechoix1", [&](TMod_list* window) {
        // A reference item: the status list's current row, its delete button pressed with Space.
        ASSERT_TRUE(window->selectList(101));
        auto* navigator = window->findChild<DbNavigator*>();
        ASSERT_TRUE(navigator);
        for (const int key : NoKeys) {
            questions.keys = {key};
            type(navigator->button(DbNavigator::Delete), Qt::Key_Space);
        }
        EXPECT_EQ(questions.asked, times(3, "Supprimer l'enregistrement ?"));
        EXPECT_EQ(p.readElsewhere(statusSql), statuses);
        questions.asked.clear();

        RunningProgram::chooseTab(window->pages, "Opération spéciales");
        // The recoding of the lots' municipality into another of the list.
        window->Choix_de_modification->button(0)->setChecked(true);
        RunningProgram::retype(window->Ancien_code, municipality);
        RunningProgram::retype(window->Nouveau_code, other);
        type(window->Nouveau_code, Qt::Key_Return);
        QPushButton* modify = button(window, "Modifier");
        ASSERT_TRUE(modify);
        type(modify, Qt::Key_Return);
        EXPECT_TRUE(questions.asked.isEmpty()) << questions.asked.join('\n').toStdString();
        for (const int key : NoKeys) {
            questions.keys = {key};
            type(modify, Qt::Key_Space);
        }
        EXPECT_EQ(questions.asked.size(), 3) << p.messages.shown.join('\n').toStdString();
        EXPECT_EQ(p.readElsewhere(lotsSql), lots);
        questions.asked.clear();

        // The renumbering: the invoice chosen, the new number typed, Return in its box.
        ASSERT_TRUE(RunningProgram::chooseItem(window->wwDBLookupCombo1, invoice));
        RunningProgram::retype(window->Edit1, newNumber);
        type(window->Edit1, Qt::Key_Return);
        QPushButton* renumber = button(window, "Modifier le numéro de facture");
        ASSERT_TRUE(renumber);
        type(renumber, Qt::Key_Return);
        EXPECT_TRUE(questions.asked.isEmpty()) << questions.asked.join('\n').toStdString();
        for (const int key : NoKeys) {
            questions.keys = {key};
            type(renumber, Qt::Key_Space);
        }
        ASSERT_EQ(questions.asked.size(), 3) << p.messages.shown.join('\n').toStdString();
        EXPECT_TRUE(questions.asked.first().startsWith("La facture " + invoice + " deviendra " + newNumber + " avec "))
            << questions.asked.first().toStdString();
        EXPECT_EQ(p.readElsewhere(invoicesSql), invoices);
        EXPECT_EQ(p.readElsewhere(linesSql), lines);
        p.messages.shown.clear();
        questions.keys = {DeliberateYes};
        type(renumber, Qt::Key_Space);
        ASSERT_EQ(p.messages.shown.size(), 1);
        EXPECT_TRUE(p.messages.shown.first().startsWith("Modification réussie")) << p.messages.shown.first().toStdString();
    });
    ASSERT_TRUE(shown) << "the choice-list window showed";
    for (const QString& d : questions.defaults) EXPECT_TRUE(d.contains("No") || d.contains("Non")) << d.toStdString();
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Facture WHERE NUMERO = :n", {{"n", newNumber}}).toInt(), 1);
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = :n", {{"n", newNumber}}).toLongLong(), invoiceLines);
}

// "Épur. complète" on a lot's stand, its question answered by Return, Space and Escape: every
// stand stays with its inventories, texts and planned works. A deliberate Oui purges.
TEST_P(IrreversibleKeysJourney, ThePurgeOfTheStandsRunsOnlyOnADeliberateOui)
{
    RunningProgram& p = program();
    const QVariantMap lot{{"l", "DNPOEHIRYJ"}};
    const QString standsOf = "SELECT ID_PEUP FROM Inf_peup WHERE ID_PROP = :l";
    const QString standsSql = "SELECT COUNT(*) FROM Inf_peup WHERE ID_PROP = :l";
    const QString partsSql = QString("SELECT (SELECT COUNT(*) FROM Inf_inv WHERE ID_PEUP IN (%1)), "
                                     "(SELECT COUNT(*) FROM Mem_peup WHERE ID_PEUP IN (%1)), "
                                     "(SELECT COUNT(*) FROM Banque_t WHERE ID_PEUP IN (%1))").arg(standsOf);
    const QString stands = p.readElsewhere(standsSql, lot), parts = p.readElsewhere(partsSql, lot);
    ASSERT_GT(stands.toInt(), 0);
    EditScenes::openStand(p, EditScenes::Stand);
    auto* purge = RunningProgram::control<QToolButton>(Info_peup, "Button_epur");
    ASSERT_TRUE(purge && purge->isEnabled());
    RealQuestions questions;
    for (const int key : NoKeys) {
        SCOPED_TRACE(key);
        questions.keys = {key};
        type(purge, Qt::Key_Space);
        EXPECT_EQ(p.readElsewhere(standsSql, lot), stands);
        EXPECT_EQ(p.readElsewhere(partsSql, lot), parts);
    }
    EXPECT_EQ(questions.asked, times(3, "Voulez-vous réellement détruire tous les peuplements et leurs travaux ?"));
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join('\n').toStdString();
    for (const QString& d : questions.defaults) EXPECT_TRUE(d.contains("No") || d.contains("Non")) << d.toStdString();

    questions.keys = {DeliberateYes};
    type(purge, Qt::Key_Space);
    EXPECT_EQ(p.readElsewhere(standsSql, lot), "0");
}

// The owner's "No.act": the number the box offers taken by Return, then the question answered by
// Return, Space and Escape: the owner, its lots, calls and remarks keep their number. A
// deliberate Oui renumbers.
TEST_P(IrreversibleKeysJourney, TheOwnersRenumberingRunsOnlyOnADeliberateOui)
{
    RunningProgram& p = program();
    ASSERT_EQ(p.value("SELECT COUNT(*) FROM Inf_prod WHERE NO_ACT = '0000'").toInt(), 0) << "the number offered is free";
    const QString numbersSql = "SELECT 'owner', NO_ACT FROM Inf_prod UNION ALL SELECT ID_PROP, NO_ACT FROM Inf_prop "
                               "UNION ALL SELECT 'remark', NO_ACT FROM Mem_prop UNION ALL SELECT 'call', NO_ACT FROM Inf_appel "
                               "ORDER BY 1, 2";
    const QString numbers = p.readElsewhere(numbersSql);
    const QString lots = p.value("SELECT COUNT(*) FROM Inf_prop WHERE NO_ACT = '0002'").toString();
    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* renumber = RunningProgram::control<QAbstractButton>(Info_prod, "SpeedButton1");
    ASSERT_TRUE(renumber);
    RealQuestions questions;
    for (const int key : NoKeys) {
        SCOPED_TRACE(key);
        questions.keys = {key};
        ASSERT_TRUE(returnInTextBox(renumber)) << "the new number is asked";
        EXPECT_EQ(p.readElsewhere(numbersSql), numbers);
    }
    EXPECT_EQ(questions.asked,
              times(3, "Voulez-vous réellement changer le no. d'actionnaire 0002 en 0000, pour l'actionnaire et tous "
                       "ses lots ?"));
    for (const QString& d : questions.defaults) EXPECT_TRUE(d.contains("No") || d.contains("Non")) << d.toStdString();

    questions.keys = {DeliberateYes};
    ASSERT_TRUE(returnInTextBox(renumber));
    EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM Inf_prod WHERE NO_ACT = '0002'"), "0");
    EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM Inf_prop WHERE NO_ACT = '0000'"), lots);
}

// "Vider les tables temporaires pour impressions" empties what another workstation may be
// printing: asked first, and Return, Space or Escape keep its rows.
TEST_P(IrreversibleKeysJourney, EmptyingThePrintTablesRunsOnlyOnADeliberateOui)
{
    RunningProgram& p = program();
    p.exec("INSERT INTO Paf_text (RGUID) VALUES ('0f8fad5b-d9cb-469f-a165-70867728950e')");
    const QString rowsSql = "SELECT COUNT(*) FROM Paf_text";
    ASSERT_EQ(p.readElsewhere(rowsSql), "1");
    QAction* command = F_main->findChild<QAction*>("Viderlestablestemporairespourimpressions1");
    ASSERT_TRUE(command);
    RealQuestions questions;
    for (const int key : NoKeys) {
        questions.keys = {key};
        command->trigger();
        settle();
        EXPECT_EQ(p.readElsewhere(rowsSql), "1") << key;
    }
    EXPECT_EQ(questions.asked.size(), 3);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join('\n').toStdString();
    questions.keys = {DeliberateYes};
    command->trigger();
    settle();
    EXPECT_EQ(p.readElsewhere(rowsSql), "0");
    EXPECT_EQ(p.messages.shown, QStringList{"Opération terminée !"});
}

// The owner sheet in edit, an address typed, then a stray Escape from the next box: « Annuler les
// modifications ? » comes while the user is still typing. Neither "o" (Oui's letter) nor any other
// letter drops what was typed: the edit goes on, and its ✔ stores the address.
TEST_P(IrreversibleKeysJourney, ALetterTypedAtTheDropQuestionKeepsTheTypedValues)
{
    RunningProgram& p = program();
    const QString addressSql = "SELECT ADRESSE FROM Inf_prod WHERE NO_ACT = '0002'";
    const QString before = p.readElsewhere(addressSql);
    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* address = RunningProgram::control<QLineEdit>(Info_prod, "E_3");
    auto* town = RunningProgram::control<QLineEdit>(Info_prod, "E_4");
    ASSERT_TRUE(address && town);
    const QString typed = "12, rue Bonenfant";
    ASSERT_NE(before, typed);
    address->setFocus();
    address->selectAll();
    QTest::keyClicks(address, typed);
    town->setFocus();
    settle();
    ASSERT_TRUE(DataModule1->wwInf_prod->isEditing());
    RealQuestions questions;
    for (const int key : {Qt::Key_O, Qt::Key_B, Qt::Key_N}) {
        SCOPED_TRACE(key);
        questions.keys = {key};
        RunningProgram::key(town, Qt::Key_Escape);
        ASSERT_TRUE(DataModule1->wwInf_prod->isEditing()) << "the typed values were dropped";
        EXPECT_EQ(address->text(), typed);
    }
    EXPECT_EQ(questions.asked, times(3, "Annuler les modifications ?"));
    for (const QString& d : questions.defaults) EXPECT_TRUE(d.contains("No") || d.contains("Non")) << d.toStdString();
    EXPECT_EQ(p.readElsewhere(addressSql), before);
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1"), DbNavigator::Post);
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing()) << p.messages.shown.join('\n').toStdString();
    EXPECT_EQ(p.readElsewhere(addressSql), typed);
}

INSTANTIATE_TEST_SUITE_P(Engines, IrreversibleKeysJourney, testing::Values(Engine::Sqlite), engineName);
