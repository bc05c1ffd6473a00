// Deletions that take their dependent rows, the guards that stop them, and the defaults of new
// and saved rows.
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "TestSupport.h"
#include "shell/Global_v.h"
#include "shell/rules/DefaultRules.h"

using TestSupport::SqliteDb;

namespace {
// The prescription number used by the prescribed stand line and by the prescription and report
// tests.
const QString kPresc = "0103207240015";

// One stand of the lot with its inventory, texts, three planned lines and one prescribed line.
void addStand(RulesFixture& f, const QString& id)
{
    // All of the stand's rows belong to lot LOT0000001. The three PG lines have no prescription
    // number and the one PS line carries kPresc, so a stand deletion can be checked to take the
    // planned lines only.
    f.exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP) VALUES (:s, 'LOT0000001')", {{"s", id}});
    f.exec("INSERT INTO Inf_inv (ID_PEUP) VALUES (:s)", {{"s", id}});
    f.exec("INSERT INTO Mem_peup (ID_PEUP, MEMO_PEUP) VALUES (:s, 'texte')", {{"s", id}});
    for (const char* state : {"PG", "PG", "PG", "PS"})
        f.exec("INSERT INTO Banque_t (ID_PEUP, ID_PROP, ETAT, NO_PRESC) VALUES (:s, 'LOT0000001', :e, :p)",
               {{"s", id}, {"e", state}, {"p", QString(state) == "PS" ? kPresc : QString()}});
}
} // namespace

TEST(Cascades, OwnerTakesAllItsCertificates)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    // Owner 0041 is left without lots before it is deleted.
    f.exec("DELETE FROM Inf_prop");
    for (const char* cert : {"C1", "C2", "C3"})
        f.exec("INSERT INTO Action (NO_ACT, NO_CERT) VALUES ('0041', :c)", {{"c", cert}});
    f.exec("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0042', 'D''Amour')");
    f.exec("INSERT INTO Action (NO_ACT, NO_CERT) VALUES ('0042', 'C4')");
    Global_v::Mode_administrateur = true;
    Dataset& owners = f.ds("wwInf_prod");
    owners.open();
    ASSERT_TRUE(owners.locate("NO_ACT", "0041"));
    // Deleting 0041 takes its three certificates in Action. Owner 0042 and its C4 are untouched.
    ASSERT_TRUE(owners.deleteRecord());
    EXPECT_EQ(f.count("Inf_prod"), 1);
    EXPECT_EQ(f.count("Action"), 1); // the other owner's
    EXPECT_EQ(f.count("Action", "NO_ACT = '0042'"), 1);
}

TEST(Cascades, OwnerTakesItsCallsAndRemarksAndItsNumberComesBackClean)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    f.exec("DELETE FROM Inf_prop");
    f.exec("DELETE FROM Inf_prod");
    for (const char* owner : {"0007", "0008"}) {
        // Each owner gets a call and a remark, so the deletion can be seen to take only 0008's.
        f.exec("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES (:o, 'Propriétaire')", {{"o", owner}});
        f.exec("INSERT INTO Inf_appel (NO_ACT, DESCRIPTIO) VALUES (:o, 'Rappeler')", {{"o", owner}});
        f.exec("INSERT INTO Mem_prop (NO_ACT, NO_PROP, MEMO_GEN) VALUES (:o, '01', 'Remarque')", {{"o", owner}});
    }
    Dataset& owners = f.ds("wwInf_prod");
    owners.open();
    ASSERT_TRUE(owners.locate("NO_ACT", "0008"));
    ASSERT_TRUE(owners.deleteRecord());
    for (const char* table : {"Inf_appel", "Mem_prop"}) {
        EXPECT_EQ(f.count(table, "NO_ACT = '0008'"), 0) << table;
        EXPECT_EQ(f.count(table, "NO_ACT = '0007'"), 1) << table;
    }
    // The highest number was freed: the next owner takes it, with nothing of the former one.
    ASSERT_TRUE(owners.append());
    EXPECT_EQ(owners.field("NO_ACT").asString(), "0008");
    ASSERT_TRUE(owners.post());
    // Because the number is reused, the cascade is what keeps the former owner's calls and remarks
    // from reappearing under the new one.
    EXPECT_EQ(f.count("Inf_appel", "NO_ACT = '0008'") + f.count("Mem_prop", "NO_ACT = '0008'"), 0);
}

TEST(Cascades, StandTakesItsPlannedWorksOnly)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    // Two stands with four works lines each: one prescribed and three planned.
    addStand(f, "PEUP000001");
    addStand(f, "PEUP000002");
    Dataset& stands = f.ds("Inf_peup");
    stands.open();
    ASSERT_TRUE(stands.locate("ID_PEUP", "PEUP000001"));
    // Deleting PEUP000001 takes its inventory, its texts and its three PG lines. Its PS line
    // stays, and the other stand keeps all four lines.
    ASSERT_TRUE(stands.deleteRecord());
    EXPECT_EQ(f.count("Banque_t", "ID_PEUP = 'PEUP000001'"), 1); // the prescribed line stays
    EXPECT_EQ(f.count("Banque_t", "ID_PEUP = 'PEUP000001' AND ETAT = 'PS'"), 1);
    EXPECT_EQ(f.count("Inf_inv", "ID_PEUP = 'PEUP000001'") + f.count("Mem_peup", "ID_PEUP = 'PEUP000001'"), 0);
    EXPECT_EQ(f.count("Banque_t", "ID_PEUP = 'PEUP000002'"), 4);
}

TEST(Cascades, LotWithoutStandsOrWorksTakesItsVisitsOnly)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    // A second lot of owner 0041, with a stand and a visit of its own. These must all survive the
    // deletion of LOT0000001, which itself has only a visit.
    f.exec("INSERT INTO Inf_prop (ID_PROP, NO_ACT) VALUES ('LOT0000002', '0041')");
    f.exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP) VALUES ('PEUP000009', 'LOT0000002')");
    f.exec("INSERT INTO Suivie_p (ID_PROP, NO_PARC) VALUES ('LOT0000001', '3')");
    f.exec("INSERT INTO Suivie_p (ID_PROP, NO_PARC) VALUES ('LOT0000002', '4')");
    Dataset& lots = f.ds("wwInf_prop");
    lots.open();
    ASSERT_TRUE(lots.locate("ID_PROP", "LOT0000001"));
    // The lot goes, with its parcel 3 visit. Lot 2 keeps its stand and visit, and no message is
    // shown.
    ASSERT_TRUE(lots.deleteRecord());
    EXPECT_EQ(lots.recordCount(), 1); // gone from the list at once
    EXPECT_EQ(f.count("Inf_prop"), 1);
    EXPECT_EQ(f.count("Inf_peup"), 1);
    EXPECT_EQ(f.count("Suivie_p"), 1);
    EXPECT_EQ(f.count("Suivie_p", "ID_PROP = 'LOT0000002'"), 1);
    EXPECT_TRUE(f.messages->shown.isEmpty());
}

// Stands and works lines are records of their own with polygons on the map: a lot that still has
// any is refused, and so is one whose polygon is still drawn; nothing at all is deleted then.
TEST(Cascades, LotWithStandsWorksOrPolygonIsRefusedWhole)
{
    const QString refusal = QStringLiteral("Impossible il y a des peuplements ou des travaux reliés à ce lot !!");
    struct Case {
        const char* name;
        const char* sql;      // what the lot still has
        int polygons;         // of the lot on the map
        QString message;
    };
    // Three cases add one row tied to the lot and report no polygon. The last adds no row and
    // reports one polygon, which gives a different refusal.
    const Case cases[] = {
        {"a stand without works", "INSERT INTO Inf_peup (ID_PEUP, ID_PROP) VALUES ('PEUP000001', 'LOT0000001')", 0, refusal},
        {"a planned works line without a stand",
         "INSERT INTO Banque_t (ID_PEUP, ID_PROP, ETAT) VALUES ('', 'LOT0000001', 'PG')", 0, refusal},
        {"works in progress", "INSERT INTO Banque_r (ID_PROP, CODE_INT, ETAT) VALUES ('LOT0000001', '001', 'EX')", 0,
         refusal},
        {"its polygon only", nullptr, 1,
         QStringLiteral("Impossible il y a un polygone relié à ce lot sur la carte : effacez-le d'abord !!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SqliteDb sqlite;
        RulesFixture f(sqlite.db());
        if (c.sql) f.exec(QString::fromUtf8(c.sql));
        f.exec("INSERT INTO Suivie_p (ID_PROP, NO_PARC) VALUES ('LOT0000001', '3')");
        QStringList asked;
        // polygonesDuLot is replaced so that the test decides how many polygons the map reports
        // for a lot, and records which lot was asked.
        f.context.polygonesDuLot = [&](const QString& idProp) {
            asked << idProp;
            return c.polygons;
        };
        // Counts are taken before the attempt, so each table can be checked unchanged whatever the
        // case added.
        const qlonglong stands = f.count("Inf_peup"), planned = f.count("Banque_t"), inProgress = f.count("Banque_r");
        Dataset& lots = f.ds("wwInf_prop");
        lots.open();
        EXPECT_FALSE(lots.deleteRecord());
        EXPECT_EQ(f.messages->shown, QStringList{c.message});
        EXPECT_EQ(f.count("Inf_prop"), 1);
        EXPECT_EQ(lots.recordCount(), 1);
        EXPECT_EQ(f.count("Inf_peup"), stands);
        EXPECT_EQ(f.count("Banque_t"), planned);
        EXPECT_EQ(f.count("Banque_r"), inProgress);
        EXPECT_EQ(f.count("Suivie_p"), 1);
        // When the refusal comes from the map, the map was asked about this lot only.
        if (c.polygons) EXPECT_EQ(asked, QStringList{"LOT0000001"});
    }
}

TEST(Cascades, PrescriptionAndWorksEntryTakeTheirRows)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    // Two prescriptions, each with a memo, an inventory, a request and a PS line, so the deletion
    // can be seen to take one set.
    f.addPrescription(kPresc);
    f.addPrescription("0103207240016");
    for (const char* p : {"0103207240015", "0103207240016"}) {
        f.exec("INSERT INTO Pres_mem (NO_PRESC) VALUES (:p)", {{"p", p}});
        f.exec("INSERT INTO Presc_inv (NO_PRESC) VALUES (:p)", {{"p", p}});
        f.exec("INSERT INTO Demande (NO_PRESC) VALUES (:p)", {{"p", p}});
        f.exec("INSERT INTO Banque_t (NO_PRESC, ETAT) VALUES (:p, 'PS')", {{"p", p}});
    }
    f.openPrescription(kPresc);
    // Deleting kPresc takes its row from each of the five tables and leaves the other
    // prescription's one.
    ASSERT_TRUE(f.ds("Inf_pres").deleteRecord());
    for (const char* table : {"Inf_pres", "Pres_mem", "Presc_inv", "Demande", "Banque_t"})
        EXPECT_EQ(f.count(table), 1) << table;
    EXPECT_EQ(f.ds("Banque_t").recordCount(), 0); // the sheet's works list is re-read

    // Work 57 gets a text, 12 gets a rate, and both get a flags row, so the work deletion can be
    // seen to leave 12's rows alone.
    f.exec("INSERT INTO Mem_trav (CODE_INT, FRANCAIS) VALUES ('57', 'Éclaircie')");
    f.exec("INSERT INTO Taux (CODE_INT, ENV_BUDGET, TAUX_TECH) VALUES ('12', 'AR', 5)");
    for (const char* code : {"57", "12"}) f.exec("INSERT INTO Presc_ty (CODE_INT, AGE) VALUES (:c, 1)", {{"c", code}});
    Dataset& works = f.ds("wwTravaux");
    works.open();
    ASSERT_TRUE(works.locate("CODE_INT", "57"));
    // Deleting work 57 takes its rates, its texts and its flags rows, and not 12's.
    ASSERT_TRUE(works.deleteRecord());
    EXPECT_EQ(f.count("Taux", "CODE_INT = '57'") + f.count("Mem_trav", "CODE_INT = '57'"), 0);
    EXPECT_EQ(f.count("Taux", "CODE_INT = '12'"), 1);
    EXPECT_EQ(f.count("Presc_ty", "CODE_INT = '57'"), 0);
    EXPECT_EQ(f.count("Presc_ty", "CODE_INT = '12'"), 1);
}

TEST(Cascades, ReportDeletedWholeUnlessALineIsInvoiced)
{
    struct Case {
        QStringList states;
        bool deleted;
    };
    // All-PE lines on report 1 let it go. A single PF line, the invoiced state by this test's
    // name, keeps the whole report with no message. A report with no lines goes.
    const Case cases[] = {{{"PE", "PE"}, true}, {{"PE", "PF"}, false}, {{}, true}};
    // Each case runs once per engine, each time with a fresh fixture.
    for (const Case& c : cases) onEachEngine([&](const QSqlDatabase& db) {
        SCOPED_TRACE(c.states.join(","));
        RulesFixture f(db);
        f.addPrescription(kPresc);
        for (const char* rap : {"1", "2"}) {
            f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, :r)", {{"p", kPresc}, {"r", rap}});
            f.exec("INSERT INTO Rap_mem (NO_PRESC, NO_RAP) VALUES (:p, :r)", {{"p", kPresc}, {"r", rap}});
            f.exec("INSERT INTO Demande (NO_PRESC, NO_RAP) VALUES (:p, :r)", {{"p", kPresc}, {"r", rap}});
        }
        for (const QString& state : c.states)
            f.exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, ETAT) VALUES (:p, '1', :e)", {{"p", kPresc}, {"e", state}});
        // Report 2 has a PF line of its own. Its four rows must survive every case, and a PF line
        // on report 2 does not block report 1.
        f.exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, ETAT) VALUES (:p, '2', 'PF')", {{"p", kPresc}});
        f.openReport(kPresc, "1");
        EXPECT_EQ(f.ds("Inf_rap").deleteRecord(), c.deleted);
        EXPECT_TRUE(f.messages->shown.isEmpty());
        const qlonglong left = c.deleted ? 0 : 1;
        EXPECT_EQ(f.count("Inf_rap", "NO_RAP = '1'"), left);
        EXPECT_EQ(f.count("Rap_mem", "NO_RAP = '1'"), left);
        EXPECT_EQ(f.count("Demande", "NO_RAP = '1'"), left);
        // When refused, all of report 1's lines stay. When deleted, none do.
        EXPECT_EQ(f.count("Banque_f", "NO_RAP = '1'"), c.deleted ? 0 : c.states.size());
        EXPECT_EQ(f.count("Inf_rap", "NO_RAP = '2'") + f.count("Rap_mem", "NO_RAP = '2'") + f.count("Demande", "NO_RAP = '2'") +
                      f.count("Banque_f", "NO_RAP = '2'"),
                  4);
    });
}

TEST(Defaults, LinkFieldsOfChildRows)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    Global_v::Mode_administrateur = true;
    // noParcelle supplies the parcel number a new visit takes by default.
    f.context.noParcelle = [] { return QStringLiteral("7B"); };
    // The prescription, the stand PEUP000001 and work 57 are opened and made current, since the
    // child defaults are read from them.
    f.openPrescription(kPresc);
    f.exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP) VALUES ('PEUP000001', 'LOT0000001')");
    f.ds("Inf_peup").open();
    for (const char* stand : {"wwInf_inv", "mem_peup"}) {
        f.ds(stand).setParam("Pid_peup", "PEUP000001");
        f.ds(stand).open();
    }
    f.ds("wwTravaux").open();
    ASSERT_TRUE(f.ds("wwTravaux").locate("CODE_INT", "57"));

    struct Case {
        const char* dataset;
        const char* field;
        QVariant expected;
    };
    // Each case checks one field's default on a new row of the dataset. When a dataset appears
    // twice, later cases read the row appended for the first.
    const Case cases[] = {
        {"wwAction_p", "NO_ACT", "0041"},
        {"wwinf_appel", "NO_ACT", "0041"},
        {"wwSuivie_p", "ID_PROP", "LOT0000001"},
        {"wwSuivie_p", "NO_PARC", "7B"},
        {"wwSuivie_p", "TRAV_A_F", 1},
        {"wwSuivie_p", "NO_PROP", "01"},
        {"mem_prop", "NO_ACT", "0041"},
        {"mem_prop", "NO_PROP", "01"},
        {"wwInf_inv", "ID_PEUP", "PEUP000001"},
        {"mem_peup", "ID_PEUP", "PEUP000001"},
        {"Taux", "CODE_INT", "57"},
        {"wwAgence", "PROGRAMME", "AR"},
        {"wwAgence", "ACTIF_PRES", "O"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dataset) + "." + c.field);
        Dataset& d = f.ds(c.dataset);
        if (!d.active()) d.open();
        // Append only when the dataset is not already editing, so the several wwSuivie_p and
        // wwAgence fields are checked on one new row.
        if (!d.isEditing()) ASSERT_TRUE(d.append());
        EXPECT_TRUE(Same(d.field(c.field).value(), c.expected));
    }
    // A new visit's date defaults to today.
    EXPECT_EQ(f.ds("wwSuivie_p").field("DATE_V").asDate(), QDate::currentDate());
}

TEST(Defaults, StandSpeciesSummaries)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    f.exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, ESS_P) VALUES ('PEUP000001', 'LOT0000001', 'ancien')");
    Dataset& stands = f.ds("Inf_peup");
    stands.open();

    // Saved by a command, with the sheet's boxes not involved: the summaries stay.
    stands.disableControls();
    ASSERT_TRUE(stands.edit());
    stands.field("NOM_P").setValue("A");
    ASSERT_TRUE(stands.post());
    stands.enableControls();
    EXPECT_EQ(f.value("SELECT ESS_P FROM Inf_peup").toString(), "ancien");

    // Edited on the sheet: a stand without inventory gets its inventory row, saved with it.
    Dataset& inventory = f.ds("wwInf_inv");
    inventory.setParam("Pid_peup", "PEUP000001");
    inventory.open();
    // The two context functions give the species the sheet's boxes hold.
    f.context.essencesPrincipales = [] { return QStringList{"SAB", "EPNOIR", "", "BOP", "ER", "PIG"}; };
    f.context.essencesSousEtage = [] { return QStringList{"SAB"}; };
    ASSERT_TRUE(stands.edit());
    // Editing a stand that has no inventory puts its inventory into Insert at once, and posting
    // the stand stores that row too.
    EXPECT_EQ(inventory.state(), Dataset::State::Insert);
    inventory.field("NB_PE").setValue(4);
    ASSERT_TRUE(stands.post());
    EXPECT_EQ(f.count("Inf_inv", "ID_PEUP = 'PEUP000001' AND NB_PE = 4"), 1);
    // Each species is cut or padded to three characters and joined with '/': EPNOIR gives EPN, ER
    // gives "ER ", and an empty one gives three spaces. The understory list has one species, so it
    // gives SAB followed by five blank slots, six in all.
    EXPECT_EQ(f.value("SELECT ESS_P FROM Inf_peup").toString(), "SAB/EPN/   /BOP/ER /PIG");
    EXPECT_EQ(f.value("SELECT ESS_P_SI FROM Inf_peup").toString(), "SAB/   /   /   /   /   ");
}

TEST(Defaults, MunicipalitiesOfTheChosenCadastralUnit)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    // Municipality 22222 lists C001 and C009 among its cadastral units, and unit C009 is added to
    // U_cadast.
    f.exec("INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC, U_CADAST1, U_CADAST9) VALUES ('22222', 'Ailleurs', 'C001', 'C009')");
    f.exec("INSERT INTO U_cadast (CODE_CADAS, UNITE_A) VALUES ('C009', '009')");
    Dataset& cadastre = f.ds("wwcadastre");
    cadastre.open();
    Dataset& municipalities = f.ds("wwMunicipa");
    municipalities.open();
    // Turning the filter off and on again in each case makes it apply to the cadastral unit now
    // current.
    municipalities.setFiltered(true);
    struct Case {
        const char* cadastre;
        QStringList listed;
    };
    // C004 lists only 12345. C009 lists only 22222, which is found through its ninth column,
    // U_CADAST9.
    const Case cases[] = {{"C004", {"12345"}}, {"C009", {"22222"}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(cadastre.locate("CODE_CADAS", c.cadastre));
        municipalities.setFiltered(false);
        municipalities.setFiltered(true);
        QStringList listed;
        for (municipalities.first(); !municipalities.eof(); municipalities.next())
            listed << municipalities.field("CODE_MUNIC").asString();
        EXPECT_EQ(listed, c.listed) << c.cadastre;
    }
}

TEST(Defaults, DictionaryOfANewPickListEntry)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    struct Case {
        QString sql;
        const char* expected;
    };
    // The dictionary name comes from the :Pdict parameter, from a literal in the WHERE clause even
    // with the column spelled in another case, or is empty when there is no WHERE clause.
    const Case cases[] = {
        {"SELECT * FROM Liste_choix_dict WHERE DICTIONNAIRE = :Pdict ORDER BY DESCRIPTION", "STATUT"},
        {"SELECT * FROM Liste_choix_dict WHERE Dictionnaire = 'ENV_BUDG' ORDER BY DESCRIPTION", "ENV_BUDG"},
        {"SELECT * FROM Liste_choix_dict", ""},
    };
    Dataset& list = f.ds("ADODict_list");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        list.setSql(c.sql);
        list.setParam("Pdict", "STATUT");
        list.open();
        ASSERT_TRUE(list.append());
        EXPECT_EQ(list.field("DICTIONNAIRE").asString(), c.expected);
        // Saved active, as every other item is: an inactive one is never offered.
        const QString item = QStringLiteral("Nouvel item ") + c.expected;
        list.field("DESCRIPTION").setValue(item);
        ASSERT_TRUE(list.post());
        // Every new item is stored with ACTIF set to 1, including the one with an empty
        // dictionary.
        EXPECT_EQ(f.value("SELECT ACTIF FROM Liste_choix_dict WHERE DESCRIPTION = :d", {{"d", item}}).toInt(), 1);
    }
    // The statement as the old choice-list editor wrote it: the name between double quotes.
    Dataset old;
    // dictionaryOf also finds a name written between double quotes, whether it is in the WHERE
    // clause or is a constant in the select list.
    old.setSql("SELECT * FROM Liste_choix_dict WHERE Dictionnaire = \"RESP\" Order By description");
    EXPECT_EQ(DefaultRules::dictionaryOf(old), "RESP");
    old.setSql("SELECT \"STATUT\" AS D, DESCRIPTION FROM Liste_choix_dict");
    EXPECT_EQ(DefaultRules::dictionaryOf(old), "STATUT");
}
