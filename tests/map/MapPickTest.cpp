// A click of the selection tool: the shape under the pointer, the multi-selection, and the
// record opened by the layer's role.
#include <QAction>
#include <QLabel>
#include <gtest/gtest.h>

#include <qgsvectorlayer.h>

#include "LinkedMap.h"
#include "map/MapTools.h"
#include "platform/Dataset.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

namespace {

// Returns the objectName of the first of the four sheets that is not hidden, or an empty string
// when all are hidden.
QString shownSheet()
{
    // The order matters only if two sheets are shown at once; then the earlier one in this list
    // wins.
    for (QWidget* sheet : std::initializer_list<QWidget*>{Info_peup, Info_pres, Info_exec, Info_prod})
        if (!sheet->isHidden()) return sheet->objectName();
    return QString();
}

} // namespace

TEST(MapPick, ThePickedShapeOpensTheRecordOfItsLayerRole)
{
    struct Case {
        const char* layer;
        int column;     // the shape's square
        Qt::KeyboardModifiers modifiers;
        bool associated;
        const char* keyField;
        const char* sheet;
        const char* lot;     // wwInf_prop's current lot
        const char* owner;   // wwInf_prod's current owner
        const char* message;
    };
    // The column picks the fixture square, which is also the expected feature id. Empty strings
    // mean nothing is expected: no key field, no sheet shown, no current record or no message.
    const Case cases[] = {
        {LinkedMap::Stands, 0, Qt::NoModifier, true, "ID_PEUP", "Info_peup", "LOT1", "0041", ""},
        // No key: selected and measured, nothing opened.
        {LinkedMap::Stands, 1, Qt::NoModifier, false, "", "", "", "", ""},
        {LinkedMap::Lots, 1, Qt::NoModifier, true, "", "Info_prod", "LOT2", "0041", ""},
        {LinkedMap::Lots, 0, Qt::ControlModifier, false, "", "", "", "", ""},
        // A key that no lot has: the owner sheet, positioned nowhere.
        {LinkedMap::Lots, 5, Qt::NoModifier, false, "", "Info_prod", "", "", ""},
        {LinkedMap::Parcels, 1, Qt::NoModifier, true, "ID_PRESC", "Info_pres", "LOT1", "", ""},
        {LinkedMap::Parcels, 3, Qt::NoModifier, false, "", "Info_pres", "", "", "Prescription P404 introuvable!!"},
        // The works key is only in the history, with blanks after its numbers.
        {LinkedMap::Works, 1, Qt::NoModifier, false, "ID_TRAVAUX", "Info_exec", "", "0041", ""},
    };
    for (const Case& c : cases) {
        // Each case runs on each engine with a fresh map, so the shown sheet and the current
        // records start over every time.
        onEachEngine([&](const QSqlDatabase& db) {
            SCOPED_TRACE(std::string(c.layer) + " #" + std::to_string(c.column));
            LinkedMap map(db);
            map.choose(c.layer);
            // This clicks the centre of the chosen 100-unit square; column 3 gives x = 300350, y =
            // 5000050.
            map.click(300050 + 100 * c.column, 5000050, c.modifiers);
            ASSERT_TRUE(map.tools->state.Activeshp);
            EXPECT_EQ(map.tools->state.Activeshp->id, c.column);
            // Ctrl and no modifier both leave only the picked feature selected.
            EXPECT_EQ(map.layer(c.layer)->selectedFeatureIds(), QgsFeatureIds{c.column});
            // Each square is 100 by 100 map units, 10000 m², so the status panel reads 1.00 ha.
            EXPECT_EQ(map.window->statusPanel(3)->text(), "Superficie : 1.00 ha");
            EXPECT_EQ(Global_v::Item_associe, c.associated);
            EXPECT_EQ(Global_v::Champ_cle_courant, c.keyField);
            EXPECT_EQ(shownSheet(), c.sheet);
            EXPECT_EQ(currentText(DataModule1->wwInf_prop, "ID_PROP"), c.lot);
            EXPECT_EQ(currentText(DataModule1->wwInf_prod, "NO_ACT"), c.owner);
            // The message list must be empty unless the case names one message.
            EXPECT_EQ(map.messages.shown, c.message[0] ? QStringList{c.message} : QStringList{});
        });
    }
}

TEST(MapPick, ShiftPicksMakeOneSelectionAndAFarClickForgetsTheShapeOnly)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    map.choose(LinkedMap::Stands);
    MapToolState& state = map.tools->state;
    // The file's first feature is number 0: a real identifier, not an empty slot.
    map.click(300050, 5000050);
    // The first plain click fills Uid1 with that feature's id.
    EXPECT_EQ(state.Uid1, 0);
    EXPECT_EQ(state.selectedIds(), QVector<qint64>{0});
    map.click(300150, 5000050, Qt::ShiftModifier);
    map.click(300250, 5000050, Qt::ShiftModifier);
    // Each shift click adds to the list: three stands in all. Uid1 stays the first pick and Uid2
    // becomes the last.
    EXPECT_EQ(state.Tab_uid_selection.count, 3);
    EXPECT_EQ(state.Uid1, 0);
    EXPECT_EQ(state.Uid2, 2);
    EXPECT_EQ(state.selectedIds(), (QVector<qint64>{0, 1, 2}));
    // The merged shape is the union of the three 1 ha squares, 30000 square units.
    EXPECT_NEAR(state.ActiveMergeshp.area(), 30000, 1e-6);
    EXPECT_EQ(map.layer(LinkedMap::Stands)->selectedFeatureCount(), 3);

    // Beyond 20 pixels of every shape: the current shape is forgotten, nothing else changes.
    map.window->statusPanel(3)->setText("avant");
    // This converts 25 pixels to map units at the current scale. The click lands that far above
    // the squares' top edge at y = 5000100.
    const double beyond = map.tools->pixels(25);
    map.click(300050, 5000100 + beyond);
    EXPECT_FALSE(state.Activeshp);
    // A click that finds no shape leaves the status panel text alone.
    EXPECT_EQ(map.window->statusPanel(3)->text(), "avant");
    EXPECT_EQ(state.Tab_uid_selection.count, 3);
    EXPECT_EQ(map.layer(LinkedMap::Stands)->selectedFeatureCount(), 3);
    // Within 20 pixels it still finds the shape.
    map.click(300050, 5000100 + map.tools->pixels(15));
    EXPECT_TRUE(state.Activeshp);
}

TEST(MapPick, AShiftPickPastTheListSizeIsRefusedAndKeptOutOfTheUnion)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    map.choose(LinkedMap::Stands);
    MapToolState& state = map.tools->state;
    map.click(300050, 5000050);
    // Repeated shift clicks on stand 1 each take a slot, so duplicates fill the list up to
    // SelectionSize.
    for (int i = 1; i < MapToolState::SelectionSize; ++i) map.click(300150, 5000050, Qt::ShiftModifier);
    ASSERT_EQ(state.Tab_uid_selection.count, MapToolState::SelectionSize);
    const double area = state.ActiveMergeshp.area();
    EXPECT_TRUE(map.messages.shown.isEmpty());
    // One pick over the limit is refused with a single message. The count, Uid2, the merged area
    // and the layer selection all stay as they were.
    map.click(300250, 5000050, Qt::ShiftModifier);
    EXPECT_EQ(state.Tab_uid_selection.count, MapToolState::SelectionSize);
    EXPECT_EQ(state.Uid2, 1);
    EXPECT_DOUBLE_EQ(state.ActiveMergeshp.area(), area);
    EXPECT_FALSE(map.layer(LinkedMap::Stands)->selectedFeatureIds().contains(2));
    EXPECT_EQ(map.messages.shown.size(), 1);
}

TEST(MapPick, TheSheetsEditModeStopsSelection)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    map.choose(LinkedMap::Stands);
    // With edit mode off, a click picks nothing and opens no sheet.
    map.window->ActiveModeEdition(false);
    map.click(300050, 5000050);
    EXPECT_FALSE(map.tools->state.Activeshp);
    EXPECT_EQ(shownSheet(), "");
    map.window->ActiveModeEdition(true);
    // Edit mode alone does not bring the pick back; the select button must be checked too.
    map.window->B_select->setChecked(true);
    map.click(300050, 5000050);
    EXPECT_TRUE(map.tools->state.Activeshp);
}
