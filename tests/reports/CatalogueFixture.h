/*
 * Provides a test database that is parametrised over SQLite and PostgreSQL. SetUp opens the
 * engine's database, skipping the test when no PostgreSQL server is valid, then ensures the main
 * schema and fills the fixed rows that the tests' numbers trace back to. settings() points a
 * ReportCatalogue at that database with selection key session-a, and prepare() runs one request
 * through a fresh catalogue. works() builds the usual works request, text() reads one cell as
 * display text, and insert() writes one row by positional binding. RecordingMap and
 * RecordingScreens record the calls made on them in order instead of acting.
 */
#pragma once
// A small main database for the report catalogue, on SQLite or PostgreSQL: two owners (one named
// L'Heureux), three lots of two properties, two prescriptions, works lines in every state, rates
// and the works catalogue; a data root with the shipped templates.
#include <QSqlQuery>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

#include "ReportFixture.h"
#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportDataSource.h"
#include "shell/MainSchema.h"

namespace CatalogueFixture {

enum class Engine { Sqlite, Postgres };

// Column names come from the map's keys in the QVariantMap's key order, with one positional mark
// and one bound value each. The table name is quoted for the engine, and any unnamed column is
// left to its default.
inline void insert(const QSqlDatabase& db, const QString& table, const QVariantMap& values)
{
    QStringList names, marks;
    QVariantList bound;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << it.key();
        marks << "?";
        bound << it.value();
    }
    QSqlQuery q(db);
    DatasetSql::runPositional(q, QString("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(DatasetSql::quoteTable(db, table), names.join(", "), marks.join(", ")),
                              bound);
}

// Prescription numbers that link the prescription, works, invoice, history and request rows.
// Presc1 is on L'Heureux's lot P0001, Presc2 on Tremblay's P0003.
inline const QString Presc1 = QStringLiteral("A2023-0000001");
inline const QString Presc2 = QStringLiteral("A2023-0000002");

inline void fill(const QSqlDatabase& db)
{
    insert(db, "Municipa", {{"CODE_MUNIC", "M1"}, {"NOM_MUNIC", "Saint-Anselme"}, {"SECTEUR", "01"}});
    insert(db, "Municipa", {{"CODE_MUNIC", "M2"}, {"NOM_MUNIC", "Lévis"}, {"SECTEUR", "02"}});
    insert(db, "U_cadast", {{"CODE_CADAS", "C1"}, {"NOM_CADAS", "Canton Buckland"}});
    insert(db, "Inf_prod", {{"NO_ACT", "0001"}, {"NOM_PROD", "L'Heureux, Jean"}, {"ADRESSE", "12 rang Saint-Louis"},
                            {"MUNICIP", "Lévis"}, {"CODE_POST", "G6V 1A1"}, {"ABON_JOURN", 1}});
    insert(db, "Inf_prod", {{"NO_ACT", "0002"}, {"NOM_PROD", "Tremblay, Marie"}, {"ADRESSE", "4 route 277"},
                            {"MUNICIP", "Saint-Anselme"}, {"CODE_POST", "G0R 2N0"}, {"ABON_JOURN", 0}});
    // Every lot is in cadastral unit C1, rang 3, privately held, with a productive area half its
    // total, so lot "7" of 5 ha gives 2.5.
    auto lot = [&](const char* id, const char* act, const char* prop, const char* number, const char* mun, double t) {
        insert(db, "Inf_prop", {{"ID_PROP", id}, {"NO_ACT", act}, {"NO_PROP", prop}, {"LOT", number}, {"RANG", "3"},
                                {"MUNICIP", mun}, {"UNITE_C", "C1"}, {"TENURE", "PRI"}, {"SUP_T", t}, {"SUP_P", t / 2}});
    };
    // P0001 and P0002 are owner 0001's property 1, so their lot list reads "12, 13" over 30 ha.
    // P0003 is owner 0002's only lot.
    lot("P0001", "0001", "1", "13", "M1", 10);
    lot("P0002", "0001", "1", "12", "M1", 20);
    lot("P0003", "0002", "1", "7", "M2", 5);
    insert(db, "Inf_peup", {{"ID_PEUP", "S0001"}, {"ID_PROP", "P0001"}, {"NO_PEUP", "1"}, {"NOM_P", "SAB"}, {"SUPERF", 4.5}});
    insert(db, "Inf_pres", {{"NO_PRESC", Presc1}, {"ID_PROP", "P0001"}, {"RESP", "Gagnon"}, {"PNO_PARC", "1"}, {"PUNITE", "4"}});
    insert(db, "Inf_pres", {{"NO_PRESC", Presc2}, {"ID_PROP", "P0003"}, {"RESP", "Roy"}, {"PNO_PARC", "2"}, {"PUNITE", "3"}});
    insert(db, "TRAVAUX", {{"CODE_INT", "EC1"}, {"CODE_ACT", "EC01"}, {"CODE_TRAV", "ECL-COM"},
                           {"TRAITEMENT", "Éclaircie commerciale"}, {"GROUPE", "EC"}});
    insert(db, "TRAVAUX", {{"CODE_INT", "PL1"}, {"CODE_ACT", "PL01"}, {"CODE_TRAV", "PLANT"},
                           {"TRAITEMENT", "Plantation"}, {"GROUPE", "PL"}});
    // Rates exist only under ENV1, so Presc2's prescribed PL1 line in ENV2 finds no rate row.
    insert(db, "Taux", {{"CODE_INT", "EC1"}, {"ENV_BUDGET", "ENV1"}, {"TAUX_AR", 100.0}, {"BUDGET_AR", 5000.0}});
    insert(db, "Taux", {{"CODE_INT", "PL1"}, {"ENV_BUDGET", "ENV1"}, {"TAUX_AR", 200.0}, {"BUDGET_AR", 3000.0}});
    // 2 ha prescribed and 1.5 programmed at rate 100 give 200 prescribed and 150 programmed for
    // EC01.
    insert(db, "Banque_t", {{"NO_PRESC", Presc1}, {"NO_LIGNE", "1"}, {"ID_PROP", "P0001"}, {"ID_PEUP", "S0001"},
                            {"CODE_INT", "EC1"}, {"ENV_BUDGET", "ENV1"}, {"ETAT", "PS"}, {"PROGRAM", "PROG1"},
                            {"SUPERF_P", 2.0}, {"S_PROGRAM", 1.5}});
    insert(db, "Banque_t", {{"NO_PRESC", Presc2}, {"NO_LIGNE", "1"}, {"ID_PROP", "P0003"}, {"CODE_INT", "PL1"},
                            {"ENV_BUDGET", "ENV2"}, {"ETAT", "PS"}, {"PROGRAM", "PROG1"}, {"SUPERF_P", 3.0},
                            {"S_PROGRAM", 3.0}});
    insert(db, "Inf_rap", {{"NO_PRESC", Presc1}, {"NO_RAP", "1"}, {"RESP_EX", "Bélanger"}, {"EXECUTANT", "Coop"}});
    insert(db, "Inf_rap", {{"NO_PRESC", Presc2}, {"NO_RAP", "1"}, {"RESP_EX", "Roy"}, {"EXECUTANT", "Coop"}});
    // ((2 - 0.5) x 100) x 90 / 100 - 5 = 130
    insert(db, "Banque_f", {{"NO_PRESC", Presc1}, {"NO_RAP", "1"}, {"NO_LIGNE", "1"}, {"CODE_ACT", "EC01"},
                            {"CODE_INT", "EC1"}, {"ENV_BUDGET", "ENV1"}, {"ETAT", "PF"}, {"ID_ARC", "ARC1"},
                            {"NO_FACT", "F100"}, {"SUPERFICIE", 2.0}, {"TAUX", 100.0}, {"R_S", 0.5}, {"R_P", 10},
                            {"R_D", 5.0}});
    // Archived line: 3 ha x 200 = 600 before deductions, or (3 - R_S 1) x 200 = 400 where the area
    // deduction is applied.
    insert(db, "Banque_h", {{"NO_PRESC", Presc2}, {"NO_RAP", "1"}, {"NO_LIGNE", "1"}, {"CODE_ACT", "PL01"},
                            {"CODE_INT", "PL1"}, {"ENV_BUDGET", "ENV1"}, {"ETAT", "99"}, {"SUPERFICIE", 3.0},
                            {"TAUX", 200.0}, {"R_S", 1.0}, {"NO_FACT", "F007"}});
    // Works in progress: P0003's 1.25 ha of PL1 at 200 gives 250. P0001's EC1 line has 0 ha.
    insert(db, "Banque_r", {{"ID_PROP", "P0003"}, {"CODE_INT", "PL1"}, {"ENV_BUDGET", "ENV1"}, {"ETAT", "EX"},
                            {"SUPERF_F", 1.25}, {"SUPERF_R", 2.0}});
    insert(db, "Banque_r", {{"ID_PROP", "P0001"}, {"CODE_INT", "EC1"}, {"ENV_BUDGET", "ENV1"}, {"ETAT", "EX"},
                            {"SUPERF_F", 0.0}, {"SUPERF_R", 1.0}});
    insert(db, "Action", {{"NO_ACT", "0001"}, {"NO_CERT", "C-17"}, {"NB_ACT", 3}, {"VALEUR", 30.0}});
}

// Records the map result operations.
struct RecordingMap : MapResultLayer {
    // One entry per call, in call order, for tests to compare whole.
    QStringList calls;
    void CreateNewResultat(const QString& Champ) override { calls << "create " + Champ; }
    void AddPolyToResultat(const QString& field, const QString& id, const QString& layer) override
    {
        calls << QString("add %1=%2 in %3").arg(field, id, layer);
    }
    void SaveResultat() override { calls << "save"; }
};

struct RecordingScreens : CatalogueScreens {
    QStringList calls;
    QString designedTemplate;
    // Stays -1 until preview runs, and is set back to -1 when the previewed answer has no rows.
    int rows = -1;
    void design(const CataloguePrint& print) override
    {
        calls << "design";
        designedTemplate = print.answer().templatePath;
    }
    void preview(const CataloguePrint& print) override
    {
        calls << "preview";
        rows = print.answer().rows ? print.answer().rows->rowCount() : -1;
    }
    void programming(const ConditionText::Bound& statement) override { calls << "programming " + statement.text; }
};

class CatalogueTest : public ::testing::TestWithParam<Engine> {
protected:
    // GTEST_SKIP here ends SetUp and the test body is not run. Otherwise each test starts from a
    // fresh database holding the schema and fill()'s rows.
    void SetUp() override
    {
        if (GetParam() == Engine::Postgres) {
            pg_ = std::make_unique<TestSupport::PostgresDb>();
            if (!pg_->valid()) GTEST_SKIP() << "no PostgreSQL test server";
            db = pg_->db();
        } else {
            lite_ = std::make_unique<TestSupport::SqliteDb>();
            db = lite_->db();
        }
        QString error;
        ASSERT_TRUE(MainSchema::ensure(db, &error)) << error.toStdString();
        fill(db);
    }

    CatalogueSettings settings(bool administrator = false) const
    {
        CatalogueSettings s;
        s.db = db;
        s.dataRoot = roots.dataRoot();
        s.imagesRoot = roots.imagesRoot();
        s.administrator = administrator;
        // Matches the CLE_SESSION of the Sel_mult rows the parcel-history test inserts for this
        // run.
        s.selectionKey = QStringLiteral("session-a");
        s.layers = {"Lots", "Peuplements", "Prescriptions", "Travaux"};
        return s;
    }

    // Builds a new catalogue from the current settings for each request, so nothing is carried
    // between calls.
    CatalogueAnswer prepare(const CatalogueRequest& request) const { return ReportCatalogue(settings()).prepare(request); }

    // Works report request over the fixture's two works codes.
    static CatalogueRequest works(const QString& code, const QString& states, const QString& condition = {})
    {
        CatalogueRequest r;
        r.Choix_rap = code;
        r.Mtravaux = "\"EC1\",\"PL1\",";
        // Each title is a four-character activity code followed by the works code. The report
        // shows "EC01ECL-CO" as EC01 and ECL-CO, and PLANT is padded with a space.
        r.Mtitre = "\"EC01ECL-CO\",\"PL01PLANT \",";
        r.Metat = states;
        r.Mordre = "0";
        r.Mrequete = condition.isEmpty() ? " T.Code_int in (\"EC1\",\"PL1\",\"\") " : condition;
        return r;
    }

    ReportFixture::Roots roots;
    // Only the one matching the engine is set. Tests read lite_ to know they run on SQLite and to
    // reach its file path.
    std::unique_ptr<TestSupport::SqliteDb> lite_;
    std::unique_ptr<TestSupport::PostgresDb> pg_;
    QSqlDatabase db; // released before its connection is removed
};

// An answer without rows reads as empty text in every cell.
inline QString text(const CatalogueAnswer& a, int row, const QString& column)
{
    // Null as an empty text on both engines (PostgreSQL gives a typed null).
    return a.rows ? ReportDataSource::display(a.rows->value(row, column)).toString() : QString();
}

} // namespace CatalogueFixture
