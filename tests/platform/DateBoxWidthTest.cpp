// A date box shows a whole date and its hint whatever place a window gives it and whatever its
// font: the sheets place theirs by hand, the print and GPS windows in layouts.
#include <QFont>
#include <QHBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "LineBoxText.h"
#include "platform/DateBox.h"

TEST(DateBoxWidth, AWholeDateAndTheHintShowInANarrowPlaceAndAfterAFontChange)
{
    const struct {
        int points;
        int placed;  // the width the window gives the box
    } cases[] = {{8, 60}, {8, 90}, {9, 86}, {12, 90}, {12, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " pt in " << c.placed << " px");
        QWidget sheet;
        auto* placedByHand = new DateBox(&sheet);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* inLayout = new DateBox(&window, DateBox::Use::Unbound);
        row->addWidget(inLayout);
        // The font comes from the window after the boxes are made, as a sheet's does.
        QFont font = sheet.font();
        font.setPointSize(c.points);
        sheet.setFont(font);
        window.setFont(font);
        placedByHand->setGeometry(10, 10, c.placed, 20);
        window.resize(c.placed, 30);
        window.show();
        sheet.show();
        EXPECT_GE(placedByHand->width(), c.placed);
        for (DateBox* box : {placedByHand, inLayout})
            for (const QString& text : {box->placeholderText(), QStringLiteral("2026-12-30")})
                EXPECT_TRUE(TestSupport::showsWhole(box, text)) << text.toStdString() << " in " << box->width() << " px";
    }
}
