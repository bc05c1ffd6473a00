// An office clerk types numbers and dates as French Canadian staff write them, in the running
// program's real editors: the owner sheet's date and name boxes, its calls grid, a stand's works
// grid, the works dictionary's rates and the invoicing list. Each value is read back from the
// database: a decimal comma is a decimal mark, a date typed whole in either form is that date, an
// impossible or half-read value is refused in French and nothing of it is stored.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "billing/TF_facturation.h"
#include "platform/Dataset.h"
#include "platform/RecordEdit.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_prod.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TGest_trav.h"
#include "shell/TMod_list.h"

namespace {

// The fixture adds nothing to ProgramTest; each test reaches the running program through program()
// and checks what it stores with p.value.
class TypedValuesJourney : public ProgramTest {};

// Three passes of the event loop, so that events posted while earlier ones are handled (a focus
// move after a key) are also handled before the test reads the widgets.
void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The first row of a grid whose cell in column shows text; -1 when none.
int rowShowing(QTableView* grid, int column, const QString& text)
{
    // The comparison is on the cell's display text, exact and case-sensitive, so "PAMV-AR" does
    // not match "PAMV-AR " or a longer code.
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->model()->index(row, column).data().toString() == text) return row;
    return -1;
}

// One text for any stored form, so that expected values can be written as strings: a null becomes
// "null" (an emptied date box), a QDate becomes "yyyy-MM-dd" (QDate(1961, 4, 3) gives
// "1961-04-03") and any other value its own text.
QString day(const QVariant& stored)
{
    if (stored.isNull()) return QStringLiteral("null");
    return stored.type() == QVariant::Date ? stored.toDate().toString("yyyy-MM-dd") : stored.toString();
}

} // namespace

TEST_P(TypedValuesJourney, OwnerSheetDateBoxesCallsGridAndNameBox)
{
    RunningProgram& p = program();
    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    auto* status = RunningProgram::control<QLineEdit>(Info_prod, "E_11a");
    auto* birth = RunningProgram::control<QLineEdit>(Info_prod, "E_7");
    auto* name = RunningProgram::control<QLineEdit>(Info_prod, "E_2");
    // Every control is dereferenced below, so all four must be found before the cases run.
    ASSERT_TRUE(navigator && status && birth && name) << "the date boxes take typed text";
    auto stored = [&](const char* column) {
        return day(p.value(QStringLiteral("SELECT %1 FROM Inf_prod WHERE NO_ACT = '0002'").arg(column)));
    };

    // A case types into box, posts, and expects column to read stored afterwards; refused means
    // exactly one message must have been shown.
    struct Case {
        QLineEdit* box;
        const char* column;
        QString typed, stored;
        bool refused;
    } cases[] = {
        {status, "DATE_STAT", "2026-12-13", "2026-12-13", false},  // the year too, not only month and day
        {status, "DATE_STAT", "13/11/2025", "2025-11-13", false},
        {status, "DATE_STAT", "31/02/2026", "2025-11-13", true},   // no such day: nothing of it is stored
        {status, "DATE_STAT", "2026-12-1x", "2025-11-13", true},
        {birth, "DATE_NAIS", "3/4/1961", "1961-04-03", false},
        {birth, "DATE_NAIS", "", "null", false},
    };
    // The cases depend on their order: a refused date leaves the one saved before it, so
    // "31/02/2026" and "2026-12-1x" both expect the 2025-11-13 stored by "13/11/2025".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Messages are cleared before each case so that the count checked after Post belongs to
        // that case alone.
        p.messages.shown.clear();
        RunningProgram::retype(c.box, c.typed);
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_EQ(stored(c.column), c.stored);
        // ASSERT rather than EXPECT, because the next line reads first() and needs the refusal to
        // be there.
        ASSERT_EQ(p.messages.shown.size(), c.refused ? 1 : 0) << p.messages.shown.join(" | ").toStdString();
        // The refusal quotes the typed text between French guillemets, so the clerk sees which
        // value was refused.
        if (c.refused) EXPECT_TRUE(p.messages.shown.first().contains("« " + c.typed + " »")) << p.messages.shown.first();
    }
    // After the two refusals the box shows the last stored date again, not the refused text.
    EXPECT_EQ(status->text(), "2025-11-13");

    // An empty date box lets Tab go on to the next box.
    birth->setFocus();
    // Tab is pressed in the birth box just emptied and saved; the focus must leave it.
    QTest::keyClick(birth, Qt::Key_Tab);
    settle();
    EXPECT_NE(QApplication::focusWidget(), birth);

    // The name box holds the column's 60 characters.
    RunningProgram::retype(name, QString(70, QChar('x')));
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_EQ(stored("NOM_PROD"), QString(60, QChar('x')));

    // The calls grid's date column: one stored form, impossible dates and other texts refused. The
    // calls are typed within the owner's edit, saved with it.
    RunningProgram::press(navigator, DbNavigator::Edit);
    // The tab is chosen before the grid is looked up and typed into.
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Appels téléphoniques");
    auto* calls = RunningProgram::control<QTableView>(Info_prod, "wwDBGrid9");
    auto* callsNavigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator9");
    ASSERT_TRUE(calls && callsNavigator);
    // Owner 0002 has one call, so every value below is typed into row 0, column 0, the call's
    // date.
    ASSERT_EQ(calls->model()->rowCount(), 1);
    // As in the cases above, a refused text keeps the date accepted before it: both "31/02/2026"
    // and "demain matin" expect 2026-12-13.
    for (const auto& [typed, expected, refused] : {std::tuple<QString, QString, bool>{"13/12/2026", "2026-12-13", false},
                                                   {"31/02/2026", "2026-12-13", true},
                                                   {"demain matin", "2026-12-13", true},
                                                   {"2026-12-14", "2026-12-14", false}}) {
        SCOPED_TRACE(typed.toStdString());
        p.messages.shown.clear();
        RunningProgram::typeInCell(calls, 0, 0, typed);
        RunningProgram::press(callsNavigator, DbNavigator::Post);
        // The Within object lives until the end of the iteration, so the read on the next line is
        // made while it holds DataModule1->wwInf_prod.
        RecordEdit::Within owner(DataModule1->wwInf_prod);  // as the owner's Save will store it
        EXPECT_EQ(day(p.value("SELECT DATE_APPEL FROM Inf_appel WHERE NO_ACT = '0002'")), expected);
        EXPECT_EQ(p.messages.shown.size(), refused ? 1 : 0) << p.messages.shown.join(" | ").toStdString();
    }
    // Only after the owner's own Post is the last accepted call date, 2026-12-14, expected through
    // readElsewhere.
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_EQ(p.readElsewhere("SELECT DATE_APPEL FROM Inf_appel WHERE NO_ACT = '0002'"), "2026-12-14");
}

TEST_P(TypedValuesJourney, StandWorksGridTakesADecimalComma)
{
    RunningProgram& p = program();
    // openStand reports failure by returning false, so its result is asserted before the sheet is
    // checked.
    ASSERT_TRUE(p.openStand("0002", "WAPO1TQDX8", "PACHEFJT07"));
    ASSERT_EQ(p.shownSheet(), Info_peup);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_peup, "wwDBGrid1");
    ASSERT_TRUE(navigator && works);
    // The stand has one works row; column 3 of it is stored as SUPERF_P in Banque_t.
    ASSERT_EQ(works->model()->rowCount(), 1);
    // The loop posts each value and re-enters Edit, so every next case types into a record being
    // edited.
    RunningProgram::press(navigator, DbNavigator::Edit);
    // A space as thousands separator with a comma decimal ("1 250,5") is taken, and so is a plain
    // point ("12.25"); "1,250.5" is refused and leaves the 1250.5 stored by the case before.
    for (const auto& [typed, expected, refused] : {std::tuple<QString, double, bool>{"3,5", 3.5, false},
                                                   {"1 250,5", 1250.5, false},
                                                   {"1,250.5", 1250.5, true},
                                                   {"12.25", 12.25, false}}) {
        SCOPED_TRACE(typed.toStdString());
        p.messages.shown.clear();
        RunningProgram::typeInCell(works, 0, 3, typed);
        RunningProgram::press(navigator, DbNavigator::Post);
        RunningProgram::press(navigator, DbNavigator::Edit);
        EXPECT_DOUBLE_EQ(p.value("SELECT SUPERF_P FROM Banque_t WHERE ID_PEUP = 'PACHEFJT07'").toDouble(), expected);
        EXPECT_EQ(p.messages.shown.size(), refused ? 1 : 0) << p.messages.shown.join(" | ").toStdString();
    }
    // Cancel ends the Edit that the last pass of the loop opened.
    RunningProgram::press(navigator, DbNavigator::Cancel);
}

TEST_P(TypedValuesJourney, WorksDictionaryRatesTakeADecimalComma)
{
    RunningProgram& p = program();
    // The menu command is found by its object name; triggering it opens the works dictionary.
    QAction* command = F_main->findChild<QAction*>("Gestiondudictionnairedestravaux1");
    ASSERT_TRUE(command);
    bool done = false;
    // The checks are queued before the command runs; they act on the open Gest_trav window and
    // close it at their end, and done records that they got past every guard.
    QTimer::singleShot(0, [&] {
        TGest_trav* window = Gest_trav;
        // Without a window the check returns at once, done stays false and the expectation after
        // trigger fails.
        if (!window) return;
        QTableView* rates = window->wwDBGrid2;
        const int row = rowShowing(rates, 0, "PAMV-AR");
        const QString work = window->dictionary().rates()->field("CODE_INT").asString();
        // A rate row for PAMV-AR and the current work's code are both needed; otherwise the window
        // is closed with done still false.
        if (row >= 0 && !work.isEmpty()) {
            const QVariantMap key{{"c", work}};
            // A rate keeps the decimals it is given; a budget is dollars and cents; nothing in the
            // grid is negative or wider than the digits a figure keeps, each refusal naming its title.
            struct Cell {
                int column;
                QString typed;
                const char* field;
                double stored;        // when taken
                const char* refusal;  // when refused, after « title » : « typed »
            } cells[] = {
                {7, "12,825", "TAUX_TECH_", 12.825, nullptr},
                {1, "750,25", "TAUX_AR", 750.25, nullptr},
                {3, "190,1275", "TAUX_TECH", 190.1275, nullptr},
                {2, "1 250,5", "TAUX_SUBV", 1250.5, nullptr},
                {4, "1 250,555", "BUDGET_AR", 0, "a trop de décimales : ce champ en accepte au plus 2."},
            };
            // Twenty nines are wider than the nine digits a figure keeps before its decimals, so
            // every column must refuse them.
            const QString nines(20, '9');
            // Captions are indexed by column - 1, since grid columns 1 to 7 hold the seven
            // figures: column 4 gives "Budget AR".
            const char* const captions[] = {"Taux", "Exec. Ag.", "Tech.Ag", "Budget AR", "Budget AI", "Taux exec.",
                                            "Taux Tech"};
            // The budget is read before any typing, so the refused "1 250,555" can be checked to
            // have left it unchanged after post.
            const double budget = p.value("SELECT BUDGET_AR FROM Taux WHERE CODE_INT = :c AND ENV_BUDGET = 'PAMV-AR'",
                                          key).toDouble();
            for (const Cell& c : cells) {
                SCOPED_TRACE(c.typed.toStdString());
                p.messages.shown.clear();
                RunningProgram::typeInCell(rates, row, c.column, c.typed);
                // For the budget cell the expected message reads « Budget AR » : « 1 250,555 »
                // followed by the refusal text.
                const QString refused = c.refusal ? QStringLiteral("« %1 » : « %2 » %3")
                                                        .arg(QString::fromUtf8(captions[c.column - 1]), c.typed,
                                                             QString::fromUtf8(c.refusal))
                                                  : QString();
                EXPECT_EQ(p.messages.shown, c.refusal ? QStringList{refused} : QStringList{});
            }
            // Every one of the seven columns is tried with both refused values, fourteen checks,
            // each expecting one message naming that column's caption.
            for (int column = 1; column <= 7; ++column)
                for (const auto& [typed, reason] :
                     {std::pair<QString, QString>{nines, "a trop de chiffres : ce champ en garde au plus 9 avant les "
                                                         "décimales."},
                      {"-3", "est négatif : ce champ n'accepte pas de nombre négatif."}}) {
                    p.messages.shown.clear();
                    RunningProgram::typeInCell(rates, row, column, typed);
                    EXPECT_EQ(p.messages.shown, QStringList{QStringLiteral("« %1 » : « %2 » %3")
                                                                .arg(QString::fromUtf8(captions[column - 1]), typed, reason)});
                }
            p.messages.shown.clear();
            window->dictionary().rates()->post();
            const QString stored = "SELECT %1 FROM Taux WHERE CODE_INT = :c AND ENV_BUDGET = 'PAMV-AR'";
            for (const Cell& c : cells)
                EXPECT_DOUBLE_EQ(p.value(stored.arg(c.field), key).toDouble(), c.refusal ? budget : c.stored) << c.field;
            // No row of Taux holds a value over 1e9 or below zero, so none of the fourteen refused
            // values reached the table.
            EXPECT_EQ(p.value("SELECT COUNT(*) FROM Taux WHERE TAUX_AR > 1e9 OR TAUX_SUBV > 1e9 OR TAUX_TECH > 1e9 OR "
                              "BUDGET_AR > 1e9 OR BUDGET_AI > 1e9 OR TAUX_EXEC_ > 1e9 OR TAUX_TECH_ > 1e9 OR TAUX_AR < 0 "
                              "OR TAUX_SUBV < 0 OR TAUX_TECH < 0 OR BUDGET_AR < 0 OR BUDGET_AI < 0 OR TAUX_EXEC_ < 0 OR "
                              "TAUX_TECH_ < 0").toInt(),
                      0);
            // What the dictionary stores it takes back as shown: the regional fund's rates hold
            // thousandths (12.825), every row and column of the grid typed back unchanged.
            p.messages.shown.clear();
            // Each non-empty shown value is typed back into its own cell; no message may follow,
            // so the way a value is shown is always read back as the same figure.
            for (int r = 0; r < rates->model()->rowCount(); ++r)
                for (int column = 1; column <= 7; ++column) {
                    const QString shown = rates->model()->index(r, column).data().toString();
                    if (!shown.isEmpty()) RunningProgram::typeInCell(rates, r, column, shown);
                }
            EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
            // At least one TAUX_TECH_ must carry thousandths (12.825 × 100 = 1282.5, 0.5 from its
            // rounding), so the round trip above did cover a three-decimal rate.
            EXPECT_GT(p.value("SELECT COUNT(*) FROM Taux WHERE ABS(TAUX_TECH_ * 100 - ROUND(TAUX_TECH_ * 100)) > 1e-6")
                          .toInt(),
                      0)
                << "the demonstration stores rates with thousandths";
            window->dictionary().rates()->post();
            // The works list's rates likewise.
            QTableView* works = window->wwDBGrid1;
            // Columns 8 and 9 of the works list hold its two rates, checked with the same twenty
            // nines.
            for (const auto& [column, caption] : {std::pair<int, QString>{8, "Taux AF"}, {9, "Taux SF"}}) {
                p.messages.shown.clear();
                RunningProgram::typeInCell(works, 0, column, nines);
                EXPECT_EQ(p.messages.shown,
                          QStringList{QStringLiteral("« %1 » : « %2 » a trop de chiffres : ce champ en garde au plus 9 "
                                                     "avant les décimales.")
                                          .arg(caption, nines)});
            }
            // The works are cancelled, and the query after confirms that no rate over 1e9 was
            // stored in TRAVAUX.
            window->dictionary().works()->cancel();
            EXPECT_EQ(p.value("SELECT COUNT(*) FROM TRAVAUX WHERE TAUX > 1e9 OR TAUX_INTRA > 1e9").toInt(), 0);
            // Messages are cleared so that the check after trigger sees only what closing the
            // window shows.
            p.messages.shown.clear();
            done = true;
        }
        // The window is closed whether or not the checks ran, so that the command can return.
        window->close();
    });
    command->trigger();
    EXPECT_TRUE(done) << "the rates of a work with a PAMV-AR row were shown";
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

// The reference lists of the choice-list window show French titles, never a table's column names,
// and the species' coefficients (which make the inventory's volumes) are figures: a coefficient
// with thousandths is kept, one wider than a figure keeps or below zero refused naming its title.
TEST_P(TypedValuesJourney, ChoiceListSpeciesCoefficientsAreFiguresUnderFrenchTitles)
{
    RunningProgram& p = program();
    QAction* command = F_main->findChild<QAction*>("Gestiondesfentresdechoix1");
    ASSERT_TRUE(command);
    bool done = false;
    QTimer::singleShot(0, [&] {
        TMod_list* window = Mod_list;
        if (!window) return;
        // Unité de cadastre, Municipalité/MRC, Rang, Nom peuplement, Essences, Code de stock
        for (const int list : {201, 202, 203, 301, 302, 502}) {
            SCOPED_TRACE(list);
            ASSERT_TRUE(window->selectList(list));
            const Dataset* rows = window->editor().list();
            QAbstractItemModel* model = window->wwDBGrid1->model();
            ASSERT_GT(model->columnCount(), 1);
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString title = model->headerData(c, Qt::Horizontal).toString();
                // A title fails when empty, when equal to one of the list's field names, or when
                // it holds an underscore as column names do.
                EXPECT_FALSE(title.isEmpty() || rows->fieldNames().contains(title) || title.contains('_'))
                    << "a column titled by its name: " << title.toStdString();
            }
        }
        ASSERT_TRUE(window->selectList(302));
        QTableView* grid = window->wwDBGrid1;
        // The SAB row and the two coefficient columns are found by their shown text and titles
        // rather than fixed positions; if any is missing the check returns with done false.
        const int row = rowShowing(grid, 0, "SAB");
        int coefficient = -1, solid = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            if (title == QStringLiteral("Coefficient de défilement")) coefficient = c;
            if (title == QStringLiteral("Facteur solide/apparent")) solid = c;
        }
        if (row < 0 || coefficient < 0 || solid < 0) return;
        const QString nines(20, '9');
        struct Cell {
            int column;
            QString typed;
            QString refusal;  // after « title » : « typed »; empty when taken
        } cells[] = {
            {coefficient, "0,425", {}},
            {solid, "0.875", {}},
            {coefficient, nines, "a trop de chiffres : ce champ en garde au plus 9 avant les décimales."},
            {solid, nines, "a trop de chiffres : ce champ en garde au plus 9 avant les décimales."},
            {coefficient, "-3", "est négatif : ce champ n'accepte pas de nombre négatif."},
            {solid, "-3", "est négatif : ce champ n'accepte pas de nombre négatif."},
        };
        // "0,425" with a comma and "0.875" with a point are both taken; each refused value leaves
        // them in place, as the query after post checks.
        for (const Cell& c : cells) {
            SCOPED_TRACE(c.typed.toStdString());
            p.messages.shown.clear();
            RunningProgram::typeInCell(grid, row, c.column, c.typed);
            const QString title = grid->model()->headerData(c.column, Qt::Horizontal).toString();
            EXPECT_EQ(p.messages.shown, c.refusal.isEmpty() ? QStringList{}
                                                            : QStringList{QStringLiteral("« %1 » : « %2 » %3")
                                                                              .arg(title, c.typed, c.refusal)});
        }
        window->editor().list()->post();
        // Both values are read in one text, so a single comparison shows the pair as stored:
        // "0.425|0.875".
        EXPECT_EQ(p.value("SELECT Coef_def || '|' || Solide_app FROM Essence WHERE CODE_ESS = 'SAB'").toString(),
                  "0.425|0.875");
        EXPECT_EQ(p.value("SELECT COUNT(*) FROM Essence WHERE Coef_def > 1e9 OR Solide_app > 1e9 OR Coef_def < 0 OR "
                          "Solide_app < 0").toInt(),
                  0);
        p.messages.shown.clear();
        done = true;
        // The choice-list window is closed with reject once its checks are done.
        window->reject();
    });
    command->trigger();
    EXPECT_TRUE(done) << "the species list was shown with its coefficients";
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

TEST_P(TypedValuesJourney, InvoicingListTakesADecimalCommaAndRefusesAThirdDecimal)
{
    RunningProgram& p = program();
    QAction* command = F_main->findChild<QAction*>("Nouvellefacture1");
    ASSERT_TRUE(command);
    // The invoicing window is opened by its command; settle lets it show before F_facturation is
    // checked.
    command->trigger();
    settle();
    ASSERT_TRUE(F_facturation);
    // The agency "02" lists its one executed line.
    const int agency = rowShowing(F_facturation->wwDBGrid2, 0, "02");
    ASSERT_GE(agency, 0);
    RunningProgram::clickCell(F_facturation->wwDBGrid2, agency, 0);
    // The agency grid's mouse-up handler is called after the click; the Facture list is read only
    // after it.
    F_facturation->wwDBGrid2MouseUp();
    QTableView* list = F_facturation->Facture;
    ASSERT_GE(list->model()->rowCount(), 1);
    // The first listed line's prescription number keys every read below, to its Banque_f row in
    // state PE.
    const QString prescription = list->model()->index(0, 0).data().toString();
    // Each read follows the typing at once, with no Post: a value typed in this list is expected
    // stored as soon as the cell is left.
    auto stored = [&](const char* column) {
        return p.value(QStringLiteral("SELECT %1 FROM Banque_f WHERE NO_PRESC = :n AND ETAT = 'PE'").arg(column),
                       {{"n", prescription}})
            .toDouble();
    };
    struct Case {
        int column;
        const char* field;
        QString typed;
        double stored;
        bool refused;
    } cases[] = {
        {16, "TEX_RED_T", "12,5", 12.5, false},     // "Red T": not 125
        {15, "TEX_RED_E", "1 250,5", 1250.5, false},
        {16, "TEX_RED_T", "12,555", 12.5, true},    // a reduction is dollars: a third decimal is refused, not cut
        {14, "TAUX_TECH", "85.555", 85.555, false}, // a rate keeps its thousandths, as the dictionary gives them
        {14, "TAUX_TECH", "85,56", 85.56, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        p.messages.shown.clear();
        RunningProgram::typeInCell(F_facturation->Facture, 0, c.column, c.typed);
        EXPECT_DOUBLE_EQ(stored(c.field), c.stored);
        ASSERT_EQ(p.messages.shown.size(), c.refused ? 1 : 0) << p.messages.shown.join(" | ").toStdString();
        // A refusal here must name decimals in its message, so the clerk knows why the value was
        // not taken.
        if (c.refused) EXPECT_TRUE(p.messages.shown.first().contains("décimales")) << p.messages.shown.first();
    }
}

ON_BOTH_ENGINES(TypedValuesJourney);
