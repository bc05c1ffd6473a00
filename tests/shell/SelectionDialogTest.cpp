// The lot multiple-selection dialog on both engines: the controls of each mode, the selection of
// properties for this run only, the choices handed back, the works in progress and the labels.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTemporaryDir>

#include "EngineFixture.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "reports/PageCatalogue.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportRun.h"
#include "reports/ReportTemplates.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/MultipleSelection.h"
#include "shell/TSelect_mult.h"
#include "shell/TenureAgency.h"

namespace {

// Each test runs once per database engine, against a main schema filled with two owners, four lots
// and the lookup rows that the selection, agency and envelope rules read.
class SelectionDialog : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the engine is not available the test is skipped, so the schema and rows below are
        // never written.
        if (IsSkipped()) return;
        Global_v::reset();
        // The selection rows in Sel_mult are kept per run under this key; the helper selected()
        // counts them by it, and one test switches it to RunB to start a second run.
        Global_v::Cle_session = RunA;
        QString error;
        ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error.toStdString();
        // CHEMIN_DBF holds the tenure that an agency row covers: tenure 2A1 leads to agency 01
        // under programme AR, and 4A1 leads to agency 01 under AI.
        exec("INSERT INTO agence (CODE, PROGRAMME, CHEMIN_DBF) VALUES ('01', 'AR', '2A1'), ('01', 'AI', '4A1')");
        exec("INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC) VALUES ('M1', 'Sainte-Luce')");
        exec("INSERT INTO U_cadast (CODE_CADAS, NOM_CADAS) VALUES ('C1', 'Canton Macpès')");
        exec("INSERT INTO Inf_prod (NO_ACT, NOM_PROD, ADRESSE, MUNICIP, CODE_POST) VALUES "
             "('0001', 'Lévesque, Denis', '12, rue du Quai', 'Rimouski', 'G5L 1A1'), "
             "('0002', 'D''Anjou, Jean', '3, rang Nord', 'Mont-Joli', 'G5H 2B2')");
        // LOT0000001 and LOT0000002 share owner 0001 and property 01, so only the first of them
        // can be chosen. LOT0000003 is property 02 of the same owner. No agency row covers tenure
        // 2B1 of LOT0000004.
        exec("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT, RANG, UNITE_C, MUNICIP, TENURE, REFERENCE) VALUES "
             "('LOT0000001', '0001', '01', '12', 'R3', 'C1', 'M1', '2A1', 'O'), "
             "('LOT0000002', '0001', '01', '13', 'R3', 'C1', 'M1', '2A1', 'N'), "
             "('LOT0000003', '0001', '02', '20', 'R4', 'C1', 'M1', '4A1', 'O'), "
             "('LOT0000004', '0002', '01', '5', 'R1', 'C1', 'M1', '2B1', 'O')");
        exec("INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, CODE_TRAV, TRAITEMENT, ACTIF) VALUES "
             "('57', 'EPC', 'EPC', 'Éclaircie précommerciale', 1)");
        // The ENV_BUDG rows are the envelopes that mode T offers, checked against envelopes() in
        // the works test.
        exec("INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION) VALUES ('ENV_BUDG', 'AR'), ('ENV_BUDG', 'AI-01'), "
             "('TENURE', '2A1')");
        // The catalogue's datasets live under owner and are built on this test's connection.
        // TearDown destroys them before the globals are reset.
        catalogue.createCatalogue(&owner, db());
    }
    void TearDown() override
    {
        catalogue.destroyCatalogue();
        Global_v::reset();
        EngineTest::TearDown();
    }
    void exec(const QString& sql, const QVariantMap& values = {}) { execSql(db(), sql, values); }
    QVariant value(const QString& sql) { return queryValue(db(), sql); }
    // The owner, then the lot, as clicks in the two grids make them current.
    bool add(MultipleSelection& s, const QString& noAct, const QString& idProp)
    {
        // The owner is located first because the lots grid follows the current owner: with owner
        // 0001 current it holds that owner's three lots. Locating the lot before the owner could
        // miss it. EXPECT rather than ASSERT lets the caller still see the result of
        // addCurrentLot.
        EXPECT_TRUE(catalogue.Select_inf_prod->locate("NO_ACT", noAct));
        EXPECT_TRUE(catalogue.Select_inf_prop->locate("ID_PROP", idProp));
        return s.addCurrentLot();
    }
    qlonglong selected(const QString& run)
    {
        // Read straight from the table, not through a dataset, so the rows of any run are counted
        // whatever the catalogue currently shows.
        return queryValue(db(), "SELECT COUNT(*) FROM Sel_mult WHERE CLE_SESSION = :k", {{"k", run}}).toLongLong();
    }

    // Two fixed, distinct session keys, so that each run's rows can be told apart.
    static inline const QString RunA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
    static inline const QString RunB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");
    QObject owner;
    DatasetCatalogue catalogue;
    Messages::Recorder messages;
};

TEST_P(SelectionDialog, ModesShowTheirControls)
{
    struct Case {
        const char* mode;
        QStringList shown;
    };
    // The order of this list is the order in which shown is built, so every expected list below
    // keeps the same order.
    const QStringList all = {"SpeedButton1", "SpeedButton4", "wwDBGrid2", "wwDBGrid3", "Label1", "BitBtn2",
                             "BitBtn3",      "BitBtn4",      "GroupBox1", "BitBtn1",   "wwDBGrid1", "Edit1"};
    const QVector<Case> cases = {
        {"F", {"BitBtn4", "BitBtn1", "wwDBGrid1", "Edit1"}},
        {"M", {"SpeedButton4", "wwDBGrid2", "wwDBGrid3", "Label1", "BitBtn3", "BitBtn1", "wwDBGrid1", "Edit1"}},
        {"E", {"SpeedButton1", "SpeedButton4", "wwDBGrid2", "wwDBGrid3", "Label1", "BitBtn1", "wwDBGrid1", "Edit1"}},
        {"P", {"wwDBGrid2", "wwDBGrid3", "Label1", "BitBtn2", "BitBtn1", "wwDBGrid1", "Edit1"}},
        {"R", {"wwDBGrid2", "wwDBGrid3", "Label1", "BitBtn2", "BitBtn1", "wwDBGrid1", "Edit1"}},
        {"S", {"wwDBGrid2", "wwDBGrid3", "Label1", "BitBtn2", "BitBtn1", "wwDBGrid1", "Edit1"}},
        {"T", {"wwDBGrid2", "wwDBGrid3", "Label1", "GroupBox1", "BitBtn1", "wwDBGrid1", "Edit1"}},
    };
    for (const Case& c : cases) {
        // A fresh dialog per mode keeps one mode's hidden controls from carrying into the next.
        TSelect_mult dialog(nullptr, &catalogue, db());
        dialog.prepare(c.mode);
        QStringList shown;
        for (const QString& name : all)
            if (!dialog.control(name)->isHidden()) shown << name;
        EXPECT_EQ(shown, c.shown) << c.mode;
        dialog.reject();
    }
    // The grids show and hand over; they never edit owners or lots past the record rules.
    TSelect_mult dialog(nullptr, &catalogue, db());
    dialog.prepare("E");
    EXPECT_EQ(dialog.windowTitle(), "Kaldo forestier - Sélection de propriétés forestières");
    EXPECT_EQ(dialog.size(), QSize(830, 648));
    for (const char* grid : {"wwDBGrid1", "wwDBGrid2", "wwDBGrid3"}) {
        auto* model = static_cast<QTableView*>(dialog.control(grid))->model();
        // Only the first cell of each grid is probed for the editable flag.
        EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable) << grid;
    }
    // The typed name filters the owners, case and accents ignored.
    static_cast<QLineEdit*>(dialog.control("Edit1"))->setText("LEVESQUE");
    EXPECT_EQ(catalogue.Select_inf_prod->recordCount(), 1);
    // The lots grid then holds only owner 0001's lots, LOT0000001 to LOT0000003.
    EXPECT_EQ(catalogue.Select_inf_prop->recordCount(), 3);
    dialog.reject();
}

TEST_P(SelectionDialog, PropertiesAreChosenOnceWithTheirTenureAgency)
{
    MultipleSelection s(catalogue, db());
    s.open("E");
    ASSERT_TRUE(add(s, "0001", "LOT0000001"));
    // The lot is refused because its property, 0001/01, is already chosen through LOT0000001, and
    // the refusal shows the message below.
    EXPECT_FALSE(add(s, "0001", "LOT0000002"));  // another lot of the same property
    EXPECT_EQ(messages.shown, QStringList{"Sélection existante "});
    ASSERT_TRUE(add(s, "0001", "LOT0000003"));
    ASSERT_TRUE(add(s, "0002", "LOT0000004"));   // tenure 2B1: no agency row holds it
    Dataset& sel = *catalogue.Sel_mult;
    // Three rows: the refused lot left no row behind.
    ASSERT_EQ(sel.recordCount(), 3);
    sel.first();
    EXPECT_EQ(sel.field("NOM_PROD").asString(), "Lévesque, Denis");
    EXPECT_EQ(sel.field("ID_PROP").asString(), "LOT0000001");
    EXPECT_EQ(sel.field("LOT").asString(), "12");
    // Tenure 2A1 of LOT0000001 matches the agency row ('01', 'AR', '2A1').
    EXPECT_EQ(sel.field("AGENCE").asString(), "01");
    sel.last();
    // The last row is LOT0000004, whose tenure 2B1 no agency row covered before the rows below
    // were inserted.
    EXPECT_EQ(sel.field("AGENCE").asString(), "");

    // Two agency rows with the same tenure: the later one in the table's order wins.
    exec("INSERT INTO agence (CODE, PROGRAMME, CHEMIN_DBF) VALUES ('03', 'AR', '2B1'), ('02', 'AR', '2B1')");
    EXPECT_EQ(TenureAgency::code(db(), "2B1"), "03");
    // A tenure that no agency row covers gives an empty code, not a failure.
    EXPECT_EQ(TenureAgency::code(db(), "9Z9"), "");
}

// A lot is chosen by a click in the lots grid. A double-click is one choice too: it adds the
// property once and says nothing; only a click on a property already chosen says so.
TEST_P(SelectionDialog, ADoubleClickOnALotAddsItsPropertyOnceWithoutAWord)
{
    TSelect_mult dialog(nullptr, &catalogue, db());
    dialog.prepare("E");
    // The dialog is shown so that visualRect and the mouse events work on real geometry.
    dialog.show();
    static_cast<QLineEdit*>(dialog.control("Edit1"))->setText("LEVESQUE");
    auto* lots = static_cast<QTableView*>(dialog.control("wwDBGrid2"));
    ASSERT_EQ(lots->model()->rowCount(), 3);  // 01/12, 01/13, 02/20
    // at gives the centre of the first cell of a row, which is where the click lands.
    const auto at = [lots](int row) { return lots->visualRect(lots->model()->index(row, 0)).center(); };
    // As the window system sends a double-click: press, release, double-click, release.
    const auto doubleClick = [lots](const QPoint& point) {
        QTest::mousePress(lots->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseRelease(lots->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QMouseEvent twice(QEvent::MouseButtonDblClick, point, lots->viewport()->mapToGlobal(point), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the double-click synchronously, so the count can be checked right
        // after.
        QApplication::sendEvent(lots->viewport(), &twice);
        QTest::mouseRelease(lots->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    };
    // Row 0 is LOT0000001, property 01. The press already chose it, and the double-click that
    // follows must neither add it again nor complain.
    doubleClick(at(0));
    EXPECT_EQ(selected(RunA), 1);
    EXPECT_EQ(messages.shown, QStringList());
    // Row 2 is LOT0000003, property 02, a different property, so the count goes from 1 to 2.
    doubleClick(at(2));
    EXPECT_EQ(selected(RunA), 2);
    EXPECT_EQ(messages.shown, QStringList());
    // A click on the other lot of property 01: it is there already.
    QTest::mouseClick(lots->viewport(), Qt::LeftButton, Qt::NoModifier, at(1));
    EXPECT_EQ(selected(RunA), 2);
    EXPECT_EQ(messages.shown, QStringList{"Sélection existante "});
    dialog.reject();
}

// The rang of a lot is read whole in the lots grid and in the selection grid.
TEST_P(SelectionDialog, TheRangsAreReadWhole)
{
    // A long rang with an apostrophe, doubled inside the SQL literal.
    exec("UPDATE Inf_prop SET RANG = '05 RANG DE L''ÉGLISE' WHERE ID_PROP = 'LOT0000003'");
    // Enough lots for the grid's scroll bar.
    for (int lot = 30; lot < 45; ++lot)
        exec("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT, RANG, UNITE_C, MUNICIP, TENURE) "
             "VALUES (:id, '0001', '03', :lot, 'R4', 'C1', 'M1', '2A1')",
             {{"id", QString("LOT00000%1").arg(lot)}, {"lot", QString("%1-P").arg(lot)}});
    TSelect_mult dialog(nullptr, &catalogue, db());
    dialog.prepare("E");
    dialog.show();
    static_cast<QLineEdit*>(dialog.control("Edit1"))->setText("LEVESQUE");
    auto* lots = static_cast<QTableView*>(dialog.control("wwDBGrid2"));
    auto* chosen = static_cast<QTableView*>(dialog.control("wwDBGrid3"));
    // Column 2 of the lots grid holds the rang, and row 2 is expected to be LOT0000003.
    ASSERT_EQ(lots->model()->index(2, 2).data().toString(), "05 RANG DE L'ÉGLISE");
    ASSERT_TRUE(lots->verticalScrollBar()->isVisible());
    QTest::mouseClick(lots->viewport(), Qt::LeftButton, Qt::NoModifier, lots->visualRect(lots->model()->index(2, 0)).center());
    // In the selection grid the rang is column 3.
    ASSERT_EQ(chosen->model()->index(0, 3).data().toString(), "05 RANG DE L'ÉGLISE");
    const auto room = [](const QTableView* grid, int column) {
        // The text room of a column is its width less the focus frame margin plus one pixel, on
        // each side. For example, a 150-pixel column with a margin of 2 leaves 150 - 2 × (2 + 1) =
        // 144 pixels.
        return grid->columnWidth(column) - 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    };
    EXPECT_LE(lots->fontMetrics().horizontalAdvance("05 RANG DE L'ÉGLISE"), room(lots, 2));
    EXPECT_LE(chosen->fontMetrics().horizontalAdvance("05 RANG DE L'ÉGLISE"), room(chosen, 3));
    // The widened rang pushes no other column past the grid's right edge, at the dialog's size.
    for (const QTableView* grid : {lots, chosen}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            SCOPED_TRACE(grid->model()->headerData(column, Qt::Horizontal).toString().toStdString());
            // columnViewportPosition is relative to the viewport, so with no horizontal scrolling
            // each column's right edge must stay within the viewport width.
            EXPECT_LE(grid->columnViewportPosition(column) + grid->columnWidth(column), grid->viewport()->width());
        }
    }
    dialog.reject();
}

TEST_P(SelectionDialog, EachRunKeepsItsOwnSelection)
{
    {
        MultipleSelection a(catalogue, db());
        // Moving programme AI's agency row to tenure 2B1 gives LOT0000004 an agency too.
        exec("UPDATE agence SET CHEMIN_DBF = '2B1' WHERE PROGRAMME = 'AI'");  // so both lots have an agency
        a.open("S");
        add(a, "0001", "LOT0000001");
        add(a, "0002", "LOT0000004");
        // Closing ends run A. Its rows stay in Sel_mult under RunA.
        a.close();
    }
    // Every run opened from here on tags its rows with RunB.
    Global_v::Cle_session = RunB;
    {
        MultipleSelection b(catalogue, db());
        b.open("S");
        add(b, "0001", "LOT0000003");
        b.close();
    }
    EXPECT_EQ(selected(RunA), 2);
    EXPECT_EQ(selected(RunB), 1);
    // B opening again empties only B's rows.
    MultipleSelection b(catalogue, db());
    b.open("E");
    EXPECT_EQ(selected(RunA), 2);
    EXPECT_EQ(selected(RunB), 0);

    // The registration page's owners list of run A: every lot of its properties, none of run B's.
    const auto rows = ReportTable::select(db(), PageCatalogue::ownersListStatement(), {{"Cle_session", RunA}});
    QStringList owners;
    for (int i = 0; i < rows->rowCount(); ++i) owners << rows->value(i, "NOM_PROD").toString();
    // Sorted, so the check does not depend on the statement's row order.
    owners.sort();
    EXPECT_EQ(owners, QStringList({"D'Anjou, Jean", "Lévesque, Denis", "Lévesque, Denis"}));
}

TEST_P(SelectionDialog, ChoicesAreHandedBackOnlyWhenMade)
{
    // A stale value from an earlier use. Preparing mode F must clear it.
    Global_v::Id_prop_rattache = "ANCIEN";
    TSelect_mult fermer(nullptr, &catalogue, db());
    fermer.prepare("F");
    EXPECT_EQ(Global_v::Id_prop_rattache, "");
    catalogue.Select_inf_prod->locate("NO_ACT", "0002");
    // Closing with an owner current hands back nothing: the owner number is only handed back by
    // BitBtn4, the button that mode F shows.
    fermer.reject();
    EXPECT_EQ(Global_v::No_act_transfert, "");

    TSelect_mult transfer(nullptr, &catalogue, db());
    transfer.prepare("F");
    catalogue.Select_inf_prod->locate("NO_ACT", "0002");
    transfer.BitBtn4Click();
    EXPECT_EQ(Global_v::No_act_transfert, "0002");
    EXPECT_EQ(transfer.result(), QDialog::Accepted);

    TSelect_mult attach(nullptr, &catalogue, db());
    attach.prepare("M");
    add(attach.selection(), "0001", "LOT0000003");
    // BitBtn3, shown in mode M, hands back the ID_PROP of the chosen lot.
    attach.BitBtn3Click();
    EXPECT_EQ(Global_v::Id_prop_rattache, "LOT0000003");

    // "Fermer" in mode P leaves the selection for the print command.
    TSelect_mult plan(nullptr, &catalogue, db());
    plan.prepare("P");
    add(plan.selection(), "0001", "LOT0000001");
    // In mode P the selection survives the close, under RunA.
    plan.reject();
    EXPECT_EQ(selected(RunA), 1);
}

TEST(WorksEnvelope, FollowsTheTenureAndTheAgencyRows)
{
    using Row = MultipleSelection::AgencyRow;
    struct Case {
        const char* tenure;
        const char* agency;
        QVector<Row> rows;
        const char* envelope;
    };
    // Each row gives the tenure, the dialog's agency code, the agency rows and the envelope
    // expected. For example, 4A1 with agency 01 listed under both AR and AI gives AI-01. When 01
    // is listed only under AR and AI belongs to 02, the same tenure gives AI alone.
    const QVector<Case> cases = {
        {"4A1", "01", {{"01", "AR"}, {"01", "AI"}}, "AI-01"},
        {"4A1", "01", {{"01", "AI"}}, "Prog.reg"},
        {"4A1", "01", {{"01", "AR"}, {"02", "AI"}}, "AI"},
        {"2A1", "01", {{"01", "AR"}, {"01", "AI"}}, "AR-01"},
        {"2A1", "", {{"01", "AR"}, {"01", "AI"}}, "AR"},
        {"", "01x", {{"02", "AR"}, {"01", "AR"}}, "AR-01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultipleSelection::worksEnvelope(c.tenure, c.agency, c.rows), c.envelope) << c.tenure << c.agency;
}

TEST_P(SelectionDialog, WorksInProgressAreRecordedPerLot)
{
    Dataset& suivie = *catalogue.wwSuivie_p;
    // Opened before the selection, so that the close at the end can be checked to leave it open.
    suivie.open();  // the owner sheet's visits, open before the dialog
    MultipleSelection s(catalogue, db());
    s.open("T");
    // The envelopes come from the ENV_BUDG rows of Liste_choix_dict.
    EXPECT_EQ(s.envelopes(), QStringList({"AI-01", "AR"}));
    // With no property chosen, choosing a work adds no row to Banque_r.
    EXPECT_FALSE(s.chooseWork("57"));  // no property chosen yet
    EXPECT_EQ(value("SELECT COUNT(*) FROM Banque_r").toInt(), 0);
    EXPECT_FALSE(s.accept("2.5"));     // no work chosen
    // The refusals above may have shown messages, so they are cleared before the message of the
    // addition is checked.
    messages.shown.clear();

    // Tenure 4A1 and agency 01, which is listed under both AR and AI, give envelope AI-01, as in
    // the first WorksEnvelope case.
    add(s, "0001", "LOT0000003");     // tenure 4A1, agency 01
    ASSERT_TRUE(s.chooseWork("57"));
    EXPECT_EQ(messages.shown, QStringList{"Activité ajoutée !!!!"});
    EXPECT_EQ(value("SELECT ENV_BUDGET FROM Banque_r WHERE ID_PROP = 'LOT0000003'").toString(), "AI-01");
    EXPECT_EQ(value("SELECT ETAT FROM Banque_r WHERE ID_PROP = 'LOT0000003'").toString(), "EX");
    // Starting surfaces for the sums checked below.
    exec("UPDATE Banque_r SET SUPERF_R = 1, SUPERF_F = 0");
    ASSERT_TRUE(s.chooseWork("57"));  // found again, not added
    EXPECT_EQ(value("SELECT COUNT(*) FROM Banque_r").toInt(), 1);
    // An area that is not a number is refused and adds nothing.
    EXPECT_FALSE(s.accept("deux"));
    EXPECT_TRUE(s.accept("2.5"));
    EXPECT_TRUE(s.accept("2.5"));
    // Both areas grow by each accepted 2.5. SUPERF_R goes 1 + 2.5 + 2.5 = 6, and SUPERF_F goes 0 +
    // 2.5 + 2.5 = 5.
    EXPECT_DOUBLE_EQ(value("SELECT SUPERF_R FROM Banque_r").toDouble(), 6);
    EXPECT_DOUBLE_EQ(value("SELECT SUPERF_F FROM Banque_r").toDouble(), 5);

    // "Épurer": nothing left to invoice, the row goes.
    exec("UPDATE Banque_r SET SUPERF_F = 0");
    // The dataset is refreshed so that it sees the direct SQL update before the purge reads it.
    catalogue.Banque_r->refresh();
    s.purge();
    EXPECT_EQ(messages.shown.last(), "Épuration terminée");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Banque_r").toInt(), 0);

    // Closing closes what the dialog opened, never the sheets' datasets.
    s.close();
    // The visits dataset was open before the dialog, so it stays open. Sel_mult also stays open,
    // while the three lookups that mode T opened are closed.
    EXPECT_TRUE(suivie.active());
    EXPECT_FALSE(catalogue.wwAgence->active());
    EXPECT_FALSE(catalogue.wwTravaux->active());
    EXPECT_FALSE(catalogue.Banque_r->active());
    EXPECT_TRUE(catalogue.Sel_mult->active());
}

TEST_P(SelectionDialog, SheetLookupTablesStayOpenAfterModeT)
{
    // Both lookups are opened beforehand, as a sheet would have them, so mode T's close must leave
    // them open.
    catalogue.wwTravaux->open();
    catalogue.wwAgence->open();
    TSelect_mult dialog(nullptr, &catalogue, db());
    dialog.prepare("T");
    dialog.reject();
    EXPECT_TRUE(catalogue.wwTravaux->active());
    EXPECT_TRUE(catalogue.wwAgence->active());
}

TEST_P(SelectionDialog, AddressAndFolderLabelsOfTheChosenLots)
{
    QTemporaryDir root;
    // The default templates are written into the temporary data root, and the call reports how
    // many.
    ASSERT_GT(ReportTemplates::installDefaults(root.path()), 0);
    MultipleSelection s(catalogue, db());
    s.open("E");
    add(s, "0001", "LOT0000001");
    add(s, "0002", "LOT0000004");
    // The lot lists are inserted after the lots are chosen. The statements read them only at print
    // time.
    exec("INSERT INTO List_lot (NO_ACT, NO_PROP, Liste_lot) VALUES ('0001', '01', '12, 13'), "
         "('0002', '01', '5')");
    struct Case {
        const char* templateName;
        QString sql;
        QStringList expected;
    };
    // The labels template prints names and addresses. The folders template prints the lot list,
    // "12, 13" for property 0001/01, and the municipality name found from code M1.
    const QVector<Case> cases = {
        {"Etiquet_1.rtm", MultipleSelection::labelsStatement(), {"Lévesque, Denis", "D'Anjou, Jean", "12, rue du Quai", "Rimouski"}},
        {"Etiquet_2.rtm", MultipleSelection::foldersStatement(), {"Lévesque, Denis", "D'Anjou, Jean", "12, 13", "Sainte-Luce"}},
    };
    for (const Case& c : cases) {
        ReportSettings settings;
        settings.db = db();
        settings.dataRoot = root.path();
        ReportRun run(settings);
        // Screens that show nothing, so the run only writes the PDF.
        struct NoScreens : ReportScreens {
            void design(const ReportRun&) override {}
            bool printDirect(const ReportRun&) override { return false; }
            void preview(const ReportRun&) override {}
        } screens;
        const QString pdf = root.filePath(QString(c.templateName) + ".pdf");
        ASSERT_EQ(run.runTemplate("", c.templateName, MultipleSelection::labelRows(c.sql), true, pdf, screens),
                  ReportRun::Outcome::PdfWritten)
            << messages.shown.join('\n').toStdString();
        QProcess p;
        // With "-layout" and "-", the text comes out on standard output with its layout kept, so
        // each expected piece can be searched for.
        p.start("pdftotext", {"-layout", pdf, "-"});
        p.waitForFinished(30000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& piece : c.expected)
            EXPECT_TRUE(text.contains(piece)) << c.templateName << ": " << piece << "\n" << text;
        QProcess info;
        info.start("pdfinfo", {pdf});
        info.waitForFinished(30000);
        // pdfinfo reports the page size, and both templates must print on letter paper.
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains("(letter)")) << c.templateName;
    }
}

// "Étiquettes" and "Dossiers" never print a blank page: with no lot chosen, or with chosen lots
// the labels find nothing for (no lot list for the folders), they say so and print nothing.
TEST_P(SelectionDialog, LabelsWithNothingToPrintSaySoInsteadOfABlankPage)
{
    TSelect_mult dialog(nullptr, &catalogue, db());
    dialog.prepare("E");
    QStringList printed;
    // Printing is replaced by a recorder of the template name, so the test sees what would print
    // without a printer.
    dialog.printLabels = [&](const QString& templateName, const QString&) { printed << templateName; };
    const QString noLot = "Aucun lot n'est choisi : il n'y a rien à imprimer. Choisissez d'abord les lots (un clic sur "
                          "un lot de la liste les ajoute à la sélection).";
    const QString noLabel = "Les lots choisis n'ont pas d'étiquette à imprimer : leur municipalité, leur unité "
                            "cadastrale ou leur liste de lots manque.";
    struct Case {
        const char* lot;          // chosen before the click, "" for none more
        bool labels;              // "Étiquettes", else "Dossiers"
        QString said;
        const char* printed;
    };
    // The cases share one dialog and run in order. The lot chosen in the third case is still
    // chosen in the fourth, where the labels print because the labels do not need the lot list
    // that the folders lack.
    const Case cases[] = {
        {"", true, noLot, nullptr},
        {"", false, noLot, nullptr},
        {"LOT0000001", false, noLabel, nullptr},  // no lot list yet
        {"", true, "", "Etiquet_1.rtm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lot) + (c.labels ? " labels" : " folders"));
        // *c.lot is false for the empty string, meaning no lot is added before the click.
        if (*c.lot) ASSERT_TRUE(add(dialog.selection(), "0001", c.lot));
        messages.shown.clear();
        printed.clear();
        c.labels ? dialog.SpeedButton1Click() : dialog.SpeedButton4Click();
        EXPECT_EQ(messages.shown, c.said.isEmpty() ? QStringList() : QStringList{c.said});
        EXPECT_EQ(printed, c.printed ? QStringList{c.printed} : QStringList());
    }
}

// Runs every fixture test above once on each engine.
ON_BOTH_ENGINES(SelectionDialog);

} // namespace
