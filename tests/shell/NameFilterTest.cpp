// The owner-name filter on both engines: letter case and accents ignored, typed pattern
// characters taken literally, the text always bound.
#include <QStringList>

#include "EngineFixture.h"
#include "platform/Dataset.h"
#include "shell/NameFilter.h"

namespace {

// Parameterised test: ON_BOTH_ENGINES at the end runs each case once per engine, and db() is that
// engine's connection.
class NameFilterTest : public EngineTest {};

TEST_P(NameFilterTest, FindsNamesWhateverTheirCaseAndAccents)
{
    execSql(db(), "CREATE TABLE Inf_prod (NO_ACT VARCHAR(4) PRIMARY KEY, NOM_PROD VARCHAR(60))");
    const QStringList names = {"Lévesque, Denis", "D'Anjou, Jean", "LEVESQUE Marc", "100% Bois inc.",
                               "Forêt_du_Nord", "Martin*Rose", "Œuvre Boisée"};
    for (int i = 0; i < names.size(); ++i)
        execSql(db(), "INSERT INTO Inf_prod VALUES (:n, :nom)", {{"n", QString::number(i)}, {"nom", names[i]}});
    // A row whose name is NULL: no case lists it, not even the empty typed text, so the condition
    // has to leave NULL names out.
    execSql(db(), "INSERT INTO Inf_prod VALUES ('99', NULL)");

    struct Case {
        QString typed;
        QStringList found;
    };
    // The empty typed text finds every non-NULL name, while "[" and the quote-laden text find
    // nothing and leave the table whole for the cases after them.
    const QVector<Case> cases = {
        {"lévesque", {"LEVESQUE Marc", "Lévesque, Denis"}},
        {"LÉVESQUE", {"LEVESQUE Marc", "Lévesque, Denis"}},
        {"levesque, d", {"Lévesque, Denis"}},
        {"d'anjou", {"D'Anjou, Jean"}},
        {"D'ANJOU", {"D'Anjou, Jean"}},
        {"%", {"100% Bois inc."}},
        {"_", {"Forêt_du_Nord"}},
        {"FORET", {"Forêt_du_Nord"}},
        {"*", {"Martin*Rose"}},
        {"œuvre", {"Œuvre Boisée"}},
        {"[", {}},
        {"'; DROP TABLE Inf_prod; --", {}},
        {"", {"100% Bois inc.", "D'Anjou, Jean", "Forêt_du_Nord", "LEVESQUE Marc", "Lévesque, Denis", "Martin*Rose",
              "Œuvre Boisée"}},
    };
    for (const Case& c : cases) {
        // The condition comes as an SQL fragment plus one named parameter; the typed text reaches
        // the query only as that bound value.
        const NameFilter::Condition cond = NameFilter::contains(db(), "NOM_PROD", c.typed);
        Dataset ds(db());
        ds.setSql("SELECT NOM_PROD FROM Inf_prod WHERE " + cond.sql + " ORDER BY NO_ACT");
        ds.setParam(cond.param, cond.value);
        ds.open();
        QStringList found;
        for (ds.first(); !ds.eof(); ds.next()) found << ds.field("NOM_PROD").asString();
        // Both lists are sorted, so the check ignores the NO_ACT order the query returns.
        found.sort();
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(found, expected) << c.typed.toStdString();
    }
}

ON_BOTH_ENGINES(NameFilterTest);

} // namespace
