/*
 * Starts the program in-process on a copied demonstration data root, optionally carried over onto
 * its own PostgreSQL databases, and then drives its windows with synthetic mouse and key events as
 * a user would. The constructor runs start, which resets the globals, copies the data, writes the
 * path file, creates the start-up windows and activates the main window. The destructor undoes
 * these steps in reverse order. The helpers that send input call settle afterwards, so the events
 * the input posted are handled before the test looks. Database helpers act either on the program's
 * own connection or on cloned connections standing for another workstation, and most failures are
 * reported through ADD_FAILURE rather than thrown.
 */
#include "RunningProgram.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTableView>
#include <QTest>
#include <QSqlError>
#include <QEventLoop>
#include <QTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QTreeWidget>

#include <qgslayertree.h>
#include <qgslayertreelayer.h>
#include <qgslayertreeview.h>
#include <qgsfeatureiterator.h>
#include <qgsgeometry.h>
#include <qgsmapcanvas.h>
#include <qgsproject.h>
#include <qgsvectorlayer.h>

#include "map/MapLink.h"
#include "map/MapWorkspace.h"
#include "platform/ComboPopups.h"
#include "platform/ComboTyping.h"
#include "platform/Dataset.h"
#include "platform/DatasetValue.h"
#include "platform/DbConnection.h"
#include "platform/Settings.h"
#include "CarriedOverCopies.h"
#include "DemoRootCache.h"
#include "shell/Global_v.h"
#include "shell/ProgramBody.h"
#include "shell/SearchTree.h"
#include "shell/ServerCarryOver.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace {

// Lets the windows handle what was posted (deferred layouts, the docking area's closing).
void settle()
{
    // Three passes, since handling one posted event may post another; a longer chain still waits
    // for the next settle.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Types text as key presses carrying each character (accented letters included).
void typeText(QWidget* widget, const QString& text)
{
    // The character travels in the event's text with Qt::Key_unknown, so letters that have no
    // Qt::Key value, such as é, still reach the widget.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// The current folder is captured before start changes it, so the destructor can restore it.
RunningProgram::RunningProgram(Engine engine, int owners) : previousFolder_(QDir::currentPath())
{
    // ready_ is false on any failure, including a missing server; noServer_ tells the two apart.
    ready_ = start(engine, owners);
}

RunningProgram::~RunningProgram()
{
    // started_ is set before the windows are created, so a start that failed halfway is still torn
    // down.
    if (started_) destroyStartupWindows();
    QDir::setCurrent(previousFolder_);
    // server_ was built from *admin_, so it is released first; the globals are reset last, as
    // start also begins by resetting them.
    server_.reset();
    admin_.reset();
    Global_v::reset();
}

bool RunningProgram::start(Engine engine, int owners)
{
    Global_v::reset();
    ComboPopups::installWideDropDowns();  // as the program's main does
    ComboTyping::installTypedTextKept();
    if (engine == Engine::Postgres) {
        admin_ = std::make_unique<TestSupport::PostgresDb>();
        // Without a test server, ProgramTest skips the suite instead of failing it.
        if (!admin_->valid()) {
            noServer_ = true;
            return false;
        }
    }
    // The data root lies inside the temporary folder, so it is removed along with work_.
    dataRoot_ = work_.filePath(QStringLiteral("DataKaldo"));
    DemoData::Options options;
    options.owners = owners;
    options.dataRoot = dataRoot_;
    QString error;
    if (!TestSupport::copyDemoDataRoot(options, &error)) {
        ADD_FAILURE() << "demonstration data root: " << error.toStdString();
        return false;
    }
    // The carry-over reads the MDB files of the copied root, so it must run after the copy; the
    // stamp identifies these demonstration options so that a kept carry-over can be reused.
    if (engine == Engine::Postgres && !carryOverToServer(TestSupport::demoStamp(options))) return false;

    // The working folder as the program finds it: the path file naming the data root, no update check.
    TestSupport::writeFile(work_.filePath(QStringLiteral("KaldoAppPath.ini")),
                           "[PATH KALDO GEOMATIQUE]\n" + dataRoot_.toUtf8() + "\n");
    TestSupport::writeFile(work_.filePath(QStringLiteral("Kaldo_no_live_update.txt")), "");
    QDir::setCurrent(work_.path());

    // Set before the windows are made, so the destructor destroys whatever part of them was
    // created.
    started_ = true;
    if (!createStartupWindows({dataRoot_ + QStringLiteral("/Projet/")})) {
        ADD_FAILURE() << "the start-up windows were not made";
        return false;
    }
    // Replaced with a no-op so that no update offer appears during a journey.
    F_main->showUpdateOffer = [] {};
    F_main->resize(1280, 800);
    F_main->show();
    // The offscreen platform activates no window by itself: the focus follows only in an active one.
    QApplication::setActiveWindow(F_main);
    settle();
    // If showing the window did not trigger the first activation, it is run directly, and its
    // posted events are settled afterwards.
    if (!F_main->firstActivationDone()) F_main->FormActivate();
    settle();
    // The messages the program showed are the likeliest reason the database did not open, so they
    // go into the failure.
    if (!DataModule1->ADOConnection_kaldo().isOpen()) {
        ADD_FAILURE() << "the main database is not open: " << messages.shown.join(" | ").toStdString();
        return false;
    }
    return true;
}

// Gives the program two databases named for this test and fills them, either by copying an earlier
// carry-over kept for the same stamp or by running the carry-over itself and keeping its result.
bool RunningProgram::carryOverToServer(const QString& stamp)
{
    // The main database and the quote database, each onto a database of its own, as the carry-over
    // command does for an agency that moves to the server.
    server_ = std::make_unique<TestSupport::ServerSettings>(*admin_, QStringList{QStringLiteral("journee"),
                                                                                 QStringLiteral("journee_devis")});
    // The settings name the two databases the program opens as its main and quote databases.
    Settings::setValue(Settings::DbName, server_->name(0));
    Settings::setValue(Settings::DbQuoteName, server_->name(1));
    const QDir mdb(QDir(dataRoot_).filePath(QStringLiteral("MDB")));
    const QStringList mine{server_->name(0), server_->name(1)};
    const QStringList kept = CarriedOverCopies::kept(stamp, 2);
    // A copy holds the agency folders of the root it was made from, so they are rewritten to point
    // at this root.
    if (CarriedOverCopies::copy(admin_->db(), kept, mine)) return agencyFoldersHere(mdb);
    // Four connections with names of their own, all closed below whether the carry-over succeeded
    // or not.
    const QStringList connections{"journey_main_file", "journey_main", "journey_quote_file", "journey_quote"};
    ServerCarryOver::BothResults result;
    try {
        result = ServerCarryOver::carryOverWithQuotes(
            DbConnection::openSqlite(connections[0], mdb.filePath(QStringLiteral("DataKaldo.mdb")), false),
            DbConnection::openServer(connections[1]),
            DbConnection::openSqlite(connections[2], mdb.filePath(QStringLiteral("Bd1_be.mdb")), false),
            DbConnection::openQuoteServer(connections[3]), {});
    } catch (const DatasetError& e) {
        // The thrown text is kept in the result so that the failure report shows it.
        result.main.error = e.text;
    }
    for (const QString& c : connections) DbConnection::closeConnection(c);
    if (!result.ok()) ADD_FAILURE() << "carry-over to the server: " << result.main.error.toStdString();
    else CarriedOverCopies::keep(admin_->db(), mine, kept);
    return result.ok();
}

// For each agency row of the SQLite main file, writes its CHEMIN_MRN into the server's row with
// the same ID.
bool RunningProgram::agencyFoldersHere(const QDir& mdb)
{
    // A copy names the agencies' folders of the data root carried over first: this root's instead.
    const QString file = QStringLiteral("journey_agencies_file"), server = QStringLiteral("journey_agencies");
    bool ok = false;
    try {
        const QSqlDatabase here = DbConnection::openSqlite(file, mdb.filePath(QStringLiteral("DataKaldo.mdb")), false);
        const QSqlDatabase there = DbConnection::openServer(server);
        QSqlQuery q(here);
        ok = q.exec(QStringLiteral("SELECT ID, CHEMIN_MRN FROM agence"));
        while (ok && q.next())
            execSql(there, QStringLiteral("UPDATE agence SET CHEMIN_MRN = :c WHERE ID = :i"),
                    {{QStringLiteral("c"), q.value(1)}, {QStringLiteral("i"), q.value(0)}});
    } catch (const DatasetError& e) {
        ADD_FAILURE() << "agencies' folders: " << e.text.toStdString();
        ok = false;
    }
    // Closed after the try block, where the connection handles and the query have already been
    // destroyed.
    DbConnection::closeConnection(file);
    DbConnection::closeConnection(server);
    return ok;
}

// The data module's connection, valid only while the start-up windows exist.
QSqlDatabase RunningProgram::db() const { return DataModule1->ADOConnection_kaldo(); }

QVariant RunningProgram::value(const QString& sql, const QVariantMap& values) const
{
    return queryValue(db(), sql, values);
}

void RunningProgram::exec(const QString& sql, const QVariantMap& values) const { execSql(db(), sql, values); }

namespace {

// The rows of sql, each as "a|b|c", read on a connection of its own to base's database, as
// another workstation reads them.
QString readOn(const QSqlDatabase& base, const QString& name, const QString& sql, const QVariantMap& values)
{
    QStringList rows;
    {
        // cloneDatabase copies the connection's settings under a new name, so the rows are read in
        // a separate session. The enclosing scope destroys the handle and the query before
        // removeDatabase.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(base, name);
        // Failures are returned as text, so a test comparing the result shows them.
        if (!other.open()) return QStringLiteral("<not open>");
        QSqlQuery q(other);
        q.prepare(sql);
        // Keys are given without their colon, e.g. {"n", …} binds :n.
        for (auto it = values.begin(); it != values.end(); ++it) q.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (!q.exec()) return QStringLiteral("<refused: ") + q.lastError().text() + QLatin1Char('>');
        const int columns = q.record().count();  // read once: a record is built on each call
        while (q.next()) {
            QStringList row;
            // A row (3, 3.1) becomes "3|3.1", and rows are joined by newlines, e.g. "3|5\n3|4.1".
            for (int i = 0; i < columns; ++i) row << DatasetValue::text(q.value(i));
            rows << row.join(QLatin1Char('|'));
        }
    }
    QSqlDatabase::removeDatabase(name);
    // No rows gives an empty string.
    return rows.join(QLatin1Char('\n'));
}

} // namespace

QString RunningProgram::readElsewhere(const QString& sql, const QVariantMap& values) const
{
    // Another workstation acts while this program waits for its user, as a person would leave it.
    {
        // A 20 ms event loop lets the program's timers and posted events run before the other
        // session acts.
        QEventLoop idle;
        QTimer::singleShot(20, &idle, &QEventLoop::quit);
        idle.exec();
    }
    return readOn(db(), QStringLiteral("autre_poste"), sql, values);
}

bool RunningProgram::writeElsewhere(const QList<Statement>& statements) const
{
    {
        QEventLoop idle;
        QTimer::singleShot(20, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const QString name = QStringLiteral("autre_poste_ecrit");
    bool done = true;
    {
        QSqlDatabase other = QSqlDatabase::cloneDatabase(db(), name);
        if (!other.open()) {
            ADD_FAILURE() << "the other workstation's connection did not open";
            done = false;
        }
        for (const Statement& statement : statements) {
            // Stops at the first refusal; the statements before it stay written.
            if (!done) break;
            try {
                execSql(other, statement.sql, statement.values);
            } catch (const DatasetError& e) {
                ADD_FAILURE() << "the other workstation's statement was refused: " << e.text.toStdString();
                done = false;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

// ---- Search window and tree ----

QTreeWidget* RunningProgram::tree() const { return F_recherche->findChild<QTreeWidget*>(QStringLiteral("TreeView1")); }

void RunningProgram::typeSearch(const QString& text)
{
    auto* name = F_recherche->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    QTest::mouseClick(name, Qt::LeftButton);
    name->setFocus(); // the offscreen platform gives no focus on a click
    typeText(name, text);
    settle();
}

TreeNode* RunningProgram::nodeOf(QTreeWidgetItem* item) const
{
    // The item's UserRole data holds the TreeNode's address as a quintptr; a null item gives null.
    return item ? reinterpret_cast<TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* RunningProgram::child(QTreeWidgetItem* parent, const QString& key) const
{
    // Looks at direct children only and returns the first match.
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (TreeNode* n = nodeOf(parent->child(i)); n && n->key == key) return parent->child(i);
    return nullptr;
}

QTreeWidgetItem* RunningProgram::node(const QString& kind, const QString& key) const
{
    // The iterator walks every item in pre-order, including those under folded branches.
    for (QTreeWidgetItemIterator it(tree()); *it; ++it)
        if (TreeNode* n = nodeOf(*it); n && n->kind == kind && n->key == key) return *it;
    return nullptr;
}

namespace {

// A point of the item's caption that the user sees: the column is as wide as the widest caption,
// so the middle of a row may lie beyond the viewport's right edge.
QPoint visiblePoint(QTreeWidget* view, QTreeWidgetItem* item)
{
    view->scrollToItem(item);
    const QRect row = view->visualItemRect(item).intersected(view->viewport()->rect());
    // The point lies at most 30 px into the visible part of the row: a 400 px row starting at x 0
    // is clicked at x 30, and a 40 px row at x 20.
    return QPoint(row.left() + qMin(row.width() / 2, 30), row.center().y());
}

} // namespace

void RunningProgram::click(QTreeWidgetItem* item)
{
    QTreeWidget* view = tree();
    if (!item) {
        ADD_FAILURE() << "no such tree node";
        return;
    }
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, visiblePoint(view, item));
    settle();
}

void RunningProgram::doubleClick(QTreeWidgetItem* item)
{
    QTreeWidget* view = tree();
    if (!item) {
        ADD_FAILURE() << "no such tree node";
        return;
    }
    const QPoint at = visiblePoint(view, item);
    // A single click first, so the item is current before the double-click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

void RunningProgram::treeKey(int key, Qt::KeyboardModifiers modifiers)
{
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key(key), modifiers);
    settle();
}

QTreeWidgetItem* RunningProgram::openOwner(const QString& noAct)
{
    // The owner's name is read from the database, and its first 12 characters are typed, enough to
    // list it once the third character is typed.
    const QString name = value(QStringLiteral("SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = :n"), {{"n", noAct}}).toString();
    typeSearch(name.left(12));
    // Null when the search did not list the owner; click then reports it.
    QTreeWidgetItem* owner = node(QStringLiteral("P"), noAct);
    click(owner);
    return owner;
}

QTreeWidgetItem* RunningProgram::openLot(const QString& noAct, const QString& idProp)
{
    if (QTreeWidgetItem* owner = node(QStringLiteral("P"), noAct)) {
        // An owner already in the tree is clicked only when its lot is not listed yet.
        if (!node(QStringLiteral("L"), idProp)) click(owner);
    } else {
        openOwner(noAct);
    }
    QTreeWidgetItem* lot = node(QStringLiteral("L"), idProp);
    click(lot);
    return lot;
}

QTreeWidgetItem* RunningProgram::openPrescription(const QString& noAct, const QString& idProp, const QString& noPresc)
{
    openLot(noAct, idProp);
    QTreeWidgetItem* prescription = node(QStringLiteral("C"), noPresc);
    click(prescription);
    return prescription;
}

QTreeWidgetItem* RunningProgram::openStand(const QString& noAct, const QString& idProp, const QString& idPeup)
{
    openLot(noAct, idProp);
    QTreeWidgetItem* stand = node(QStringLiteral("M"), idPeup);
    // Unlike the other open helpers, a missing stand is neither clicked nor reported: the caller
    // gets null.
    if (stand) click(stand);
    return stand;
}

// ---- Docked sheets ----

QWidget* RunningProgram::shownSheet() const
{
    settle();
    QWidget* area = F_main->Panel_left;
    if (area->isHidden()) return nullptr;
    // childAt returns the deepest widget at the centre, so the loop climbs up to the area's direct
    // child.
    QWidget* w = area->childAt(area->rect().center());
    while (w && w->parentWidget() != area) w = w->parentWidget();
    return w;
}

void RunningProgram::press(DbNavigator* navigator, DbNavigator::Button button)
{
    if (!navigator) {
        ADD_FAILURE() << "no navigator";
        return;
    }
    QTest::mouseClick(navigator->button(button), Qt::LeftButton);
    settle();
}

void RunningProgram::key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    if (!widget) {
        ADD_FAILURE() << "no widget for the key";
        return;
    }
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key(key), modifiers);
    settle();
}

void RunningProgram::retype(QLineEdit* box, const QString& text)
{
    if (!box) {
        ADD_FAILURE() << "no box to type in";
        return;
    }
    QTest::mouseClick(box, Qt::LeftButton);
    // Selecting everything makes the typed text replace the box's content; for empty text, Delete
    // clears the selection instead.
    box->selectAll();
    if (text.isEmpty()) QTest::keyClick(box, Qt::Key_Delete);
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // Tab leaves the box, so whatever the box does when focus leaves it takes place before the
    // helper returns.
    QTest::keyClick(box, Qt::Key_Tab);
    settle();
}

void RunningProgram::clickCell(QTableView* grid, int row, int column)
{
    if (!grid) {
        ADD_FAILURE() << "no grid";
        return;
    }
    const QModelIndex index = grid->model()->index(row, column);
    // Scrolled first, so that visualRect gives a point inside the viewport.
    grid->scrollTo(index);
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    settle();
}

void RunningProgram::typeInCell(QTableView* grid, int row, int column, const QString& text)
{
    clickCell(grid, row, column);
    const QModelIndex index = grid->model()->index(row, column);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    settle();
    // After the double-click the focus is on the cell's editor; a focus still on the grid means no
    // editor opened.
    QWidget* editor = QApplication::focusWidget();
    if (!editor || editor == grid) {
        ADD_FAILURE() << "no editor opened in the cell " << row << ", " << column;
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Matched by prefix: "EPN" selects the first item starting with EPN. If nothing matches,
        // an editable list takes the text as typed.
        const int found = combo->findText(text, Qt::MatchStartsWith);
        if (found >= 0) combo->setCurrentIndex(found);
        else if (combo->isEditable()) combo->setEditText(text);
        else ADD_FAILURE() << "no item " << text.toStdString() << " in the cell's list";
    } else {
        // A line editor's text is selected so the typed text replaces it.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
        typeText(editor, text);
    }
    // Return ends the editing of the cell.
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
}

bool RunningProgram::chooseItem(QComboBox* combo, const QString& text)
{
    if (!combo) {
        ADD_FAILURE() << "no list";
        return false;
    }
    combo->setFocus();
    combo->showPopup();
    settle();
    const int found = combo->findText(text, Qt::MatchStartsWith);
    if (found < 0) {
        combo->hidePopup();
        ADD_FAILURE() << "no item " << text.toStdString() << " in " << combo->objectName().toStdString();
        return false;
    }
    QAbstractItemView* list = combo->view();
    // The index uses the combo's model column and root, so it names the row the popup's view
    // shows.
    list->setCurrentIndex(combo->model()->index(found, combo->modelColumn(), combo->rootModelIndex()));
    // Return in the popup activates the current item and closes the list.
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    return true;
}

void RunningProgram::chooseTab(QTabWidget* tabs, const QString& caption)
{
    if (!tabs) {
        ADD_FAILURE() << "no tabs";
        return;
    }
    QTabBar* bar = tabs->tabBar();
    // Only an exact caption matches, and the first match is clicked.
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == caption) {
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
            settle();
            return;
        }
    ADD_FAILURE() << "no tab " << caption.toStdString();
}

// ---- Map ----

namespace {

// Whether a polygon of the map's layer lies over the point (map units).
bool coveredAt(const QString& layerName, const QgsPointXY& point)
{
    QgsVectorLayer* layer = F_main->mapWorkspace()->vectorLayer(layerName);
    if (!layer) return false;
    const QgsGeometry at = QgsGeometry::fromPointXY(point);
    // The request fetches only features whose bounds touch a 0.01 buffer around the point; the
    // exact test follows.
    QgsFeatureIterator it = layer->getFeatures(QgsFeatureRequest().setFilterRect(at.boundingBox().buffered(0.01)));
    for (QgsFeature f; it.nextFeature(f);)
        if (f.geometry().intersects(at)) return true;
    return false;
}

} // namespace

QString RunningProgram::standInTheOpen(QgsVectorLayer* stands, QSqlQuery& keys, QgsFeature* stand, QgsPointXY* inside)
{
    while (keys.next()) {
        const QString key = keys.value(0).toString().trimmed();
        const QList<QgsFeature> found = MapLink::matching(stands, "ID_PEUP", key);
        // Keys that match no feature, or several, are skipped.
        if (found.size() != 1) continue;
        // pointOnSurface always lies inside the polygon, which a centroid may not.
        const QgsPointXY point = found.first().geometry().pointOnSurface().asPoint();
        if (coveredAt(Global_v::Layer_prescription, point) || coveredAt(Global_v::Layer_travaux, point)) continue;
        *stand = found.first();
        *inside = point;
        return key;
    }
    // The query is left positioned after the last key read, so a further call continues with the
    // next keys; an empty string means none was found.
    return QString();
}

QgsMapCanvas* RunningProgram::canvas() const { return F_main->mapWorkspace() ? F_main->mapWorkspace()->canvas() : nullptr; }

QPoint RunningProgram::pixel(double x, double y) const
{
    // Map units to viewer pixels, rounded to the nearest pixel.
    const QgsPointXY p = canvas()->getCoordinateTransform()->transform(x, y);
    return QPoint(qRound(p.x()), qRound(p.y()));
}

void RunningProgram::clickMap(double x, double y, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(canvas()->viewport(), Qt::LeftButton, modifiers, pixel(x, y));
    settle();
}

void RunningProgram::chooseLayer(const QString& name)
{
    QgsLayerTreeView* legend = F_main->mapWorkspace()->legend();
    // The legend is shown through its tool button, as a user would show it.
    if (!F_main->legendArea()->isVisible()) clickTool(F_main->B_show_panel_l);
    QgsLayerTreeLayer* node = F_main->mapWorkspace()->project()->layerTreeRoot()->findLayer(
        F_main->mapWorkspace()->layerByName(name));
    if (!node) {
        ADD_FAILURE() << "no layer " << name.toStdString() << " in the theme bar";
        return;
    }
    const QModelIndex index = legend->node2index(node);
    // A layer inside a folded group: the group unfolded first, as a user does.
    for (QModelIndex group = index.parent(); group.isValid(); group = group.parent()) legend->expand(group);
    legend->scrollTo(index);
    // Intersected with the viewport, so the click lands in the visible part of the row.
    const QPoint at = legend->visualRect(index).intersected(legend->viewport()->rect()).center();
    QTest::mouseClick(legend->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

void RunningProgram::clickTool(QAction* tool)
{
    QWidget* button = nullptr;
    for (QToolBar* bar : {F_main->ToolBar1, F_main->ToolBar2})
        if (!button) button = bar->widgetForAction(tool);
    if (!button) {
        ADD_FAILURE() << "no tool button for " << tool->objectName().toStdString();
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

QImage RunningProgram::grab() const { return F_main->grab().toImage(); }

QString RunningProgram::readQuotesElsewhere(const QString& sql, const QVariantMap& values) const
{
    // A connection name of its own, distinct from readElsewhere's, on the data module's quote
    // connection.
    return readOn(DataModule1->ADOConnection_FDM(), QStringLiteral("autre_poste_devis"), sql, values);
}
