/*
 * Uses each widget of a sheet as a user would and names the uses that change stored data, as seen
 * from a second connection. walk() takes a snapshot of the listed tables, then calls use() on
 * every child widget of the sheet in two passes. After each use it closes any window that opened,
 * cancels an edit left open on a record navigator, and compares a fresh snapshot with the one
 * before. A timer closes popups and modal dialogs during the walk. sheetTables() returns one
 * snapshot through the same reading.
 */
#include "SheetWalk.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DatasetValue.h"
#include "platform/DateBox.h"
#include "sheets/DbNavigator.h"

namespace SheetWalk {

namespace {

// Tables each snapshot reads, in this order; a change to a table not listed here goes unseen.
const QStringList kTables = {"Inf_prod", "Inf_prop", "Mem_prop", "Inf_appel", "Suivie_p", "Action",
                             "Inf_peup", "Inf_inv",  "Mem_peup", "Banque_t",  "Inf_pres", "Pres_mem",
                             "Presc_inv", "Demande", "Inf_rap",  "Rap_mem",   "Banque_f"};

void settle()
{
    // Three rounds, so events posted while earlier ones are handled also run before the walk goes
    // on.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Another workstation's connection, open for the walk.
class Elsewhere {
public:
    // The clone uses a fixed connection name, so each Elsewhere holds that name while it lives;
    // walk() and sheetTables() each make their own and drop it on return.
    explicit Elsewhere(const QSqlDatabase& db)
    {
        db_ = QSqlDatabase::cloneDatabase(db, name());
        db_.open();
    }
    ~Elsewhere()
    {
        // db_ is emptied before removeDatabase, because Qt warns when a QSqlDatabase still refers
        // to the connection being removed.
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name());
    }
    // Gives one line per row, as "Table: v1|v2|…", with rows sorted within each table and tables
    // in kTables order; a table that fails to read gives one "<unread>" line. Two snapshots are
    // equal only when every table holds the same rows, whatever order the database returns them
    // in.
    QString tables()
    {
        // The program waits for its user meanwhile, as a person leaves it.
        QEventLoop idle;
        // Runs the event loop for 20 ms, so timers and deferred work of the program run before the
        // tables are read.
        QTimer::singleShot(20, &idle, &QEventLoop::quit);
        idle.exec();
        QStringList all;
        for (const QString& table : kTables) {
            QSqlQuery q(db_);
            if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table))) {
                all << table + QStringLiteral(": <unread>");
                continue;
            }
            QStringList rows;
            const int columns = q.record().count();  // read once: a record is built on each call
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < columns; ++i) row << DatasetValue::text(q.value(i));
                rows << table + QStringLiteral(": ") + row.join(QLatin1Char('|'));
            }
            // Sorting makes the snapshot independent of the order in which rows come back.
            std::sort(rows.begin(), rows.end());
            all += rows;
        }
        return all.join(QLatin1Char('\n'));
    }

private:
    static QString name() { return QStringLiteral("poste_qui_lit"); }
    QSqlDatabase db_;
};

// A window the walk opened (a question's own window, a list of lots to choose) is closed, as a
// user would decline it.
void closeWindows()
{
    // Closes at most five windows in turn. Each close is followed by settle(), since closing one
    // window may make another active. The loop stops when neither a popup nor a modal dialog is
    // active.
    for (int i = 0; i < 5; ++i) {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
        else break;
        settle();
    }
}

// Strict ancestry: w itself does not count, and a null w gives false.
bool within(QWidget* w, const QWidget* ancestor)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (p == ancestor) return true;
    return false;
}

template <class T>
bool insideA(QWidget* w, QWidget* stop)
{
    // Only the widgets strictly between w and stop are checked; stop itself is not.
    for (QWidget* p = w->parentWidget(); p && p != stop; p = p->parentWidget())
        if (qobject_cast<T*>(p)) return true;
    return false;
}

// The tab pages above w brought forward, as a user clicks their tabs.
void reveal(QWidget* w, QWidget* sheet)
{
    QList<QWidget*> chain;
    // The chain runs from the outermost widget under the sheet down to w, so outer tabs are
    // switched before the inner ones they contain.
    for (QWidget* p = w; p && p != sheet; p = p->parentWidget()) chain.prepend(p);
    for (QWidget* p : chain)
        if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
                // A tab page's parent is the QStackedWidget inside its QTabWidget; only a page not
                // already current is switched.
                if (tabs->currentWidget() != p) {
                    tabs->setCurrentWidget(p);
                    settle();
                }
            }
}

// An unnamed widget is named by its class name instead.
QString nameOf(QWidget* w) { return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(); }

// Each cell of the grid's first row typed in, when its editor opens.
bool typeInGrid(QTableView* grid)
{
    // An empty grid counts as not used, and use() then skips it.
    if (grid->model()->rowCount() == 0) return false;
    bool typed = false;
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        const QModelIndex index = grid->model()->index(0, column);
        // Hidden columns are skipped.
        if (grid->isColumnHidden(column)) continue;
        grid->scrollTo(index);
        grid->setFocus();
        // The click selects the cell and the double click opens its editor.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        settle();
        QWidget* editor = QApplication::focusWidget();
        // A column whose editor did not take focus inside the grid is skipped.
        if (!editor || editor == grid || !within(editor, grid)) continue;
        typed = true;
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Moves to the next entry, wrapping: with 3 entries and entry 2 current, entry 0 is
            // chosen.
            if (combo->count() > 1) combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
            else if (combo->isEditable()) combo->setEditText(QStringLiteral("1"));
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // A value the column takes: a date in a date column.
            auto* model = qobject_cast<DatasetModel*>(grid->model());
            // The model is a DatasetModel, which use() checks before calling. A column with no
            // field, where fieldIndexOf gives -1, is typed as text.
            const int field = model->fieldIndexOf(column);
            const QVariant::Type type = field >= 0 ? model->dataset()->fieldType(field) : QVariant::String;
            line->selectAll();
            QTest::keyClicks(line, type == QVariant::Date || type == QVariant::DateTime ? QStringLiteral("2026-12-13")
                                                                                         : QStringLiteral("1"));
        }
        // Return commits the cell, and closeWindows() declines any question the commit raised.
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        closeWindows();
    }
    // The row left, as a click on the next one does.
    QTest::keyClick(grid, Qt::Key_Down);
    settle();
    return typed;
}

// Uses w as a user would; answers what was used ("" when w is none of the kinds walked, or hidden
// or unavailable).
QString use(QWidget* w, const Walk& walk)
{
    QWidget* sheet = walk.sheet;
    // Widgets are left out by object name.
    if (walk.leftOut.contains(w->objectName())) return {};
    // The record navigators and their buttons are skipped; walk() uses them only to cancel edits.
    for (DbNavigator* record : walk.records)
        if (w == record || within(w, record)) return {};
    // Parts of a compound widget are used through it.
    if (insideA<QAbstractItemView>(w, sheet) || insideA<QComboBox>(w, sheet) || insideA<DbNavigator>(w, sheet))
        return {};
    const bool kind = qobject_cast<DbNavigator*>(w) || qobject_cast<QTableView*>(w) || qobject_cast<QComboBox*>(w) ||
                      qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QCheckBox*>(w) ||
                      qobject_cast<QRadioButton*>(w) || qobject_cast<QToolButton*>(w);
    if (!kind) return {};
    // Tabs are revealed before the visibility check, because a widget on a page behind another tab
    // is not visible.
    reveal(w, sheet);
    if (!w->isVisible() || !w->isEnabled()) return {};

    if (auto* navigator = qobject_cast<DbNavigator*>(w)) {
        // Insert then Post stores a new row with nothing typed in it.
        QTest::mouseClick(navigator->button(DbNavigator::Insert), Qt::LeftButton);
        settle();
        QTest::mouseClick(navigator->button(DbNavigator::Post), Qt::LeftButton);
        settle();
        return QStringLiteral("grid navigator ") + nameOf(w);
    }
    if (auto* grid = qobject_cast<QTableView*>(w)) {
        if (!qobject_cast<DatasetModel*>(grid->model()) || !typeInGrid(grid)) return {};
        return QStringLiteral("grid ") + nameOf(w);
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->setFocus();
        if (combo->count() > 1) {
            combo->showPopup();
            settle();
            // The next entry, wrapping: with 4 entries and entry 3 current, entry 0 is chosen.
            const int other = combo->currentIndex() + 1 < combo->count() ? combo->currentIndex() + 1 : 0;
            combo->view()->setCurrentIndex(combo->model()->index(other, combo->modelColumn(), combo->rootModelIndex()));
            QTest::keyClick(combo->view(), Qt::Key_Return);
        } else if (combo->isEditable()) {
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), QStringLiteral("1"));
            // Tab leaves the box so that the typed text is committed.
            QTest::keyClick(combo, Qt::Key_Tab);
        } else {
            return {};
        }
        settle();
        return QStringLiteral("list ") + nameOf(w);
    }
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        if (line->isReadOnly()) return {};
        // A date box gets a date and any other box gets "7".
        RunningProgram::retype(line, qobject_cast<DateBox*>(line) ? QStringLiteral("2026-12-13") : QStringLiteral("7"));
        return QStringLiteral("box ") + nameOf(w);
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        if (text->isReadOnly()) return {};
        text->setFocus();
        settle();
        QTest::keyClicks(text, QStringLiteral("x"));
        sheet->setFocus();  // leaving the text saves it where the sheet does so
        settle();
        return QStringLiteral("text ") + nameOf(w);
    }
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        // Clicking a radio button that is already checked changes nothing, so it counts as not
        // used.
        if (radio->isChecked()) return {};
        QTest::mouseClick(radio, Qt::LeftButton);
        return QStringLiteral("radio button ") + radio->text() + QStringLiteral(" of ") + nameOf(w->parentWidget());
    }
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        QTest::mouseClick(box, Qt::LeftButton);
        return QStringLiteral("check box ") + nameOf(w);
    }
    if (auto* button = qobject_cast<QToolButton*>(w)) {
        // Unnamed tool buttons are skipped.
        if (button->objectName().isEmpty()) return {};
        QTest::mouseClick(button, Qt::LeftButton);
        return QStringLiteral("button ") + nameOf(w);
    }
    return {};
}

} // namespace

QString sheetTables(RunningProgram& p)
{
    // One snapshot, read through a fresh second connection.
    Elsewhere other(p.db());
    return other.tables();
}

Result walk(RunningProgram& p, const Walk& sheetWalk)
{
    Elsewhere other(p.db());
    // This window is made active again around each use, since closed dialogs leave it inactive.
    QWidget* active = QApplication::activeWindow();
    // Windows a button opens are closed as soon as they show.
    QTimer closer;
    // The timer fires inside the event loops that clicks and settle() run, so a window opened by a
    // button is declined within about 50 ms.
    QObject::connect(&closer, &QTimer::timeout, [] { closeWindows(); });
    closer.start(50);
    QString before = other.tables();
    Result result;
    // Twice: a panel a button shows (a calculation box, the description) is walked the second time.
    QList<QPointer<QWidget>> used;
    // The used list is kept across passes, so the second pass only takes widgets not used in the
    // first, such as those a button showed.
    for (int pass = 0; pass < 2; ++pass) {
        QList<QPointer<QWidget>> widgets;
        for (QWidget* w : sheetWalk.sheet->findChildren<QWidget*>())
            if (!used.contains(w)) widgets << w;
        for (const QPointer<QWidget>& w : widgets) {
            if (!w) continue;
            // Queued answers are cleared so that each use starts with none.
            p.messages.answers.clear();
            if (active) QApplication::setActiveWindow(active);
            const QString what = use(w, sheetWalk);
            if (what.isEmpty()) continue;
            used << w;
            ++result.used;
            closeWindows();
            if (active) QApplication::setActiveWindow(active);
            settle();
            // An edit the typing started goes, unsaved.
            for (DbNavigator* record : sheetWalk.records)
                if (record->dataset() && record->dataset()->isEditing()) {
                    // Yes is queued for the question the cancel may ask, so the edit is dropped
                    // without being saved.
                    p.messages.answers = {Messages::Answer::Yes};
                    QTest::mouseClick(record->button(DbNavigator::Cancel), Qt::LeftButton);
                    settle();
                }
            const QString after = other.tables();
            // The comparison is with the previous snapshot, not the first, so each widget is named
            // only for its own change.
            if (after != before) result.writers << what;
            before = after;
        }
    }
    // The windows closed leave the main window inactive; the user clicks back into it.
    if (active) QApplication::setActiveWindow(active);
    settle();
    return result;
}

} // namespace SheetWalk
