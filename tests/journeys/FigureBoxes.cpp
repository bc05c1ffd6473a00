/*
 * Finds the boxes a user can type a figure into on a sheet, both linked line edits and the columns
 * of editable grids. For each box it records the dataset field, its caption, its figure rule, and
 * the table, key and key value that locate its stored row. under builds the list and resolves each
 * row through placeRow. type brings the box into view with reveal and types into it. stored then
 * reads the field back from the database by that key, and captionSaysFigure judges from a caption
 * whether a box expects a number.
 */
#include "FigureBoxes.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/FieldLink.h"
#include "shell/SchemaDefinition.h"

namespace FigureBoxes {

namespace {

// Shown as the sheet shows it: hidden only as a tab page behind another.
bool shownBySheet(const QWidget* w, const QWidget* sheet)
{
    // A hidden ancestor counts only when it is not a page of a QStackedWidget; tab pages behind
    // the current one are hidden but show when their tab is chosen.
    for (; w && w != sheet; w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget())) return false;
    // True only when the walk reached the sheet, so a widget outside the sheet is never counted.
    return w == sheet;
}

void placeRow(Box& b, int row)
{
    // The dataset's update table when it names one, otherwise the first table in the FROM clause
    // of its SQL.
    b.table = b.dataset->updateTable().isEmpty() ? DatasetSql::firstFromTable(b.dataset->sql()) : b.dataset->updateTable();
    const SchemaDefinition::Table* t = SchemaDefinition::table(b.table);
    // A table unknown to the schema leaves the number flag, key and key value at their defaults.
    if (!t) return;
    const SchemaDefinition::Column* c = t->column(b.field);
    b.numberColumn = c && (c->kind == SchemaDefinition::Kind::Real || c->kind == SchemaDefinition::Kind::Integer ||
                           c->kind == SchemaDefinition::Kind::SmallInt);
    b.key = t->key;
    const int k = b.dataset->fieldIndex(b.key);
    // Row -1 takes the current record (for line edits) and row 0 takes the grid's first row; an
    // absent key field or an empty or inactive dataset leaves keyValue unset.
    if (k >= 0 && b.dataset->active() && !b.dataset->isEmpty())
        b.keyValue = row < 0 ? b.dataset->value(b.key) : b.dataset->valueAt(row, k);
}

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

} // namespace

QString Box::name() const
{
    // For example a grid column reads "wwDBGrid1[2] FIELD « Caption »", and a line edit reads with
    // its own object name instead.
    return (box ? box->objectName() : grid->objectName() + '[' + QString::number(column) + ']') + ' ' + field + " « " +
           caption + " »";
}

QVector<Box> under(QWidget* sheet)
{
    QVector<Box> found;
    for (QLineEdit* line : sheet->findChildren<QLineEdit*>()) {
        FieldLink* link = FieldLink::linkOf(line);
        // Skipped when unlinked, bound to no dataset, disabled, read-only or not reachable as
        // shown.
        if (!link || !link->dataset() || !line->isEnabled() || line->isReadOnly() || !shownBySheet(line, sheet)) continue;
        Box b;
        b.box = line;
        b.dataset = link->dataset();
        b.field = link->fieldName();
        b.caption = link->caption().simplified();
        const int field = b.dataset->fieldIndex(b.field);
        if (field < 0 || b.dataset->isCalculatedField(field)) continue;
        b.rule = b.dataset->figureRule(field);
        // Only a KeyFilter that is a direct child of the line counts.
        b.keysFiltered = line->findChild<KeyFilter*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
        placeRow(b, -1);
        found << b;
    }
    for (QTableView* grid : sheet->findChildren<QTableView*>()) {
        auto* model = qobject_cast<DatasetModel*>(grid->model());
        // a grid is typed into on its first row: the journey gives it one
        if (!model || !model->dataset() || model->readOnly() || !shownBySheet(grid, sheet) || model->rowCount() == 0) continue;
        for (int column = 0; column < model->columnCount(); ++column) {
            const int field = model->fieldIndexOf(column);
            // Columns mapped to no field, calculated fields and hidden columns are left out.
            if (field < 0 || model->dataset()->isCalculatedField(field) || grid->isColumnHidden(column)) continue;
            Box b;
            b.grid = grid;
            b.column = column;
            b.dataset = model->dataset();
            b.field = model->dataset()->fieldNames().at(field);
            b.caption = model->headerData(column, Qt::Horizontal).toString().simplified();
            b.rule = b.dataset->figureRule(field);
            placeRow(b, 0);
            found << b;
        }
    }
    return found;
}

bool captionSaysFigure(const QString& caption)
{
    // A '%' anywhere is enough; otherwise the caption is split on spaces and colons, so
    // "Superficie (ha) :" yields "Superficie" and matches without regard to case.
    if (caption.contains('%')) return true;
    static const QStringList words = {"Nb", "Nbr", "Nombre", "Nombres", "Tiges", "Qté", "Qte", "Quantité", "Superficie",
                                      "Prisme", "Volume", "Vol.", "Surf.", "Hauteur", "Diamètre", "ti/ha", "Tiges/ha"};
    for (const QString& word : caption.split(QRegularExpression("[\\s:]+"), Qt::SkipEmptyParts))
        if (words.contains(word, Qt::CaseInsensitive)) return true;
    return false;
}

void reveal(QWidget* widget)
{
    // outermost first: an inner notebook's tab is clicked once its page shows
    QList<QPair<QTabWidget*, QWidget*>> chain;
    // Each ancestor that is a page of a tab widget's stack is prepended, giving the outermost tab
    // widget first.
    for (QWidget* w = widget; w && w->parentWidget(); w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) chain.prepend({tabs, w});
    for (const auto& [tabs, page] : chain)
        if (tabs->currentWidget() != page) RunningProgram::chooseTab(tabs, tabs->tabText(tabs->indexOf(page)));
}

void type(const Box& b, const QString& text)
{
    reveal(b.box ? static_cast<QWidget*>(b.box) : b.grid);
    if (b.box) {
        RunningProgram::retype(b.box, text);
        return;
    }
    // A grid cell needs a click and then a double-click to open its editor; when no line edit has
    // the focus afterwards, a failure is recorded and nothing is typed.
    RunningProgram::clickCell(b.grid, 0, b.column);
    const QModelIndex index = b.grid->model()->index(0, b.column);
    QTest::mouseDClick(b.grid->viewport(), Qt::LeftButton, Qt::NoModifier, b.grid->visualRect(index).center());
    settle();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor) {
        ADD_FAILURE() << "no line edit opened in " << b.name().toStdString();
        return;
    }
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    // Select-all and Delete clear the old text first; each character is then sent as text with no
    // key code, and Return commits the cell.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
}

QString stored(RunningProgram& p, const Box& b)
{
    // Reads the field of the row found by the box's key; a null value gives an empty string.
    const QVariant v = p.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :k").arg(b.field, b.table, b.key), {{"k", b.keyValue}});
    if (v.isNull()) return {};
    // Numbers come back with up to 15 significant digits, so 27.32 reads "27.32" and 4 reads "4".
    if (DatasetValue::isNumeric(v)) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace FigureBoxes
