// Conditions typed or built in the list dialogs: each form finds its rows on both engines, texts
// compare without case and padding, and hostile texts are refused before any query runs.
#include <QSqlQuery>
#include <vector>

#include "CatalogueFixture.h"
#include "reports/CatalogueStatements.h"
#include "reports/ConditionParser.h"

using namespace CatalogueFixture;

namespace {

class ConditionParserTest : public CatalogueTest {
protected:
    // The owners' numbers that the condition keeps, in order.
    QStringList owners(const QString& condition) const
    {
        const QString head = "SELECT P.NO_ACT FROM Inf_prod P";
        const ConditionText::Bound where = ConditionParser::parse(condition, ConditionParser::tablesOf(head), db);
        QSqlQuery q(db);
        DatasetSql::runPositional(q, head + " WHERE " + where.text + " ORDER BY P.NO_ACT", where.values);
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out;
    }

    struct Case {
        const char* condition;
        QStringList expected;
    };
    // Each condition keeps its owners; a condition refused by the parser or the engine fails its case.
    void expectOwners(const std::vector<Case>& cases) const
    {
        for (const Case& c : cases) {
            try {
                EXPECT_EQ(owners(c.condition), c.expected) << c.condition;
            } catch (const DatasetError& e) {
                ADD_FAILURE() << c.condition << " → " << e.what();
            }
        }
    }

    int ownerCount() const
    {
        QSqlQuery q(db);
        DatasetSql::runPositional(q, "SELECT COUNT(*) FROM Inf_prod", {});
        return q.next() ? q.value(0).toInt() : -1;
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, ConditionParserTest, ::testing::Values(Engine::Sqlite, Engine::Postgres));

TEST_P(ConditionParserTest, EachFormFindsItsRows)
{
    QSqlQuery q(db);
    DatasetSql::runPositional(q, "UPDATE Inf_prod SET DATE_NAIS = ? WHERE NO_ACT = ?",
                              {DatasetSql::toDb(db, QDate(1950, 12, 31)), "0002"});
    expectOwners({
        {"P.NOM_PROD = \"L'Heureux, Jean\"", {"0001"}},
        {"P.Nom_prod = 'L''Heureux, Jean'", {"0001"}},
        // padded to the field's width by the builder, and in another case
        {"P.NOM_PROD = \"tremblay, marie               \"", {"0002"}},
        {"P.MUNICIP IN (\"LÉVIS\", \"lévis\", \"\")", {"0001"}},
        {"P.DATE_NAIS = #12/31/1950#", {"0002"}},
        {"P.DATE_NAIS < #1960-01-01#", {"0002"}},
        {"P.ABON_JOURN = True", {"0001"}},
        {"P.ABON_JOURN = False", {"0002"}},
        {"P.NOM_PROD LIKE \"trem*\"", {"0002"}},
        {"P.DATE_NAIS Is Null", {"0001"}},
        {"P.DATE_NAIS IS NOT NULL", {"0002"}},
        {"NOT (P.ABON_JOURN = True)", {"0002"}},
        // as the builder writes "ou", "X" and closes the parentheses
        {"((P.NO_ACT = \"0001\" )OR( NOT ( P.NOM_PROD = \"L'Heureux, Jean\")))", {"0001", "0002"}},
        {"(P.NO_ACT = \"0001\" )AND( NOT ( P.NOM_PROD = \"Tremblay, Marie\"))", {"0001"}},
        {"AND NO_ACT <> \"0001\"", {"0002"}},
        {"P.NO_ACT >= 2", {}},
        // a field left empty (NULL: no telephone for either owner) is found by the dialogs' ""
        {"P.TEL_BUR IN (\"418\", \"\")", {"0001", "0002"}},
        {"P.TEL_BUR = \"\"", {"0001", "0002"}},
        {"P.TEL_BUR = \"418\"", {}},
        {"P.TEL_BUR <> \"\"", {}},
        {"P.TEL_BUR NOT IN (\"\")", {}},
    });
}

// Accented letters fold as the ASCII ones do, alike on both engines ("Lévis" is owner 0001's).
TEST_P(ConditionParserTest, AccentedLettersCompareWithoutCase)
{
    expectOwners({
        {"P.MUNICIP = \"LÉVIS\"", {"0001"}},
        {"P.MUNICIP IN (\"LÉVIS\")", {"0001"}},
        {"P.MUNICIP <> \"LÉVIS\"", {"0002"}},
        {"P.MUNICIP LIKE \"*ÉVIS\"", {"0001"}},
        {"P.MUNICIP = \"LEVIS\"", {}}, // an accent is not a case
    });
    QSqlQuery q(db);
    DatasetSql::runPositional(q, "SELECT UPPER(?), UPPER(?), UPPER(NULL)", {"hélène œuvre ÿ ß à", "abc"});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "HÉLÈNE ŒUVRE Ÿ ß À"); // one letter for one, as the server does
    EXPECT_EQ(q.value(1).toString(), "ABC");
    EXPECT_TRUE(q.isNull(2));
}

// A date typed between quotes against a date column is a date in either typed form, not a text
// compared letter by letter ("13/12/2022" would come after every date of the 2000s).
TEST_P(ConditionParserTest, DatesTypedAsTextCompareAsDates)
{
    QSqlQuery q(db);
    for (const auto& [owner, date] : {std::pair<const char*, QDate>{"0001", QDate(2019, 9, 15)}, {"0002", QDate(2023, 3, 1)}})
        DatasetSql::runPositional(q, "UPDATE Inf_prod SET DATE_STAT = ? WHERE NO_ACT = ?", {DatasetSql::toDb(db, date), owner});
    expectOwners({
        {"P.DATE_STAT > \"13/12/2022\"", {"0002"}},
        {"P.DATE_STAT > '2022-12-13'", {"0002"}},
        {"\"13/12/2022\" < P.DATE_STAT", {"0002"}},
        {"P.DATE_STAT < \"1/1/2020\"", {"0001"}},
        {"P.DATE_STAT = \"15/09/2019\"", {"0001"}},
        {"P.DATE_STAT IN (\"2019-09-15\", \"01/03/2023\")", {"0001", "0002"}},
        {"P.DATE_STAT NOT IN (\"2019-09-15\")", {"0002"}},
        {"P.DATE_NAIS = \"\"", {"0001", "0002"}},
        {"P.DATE_NAIS IN (\"\", \"2019-09-15\")", {"0001", "0002"}},
    });
    // each refusal says what is wrong with the date: its form, a day the calendar lacks, a year
    struct Refused {
        const char* condition;
        const char* said;
    } refused[] = {
        {"P.DATE_STAT > \"demain matin\"", "aaaa-mm-jj ou jj/mm/aaaa"},
        {"P.DATE_STAT > \"31/02/2022\"", "« 31/02/2022 » n'est pas une date du calendrier"},
        {"P.DATE_STAT IN (\"2019-09-15\", \"2022-13-01\")", "« 2022-13-01 » n'est pas une date du calendrier"},
        {"P.DATE_STAT > \"01/01/0026\"", "l'année 0026 n'est pas plausible"},
        {"P.DATE_STAT < \"0026-01-01\"", "l'année 0026 n'est pas plausible"},
        {"P.DATE_STAT > #01/01/0026#", "#01/01/0026#"},
    };
    for (const Refused& r : refused) {
        try {
            owners(r.condition);
            ADD_FAILURE() << r.condition << " was accepted";
        } catch (const DatasetError& e) {
            EXPECT_TRUE(e.text.contains(QString::fromUtf8(r.said))) << e.what();
            // the form is taught only to a text that has not got it
            EXPECT_EQ(e.text.contains("aaaa-mm-jj"), QString::fromUtf8(r.said).contains("aaaa")) << e.what();
        }
    }
}

// A number with a decimal comma, quoted or not, against a number column: read as the number the
// boxes read, on both engines (the server refused the text in English, SQLite compared it as text).
TEST_P(ConditionParserTest, NumbersTypedWithADecimalCommaCompareAsNumbers)
{
    const auto lots = [this](const QString& condition) {
        const QString head = "SELECT L.ID_PROP FROM Inf_prop L";
        const ConditionText::Bound where = ConditionParser::parse(condition, ConditionParser::tablesOf(head), db);
        QSqlQuery q(db);
        DatasetSql::runPositional(q, head + " WHERE " + where.text + " ORDER BY L.ID_PROP", where.values);
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out;
    };
    // The lots' total areas: P0001 10, P0002 20, P0003 5.
    const std::vector<Case> cases = {
        {"L.SUP_T > \"12,5\"", {"P0002"}},
        {"L.SUP_T > 12,5", {"P0002"}},
        {"L.SUP_T > 12.5", {"P0002"}},
        {"L.SUP_T < '7.5'", {"P0003"}},
        {"\"9,99\" < L.SUP_T", {"P0001", "P0002"}},
        {"L.SUP_T IN (\"5\", \"10,0\")", {"P0001", "P0003"}},
        {"L.SUP_T IN (5,10)", {"P0001", "P0003"}},
        {"L.SUP_T = \"\"", {}},
        {"L.SUP_T IN (\"\", \"20\")", {"P0002"}},
    };
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(lots(c.condition), c.expected) << c.condition;
        } catch (const DatasetError& e) {
            ADD_FAILURE() << c.condition << " → " << e.what();
        }
    }
    for (const char* refused : {"L.SUP_T > \"douze\"", "L.SUP_T > \"1,250.5\"", "L.SUP_T IN (\"5\", \"x\")"}) {
        try {
            lots(refused);
            ADD_FAILURE() << refused << " was accepted";
        } catch (const DatasetError& e) {
            EXPECT_TRUE(e.text.contains("n'est pas un nombre")) << e.what();
        }
    }
}

TEST_P(ConditionParserTest, HostileOrUnknownTextsAreRefusedBeforeAnyQuery)
{
    const char* refused[] = {
        "x\"; DELETE FROM Inf_prod; --",
        "P.NOM_PROD = \"x\"; DELETE FROM Inf_prod; --",
        "1=1) OR (1=1",
        "P.NO_ACT = \"1\") OR (1=1",
        "P.INCONNU = 1",
        "Z.NOM_PROD = 1",
        "P.NO_ACT IN (SELECT NO_ACT FROM Inf_prop)",
        "P.NO_ACT = (SELECT MIN(NO_ACT) FROM Inf_prod)",
        "1 = 1",
        "P.NOM_PROD",
        "P.NOM_PROD = ",
        "P.NOM_PROD = \"ouvert",
        "P.DATE_NAIS = #pas une date#",
        "P.NOM_PROD (not() = \"x\"",
    };
    for (const char* text : refused) {
        CatalogueRequest r;
        r.Choix_rap = "P1";
        r.Mrequete = text;
        const CatalogueAnswer a = prepare(r);
        EXPECT_TRUE(a.error.contains("La condition ne peut pas être utilisée"))
            << text << " → " << a.error.toStdString();
        EXPECT_FALSE(a.rows) << text;
        EXPECT_EQ(ownerCount(), 2) << text;
    }
}

// A saved condition file can hold anything: nesting far beyond what the builder writes is refused
// with the parser's message instead of exhausting the stack, while a deep but sane one still runs.
TEST_P(ConditionParserTest, DeepNestingIsRefusedWithoutEndingTheProgram)
{
    const QString test = "P.NO_ACT = \"0001\"";
    const struct {
        const char* name;
        QString condition;
    } refused[] = {
        {"20 000 nested parentheses", QString(20000, '(') + test + QString(20000, ')')},
        {"50 000 NOT", QString("NOT ").repeated(50000) + test},
        {"100 000 unclosed parentheses", QString(100000, '(')},
        {"one level past the limit", QString(65, '(') + test + QString(65, ')')},
    };
    for (const auto& c : refused) {
        CatalogueRequest r;
        r.Choix_rap = "P1";
        r.Mrequete = c.condition;
        const CatalogueAnswer a = prepare(r);
        EXPECT_TRUE(a.error.contains("La condition ne peut pas être utilisée : elle imbrique plus de 64 niveaux"))
            << c.name << " → " << a.error.left(200).toStdString();
        EXPECT_FALSE(a.rows) << c.name;
    }
    // 32 parentheses around 8 "NOT (NOT (…))": 64 levels, the most accepted, run on both engines.
    QString deep = test;
    for (int i = 0; i < 8; ++i) deep = "NOT (NOT (" + deep + "))";
    const QByteArray deepest = (QString(32, '(') + deep + QString(32, ')')).toUtf8();
    expectOwners({{deepest.constData(), {"0001"}}});
}

// A condition beyond what the engines run in reasonable time, or one that compares nothing, is
// refused by the parser in French, on both engines, before the engine sees it; one at the limits,
// written the costliest way (texts compared without case, "" also finding empty fields), runs.
TEST_P(ConditionParserTest, ConditionsBeyondTheLimitsOrWithoutComparisonAreRefused)
{
    const QString test = "P.NO_ACT = \"0001\"";
    const auto joined = [](const QString& term, const char* joiner, int count) {
        QStringList terms;
        for (int i = 0; i < count; ++i) terms << term;
        return terms.join(joiner);
    };
    const auto inList = [](int count) {
        QStringList values;
        for (int i = 1; i < count; ++i) values << QString("\"x%1\"").arg(i);
        return "P.NO_ACT IN (" + values.join(", ") + ", \"0001\")";
    };
    const struct {
        const char* name;
        QString condition;
        const char* why;
    } refused[] = {
        {"1 000 OR", joined(test, " OR ", 1000), "elle compte plus de 200 comparaisons"},
        {"2 000 AND", joined("P.NOM_PROD = \"\"", " AND ", 2000), "elle compte plus de 200 comparaisons"},
        {"one comparison past the limit", joined(test, " OR ", 201), "elle compte plus de 200 comparaisons"},
        {"40 000 values", inList(40000), "elle compte plus de 2 000 valeurs"},
        {"one value past the limit", inList(2001), "elle compte plus de 2 000 valeurs"},
        {"values spread over comparisons", joined("P.NO_ACT IN (" + joined("\"1\"", ", ", 100) + ")", " OR ", 21),
         "elle compte plus de 2 000 valeurs"},
        {"one character past the limit", test + QString(1000001 - test.size(), ' '),
         "elle compte plus de 1 000 000 caractères"},
        {"AND alone", "AND", "« AND » doit relier deux comparaisons"},
        {"AND and blanks", "  and  \n ", "« AND » doit relier deux comparaisons"},
        {"AND before nothing but AND", "AND AND", "« AND » est inattendu"},
    };
    for (const auto& c : refused) {
        CatalogueRequest r;
        r.Choix_rap = "P1";
        r.Mrequete = c.condition;
        const CatalogueAnswer a = prepare(r);
        EXPECT_TRUE(a.error.contains(QString("La condition ne peut pas être utilisée : ") + c.why))
            << c.name << " → " << a.error.left(200).toStdString();
        EXPECT_FALSE(a.rows) << c.name;
    }
    expectOwners({{"AND P.NO_ACT = \"0002\"", {"0002"}}});
    const QByteArray terms = ("(" + joined("P.NOM_PROD = \"\"", " OR ", 199) + " OR " + test + ")").toUtf8();
    const QByteArray values = inList(2000).toUtf8();
    const QByteArray both = (QString(60, '(') + joined(test, " AND ", 100) + " AND " + joined("P.MUNICIP = \"\"", " OR ", 99)
                             + " OR " + inList(1800) + QString(60, ')'))
                                .toUtf8();
    expectOwners({
        {terms.constData(), {"0001"}},
        {values.constData(), {"0001"}},
        {both.constData(), {"0001"}},
    });
}

TEST_P(ConditionParserTest, OrderIsCheckedColumnsOnly)
{
    CatalogueRequest r;
    r.Choix_rap = "P1";
    r.Mordre = "P.NOM_PROD DESC, P.NO_ACT";
    const CatalogueAnswer a = prepare(r);
    ASSERT_TRUE(a.rows);
    EXPECT_EQ(text(a, 0, "NO_ACT"), "0002");
    for (const char* bad : {"P.NOM_PROD; DROP TABLE Inf_prod", "P.INCONNU", "1", "P.NOM_PROD,"}) {
        r.Mordre = bad;
        EXPECT_FALSE(prepare(r).ok()) << bad;
    }
    EXPECT_EQ(ownerCount(), 2);
}

TEST(ConditionParserTables, LastFromPartWithJoinsAndBrackets)
{
    const auto names = [](const QString& statement) {
        QStringList out;
        for (const ConditionParser::Table& t : ConditionParser::tablesOf(statement)) out << t.name + " " + t.alias;
        return out.join(", ");
    };
    EXPECT_EQ(names("SELECT * FROM Inf_prod P,[Action] A WHERE P.No_act = A.No_act"), "Inf_prod P, Action A");
    EXPECT_EQ(names("SELECT 1 FROM Banque_h T UNION ALL SELECT 2 FROM Banque_f T LEFT JOIN TRAVAUX D ON D.CODE_INT "
                    "= T.CODE_INT, Inf_rap R WHERE T.No_rap = R.No_rap AND "),
              "Banque_f T, TRAVAUX D, Inf_rap R");
    EXPECT_EQ(names("SELECT * FROM Inf_prod"), "Inf_prod Inf_prod");
}

} // namespace
