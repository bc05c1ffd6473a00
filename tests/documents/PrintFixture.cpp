/*
 * Builds the shared data for the print-job tests: reference rows inserted through an INSERT built
 * from each value map, one prescription and its execution report as in-memory source rows, and the
 * same records stored in the database for the jobs that re-read by number. The lot and owner maps
 * come from one helper each, so source rows and stored rows describe the same lot and owner, and
 * every record carries the same prescription number. The schema must exist before addReferences or
 * store is called. RecordingMap logs each map call as text and fails when its flags ask.
 */
#include "PrintFixture.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <stdexcept>

#include "platform/Dataset.h"

namespace PrintFixture {

// The column list and the placeholder list come from one pass over the map, so they stay aligned,
// and the map's keys, which QVariantMap keeps sorted, serve as placeholder names. Example: {CODE,
// PROGRAMME, NOM_AGENCE} gives INSERT INTO agence (CODE,NOM_AGENCE,PROGRAMME) VALUES
// (:CODE,:NOM_AGENCE,:PROGRAMME).
void insert(const QSqlDatabase& db, const QString& table, const QVariantMap& values)
{
    QStringList columns, marks;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        columns << it.key();
        marks << ':' + it.key();
    }
    try {
        execSql(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(','), marks.join(',')),
                values);
    } catch (const DatasetError& e) {
        // ADD_FAILURE is non-fatal: the test is marked failed, but the caller goes on with its
        // next insert, and the message names the table.
        ADD_FAILURE() << table.toStdString() << ": " << e.text.toStdString();
    }
}

// Four agency codes times two programmes give eight agence rows. M1, M2 and M4 store the agency's
// name after its code in AGENCE, while M3 stores only the code.
void addReferences(const QSqlDatabase& db)
{
    for (const char* code : {"01", "02", "03", "04"})
        for (const char* programme : {"AR", "AI"})
            insert(db, "agence",
                   {{"CODE", code}, {"PROGRAMME", programme},
                    {"NOM_AGENCE", QStringLiteral("Agence %1 %2").arg(code, programme)}});
    insert(db, "Municipa", {{"CODE_MUNIC", "M1"}, {"NOM_MUNIC", "Saint-Paul"}, {"AGENCE", "01 Bois-Francs"},
                            {"M_R_C", "Arthabaska"}});
    insert(db, "Municipa", {{"CODE_MUNIC", "M2"}, {"NOM_MUNIC", "Lac-Vert"}, {"AGENCE", "02 Estrie"}});
    insert(db, "Municipa", {{"CODE_MUNIC", "M3"}, {"NOM_MUNIC", "Val-Joli"}, {"AGENCE", "03"}});
    insert(db, "Municipa", {{"CODE_MUNIC", "M4"}, {"NOM_MUNIC", "Hors-Zone"}, {"AGENCE", "04 Sans formulaire"}});
    insert(db, "U_cadast", {{"CODE_CADAS", "C1"}, {"NOM_CADAS", "Canton Wolfe"}, {"UNITE_A", "041"}});
    insert(db, "constant", {{"NOM_CIE", "Groupement forestier du Sud"}});
    // AUTRE_PEUP is 0 for ERS and 1 for AUT, so each flag value has one stand type.
    insert(db, "Peuple", {{"CODE_PEUP", "ERS"}, {"NOM", "Érablière"}, {"AUTRE_PEUP", 0}});
    insert(db, "Peuple", {{"CODE_PEUP", "AUT"}, {"NOM", "Autre peuplement"}, {"AUTRE_PEUP", 1}});
    insert(db, "Essence", {{"CODE_ESS", "EPN"}, {"NOM_ESS", "Épinette noire"}});
    insert(db, "Essence", {{"CODE_ESS", "PIB"}, {"NOM_ESS", "Pin blanc"}});
    // The SheetSourcesTest trace relies on catalogue code 101 mapping to CODE_ACT PL01.
    insert(db, "TRAVAUX", {{"CODE_INT", "101"}, {"CODE_ACT", "PL01"}, {"CODE_TRAV", "PLANT"}, {"TRAITEMENT", "Plantation"}});
    insert(db, "TRAVAUX", {{"CODE_INT", "102"}, {"CODE_ACT", "DG02"}, {"CODE_TRAV", "DEGAG"}, {"TRAITEMENT", "Dégagement"}});
    insert(db, "TRAVAUX", {{"CODE_INT", "103"}, {"CODE_ACT", "EC03"}, {"CODE_TRAV", "ECLAIR"}, {"TRAITEMENT", "Éclaircie"}});
    // In each rate row TAUX_AR is TAUX_TECH plus TAUX_SUBV (40 + 100 = 140, 30 + 60 = 90).
    insert(db, "Taux", {{"CODE_INT", "101"}, {"ENV_BUDGET", "AR"}, {"TAUX_TECH", 40}, {"TAUX_SUBV", 100}, {"TAUX_AR", 140}});
    insert(db, "Taux", {{"CODE_INT", "102"}, {"ENV_BUDGET", "AR"}, {"TAUX_TECH", 30}, {"TAUX_SUBV", 60}, {"TAUX_AR", 90}});
    // 999 is missing from the catalogue but has a rate; 103 has no rate.
    insert(db, "Taux", {{"CODE_INT", "999"}, {"ENV_BUDGET", "AR"}, {"TAUX_TECH", 10}, {"TAUX_SUBV", 20}, {"TAUX_AR", 30}});
}

// Copies each pair through SourceRow::set, in the map's sorted key order.
SourceRow row(const QVariantMap& values)
{
    SourceRow r;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) r.set(it.key(), it.value());
    return r;
}

namespace {
// The prescription number shared by the prescription, its texts, the report and the stored
// Inf_pres and Inf_rap rows.
const char* Number = "0102203250001";
// prescription(), report() and store() all take the lot and owner from these two functions, so
// they agree on one lot and one owner (NO_ACT 0042).
QVariantMap lotValues()
{
    return {{"ID_PROP", "P000000001"}, {"NO_ACT", "0042"}, {"NO_PROP", "01"}, {"MUNICIP", "m1"}, {"UNITE_C", "C1"},
            {"UNITE_A", ""}, {"TENURE", "1"}, {"RANG", "R3 Rang Saint-Joseph et de la Rivière-aux-Saumons"},
            {"ECHELLE", "1:20000"}, {"CERTIFIE", "O"}, {"NO_PLAN_G", "PAF-7"}};
}
QVariantMap ownerValues()
{
    return {{"NO_ACT", "0042"}, {"NO_PROD", "P-4242"}, {"NOM_PROD", "Gérard L'Heureux"}, {"NAS", "123456789"},
            {"ADRESSE", "12, rang des Érables"}, {"MUNICIP", "Saint-Paul"}};
}
} // namespace

// Besides the columns that store() keeps, the row carries fields that only the print reads, such
// as species, volume and quantities. CHICOT_QT is present but empty.
PrescriptionSources prescription()
{
    PrescriptionSources s;
    s.prescription = row({{"NO_PRESC", Number}, {"ID_PROP", "P000000001"}, {"NOM_P", "ERS"}, {"PLOT1", "12A"},
                          {"PLOT2", "12B"}, {"PUNITE", 4.5}, {"RESP", "Martin L'Espérance"},
                          {"DATE_PRESC", QDate(2026, 5, 4)}, {"TNM_ESS1", "SAB"}, {"TNM_POURC1", "40"},
                          {"VOL_MARCH1", "12"}, {"BANDEP8", "huitième"}, {"ARB_F_FSC", "3"}, {"CHICOT_QT", ""},
                          {"ARB_VET_QT", "4"}});
    s.owner = row(ownerValues());
    s.lot = row(lotValues());
    s.texts = row({{"NO_PRESC", Number}, {"DESCRIP", "Plantation après coupe."}});
    return s;
}

// NBT_F_R and QTE_CHIC are empty strings while QTE_ARBV is "0", which gives one empty quantity and
// one zero quantity.
ExecutionReportSources report()
{
    ExecutionReportSources s;
    s.report = row({{"NO_PRESC", Number}, {"NO_RAP", "1"}, {"DATE_EXC", QDate(2026, 9, 1)}, {"NBT_R_F", "12"},
                    {"NBT_F_R", ""}, {"QTE_CHIC", ""}, {"QTE_ARBV", "0"}, {"P_PREL_TOT", "33"},
                    {"EXECUTANT", "Les Travaux Beaulieu"}});
    s.owner = row(ownerValues());
    s.lot = row(lotValues());
    s.texts = row({{"NO_PRESC", Number}, {"NO_RAP", "1"}, {"DESCRIP", "Travaux conformes."}});
    return s;
}

// Only the eight listed prescription columns go to Inf_pres, and the print-only fields stay in the
// source row. Owner and lot are inserted only here, so storing a report as well adds no second
// owner or lot.
void store(const QSqlDatabase& db, const PrescriptionSources& pres)
{
    insert(db, "Inf_prod", ownerValues());
    insert(db, "Inf_prop", lotValues());
    QVariantMap p;
    for (const char* c : {"NO_PRESC", "ID_PROP", "NOM_P", "PLOT1", "PLOT2", "PUNITE", "RESP", "DATE_PRESC"})
        p.insert(c, pres.prescription.value(c));
    insert(db, "Inf_pres", p);
}

// Stores only the report's number columns and its execution date.
void store(const QSqlDatabase& db, const ExecutionReportSources& rep)
{
    insert(db, "Inf_rap", {{"NO_PRESC", rep.report.value("NO_PRESC")}, {"NO_RAP", rep.report.value("NO_RAP")},
                           {"DATE_EXC", rep.report.value("DATE_EXC")}});
}

// The call is recorded before the optional throw, so a failing call still appears in calls. The
// first arg fills %1, the three-string arg fills the next three markers and the last fills %5.
// Scale 20000 with lots 12A and 12B gives "SetMapScale 20000 <key> <layer> [12A,12B] 1".
void RecordingMap::SetMapScale(int Echelle, const QString& Mcle, const QString& Pos_layer, const QStringList& les_lots,
                               bool New_lyr)
{
    calls << QStringLiteral("SetMapScale %1 %2 %3 [%4] %5")
                 .arg(Echelle)
                 .arg(Mcle, Pos_layer, les_lots.join(','))
                 .arg(New_lyr ? 1 : 0);
    if (throwOnScale) throw std::runtime_error("carte indisponible");
}

// Only the parent folder's name and the file name are recorded, so an export under any temporary
// root gives the same text, for example "ExportViewToBmp images/plan.bmp". The call is recorded
// even when exportFails makes it report failure.
bool RecordingMap::ExportViewToBmp(const QString& ExportFileName)
{
    calls << QStringLiteral("ExportViewToBmp %1").arg(QFileInfo(ExportFileName).dir().dirName() + '/' +
                                                      QFileInfo(ExportFileName).fileName());
    return !exportFails;
}

void RecordingMap::AfterPrint(bool reshow) { calls << QStringLiteral("AfterPrint %1").arg(reshow ? 1 : 0); }

} // namespace PrintFixture
