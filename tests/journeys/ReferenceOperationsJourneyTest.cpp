// The reference operations an administrator runs from the menus, in the running program, with the
// keys and clicks a user makes: the choice-list window's recoding of a sub-region and renumbering
// of an invoice, its Tenure list, the year closing's counters and the agencies' programme. What a
// reader of the row could not use is refused in French, and the database, read back, holds what
// it held; what is meant goes to its own row.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include "ModalWindows.h"
#include "RunningProgram.h"
#include "billing/TFiche_ferm.h"
#include "sheets/DbNavigator.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TInfo_const.h"
#include "shell/TMod_list.h"

namespace {

class ReferenceOperationsJourney : public ProgramTest {};

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

using ModalWindows::inWindow;

QPushButton* button(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

void click(QAbstractButton* b)
{
    if (!b) return;
    QTest::mouseClick(b, Qt::LeftButton);
    settle();
}

// The first row of a grid whose cells in the columns show the texts; -1 when none.
int rowShowing(QTableView* grid, const QMap<int, QString>& cells)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        bool all = true;
        for (auto it = cells.cbegin(); it != cells.cend() && all; ++it)
            all = grid->model()->index(row, it.key()).data().toString() == it.value();
        if (all) return row;
    }
    return -1;
}

int columnTitled(QTableView* grid, const QString& title)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == title) return c;
    return -1;
}

// Every row of a table as "a|b|…" lines in key order, as another workstation reads them.
QString rows(RunningProgram& p, const QString& sql) { return p.readElsewhere(sql); }

} // namespace

// "Opération spéciales": the sub-region recoding and the invoice renumbering, typed in their boxes
// and run by their buttons. Each refusal in French, every lot and invoice as it was.
TEST_P(ReferenceOperationsJourney, RecodingAndRenumberingRefuseWhatTheirReadersCouldNotUse)
{
    RunningProgram& p = program();
    const QString lotsSql = "SELECT ID_PROP, REG_ECOL FROM Inf_prop ORDER BY ID_PROP";
    const QString invoicesSql = "SELECT NUMERO FROM Facture ORDER BY NUMERO";
    const QString linesSql = "SELECT ID, NO_FACT FROM Banque_f WHERE NO_FACT IS NOT NULL ORDER BY ID";
    const QString lotsBefore = rows(p, lotsSql), invoicesBefore = rows(p, invoicesSql), linesBefore = rows(p, linesSql);
    // The sub-region most lots carry, and the agency of one of them (the provincial folders of the
    // demonstration know the sub-regions of their agency's lots).
    const QString region = p.value("SELECT REG_ECOL FROM Inf_prop GROUP BY REG_ECOL ORDER BY COUNT(*) DESC, REG_ECOL").toString();
    const qlonglong carrying = p.value("SELECT COUNT(*) FROM Inf_prop WHERE REG_ECOL = :r", {{"r", region}}).toLongLong();
    ASSERT_FALSE(region.isEmpty());
    const QString invoice = p.value("SELECT MIN(NUMERO) FROM Facture").toString();
    ASSERT_FALSE(invoice.isEmpty()) << "the demonstration has invoices";

    struct Recoding {
        QString oldCode, newCode, message;  // message: its beginning
    };
    const Recoding recodings[] = {
        {region, "ZZZZ", "Le code de sous-région écologique « ZZZZ » n'existe pas dans la table des sous-régions (Reg_Eco) "
                         "de l'agence "},
        {region, "ZZZZZ", "Le code de sous-région écologique « ZZZZZ » n'est pas valide : il a au plus 4 caractères"},
        {region, "", "Vous devez saisir un ancien et un nouveau code!!"},
        {"ZZZZ", region, "Aucun lot ne porte le code de sous-région écologique « ZZZZ » : rien n'a été modifié."},
    };
    struct Renumbering {
        QString typed, message;
    };
    const Renumbering renumberings[] = {
        {"0000ABCDEF", "Le numéro « 0000ABCDEF » doit commencer par une année de 1900 à 2100, celle de la facture : le "
                       "numéro de facture n'a pas été modifié."},
        {"2101070001", "Le numéro « 2101070001 » doit commencer par une année de 1900 à 2100, celle de la facture : le "
                       "numéro de facture n'a pas été modifié."},
        {"123", "Le numéro « 123 » doit avoir 10 caractères (année, conseiller, compteur) : le numéro de facture n'a pas "
                "été modifié."},
        {"2023ABCDEF", "Le numéro « 2023ABCDEF » doit finir par les quatre chiffres du compteur (année, conseiller, "
                       "compteur) : le numéro de facture n'a pas été modifié."},
    };
    bool upperCaseDone = false;
    const bool shown = inWindow<TMod_list>("Gestiondesfentresdechoix1", [&](TMod_list* window) {
        RunningProgram::chooseTab(window->pages, "Opération spéciales");
        // "de sous région écologique", clicked on its circle
        QAbstractButton* subRegion = window->Choix_de_modification->button(2);
        QTest::mouseClick(subRegion, Qt::LeftButton, Qt::NoModifier, QPoint(8, subRegion->height() / 2));
        ASSERT_EQ(window->Choix_de_modification->checkedId(), 2);
        for (const Recoding& c : recodings) {
            SCOPED_TRACE((c.oldCode + " -> " + c.newCode).toStdString());
            p.messages.shown.clear();
            RunningProgram::retype(window->Ancien_code, c.oldCode);
            RunningProgram::retype(window->Nouveau_code, c.newCode);
            click(button(window, "Modifier"));
            ASSERT_EQ(p.messages.shown.size(), 1);
            EXPECT_TRUE(p.messages.shown.first().startsWith(c.message)) << p.messages.shown.first().toStdString();
            EXPECT_EQ(rows(p, lotsSql), lotsBefore);
        }
        // The same sub-region typed in other letters: the provincial table writes it as the lots
        // carry it, so nothing changes, and the message says so rather than a replacement.
        if (region.toUpper() != region) {
            p.messages.shown.clear();
            RunningProgram::retype(window->Ancien_code, region);
            RunningProgram::retype(window->Nouveau_code, region.toUpper());
            click(button(window, "Modifier"));
            EXPECT_EQ(p.messages.shown, QStringList{QStringLiteral("Le code de sous-région écologique « %1 » s'écrit "
                                                                   "« %2 » dans sa table, comme les lots le portent "
                                                                   "déjà : rien n'a été modifié.")
                                                        .arg(region.toUpper(), region)});
            EXPECT_EQ(rows(p, lotsSql), lotsBefore);
            EXPECT_EQ(p.value("SELECT COUNT(*) FROM Inf_prop WHERE REG_ECOL = :r", {{"r", region}}).toLongLong(), carrying);
            upperCaseDone = true;
        }

        ASSERT_TRUE(RunningProgram::chooseItem(window->wwDBLookupCombo1, invoice));
        EXPECT_EQ(window->Edit1->text(), invoice);
        for (const Renumbering& c : renumberings) {
            SCOPED_TRACE(c.typed.toStdString());
            p.messages.shown.clear();
            RunningProgram::retype(window->Edit1, c.typed);
            click(button(window, "Modifier le numéro de facture"));
            EXPECT_EQ(p.messages.shown, QStringList{c.message});
            EXPECT_EQ(rows(p, invoicesSql), invoicesBefore);
            EXPECT_EQ(rows(p, linesSql), linesBefore);
        }
    });
    ASSERT_TRUE(shown) << "the choice-list window showed";
    EXPECT_TRUE(upperCaseDone || region.toUpper() == region);
}

// The Tenure list: a second active item with the code of another ("2A1") is refused at ✔ with the
// row still typed, nothing stored; an item of a code of its own is stored.
TEST_P(ReferenceOperationsJourney, TheTenureListTakesNoSecondActiveCode)
{
    RunningProgram& p = program();
    const QString tenureSql = "SELECT DESCRIPTION, ACTIF FROM Liste_choix_dict WHERE DICTIONNAIRE = 'TENURE' ORDER BY DESCRIPTION";
    const QString before = rows(p, tenureSql);
    ASSERT_TRUE(before.contains("2A1 Producteur regroupé")) << before.toStdString();
    const bool shown = inWindow<TMod_list>("Gestiondesfentresdechoix1", [&](TMod_list* window) {
        QTreeWidgetItem* node = window->TreeView1->findItems("Tenure", Qt::MatchExactly | Qt::MatchRecursive).value(0);
        ASSERT_TRUE(node);
        window->TreeView1->scrollToItem(node);
        QTest::mouseClick(window->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                          window->TreeView1->visualItemRect(node).center());
        settle();
        ASSERT_EQ(window->editor().code(), 204);
        auto* navigator = window->findChild<DbNavigator*>();
        ASSERT_TRUE(navigator);
        QTableView* grid = window->wwDBGrid1;
        const int description = columnTitled(grid, "Description");
        ASSERT_GE(description, 0);
        const QString refusal = "Le code « %1 » est déjà celui de l'élément actif « 2A1 Producteur regroupé » : deux "
                                "éléments actifs de la liste ne peuvent pas avoir le même code. Changez le code ou "
                                "décochez « Actif ». Rien n'a été enregistré.";
        for (const QString& typed : {QStringLiteral("2A1 Autre producteur"), QStringLiteral("2a1 autre")}) {
            SCOPED_TRACE(typed.toStdString());
            p.messages.shown.clear();
            RunningProgram::press(navigator, DbNavigator::Insert);
            const int row = rowShowing(grid, {{description, ""}});
            ASSERT_GE(row, 0);
            RunningProgram::typeInCell(grid, row, description, typed);
            RunningProgram::press(navigator, DbNavigator::Post);
            EXPECT_EQ(p.messages.shown, QStringList{refusal.arg(typed.left(3))});
            EXPECT_EQ(grid->model()->index(row, description).data().toString(), typed) << "the typing is kept";
            EXPECT_EQ(rows(p, tenureSql), before);
            RunningProgram::press(navigator, DbNavigator::Cancel);
        }
        p.messages.shown.clear();
        RunningProgram::press(navigator, DbNavigator::Insert);
        RunningProgram::typeInCell(grid, rowShowing(grid, {{description, ""}}), description, "2C1 Coopérative");
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    });
    ASSERT_TRUE(shown) << "the choice-list window showed";
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Liste_choix_dict WHERE DICTIONNAIRE = 'TENURE' AND DESCRIPTION LIKE '2A1%'").toInt(), 1);
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Liste_choix_dict WHERE DICTIONNAIRE = 'TENURE' AND DESCRIPTION = "
                      "'2C1 Coopérative' AND ACTIF = 1").toInt(), 1);
}

// The year closing's counters: an agency has a row per programme, the grid shows which, and a
// counter typed in each row goes to that row.
TEST_P(ReferenceOperationsJourney, TheClosingGridTellsTheAgencyRowsApartAndEachCounterGoesToItsRow)
{
    RunningProgram& p = program();
    const QString othersSql = "SELECT CODE, PROGRAMME, NO_FACTURE, NEXT_ENVOI FROM agence WHERE CODE <> '01' ORDER BY CODE, "
                              "PROGRAMME";
    const QString others = rows(p, othersSql);
    ASSERT_EQ(p.value("SELECT COUNT(*) FROM agence WHERE CODE = '01' AND PROGRAMME IN ('AR', 'AI')").toInt(), 2);
    const bool shown = inWindow<TFiche_ferm>("Fermeturedelanne1", [&](TFiche_ferm* window) {
        QTableView* grid = window->Grid_agence;
        const int code = columnTitled(grid, "Agence"), programme = columnTitled(grid, "Prog."),
                  fact = columnTitled(grid, "Fact");
        ASSERT_GE(programme, 0) << "the programme is shown";
        ASSERT_GE(fact, 0);
        QStringList shownRows;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            shownRows << grid->model()->index(r, code).data().toString() + " " +
                             grid->model()->index(r, programme).data().toString();
        EXPECT_EQ(shownRows.size(), QSet<QString>(shownRows.begin(), shownRows.end()).size())
            << shownRows.join(", ").toStdString();
        const int ar = rowShowing(grid, {{code, "01"}, {programme, "AR"}});
        const int ai = rowShowing(grid, {{code, "01"}, {programme, "AI"}});
        ASSERT_GE(ar, 0);
        ASSERT_GE(ai, 0);
        // The first of the two rows typed first.
        RunningProgram::typeInCell(grid, std::min(ar, ai), fact, std::min(ar, ai) == ar ? "8" : "9");
        RunningProgram::typeInCell(grid, std::max(ar, ai), fact, std::max(ar, ai) == ar ? "8" : "9");
        // A counter below zero means nothing: refused, the row keeps its number.
        RunningProgram::typeInCell(grid, ar, fact, "-3");
    });
    ASSERT_TRUE(shown) << "the closing window showed";
    EXPECT_EQ(p.value("SELECT NO_FACTURE FROM agence WHERE CODE = '01' AND PROGRAMME = 'AR'").toInt(), 8);
    EXPECT_EQ(p.value("SELECT NO_FACTURE FROM agence WHERE CODE = '01' AND PROGRAMME = 'AI'").toInt(), 9);
    EXPECT_EQ(rows(p, othersSql), others);
    ASSERT_EQ(p.messages.shown.size(), 1) << p.messages.shown.join(" | ").toStdString();
    EXPECT_TRUE(p.messages.shown.first().contains("« -3 » est négatif")) << p.messages.shown.first().toStdString();
}

// The agencies' "Aide regroupée" takes a programme an envelope belongs to, stored as the envelopes
// write it; another is refused at ✔ with nothing stored.
TEST_P(ReferenceOperationsJourney, AnAgencysProgrammeIsOneAnEnvelopeKnows)
{
    RunningProgram& p = program();
    const QString agenciesSql = "SELECT ID, CODE, PROGRAMME FROM agence ORDER BY ID";
    const QString before = rows(p, agenciesSql);
    const bool shown = inWindow<TInfo_const>("Gestiondesconstantes1", [&](TInfo_const* window) {
        QTableView* grid = window->agencyGrid();
        const int programme = columnTitled(grid, "Aide regroupée"), code = columnTitled(grid, "Agence");
        ASSERT_GE(programme, 0);
        const int row = rowShowing(grid, {{code, "02"}, {programme, "AI"}});
        ASSERT_GE(row, 0);
        DbNavigator* navigator = nullptr;
        for (DbNavigator* n : window->findChildren<DbNavigator*>())
            if (n->dataset() == DataModule1->wwAgence) navigator = n;
        ASSERT_TRUE(navigator);
        for (const QString& typed : {QStringLiteral("ZZ"), QStringLiteral("Q")}) {
            SCOPED_TRACE(typed.toStdString());
            p.messages.shown.clear();
            RunningProgram::typeInCell(grid, row, programme, typed);
            RunningProgram::press(navigator, DbNavigator::Post);
            ASSERT_EQ(p.messages.shown.size(), 1);
            EXPECT_TRUE(p.messages.shown.first().startsWith("Le programme « " + typed +
                                                            " » (« Aide regroupée ») n'est celui d'aucune enveloppe"))
                << p.messages.shown.first().toStdString();
            EXPECT_EQ(grid->model()->index(row, programme).data().toString(), typed) << "the typing is kept";
            EXPECT_EQ(rows(p, agenciesSql), before);
            RunningProgram::press(navigator, DbNavigator::Cancel);
        }
        p.messages.shown.clear();
        RunningProgram::typeInCell(grid, row, programme, "xx");
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    });
    ASSERT_TRUE(shown) << "the constants window showed";
    EXPECT_EQ(p.value("SELECT PROGRAMME FROM agence WHERE CODE = '02' AND PROGRAMME <> 'AR'").toString(), "XX");
}

ON_BOTH_ENGINES(ReferenceOperationsJourney);
