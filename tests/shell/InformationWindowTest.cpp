// The information window at its default size: the layer names of its tree and the two columns of
// its grid read whole, with as many shapes and fields as need the scroll bars.
#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "shell/TForm_sel.h"

namespace {

TEST(InformationWindow, LayerNamesAndFieldColumnsReadWhole)
{
    TForm_sel window;
    window.show();
    // The demonstration's layers, and the click's own point layer.
    const QStringList layers = {"Peuplements.shp", "Parcelles_prescrites.shp", "Travaux_executes.shp", "Lots.shp",
                                "Temp_point"};
    QList<QPair<QString, QVector<qint64>>> found;
    for (const QString& layer : layers) found << qMakePair(layer, QVector<qint64>{1, 2, 3, 4, 5, 6});
    window.showFound(found);
    QList<QPair<QString, QString>> rows;
    for (int field = 0; field < 40; ++field) rows << qMakePair(QString("CHAMP_%1").arg(field), QString("valeur"));
    window.showRows(rows);
    QApplication::processEvents();

    QTreeWidget* tree = window.TreeView1;
    ASSERT_EQ(tree->topLevelItemCount(), layers.size());
    const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = tree->topLevelItem(i);
        SCOPED_TRACE(node->text(0).toStdString());
        const QRect rect = tree->visualItemRect(node);
        EXPECT_LE(tree->fontMetrics().horizontalAdvance(node->text(0)) + margins, rect.width());
        EXPECT_LE(rect.right(), tree->viewport()->width());
    }
    QTableWidget* grid = window.StringGrid1;
    for (int column = 0; column < grid->columnCount(); ++column)
        EXPECT_LE(grid->columnViewportPosition(column) + grid->columnWidth(column), grid->viewport()->width()) << column;
}

} // namespace
