/*
 * Tests the catalogue of named datasets that the windows and rules reach. One table lists every
 * name with the connection it must sit on. The tests check that each dataset exists closed, is
 * found by name in any case, and opens on the real schema on both engines. Further cases check
 * lookup fields joined from the works catalogue, filters by session key and print job, the free
 * owner number query, and attaching the quote and validation databases through the data module.
 */
#include <QDir>
#include <QObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/TDataModule1.h"

namespace {

// Every dataset the windows and rules reach by name, with the connection it works on.
enum class On { Main, Validation, Quotes };
// Main datasets are bound when the catalogue is created; Validation and Quotes ones have no valid
// database until they are attached.
struct Named { const char* name; On on; };
const Named namedDatasets[] = {
    {"wwInf_prod", On::Main}, {"wwInf_prop", On::Main}, {"wwAction_p", On::Main}, {"wwinf_appel", On::Main},
    {"wwSuivie_p", On::Main}, {"Inf_peup", On::Main}, {"wwInf_inv", On::Main}, {"mem_peup", On::Main},
    {"Inf_pres", On::Main}, {"wwPresc_inv", On::Main}, {"Demande", On::Main}, {"Banque_t", On::Main},
    {"Inf_rap", On::Main}, {"Banque_f", On::Main}, {"Demande_exec", On::Main}, {"wwTravaux", On::Main},
    {"Taux", On::Main}, {"wwAgence", On::Main}, {"wwSecteur", On::Main}, {"wwMunicipa", On::Main},
    {"ADODict_list", On::Main}, {"ADODict_list2", On::Quotes}, {"wwcadastre", On::Main}, {"wwEssence", On::Main},
    {"wwPeuplement", On::Main}, {"wwRang", On::Main}, {"wwStock", On::Main}, {"Programme", On::Main},
    {"Constante", On::Main}, {"Sel_mult", On::Main}, {"Inf_pas", On::Main}, {"wwList_lot", On::Main},
    {"wwFacture", On::Main}, {"wwArchive", On::Main}, {"mem_prop", On::Main}, {"wwPresc_ty", On::Main},
    {"wwFiche_type", On::Main}, {"wwMemotrav", On::Main}, {"wwChoix_memo", On::Main}, {"wwList_choix_dict", On::Main},
    {"Select_inf_prod", On::Main}, {"wwtravaux_rap", On::Main}, {"ADOList_no_envoi", On::Main},
    {"AdoListe_lot", On::Main}, {"Rap_taxe", On::Main}, {"Champs", On::Main}, {"TauxQuery", On::Main},
    {"ADONextNo_act", On::Main}, {"Paf_pres", On::Main}, {"Paf_pres2", On::Main}, {"Paf_rap", On::Main},
    {"Paf_rap2", On::Main}, {"Paf_prod", On::Main}, {"Paf_prop", On::Main}, {"Paf_peup", On::Main},
    {"Paf_trav", On::Main}, {"Paf_ann", On::Main}, {"Paf_text", On::Main}, {"Visi_temp", On::Main},
    {"ADOQuery1", On::Main}, {"wwQuery1", On::Main}, {"wwQuery2", On::Main}, {"wwUpdate", On::Main},
    {"wwCheck_if_exist", On::Main}, {"ADODelete", On::Main}, {"ADOEmptyTable", On::Main},
    {"ADOUpdateStructure", On::Main}, {"ADOUpdate_banque_f", On::Main}, {"Banque_h", On::Main},
    {"Banque_r", On::Main}, {"Banque_t_maj_paf", On::Main}, {"Liste_trav", On::Main}, {"Tmp_trav", On::Main},
    {"Tmp_plant1", On::Main}, {"Pres_memo", On::Main}, {"Rap_memo", On::Main}, {"mem_trav", On::Main},
    {"wwChoix_parc", On::Main}, {"wwChoix_peup", On::Main}, {"Select_inf_prop", On::Main}, {"Sql_pres", On::Main},
    {"Sql_rap", On::Main}, {"Sql_visite_query", On::Main}, {"wwSql_label", On::Main}, {"wwSql_prog", On::Main},
    {"wwTravaux_sql", On::Main}, {"Vo_select", On::Main}, {"Rap_sql", On::Main}, {"Rap_sql_tmp", On::Main},
    {"Rap_plant_stock", On::Main}, {"Rap_table", On::Main}, {"Rap_table2", On::Main}, {"Rap_table_c1", On::Main},
    {"Rap_table_c6", On::Main}, {"Rap_table_c11", On::Main}, {"KizeoQuery", On::Main}, {"FDM_Inf_Pres", On::Main},
    {"FDM_Traitements", On::Main}, {"FDM_listePrescription", On::Main}, {"wwUpdate_banque_t", On::Main},
    {"SIGGA_prod", On::Validation}, {"SIGGA_lot", On::Validation}, {"SIGGA_act", On::Validation},
    {"SIGGA_ter_act", On::Validation}, {"SIGGA_essence", On::Validation}, {"SIGGA_stock", On::Validation},
    {"SIGGA_prog", On::Validation}, {"SIGGA_region", On::Validation}, {"SIGGA_terrain", On::Validation},
    {"SIGGA_reg_ecol", On::Validation}, {"SIGGA_taux", On::Validation}, {"SIGGA_conseil", On::Validation},
    {"SIGGA_uame", On::Validation}, {"SIGGA_Preforet", On::Validation}, {"SIGGA_Rapforet", On::Validation},
    {"wwDict_champ_v", On::Validation}, {"FDM_DevisOperation", On::Quotes}, {"FDM_Lookup_Proprio", On::Quotes},
    {"FDM_Lookup_Acces", On::Quotes}, {"FDM_Lookup_Mitigation", On::Quotes}, {"FDM_Lookup_Traficabilite", On::Quotes},
    {"FDM_Lookup_Faconnage", On::Quotes}, {"FDM_Lookup_Debardage", On::Quotes}, {"FDM_Lookup_Transport", On::Quotes},
    {"FDM_Lookup_Taux", On::Quotes}, {"FDM_Execute", On::Quotes}, {"FDM_Paiement", On::Quotes},
    {"KizeoBDEQuery", On::Quotes},
};

// Binds the values by position to ? placeholders; a failure is recorded as a test failure without
// stopping the test.
void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) ADD_FAILURE() << sql << ": " << q.lastError().text();
}

// The dataset must be open; the walk leaves it at eof.
QStringList column(Dataset* ds, const QString& field)
{
    QStringList values;
    for (ds->first(); !ds->eof(); ds->next()) values << ds->field(field).asString();
    return values;
}

} // namespace

TEST(Catalogue, EveryNamedDatasetExistsClosedOnItsConnection)
{
    QTemporaryDir dir;
    TestSupport::SqliteDb main;
    QObject owner;
    DatasetCatalogue catalogue;
    // Only the main database is given, so the validation and quote datasets stay unbound here.
    catalogue.createCatalogue(&owner, main.db());
    for (const Named& n : namedDatasets) {
        Dataset* ds = catalogue.dataset(n.name);
        ASSERT_NE(ds, nullptr) << n.name;
        EXPECT_EQ(ds->name(), QString(n.name));
        // Lookup ignores case: the upper-cased name finds the same object.
        EXPECT_EQ(catalogue.dataset(QString(n.name).toUpper()), ds);
        EXPECT_FALSE(ds->active()) << n.name;
        // A valid database exactly for Main datasets, so the validation and quote ones are unbound
        // before attachSigga and attachFdm.
        EXPECT_EQ(ds->database().isValid(), n.on == On::Main) << n.name;
    }
    // The named member and the lookup by name reach the same object.
    EXPECT_EQ(catalogue.dataset("Banque_t"), catalogue.Banque_t);
    EXPECT_EQ(catalogue.dataset("Pas_un_dataset"), nullptr);

    // The optional databases reach their datasets once their connections open.
    TestSupport::SqliteDb validation, quotes;
    // Each optional database gets only the table its checked dataset reads.
    exec(validation.db(), "CREATE TABLE Activite (CODE_PR VARCHAR(4))", {});
    exec(validation.db(), "INSERT INTO Activite (CODE_PR) VALUES (?)", {"PC"});
    exec(quotes.db(), "CREATE TABLE devis_proprio (Type_Proprio VARCHAR(20), Description_Proprio VARCHAR(200))", {});
    catalogue.attachSigga(validation.db());
    catalogue.attachFdm(quotes.db());
    catalogue.SIGGA_act->open();
    EXPECT_EQ(column(catalogue.SIGGA_act, "CODE_PR"), QStringList{"PC"});
    catalogue.FDM_Lookup_Proprio->open();
    // No row is inserted into the quote table, so the lookup opens empty.
    EXPECT_TRUE(catalogue.FDM_Lookup_Proprio->isEmpty());
    // Destroying clears both the members and the lookup by name.
    catalogue.destroyCatalogue();
    EXPECT_EQ(catalogue.Banque_t, nullptr);
    EXPECT_EQ(catalogue.dataset("Banque_t"), nullptr);
}

// For each engine, builds the main schema and the Secteur table, then a catalogue on that
// database.
class CatalogueOnSchema : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the engine fixture has skipped the test, setup stops before the schema is touched.
        if (IsSkipped()) return;
        QString error;
        ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error;
        ASSERT_TRUE(MainSchema::createSecteur(db(), &error)) << error;
        catalogue.createCatalogue(&owner, db());
    }
    void TearDown() override
    {
        // The catalogue is destroyed before the engine fixture tears its database down.
        catalogue.destroyCatalogue();
        EngineTest::TearDown();
    }
    QObject owner;
    DatasetCatalogue catalogue;
};
ON_BOTH_ENGINES(CatalogueOnSchema);

TEST_P(CatalogueOnSchema, EveryDefinedTableAndQueryOpens)
{
    // Parameters a query may name; each one found as :name gets a dummy value so the query can
    // run.
    const char* params[] = {"Pno_presc", "Pno_rap", "Pid_peup", "Mcode_int", "Pno_act", "Pno_prop", "PId_prop"};
    int opened = 0;
    for (Dataset* ds : catalogue.datasets()) {
        // Datasets on other connections, and ones with neither SQL nor a table, are skipped.
        if (ds->database().connectionName() != db().connectionName()) continue;
        if (ds->sql().isEmpty() && ds->tableName().isEmpty()) continue;
        for (const char* p : params)
            if (ds->sql().contains(QString(":") + p)) ds->setParam(p, "x");
        try {
            ds->open();
            ++opened;
        } catch (const DatasetError& e) {
            ADD_FAILURE() << ds->name() << ": " << e.text;
        }
        ds->close();
    }
    // A floor on the number opened, so a catalogue that reached few datasets fails.
    EXPECT_GE(opened, 55);
}

TEST_P(CatalogueOnSchema, WorksLinesShowTheirCatalogueEntry)
{
    // Two works in the catalogue, one active and one not, each used by a line of its own
    // prescription.
    exec(db(), "INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, CODE_TRAV, TRAITEMENT, ACTIF) VALUES (?, ?, ?, ?, ?)",
         {"012", "PC", "PC-01", "Éclaircie précommerciale", 1});
    exec(db(), "INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, CODE_TRAV, TRAITEMENT, ACTIF) VALUES (?, ?, ?, ?, ?)",
         {"013", "DR", "DR-01", "Drainage d'anciennes coupes", 0});
    exec(db(), "INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, ETAT) VALUES (?, ?, ?, ?)",
         {"0310101230001", "1", "012", "PS"});
    exec(db(), "INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, ETAT) VALUES (?, ?, ?, ?)",
         {"0310101230002", "1", "013", "PS"});
    catalogue.wwTravaux->open();
    catalogue.Banque_t->setParam("Pno_presc", "0310101230001");
    catalogue.Banque_t->open();
    // The parameter selects one prescription's lines, hence one row.
    ASSERT_EQ(catalogue.Banque_t->recordCount(), 1);
    // The line carries the activity and treatment of its work, matched on CODE_INT from the
    // catalogue.
    EXPECT_EQ(catalogue.Banque_t->field("code_act").asString(), "PC");
    EXPECT_EQ(catalogue.Banque_t->field("Traitement").asString(), "Éclaircie précommerciale");
    EXPECT_TRUE(catalogue.Banque_t->hasField("taux_tech_r"));
    // ACTIF must be reported as a boolean field.
    EXPECT_TRUE(catalogue.wwTravaux->isBooleanField(catalogue.wwTravaux->fieldIndex("ACTIF")));
    // Only the works in use are offered: the filter of the catalogue and the list of the invoicing.
    catalogue.wwTravaux->setFiltered(true);
    EXPECT_EQ(column(catalogue.wwTravaux, "CODE_INT"), QStringList{"012"});
    catalogue.wwtravaux_rap->open();
    EXPECT_EQ(column(catalogue.wwtravaux_rap, "CODE_INT"), QStringList{"012"});
    catalogue.Banque_f->setParam("Pno_presc", "0310101230001");
    catalogue.Banque_f->open();
    EXPECT_TRUE(catalogue.Banque_f->hasField("SOUS_TOTAL"));
}

TEST_P(CatalogueOnSchema, WorkTablesShowOnlyTheirOwnRunOrJob)
{
    // Cle_session is this run's key; the row under another key must not show.
    const QString mine = Global_v::Cle_session;
    exec(db(), "INSERT INTO Sel_mult (CLE_SESSION, NO_ACT, NOM_PROD) VALUES (?, ?, ?)", {mine, "0001", "L'Heureux"});
    exec(db(), "INSERT INTO Sel_mult (CLE_SESSION, NO_ACT, NOM_PROD) VALUES (?, ?, ?)", {"autre-poste", "0002", "D'Amour"});
    catalogue.Sel_mult->open();
    EXPECT_EQ(column(catalogue.Sel_mult, "NOM_PROD"), QStringList{"L'Heureux"});

    // Saved and restored so the print job key set here does not carry into other tests.
    const QString saved = Global_v::Guid_impression;
    exec(db(), "INSERT INTO paf_pres1 (RGUID, NO_PRESC) VALUES (?, ?)", {"job-a", "A"});
    exec(db(), "INSERT INTO paf_pres1 (RGUID, NO_PRESC) VALUES (?, ?)", {"job-b", "B"});
    for (const char* job : {"job-a", "job-b"}) {
        Global_v::Guid_impression = job;
        catalogue.Paf_pres->open();
        // Each job sees only its own row: job-a gives A and job-b gives B, from the job's last
        // letter upper-cased.
        EXPECT_EQ(column(catalogue.Paf_pres, "NO_PRESC"), QStringList{QString(job).right(1).toUpper()}) << job;
        catalogue.Paf_pres->close();
    }
    Global_v::Guid_impression = saved;
}

TEST_P(CatalogueOnSchema, QueriesWrittenForBothEnginesAnswerAlike)
{
    // The municipality name is joined into the owner row through its code, and the apostrophe in
    // it must survive.
    exec(db(), "INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC) VALUES (?, ?)", {"17055", "L'Islet"});
    exec(db(), "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT, MUNICIP) VALUES (?, ?, ?, ?, ?)",
         {"Ab3dEf7hIj", "0001", "01", "12", "17055"});
    catalogue.wwInf_prop->open();
    ASSERT_EQ(catalogue.wwInf_prop->recordCount(), 1);
    EXPECT_EQ(catalogue.wwInf_prop->field("NOM_MUNIC").asString(), "L'Islet");

    // The free owner number: the highest free number just below a used one, never "0000".
    struct Case { QStringList owners; QVariant expected; };
    // Worked through: with 0001, 0002 and 0005, the number free below a used one is 4; with 0001
    // to 0003 none is free, so null; with 0001, 0003 and 9999, both 2 and 9998 are free below a
    // used one and the highest, 9998, wins; with 0002 alone it is 1.
    const Case cases[] = {
        {{"0001", "0002", "0005"}, 4},
        {{"0001", "0002", "0003"}, QVariant()},
        {{"0001", "0003", "9999"}, 9998},
        {{"0002"}, 1},
    };
    for (const Case& c : cases) {
        // The table is emptied for each case, so the numbers of the previous case do not count.
        exec(db(), "DELETE FROM Inf_prod", {});
        for (const QString& no : c.owners) exec(db(), "INSERT INTO Inf_prod (NO_ACT) VALUES (?)", {no});
        catalogue.ADONextNo_act->open();
        // First column of the first row, compared as an integer or required to be null.
        const QVariant value = catalogue.ADONextNo_act->valueAt(0, 0);
        if (c.expected.isValid()) EXPECT_EQ(value.toInt(), c.expected.toInt()) << c.owners.join(',').toStdString();
        else EXPECT_TRUE(value.isNull()) << c.owners.join(',').toStdString();
        catalogue.ADONextNo_act->close();
    }
}

TEST(CatalogueInDataModule, QuoteAndValidationDatabasesAttachWhenOpened)
{
    QTemporaryDir dir;
    // Builds the folders the data module opens files from: MDB for the quote file and an agency
    // folder holding valid.
    QDir(dir.path()).mkpath("MDB");
    QDir(dir.path()).mkpath("Agence01/valid");
    {
        QSqlDatabase quotes = DbConnection::openSqlite("fixture_quotes", dir.filePath("MDB/Bd1_be.mdb"), true);
        exec(quotes, "CREATE TABLE devis_acces (Type_Acces VARCHAR(20), Description_Acces VARCHAR(200))", {});
        exec(quotes, "INSERT INTO devis_acces (Type_Acces, Description_Acces) VALUES (?, ?)", {"Chemin", "Chemin d'hiver"});
        QSqlDatabase valid = DbConnection::openSqlite("fixture_valid", dir.filePath("Agence01/valid/Sigga_valid.mdb"), true);
        exec(valid, "CREATE TABLE Conseil (CONSEIL VARCHAR(2))", {});
        exec(valid, "INSERT INTO Conseil (CONSEIL) VALUES (?)", {"07"});
    }
    DbConnection::closeConnection("fixture_quotes");
    DbConnection::closeConnection("fixture_valid");
    Global_v::reset();
    // The quote file is found below this path when wwc opens it.
    Global_v::Path_geomatique = dir.path();
    TDataModule1 module;
    ASSERT_TRUE(module.wwc()) << module.lastError();
    module.FDM_Lookup_Acces->open();
    EXPECT_EQ(column(module.FDM_Lookup_Acces, "Description_Acces"), QStringList{"Chemin d'hiver"});
    // The validation database is opened from the agency folder; its datasets then read the Conseil
    // table.
    ASSERT_TRUE(module.openSigga(dir.filePath("Agence01"))) << module.lastError();
    module.SIGGA_conseil->open();
    EXPECT_EQ(column(module.SIGGA_conseil, "CONSEIL"), QStringList{"07"});
    // Reopening the validation database (another agency) leaves no dataset on the old connection.
    module.SIGGA_conseil->close();
    // Opening it a second time must rebind the dataset to the new connection, which still reads
    // its one row.
    ASSERT_TRUE(module.openSigga(dir.filePath("Agence01"))) << module.lastError();
    module.SIGGA_conseil->open();
    EXPECT_EQ(module.SIGGA_conseil->recordCount(), 1);
    // Reset so the path does not carry into other tests.
    Global_v::reset();
}
