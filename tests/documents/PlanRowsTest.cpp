/*
 * Checks the rows PlanRowBuilder builds and PlanRowWriter stores for one key in Paf_prod,
 * Paf_text, Paf_prop, Paf_peup, Paf_trav and PAF_ANN, against the data PlanFixture prepares. Each
 * parameterized test calls write(), which builds every row for Key from the fixture's session and
 * hands them to the writer. It then reads the rows back with rowsOf and compares them column by
 * column through expectRow. Other tests change a work table before writing, or write two keys, to
 * show that optional columns may be missing, that a missing required column stops the whole write,
 * and that deletion goes by key. A last test checks the static volume, share and date rules on
 * their own.
 */
#include <gtest/gtest.h>

#include "PlanFixture.h"
#include "documents/PlanRowWriter.h"
#include "documents/PlanRows.h"
#include "platform/Dataset.h"

namespace {

// The key that the parameterized tests write and read back; JOB-2 sits beside it where two keys'
// rows must be told apart.
const QString Key = QStringLiteral("JOB-1");

// A null value reads as "<null>", and so does a column the row map lacks, because
// QVariantMap::value then returns an invalid QVariant; both stay distinct from a written empty
// string such as HAUTEUR2 "".
QString s(const QVariant& v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); }

class PlanRowsTest : public PlanFixture {
protected:
    void write()
    {
        // The builder makes all rows for Key before the writer gets any of them.
        PlanRowWriter::write(db(), PlanRowBuilder(db(), Key).build(QString::fromLatin1(Session)));
    }
    // Expected column values of one row ("<null>": not written).
    void expectRow(const QVariantMap& row, const QList<std::pair<const char*, QString>>& expected)
    {
        // Only the listed columns are compared, so unlisted ones may hold anything; the streamed
        // column name labels each failure in rows that check up to some twenty columns.
        for (const auto& [column, value] : expected) EXPECT_EQ(s(row.value(column)), value) << column;
    }
};

TEST_P(PlanRowsTest, OwnerTextAndPropertyRows)
{
    write();
    // The indexes below rely on the order in which rowsOf returns the rows: owner 0123 before
    // 0456, lot 12-A before 12-B.
    const auto prod = rowsOf("Paf_prod", Key);
    const auto text = rowsOf("Paf_text", Key);
    const auto prop = rowsOf("Paf_prop", Key);
    // The owner gone since the selection gives no row at all.
    ASSERT_EQ(prod.size(), 2);
    ASSERT_EQ(text.size(), 2);
    ASSERT_EQ(prop.size(), 3);
    SCOPED_TRACE("owner 0123: one owner row and one text row with the second lot record's values");
    expectRow(prod[0], {{"NO_ACT", "0123"}, {"NOM", "Tremblay, Jean"}, {"NAS", "123456789"}, {"NO_PROP", "01"},
                        {"NO_PAF", "PAF0123010001-B"}, {"DATE_PAF", "2023-06-15"}});
    expectRow(prod[1], {{"NO_ACT", "0456"}, {"NOM", "Smith, John"}});
    // The second lot's municipality does not exist: no other record's name instead.
    expectRow(text[0], {{"LOT", "12-B"}, {"NO_PLAN_G", "PAF0123010001-B"}, {"CODE_RANG", "04"},
                        {"NOM_RANG", "RANG DES ÉRABLES"}, {"MUNICIPAL", "<null>"}, {"CADASTRE", "Orford"},
                        {"VALIDE", "2013-06-15"}, {"VALIDE_10", "2023-06-15"}, {"TECH_FOR", "Technicien A"},
                        {"NOM_CIE", "Groupement forestier de l'Estrie"}, {"ING_FOR", "Marie Gagnon"},
                        {"LISTE_LOT", "12-A, 12-B"}, {"REM_OBJ", "Produire du bois"},
                        {"TRAV_PROP", "Éclaircir en 2026"}});
    // The second owner's text row carries its own name, while TECH_FOR and REM_OBJ stay unwritten
    // rather than copied from the first owner.
    expectRow(text[1], {{"NOM_PROD", "Smith, John"}, {"TECH_FOR", "<null>"}, {"REM_OBJ", "<null>"}});
    SCOPED_TRACE("property rows");
    // Ten calendar years, not 3652 days: 2024-06-15 gives 2014-06-15.
    expectRow(prop[0], {{"LOT", "12-A"}, {"CODE_RANG", "03"}, {"NOM_RANG", "RANG SAINT-JEAN"},
                        {"DATE_DEBUT", "2014-06-15"}, {"DATE_VALID", "2024-06-15"}, {"VALID_10", "2024-06-15"},
                        {"STATUT_PAF", "A"}, {"OGC", "N"}, {"TENURE", "4A"}, {"REGION_ADM", "05"},
                        {"NO_AGENCE", "AG-02-AI"}, {"CODE_MRC", "450"}, {"NOM_MRC", "Memphrémagog"},
                        {"NOM_MUNI", "Magog"}, {"CONTACT", "Technicien A"}, {"DATE_PRISE", "2022-09-01"},
                        {"PROD_FOR", "Bois d'œuvre"}, {"OBJECTIF2", "Acériculture"}, {"PROD_ARB", "Arbres de Noël"},
                        {"LISTE_LOT", "12-A, 12-B"},
                        {"REM_OBJ", "Produire du bois"}, {"REM_SIGN", "Remarques"}});
    // DATE_DEBUT 2013-06-15 is the same date as the text row's VALIDE, and STATUT_PAF, CODE_MUNI
    // and NO_AGENCE stay unwritten rather than empty.
    expectRow(prop[1], {{"LOT", "12-B"}, {"DATE_DEBUT", "2013-06-15"}, {"OGC", "O"}, {"STATUT_PAF", "<null>"},
                        {"CODE_MUNI", "<null>"}, {"NO_AGENCE", "<null>"}, {"NOM_CADAS", "Orford"}});
    // The second owner's property row has its own status, agency and start date, with no PROD_FOR
    // or lot list written.
    expectRow(prop[2], {{"NO_ACT", "0456"}, {"STATUT_PAF", "M"}, {"PROD_FOR", "<null>"}, {"LISTE_LOT", "<null>"},
                        {"NO_AGENCE", "AG-02-AR"}, {"DATE_DEBUT", "2010-01-31"}});
}

TEST_P(PlanRowsTest, StandWorksAndAnnexRows)
{
    write();
    const auto peup = rowsOf("Paf_peup", Key);
    const auto trav = rowsOf("Paf_trav", Key);
    const auto ann = rowsOf("PAF_ANN", Key);
    // Paf_peup holds one row per stand, which makes four, while PAF_ANN repeats stand 2 once per
    // work.
    ASSERT_EQ(peup.size(), 4);
    ASSERT_EQ(trav.size(), 3);
    ASSERT_EQ(ann.size(), 5); // stand 1, stand 2 twice (one per work), stand 3, the English owner's stand
    SCOPED_TRACE("stand rows");
    // A species code missing from Essence: no name column, not in the species text.
    expectRow(peup[0], {{"NO_PEUP", "1"}, {"HAUTEUR1", "12"}, {"HAUTEUR2", "17"}, {"AGE1", "070"}, {"AGE2", "120"},
                        {"ESS_FRANC1", "Sapin baumier "}, {"ESS_FRANC2", "Épinette noire"}, {"ESS_FRANC3", "<null>"},
                        {"ESS_FRANC", " Sapin baumier Épinette noire"}, {"ESS_FR1_SI", "Bouleau à papier"},
                        {"ESS_C1_SI", "BOP"}, {"NOM_PEUP", "Sapinière"}, {"CLASSE_T", "4"}, {"DENSITE1", "B"},
                        {"DENSITE2", "C"}, {"VOL_SE", "32"}, {"VOL_SE_PC", "100"}, {"FAUNE9", "2"},
                        {"LISTE_LOT", "12-A, 12-B"}});
    // A stand type missing from Peuple leaves its columns empty.
    expectRow(peup[1], {{"HAUTEUR1", "3\\"}, {"HAUTEUR2", ""}, {"AGE1", "30"}, {"AGE2", "<null>"}, {"VOL_SE", "54"},
                        {"NOM_PEUP", "<null>"}, {"CLASSE_T", "<null>"}, {"FAUNE9", "4"}, {"PEUP_MEMO", "Jeune pessière"}});
    // Stand 3 leaves HAUTEUR2 unwritten where stand 2 wrote an empty string, and its shares read
    // 60, 20 and 20 with VOL_TP_PC not written.
    expectRow(peup[2], {{"HAUTEUR1", "3"}, {"HAUTEUR2", "<null>"}, {"VOL_SE", "150"}, {"VOL_SE_PC", "60"},
                        {"VOL_AR_PC", "20"}, {"VOL_TP_PC", "<null>"}, {"VOL_AF_PC", "20"}, {"STOCK_TOT", "42.5"},
                        {"TYPE_INV", "P"}});
    // The English owner's stand is checked only for its owner, its names, which come out in
    // English, and its volume.
    expectRow(peup[3], {{"NOM", "Smith, John"}, {"NOM_PEUP", "Fir stand"}, {"ESS_FRANC1", "Balsam fir"},
                        {"VOL_SE", "144"}});
    SCOPED_TRACE("works rows, in ID order, the TP volume in Vol_pt");
    // Stand 2's first work repeats plan-level values such as NO_PAF, MUNICIPAL and TRAV_PROP and
    // the stand's species text beside its own columns.
    expectRow(trav[0], {{"NO_PEUP", "2"}, {"TRAITEMENT", "Plantation"}, {"MEMO_TRAIT", "Planter des épinettes"},
                        {"SUPERF_TR", "2"}, {"PRIORITE", "1"}, {"PROGRAMME", "PAMV"}, {"VOL_PT", "0"},
                        {"VOL_SE_T", "54"}, {"NO_PAF", "PAF0123010001-B"}, {"MUNICIPAL", "Magog"},
                        {"ESS_FRANC", " Épinette noire"}, {"DESC_MEMO", "Dégagement prévu"},
                        {"ZONE_AFF", "Zone tampon"}, {"TRAV_PROP", "Éclaircir en 2026"}});
    expectRow(trav[1], {{"TRAITEMENT", "<null>"}, {"MEMO_TRAIT", "<null>"}, {"PROGRAMME", "AR"}});
    expectRow(trav[2], {{"NOM", "Smith, John"}, {"MEMO_TRAIT", "Plant spruce"}});
    SCOPED_TRACE("annex rows");
    // Stand 1 has no work, so TRAITEMENT stays unwritten while the annex row still repeats the
    // stand's heights and ages and the plan's PROD_FOR and TECH_FOR.
    expectRow(ann[0], {{"NO_PEUP", "1"}, {"ESS_FRANC", " Sapin baumier Épinette noire"}, {"TOT_ST", "<null>"},
                       {"ESS_CODE1", "SAB"}, {"ESS_CODE2", "EPN"}, {"ESS_CODE3", "<null>"}, {"TRAITEMENT", "<null>"},
                       {"HAUTEUR1", "12"}, {"HAUTEUR2", "17"}, {"AGE1", "070"}, {"AGE2", "120"},
                       {"PROD_FOR", "Bois d'œuvre"}, {"OBJECTIF2", "Acériculture"}, {"SUP_T_B", "13.75"},
                       {"VALIDE", "2024-06-15"},
                       {"TECH_FOR", "Technicien A"}, {"CODE_MRC", "450"}});
    // Each of stand 2's two works gives an annex row with that work's treatment, codes and area: 2
    // here and 0.5 in the next row.
    expectRow(ann[1], {{"NO_PEUP", "2"}, {"TRAITEMENT", "Plantation"}, {"CODE_ACT", "PL01"}, {"CODE_TRAV", "PLANT"},
                       {"SUPERF_TR", "2"}, {"HAUTEUR1", "3\\"}, {"HAUTEUR2", ""}});
    expectRow(ann[2], {{"NO_PEUP", "2"}, {"CODE_ACT", "<null>"}, {"SUPERF_TR", "0.5"}, {"PRIORITE", "2"}});
    // TOT_ST equals the numbers before each slash in ESS_FRANC added up, 12.5 + 3 = 15.5, and
    // TIGE_T_HA is 1500 + 500 = 2000.
    expectRow(ann[3], {{"NO_PEUP", "3"}, {"ESS_FRANC", "SAB 12.5/15 BOP 3/12  "}, {"TOT_ST", "15.5"},
                       {"TIGE_R_HA", "1500"}, {"TIGE_F_HA", "500"}, {"TIGE_T_HA", "2000"}, {"T_REG_TOT", "10.5"},
                       {"HAUTEUR1", "3"}, {"HAUTEUR2", ""}, {"AGE2", "070"}});
    // Basal areas summed on their decimal values.
    EXPECT_EQ(ann[4].value("TOT_ST").toDouble(), 0.3);
    expectRow(ann[4], {{"ESS_FRANC", "SAB 0.1/9 EPN 0.2/8  "}, {"NOM_PEUP", "Fir stand"},
                       {"MEMO_TRAIT", "Plant spruce"}});
}

TEST_P(PlanRowsTest, WorkTablesWithoutOptionalColumns)
{
    // An older work table without the optional columns is filled all the same.
    QSqlQuery q(db());
    // The replacement Paf_prod lists only these columns, one of them spelt No_paf, and the write
    // that follows must still store both owner rows.
    ASSERT_TRUE(q.exec("DROP TABLE Paf_prod"));
    // The ID type is chosen per engine: SERIAL PRIMARY KEY on PostgreSQL, INTEGER PRIMARY KEY
    // AUTOINCREMENT otherwise.
    ASSERT_TRUE(q.exec(QString("CREATE TABLE Paf_prod (ID %1, RGUID VARCHAR(36), NO_ACT VARCHAR(255), NOM "
                               "VARCHAR(255), ADRESSE VARCHAR(255), VILLE VARCHAR(255), CODE_POST VARCHAR(255), "
                               "REPRESENT VARCHAR(255), TEL_RES VARCHAR(255), TEL_BUR VARCHAR(255), NO_PRODUCT "
                               "VARCHAR(255), NAS VARCHAR(255), DATE_NAIS VARCHAR(255), PROFIL VARCHAR(255), "
                               "NO_PROP VARCHAR(255), No_paf VARCHAR(255), DATE_PAF VARCHAR(255))")
                           .arg(postgres() ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT")));
    write();
    EXPECT_EQ(rowsOf("Paf_prod", Key).size(), 2);
    // A column every plan needs, missing: nothing at all is written.
    ASSERT_TRUE(q.exec("DROP TABLE Paf_trav"));
    // This Paf_trav keeps only ID, RGUID and NO_ACT.
    ASSERT_TRUE(q.exec(QString("CREATE TABLE Paf_trav (ID %1, RGUID VARCHAR(36), NO_ACT VARCHAR(255))")
                           .arg(postgres() ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT")));
    // A second key, so that rows left for Key by the earlier write cannot hide a partial write.
    const QString other = QStringLiteral("JOB-2");
    // The build and write together must throw DatasetError, and each table checked below must then
    // hold no row for JOB-2.
    EXPECT_THROW(PlanRowWriter::write(db(), PlanRowBuilder(db(), other).build(QString::fromLatin1(Session))),
                 DatasetError);
    for (const char* table : {"Paf_prod", "Paf_text", "Paf_prop", "Paf_peup", "PAF_ANN"})
        EXPECT_TRUE(rowsOf(table, other).isEmpty()) << table;
}

TEST_P(PlanRowsTest, DeletesOnlyItsKey)
{
    write();
    PlanRowWriter::write(db(), PlanRowBuilder(db(), "JOB-2").build(QString::fromLatin1(Session)));
    // deleteJob goes by key: afterwards every table is empty for Key but still holds the JOB-2
    // rows written from the same session.
    PlanRowWriter::deleteJob(db(), Key);
    for (const char* table : {"Paf_prod", "Paf_text", "Paf_prop", "Paf_peup", "Paf_trav", "PAF_ANN"}) {
        EXPECT_TRUE(rowsOf(table, Key).isEmpty()) << table;
        EXPECT_FALSE(rowsOf(table, "JOB-2").isEmpty()) << table;
    }
}

ON_BOTH_ENGINES(PlanRowsTest);

TEST(PlanRules, VolumesAndShares)
{
    // Dereferences the parsed optional, so every literal in these tables must parse as a Decimal.
    auto d = [](const char* text) { return *Decimal::parse(QString::fromLatin1(text)); };
    struct {
        const char *area, *volume, *expected;
    } volumes[] = {
        {"2.5", "41", "102"}, {"3.5", "41", "144"}, {"1.4", "22.5", "32"}, {"2.18", "25", "54"}, {"0", "41", "0"},
    };
    // standVolume multiplies area by volume and rounds halves to even: 2.5 × 41 = 102.5 gives 102,
    // 3.5 × 41 = 143.5 gives 144, 1.4 × 22.5 = 31.5 gives 32, 2.18 × 25 = 54.5 gives 54.
    for (const auto& c : volumes)
        EXPECT_EQ(PlanRowBuilder::standVolume(d(c.area), d(c.volume)), c.expected) << c.area << " × " << c.volume;
    struct {
        const char *group, *sum;
        std::optional<QString> expected;
    } shares[] = {
        {"60", "100", QString("60")}, {"20", "100", QString("20")}, {"0", "100", std::nullopt},
        {"1", "8", QString("12")},    {"3", "8", QString("38")},    {"5", "0", std::nullopt},
        {"5", "-1", std::nullopt},
    };
    // volumeShare gives the group's percent of the sum, rounded half to even, so 1/8 = 12.5 %
    // gives 12 and 3/8 = 37.5 % gives 38; a zero group, or a sum of zero or below, gives no value.
    for (const auto& c : shares)
        EXPECT_EQ(PlanRowBuilder::volumeShare(d(c.group), d(c.sum)), c.expected) << c.group << " / " << c.sum;
    struct {
        QVariant date;
        QString expected;
    } dates[] = {
        {QDate(2023, 6, 15), "2013-06-15"},
        {QDate(2024, 6, 15), "2014-06-15"},
        {QString("2024-02-29"), "2014-02-28"},
        {QVariant(), ""},
    };
    // tenYearsBefore accepts a QDate or a date string and goes back ten calendar years, turning
    // 2024-02-29 into 2014-02-28; a null input gives an invalid date, which formats as an empty
    // string.
    for (const auto& c : dates)
        EXPECT_EQ(PlanRowBuilder::tenYearsBefore(c.date).toDate().toString("yyyy-MM-dd"), c.expected);
}

} // namespace
