// The operation-quote window over a data module with a quote database, and the quote document
// written to PDF and read back by an outside reader.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableView>
#include <QSqlQuery>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QCompleter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "BillingWorld.h"
#include "TestSupport.h"
#include "billing/OperationQuotes.h"
#include "billing/QuoteDatabase.h"
#include "billing/QuotePrinting.h"
#include "billing/TDDM_DevisOperation.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "platform/NameOrder.h"
#include "reports/ReportDataSource.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

namespace {

// Keeps what the window asked to print instead of showing it.
class RecordingPrint : public TemplatePrint {
public:
    // Recording and returning true lets the window act as if printing succeeded, without showing
    // anything.
    bool print(const Request& request) override
    {
        requests.push_back(request);
        return true;
    }
    QVector<Request> requests;
};

// Each test gets a new temporary data directory and a SQLite main database under MDB. The quote
// database is opened only by openQuoteDatabase, so a test that skips it sees the quote file
// missing.
class QuoteWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The main window and the quote window read Global_v, so values left by an earlier test
        // must not carry over.
        Global_v::reset();
        // The layouts, the standards and the JPG_PRES folder are all placed under this directory.
        Global_v::Path_geomatique = dir.path();
        Global_v::Cle_session = "session-a";
        QDir().mkpath(dir.filePath("MDB"));
        DataModule1 = new TDataModule1;
        const QSqlDatabase db = DbConnection::openSqlite(TDataModule1::Kaldo, dir.filePath("MDB/DataKaldo.mdb"), true);
        world = std::make_unique<BillingWorld>(db);
        DataModule1->createCatalogue(DataModule1, db);
        world->prescription("0101230000001", "01 Vallée-Verte", "2A1", "L'Heureux, Anne");
        world->prescription("0101230000002", "01 Vallée-Verte", "2A1", "L'Heureux, Anne");
        execSql(db, "UPDATE Inf_prop SET NO_ACT = '0001', LOT = CASE WHEN ID_PROP = 'P0001' THEN '12' ELSE '13' END");
        // The window uses the real current date, so prescriptions dated today stay within its date
        // window.
        execSql(db, "UPDATE Inf_pres SET DATE_PRESC = :d", {{"d", QDate::currentDate()}});
        line1 = world->prescribed("0101230000001", "101", 2.0, 1.0, 1.0);
        line2 = world->prescribed("0101230000002", "102", 3.0, 1.0, 1.0);
        execSql(db, "INSERT INTO Presc_inv (NO_PRESC, ESSENCE, VOL_HA, POURC_ENL) VALUES ('0101230000001', 'SAB', 80, 50)");
    }
    void openQuoteDatabase()
    {
        // Bd1_be.mdb is the file name the refusal message in the first test must cite.
        const QSqlDatabase fdm = DbConnection::openSqlite(TDataModule1::FDM, dir.filePath("MDB/Bd1_be.mdb"), true);
        ASSERT_TRUE(QuoteDatabase::ensure(fdm));
        // This access choice is row 0 of category 1, which categoryChosen(1, 0) appends as "Chemin
        // au nord; ".
        execSql(fdm, "INSERT INTO devis_acces (Type_Acces, Description_Acces) VALUES ('Nord', 'Chemin au nord')");
        // The file is completed by ensure before the data module sees it.
        DataModule1->attachFdm(fdm);
    }
    void TearDown() override
    {
        delete F_main;
        F_main = nullptr;
        DDM_DevisOperation = nullptr;
        world.reset();
        delete DataModule1;
        DataModule1 = nullptr;
    }
    // The main window is built once, at a fixed size and shown, so docking geometry can be
    // checked. The menu handler then sets DDM_DevisOperation, which stays null when opening is
    // refused.
    TDDM_DevisOperation* openWindow()
    {
        if (!F_main) {
            F_main = new TF_main;
            F_main->resize(1280, 800);
            F_main->show();
        }
        F_main->Devisdopration2Click();
        return DDM_DevisOperation;
    }
    // Whole rows are selected, then linesSelected is called directly so the window reacts as it
    // does to a user's selection.
    void choose(TDDM_DevisOperation* w, std::initializer_list<int> rows)
    {
        w->Grid->clearSelection();
        for (int row : rows)
            w->Grid->selectionModel()->select(w->Grid->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w->linesSelected();
    }
    QTemporaryDir dir;
    std::unique_ptr<BillingWorld> world;
    qlonglong line1 = 0, line2 = 0;
};

} // namespace

TEST_F(QuoteWindow, WithoutTheQuoteDatabaseNoWindowOpens)
{
    Messages::Recorder said;
    // Without the quote database, no window is created and exactly one message is shown.
    EXPECT_EQ(openWindow(), nullptr);
    ASSERT_EQ(said.shown.size(), 1);
    EXPECT_TRUE(said.shown[0].contains("Bd1_be.mdb")) << said.shown[0];
}

TEST_F(QuoteWindow, QuoteFollowsTheChosenLineAndPrintsThisSessionsRows)
{
    openQuoteDatabase();
    Messages::Recorder said;
    TDDM_DevisOperation* w = openWindow();
    ASSERT_NE(w, nullptr);
    // The window takes the map panel's place: same rectangle, expressed in the panel parent's
    // coordinates.
    EXPECT_EQ(QRect(w->mapTo(F_main->Panel1->parentWidget(), QPoint()), w->size()), F_main->Panel1->geometry())
        << "in the map's place";
    EXPECT_FALSE(w->Enregistrer->isEnabled());
    w->ownerChosen("L'Heureux, Anne");
    ASSERT_EQ(w->lines()->recordCount(), 2);
    auto printer = std::make_shared<RecordingPrint>();
    // The printer is swapped in before any print, so every request is recorded.
    w->setPrinter(printer);

    w->Grid->clearSelection();
    // Printing with nothing selected only shows the message.
    w->ImpressionClick();
    EXPECT_EQ(said.shown, QStringList{"Veuillez sélectionner un élément dans la liste"});
    EXPECT_TRUE(printer->requests.isEmpty());

    choose(w, {0});
    EXPECT_TRUE(w->Enregistrer->isEnabled());
    w->categoryChosen(1, 0);
    EXPECT_EQ(w->Texts[1]->text(), "Chemin au nord; ");
    // A remark typed, then the other line chosen: nothing typed is lost.
    w->Remarques->setPlainText("Attention au ruisseau");
    // The key is taken after the first choice because the grid's row order is not asserted.
    const qlonglong first = w->quote()->field("No_Ref_Presc").asInteger();
    choose(w, {1});
    // Going to the other line and back must show the same quote with the typed remark, so the edit
    // was posted on the switch and not dropped.
    choose(w, {0});
    EXPECT_EQ(w->quote()->field("No_Ref_Presc").asInteger(), first);
    EXPECT_EQ(w->Remarques->toPlainText(), "Attention au ruisseau");
    choose(w, {0, 1});
    EXPECT_FALSE(w->Enregistrer->isEnabled());

    const QSqlDatabase fdm = DataModule1->ADOConnection_FDM();
    // Another session's selection row that printing must not remove.
    execSql(fdm, "INSERT INTO tmp_sel (CLE_SESSION, idpresc) VALUES ('session-b', 42)");
    w->ImpressionClick();
    ASSERT_EQ(printer->requests.size(), 1);
    // The shipped layout prints one row per directive of each line, in the document's order.
    const auto rows = printer->requests[0].rows;
    // For example, 2 selected lines × 8 categories give 16 rows. Category 1 (access) is row 0 and
    // remarks are row 7.
    ASSERT_EQ(rows->rowCount(), 2 * 8);
    EXPECT_EQ(rows->value(0, "D_Acces").toString(), "Chemin au nord; ");
    EXPECT_EQ(rows->value(0, "CATEGORIE").toString(), "Accès aux travaux");
    EXPECT_EQ(rows->value(0, "DIRECTIVE").toString(), "Chemin au nord; ");
    EXPECT_EQ(rows->value(7, "CATEGORIE").toString(), "Remarques");
    EXPECT_EQ(rows->value(7, "DIRECTIVE").toString(), "Attention au ruisseau");
    EXPECT_DOUBLE_EQ(rows->value(0, "SE1").toDouble(), 40.0);
    // No layout file of the agency's own exists yet, so the built-in resource layout is used.
    EXPECT_EQ(printer->requests[0].builtIn, QuotePrinting::QuoteLayoutResource);
    EXPECT_EQ(queryValue(fdm, "SELECT COUNT(*) FROM tmp_sel").toInt(), 1); // only the other session's row stays
    EXPECT_TRUE(QDir(dir.filePath("JPG_PRES")).exists());

    // A layout of the agency's own that reads the directives as columns gets one row per line.
    QFile own(QuotePrinting::quoteLayoutPath(dir.path()));
    QDir().mkpath(QFileInfo(own).absolutePath());
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("<kexireport><report:content><report:field report:item-data-source=\"D_Acces\"/></report:content></kexireport>");
    own.close();
    w->ImpressionClick();
    ASSERT_EQ(printer->requests.size(), 2);
    EXPECT_EQ(printer->requests[1].rows->rowCount(), 2);
    EXPECT_EQ(printer->requests[1].rows->value(0, "D_Acces").toString(), "Chemin au nord; ");

    // A second command replaces the first window.
    TDDM_DevisOperation* second = openWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(F_main->findChildren<TDDM_DevisOperation*>().size(), 1);
}

// A remark typed, then the program closed from its main window: the remark is stored.
TEST_F(QuoteWindow, ARemarkTypedIsKeptWhenTheProgramCloses)
{
    openQuoteDatabase();
    Messages::Recorder said;
    TDDM_DevisOperation* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->ownerChosen("L'Heureux, Anne");
    choose(w, {0});
    w->Remarques->setFocus();
    // The text is typed through the widget with focus, as a user would type it, and is never
    // posted by the test itself.
    w->Remarques->insertPlainText("Attention au ruisseau");
    const qlonglong line = w->quote()->field("No_Ref_Presc").asInteger();
    // close returning true means the main window accepted closing after storing the pending
    // remark.
    EXPECT_TRUE(F_main->close());
    EXPECT_EQ(queryValue(DataModule1->ADOConnection_FDM(), "SELECT D_Remarques FROM Devis_Presc WHERE No_Ref_Presc = :l",
                         {{"l", line}})
                  .toString(),
              "Attention au ruisseau");
    // Storing on close must not raise any message.
    EXPECT_TRUE(said.shown.isEmpty()) << said.shown.join(" | ").toStdString();
}

// Two workstations change one quote: the refused Save names the quote by its works line and the
// texts by the captions of the window, never by the table and its columns.
TEST_F(QuoteWindow, AQuoteChangedOnAnotherWorkstationIsToldByItsLineAndCaptions)
{
    openQuoteDatabase();
    Messages::Recorder said;
    TDDM_DevisOperation* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->ownerChosen("L'Heureux, Anne");
    choose(w, {0});
    const qlonglong line = w->quote()->field("No_Ref_Presc").asInteger();
    ASSERT_TRUE(line == line1 || line == line2);
    w->Remarques->setFocus();
    w->Remarques->insertPlainText("Attention au ruisseau");
    w->Texts[1]->setFocus();
    w->Texts[1]->insert("Chemin au nord");
    // The row is changed behind the window after both texts are typed, so Save meets a stored
    // value different from the one it read.
    execSql(DataModule1->ADOConnection_FDM(),
            "UPDATE Devis_Presc SET D_Remarques = 'Pont à refaire', D_Acces = 'Chemin au sud' WHERE No_Ref_Presc = :l",
            {{"l", line}});
    // Earlier messages are cleared, so only what Save says is counted.
    said.shown.clear();
    w->EnregistrerClick();
    ASSERT_EQ(said.shown.size(), 1) << said.shown.join(" | ").toStdString();
    const QString told = said.shown.first();
    const QString quote = line == line1 ? "Le devis de la ligne de travaux 101 de la prescription 0101230000001"
                                        : "Le devis de la ligne de travaux 102 de la prescription 0101230000002";
    EXPECT_TRUE(told.startsWith(quote + " a été modifié entre-temps")) << told.toStdString();
    for (const char* value : {"Remarques : « Pont à refaire » (la vôtre : « Attention au ruisseau »)",
                              "Accès aux travaux : « Chemin au sud » (la vôtre : « Chemin au nord »)"})
        EXPECT_TRUE(told.contains(QString::fromUtf8(value))) << value << "\n" << told.toStdString();
    // The check is case-insensitive, so no spelling of the table or column names may appear.
    for (const char* raw : {"Devis_Presc", "D_REMARQUES", "D_ACCES", "l'enregistrement"})
        EXPECT_FALSE(told.contains(raw, Qt::CaseInsensitive)) << raw << "\n" << told.toStdString();
}

// The owner list reads in French order, as the database orders names for the selection dialog,
// and a piece of a name typed without its accents or case offers the owners who hold it.
TEST_F(QuoteWindow, OwnersInFrenchOrderFoundWithoutAccents)
{
    openQuoteDatabase();
    const QSqlDatabase db = DataModule1->ADOConnection_kaldo();
    // The NO_ACT values 0010 to 0015 keep the six added owners apart from those built in SetUp.
    int number = 10;
    for (const char* name : {"Bouchard, Luc", "Bélanger, Marie", "L'Italien, Paul", "Lévesque, Denis", "Élie, Roch", "Eve, Jean"})
        execSql(db, "INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES (:a, :n)",
                {{"a", QString("00%1").arg(number++)}, {"n", QString::fromUtf8(name)}});
    TDDM_DevisOperation* w = openWindow();
    ASSERT_NE(w, nullptr);
    QStringList listed, french;
    for (int i = 0; i < w->Owner->count(); ++i) listed << w->Owner->itemText(i);
    QSqlQuery q(db);
    // DISTINCT with the collation macro gives the order the combo must match exactly.
    q.exec("SELECT DISTINCT NOM_PROD FROM Inf_prod ORDER BY NOM_PROD " NAME_ORDER_COLLATE);
    while (q.next()) french << q.value(0).toString();
    EXPECT_EQ(listed, french);
    // For example, by plain code point 'é' (U+00E9) sorts after 'o', so Bélanger would follow
    // Bouchard; the French order puts it first.
    EXPECT_LT(listed.indexOf("Bélanger, Marie"), listed.indexOf("Bouchard, Luc"));

    ASSERT_TRUE(w->Owner->lineEdit() && w->Owner->completer()) << "the owner list takes no typing";
    // A key pressed and released in a widget, as the keyboard sends it.
    const auto press = [](QWidget* widget, int key, const QString& text = QString()) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &up);
    };
    // Typed into the list's box as a user types; the offered names, then the first one chosen.
    const auto type = [&](const QString& text) {
        QLineEdit* box = w->Owner->lineEdit();
        box->setFocus();
        box->clear();
        for (const QChar c : text) press(box, Qt::Key_unknown, QString(c));
        QApplication::processEvents();
        QStringList names;
        QAbstractItemModel* offered = w->Owner->completer()->completionModel();
        for (int row = 0; row < offered->rowCount(); ++row) names << offered->index(row, 0).data().toString();
        return names;
    };
    // Matching ignores accents and case and looks anywhere in the name. For example, "lev" finds
    // only Lévesque, and "ELIE" finds Élie but not Eve.
    EXPECT_EQ(type("lev"), QStringList{"Lévesque, Denis"});
    EXPECT_EQ(type("ELIE"), QStringList{"Élie, Roch"});
    EXPECT_EQ(type("heur"), QStringList{"L'Heureux, Anne"});
    QAbstractItemView* popup = w->Owner->completer()->popup();
    ASSERT_TRUE(popup->isVisible());
    // After "heur" the popup holds one name; Down selects it and Return chooses it.
    press(popup, Qt::Key_Down);
    press(popup, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(w->Owner->currentText(), "L'Heureux, Anne");
    ASSERT_TRUE(w->lines()->active());
    EXPECT_EQ(w->lines()->recordCount(), 2);  // the owner's lines, chosen once

    // Enter on a name typed in part: the one owner it designates is chosen; a part of several
    // names, or of none, is told, and the lines shown stay those of the owner chosen before.
    Messages::Recorder messages;
    const auto enter = [&](const QString& text) {
        type(text);
        // Return goes to the popup while it is shown, and to the line edit otherwise.
        QWidget* to = popup->isVisible() ? static_cast<QWidget*>(popup) : w->Owner->lineEdit();
        press(to, Qt::Key_Return);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    // "vesq" designates only Lévesque, so he is chosen without a message, and his empty line list
    // replaces the previous one.
    enter("vesq");
    EXPECT_EQ(w->Owner->currentText(), "Lévesque, Denis");
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(" | ").toStdString();
    ASSERT_TRUE(w->lines()->active());
    EXPECT_EQ(w->lines()->recordCount(), 0);  // no line prescribed to him
    enter("heur");
    EXPECT_EQ(w->lines()->recordCount(), 2);
    const struct {
        const char* typed;
        QString said;
    } refused[] = {
        {"l'", "« l' » se trouve dans le nom de 2 propriétaires : choisissez le vôtre dans la liste offerte (flèches, "
               "puis Entrée), ou tapez davantage de son nom."},
        {"Tremblay", "Aucun propriétaire n'a « Tremblay » dans son nom : aucun n'est choisi. Corrigez le nom tapé."},
        {"", "Tapez le nom du propriétaire, ou une partie de son nom, puis choisissez-le dans la liste offerte."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        messages.shown.clear();
        enter(c.typed);
        EXPECT_EQ(messages.shown, QStringList{c.said});
        EXPECT_EQ(w->lines()->recordCount(), 2);
    }
}

TEST_F(QuoteWindow, QuoteDocumentAndStandardsToPdf)
{
    openQuoteDatabase();
    TDDM_DevisOperation* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->ownerChosen("L'Heureux, Anne");
    choose(w, {0});
    w->categoryChosen(1, 0);
    // Save runs before both lines are chosen, so the stored access text reaches the document rows.
    w->EnregistrerClick();
    choose(w, {0, 1});
    auto printer = std::make_shared<RecordingPrint>();
    w->setPrinter(printer);
    w->ImpressionClick();
    ASSERT_EQ(printer->requests.size(), 1);

    TemplatePrint::Request request = printer->requests[0];
    // The recorded request keeps its layout and rows; only its output is redirected to a PDF file.
    request.output = TemplatePrint::Output::Pdf;
    request.pdfFile = dir.filePath("devis.pdf");
    Messages::Recorder said;
    ASSERT_TRUE(ReportEnginePrint().print(request)) << said.shown.join("|").toStdString();
    QProcess text;
    text.start("pdftotext", {"-layout", request.pdfFile, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"Devis d'opérations forestières", "L'Heureux, Anne", "Directives à suivre par catégorie:",
                                 "Chemin au nord", "0101230000001", "0101230000002"})
        EXPECT_TRUE(content.contains(QString::fromUtf8(expected))) << expected << "\n" << content.toStdString();
    // simplified joins the caption and the name across the layout's spacing.
    EXPECT_TRUE(content.simplified().contains("Localisation du chantier : L'Heureux, Anne")) << content.toStdString();

    // A long directive wraps within its column, whole lines of words, and the next category comes
    // under its last line.
    const QString longText = "Chemin au nord; barrière cadenassée à l'entrée du chemin, clé chez le propriétaire; ponceau "
                             "à vérifier après la fonte des neiges avant toute circulation de machinerie lourde sur le "
                             "chemin d'accès";
    // No WHERE clause, so every stored quote gets the long access text.
    execSql(QSqlDatabase::database(TDataModule1::FDM), "UPDATE Devis_Presc SET D_Acces = :t", {{"t", longText}});
    request.rows = OperationQuotes(DataModule1->ADOConnection_kaldo(), QSqlDatabase::database(TDataModule1::FDM))
                       .documentRows("session-a", {{line1, "0101230000001"}}, dir.path(), OperationQuotes::Shape::PerDirective);
    ASSERT_TRUE(ReportEnginePrint().print(request)) << said.shown.join("|").toStdString();
    text.start("pdftotext", {"-layout", request.pdfFile, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QStringList lines = QString::fromUtf8(text.readAllStandardOutput()).split('\n');
    // Every line from the access caption up to the skidding caption is collected with its leading
    // blanks cut, so the wrapped directive can be joined back together.
    int access = -1, skidding = -1;
    QStringList wrapped;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains("Accès aux travaux")) access = i;
        if (lines[i].contains("Débardage du bois")) skidding = i;
        if (access >= 0 && skidding < 0) wrapped << lines[i].mid(lines[i].indexOf(QRegularExpression("\\S"), 0)).simplified();
    }
    ASSERT_GE(access, 0) << lines.join('\n').toStdString();
    ASSERT_GT(skidding, access) << lines.join('\n').toStdString();
    EXPECT_LE(skidding - access, 4) << lines.join('\n').toStdString(); // two or three lines, not a word a line
    // pdftotext reads the "fi" ligature as one character.
    const QString joined = wrapped.join(' ').remove("Accès aux travaux").replace(QChar(0xFB01), "fi").simplified();
    EXPECT_TRUE(joined.contains(longText.simplified())) << joined.toStdString();

    // The standards: installed when the window opened; "Formulaire … inexistant" without it.
    TemplatePrint::Request standards;
    standards.templatePath = QuotePrinting::standardsPath(dir.path());
    // The standards page is printed from one row holding a single null value.
    standards.rows = std::make_shared<ReportTable>(QStringList{"ligne"}, QVector<QVector<QVariant>>{{QVariant()}});
    standards.output = TemplatePrint::Output::Pdf;
    standards.pdfFile = dir.filePath("normes.pdf");
    ASSERT_TRUE(ReportEnginePrint().print(standards));
    // Without -layout, the text flows, so each standard must read as one sentence after
    // simplified.
    text.start("pdftotext", {standards.pdfFile, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString standardsText = QString::fromUtf8(text.readAllStandardOutput()).replace(QChar(0xFB01), "fi").simplified();
    EXPECT_TRUE(standardsText.contains("Normes de façonnage"));
    // Every standard reads whole within the page, none cut at the right margin.
    for (const char* sentence : {"Les billes de sciage sont tronçonnées à 8 pi 6 po, 10 pi 6 po, 12 pi 6 po ou 16 pi 6 po, "
                                 "avec une surlongueur de 4 à 6 po.",
                                 "Diamètre minimal au fin bout : 4 po pour la pâte, 8 po pour le sciage résineux, 9 po pour "
                                 "le sciage feuillu.",
                                 "Le bois est empilé par essence et par produit, en bordure de chemin, sur des traverses, sans "
                                 "terre ni roches."})
        EXPECT_TRUE(standardsText.contains(QString::fromUtf8(sentence))) << sentence << "\n" << standardsText.toStdString();
    // Once the installed standards file is removed, printing fails and the last message names the
    // missing form.
    QFile::remove(standards.templatePath);
    EXPECT_FALSE(ReportEnginePrint().print(standards));
    EXPECT_TRUE(said.shown.last().startsWith("Formulaire ")) << said.shown.last();
    EXPECT_TRUE(said.shown.last().endsWith(" inexistant"));
}
