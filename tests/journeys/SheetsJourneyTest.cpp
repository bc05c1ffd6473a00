// The sheet the user asked for is the one shown, whole: opened from the search tree after a search
// by a name with an apostrophe, or from a click on the map, where the selected stand is drawn above
// every outline.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTabBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsmapcanvas.h>
#include <qgsmaprendererparalleljob.h>
#include <qgsvectorlayer.h>

#include "RunningProgram.h"
#include "map/MapLink.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace {

// Twelve owners: two of them "D'Anjou", the second (0009) with a lot, its stands, a prescription
// and an execution report.
class SheetsJourney : public ProgramTest {
protected:
    int owners() const override { return 12; }
};

const QString Owner = "0009", Lot = "X00MK9C6QR", Prescription = "0303507230009";

// What keeps the user from seeing and using the sheet asked for: another sheet shown in its
// place or beside it, a control of the sheet under the search window.
QStringList faults(RunningProgram& p, QWidget* asked)
{
    QStringList found;
    QWidget* shown = p.shownSheet();
    if (shown != asked) found << "shown: " + (shown ? shown->objectName() : QStringLiteral("none"));
    for (QWidget* sheet : QList<QWidget*>{Info_prod, Info_peup, Info_pres, Info_exec})
        if (sheet != asked && sheet->isVisible()) found << sheet->objectName() + " visible as well";
    if (!F_recherche->isVisible()) return found << "no search window";
    const QRect search(F_recherche->mapTo(F_main, QPoint(0, 0)), F_recherche->size());
    const QRect area(asked->mapTo(F_main, QPoint(0, 0)), asked->size());
    for (QWidget* w : asked->findChildren<QWidget*>()) {
        if (!w->isVisible() || !TestSupport::isUserControl(w)) continue;
        QRect place(w->mapTo(F_main, QPoint(0, 0)), w->size());
        if (auto* group = qobject_cast<QGroupBox*>(w)) place.setHeight(group->fontMetrics().height());
        if (place.intersected(area).intersects(search)) found << w->objectName() + " under the search window";
    }
    return found;
}

QStringList ownersListed(RunningProgram& p)
{
    QStringList keys;
    for (QTreeWidgetItemIterator it(p.tree()); *it; ++it)
        if (TreeNode* n = p.nodeOf(*it); n && n->kind == "P") keys << n->key;
    return keys;
}

QTreeWidgetItem* firstStand(RunningProgram& p)
{
    for (QTreeWidgetItemIterator it(p.tree()); *it; ++it)
        if (TreeNode* n = p.nodeOf(*it); n && n->kind == "M") return *it;
    return nullptr;
}

QString current(Dataset* ds, const char* field) { return ds->value(QLatin1String(field)).toString().trimmed(); }

} // namespace

TEST_P(SheetsJourney, EachRecordOpenedFromTheTreeShowsItsOwnSheetWhole)
{
    RunningProgram& p = program();
    p.typeSearch("D'ANJ");
    ASSERT_EQ(ownersListed(p), (QStringList{"0005", "0009"}));

    p.click(p.node("P", Owner));
    EXPECT_EQ(faults(p, Info_prod), QStringList());
    EXPECT_EQ(current(DataModule1->wwInf_prod, "NO_ACT"), Owner);

    p.click(p.node("L", Lot));
    EXPECT_EQ(faults(p, Info_prod), QStringList());
    EXPECT_EQ(current(DataModule1->wwInf_prop, "ID_PROP"), Lot);

    QTreeWidgetItem* stand = firstStand(p);
    ASSERT_TRUE(stand);
    p.click(stand);
    EXPECT_EQ(faults(p, Info_peup), QStringList());
    EXPECT_EQ(current(DataModule1->Inf_peup, "ID_PEUP"), p.nodeOf(stand)->key);

    p.click(p.node("C", Prescription));
    EXPECT_EQ(faults(p, Info_pres), QStringList());
    EXPECT_EQ(RunningProgram::control<QLineEdit>(Info_pres, "DBText1")->text(), Prescription);

    p.click(p.node("R", Prescription + "-1"));
    EXPECT_EQ(faults(p, Info_exec), QStringList());
    EXPECT_EQ(current(DataModule1->Inf_rap, "NO_PRESC"), Prescription);

    // Back up the tree: each record asked for again shows its own sheet, not the last one seen.
    p.click(p.node("C", Prescription));
    EXPECT_EQ(faults(p, Info_pres), QStringList());
    p.click(p.node("P", Owner));
    EXPECT_EQ(faults(p, Info_prod), QStringList());
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

TEST_P(SheetsJourney, AStandClickedOnTheMapOpensItsSheetAndShowsAboveEveryOutline)
{
    RunningProgram& p = program();
    QgsVectorLayer* stands = F_main->mapWorkspace()->vectorLayer(Global_v::Layer_peuplement);
    ASSERT_TRUE(stands) << Global_v::Layer_peuplement.toStdString();
    // A stand of the lot where no parcel or works polygon lies over it (their fills hide what
    // lies beneath, selected or not).
    QString standKey;
    QgsFeature stand;
    QgsPointXY inside;
    QSqlQuery keys(p.db());
    keys.prepare("SELECT ID_PEUP FROM Inf_peup WHERE ID_PROP = :l ORDER BY NO_PEUP");
    keys.bindValue(":l", Lot);
    ASSERT_TRUE(keys.exec());
    standKey = RunningProgram::standInTheOpen(stands, keys, &stand, &inside);
    ASSERT_FALSE(standKey.isEmpty()) << "no stand of the lot in the open";
    const QgsGeometry shape = stand.geometry();

    // The lot in view, the stands made the active theme, the selection tool taken, the stand clicked.
    QgsRectangle view = shape.boundingBox();
    view.scale(3);
    p.canvas()->setExtent(view);
    p.canvas()->refresh();
    p.chooseLayer(Global_v::Layer_peuplement);
    ASSERT_EQ(Global_v::Theme_actif, Global_v::Layer_peuplement);
    RunningProgram::clickTool(F_main->B_select);
    ASSERT_TRUE(F_main->B_select->isChecked());
    p.clickMap(inside.x(), inside.y());

    EXPECT_EQ(faults(p, Info_peup), QStringList());
    EXPECT_EQ(current(DataModule1->Inf_peup, "ID_PEUP"), standKey);
    EXPECT_EQ(stands->selectedFeatureIds(), QgsFeatureIds{stand.id()});

    // The map as drawn: the stand in the selection colour, the property outline beneath it.
    const QList<QgsMapLayer*> drawn = p.canvas()->mapSettings().layers();  // the top one first
    const auto depth = [&drawn](const QString& name) {
        for (int i = 0; i < drawn.size(); ++i)
            if (drawn[i]->name() == name) return i;
        return -1;
    };
    EXPECT_GT(depth("temp_prop"), depth(Global_v::Layer_peuplement));
    QgsMapRendererParallelJob job(p.canvas()->mapSettings());
    job.start();
    job.waitForFinished();
    const QImage image = job.renderedImage();
    const QgsPointXY at = p.canvas()->mapSettings().mapToPixel().transform(inside);
    EXPECT_EQ(QColor(image.pixel(int(at.x()), int(at.y()))), p.canvas()->selectionColor());
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

ON_BOTH_ENGINES(SheetsJourney);
