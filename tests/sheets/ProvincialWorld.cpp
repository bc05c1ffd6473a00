/*
 * Builds one agency whose main database holds an owner, a lot, a prescription and its execution
 * report that pass the provincial rules, and a provincial folder whose dBASE reference files are
 * loaded into a fresh validation database. The constructor fills both in turn, then sets the
 * shared context that the validators read: the main connection, a connection name of their own for
 * the validation database, and a column-kind lookup that setKind can override. Tests change rows
 * through onMain, onValidation or renumber, then call validatePrescription or validateReport,
 * which open the datasets the way the records are opened for transfer and hand them to the
 * validator.
 */
#include "ProvincialWorld.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

#include "DbfFixture.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "sheets/ExecutionReportValidation.h"
#include "sheets/PrescriptionValidation.h"
#include "sheets/ValidationDatabase.h"
#include "shell/MainSchema.h"

namespace {

void run(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    // Statements are split only when no values are bound, since a value could itself contain ';';
    // empty pieces, such as the one after a trailing ';', are skipped.
    if (values.isEmpty() && sql.contains(';')) { // several statements without values
        for (const QString& one : sql.split(';', Qt::SkipEmptyParts))
            if (!one.trimmed().isEmpty()) run(db, one, {});
        return;
    }
    QSqlQuery q(db);
    if (values.isEmpty()) { // run as it stands: PostgreSQL prepares no CREATE TABLE … AS
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " " << sql.toStdString();
        return;
    }
    // Values bind by position, in the order of the '?' marks.
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << " " << sql.toStdString();
    for (const QVariant& v : values) q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << " " << sql.toStdString();
}

// INSERT of one row; the column names are the test's own constants.
void insert(const QSqlDatabase& db, const QString& table, const QVariantMap& row)
{
    // One '?' per column; QVariantMap gives keys and values in the same sorted order, so each
    // value lines up with its column.
    QStringList marks;
    for (int i = 0; i < row.size(); ++i) marks << "?";
    run(db, QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, row.keys().join(", "), marks.join(", ")),
        row.values());
}

} // namespace

QString messages(const QStringList& list)
{
    // An empty list gives an empty string.
    QString out;
    for (const QString& m : list) out += m + '\r';
    return out;
}

// dir_ is declared before folder_, so the temporary directory exists when the folder path is taken
// from it; the UUID keeps each world's validation connection name apart from any other world's.
ProvincialWorld::ProvincialWorld(Engine engine)
    : folder_(dir_.filePath("SIGGA/Agence01")),
      validationName_("valid_" + QUuid::createUuid().toString(QUuid::Id128)),
      engine_(engine)
{
    QString error;
    if (engine == Engine::Postgres) {
        pg_ = std::make_unique<TestSupport::PostgresDb>();
        available_ = pg_->valid();
        // An unavailable server leaves the world empty, and available_ false tells the test to
        // skip.
        if (!available_) return;
    } else {
        QSqlQuery(main()).exec("PRAGMA synchronous = OFF"); // test data: no need to wait for the disk
    }
    EXPECT_TRUE(MainSchema::ensure(main(), &error)) << error.toStdString();
    const QSqlDatabase db = main();
    // Agency 01 with region 01 and adviser 07, the parts of NoPresc that the number checks
    // compare; CHEMIN_MRN points at the provincial folder built below.
    insert(db, "agence", {{"CODE", "01"}, {"PROGRAMME", "AR"}, {"CHEMIN_MRN", folder_}, {"NO_AGENCE", "123"},
                          {"REGION_ADM", "01"}, {"CONS_FOR", "07"}});
    insert(db, "Municipa", {{"CODE_MUNIC", "12345"}, {"AGENCE", "01 Agence de l'Est"}});
    insert(db, "U_cadast", {{"CODE_CADAS", "1234"}, {"UNITE_A", "041"}});
    // Internal work codes mapped to provincial activity codes: 101 is 2011, which has rates and a
    // land-class rule, while 103 (5000) and 104 (9999) lack rates.
    for (const auto& [codeInt, codeAct] : {std::pair<const char*, const char*>{"101", "2011"}, {"102", "7600"},
                                           {"103", "5000"}, {"104", "9999"}})
        insert(db, "TRAVAUX", {{"CODE_INT", codeInt}, {"CODE_ACT", codeAct}});
    // Each programme gets the envelope '<programme>-01', so AR-01, XX-01 and ZZ-01 all resolve;
    // only AR is also listed in Prog.dbf.
    for (const char* programme : {"AR", "XX", "ZZ"})
        insert(db, "Programme", {{"PROGRAMME", programme}, {"ENV_BUDGET", QString(programme) + "-01"}});
    insert(db, "Inf_prod", {{"NO_ACT", "0001"}, {"NO_PROD", "P100"}});
    insert(db, "Inf_prop", {{"ID_PROP", "LOT0000001"}, {"NO_ACT", "0001"}, {"TENURE", "1"}, {"MUNICIP", "12345"},
                            {"UNITE_C", "1234"}, {"UNITE_A", "041"}, {"RANG", "03"}, {"REG_ECOL", "2a"}});
    // A prescription that passes: one reforestation line with its plants, one lot.
    insert(db, "Inf_pres", {{"NO_PRESC", NoPresc}, {"ID_PROP", "LOT0000001"}, {"DATE_PRESC", "2023-05-01"},
                            {"OBJR", "1"}, {"PLOT1", "1234567"}, {"HAUT", "12.5"}, {"AGE", "30"}});
    insert(db, "Banque_t", {{"NO_PRESC", NoPresc}, {"NO_LIGNE", "1"}, {"CODE_INT", "101"}, {"CLASSE_T", "1"},
                            {"ENV_BUDGET", "AR-01"}});
    insert(db, "Demande", {{"NO_PRESC", NoPresc}, {"NO_RAP", ""}, {"ESSENCE", "EPN"}, {"TYPE_PLANT", "RC"}});
    insert(db, "Pres_mem", {{"NO_PRESC", NoPresc}, {"DESCRIP", "Plantation"}, {"MOD_INTERV", "Manuelle"},
                            {"JUST_PPMV", "Aucune"}});
    insert(db, "Presc_inv", {{"NO_PRESC", NoPresc}, {"ESSENCE", "EPN"}, {"AGE", 30}, {"SURFT_HA", 12.5}});
    // Its execution report: 2.5 ha of reforestation balanced by 2500 plants.
    insert(db, "Inf_rap", {{"NO_PRESC", NoPresc}, {"NO_RAP", "1"}, {"DATE_EXC", "2023-10-01"},
                           {"DATE_TRAIT", "2023-09-15"}, {"QUAL_PL", "1"}, {"EFF_TRAIT", "80"}, {"SUP_REB", "2.5"},
                           {"CODE_PRE", "3000"}, {"AN_PREP", "2022"}, {"TYPE_TERR", "A"}, {"REG_KYO", "O"},
                           {"FEUILLET", "21E"}});
    insert(db, "Banque_f", {{"NO_PRESC", NoPresc}, {"NO_RAP", "1"}, {"NO_LIGNE", "1"}, {"CODE_ACT", "2011"},
                            {"ENV_BUDGET", "AR-01"}, {"TEX_BEN_T", "P"}, {"TEX_BEN_E", "P"}, {"TEX_TEG", "G"},
                            {"TAUX_EXEC", 100.5}, {"TAUX_TECH", 20.25}, {"SUPERFICIE", 2.5}});
    insert(db, "Demande", {{"NO_PRESC", NoPresc}, {"NO_RAP", "1"}, {"CODE_STOCK", "S1"}, {"ESSENCE", "EPN"},
                           {"TYPE_PLANT", "RC"}, {"CODE_ACT", "2011"}, {"DENSITE", 2000}, {"QUANTITE_E", 2500}});
    insert(db, "Rap_mem", {{"NO_PRESC", NoPresc}, {"NO_RAP", "1"}, {"DESCRIP", "Plantation"}, {"JUST_PPMV", "Aucune"}});

    // The provincial folder: the exchange files and the province's reference tables as dBASE.
    using DbfFixture::writeText;
    const QString dbf = folder_ + "/valid/dbf/";
    // Presc.dbf is written with no rows: the validator only needs to find it.
    writeText(folder_ + "/Presc.dbf", {"NO_PRESC"}, {});
    const QVector<DbfFixture::Column> forestColumns = {
        {"F_TEXTE", 'C', 10}, {"F_PETIT", 'N', 4}, {"F_ENTIER", 'N', 9}, {"F_REEL", 'N', 10, 2}, {"F_DATE", 'D', 8}};
    // Empty exchange files holding one column of each dBASE kind: text, small and large numeric,
    // decimal and date.
    for (const char* file : {"foretpre.dbf", "volstpre.dbf", "foretrap.dbf"})
        DbfFixture::write(folder_ + "/" + file, forestColumns, {});
    writeText(dbf + "Prod.dbf", {"STATUT", "DATE_EXPIR"}, {{"P100", ""}});
    DbfFixture::write(dbf + "lot.dbf",
                      {{"NO_CADAS_N", 'C', 10}, {"CANTON", 'C', 4}, {"RANG", 'C', 2}, {"LOT", 'C', 10},
                       {"PARTLOT", 'C', 5}, {"STATUT", 'C', 12}, {"VILLE", 'C', 5}, {"DEBUT_ENR", 'D', 8},
                       {"FIN_ENR", 'D', 8}, {"DATE_EXP", 'D', 8}},
                      {{{"1234567", "1234", "03", "12", "", "P100", "12345", "20000101", "20301231", "20301231"}},
                       {{"", "1234", "03", "14", "B", "P100", "12345", "20000101", "20301231", "20301231"}},
                       {{"7654321", "9999", "01", "1", "", "P200", "54321", "20000101", "20301231", "20301231"}}});
    writeText(dbf + "Region.dbf", {"CODE"}, {{"01"}});
    writeText(dbf + "Uniam.dbf", {"UNIAM"}, {{"041"}});
    writeText(dbf + "Conseil.dbf", {"NO"}, {{"07"}});
    writeText(dbf + "Reg_Eco.dbf", {"SOUS_REGIO"}, {{"2a"}});
    DbfFixture::write(dbf + "Terr_Act.dbf", {{"CODE_PR", 'C', 4}, {"NO_TERR", 'N', 2}}, {{{"2011", "1"}}});
    DbfFixture::write(dbf + "Terrain.dbf", {{"NUMERO", 'N', 2}}, {{{"1"}}, {{"2"}}});
    writeText(dbf + "Prog.dbf", {"PRG_CODE"}, {{"AR"}});
    // Rates exist only for 2023, so a prescription renumbered to another year finds none.
    DbfFixture::write(dbf + "Taux.dbf",
                      {{"CODE_PR", 'C', 4}, {"PROG", 'C', 2}, {"ANNEE", 'N', 4}, {"EXECUTION", 'N', 10, 2},
                       {"TECHNIQUE", 'N', 10, 2}},
                      {{{"2011", "AR", "2023", "100.50", "20.25"}}, {{"7600", "AR", "2023", "50.00", "10.00"}}});
    DbfFixture::write(dbf + "Activite.dbf", {{"CODE_PR", 'C', 4}, {"TYPE_ACTIV", 'C', 3}, {"NOTE", 'N', 2}},
                      {{{"2011", "REB", "1"}}, {{"7600", "REB", "0"}}, {{"3000", "PRE", "0"}},
                       {{"4000", "", "0"}}, {{"5000", "ECL", "0"}}});
    writeText(dbf + "Essence.dbf", {"ABREV"}, {{"EPN"}, {"SAB"}});
    writeText(dbf + "Stock.dbf", {"NO_STOCK", "ESSENCE", "TYPE"}, {{"S1", "EPN", "RC"}, {"S2", "SAB", "RN"}});
    for (const char* table : {"Preforet.dbf", "Rapforet.dbf"})
        writeText(dbf + table, {"CODE_PR", "NOM_CHAMP", "DESCRIPTIO"}, {});
    writeText(dbf + "Dict_champ_v.dbf", {"CHAMP_RES", "TABLE_RES", "CHAMP_SIG"}, {});

    try {
        const QSqlDatabase v = DbConnection::openSqlite(validationName_, folder_ + "/valid/Sigga_valid.mdb", true);
        QSqlQuery(v).exec("PRAGMA synchronous = OFF");
        EXPECT_TRUE(ValidationDatabase::createTables(v, &error)) << error.toStdString();
        // 16 is the number of dBASE files written to valid/dbf above.
        EXPECT_EQ(ValidationDatabase::refreshFromDbf(v, dbf, &error), 16) << error.toStdString();
    } catch (const DatasetError& e) {
        ADD_FAILURE() << e.text.toStdString();
    }

    context.main = main();
    context.validationConnection = "sigga_" + QUuid::createUuid().toString(QUuid::Id128);
    context.columnKind = [this](const QString& table, const QString& column) {
        const QString key = (table + "." + column).toUpper();
        // Overrides are keyed by upper-cased 'TABLE.COLUMN', so a test may name them in any case;
        // any other column gets the main schema's kind.
        return kinds_.contains(key) ? kinds_.value(key) : mainDatabaseColumnKind(table, column);
    };
}

ProvincialWorld::~ProvincialWorld()
{
    // The context's handle on the main database is dropped first, then both validation connection
    // names are closed.
    context.main = QSqlDatabase();
    DbConnection::closeConnection(validationName_);
    DbConnection::closeConnection(context.validationConnection);
}

// false returns the named connection without opening it.
QSqlDatabase ProvincialWorld::validation() { return QSqlDatabase::database(validationName_, false); }

void ProvincialWorld::onMain(const QString& sql, const QVariantList& values) { run(main(), sql, values); }
void ProvincialWorld::onValidation(const QString& sql, const QVariantList& values) { run(validation(), sql, values); }

void ProvincialWorld::setKind(const QString& table, const QString& column, FieldKind kind)
{
    kinds_.insert((table + "." + column).toUpper(), kind);
}

void ProvincialWorld::renumber(const QString& noPresc)
{
    // Every table carrying the number is moved from the current one to the new one, so the
    // prescription stays whole; the stored number is changed only afterwards, as it is the WHERE
    // value.
    for (const char* table : {"Inf_pres", "Banque_t", "Demande", "Pres_mem", "Presc_inv", "Inf_rap", "Banque_f", "Rap_mem"})
        onMain(QString("UPDATE %1 SET NO_PRESC = ? WHERE NO_PRESC = ?").arg(table), {noPresc, noPresc_});
    noPresc_ = noPresc;
}

Dataset& ProvincialWorld::Records::open(const QString& sql, const QVariantMap& params)
{
    // Datasets live on the heap, so the pointers that open returns stay valid while the vector
    // grows.
    all.push_back(std::make_unique<Dataset>(db));
    Dataset& ds = *all.back();
    ds.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it) ds.setParam(it.key(), it.value());
    ds.open();
    return ds;
}

std::unique_ptr<ProvincialWorld::Records> ProvincialWorld::prescriptionRecords()
{
    auto r = std::make_unique<Records>(main());
    const QVariantMap p{{"p", noPresc_}};
    r->record = &r->open("SELECT * FROM Inf_pres WHERE NO_PRESC = :p", p);
    // The order matters: the lot is found through the prescription's ID_PROP and the owner through
    // the lot's NO_ACT.
    r->lot = &r->open("SELECT * FROM Inf_prop WHERE ID_PROP = :id", {{"id", r->record->value("ID_PROP")}});
    r->owner = &r->open("SELECT * FROM Inf_prod WHERE NO_ACT = :a", {{"a", r->lot->value("NO_ACT")}});
    // NO_RAP '' selects the plants requested by the prescription itself, not those of a report.
    r->plants = &r->open("SELECT * FROM Demande WHERE NO_PRESC = :p AND NO_RAP = :r ORDER BY ID", {{"p", noPresc_}, {"r", ""}});
    r->lines = &r->open("SELECT * FROM Banque_t WHERE NO_PRESC = :p ORDER BY NO_LIGNE", p);
    r->species = &r->open("SELECT * FROM Presc_inv WHERE NO_PRESC = :p ORDER BY ID", p);
    r->memo = &r->open("SELECT * FROM Pres_mem WHERE NO_PRESC = :p", p);
    return r;
}

std::unique_ptr<ProvincialWorld::Records> ProvincialWorld::reportRecords()
{
    // Report 1 of the current number; the lot is fixed to the one the constructor inserted, and no
    // species dataset is opened.
    auto r = std::make_unique<Records>(main());
    const QVariantMap pr{{"p", noPresc_}, {"r", "1"}};
    r->record = &r->open("SELECT * FROM Inf_rap WHERE NO_PRESC = :p AND NO_RAP = :r", pr);
    r->lot = &r->open("SELECT * FROM Inf_prop WHERE ID_PROP = :id", {{"id", "LOT0000001"}});
    r->owner = &r->open("SELECT * FROM Inf_prod WHERE NO_ACT = :a", {{"a", r->lot->value("NO_ACT")}});
    r->plants = &r->open("SELECT * FROM Demande WHERE NO_PRESC = :p AND NO_RAP = :r ORDER BY ID", pr);
    r->lines = &r->open("SELECT * FROM Banque_f WHERE NO_PRESC = :p AND NO_RAP = :r ORDER BY NO_LIGNE", pr);
    r->memo = &r->open("SELECT * FROM Rap_mem WHERE NO_PRESC = :p AND NO_RAP = :r", pr);
    return r;
}

ValidationOutcome ProvincialWorld::validatePrescription(ValidationTexts* texts)
{
    // r holds the datasets until run has returned; the result is then copied out to the caller.
    const auto r = prescriptionRecords();
    PrescriptionValidation validation(context);
    const ValidationOutcome outcome =
        validation.run({*r->record, *r->lot, *r->owner, *r->plants, *r->lines, *r->species, *r->memo});
    *texts = validation.result();
    return outcome;
}

ValidationOutcome ProvincialWorld::validateReport(ValidationTexts* texts)
{
    const auto r = reportRecords();
    ExecutionReportValidation validation(context);
    const ValidationOutcome outcome = validation.run({*r->record, *r->lot, *r->owner, *r->plants, *r->lines, *r->memo});
    *texts = validation.result();
    return outcome;
}
