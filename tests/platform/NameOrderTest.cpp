// Names sort as French readers expect, alike on both engines and in the program's own sorting:
// an accented letter beside its plain one, not after "z".
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <gtest/gtest.h>

#include "EachEngine.h"
#include "platform/Dataset.h"
#include "platform/NameOrder.h"

namespace {

// In the expected order; byte order puts every accented capital after "z" and "é" after "e…z".
const QStringList Names = {"Bélanger",          "Bouchard",          "Cote",           "côte",
                           "Côte",              "coté",              "D'Amour, Pierre", "Dubé, Jean",
                           "Éric",              "L'Heureux, Émilie", "L'Heureux, Réjean", "Lévesque, Denis",
                           "Levesque, Zoé",     "O'Neil",            "Ouellet",        "Saint-Éloi-du-Lac",
                           "Saint-Onésime"};

QStringList shuffled()
{
    QStringList names = Names;
    std::reverse(names.begin(), names.end());
    names.move(3, 11);
    return names;
}

void fill(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE Inf_prod (NO_ACT VARCHAR(4), NOM_PROD VARCHAR(60))")) << q.lastError().text();
    ASSERT_TRUE(q.prepare("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES (?, ?)"));
    int number = 0;
    for (const QString& name : shuffled()) {
        q.addBindValue(QString::number(++number).rightJustified(4, '0'));
        q.addBindValue(name);
        ASSERT_TRUE(q.exec()) << q.lastError().text();
    }
}

} // namespace

TEST(NameOrder, ProgramSortsNamesAsFrenchReadersDo)
{
    QStringList names = shuffled();
    std::sort(names.begin(), names.end(), NameOrder::less);
    EXPECT_EQ(names, Names);
    EXPECT_LT(NameOrder::compare("Saint-Éloi-du-Lac", "Saint-Onésime"), 0);
    EXPECT_EQ(NameOrder::compare("Côté", "Côté"), 0);
}

// Ages, classes and codes that start with a number follow its value, not its characters.
TEST(NameOrder, PickListItemsStartingWithANumberFollowItsValue)
{
    QStringList ages{"VIN", "120", "30", "10", "JIN", "90", "50", "70"};
    NameOrder::sortItems(ages);
    EXPECT_EQ(ages, (QStringList{"10", "30", "50", "70", "90", "120", "JIN", "VIN"}));
    QStringList drains{"50 - mauvais", "10 - rapide", "100 - nul", "20 - bon"};
    NameOrder::sortItems(drains);
    EXPECT_EQ(drains, (QStringList{"10 - rapide", "20 - bon", "50 - mauvais", "100 - nul"}));
    QStringList names{"Épais", "Mince", "Moyen"};
    NameOrder::sortItems(names);
    EXPECT_EQ(names, (QStringList{"Épais", "Mince", "Moyen"}));
}

TEST(NameOrder, BothEnginesOrderNamesAlikeInQueriesAndTableDatasets)
{
    onEachEngine([](const QSqlDatabase& db) {
        fill(db);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT NOM_PROD FROM Inf_prod ORDER BY " + NameOrder::by("NOM_PROD")))
            << q.lastError().text();
        QStringList queried;
        while (q.next()) queried << q.value(0).toString();
        EXPECT_EQ(queried, Names);

        // A table dataset ordered by a name index, as the owner sheet's navigator walks owners.
        Dataset owners(db, "wwInf_prod");
        owners.setTableName("Inf_prod");
        owners.setIndexFieldNames("NOM_PROD", true);
        owners.open();
        QStringList walked;
        for (owners.first(); !owners.eof(); owners.next()) walked << owners.fieldByName("NOM_PROD").asString();
        EXPECT_EQ(walked, Names);
    });
}
