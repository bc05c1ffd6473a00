#pragma once
// The program itself, started as its body starts it (main window, data module, search window,
// record sheets and the other start-up windows), on a copy of a small demonstration data root
// made once by the demonstration code: its main database on SQLite, or carried over (or copied from
// an earlier carry-over) onto a database of its own on the PostgreSQL test server. The main window is shown offscreen at 1280 x 800 and activated, so
// the map project is open. The helpers drive it as a user does, through its widgets: typing in
// the search window, clicking and keying the tree, pressing navigator buttons, keys in grids,
// clicks on the map. Messages are recorded (questions answered Yes unless queued otherwise).
//
//   class Journeys : public ProgramTest {};
//   TEST_P(Journeys, OwnerOpensFromTheTree)
//   {
//       RunningProgram& p = program();
//       p.typeSearch("HEUREUX");
//       p.click(p.node("P", "0003"));
//       EXPECT_EQ(p.shownSheet(), Info_prod);
//   }
//   ON_BOTH_ENGINES(Journeys);
#include <QImage>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

#include "../shell/EngineFixture.h"
#include "TestSupport.h"
#include "platform/Messages.h"
#include "sheets/SheetWidgets.h"

class QAbstractItemView;
class QAction;
class QComboBox;
class QDir;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QgsMapCanvas;
class QgsFeature;
class QgsPointXY;
class QgsVectorLayer;
class QSqlQuery;
class TreeNode;

class RunningProgram {
public:
    // owners: the demonstration's size (a handful keeps a start quick).
    explicit RunningProgram(Engine engine, int owners = 4);
    ~RunningProgram();
    // False when the engine cannot be had (no PostgreSQL test server) or the start failed
    // (the failure is reported).
    bool ready() const { return ready_; }
    // True when no PostgreSQL test server is configured for the server engine.
    bool noServer() const { return noServer_; }

    QString dataRoot() const { return dataRoot_; }
    // The program's main connection (the data module's).
    QSqlDatabase db() const;
    QVariant value(const QString& sql, const QVariantMap& values = {}) const;
    void exec(const QString& sql, const QVariantMap& values = {}) const;
    // What another workstation reads, on a connection of its own: the rows of sql, one line each,
    // their fields joined by "|".
    QString readElsewhere(const QString& sql, const QVariantMap& values = {}) const;
    // What another workstation writes meanwhile, on a connection of its own: each statement
    // committed at once (false, the failure reported, when one is refused).
    struct Statement {
        QString sql;
        QVariantMap values;
    };
    bool writeElsewhere(const QList<Statement>& statements) const;

    // ---- Search window and tree ----
    QTreeWidget* tree() const;
    // Clicks into the name box (which empties the three boxes) and types text: from the third
    // character on, the owners holding it are listed.
    void typeSearch(const QString& text);
    // The first item, in tree order, whose node has this kind ("P", "L", "M", "C", "R", "-", …)
    // and key (a folder's key is its label); null when none.
    QTreeWidgetItem* node(const QString& kind, const QString& key) const;
    TreeNode* nodeOf(QTreeWidgetItem* item) const;
    // The child of parent whose node has this key (a folder's key is its label); null when none.
    QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& key) const;
    // A mouse click on the item (scrolled into view first), a double-click, keys typed in the tree.
    void click(QTreeWidgetItem* item);
    void doubleClick(QTreeWidgetItem* item);
    void treeKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Opens the nodes down to the one wanted, each with a click as a user makes it: the owner
    // (searched by its name when the tree does not list it; the owner sheet shows), then a lot,
    // then a prescription under that lot.
    QTreeWidgetItem* openOwner(const QString& noAct);
    QTreeWidgetItem* openLot(const QString& noAct, const QString& idProp);
    QTreeWidgetItem* openPrescription(const QString& noAct, const QString& idProp, const QString& noPresc);
    QTreeWidgetItem* openStand(const QString& noAct, const QString& idProp, const QString& idPeup);

    // ---- Docked sheets ----
    // The sheet the user sees in the docking area (the one under its centre), null when none.
    QWidget* shownSheet() const;
    // A named control of a sheet (or of any widget).
    template <class T>
    static T* control(QWidget* sheet, const char* name)
    {
        return sheet ? sheet->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    // A click on a navigator button (Delete asks first: queue the answer in messages.answers).
    static void press(DbNavigator* navigator, DbNavigator::Button button);
    // A key typed in a widget (a grid, an editor, the sheet itself).
    static void key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A box's text replaced as a user does: a click in it, all selected, the text typed, Tab.
    static void retype(QLineEdit* box, const QString& text);
    // Makes row, column the grid's current cell (a click on it).
    static void clickCell(QTableView* grid, int row, int column);
    // Types text into a grid cell through its editor, as a user does: the cell's editor opened
    // (double-click), the text typed, Enter. For list editors the text is chosen among the items.
    static void typeInCell(QTableView* grid, int row, int column, const QString& text);

    // Chooses an item of a list as a user does with the keyboard: the list opened, the item made
    // current in it, Enter (the list tells it was activated and closes). False when no item
    // starts with text.
    static bool chooseItem(QComboBox* combo, const QString& text);
    // Brings a tab page forward with a click on its tab.
    static void chooseTab(QTabWidget* tabs, const QString& caption);

    // ---- Map ----
    QgsMapCanvas* canvas() const;
    // The first stand of the keys read (ID_PEUP) whose polygon has a point no parcel or works
    // polygon covers: its key, its shape and that point; empty when none has.
    static QString standInTheOpen(QgsVectorLayer* stands, QSqlQuery& keys, QgsFeature* stand, QgsPointXY* inside);
    // The viewer pixel of a map point (map units), and a plain click of the current tool there.
    QPoint pixel(double x, double y) const;
    void clickMap(double x, double y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A click on the layer's name in the theme bar (shown first when hidden): the active theme.
    void chooseLayer(const QString& name);
    // A click on a tool of the map's tool bar.
    static void clickTool(QAction* tool);

    // The main window as drawn (for a look at a failing journey: save it as a PNG).
    QImage grab() const;

    // What another workstation reads in the quote database, as readElsewhere in the main one.
    QString readQuotesElsewhere(const QString& sql, const QVariantMap& values = {}) const;

    Messages::Recorder messages;

private:
    bool start(Engine engine, int owners);
    // The start's databases carried over, or copied from a carry-over kept by an earlier start.
    bool carryOverToServer(const QString& stamp);
    bool agencyFoldersHere(const QDir& mdb);

    QTemporaryDir work_;
    QString dataRoot_;
    QString previousFolder_;
    std::unique_ptr<TestSupport::PostgresDb> admin_;
    std::unique_ptr<TestSupport::ServerSettings> server_;
    bool ready_ = false;
    bool noServer_ = false;
    bool started_ = false;
};

// A test run on both engines with the program started (skipped without a PostgreSQL server).
class ProgramTest : public testing::TestWithParam<Engine> {
protected:
    // The demonstration's size for the suite (more owners give more kinds of names).
    virtual int owners() const { return 4; }
    void SetUp() override
    {
        program_ = std::make_unique<RunningProgram>(GetParam(), owners());
        if (program_->noServer()) GTEST_SKIP() << "no PostgreSQL test server";
        ASSERT_TRUE(program_->ready()) << "the program did not start";
    }
    void TearDown() override { program_.reset(); }
    RunningProgram& program() { return *program_; }
    bool postgres() const { return GetParam() == Engine::Postgres; }

private:
    std::unique_ptr<RunningProgram> program_;
};
