// The caption a refusal names for a box, found among the labels around it as the sheets lay them
// out: a label and its unit, a unit between two boxes, a unit alone on its row under the caption it
// belongs to, a column heading over rows of boxes.
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "sheets/EditorCaptions.h"

namespace {

QLabel* label(QWidget* parent, const QString& text, const QRect& place)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(place);
    return l;
}

QLineEdit* box(QWidget* parent, const QRect& place)
{
    auto* b = new QLineEdit(parent);
    b->setGeometry(place);
    return b;
}

} // namespace

TEST(EditorCaptions, TheLabelsAroundABoxAsTheUserReadsThem)
{
    QWidget stand;  // the stand's distribution coefficient: "Résineuse : [  ] % [    ] Tiges/ha"
    label(&stand, "Résineuse :", {6, 22, 66, 16});
    QLineEdit* percent = box(&stand, {72, 20, 34, 20});
    label(&stand, "%", {108, 22, 14, 16});
    QLineEdit* stems = box(&stand, {124, 20, 50, 20});
    label(&stand, "Tiges/ha", {178, 22, 56, 16});
    EXPECT_EQ(EditorCaptions::captionOf(percent), "Résineuse (%)");
    EXPECT_EQ(EditorCaptions::captionOf(stems), "Résineuse (Tiges/ha)");

    QWidget page;  // the report's page: a "%" alone on its row, under the row it belongs to
    label(&page, "Tiges choisies: résineux ", {2, 100, 250, 22});
    box(&page, {256, 100, 120, 20});
    label(&page, "%", {2, 124, 250, 22});
    QLineEdit* share = box(&page, {256, 124, 120, 20});
    EXPECT_EQ(EditorCaptions::captionOf(share), "Tiges choisies: résineux (%)");

    QWidget inventory;  // rows of species under the headings of their columns
    label(&inventory, "Prisme: ", {40, 0, 69, 28});
    label(&inventory, "Hauteur: ", {111, 0, 69, 28});
    for (int r = 0; r < 2; ++r) label(&inventory, r ? "EPB" : "SAB", {2, 32 + r * 20, 36, 16});
    QLineEdit* firstPrism = box(&inventory, {40, 30, 67, 19});
    box(&inventory, {111, 30, 67, 19});
    box(&inventory, {40, 50, 67, 19});
    QLineEdit* secondHeight = box(&inventory, {111, 50, 67, 19});
    EXPECT_EQ(EditorCaptions::captionOf(firstPrism), "Prisme: SAB");
    EXPECT_EQ(EditorCaptions::captionOf(secondHeight), "Hauteur: EPB");

    QWidget description;  // a label above a row of another column is no heading
    label(&description, "Hauteur:", {180, 44, 50, 16});
    box(&description, {184, 66, 130, 20});
    label(&description, "Mortalité:", {132, 92, 58, 16});
    QLineEdit* mortality = box(&description, {192, 90, 36, 20});
    label(&description, "%", {230, 92, 12, 16});
    EXPECT_EQ(EditorCaptions::captionOf(mortality), "Mortalité (%)");
}
