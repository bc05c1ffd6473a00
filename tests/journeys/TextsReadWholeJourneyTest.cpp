// Codes, envelopes and invoice numbers read whole in the running program at 1280 x 800: in the
// report's works grid (its cells, the Act. cell's editor beside its arrow, the list it opens), in
// the prescription's envelope boxes, and in its density box and list; the stand sheet's list
// boxes show their longest items, the owner's lot list its names and the lot its evaluation unit,
// and every date box of the sheets a whole date and its hint.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStyleOptionComboBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "LineBoxText.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DatasetValue.h"
#include "shell/SearchTree.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "platform/DateBox.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "map/MapWorkspace.h"
#include "shell/TF_main.h"
#include <qgslayertreeview.h>

namespace {

// Fixture with nothing of its own: the tests run against the program that ProgramTest provides,
// once for each engine the suite is instantiated with at the end.
class TextsReadWholeJourney : public ProgramTest {};

// The widest of texts in the widget's font, and the text it is.
QPair<int, QString> widest(const QWidget* widget, const QStringList& texts)
{
    // Starts at width 0 with an empty text and replaces it only on a strictly wider one, so an
    // empty list gives {0, ""} and on a tie the earlier text wins; with {"ab", "W"} it returns
    // whichever the font draws wider.
    QPair<int, QString> found{0, QString()};
    for (const QString& t : texts)
        if (widget->fontMetrics().horizontalAdvance(t) > found.first) found = {widget->fontMetrics().horizontalAdvance(t), t};
    return found;
}

QStringList column(const Dataset* rows, const char* field)
{
    QStringList values;
    // A field the dataset lacks gives a negative index, which stops the loop before its first row,
    // so the list comes back empty rather than failing.
    const int index = rows->fieldIndex(QLatin1String(field));
    for (int row = 0; index >= 0 && row < rows->recordCount(); ++row) values << DatasetValue::text(rows->valueAt(row, index));
    return values;
}

// What a grid cell has for its text: its width less the item's margins on both sides.
int cellRoom(const QTableView* grid, int col)
{
    // The focus-frame margin plus one pixel is taken off each side; with a 100 px column and a 2
    // px margin the text gets 100 - 2 * (2 + 1) = 94 px.
    return grid->columnWidth(col) - 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
}

// What a list box has for its text beside its arrow.
int boxRoom(const QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    // The style gives the edit field's rectangle beside the arrow for this box's editable state; 2
    // px more are kept back from its width.
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width() - 2;
}

// The items a user sees on opening the list (some lists are filled then).
QStringList itemsOf(QComboBox* box)
{
    // The list is opened and its events processed before the items are read, because some boxes
    // fill their items only when opened; it is closed again so the next check starts from a closed
    // box.
    box->showPopup();
    QApplication::processEvents();
    box->hidePopup();
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

} // namespace

// Finds a prescription with an invoiced works line, then checks its envelope and density boxes,
// the report's works grid in browse, and the Act. cell's editor and list in edit against the
// widest text each could hold.
TEST_P(TextsReadWholeJourney, CodesEnvelopesAndInvoiceNumbersFitTheirCellsBoxesAndLists)
{
    RunningProgram& p = program();
    // A report whose works line carries an invoice.
    const QString presc = p.value("SELECT MIN(NO_PRESC) FROM Banque_f WHERE NO_FACT IS NOT NULL").toString();
    ASSERT_FALSE(presc.isEmpty());
    const QVariantMap key{{"n", presc}};
    // The smallest report of that prescription that carries an invoice, so the works grid shows an
    // invoiced line.
    const QString rap = p.value("SELECT MIN(NO_RAP) FROM Banque_f WHERE NO_PRESC = :n AND NO_FACT IS NOT NULL", key).toString();
    const QString lot = p.value("SELECT ID_PROP FROM Inf_pres WHERE NO_PRESC = :n", key).toString();
    // The owner key is needed because opening a prescription goes through its owner and lot.
    const QString owner = p.value("SELECT NO_ACT FROM Inf_prop WHERE ID_PROP = :l", {{"l", lot}}).toString();
    ASSERT_TRUE(p.openPrescription(owner, lot, presc));
    ASSERT_EQ(p.shownSheet(), Info_pres);
    DatasetCatalogue* dm = DataModule1;
    // The envelope codes are those of Banque_t plus two literal codes, and they serve both the
    // boxes below and the grid's ENV_BUDGET column.
    const QStringList envelopes = column(dm->Banque_t, "ENV_BUDGET") + QStringList{"FONDS-REG", "PAMV-AR"};

    // The prescription's envelope boxes.
    for (const char* name : {"wwDBLookupCombo1", "wwDBLookupCombo5"}) {
        SCOPED_TRACE(name);
        auto* box = RunningProgram::control<QComboBox>(Info_pres, name);
        ASSERT_TRUE(box);
        const auto longest = widest(box, envelopes);
        // The longest text is streamed into the message so a failure names the text that was cut.
        EXPECT_LE(longest.first, boxRoom(box)) << longest.second.toStdString();
    }
    // The density box, closed, shows every item whole beside its arrow; so does its list.
    auto* density = RunningProgram::control<QComboBox>(Info_pres, "E_15");
    // The density box must be editable (it has a line edit), since its room is measured for the
    // editable state.
    ASSERT_TRUE(density && density->lineEdit());
    ASSERT_FALSE(density->currentText().isEmpty());
    const QStringList items = itemsOf(density);
    // A known item must be present, so the width check cannot pass on an empty or unloaded list.
    ASSERT_TRUE(items.contains(QStringLiteral("A - 81 % et plus")));
    const auto longestShown = widest(density, items);
    EXPECT_LE(longestShown.first, boxRoom(density)) << longestShown.second.toStdString();
    density->showPopup();
    QApplication::processEvents();
    // Measured in the popup view's font while it is open, since the view's viewport width is only
    // meaningful then.
    const auto longestItem = widest(density->view(), items);
    EXPECT_LE(longestItem.first, density->view()->viewport()->width() - 8) << longestItem.second.toStdString();
    density->hidePopup();

    // The report's works grid, in browse.
    p.click(p.node("C", presc));
    // The prescription node is clicked before the report node, whose key joins the prescription
    // and report numbers with a dash.
    p.click(p.node("R", presc + "-" + rap));
    // The later checks read Info_exec's controls, so the report sheet must be the one shown.
    ASSERT_EQ(p.shownSheet(), Info_exec);
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    ASSERT_TRUE(works);
    auto* model = qobject_cast<DatasetModel*>(works->model());
    ASSERT_TRUE(model);
    const QStringList codes = column(dm->wwTravaux, "CODE_ACT");
    ASSERT_FALSE(codes.isEmpty());
    // Each grid field is paired with every value it may show: action codes and work codes from
    // wwTravaux, the envelope list, and all invoice numbers in Banque_f.
    const struct {
        const char* field;
        QStringList values;
    } cells[] = {
        {"CODE_ACT", codes},
        {"CODE_TRAV", column(dm->wwTravaux, "CODE_TRAV")},
        {"ENV_BUDGET", envelopes},
        {"NO_FACT", column(dm->Banque_f, "NO_FACT")},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.field);
        const auto longest = widest(works, c.values);
        // columnOf maps the field name to the grid's column, so the check follows the column
        // wherever the grid places it.
        EXPECT_LE(longest.first, cellRoom(works, model->columnOf(QLatin1String(c.field)))) << longest.second.toStdString();
    }

    // In edit, the Act. cell's editor beside its arrow, then the list it opens (the line is
    // invoiced: its cells open for the administrator only).
    struct Administrator {
        // The flag is set on construction and cleared on destruction, so it is cleared even when
        // an ASSERT leaves the test early; it is always cleared to false, not restored to a
        // previous value.
        Administrator() { Global_v::Mode_administrateur = true; }
        ~Administrator() { Global_v::Mode_administrateur = false; }
    } administrator;
    // Edit on the navigator puts the report into edit; the cells of an invoiced line open only
    // while the administrator flag above is set.
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"), DbNavigator::Edit);
    ASSERT_TRUE(dm->Inf_rap->isEditing());
    // The cell is clicked and then edited explicitly, and events are processed so the editor
    // exists and holds the focus before it is looked up.
    RunningProgram::clickCell(works, 0, 0);
    works->edit(works->model()->index(0, 0));
    QApplication::processEvents();
    // The editor is found as the focus widget; the assertion message states what a missing combo
    // box means.
    auto* editor = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_TRUE(editor) << "the Act. cell opens a list";
    const auto longestCode = widest(editor, codes);
    EXPECT_LE(longestCode.first, boxRoom(editor)) << longestCode.second.toStdString();
    editor->showPopup();
    QApplication::processEvents();
    // The Act. list shows several columns, so its popup is a table view whose columns are checked
    // one by one.
    auto* list = qobject_cast<QTableView*>(editor->view());
    ASSERT_TRUE(list);
    auto* listModel = list->model();
    for (int col = 0; col < listModel->columnCount(); ++col) {
        // Hidden columns take no room, so their texts are not measured.
        if (list->isColumnHidden(col)) continue;
        QStringList values;
        for (int row = 0; row < listModel->rowCount(); ++row) values << listModel->index(row, col).data().toString();
        // The column header goes into the trace, so a failure names the column that was too
        // narrow.
        SCOPED_TRACE(listModel->headerData(col, Qt::Horizontal).toString().toStdString());
        const auto longest = widest(list, values);
        EXPECT_LE(longest.first, cellRoom(list, col)) << longest.second.toStdString();
    }
    editor->hidePopup();
    // Cancel leaves the report in browse without keeping the edit, before the administrator flag
    // is cleared at scope end.
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"), DbNavigator::Cancel);
}

TEST_P(TextsReadWholeJourney, TheStandsListBoxesShowTheirLongestItemWhole)
{
    RunningProgram& p = program();
    // Opens the first stand, by key order, of the lot named in the query.
    EditScenes::openStand(p, p.value("SELECT MIN(ID_PEUP) FROM Inf_peup WHERE ID_PROP = :l", {{"l", "DNPOEHIRYJ"}}).toString());
    ASSERT_EQ(p.shownSheet(), Info_peup);
    // Each box is paired with one item that must be among its items, so its list is known to be
    // loaded before the widest item is measured.
    const struct {
        const char* box;
        const char* longest;  // one of the demonstration's longest items
    } boxes[] = {
        {"E_4", "A - 81 % et plus"},
        {"E_5", "6 - moins de 4 m"},
        {"E_6", "120"},
        {"E_7", "CT - coupe totale"},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box);
        auto* box = RunningProgram::control<QComboBox>(Info_peup, b.box);
        ASSERT_TRUE(box);
        const QStringList items = itemsOf(box);
        // On a missing item all the box's items are printed, joined by bars.
        ASSERT_TRUE(items.contains(QString::fromUtf8(b.longest))) << items.join("|").toStdString();
        const auto longest = widest(box, items);
        EXPECT_LE(longest.first, boxRoom(box)) << longest.second.toStdString();
    }
}

TEST_P(TextsReadWholeJourney, TheLotsListBoxesShowTheirLongestItemWhole)
{
    RunningProgram& p = program();
    p.openOwner(QStringLiteral("0001"));
    ASSERT_EQ(p.shownSheet(), Info_prod);
    // The lot boxes sit on the "Gestion des lots" tab, which must be chosen before they are looked
    // up.
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Gestion des lots");
    const struct {
        const char* box;
        const char* longest;  // one of the demonstration's longest items
    } boxes[] = {
        {"E_62", "Villégiature"},
        {"E_64", "1:20000"},
        {"E_65", "21L14-200-0101"},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box);
        auto* box = RunningProgram::control<QComboBox>(Info_prod, b.box);
        ASSERT_TRUE(box);
        const QStringList items = itemsOf(box);
        ASSERT_TRUE(items.contains(QString::fromUtf8(b.longest))) << items.join("|").toStdString();
        const auto longest = widest(box, items);
        EXPECT_LE(longest.first, boxRoom(box)) << longest.second.toStdString();
    }
}

// The lot's rang box shows the longest rang name of the demonstration whole ("02 RAN…" was cut).
TEST_P(TextsReadWholeJourney, TheLotsRangIsReadWhole)
{
    RunningProgram& p = program();
    p.openOwner(QStringLiteral("0001"));
    ASSERT_EQ(p.shownSheet(), Info_prod);
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Gestion des lots");
    auto* rang = RunningProgram::control<QComboBox>(Info_prod, "E_32");
    ASSERT_TRUE(rang);
    QStringList names;
    QSqlQuery q(p.db());
    // Every distinct rang name in the database is measured, not only those the box holds at the
    // moment.
    ASSERT_TRUE(q.exec("SELECT DISTINCT NOM FROM Rang"));
    while (q.next()) names << q.value(0).toString();
    ASSERT_TRUE(names.contains("05 RANG DE L'ÉGLISE")) << names.join("|").toStdString();
    const auto longest = widest(rang, names);
    EXPECT_LE(longest.first, boxRoom(rang)) << longest.second.toStdString();
    // The box must also show a current rang for the shown lot.
    EXPECT_FALSE(rang->currentText().isEmpty());

    // The rang column of the owners' lot lists.
    auto* lots = RunningProgram::control<QTableView>(Info_prod, "wwDBGrid1");
    ASSERT_TRUE(lots);
    const int column = static_cast<DatasetModel*>(lots->model())->columnOf("RANG");
    // ::column reaches the namespace helper, because the local int column hides it; the dataset is
    // read at each call, so after each openOwner it gives that owner's lots.
    const auto longestOf = [&] { return widest(lots, ::column(DataModule1->wwInf_prop, "RANG")); };
    for (const QString& owner : {"0001", "0002", "0003", "0004"}) {
        p.openOwner(owner);
        // The four owners are opened in turn and each one's widest rang must fit the grid's RANG
        // column.
        EXPECT_LE(longestOf().first, cellRoom(lots, column)) << owner.toStdString() << " " << longestOf().second.toStdString();
    }
}

// The owner's lot list shows the demonstration's longest municipality and cadastre names whole,
// and the lot's "Unité éval." box its longest evaluation unit.
TEST_P(TextsReadWholeJourney, TheLotsNamesAndEvaluationUnitAreReadWhole)
{
    RunningProgram& p = program();
    p.openOwner(QStringLiteral("0001"));
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* lots = RunningProgram::control<QTableView>(Info_prod, "wwDBGrid1");
    ASSERT_TRUE(lots);
    auto* model = static_cast<DatasetModel*>(lots->model());
    // Uses EXPECT rather than ASSERT because gtest's ASSERT returns from the function and cannot
    // be used in a lambda that returns a list.
    const auto texts = [&p](const char* sql) {
        QStringList found;
        QSqlQuery q(p.db());
        EXPECT_TRUE(q.exec(QLatin1String(sql)));
        while (q.next()) found << q.value(0).toString();
        return found;
    };
    // For each grid field, one query lists the names of every lot and one finds the smallest owner
    // number holding a lot with a given name.
    const struct {
        const char* field;
        const char* names;    // those of the lots
        const char* ownerOf;  // the first owner of a lot of that name
    } columns[] = {
        {"Nom_munic", "SELECT DISTINCT m.NOM_MUNIC FROM Inf_prop l JOIN Municipa m ON m.CODE_MUNIC = l.MUNICIP",
         "SELECT MIN(l.NO_ACT) FROM Inf_prop l JOIN Municipa m ON m.CODE_MUNIC = l.MUNICIP WHERE m.NOM_MUNIC = :n"},
        {"Nom_cadas", "SELECT DISTINCT c.NOM_CADAS FROM Inf_prop l JOIN U_cadast c ON c.CODE_CADAS = l.UNITE_C",
         "SELECT MIN(l.NO_ACT) FROM Inf_prop l JOIN U_cadast c ON c.CODE_CADAS = l.UNITE_C WHERE c.NOM_CADAS = :n"},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.field);
        // The widest name is chosen in the grid's font among all lots, then its owner is looked
        // up.
        const QString name = widest(lots, texts(c.names)).second;
        const QString owner = p.value(QLatin1String(c.ownerOf), {{"n", name}}).toString();
        ASSERT_FALSE(owner.isEmpty()) << name.toStdString();
        // Owner 0001 and the owner of the widest name are opened in turn, so the grid holds that
        // name at least once.
        for (const QString& noAct : {QStringLiteral("0001"), owner}) {
            p.openOwner(noAct);
            ASSERT_EQ(p.shownSheet(), Info_prod);
            const auto longest = widest(lots, ::column(DataModule1->wwInf_prop, c.field));
            EXPECT_LE(longest.first, cellRoom(lots, model->columnOf(QLatin1String(c.field))))
                << noAct.toStdString() << " " << longest.second.toStdString();
        }
    }

    // The evaluation unit box and its labels sit on the lots tab, chosen only after the grid
    // checks.
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Gestion des lots");
    auto* unit = RunningProgram::control<QLineEdit>(Info_prod, "E_36");
    ASSERT_TRUE(unit);
    // The widest of all non-null evaluation units in the box's font; the assertion after it rules
    // out an empty database column.
    const QString longest = widest(unit, texts("SELECT DISTINCT U_EVAL FROM Inf_prop WHERE U_EVAL IS NOT NULL")).second;
    ASSERT_FALSE(longest.isEmpty());
    EXPECT_TRUE(TestSupport::showsWhole(unit, longest)) << longest.toStdString() << " in " << unit->width() << " px";
    for (const char* name : {"L_35", "L_36"}) {
        auto* label = RunningProgram::control<QLabel>(Info_prod, name);
        ASSERT_TRUE(label) << name;
        // Each label's text must fit inside its contents rectangle.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << name;
    }
}

// The owner's "Ville" box shows the demonstration's longest town whole, its neighbours keep theirs.
TEST_P(TextsReadWholeJourney, TheOwnersTownIsReadWhole)
{
    RunningProgram& p = program();
    p.openOwner(QStringLiteral("0001"));
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* town = RunningProgram::control<QLineEdit>(Info_prod, "E_4");
    ASSERT_TRUE(town);
    QStringList towns;
    QSqlQuery q(p.db());
    // Every municipality name is measured against the town box, and a known long name must be
    // among them.
    ASSERT_TRUE(q.exec("SELECT NOM_MUNIC FROM Municipa"));
    while (q.next()) towns << q.value(0).toString();
    ASSERT_TRUE(towns.contains("Saint-Aubin-des-Bois")) << towns.join("|").toStdString();
    const QString longest = widest(town, towns).second;
    EXPECT_TRUE(TestSupport::showsWhole(town, longest)) << longest.toStdString() << " in " << town->width() << " px";
    auto* postal = RunningProgram::control<QLineEdit>(Info_prod, "E_5");
    ASSERT_TRUE(postal);
    // The postal box must show a sample code whole beside the widened town box.
    EXPECT_TRUE(TestSupport::showsWhole(postal, "G0R 9A9")) << postal->width() << " px";
    for (const char* name : {"L_4", "L_5"}) {
        auto* label = RunningProgram::control<QLabel>(Info_prod, name);
        ASSERT_TRUE(label) << name;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << name;
        // Each label must end at or before the postal box begins, so the boxes do not overlap.
        EXPECT_LE(label->geometry().right(), postal->geometry().left()) << name;
    }
    // The town box must end strictly before the postal label starts.
    EXPECT_LT(town->geometry().right(), RunningProgram::control<QLabel>(Info_prod, "L_5")->geometry().left());
}

// With the owner sheet docked, the legend shows every layer's name whole, even when the user drags
// the splitter against it; the map keeps the rest.
TEST_P(TextsReadWholeJourney, TheLegendShowsItsLayerNamesWholeBesideADockedSheet)
{
    RunningProgram& p = program();
    p.openOwner(QStringLiteral("0001"));
    ASSERT_EQ(p.shownSheet(), Info_prod);
    // The legend panel is shown through its tool button if it is hidden, and events are processed
    // so its geometry is current.
    if (!F_main->legendArea()->isVisible()) RunningProgram::clickTool(F_main->B_show_panel_l);
    QApplication::processEvents();
    QgsLayerTreeView* legend = F_main->mapWorkspace()->legend();
    ASSERT_TRUE(legend && legend->isVisible());
    auto* splitter = F_main->findChild<QSplitter*>(QStringLiteral("Splitter_gauche"));
    ASSERT_TRUE(splitter);
    // For each top-level legend row with a name, the delegate's size hint must cover the name's
    // width, and the row's left edge plus that hint must fit in the viewport; empty rows are
    // skipped and at least four named layers must be seen.
    const auto namesWhole = [legend](const char* when) {
        QAbstractItemModel* model = legend->model();
        int layers = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString name = index.data().toString();
            if (name.isEmpty()) continue;
            ++layers;
            QStyleOptionViewItem option;
            option.initFrom(legend->viewport());
            option.font = legend->font();
            const int needed = legend->itemDelegate()->sizeHint(option, index).width();
            EXPECT_GE(needed, legend->fontMetrics().horizontalAdvance(name)) << name.toStdString();
            EXPECT_LE(legend->visualRect(index).left() + needed, legend->viewport()->width())
                << when << ": " << name.toStdString() << " in " << legend->viewport()->width() << " px";
        }
        EXPECT_GE(layers, 4) << when;
    };
    namesWhole("docked");
    // The handle between the legend and the map, dragged far to the left.
    const int mapPane = splitter->indexOf(F_main->Panel1->parentWidget());
    ASSERT_GT(mapPane, 0);
    QList<int> sizes = splitter->sizes();
    const int legendPane = splitter->indexOf(F_main->legendArea());
    // The map gains all but 40 px of the legend pane, keeping the total; with a 300 px legend and
    // a 700 px map the sizes become 40 and 960.
    sizes[mapPane] += sizes[legendPane] - 40;
    sizes[legendPane] = 40;
    splitter->setSizes(sizes);
    QApplication::processEvents();
    namesWhole("squeezed");
    // The map must keep at least 200 px after the splitter moves.
    EXPECT_GE(F_main->Panel1->width(), 200) << "the map keeps its room";
}

// Every date box of the owner, prescription and report sheets holds a whole date and its hint.
TEST_P(TextsReadWholeJourney, DateBoxesHoldAWholeDateAndTheirHint)
{
    RunningProgram& p = program();
    // The first prescription that has a report; its report, lot and owner follow from it so the
    // three sheets show related records.
    const QString presc = p.value("SELECT MIN(NO_PRESC) FROM Inf_rap").toString();
    ASSERT_FALSE(presc.isEmpty());
    const QVariantMap key{{"n", presc}};
    const QString rap = p.value("SELECT MIN(NO_RAP) FROM Inf_rap WHERE NO_PRESC = :n", key).toString();
    const QString lot = p.value("SELECT ID_PROP FROM Inf_pres WHERE NO_PRESC = :n", key).toString();
    const QString owner = p.value("SELECT NO_ACT FROM Inf_prop WHERE ID_PROP = :l", {{"l", lot}}).toString();
    p.openOwner(owner);
    ASSERT_EQ(p.shownSheet(), Info_prod);
    // Date boxes are gathered from each sheet while it is shown, and two known boxes are asserted
    // to exist so a sheet without them fails early.
    QList<DateBox*> boxes = Info_prod->findChildren<DateBox*>();
    ASSERT_TRUE(RunningProgram::control<DateBox>(Info_prod, "E_7")) << "the birth date";
    ASSERT_TRUE(p.openPrescription(owner, lot, presc));
    boxes += Info_pres->findChildren<DateBox*>();
    p.click(p.node("R", presc + "-" + rap));
    ASSERT_EQ(p.shownSheet(), Info_exec);
    ASSERT_TRUE(RunningProgram::control<DateBox>(Info_exec, "E_3")) << "the plantation's date";
    boxes += Info_exec->findChildren<DateBox*>();
    // At least 14 boxes across the three sheets, so a sheet whose boxes are not found cannot pass
    // unnoticed.
    ASSERT_GE(boxes.size(), 14);
    for (DateBox* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(box->placeholderText(), QStringLiteral("aaaa-mm-jj"));
        // Both the hint and a sample date must be shown whole in each box's width.
        for (const QString& text : {box->placeholderText(), QStringLiteral("2026-12-30")})
            EXPECT_TRUE(TestSupport::showsWhole(box, text)) << text.toStdString() << " in " << box->width() << " px";
    }
}

// The suite runs with the SQLite engine only, and engineName gives each instance its name.
INSTANTIATE_TEST_SUITE_P(Engines, TextsReadWholeJourney, testing::Values(Engine::Sqlite), engineName);
