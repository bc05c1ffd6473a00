// The work tables of the works lists, invoices, parcel history and plants: what each fill writes,
// as tables of cases over the small fixture.
#include "CatalogueFixture.h"
#include "reports/CatalogueFills.h"

using namespace CatalogueFixture;

namespace {

// Builds count comma-terminated quoted codes: count - 1 fillers Z00, Z01, … and then last, so
// codes(3, "PL1") gives "Z00","Z01","PL1",. That is the same form works() puts in Mtravaux, and it
// places last at index count - 1.
QString codes(int count, const QString& last)
{
    QString list;
    for (int i = 0; i + 1 < count; ++i) list += QString("\"Z%1\",").arg(i, 2, 10, QChar('0'));
    return list + "\"" + last + "\",";
}

// Builds count comma-terminated titles "A000W00000", "A001W00001", …, whose first four characters
// and remainder show up separately as Code_tra and Code_pro in the test below.
QString titles(int count)
{
    QString list;
    for (int i = 0; i < count; ++i) list += QString("\"A%1W%2\",").arg(i, 3, 10, QChar('0')).arg(i, 5, 10, QChar('0'));
    return list;
}

// Each case runs the RT1 works follow-up with one state list, condition, programme list and order,
// then compares every row's chosen columns, joined by '|', and the expected map field. An empty
// condition falls back to codes2, so only the history case adds a state clause.
TEST_P(CatalogueTest, WorksFollowUpRowsByStateGroup)
{
    struct Case {
        const char* name;
        const char* states;
        const char* condition;
        const char* prog;
        const char* order;
        // Each entry of expected is one row joined by '|', in the order the report gives them.
        QStringList expected; // per row: owner, pass, area column 1, amount column 1, area column 2, amount column 2, resp, id
        // The answer's map field; empty when the report gives none.
        const char* mapField;
    };
    const QString codes2 = " T.Code_int in (\"EC1\",\"PL1\",\"\") ";
    // Amounts trace to the fixture: archived PL1 is 3 ha x 200 = 600 in column 2, and invoiced EC1
    // is 130 in column 1. Prescribed EC1 is 2 ha x 100 = 200, or 1.5 programmed ha x 100 = 150
    // when PROG1 is chosen. Tremblay's prescribed PL1 line sits in envelope ENV2, which has no
    // rate row, so it stays empty. Order 2 puts Lévis before Saint-Anselme, and order 5 leaves the
    // rows in state order, PF before 99.
    const Case cases[] = {
        {"history only: area x rate", "\"99\",", " T.Code_int in (\"EC1\",\"PL1\",\"\") AND Etat <> \"--\" ", "", "0",
         {"Tremblay, Marie|0|||3|600|Roy|"}, ""},
        {"invoiced: deductions, works key", "\"PF\",", "", "", "0", {"L'Heureux, Jean|0|2|130|||Bélanger|ARC1"}, "ID_TRAVAUX"},
        {"prescribed: no rate row gives no area", "\"PS\",", "", "", "0",
         {"L'Heureux, Jean|0|2|200|||Gagnon|", "Tremblay, Marie|0||||||"}, "ID_PRESC"},
        {"prescribed with programmes: programmed area", "\"PS\",", "", "\"PROG1 \",", "0",
         {"L'Heureux, Jean|0|1.5|150|||Gagnon|", "Tremblay, Marie|0||||||"}, "ID_PRESC"},
        {"invoiced and archived together, by municipality", "\"PF\",\"99\",", "", "", "2",
         {"Tremblay, Marie|0|||3|600|Roy|", "L'Heureux, Jean|0|2|130|||Bélanger|ARC1"}, "ID_TRAVAUX"},
        {"an order outside -1 to 4 keeps the written order", "\"PF\",\"99\",", "", "", "5",
         {"L'Heureux, Jean|0|2|130|||Bélanger|ARC1", "Tremblay, Marie|0|||3|600|Roy|"}, "ID_TRAVAUX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueRequest request = works("RT1", c.states, QString(c.condition).isEmpty() ? codes2 : c.condition);
        request.Mprog = c.prog;
        request.Mordre = c.order;
        const CatalogueAnswer a = prepare(request);
        ASSERT_TRUE(a.ok()) << a.error;
        QStringList rows;
        // display() turns PostgreSQL's typed nulls and SQLite's nulls alike into empty text, so
        // one expected string serves both engines.
        for (int r = 0; r < a.rows->rowCount(); ++r) {
            QStringList v;
            for (const char* col : {"Nom_prod", "Passe", "Sup_trav1", "Mont_tra1", "Sup_trav2", "Mont_tra2", "Resp",
                                    "ID_TRAVAUX"})
                v << ReportDataSource::display(a.rows->value(r, col)).toString();
            rows << v.join('|');
        }
        EXPECT_EQ(rows, c.expected);
        EXPECT_EQ(a.mapField, c.mapField);
        // The titles come from the request's Mtitre and not from the rows, so they are the same in
        // every case. "EC01ECL-CO" splits into activity EC01 and works code ECL-CO, and PL01 heads
        // column 2.
        EXPECT_EQ(text(a, 0, "Code_tra2"), "PL01");
        EXPECT_EQ(text(a, 0, "Code_pro1"), "ECL-CO");
    }
}

TEST_P(CatalogueTest, WorksFollowUpRefusesStatesOfDifferentColumnsBeforeRunning)
{
    // PS and PE belong to different columns, so the request is refused with an error naming
    // separate reports and no rows are built at all.
    const CatalogueAnswer a = prepare(works("RT1", "\"PS\",\"PE\","));
    EXPECT_TRUE(a.error.contains("rapports séparés")) << a.error;
    EXPECT_FALSE(a.rows);
}

TEST_P(CatalogueTest, SixteenWorksSpillIntoASecondPassWithItsTitles)
{
    // Only the sixteenth code, PL1, matches fixture data, namely Tremblay's prescribed line.
    CatalogueRequest request = works("RT1", "\"PS\",");
    request.Mtravaux = codes(16, "PL1");
    request.Mtitre = titles(30);
    const CatalogueAnswer a = prepare(request);
    ASSERT_TRUE(a.ok()) << a.error;
    ASSERT_EQ(a.rows->rowCount(), 1);
    EXPECT_EQ(text(a, 0, "Nom_prod"), "Tremblay, Marie");
    // With 15 works columns per pass, code index 15 opens pass 1. Title index 15 (A015/W00015)
    // heads its column 1, and title 29 (A029) heads column 15.
    EXPECT_EQ(text(a, 0, "Passe"), "1");
    EXPECT_EQ(text(a, 0, "Program"), "PROG1");
    EXPECT_EQ(text(a, 0, "Code_tra1"), "A015");
    EXPECT_EQ(text(a, 0, "Code_pro1"), "W00015");
    EXPECT_EQ(text(a, 0, "Code_tra15"), "A029");
}

TEST_P(CatalogueTest, PlanWorksAndComparativeFollowUp)
{
    const CatalogueAnswer plan = prepare(works("RT7", "\"PG\","));
    ASSERT_TRUE(plan.ok()) << plan.error;
    ASSERT_EQ(plan.rows->rowCount(), 1);
    // The plan report gives one row for stand S0001. Its prescription label "1 SAB" joins the
    // stand's NO_PEUP and NOM_P, and the map key is ID_PEUP.
    EXPECT_EQ(text(plan, 0, "ID_PEUP"), "S0001");
    EXPECT_EQ(text(plan, 0, "No_presc"), "1 SAB");
    EXPECT_EQ(text(plan, 0, "Unite_c"), "Canton Buckland");
    EXPECT_EQ(plan.mapField, "ID_PEUP");

    // Executed lines add to their prescription line's row; a line not listed adds nothing.
    insert(db, "Banque_f", {{"NO_PRESC", Presc1}, {"NO_RAP", "1"}, {"NO_LIGNE", "1"}, {"CODE_INT", "EC1"},
                            {"ETAT", "PE"}, {"SUPERFICIE", 0.5}});
    struct Case {
        const char* condition;
        QStringList expected; // owner|prescribed|invoiced|executed of the works column
    };
    // With EC1 listed, L'Heureux's EC1 column shows 2 prescribed, 2 invoiced (F100) and the 0.5
    // executed just inserted. Without EC1 his row disappears, while Tremblay keeps only the 3
    // prescribed ha of PL1.
    const Case cases[] = {
        {" T.Code_int in (\"EC1\",\"PL1\",\"\") ", {"L'Heureux, Jean|2|2|0.5", "Tremblay, Marie|3||"}},
        {" T.Code_int in (\"PL1\",\"\") ", {"Tremblay, Marie|3||"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        const CatalogueAnswer a = prepare(works("RT9", "\"PS\",", c.condition));
        ASSERT_TRUE(a.ok()) << a.error;
        QStringList rows;
        for (int r = 0; r < a.rows->rowCount(); ++r) {
            // L'Heureux's works fall in column 1 (EC1) and Tremblay's in column 2 (PL1), so the
            // column suffix is picked by owner.
            const QString n = text(a, r, "Nom_prod").startsWith("L'") ? "1" : "2";
            rows << QStringList{text(a, r, "Nom_prod"), text(a, r, "Sup_trav" + n), text(a, r, "Sup_fact" + n),
                                text(a, r, "Sup_exec" + n)}
                        .join('|');
        }
        EXPECT_EQ(rows, c.expected);
        EXPECT_TRUE(a.mapField.isEmpty());
    }
    // Titles only where the line has a rate row.
    const CatalogueAnswer both = prepare(works("RT9", "\"PS\","));
    // Row 0's EC1 line has a rate under ENV1 and gets its title. Row 1's PL1 line is in ENV2,
    // which has no rate row, so its title is empty.
    EXPECT_EQ(text(both, 0, "Code_tra1"), "EC01");
    EXPECT_EQ(text(both, 1, "Code_tra1"), "");
}

TEST_P(CatalogueTest, InvoiceColumnsRunOverPassesInNumberOrder)
{
    struct Case {
        int invoices;
        int lastPass;
        QString lastPassFirstInvoice;
    };
    // With 15 invoices per pass, 31 rows split as 15 + 15 + 1: F100 and G001–G014 form pass 0,
    // G015–G029 pass 1, and G030 alone pass 2. 151 rows run to pass 10, which starts with G150.
    for (const Case& c : {Case{31, 2, "G030"}, Case{151, 10, "G150"}}) {
        SCOPED_TRACE(c.invoices);
        // Clears the previous case's invoices so each case starts from the fixture's single
        // invoice F100.
        execSql(db, "DELETE FROM Banque_f WHERE NO_FACT LIKE 'G%'");
        inTransaction(db, [&] {
            // Inserts invoices - 1 rows G001…; together with F100 the report should give exactly
            // c.invoices rows.
            for (int i = 1; i < c.invoices; ++i)
                insert(db, "Banque_f", {{"NO_PRESC", Presc1}, {"NO_RAP", "1"}, {"CODE_INT", "PL1"}, {"ETAT", "PF"},
                                        {"NO_FACT", QString("G%1").arg(i, 3, 10, QChar('0'))}, {"SUPERFICIE", 1.0},
                                        {"TAUX", double(i)}});
        });
        const CatalogueAnswer a = prepare(works("RT5", "\"PF\","));
        ASSERT_TRUE(a.ok()) << a.error;
        ASSERT_EQ(a.rows->rowCount(), c.invoices);
        // Pass numbers must never decrease from one row to the next.
        int previous = -1;
        for (int r = 0; r < a.rows->rowCount(); ++r) {
            const int pass = text(a, r, "Passe").toInt();
            EXPECT_GE(pass, previous) << r;
            previous = pass;
        }
        const int last = a.rows->rowCount() - 1;
        EXPECT_EQ(text(a, last, "Passe").toInt(), c.lastPass);
        EXPECT_EQ(text(a, last, "No_fact1"), c.lastPassFirstInvoice);
        // The last pass holds a single invoice, so its second invoice column stays empty.
        EXPECT_EQ(text(a, last, "No_fact2"), "");
        EXPECT_EQ(text(a, last, "Code_Act"), "PL01");
        // The fixture invoice stays first, with its deducted amount of 130 (see the fixture's
        // worked formula).
        EXPECT_EQ(text(a, 0, "No_fact1"), "F100");
        EXPECT_EQ(text(a, 0, "Mont_f_1"), "130");
        EXPECT_EQ(text(a, 0, "Traitement"), "Éclaircie commerciale");
    }
}

TEST_P(CatalogueTest, ParcelHistoryOfThisRunsSelection)
{
    // Only rows under this run's selection key session-a count: P0003 under session-b is ignored,
    // and P0002 has no prescription, so the first run gives no row.
    insert(db, "Sel_mult", {{"CLE_SESSION", "session-b"}, {"ID_PROP", "P0003"}});
    insert(db, "Sel_mult", {{"CLE_SESSION", "session-a"}, {"ID_PROP", "P0002"}}); // no prescription
    CatalogueRequest request;
    request.Choix_rap = "HP1";
    EXPECT_EQ(prepare(request).rows->rowCount(), 0);

    insert(db, "Sel_mult", {{"CLE_SESSION", "session-a"}, {"ID_PROP", "P0003"}});
    const CatalogueAnswer a = prepare(request);
    ASSERT_TRUE(a.ok()) << a.error;
    ASSERT_EQ(a.rows->rowCount(), 1);
    EXPECT_EQ(text(a, 0, "Nom_prod"), "Tremblay, Marie");
    EXPECT_EQ(text(a, 0, "Unite_c"), "Canton Buckland");
    EXPECT_EQ(text(a, 0, "No_parc"), "2");
    // Presc2's archived line: 3 ha at rate 200 gives 600, and its parcel number 2 comes from
    // PNO_PARC.
    EXPECT_EQ(text(a, 0, "Taux"), "200");
    EXPECT_EQ(text(a, 0, "Montant"), "600");
    EXPECT_EQ(text(a, 0, "Code_trav"), "");
    // The rate prints as the amount is made from it (3 ha), not rounded to whole dollars.
    const std::tuple<double, const char*, const char*> rates[] = {
        {12.5, "12.5", "37.5"}, {612.37, "612.37", "1837.11"}, {0.5, "0.5", "1.5"}};
    for (const auto& [rate, shown, amount] : rates) {
        // Changes the one archived line's rate. Each case then checks that the amount is 3 x rate,
        // for example 612.37 x 3 = 1837.11.
        execSql(db, "UPDATE Banque_h SET TAUX = :t", {{"t", rate}});
        const CatalogueAnswer history = prepare(request);
        EXPECT_EQ(text(history, 0, "Taux"), shown) << rate;
        EXPECT_EQ(text(history, 0, "Montant"), amount) << rate;
    }
}

TEST_P(CatalogueTest, PlantsOfTwentyOneSpeciesHeadEachPassWithItsOwn)
{
    inTransaction(db, [&] {
        // Twenty-one species on Presc1 with quantities 100 to 2100. Presc2's species lies outside
        // the chosen works EC1 and must not appear.
        for (int i = 1; i <= 21; ++i)
            insert(db, "Demande", {{"NO_PRESC", Presc1}, {"ESSENCE", QString("E%1").arg(i, 2, 10, QChar('0'))},
                                   {"TYPE_PLANT", "PFD"}, {"QUANTITE_P", i * 100}});
        insert(db, "Demande", {{"NO_PRESC", Presc2}, {"ESSENCE", "E99"}, {"QUANTITE_P", 5}}); // no chosen works
    });
    CatalogueRequest request = works("RP1", "\"PS\",", " AND Secteur in (\"01\",\"\") ");
    request.Mtravaux = "\"EC1\",";
    const CatalogueAnswer a = prepare(request);
    ASSERT_TRUE(a.ok()) << a.error;
    ASSERT_EQ(a.rows->rowCount(), 21);
    // At 20 species per pass, the 21st species E21 (2100 plants) opens pass 1 alone, and E20
    // closes pass 0's columns.
    const int last = 20;
    EXPECT_EQ(text(a, last, "Passe"), "1");
    EXPECT_EQ(text(a, last, "Nb_plant1"), "2100");
    EXPECT_EQ(text(a, last, "ESS1"), "E21");
    EXPECT_EQ(text(a, last, "ESS2"), "");
    EXPECT_EQ(text(a, 0, "ESS20"), "E20");
    EXPECT_EQ(text(a, 0, "Ville"), "Lévis"); // the owner's, not the lot's
}

TEST_P(CatalogueTest, RunsKeepToTheirOwnRowsAndAFailureLeavesNone)
{
    // Rows of another run, under a different session key, must neither show in this run nor be
    // removed by it.
    insert(db, "Tmp_rap2", {{"CLE_SESSION", "other-run"}, {"Nom_prod", "Autre poste"}, {"Passe", "0"}});
    insert(db, "Tmp_rap1", {{"CLE_SESSION", "other-run"}, {"MUNICIPAL", "Autre poste"}});
    const CatalogueAnswer a = prepare(works("RT1", "\"PF\","));
    ASSERT_TRUE(a.ok()) << a.error;
    EXPECT_EQ(a.rows->rowCount(), 1);
    EXPECT_EQ(text(a, 0, "Nom_prod"), "L'Heureux, Jean");

    // The summary's second pass cannot read the executant: the first pass's rows go too.
    CatalogueRequest failing = works("RT4", "\"PF\",", " T.Code_int in (\"EC1\",\"\") AND R.Executant = \"Coop\" "
                                                        "AND Etat in (\"PF\",\"\") ");
    const CatalogueAnswer f = prepare(failing);
    EXPECT_TRUE(f.error.startsWith("Le rapport « Liste des travaux, Compte rendu par activité » ne peut pas être préparé : ")) << f.error;
    EXPECT_GT(f.error.size(), 50);
    // After the failure only the other run's row remains in each work table, so none of this run's
    // first-pass rows are left behind.
    for (const char* table : {"Tmp_rap1", "Tmp_rap2"}) {
        EXPECT_EQ(queryValue(db, QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 1) << table;
        EXPECT_EQ(queryValue(db, QString("SELECT CLE_SESSION FROM %1").arg(table)).toString(), "other-run");
    }
    Messages::Recorder messages;
    RecordingScreens screens;
    // Running the same request fails without opening any screen and shows exactly one message.
    EXPECT_EQ(ReportCatalogue(settings()).run(failing, screens, nullptr), ReportCatalogue::Outcome::Failed);
    EXPECT_TRUE(screens.calls.isEmpty());
    EXPECT_EQ(messages.shown.size(), 1);
}

} // namespace
