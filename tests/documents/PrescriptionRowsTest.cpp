// The two report rows of a printed prescription, read back from the work tables.
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "PrintFixture.h"
#include "platform/Dataset.h"
#include "platform/DatasetValue.h"

using namespace PrintFixture;

namespace {

using Variant = PrescriptionRows::Variant;

class PrescriptionRowsTest : public SchemaEngineTest {
protected:
    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        // A skipped engine has no usable database, so the references are added only when the test
        // runs.
        if (IsSkipped()) return;
        addReferences(db());
    }
    // The rows as the work tables hold them, by column name in capitals, as text.
    struct Stored {
        QHash<QString, QString> main, second;
        // A column absent from the table reads as empty here, the same as an empty value; tests
        // that must tell the two apart use contains.
        QString m(const char* c) const { return main.value(c); }
        QString s(const char* c) const { return second.value(c); }
    };
    QHash<QString, QString> read(const QString& table, const QString& key)
    {
        QSqlQuery q(db());
        // The table name is spliced into the statement and the key is bound.
        q.prepare(QStringLiteral("SELECT * FROM %1 WHERE RGUID = :k").arg(table));
        q.bindValue(":k", key);
        EXPECT_TRUE(q.exec());
        QHash<QString, QString> row;
        EXPECT_TRUE(q.next()) << table.toStdString();
        for (int i = 0; i < q.record().count(); ++i)
            row.insert(q.record().fieldName(i).toUpper(), DatasetValue::text(q.value(i)));
        // A second row for the key fails the test: each table must get exactly one row per printed
        // prescription.
        EXPECT_FALSE(q.next()) << "one row per table";
        return row;
    }
    Stored printed(const PrescriptionSources& s, Variant variant = Variant::Single, QString* agency = nullptr)
    {
        // A fresh key for each call keeps apart the rows that repeated calls in one test write.
        const QString key = PrintRows::newKey();
        const auto rows = PrescriptionRows::build(db(), s, key, variant);
        // The agency code is taken from the built rows before they are written, for the tests that
        // check it.
        if (agency) *agency = rows.agencyCode;
        PrescriptionRows::write(db(), rows);
        return {read("paf_pres1", key), read("paf_pres2", key)};
    }
    static SourceRow line(const char* code, const char* type, double area, const char* number = "0102203250001")
    {
        // Every work line has class 2, envelope AR, programme PAF and, by default, the same
        // prescription number.
        return row({{"NO_PRESC", number}, {"CODE_INT", code}, {"ENV_BUDGET", "AR"}, {"TEX_TEG", type},
                    {"SUPERF_P", area}, {"CLASSE_T", "2"}, {"PROGRAM", "PAF"}});
    }
};

} // namespace

TEST_P(PrescriptionRowsTest, WorkSlotsTakeRatesAndAmountsByRateType)
{
    PrescriptionSources s = prescription();
    // Six lines for five slots: the sixth gets none, since the amounts below leave its area of 10
    // out, and slot i holds line i.
    s.works = {line("101", "G", 2.5), line("102", "T", 2), line("999", "G", 1), line("103", "G", 3),
               line("101", "E", 1), line("101", "G", 10)};
    struct Case {
        const char* name;
        const char* municipality;
        Variant variant;
        // per slot: CODE_ACT, TAUX, Tex_teg, TAUX_T, TAUX_S, TOT_T, TOT_S, Total
        const char* perSlot[5][8];
        const char *montant, *totTech, *totExec;
    };
    // Slot 1 is 2.5 units of code 101 at rate type G: TOT_T 40 × 2.5 = 100, TOT_S 100 × 2.5 = 250,
    // Total 350. The five totals 350 + 60 + 30 + 0 + 100 give MONTANT_T 540, TOT_TECH 170 and
    // TOT_EXEC 370. Type E on the same code gives TAUX_T 0 and TAUX_S 100.
    const Case cases[] = {
        {"agency 01",
         "M1",
         Variant::Single,
         {{"PL01", "140", "G", "40", "100", "100", "250", "350"},
           {"DG02", "90", "T", "30", "0", "60", "0", "60"},
           {"", "", "", "10", "20", "10", "20", "30"},  // missing from the catalogue
           {"", "", "", "", "", "", "", ""},            // no rate
           {"PL01", "140", "E", "0", "100", "0", "100", "100"}},
         "540", "170", "370"},
        {"agency 04 has no agency rate",
         "M4",
         Variant::Single,
         {{"PL01", "", "G", "40", "100", "100", "250", "350"},
           {"DG02", "", "T", "30", "0", "60", "0", "60"},
           {"", "", "", "10", "20", "10", "20", "30"},
           {"", "", "", "", "", "", "", ""},
           {"PL01", "", "E", "0", "100", "0", "100", "100"}},
         "540", "170", "370"},
        {"batch: codes without a rate, the line's own rate",
         "M4",
         Variant::Batch,
         {{"PL01", "140", "G", "40", "100", "100", "250", "350"},
           {"DG02", "90", "T", "30", "0", "60", "0", "60"},
           {"", "", "", "10", "20", "10", "20", "30"},
           {"EC03", "", "G", "", "", "", "", ""},
           {"PL01", "140", "E", "0", "100", "0", "100", "100"}},
         "540", "170", "370"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lot's municipality sets the agency: M1 leads to agency 01 and M4 to agency 04, which
        // has no agency rate.
        s.lot.set("MUNICIP", c.municipality);
        const Stored r = printed(s, c.variant);
        for (int i = 1; i <= 5; ++i) {
            SCOPED_TRACE(i);
            const char* const* e = c.perSlot[i - 1];
            const QString n = QString::number(i);
            EXPECT_EQ(r.main.value("CODE_ACT" + n), e[0]);
            EXPECT_EQ(r.main.value("TAUX" + n), e[1]);
            EXPECT_EQ(r.second.value("TEX_TEG" + n), e[2]);
            EXPECT_EQ(r.main.value("TAUX_T" + n), e[3]);
            EXPECT_EQ(r.main.value("TAUX_S" + n), e[4]);
            EXPECT_EQ(r.second.value("TOT_T" + n), e[5]);
            EXPECT_EQ(r.second.value("TOT_S" + n), e[6]);
            EXPECT_EQ(r.main.value("TOTAL" + n), e[7]);
            // Class, area, programme and envelope whatever the catalogue and rates gave.
            EXPECT_EQ(r.main.value("CLASSE_S" + n), "2");
            EXPECT_EQ(r.main.value("ENV_BUDG" + n), "AR");
        }
        // UNITE1 is the first line's area, 2.5, and DESC_TRA1 the description that goes with its
        // activity PL01.
        EXPECT_EQ(r.m("UNITE1"), "2.5");
        EXPECT_EQ(r.m("DESC_TRA1"), "Plantation");
        EXPECT_EQ(r.m("MONTANT_T"), c.montant);
        EXPECT_EQ(r.s("TOT_TECH"), c.totTech);
        EXPECT_EQ(r.s("TOT_EXEC"), c.totExec);
    }
}

TEST_P(PrescriptionRowsTest, PlantSlotsFollowTheRequestRows)
{
    PrescriptionSources s = prescription();
    const char* number = "0102203250001";
    // The requests' NO_RAP values are empty, 1, null and absent. In the single print only the
    // request with 1 leaves its slot empty, and the plant total 132 = 100 + 25 + 7 leaves out its
    // 50; the batch packs the other three into slots 1 to 3.
    s.requests = {row({{"NO_PRESC", number}, {"NO_RAP", ""}, {"ESSENCE", "EPN"}, {"QUANTITE_P", 100}, {"FIXE", "O"}}),
                  row({{"NO_PRESC", number}, {"NO_RAP", "1"}, {"ESSENCE", "PIB"}, {"QUANTITE_P", 50}}),
                  row({{"NO_PRESC", number}, {"NO_RAP", QVariant()}, {"ESSENCE", "PIB"}, {"QUANTITE_P", 25}}),
                  row({{"NO_PRESC", number}, {"ESSENCE", "XXX"}, {"QUANTITE_P", 7}})};
    const Stored single = printed(s);
    EXPECT_EQ(single.m("ESS_DEM1"), "EPN");
    EXPECT_EQ(single.m("ESS_FRANC1"), "Épinette noire");
    EXPECT_EQ(single.m("CHOIX_F1"), "O");
    EXPECT_EQ(single.m("ESS_DEM2"), "") << "a report's request leaves its slot empty";
    EXPECT_EQ(single.m("ESS_DEM3"), "PIB");
    EXPECT_EQ(single.m("ESS_DEM4"), "XXX");
    EXPECT_EQ(single.m("ESS_FRANC4"), "") << "no species of that code";
    EXPECT_EQ(single.m("QUANT_T_P"), "132");

    const Stored batch = printed(s, Variant::Batch);
    EXPECT_EQ(batch.m("ESS_DEM1"), "EPN");
    EXPECT_EQ(batch.m("ESS_DEM2"), "PIB") << "the batch reads the prescription's own requests only";
    EXPECT_EQ(batch.m("QUANT_PL2"), "25");
    EXPECT_EQ(batch.m("ESS_DEM3"), "XXX");
    EXPECT_EQ(batch.m("QUANT_T_P"), "132");
}

TEST_P(PrescriptionRowsTest, InventoryTotalsRoundHalvesToEven)
{
    const char* number = "0102203250001";
    // Each inventory row has 10 small stems, age 45.5 and maturity age 60; the stems, diameter and
    // two surface values vary from case to case.
    auto inv = [&](double stems, double diameter, double surft = 0, double res = 0) {
        return row({{"NO_PRESC", number}, {"ESSENCE", "EPN"}, {"TM_NB_HA", stems}, {"TM_DIAM", diameter},
                    {"TNM_NB_HA", 10}, {"SURFT_HA", surft}, {"SURFT_RES", res}, {"AGE", 45.5}, {"AGE_MAT", 60}});
    };
    struct Case {
        const char* name;
        QList<SourceRow> rows;
        const char *stems, *diameter, *pourc;
    };
    // TM_DIAM_T is the diameter weighted by stems and rounded half to even: (300 × 12 + 100 × 16)
    // / 400 = 13, (100 × 12 + 100 × 15) / 200 = 13.5 gives 14, and 12.5 gives 12; with no stems it
    // reads 0.
    const Case cases[] = {
        {"weighted mean", {inv(300, 12, 7, 5), inv(100, 16, 5, 3)}, "400", "13", "33.3"},
        {"13.5 goes to 14", {inv(100, 12), inv(100, 15)}, "200", "14", ""},
        {"12.5 goes to 12", {inv(100, 12), inv(100, 13)}, "200", "12", ""},
        {"no stems keeps the sum", {inv(0, 12)}, "0", "0", ""},
    };
    PrescriptionSources s = prescription();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.inventory = c.rows;
        const Stored r = printed(s);
        EXPECT_EQ(r.s("TM_NB_H_T"), c.stems);
        EXPECT_EQ(r.s("TM_DIAM_T"), c.diameter);
        EXPECT_EQ(r.s("POURC_ENLT"), c.pourc);
        EXPECT_EQ(r.s("ESS_INV1"), "EPN");
        // Age 45.5 rounds half to even to 46.
        EXPECT_EQ(r.s("AGE1"), "46");
        EXPECT_EQ(r.s("AGE_MAT1"), "60");
    }
    s.inventory = cases[0].rows;
    // The batch gives the same diameter total but leaves the ages and ARB_F_FSC empty.
    const Stored batch = printed(s, Variant::Batch);
    EXPECT_EQ(batch.s("TM_DIAM_T"), "13");
    EXPECT_EQ(batch.s("AGE1"), "") << "the batch prints no ages";
    EXPECT_EQ(batch.s("ARB_F_FSC"), "") << "nor the certification";

    // Eight rows at most; another prescription's row ends the inventory.
    s.inventory.clear();
    // Nine rows of 10 stems total 80, so only the first eight count.
    for (int i = 0; i < 9; ++i) s.inventory << inv(10, 10);
    EXPECT_EQ(printed(s).s("TM_NB_H_T"), "80");
    // The second row has another prescription number and ends the reading, so the third row is
    // left out too: total 10.
    s.inventory = {inv(10, 10), row({{"NO_PRESC", "0102203250002"}, {"TM_NB_HA", 5}}), inv(10, 10)};
    EXPECT_EQ(printed(s).s("TM_NB_H_T"), "10");

    s.inventory.clear();
    // With no inventory the totals are empty, not 0.
    const Stored empty = printed(s);
    for (const char* c : {"ESS_INV1", "TNM_NB_H_T", "TM_NB_H_T", "TM_DIAM_T", "VOL_HA_T", "SURFT_HA_T", "POURC_ENLT"})
        EXPECT_EQ(empty.s(c), "") << c;
}

TEST_P(PrescriptionRowsTest, OwnerLotStandAndLookups)
{
    PrescriptionSources s = prescription();
    QString agency;
    // The default sources lead, through municipality M1, to agency 01.
    Stored r = printed(s, Variant::Single, &agency);
    EXPECT_EQ(agency, "01");
    EXPECT_EQ(r.m("NOM_AGENCE"), "Agence 01 AR");
    EXPECT_EQ(r.m("NOM_OGC"), "Groupement forestier du Sud");
    EXPECT_EQ(r.m("NOM_PROD"), "Gérard L'Heureux");
    EXPECT_EQ(r.m("NAS_PROD"), "123456789");
    EXPECT_EQ(r.m("UNITE_MRN"), "041") << "the cadastral unit's when the lot has none";
    EXPECT_EQ(r.m("CADS_NOM"), "Canton Wolfe");
    EXPECT_EQ(r.m("MUN_NOM"), "Saint-Paul");
    EXPECT_EQ(r.m("RANG_CODE"), "R3");
    EXPECT_EQ(r.m("RANG_NOM"), "Rang Saint-Joseph et");
    EXPECT_EQ(r.m("ECHELLE"), "1:20000");
    EXPECT_EQ(r.m("CERTIFIE"), "O");
    EXPECT_EQ(r.m("PEUP_NOM"), "ERS");
    EXPECT_EQ(r.m("AUTR_PEUP"), "");
    EXPECT_EQ(r.m("TYPE_ARB"), "V");
    EXPECT_EQ(r.m("LOT2"), "12B");
    EXPECT_EQ(r.m("ESS_TNM1"), "SAB") << "species and shares cross over";
    EXPECT_EQ(r.m("TNM_ESS1"), "40");
    EXPECT_EQ(r.m("T_ESS1"), "12");
    EXPECT_EQ(r.m("DATE_PRES"), "2026-05-04");
    EXPECT_EQ(r.m("NOM_TECH"), "Martin L'Espérance");
    EXPECT_EQ(r.m("MEMO_PRES"), "Plantation après coupe.");
    EXPECT_EQ(r.m("BANDE8"), "huitième");
    EXPECT_EQ(r.s("NO_PRESC"), "0102203250001");
    EXPECT_EQ(r.s("ARB_F_FSC"), "3");
    EXPECT_EQ(r.m("MONTANT_T"), "0");

    // NOM_P moves the stand name to AUTR_PEUP and empties PEUP_NOM, CHICOT_QT turns TYPE_ARB from
    // V to C, and UNITE_A now comes before the cadastral unit's.
    s.prescription.set("NOM_P", "aut");
    s.prescription.set("CHICOT_QT", "2");
    s.lot.set("UNITE_A", "099");
    r = printed(s);
    EXPECT_EQ(r.m("AUTR_PEUP"), "aut");
    EXPECT_EQ(r.m("PEUP_NOM"), "");
    EXPECT_EQ(r.m("TYPE_ARB"), "C");
    EXPECT_EQ(r.m("UNITE_MRN"), "099");

    // Municipality and cadastral unit not found: their columns stay empty, no agency at all.
    s.lot.set("MUNICIP", "ZZ");
    s.lot.set("UNITE_C", "ZZ");
    s.lot.set("UNITE_A", "");
    // One work of code 101, area 1, rate type G: with no agency there is no TAUX1, yet TOTAL1 is
    // still 40 + 100 = 140.
    s.works = {line("101", "G", 1)};
    r = printed(s, Variant::Single, &agency);
    EXPECT_EQ(agency, "");
    for (const char* c : {"MUN_NOM", "MRC_CODE", "CADS_NOM", "UNITE_MRN", "NOM_AGENCE", "TAUX1"}) EXPECT_EQ(r.m(c), "") << c;
    EXPECT_EQ(r.m("TOTAL1"), "140");

    // An agency with no row for the lot's programme (tenure 4: AI).
    execSql(db(), "DELETE FROM agence WHERE PROGRAMME = 'AI'");
    s.lot.set("MUNICIP", "M1");
    s.lot.set("TENURE", "4A");
    r = printed(s, Variant::Single, &agency);
    EXPECT_EQ(agency, "");
    EXPECT_EQ(r.m("NOM_AGENCE"), "");
    EXPECT_EQ(r.m("TAUX1"), "140") << "the agency rate goes by the municipality's agency";
}

TEST_P(PrescriptionRowsTest, OptionalColumnsOfOlderTables)
{
    // Removes two optional columns, so the rows read back lack them entirely.
    execSql(db(), "ALTER TABLE paf_pres1 DROP COLUMN CERTIFIE");
    execSql(db(), "ALTER TABLE paf_pres1 DROP COLUMN BANDE8");
    const Stored r = printed(prescription());
    // This uses contains rather than m(), because m() would also read an absent column as empty.
    EXPECT_FALSE(r.main.contains("CERTIFIE"));
    EXPECT_FALSE(r.main.contains("BANDE8"));
    EXPECT_EQ(r.m("BANDE1"), "");
    EXPECT_EQ(r.m("NOM_PROD"), "Gérard L'Heureux");
}

ON_BOTH_ENGINES(PrescriptionRowsTest);
