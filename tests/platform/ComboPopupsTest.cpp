// A list box's drop-down shows its items whole, however narrow the box.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <gtest/gtest.h>

#include "platform/ComboPopups.h"

TEST(ComboPopups, ADropDownIsAsWideAsItsLongestItem)
{
    ComboPopups::installWideDropDowns();
    QWidget window;
    window.resize(600, 300);
    auto* combo = new QComboBox(&window);
    // At 70 pixels the box is far narrower than the longest item, so only a widened drop-down
    // passes.
    combo->setGeometry(10, 10, 70, 22);
    const QString longest = QStringLiteral("2B1 Organisme de gestion en commun");
    combo->addItems({QStringLiteral("2A1 Producteur regroupé"), longest, QStringLiteral("4A1 Producteur individuel")});
    window.show();
    // Events are processed so the window is laid out and shown before the popup opens.
    QApplication::processEvents();
    combo->showPopup();
    QApplication::processEvents();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    // The list's viewport, not the box, must be at least the pixel width of the longest item's
    // text in the list's own font.
    EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(longest))
        << "viewport " << list->viewport()->width();
    combo->hidePopup();
}
