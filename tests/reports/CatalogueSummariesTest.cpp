// The works summaries computed by the database, and the shared lot lists.
#include "CatalogueFixture.h"
#include "reports/CatalogueFills.h"
#include "reports/LotLists.h"
#include "reports/SummaryCoverage.h"
#include "reports/WorksReportRequest.h"
#include <QFileInfo>

using namespace CatalogueFixture;

namespace {

// "key / activity: column=value …" for the non-empty sums of each row, in the report's order.
QStringList sums(const CatalogueAnswer& a, const QString& key, const QStringList& columns)
{
    QStringList rows;
    for (int r = 0; a.rows && r < a.rows->rowCount(); ++r) {
        // Each row starts with its key and activity, so a row with no activity reads "key / "
        // followed by its sums.
        QStringList parts{text(a, r, key) + " / " + text(a, r, "CODE_ACT")};
        for (const QString& c : columns) {
            const QString v = text(a, r, c);
            // Only null sums are dropped, so a zero still shows as "=0".
            if (!v.isEmpty()) parts << c + "=" + v;
        }
        rows << parts.join(' ');
    }
    return rows;
}

const QString Codes = " T.Code_int in (\"EC1\",\"PL1\",\"\") ";
const QStringList Columns{"SUP_FACT", "MONT_FACT", "SUP_EXEC", "SUP_COURS", "MONT_COURS", "SUP_PROG", "MONT_PROG",
                          "SUP_TOTAL", "MONT_PART", "Mont_budg"};

TEST_P(CatalogueTest, AccountByActivity)
{
    // Drainage has a rate and budget of 700 under ENVB only. EC1 gains budgets under envelopes AB
    // (11) and ABC (100) to check that envelopes are matched whole.
    insert(db, "TRAVAUX", {{"CODE_INT", "DR1"}, {"CODE_ACT", "DR01"}, {"TRAITEMENT", "Drainage"}});
    insert(db, "Taux", {{"CODE_INT", "DR1"}, {"ENV_BUDGET", "ENVB"}, {"TAUX_AR", 10.0}, {"BUDGET_AR", 700.0}});
    insert(db, "Taux", {{"CODE_INT", "EC1"}, {"ENV_BUDGET", "AB"}, {"BUDGET_AR", 11.0}});
    insert(db, "Taux", {{"CODE_INT", "EC1"}, {"ENV_BUDGET", "ABC"}, {"BUDGET_AR", 100.0}});
    struct Case {
        const char* name;
        const char* states;
        QString condition;
        const char* envelopes;
        const char* programmes;
        QStringList expected;
    };
    // The invoiced condition adds a state clause and an executant clause, both of which the
    // report's passes must handle.
    const QString pf = Codes + "AND Etat in (\"PF\",\"\") AND R.Executant in (\"Coop\",\"\") ";
    // Worked numbers: archived PL01 is (3 - 1) x 200 = 400. PL01 in progress is 1.25 x 200 = 250.
    // EC01 with PROG1 adds 1.5 x 100 = 150 to 130 for a share of 280. Choosing ABC gives EC01 a
    // budget of 100, not 111 with AB added, and shows DR01's 700 with no works. With "99" and
    // "PE", PL01 totals 3 + 1.25 = 4.25 ha.
    const Case cases[] = {
        {"archived only: one pass, no budget", "\"99\",", Codes + "AND Etat <> \"--\" ", "\"ENV1\",", "",
         {"-Toutes les municipalités / PL01 SUP_FACT=3 MONT_FACT=400 SUP_TOTAL=3 MONT_PART=400",
          "Lévis / PL01 SUP_FACT=3 MONT_FACT=400 SUP_TOTAL=3 MONT_PART=400"}},
        {"invoiced, in progress above 0 per municipality, always for all", "\"PF\",", pf, "\"ENV1\",", "",
         {"-Toutes les municipalités / EC01 SUP_FACT=2 MONT_FACT=130 SUP_COURS=0 MONT_COURS=0 SUP_TOTAL=2 "
          "MONT_PART=130 Mont_budg=5000",
          "-Toutes les municipalités / PL01 SUP_COURS=1.25 MONT_COURS=250 SUP_TOTAL=1.25 Mont_budg=3000",
          "Lévis / PL01 SUP_COURS=1.25 MONT_COURS=250 SUP_TOTAL=1.25 Mont_budg=3000",
          "Saint-Anselme / EC01 SUP_FACT=2 MONT_FACT=130 SUP_TOTAL=2 MONT_PART=130 Mont_budg=5000"}},
        {"programmed works of the chosen programmes; whole envelopes only; an unused activity's budget",
         "\"PF\",\"PS\",", pf, "\"ABC\",\"ENVB\",", "\"PROG1 \",",
         {"-Toutes les municipalités / DR01 Mont_budg=700",
          "-Toutes les municipalités / EC01 SUP_FACT=2 MONT_FACT=130 SUP_COURS=0 MONT_COURS=0 SUP_PROG=1.5 "
          "MONT_PROG=150 SUP_TOTAL=2 MONT_PART=280 Mont_budg=100",
          "-Toutes les municipalités / PL01 SUP_COURS=1.25 MONT_COURS=250 SUP_TOTAL=1.25",
          "Lévis / PL01 SUP_COURS=1.25 MONT_COURS=250 SUP_TOTAL=1.25",
          "Saint-Anselme / EC01 SUP_FACT=2 MONT_FACT=130 SUP_PROG=1.5 MONT_PROG=150 SUP_TOTAL=2 MONT_PART=280 "
          "Mont_budg=100"}},
        {"\"99\" with \"PE\": the passes replace the state clause whatever its form", "\"99\",\"PE\",",
         Codes + "AND Etat <> \"--\" ", "", "",
         {"-Toutes les municipalités / EC01 SUP_COURS=0 MONT_COURS=0 SUP_TOTAL=0",
          "-Toutes les municipalités / PL01 SUP_FACT=3 MONT_FACT=400 SUP_COURS=1.25 MONT_COURS=250 SUP_TOTAL=4.25 "
          "MONT_PART=400",
          "Lévis / PL01 SUP_FACT=3 MONT_FACT=400 SUP_COURS=1.25 MONT_COURS=250 SUP_TOTAL=4.25 MONT_PART=400",
          "Saint-Anselme / EC01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueRequest request = works("RT4", c.states, c.condition);
        request.Menv_b = c.envelopes;
        request.Mprog = c.programmes;
        const CatalogueAnswer a = prepare(request);
        ASSERT_TRUE(a.ok()) << a.error;
        EXPECT_EQ(sums(a, "MUNICIPAL", Columns), c.expected);
    }
    // A programmed area of 0 still makes the rows of its line, with nothing added.
    execSql(db, "UPDATE Banque_t SET S_PROGRAM = 0");
    CatalogueRequest request = works("RT4", "\"PS\",", Codes + "AND Etat in (\"PS\",\"\") ");
    request.Mprog = "\"PROG1\",";
    const CatalogueAnswer zero = prepare(request);
    // The Saint-Anselme EC01 row is still there, with neither programmed sum shown.
    EXPECT_TRUE(sums(zero, "MUNICIPAL", {"SUP_PROG", "MONT_PROG"}).contains("Saint-Anselme / EC01"));
}

TEST_P(CatalogueTest, SummaryByTechnicianAndByOwner)
{
    // A line in another state makes its technician's row without sums.
    insert(db, "Banque_f", {{"NO_PRESC", Presc2}, {"NO_RAP", "1"}, {"CODE_ACT", "PL01"}, {"CODE_INT", "PL1"},
                            {"ETAT", "XX"}, {"SUPERFICIE", 9.0}, {"TAUX", 1.0}});
    CatalogueRequest rt8 = works("RT8", "\"PF\",", Codes);
    rt8.Mprog = "\"PROG1\",";
    rt8.Menv_b = "\"ENV1\",";
    const CatalogueAnswer t = prepare(rt8);
    ASSERT_TRUE(t.ok()) << t.error;
    // The technician summary is printed on the rap_trav4.rtm template.
    EXPECT_TRUE(QFileInfo(t.templatePath).fileName() == "rap_trav4.rtm");
    // Rows by activity, whatever the order the lines were met in (Gagnon's EC01 comes from the
    // prescribed pass, after Roy's PL01): each activity's all-technicians row first, then its
    // technicians by name.
    EXPECT_EQ(sums(t, "RESP_EX", Columns),
              (QStringList{"-Tous les techniciens / EC01 SUP_FACT=2 MONT_FACT=130 SUP_PROG=1.5 MONT_PROG=150 "
                           "SUP_TOTAL=2 MONT_PART=280 Mont_budg=5000",
                           "Bélanger / EC01 SUP_FACT=2 MONT_FACT=130 SUP_TOTAL=2 MONT_PART=130 Mont_budg=5000",
                           "Gagnon / EC01 SUP_PROG=1.5 MONT_PROG=150 MONT_PART=150 Mont_budg=5000",
                           "-Tous les techniciens / PL01 Mont_budg=3000",
                           "Roy / PL01 Mont_budg=3000"}));

    struct Case {
        const char* states;
        QStringList expected;
    };
    const QStringList owner{"Mont_fact", "Mont_exec", "Mont_cours", "Mont_total"};
    // RT2 sums by owner. The XX line's 9 ha at rate 1 gives owner 0002 an invoiced 9 under either
    // state list. With PF, the 250 in progress on P0003 raises the total to 259, and L'Heureux's
    // EC1 in progress shows as 0.
    for (const Case& c : {Case{"\"PS\",", {"0001 /  Mont_fact=130 Mont_total=130", "0002 /  Mont_fact=9 Mont_total=9"}},
                          Case{"\"PF\",", {"0001 /  Mont_fact=130 Mont_cours=0 Mont_total=130",
                                           "0002 /  Mont_fact=9 Mont_cours=250 Mont_total=259"}}}) {
        SCOPED_TRACE(c.states);
        const CatalogueAnswer a = prepare(works("RT2", c.states, Codes));
        ASSERT_TRUE(a.ok()) << a.error;
        EXPECT_EQ(sums(a, "No_act", owner), c.expected);
        EXPECT_EQ(text(a, 0, "Nom_prod"), "L'Heureux, Jean");
    }
}

// A prescribed line's empty programme is one programme, whether the line holds '' (typed lines) or
// NULL (a programme cleared from its list): every summary and works list that chooses by programme
// takes both with the empty programme, chosen programmes or not, as the database counts them.
TEST_P(CatalogueTest, APrescribedLineWithAnEmptyProgrammeIsSummedWhicheverEmptyItHolds)
{
    // Two more prescribed EC1 lines on Presc1, one with an empty programme (0.5 ha) and one with
    // NULL (0.25 ha), so that both empties add up to 0.75.
    insert(db, "Banque_t", {{"NO_PRESC", Presc1}, {"NO_LIGNE", "2"}, {"ID_PROP", "P0001"}, {"CODE_INT", "EC1"},
                            {"ENV_BUDGET", "ENV1"}, {"ETAT", "PS"}, {"PROGRAM", ""}, {"SUPERF_P", 0.5}, {"S_PROGRAM", 0.5}});
    insert(db, "Banque_t", {{"NO_PRESC", Presc1}, {"NO_LIGNE", "3"}, {"ID_PROP", "P0001"}, {"CODE_INT", "EC1"},
                            {"ENV_BUDGET", "ENV1"}, {"ETAT", "PS"}, {"PROGRAM", QVariant()}, {"SUPERF_P", 0.25},
                            {"S_PROGRAM", 0.25}});
    // The programmed area of EC1 the summaries must give: the chosen programmes' and the empty one's.
    const auto programmed = [&](const QStringList& chosen) {
        QString in = "''";
        for (const QString& c : chosen) in += ", '" + c + "'";
        // The database's own sum: with PROG1 chosen it is 1.5 + 0.5 + 0.25 = 2.25, and with
        // nothing chosen it is 0.75.
        return queryValue(db, "SELECT SUM(S_PROGRAM) FROM Banque_t WHERE ETAT = 'PS' AND CODE_INT = 'EC1' AND "
                              "S_PROGRAM > 0 AND COALESCE(PROGRAM, '') IN (" + in + ")")
            .toDouble();
    };
    ASSERT_DOUBLE_EQ(programmed({}), 0.75);
    struct Case {
        // Passed as is to WorksReportRequest::build: 11 gives the technician summary and 4 the
        // activity account.
        int kind;                // of the works report dialog
        QStringList states;
        QStringList programmes;  // chosen in "Programmation"
        QString key, row;        // the summary row of EC1's prescribed works
        QString coverage;        // its heading
    } cases[] = {
        {11, {"PS - Prescrit"}, {}, "RESP_EX", "Gagnon", "Programmes : (vide) — États : PS"},
        {11, {"PS - Prescrit"}, {"PROG1"}, "RESP_EX", "Gagnon", "Programmes : PROG1, (vide) — États : PS"},
        {11, {"PS - Prescrit", "PE - Exécuté", "PF - Facturé"}, {"PROG1"}, "RESP_EX", "-Tous les techniciens",
         "Programmes : PROG1, (vide) — États : PS, PE, PF"},
        // the activity account has no programme list: the empty programme alone
        {4, {"PS - Prescrit", "PE - Exécuté", "PF - Facturé"}, {}, "MUNICIPAL", "Saint-Anselme",
         "Programmes : (vide) — États : PS, PE, PF"},
        {4, {"PF - Facturé"}, {}, "MUNICIPAL", "Saint-Anselme", "Programmes : (vide) — États : PF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.states.join('+') + " / " + c.programmes.join('+') + " kind " + QString::number(c.kind)).toStdString());
        WorksReportChoices choices;
        choices.kind = c.kind;
        choices.states = c.states;
        choices.programmes = c.programmes;
        choices.works = {{"EC1", "EC01", "ECL-CO"}, {"PL1", "PL01", "PLANT"}};
        const CatalogueRequest request = WorksReportRequest::build(choices, {});
        const CatalogueAnswer a = prepare(request);
        ASSERT_TRUE(a.ok()) << a.error;
        // Stays -1 when no row matches, so a missing summary row fails the comparison below.
        double area = -1;
        for (int r = 0; r < a.rows->rowCount(); ++r)
            if (text(a, r, c.key) == c.row && text(a, r, "CODE_ACT") == "EC01") area = text(a, r, "SUP_PROG").toDouble();
        EXPECT_DOUBLE_EQ(area, programmed(c.programmes));
        EXPECT_EQ(a.coverage, c.coverage);
    }
    // The follow-up of the prescribed works lists each line of the chosen programmes and the empty one.
    WorksReportChoices followUp;
    followUp.kind = 1;
    followUp.states = QStringList{"PS - Prescrit"};
    followUp.programmes = QStringList{"PROG1"};
    followUp.works = {{"EC1", "EC01", "ECL-CO"}, {"PL1", "PL01", "PLANT"}};
    const CatalogueAnswer listed = prepare(WorksReportRequest::build(followUp, {}));
    ASSERT_TRUE(listed.ok()) << listed.error;
    EXPECT_EQ(listed.rows->rowCount(), queryValue(db, "SELECT COUNT(*) FROM Banque_t WHERE ETAT = 'PS' AND "
                                                      "COALESCE(PROGRAM, '') IN ('', 'PROG1')").toInt());
    EXPECT_EQ(listed.rows->rowCount(), 4);
}

TEST_P(CatalogueTest, LotListsAreSharedAndRebuiltWhole)
{
    // The lot lists are empty until the first rebuild fills List_lot.
    EXPECT_EQ(prepare(CatalogueRequest{"L1"}).rows->rowCount(), 0); // nothing until the first rebuild
    LotLists::rebuild(db);
    const CatalogueAnswer lots = prepare(CatalogueRequest{"L1", {}, {}, {}, "L.LOT"});
    ASSERT_TRUE(lots.ok()) << lots.error;
    ASSERT_EQ(lots.rows->rowCount(), 3);
    // Owner 0001's property 1 spans lots 12 and 13, for 10 + 20 = 30 ha in total.
    EXPECT_EQ(text(lots, 0, "Liste_lot"), "12, 13");
    EXPECT_EQ(text(lots, 0, "Sup_t_t"), "30");
    EXPECT_EQ(text(lots, 2, "Liste_lot"), "7");

    // A second connection to the same SQLite file stands for another workstation. It reads this
    // rebuild, adds lot 14 to property 0001/1 and rebuilds, and this connection then reads the new
    // list.
    if (lite_) { // another workstation reads this rebuild, and this one reads the other's
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "autre-poste");
            other.setDatabaseName(lite_->path());
            ASSERT_TRUE(other.open());
            EXPECT_EQ(queryValue(other, "SELECT Liste_lot FROM List_lot WHERE NO_ACT = '0001'").toString(), "12, 13");
            insert(other, "Inf_prop", {{"ID_PROP", "P0008"}, {"NO_ACT", "0001"}, {"NO_PROP", "1"}, {"LOT", "14"}});
            LotLists::rebuild(other);
            other.close();
        }
        // Removed only once the inner block has released the connection's last handle.
        QSqlDatabase::removeDatabase("autre-poste");
        EXPECT_EQ(text(prepare(CatalogueRequest{"L1", {}, {}, {}, "L.LOT"}), 0, "Liste_lot"), "12, 13, 14");
        // Takes the extra lot back out and rebuilds, so the lists return to the fixture's.
        execSql(db, "DELETE FROM Inf_prop WHERE ID_PROP = 'P0008'");
        LotLists::rebuild(db);
    }
    const QVector<LotLists::Key> chosen{{"0002", "1"}};
    // Computes only the chosen property: lot "7" with p = 2.5, half of P0003's 5 ha.
    const QVector<LotLists::Property> one = LotLists::compute(db, &chosen);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].lots, "7");
    EXPECT_EQ(one[0].p, 2.5);

    // A rebuild that fails halfway leaves the previous lists.
    insert(db, "Inf_prop", {{"ID_PROP", "P0009"}, {"NO_ACT", "0002"}, {"NO_PROP", "2"}, {"LOT", "8"}});
    if (DatasetSql::isPostgres(db)) {
        execSql(db, "CREATE FUNCTION refus() RETURNS trigger AS $$ BEGIN IF NEW.no_prop = '2' THEN "
                    "RAISE EXCEPTION 'refus'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        execSql(db, "CREATE TRIGGER refus BEFORE INSERT ON list_lot FOR EACH ROW EXECUTE FUNCTION refus()");
    } else {
        execSql(db, "CREATE TRIGGER refus BEFORE INSERT ON List_lot WHEN NEW.NO_PROP = '2' "
                    "BEGIN SELECT RAISE(ABORT, 'refus'); END");
    }
    EXPECT_THROW(LotLists::rebuild(db), DatasetError);
    // The two lists from before the failed rebuild remain.
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM List_lot").toInt(), 2);
    // PostgreSQL names the trigger's table when dropping it, and SQLite does not.
    execSql(db, "DROP TRIGGER refus" + QString(DatasetSql::isPostgres(db) ? " ON list_lot" : ""));
    LotLists::rebuild(db);
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM List_lot").toInt(), 3);
}

// The lots of a property as a reader counts them, nothing after the last.
TEST(LotLists, LotsInNumberOrderWithoutATrailingComma)
{
    // Lots sort by their leading number and then by suffix, so 9 < 9A < 10 < 100. A lot that does
    // not start with a digit comes after the numbered ones, and an empty list gives empty text.
    struct Case { QStringList lots; const char* list; } cases[] = {
        {{"13", "48", "9"}, "9, 13, 48"},
        {{"28", "30", "48"}, "28, 30, 48"},
        {{"9A", "100", "9", "P-2", "10"}, "9, 9A, 10, 100, P-2"},
        {{"7"}, "7"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LotLists::join(c.lots), c.list) << c.lots.join('|').toStdString();
}

TEST_P(CatalogueTest, LotListsKeptPerRunBecomeOneSharedList)
{
    // The table as earlier versions made it, rows of two runs.
    execSql(db, "DROP TABLE List_lot");
    const QString key = DatasetSql::isPostgres(db) ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    execSql(db, "CREATE TABLE List_lot (ID " + key + ", CLE_SESSION VARCHAR(36), NO_ACT VARCHAR(4), "
                "NO_PROP VARCHAR(2), Liste_lot TEXT, Sup_t_a DOUBLE PRECISION, Sup_t_b DOUBLE PRECISION, "
                "Sup_t_r DOUBLE PRECISION, Sup_t_t DOUBLE PRECISION, Sup_t_p DOUBLE PRECISION)");
    execSql(db, "CREATE INDEX ix_list_lot_cle_session_no_act_no_prop ON List_lot (CLE_SESSION, NO_ACT, NO_PROP)");
    execSql(db, "INSERT INTO List_lot (CLE_SESSION, NO_ACT, NO_PROP) VALUES ('a', '0001', '1'), ('b', '0001', '1')");
    // Deleting steps 3 and later from the record makes ensure() apply them again.
    execSql(db, "DELETE FROM Version_schema WHERE ETAPE >= 3"); // as a database made before that step
    QString error;
    ASSERT_TRUE(MainSchema::ensure(db, &error)) << error.toStdString();
    QSqlQuery q(db);
    // After ensure() the session column is gone and the old rows are dropped. The next rebuild
    // writes one row per property, which gives the fixture's two.
    EXPECT_FALSE(q.exec("SELECT CLE_SESSION FROM List_lot"));
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM List_lot").toInt(), 0);
    LotLists::rebuild(db);
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM List_lot").toInt(), 2);
}

} // namespace
