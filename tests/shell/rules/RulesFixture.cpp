/*
 * Builds a main database for the rule tests and a dataset catalogue over it, with the record rules
 * attached and a recorder for the messages they show. The constructor resets Global_v, makes sure
 * of the schema, inserts the reference rows unless bare, then creates the catalogue, attaches
 * RecordRules with the fixture's RuleContext and creates the recorder. The destructor drops the
 * recorder and resets Global_v again. Tests reach datasets by name through ds, write with exec,
 * and read with value and count, which query inside RecordEdit::Within on the five record
 * datasets. openPrescription and openReport set the current-prescription globals before reopening
 * datasets on the given numbers.
 */
#include "RulesFixture.h"

#include "platform/RecordEdit.h"

#include <gtest/gtest.h>

#include "platform/DatasetValue.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/rules/RecordRules.h"

::testing::AssertionResult Same(const QVariant& actual, const QVariant& expected)
{
    // Equality is left to DatasetValue::same. A failure prints "null" for a null value, so it is
    // not confused with an empty string.
    if (DatasetValue::same(actual, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << (actual.isNull() ? "null" : actual.toString().toStdString())
                                         << ", expected " << (expected.isNull() ? "null" : expected.toString().toStdString());
}

RulesFixture::RulesFixture(const QSqlDatabase& database, bool bare) : db(database)
{
    Global_v::reset();
    QString error;
    // A schema failure is recorded as a non-fatal test failure, and construction goes on.
    if (!MainSchema::ensure(db, &error)) ADD_FAILURE() << error.toStdString();
    if (!bare) {
        exec("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0041', 'L''Heureux')");
        // Agency 01 with programme AR. The rows below tie lot LOT0000001 to producer 0041,
        // municipality 12345 and cadastre C004.
        exec("INSERT INTO agence (CODE, PROGRAMME, REGION_ADM, CONS_FOR, NEXT_PRESC) VALUES ('01', 'AR', '01', '07', 240015)");
        exec("INSERT INTO U_cadast (CODE_CADAS, NOM_CADAS, UNITE_A) VALUES ('C004', 'Canton', '041')");
        exec("INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC, AGENCE, SECTEUR, U_CADAST4) "
             "VALUES ('12345', 'Saint-Jean', '01 Agence', 'S1', 'C004')");
        exec("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT, UNITE_A, MUNICIP, UNITE_C, TENURE) "
             "VALUES ('LOT0000001', '0041', '01', '12', '032', '12345', 'C004', '1')");
        // Each works code gets CODE_ACT "A" plus the code, so 57 gives A57.
        for (const char* code : {"12", "57", "A1", "B", "Z9"})
            exec("INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, ACTIF) VALUES (:c, :a, 1)", {{"c", code}, {"a", QString("A") + code}});
        exec("INSERT INTO Taux (CODE_INT, ENV_BUDGET, TAUX_TECH, TAUX_SUBV) VALUES ('57', 'AR', 120, 800)");
    }
    catalogue.createCatalogue(&owner, db);
    RecordRules::attach(catalogue, context);
    messages = std::make_unique<Messages::Recorder>();
}

RulesFixture::~RulesFixture()
{
    messages.reset();
    Global_v::reset();
}

Dataset& RulesFixture::ds(const char* name)
{
    Dataset* d = catalogue.dataset(QLatin1String(name));
    // An unknown name throws DatasetError instead of returning a reference to nothing.
    if (!d) throw DatasetError(QStringLiteral("no dataset %1 in the catalogue").arg(name));
    return *d;
}

void RulesFixture::exec(const QString& sql, const QVariantMap& values) { execSql(db, sql, values); }

QVariant RulesFixture::value(const QString& sql, const QVariantMap& values)
{
    // As the record being edited will store it: what its rules wrote waits for its Save.
    RecordEdit::Within owner(catalogue.wwInf_prod), lot(catalogue.wwInf_prop), stand(catalogue.Inf_peup),
        prescription(catalogue.Inf_pres), report(catalogue.Inf_rap);
    return queryValue(db, sql, values);
}

qlonglong RulesFixture::count(const QString& table, const QString& where, const QVariantMap& values)
{
    // The table and the condition are pasted into the SQL as text, and only the values are bound.
    // For example, count("Banque_f", "ETAT = 'PE'") runs SELECT COUNT(*) FROM Banque_f WHERE ETAT
    // = 'PE' through value, so it counts rows as value reads them.
    return value("SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where), values).toLongLong();
}

// An empty sql keeps the dataset's own query. Parameters are set after close and before open.
static void reopen(Dataset& d, const QString& sql, const QVariantMap& params)
{
    d.close();
    if (!sql.isEmpty()) d.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) d.setParam(it.key(), it.value());
    d.open();
}

void RulesFixture::openPrescription(const QString& noPresc)
{
    // The globals are set before any dataset is reopened. Id_prop_courant is the fixture's lot
    // whatever lot the prescription row names.
    Global_v::No_presc_courant = noPresc;
    Global_v::Id_prop_courant = "LOT0000001";
    const QVariantMap p{{"Pno_presc", noPresc}};
    reopen(ds("wwInf_prod"), {}, {});
    // The locate results are not checked here.
    ds("wwInf_prod").locate("NO_ACT", "0041");
    reopen(ds("wwInf_prop"), {}, {});
    ds("wwInf_prop").locate("ID_PROP", "LOT0000001");
    reopen(ds("wwMunicipa"), {}, {});
    ds("wwMunicipa").locate("CODE_MUNIC", "12345");
    reopen(ds("wwcadastre"), {}, {});
    ds("wwcadastre").locate("CODE_CADAS", "C004");
    reopen(ds("Inf_pres"), {}, p);
    reopen(ds("Banque_t"), {}, p);
    reopen(ds("Demande"), {}, p);
    reopen(ds("wwPresc_inv"), {}, p);
    // Pres_memo reads the table Pres_mem, filtered on the prescription number.
    reopen(ds("Pres_memo"), "SELECT * FROM Pres_mem WHERE NO_PRESC = :Pno_presc", p);
}

void RulesFixture::openReport(const QString& noPresc, const QString& noRap)
{
    // Unlike openPrescription, only No_presc_courant is set.
    Global_v::No_presc_courant = noPresc;
    const QVariantMap p{{"Pno_presc", noPresc}, {"Pno_rap", noRap}};
    reopen(ds("Inf_rap"), {}, p);
    ds("Inf_rap").locate("NO_RAP", noRap);
    reopen(ds("Banque_f"), "SELECT * FROM Banque_f WHERE NO_PRESC = :Pno_presc AND NO_RAP = :Pno_rap", p);
    reopen(ds("Demande_exec"), {}, p);
    reopen(ds("Rap_memo"), "SELECT * FROM Rap_mem WHERE NO_PRESC = :Pno_presc AND NO_RAP = :Pno_rap", p);
}

void RulesFixture::addPrescription(const QString& noPresc, const QString& idProp)
{
    // Only the number and the lot are written.
    exec("INSERT INTO Inf_pres (NO_PRESC, ID_PROP) VALUES (:n, :l)", {{"n", noPresc}, {"l", idProp}});
}
