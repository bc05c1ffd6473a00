// The transfer window over the provincial world: loading an invoice or a dispatch, the button
// states, the validation and transfer, the rejection list's lot correction, and the prints as PDF
// read back with pdftotext. The loading queries also on PostgreSQL.
#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QHeaderView>
#include <gtest/gtest.h>

#include "BillingWorld.h"
#include "PdfWords.h"
#include "StandInServers.h"
#include "TestSupport.h"
#include "TransferWorld.h"
#include "billing/TTrans_fact.h"
#include "billing/TransferPrints.h"
#include "documents/OwnTemplatePrint.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "reports/ReportTemplates.h"
#include "shell/MainSchema.h"

namespace {

struct Window {
    explicit Window(TransferWorld& w)
    {
        TTrans_fact::Settings s;
        s.db = w.main();
        s.context = w.context;
        s.dataRoot = root.path();
        s.sessionKey = "session-1";
        s.today = QDate(2023, 12, 1);
        window = std::make_unique<TTrans_fact>(s);
        window->showPrint = [this](const TransferPrints::Print&, bool designer) { prints << designer; };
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
    QList<bool> prints;
};

} // namespace

TEST(TransFactWindow, ButtonStatesFollowLoadingValidationAndCriteria)
{
    TransferWorld w;
    Window win(w);
    TTrans_fact& t = *win.window;
    EXPECT_EQ(t.L_annee->text(), "2023"); // the current year
    EXPECT_FALSE(t.SpeedButton4->isEnabled());
    EXPECT_FALSE(t.SpeedButton1->isEnabled());
    // Each grey command's tooltip says what it waits for; an enabled one has none.
    const auto hint = [](QPushButton* b) { return b->toolTip().toStdString(); };
    for (QPushButton* b : {t.SpeedButton4, t.SpeedButton1, t.SpeedButton15, t.SpeedButton16, t.SpeedButton17, t.SpeedButton18})
        EXPECT_EQ(hint(b), "Choisissez d'abord une facture (« Numéro de la facture à transférer ») ou un envoi (« Numéro "
                           "d'envoi de prescription à transférer »).");
    win.invoice();
    EXPECT_EQ(hint(t.SpeedButton4), "");
    for (const auto& [button, group] : {std::pair{t.SpeedButton1, "Administratif"}, {t.SpeedButton16, "Forestier"},
                                        {t.SpeedButton18, "Géomatique"}})
        EXPECT_EQ(hint(button), "Cliquez d'abord « Validation » du cadre " + std::string(group) +
                                    " : le transfert s'ouvre quand la validation ne trouve aucune erreur.");
    EXPECT_EQ(t.Label_no_fact->text(), TransferWorld::InvoiceNo);
    EXPECT_FALSE(Mode_envoi);
    EXPECT_EQ(t.wwDBGrid1->rowCount(), 1);
    EXPECT_TRUE(t.SpeedButton4->isEnabled());
    EXPECT_TRUE(t.SpeedButton15->isEnabled());
    EXPECT_TRUE(t.SpeedButton17->isEnabled());
    EXPECT_FALSE(t.SpeedButton1->isEnabled());
    t.wwDBLookupCombo1Enter();
    EXPECT_FALSE(t.SpeedButton4->isEnabled());
    win.invoice();

    Messages::Recorder recorder;
    t.SpeedButton4Click();
    EXPECT_EQ(t.Liste_rejet->rowCount(), 1); // only the empty last row
    EXPECT_TRUE(t.SpeedButton1->isEnabled());
    EXPECT_EQ(hint(t.SpeedButton1), "");
    t.CheckBox_eco->setChecked(false); // criteria never checked: no transfer
    EXPECT_FALSE(t.SpeedButton1->isEnabled());
    EXPECT_EQ(hint(t.SpeedButton1), "L'année du programme ou les critères ont changé depuis la validation : cliquez de "
                                    "nouveau « Validation » du cadre Administratif.");
    t.CheckBox_eco->setChecked(true);
    t.SpeedButton4Click();
    EXPECT_TRUE(t.SpeedButton1->isEnabled());
    t.L_annee->setText("2024");
    EXPECT_FALSE(t.SpeedButton1->isEnabled());
    t.L_annee->setText("2023");
    t.SpeedButton4Click();
    ASSERT_TRUE(t.SpeedButton1->isEnabled());

    // A refresh that finds errors takes the transfer back.
    w.onMain("UPDATE Banque_f SET CLASSE_T = NULL");
    t.SpeedButton8Click();
    EXPECT_EQ(t.Liste_rejet->rowCount(), 2);
    EXPECT_EQ(t.Liste_rejet->item(0, 0)->text(), "1");
    EXPECT_EQ(t.Liste_rejet->item(0, 2)->text(), "Classe de terrain vide");
    EXPECT_EQ(t.Liste_rejet->item(0, 3)->text(), "Tremblay, Jean");
    EXPECT_FALSE(t.SpeedButton1->isEnabled());
    EXPECT_EQ(hint(t.SpeedButton1), "La validation administrative a trouvé des erreurs (liste des rejets) : corrigez-les, "
                                    "puis cliquez de nouveau « Validation ».");

    w.onMain("UPDATE Banque_f SET CLASSE_T = '1'");
    t.SpeedButton8Click();
    ASSERT_TRUE(t.SpeedButton1->isEnabled());
    t.SpeedButton1Click();
    ASSERT_FALSE(recorder.shown.isEmpty());
    EXPECT_EQ(recorder.shown.last(), "Transfert terminé, vos fichiers sont dans " + QDir::toNativeSeparators(w.folder()));
}

// Focus that comes back to the invoice drop-down when its popup, a message box or a print preview
// closes is not the user entering it: the loaded invoice keeps its validation. The user's own
// click or key still disables it until the next invoice is chosen.
TEST(TransFactWindow, ValidationStaysOnWhenFocusComesBackToTheDropDown)
{
    TransferWorld w;
    Window win(w);
    TTrans_fact& t = *win.window;
    const struct {
        Qt::FocusReason reason;
        bool stays;
    } cases[] = {{Qt::PopupFocusReason, true}, {Qt::ActiveWindowFocusReason, true}, {Qt::OtherFocusReason, true},
                 {Qt::MouseFocusReason, false}, {Qt::TabFocusReason, false}, {Qt::ShortcutFocusReason, false}};
    for (const auto& c : cases) {
        win.invoice();
        ASSERT_TRUE(t.SpeedButton4->isEnabled());
        QFocusEvent in(QEvent::FocusIn, c.reason);
        QApplication::sendEvent(t.wwDBLookupCombo1, &in);
        EXPECT_EQ(t.SpeedButton4->isEnabled(), c.stays) << c.reason;
    }
}

// Whatever was enabled before, a new choice starts from the state table: a load that fails leaves
// no transfer and no validation on; a dispatch's validated transfer does not survive an invoice.
TEST(TransFactWindow, EveryLoadStartsFromTheStateTable)
{
    TransferWorld w;
    Window win(w);
    TTrans_fact& t = *win.window;
    Messages::Recorder recorder;
    win.dispatch(0);
    t.SpeedButton4Click();
    ASSERT_TRUE(t.SpeedButton1->isEnabled());
    win.invoice();
    for (QPushButton* off : {t.SpeedButton1, t.SpeedButton16, t.SpeedButton18}) EXPECT_FALSE(off->isEnabled());
    for (QPushButton* on : {t.SpeedButton4, t.SpeedButton15, t.SpeedButton17}) EXPECT_TRUE(on->isEnabled());
    t.SpeedButton4Click();
    ASSERT_TRUE(t.SpeedButton1->isEnabled());
    w.onMain("DROP TABLE Inf_rap");
    recorder.shown.clear();
    win.invoice();
    EXPECT_EQ(recorder.shown.size(), 1); // the database's error, told
    for (QPushButton* b : {t.SpeedButton1, t.SpeedButton4, t.SpeedButton15, t.SpeedButton16, t.SpeedButton17,
                           t.SpeedButton18})
        EXPECT_FALSE(b->isEnabled());
}

// "Transfert vers banque_f": asked first; No changes nothing. The agency box cancelled keeps "01";
// the list and the grid then show the new number, and a message says what was done.
TEST(TransFactWindow, HistoryReturnAsksThenShowsTheNewNumber)
{
    TransferWorld w;
    w.onMain("INSERT INTO Banque_h SELECT * FROM Banque_f; DELETE FROM Banque_f; UPDATE Banque_h SET ETAT = '23'; "
             "UPDATE agence SET NO_FACTURE = '41'");
    Window win(w);
    TTrans_fact& t = *win.window;
    QStringList boxes;
    t.askText = [&](const QString& title, const QString& prompt, QString& text) {
        boxes << title + "|" + prompt + "|" + text;
        return false; // cancelled
    };
    win.invoice();
    ASSERT_TRUE(t.selection().fromHistory);
    Messages::Recorder recorder;
    recorder.answers = {Messages::Answer::No, Messages::Answer::Yes};
    t.Button2Click();
    EXPECT_EQ(recorder.asked, QStringList{"Désirez-vous réellement transférer cette facture vers banque_f sous un "
                                          "nouveau no. de facture ?"});
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(queryValue(w.main(), "SELECT COUNT(*) FROM Banque_h").toInt(), 1);

    t.Button2Click();
    EXPECT_EQ(boxes, QStringList{"Entrer le numéro de l'agence pour le numéro de facture|Entrer|01"});
    EXPECT_EQ(queryValue(w.main(), "SELECT COUNT(*) FROM Banque_h").toInt(), 0);
    EXPECT_EQ(queryValue(w.main(), "SELECT NO_FACT FROM Banque_f").toString(), "2023070041");
    EXPECT_TRUE(t.wwDBLookupCombo1->currentText().startsWith("2023070041")) << t.wwDBLookupCombo1->currentText();
    EXPECT_EQ(t.Label_no_fact->text(), "2023070041");
    EXPECT_FALSE(t.selection().fromHistory);
    ASSERT_EQ(t.wwDBGrid1->rowCount(), 1);
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].contains(TransferWorld::InvoiceNo) && recorder.shown[0].contains("2023070041"))
        << recorder.shown[0];
    // Chosen again from the list, the invoice loads under its new number.
    t.ShowStuff();
    EXPECT_EQ(t.Label_no_fact->text(), "2023070041");
}

// Docked over the map of a 1280-pixel screen, the window shows its captions and the chosen invoice whole.
TEST(TransFactWindow, CaptionsAndTheChosenInvoiceAreNotClipped)
{
    TransferWorld w;
    Window win(w);
    TTrans_fact& t = *win.window;
    // Docked as the main window docks it: a child given the map panel's geometry.
    QWidget host;
    host.resize(1280, 760);
    t.setParent(&host);
    t.setGeometry(40, 60, 1230, 700);
    host.show();
    t.show();
    win.invoice();
    QApplication::processEvents();
    for (const QString& caption : {QString("Numéro de la facture à transférer"), QString("Numéro d'envoi de prescription à transférer")}) {
        QLabel* label = nullptr;
        for (QLabel* l : t.findChildren<QLabel*>())
            if (l->text() == caption) label = l;
        ASSERT_TRUE(label) << caption;
        EXPECT_GE(label->width(), label->sizeHint().width()) << caption;
    }
    // A button narrower than it asks cuts its caption ("Transfert vers banque_f").
    for (QPushButton* b : t.findChildren<QPushButton*>())
        if (b->isVisible()) EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    // The prints' captions have room on both sides, the longest too.
    for (QPushButton* b : t.findChildren<QPushButton*>())
        if (QStringList{"Transmission", "Réclamation", "Envoi presc.", "Transfert vers banque_f"}.contains(b->text()))
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 2 * b->fontMetrics().averageCharWidth() + 12)
                << b->text().toStdString();
    const QString shown = t.wwDBLookupCombo1->currentText();
    EXPECT_TRUE(shown.startsWith(TransferWorld::InvoiceNo));
    EXPECT_GE(t.wwDBLookupCombo1->width(), t.wwDBLookupCombo1->fontMetrics().horizontalAdvance(shown) + 20);
    t.setParent(nullptr);
}

// Docked at the size the map leaves on a 1280-pixel screen, the window shows its grids' texts whole:
// the rejection list's prescription number and message, and the lines grid's titles, which are
// French words rather than the query's field names.
TEST(TransFactWindow, RejectionsAndLinesReadWholeUnderFrenchTitles)
{
    TransferWorld w;
    w.onMain("UPDATE Banque_f SET CLASSE_T = NULL");
    Window win(w);
    TTrans_fact& t = *win.window;
    t.resize(1234, 740);
    t.show();
    win.invoice();
    Messages::Recorder recorder;
    QTest::mouseClick(t.SpeedButton4, Qt::LeftButton);
    ASSERT_EQ(t.Liste_rejet->rowCount(), 2);
    QApplication::processEvents();
    const QFontMetrics metrics = t.Liste_rejet->fontMetrics();
    for (int column : {1, 2}) {
        const QString text = t.Liste_rejet->item(0, column)->text();
        EXPECT_GE(t.Liste_rejet->columnWidth(column), metrics.horizontalAdvance(text) + 8) << text.toStdString();
    }
    EXPECT_EQ(t.Liste_rejet->item(0, 1)->text(), queryValue(w.main(), "SELECT NO_PRESC FROM Banque_f").toString());
    EXPECT_EQ(t.Liste_rejet->item(0, 1)->text().size(), 13);

    QStringList titles;
    for (int c = 0; c < t.wwDBGrid1->columnCount(); ++c) {
        const QString title = t.wwDBGrid1->horizontalHeaderItem(c)->text();
        titles << title;
        EXPECT_FALSE(title.contains('_')) << title.toStdString();
        EXPECT_GE(t.wwDBGrid1->columnWidth(c), t.wwDBGrid1->horizontalHeader()->fontMetrics().horizontalAdvance(title))
            << title.toStdString();
    }
    for (const char* raw : {"Objr", "Pno_parc", "Punite", "Stotal", "Eff_trait", "Classe_t"})
        EXPECT_FALSE(titles.contains(raw)) << raw;
    const QString expected[] = {"Propriétaire", "No.producteur", "No.presc.", "Strate", "Objectif", "Sous-total", "Total"};
    for (const QString& title : expected) EXPECT_TRUE(titles.contains(title)) << title.toStdString();
    EXPECT_EQ(titles.first(), "Propriétaire");
    EXPECT_EQ(t.wwDBGrid1->item(0, 0)->text(), "Tremblay, Jean");
}

// Before any validation, or after one that found nothing, the error list is empty: its print
// says so instead of printing a heading alone.
TEST(TransFactWindow, PrintingAnEmptyErrorListSaysSo)
{
    TransferWorld w;
    Window win(w);
    win.invoice();
    QPushButton* print = nullptr;
    for (QPushButton* b : win.window->findChildren<QPushButton*>())
        if (b->toolTip() == "Imprime la liste des erreurs") print = b;
    ASSERT_TRUE(print);
    Messages::Recorder said;
    print->click();
    EXPECT_EQ(said.shown, QStringList{"La liste des erreurs est vide : il n'y a rien à imprimer."});
}

TEST(TransFactWindow, InvoicesFromBanqueFOrHistoryAndEmptyOnes)
{
    TransferWorld w;
    {
        Window win(w);
        win.invoice();
        EXPECT_FALSE(win.window->selection().fromHistory);
        // The line's sub-total as its invoice prints it: 2.5 ha x 120.75 $/ha, a half, to the even cent.
        EXPECT_DOUBLE_EQ(win.window->selection().lines.value(0, "Stotal").toDouble(), 301.88);
    }
    // Archived by the year closing: read from Banque_h, any state.
    w.onMain("INSERT INTO Banque_h SELECT * FROM Banque_f; DELETE FROM Banque_f; UPDATE Banque_h SET ETAT = 'AR'");
    {
        Window win(w);
        win.invoice();
        EXPECT_TRUE(win.window->selection().fromHistory);
        EXPECT_EQ(win.window->wwDBGrid1->rowCount(), 1);
    }
    // No line anywhere: the question, No keeps the invoice, Yes deletes it.
    w.onMain("DELETE FROM Banque_h");
    for (const auto answer : {Messages::Answer::No, Messages::Answer::Yes}) {
        Window win(w);
        Messages::Recorder recorder;
        recorder.answers = {answer};
        win.invoice();
        EXPECT_EQ(recorder.asked, QStringList{"Facture vide, désirez-vous la détruire?"});
        EXPECT_EQ(queryValue(w.main(), "SELECT COUNT(*) FROM Facture").toInt(), answer == Messages::Answer::Yes ? 0 : 1);
        EXPECT_EQ(win.window->wwDBGrid1->rowCount(), 0);
    }
}

TEST(TransFactWindow, LinesTheJoinsDropAreToldAndNoDeletionIsOffered)
{
    TransferWorld w;
    w.onMain("DELETE FROM Inf_rap");
    Window win(w);
    Messages::Recorder recorder;
    win.invoice();
    EXPECT_TRUE(recorder.asked.isEmpty());
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].startsWith("1 ligne(s) de la facture " + TransferWorld::InvoiceNo)) << recorder.shown[0];
    EXPECT_EQ(queryValue(w.main(), "SELECT COUNT(*) FROM Facture").toInt(), 1);
    win.window->SpeedButton4Click();
    EXPECT_FALSE(win.window->SpeedButton1->isEnabled());
}

TEST(TransFactWindow, DispatchPerDestination)
{
    TransferWorld w;
    w.onMain("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, CLASSE_T, ENV_BUDGET) "
             "SELECT NO_PRESC, '2', '103', '1', ENV_BUDGET FROM Banque_t");
    Window win(w);
    win.invoice();
    const struct {
        int destination;
        int rows;
        bool administrative;
    } cases[] = {{0, 2, true}, {1, 1, false}, {2, 2, false}};
    for (const auto& c : cases) {
        win.dispatch(c.destination);
        EXPECT_TRUE(Mode_envoi);
        EXPECT_EQ(win.window->Label_no_fact->text(), TransferWorld::InvoiceNo); // the invoice label stays
        EXPECT_EQ(win.window->wwDBGrid1->rowCount(), c.rows) << c.destination;
        EXPECT_EQ(win.window->selection().administrative(), c.administrative);
        Messages::Recorder recorder;
        win.window->SpeedButton14Click(); // the dispatch list binds this dispatch's rows
        EXPECT_TRUE(recorder.shown.isEmpty());
        win.window->SpeedButton2Click(); // an invoice print on a dispatch: told
        ASSERT_EQ(recorder.shown.size(), 1);
        EXPECT_EQ(recorder.shown[0], "Choisissez d'abord une facture à imprimer.");
    }
    EXPECT_EQ(win.prints, QList<bool>({true, true, true}));
    // An administrative command on a dispatch loaded for another destination.
    Messages::Recorder recorder;
    win.window->SpeedButton4Click();
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].contains("autre destination"));
}

TEST(TransFactWindow, LotCorrectionWritesThePrescriptionItShowed)
{
    TransferWorld w;
    w.onMain("UPDATE Inf_pres SET PLOT1 = '1234567', PLOT2 = 'L''Heureux'");
    Window win(w);
    TTrans_fact& t = *win.window;
    win.invoice();
    t.SpeedButton4Click();
    ASSERT_GE(t.Liste_rejet->rowCount(), 2);
    EXPECT_EQ(t.Liste_rejet->item(0, 2)->text(), "Le lot L'Heureux est inexistant");
    t.Liste_rejet->setCurrentCell(0, 0);
    t.Liste_rejetSelectCell(0);
    t.Liste_rejetDblClick();
    EXPECT_EQ(t.EditLot[0]->text(), "1234567");
    EXPECT_EQ(t.EditLot[1]->text(), "L'Heureux");
    ASSERT_EQ(t.ListBox_lots->count(), 2);
    EXPECT_EQ(t.ListBox_lots->item(0)->text(), "1234567");
    EXPECT_EQ(t.ListBox_lots->item(1)->text(), "14        B");
    t.ListBox_lots->setCurrentRow(1);
    t.EditEnter(1);
    EXPECT_EQ(t.EditNew[1]->text(), "14        B");
    t.EditEnter(0);
    t.EditNew[0]->clear(); // an empty box keeps its lot
    t.SpeedButton7Click();
    EXPECT_EQ(queryValue(w.main(), "SELECT PLOT1 || '|' || PLOT2 FROM Inf_pres").toString(), "1234567|14        B");
    EXPECT_EQ(t.EditNew[1]->text(), "");
    t.SpeedButton8Click();
    EXPECT_EQ(t.Liste_rejet->rowCount(), 1);
}

TEST(TransFactWindow, PrintsAsPdfShowNumberOwnerAndTotal)
{
    TransferWorld w;
    // A line paid to the owner, with its reductions: 2.5 × (20.25 + 525.67) = 1 364.80, less
    // 1.25 + 0.5 = 1 363.05; money and areas print in the program's forms.
    w.onMain("UPDATE Banque_f SET CHEQUE_C = 'P', TEX_RED_E = 1.25, TEX_RED_T = 0.5, TAUX_TECH = 20.25, "
             "TAUX_EXEC = 525.67");
    // The invoice and the claim say who sends them, as the agency's letters do.
    w.onMain("DELETE FROM constant");
    w.onMain("INSERT INTO constant (NOM_CIE, ADRESSE, CODE_POSTE, TELEPHONE) VALUES ('Groupement forestier "
             "L''Érablière', '12, rue des Pins, Sainte-Marie', 'G6E 1A1', '418 555-0199')");
    const QStringList sender = {"Groupement forestier L'Érablière", "12, rue des Pins, Sainte-Marie", "G6E 1A1",
                                "418 555-0199"};
    QTemporaryDir root;
    ASSERT_GE(ReportTemplates::installDefaults(root.path()), 0);
    const TransferSelection invoice = w.invoice();
    const TransferSelection dispatch = w.dispatch();
    AdministrativeValidationResult errors;
    errors.rejections = {{1, w.noPresc(), "Classe de terrain vide", "Tremblay, Jean"}};
    struct Case {
        const char* what;
        std::function<TransferPrints::Print()> print;
        QStringList words;
    };
    const Case cases[] = {
        {"facture", [&] { return TransferPrints::invoice(w.main(), invoice, TransferPrints::Document::Transmission, root.path(), {}); },
         QStringList{"TRANSMISSION DE FACTURE", TransferWorld::InvoiceNo, "Tremblay, Jean", "2.50", "20.25 $", "525.67 $",
          "1 364.80 $", "Réductions", "1.75 $", "1 363.05 $", "Payé à", "Propriétaire"} +
             sender},
        {"reclamat", [&] { return TransferPrints::invoice(w.main(), invoice, TransferPrints::Document::Reclamation, root.path(), {}); },
         QStringList{"RÉCLAMATION", TransferWorld::InvoiceNo, "Tremblay, Jean", "1 364.80 $", "Réductions", "1.75 $",
          "1 363.05 $", "Propriétaire"} + sender},
        {"Envoi_presc", [&] { return TransferPrints::dispatch(dispatch, root.path(), {}); },
         {"ENVOI DE PRESCRIPTIONS", TransferWorld::DispatchNo, "Tremblay, Jean", w.noPresc()}},
        {"Liste des erreurs", [&] { return TransferPrints::errors(w.main(), "s1", errors.rejections, QDateTime::currentDateTime()); },
         {"Liste des erreurs", "Classe de terrain vide", "Tremblay, Jean", "Description de l'erreur"}},
    };
    for (const Case& c : cases) {
        const TransferPrints::Print p = c.print();
        OwnTemplatePrint print(p.templatePath, p.name, p.rows, p.extra, p.builtIn);
        ASSERT_TRUE(print.load()) << c.what;
        const QString pdf = root.filePath(QString(c.what) + ".pdf");
        ASSERT_TRUE(print.toPdf(pdf)) << c.what;
        QString text;
        ASSERT_TRUE(StandIn::run("pdftotext", {"-layout", pdf, "-"}, &text)) << text.toStdString();
        for (const QString& word : c.words) EXPECT_TRUE(text.contains(word)) << c.what << ": " << word << "\n" << text;
        if (c.words.contains(sender[0])) EXPECT_FALSE(text.contains("listes et rapports")) << c.what;
    }
    EXPECT_EQ(queryValue(w.main(), "SELECT COUNT(*) FROM Tmp_rap2").toInt(), 0); // the session's rows went

    // The rules under the heading and over the footer end where the table ends.
    for (const char* name : {"facture.rtm", "reclamat.rtm", "Envoi_presc.rtm"}) {
        QFile file(root.filePath(QString("RTM/") + name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(&file)) << name;
        auto cm = [](const QDomElement& e, const char* a) { return e.attribute(a).remove("cm").toDouble(); };
        double tableEnd = 0;
        const QDomNodeList labels = doc.elementsByTagName("report:label");
        for (int i = 0; i < labels.size(); ++i) {
            const QDomElement l = labels.at(i).toElement();
            if (l.firstChildElement("report:text-style").attribute("fo:background-color") == "#f0f0f0")
                tableEnd = qMax(tableEnd, cm(l, "svg:x") + cm(l, "svg:width"));
        }
        const QDomNodeList rules = doc.elementsByTagName("report:line");
        ASSERT_GT(rules.size(), 0) << name;
        for (int i = 0; i < rules.size(); ++i)
            EXPECT_NEAR(cm(rules.at(i).toElement(), "svg:x2"), tableEnd, 0.005) << name;
    }
}

// The invoice and the claim of a large line paid to the delivering agent, under an owner's long
// name: every figure, the payee and the name printed whole, no word over another or run into a
// caption.
TEST(TransFactWindow, InvoiceAndClaimPrintNoTextOverAnother)
{
    TransferWorld w;
    w.onMain("UPDATE Inf_prod SET NOM_PROD = 'Desrochers, Marie Geneviève Anne'");
    // 2.5 × (20.25 + 2 999 975.75) = 7 499 990.00, less 1 000 000.50 + 0.50.
    w.onMain("UPDATE Banque_f SET CHEQUE_C = 'A', TEX_RED_E = 1000000.50, TEX_RED_T = 0.5, TAUX_TECH = 20.25, "
             "TAUX_EXEC = 2999975.75, CODE_ACT = 'WWMW'");
    QTemporaryDir root;
    ASSERT_GE(ReportTemplates::installDefaults(root.path()), 0);
    const TransferSelection invoice = w.invoice();
    for (const auto document : {TransferPrints::Document::Transmission, TransferPrints::Document::Reclamation}) {
        const TransferPrints::Print p = TransferPrints::invoice(w.main(), invoice, document, root.path(), {});
        SCOPED_TRACE(p.name.toStdString());
        OwnTemplatePrint print(p.templatePath, p.name, p.rows, p.extra, p.builtIn);
        ASSERT_TRUE(print.load());
        const QString pdf = root.filePath(p.name + ".pdf");
        ASSERT_TRUE(print.toPdf(pdf));
        const auto pages = TestSupport::pdfWords(pdf);
        ASSERT_EQ(pages.size(), 1);
        const QStringList faults = TestSupport::printFaults(pages, TestSupport::templateCaptions(p.templatePath));
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        for (const QString& whole : {"Agent livreur", "7 499 990.00 $", "1 000 001.00 $", "6 499 989.00 $",
                                     "2 999 975.75 $", "WWMW", "Desrochers,", "Geneviève"})
            EXPECT_TRUE(TestSupport::printsWhole(pages[0], whole)) << whole.toStdString();
    }
}

TEST(TransFactWindow, LoadingQueriesOnPostgresql)
{
    TestSupport::PostgresDb pg;
    if (!pg.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    QString error;
    ASSERT_TRUE(MainSchema::ensure(pg.db(), &error)) << error;
    BillingWorld world(pg.db());
    world.agency("01", "AR", "07", 1);
    world.prescription("0104107230001");
    BillingWorld::Line line;
    line.noPresc = "0104107230001";
    line.etat = "PF";
    line.noFact = "0101070001";
    world.executed(line);
    execSql(pg.db(), "INSERT INTO Inf_rap (NO_PRESC, NO_RAP, EXECUTANT) VALUES ('0104107230001', '1', 'L''Heureux')");
    execSql(pg.db(), "INSERT INTO Facture (NUMERO, DATE) VALUES ('0101070001', '2023-11-02')");
    execSql(pg.db(), "UPDATE Inf_pres SET NO_ENVOI = '0101070002'");
    world.prescribed("0104107230001", "101", 2.0, 10, 20);
    const qlonglong id = queryValue(pg.db(), "SELECT ID FROM Facture").toLongLong();
    const TransferSelection invoice = TransferLoading::invoice(pg.db(), id);
    ASSERT_EQ(invoice.lines.size(), 1);
    EXPECT_EQ(invoice.lines.text(0, "Nom_prod"), "Tremblay, Jean");
    EXPECT_EQ(invoice.lines.text(0, "Executant"), "L'Heureux");
    EXPECT_DOUBLE_EQ(invoice.lines.value(0, "Total").toDouble(), 300.0);
    EXPECT_EQ(invoice.factureDate, QDate(2023, 11, 2));
    for (int d = 0; d < 3; ++d) {
        const TransferSelection s =
            TransferLoading::dispatch(pg.db(), "0101070002", TransferSelection::Destination(d));
        EXPECT_EQ(s.shown().size(), 1) << d;
    }
}
