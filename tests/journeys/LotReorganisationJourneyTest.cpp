// The owner sheet's local reorganisation of lots in the running program: the question names what
// moves from which lot before anything does; Non leaves every record where it was, Oui moves them.
#include <QAbstractButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "shell/Global_v.h"
#include "sheets/TInfo_prod.h"

namespace {

class LotReorganisationJourney : public ProgramTest {};

} // namespace

TEST_P(LotReorganisationJourney, TheQuestionSaysWhatMovesAndNonMovesNothing)
{
    RunningProgram& p = program();
    // An owner whose second lot (in the sheet's order) has stands; all its lots made one property.
    const QString noAct = p.value("SELECT MIN(L.NO_ACT) FROM Inf_prop L WHERE EXISTS (SELECT 1 FROM Inf_peup S WHERE "
                                  "S.ID_PROP = L.ID_PROP) AND (SELECT COUNT(*) FROM Inf_prop O WHERE O.NO_ACT = L.NO_ACT) > 1")
                              .toString();
    ASSERT_FALSE(noAct.isEmpty()) << "no owner with two lots and stands";
    p.exec("UPDATE Inf_prop SET NO_PROP = '01' WHERE NO_ACT = :a", {{"a", noAct}});
    const QString stands = "SELECT COUNT(*) FROM Inf_peup S JOIN Inf_prop L ON L.ID_PROP = S.ID_PROP WHERE L.NO_ACT = :a "
                           "AND L.ID_PROP = :l";
    const QString first = p.value("SELECT ID_PROP FROM Inf_prop WHERE NO_ACT = :a ORDER BY NO_PROP, LOT", {{"a", noAct}}).toString();
    const int total = p.value("SELECT COUNT(*) FROM Inf_peup S JOIN Inf_prop L ON L.ID_PROP = S.ID_PROP WHERE L.NO_ACT = :a",
                              {{"a", noAct}}).toInt();
    const int onFirst = p.value(stands, {{"a", noAct}, {"l", first}}).toInt();
    if (onFirst == total) GTEST_SKIP() << "every stand already on the first lot";

    p.openOwner(noAct);
    ASSERT_EQ(p.shownSheet(), Info_prod);
    Global_v::Mode_administrateur = true;
    auto* button = RunningProgram::control<QAbstractButton>(Info_prod, "Button_reorg");
    ASSERT_TRUE(button);
    p.messages.asked.clear();
    p.messages.shown.clear();
    p.messages.answers = {Messages::Answer::No};
    button->click();
    ASSERT_EQ(p.messages.asked.size(), 1);
    // One line per lot that hands its records over: their stands add up to those not on the first.
    int named = 0;
    QRegularExpressionMatchIterator it = QRegularExpression("(\\d+) peuplement\\(s\\)").globalMatch(p.messages.asked.first());
    while (it.hasNext()) named += it.next().captured(1).toInt();
    EXPECT_EQ(named, total - onFirst) << p.messages.asked.first().toStdString();
    EXPECT_TRUE(p.messages.asked.first().contains("Les visites et les polygones de la carte restent à leur lot"));
    EXPECT_FALSE(p.messages.shown.contains("Mise à jour terminée !!!"));
    EXPECT_EQ(p.value(stands, {{"a", noAct}, {"l", first}}).toInt(), onFirst) << "Non moved nothing";

    p.messages.asked.clear();
    p.messages.answers = {Messages::Answer::Yes};
    button->click();
    Global_v::Mode_administrateur = false;
    EXPECT_EQ(p.messages.asked.size(), 1);
    EXPECT_EQ(p.value(stands, {{"a", noAct}, {"l", first}}).toInt(), total);
    EXPECT_TRUE(p.messages.shown.contains("Mise à jour terminée !!!"));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, LotReorganisationJourney, testing::Values(Engine::Sqlite), engineName);
