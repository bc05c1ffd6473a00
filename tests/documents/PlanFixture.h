/*
 * Builds on SchemaEngineTest: SetUp first runs the base setup, stops there if the engine is
 * skipped, and otherwise fills each table through add. add opens one RowInserter per call, bound
 * to the columns that call lists, and hands it the rows in order. rowsOf reads back what a run
 * wrote to a work table under one RGUID key. The tests call rowsOf after SetUp has seeded the
 * tables.
 */
#pragma once
// A small agency for the management plan: owner "0123" (French) with one property of two lot
// records and three stands (without works, with two works, with inventory), owner "0456"
// ("anglophone") with one stand, a selection of this session naming an owner that no longer
// exists, and another session's selection row.
#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

#include "../shell/EngineFixture.h"
#include "platform/RowInserter.h"

class PlanFixture : public SchemaEngineTest {
protected:
    // The session key of the first three Sel_mult rows; the tests pass it to each run as the
    // session.
    static constexpr const char* Session = "SESSION-A";

    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        // A skipped engine gets no rows, so the inserts below must not run.
        if (IsSkipped()) return;
        add("constant", {"NOM_CIE", "ADRESSE", "CODE_POSTE", "TELEPHONE", "NOM_TRANS"},
            {{"Groupement forestier de l'Estrie", "12 rue Principale", "J1H 1A1", "819-555-0100", "Marie Gagnon"}});
        add("Inf_prod", {"NO_ACT", "NOM_PROD", "ADRESSE", "MUNICIP", "CODE_POST", "NAS", "NO_PROD", "OCCUPATION"},
            {{"0123", "Tremblay, Jean", "45 chemin du Lac", "Magog", "J1X 2B2", "123456789", "P-0123", "Agriculteur"},
             {"0456", "Smith, John", "9 Hill Road", "Stanstead", "J0B 3E0", "987654321", "P-0456", "AnGlOpHoNe"}});
        // The second lot record's municipality is not in Municipa.
        add("Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "LOT", "RANG", "MUNICIP", "UNITE_C", "TENURE", "DATE_PSG",
                         "NO_PLAN_G", "STATUT_PAF", "FEUILLET", "SUP_B", "ZONE"},
            {{"L1", "0123", "01", "12-A", "03 RANG SAINT-JEAN", "45020", "C01", "4A", QDate(2024, 6, 15),
              "PAF0123010001-B", "N", "21E05", 10.5, "Z1"},
             {"L2", "0123", "01", "12-B", "04 RANG DES ÉRABLES", "99999", "C01", "2B", QDate(2023, 6, 15),
              "PAF0123010002", "X", "21E06", 3.25, "Z2"},
             {"L9", "0456", "01", "7", "01 HILL", "45020", "C01", "1", QDate(2020, 1, 31), "PAF0456", "M", "21E07",
              1.0, "Z9"}});
        // Only code 45020 is listed, so the lot records L1 and L9 find a municipality.
        add("Municipa", {"CODE_MUNIC", "NOM_MUNIC", "AGENCE", "M_R_C"},
            {{"45020", "Magog", "02 Agence Estrie", "[450]Memphrémagog"}});
        add("U_cadast", {"CODE_CADAS", "NOM_CADAS"}, {{"C01", "Orford"}});
        // Code "02" appears twice, once per PROGRAMME value, so a lookup on CODE alone matches two
        // rows.
        add("agence", {"CODE", "PROGRAMME", "REGION_ADM", "NO_AGENCE"},
            {{"01", "AI", "04", "AG-01"}, {"02", "AR", "05", "AG-02-AR"}, {"02", "AI", "05", "AG-02-AI"}});
        // Two reports for one prescription, with report "2" (the later date) inserted before
        // report "1".
        add("Inf_rap", {"NO_PRESC", "NO_RAP", "RESP_EX", "DATE_TRAIT"},
            {{"PAF0123010001", "2", "Technicien B", QDate(2023, 9, 1)},
             {"PAF0123010001", "1", "Technicien A", QDate(2022, 9, 1)}});
        // One lot-list row covers both lot records of property 0123/01.
        add("List_lot", {"NO_ACT", "NO_PROP", "Liste_lot", "Sup_t_b", "Sup_t_t"},
            {{"0123", "01", "12-A, 12-B", 13.75, 14}});
        add("Mem_prop", {"NO_ACT", "NO_PROP", "OBJECTIF1", "OBJECTIF2", "OBJECTIF3", "MEMO_OBJ", "MEMO_GEN",
                         "MEMO_TRAV"},
            {{"0123", "01", "Bois d'œuvre", "Acériculture", "Arbres de Noël", "Produire du bois", "Remarques",
              "Éclaircir en 2026"}});
        // The first French name keeps a trailing space.
        add("Essence", {"CODE_ESS", "NOM_ESS", "ESS_ANG"},
            {{"SAB", "Sapin baumier ", "Balsam fir"}, {"EPN", "Épinette noire", "Black spruce"},
             {"BOP", "Bouleau à papier", "White birch"}});
        add("Peuple", {"CODE_PEUP", "NOM", "PEUP_ANG", "C_TERRAIN"},
            {{"SAB", "Sapinière", "Fir stand", "4"}, {"BOP", "Bétulaie blanche", "White birch stand", "2"}});
        // Stand 1: no work, no inventory; stand 2: two works; stand 3: inventory.
        add("Inf_peup", {"ID_PEUP", "ID_PROP", "NO_PEUP", "NOM_P", "ESS_P", "ESS_P_SI", "HAUT", "AGE", "DENSITE",
                         "SUPERF", "SE_VOL", "AR_VOL", "TP_VOL", "AF_VOL", "TOT_VOL", "SE_NBT_M", "AR_NBT_M",
                         "TP_NBT_M", "AF_NBT_M", "REG_RES", "REG_FEU", "FAUNE9"},
            {{"S1", "L1", "1", "SAB", "SAB EPN XYZ", "BOP", "12\\17", "070\\120", "B C", 1.4, 22.5, 0, 0, 0, 22.5, 0,
              0, 0, 0, "0", "0", "2.5"},
             {"S2", "L1", "2", "ZZZ", "EPN", "", "3\\4", "30", "A", 2.18, 25, 0, 0, 0, 25, 0, 0, 0, 0, "0", "0", "3.5"},
             {"S3", "L1", "3", "BOP", "BOP SAB", "", "3", "050\\070", "C", 2.5, 60, 20, 0, 20, 100, 1200, 300, 0, 500,
              "4", "6.5", QVariant()},
             {"S9", "L9", "1", "SAB", "SAB", "", "15", "40", "B", 3.5, 41, 0, 0, 0, 41, 0, 0, 0, 0, "0", "0",
              QVariant()}});
        add("Mem_peup", {"ID_PEUP", "MEMO_PEUP", "MEMO_TRAV", "MEMO_FAUN", "MEMO_PPMV"},
            {{"S2", "Jeune pessière", "Dégagement prévu", "Ravage", "Zone tampon"}});
        add("Inf_inv", {"ID_PEUP", "STOCK_TOT", "TYPE_INV", "ST_SAB", "HAUT_SAB", "ST_BOP", "HAUT_BOP"},
            {{"S3", 42.5, "P", 12.5, 15, 3, 12}});
        // A second add for the same table, because S9 fills a different set of columns than S3;
        // each call binds its own column list.
        add("Inf_inv", {"ID_PEUP", "ST_SAB", "HAUT_SAB", "ST_EPN", "HAUT_EPN"}, {{"S9", 0.1, 9, 0.2, 8}});
        // One catalogue entry, code 101; Banque_t's code 999 has no entry here or in Mem_trav.
        add("TRAVAUX", {"CODE_INT", "CODE_ACT", "CODE_TRAV", "TRAITEMENT"},
            {{"101", "PL01", "PLANT", "Plantation"}});
        add("Mem_trav", {"CODE_INT", "FRANCAIS", "ANGLAIS"}, {{"101", "Planter des épinettes", "Plant spruce"}});
        // Works of stand 2 in ID order: 101 then a code missing from the catalogue.
        add("Banque_t", {"ID_PEUP", "ID_PROP", "CODE_INT", "SUPERF_P", "PRIORITE", "PROGRAM"},
            {{"S2", "L1", "101", 2.0, "1", "PAMV"}, {"S2", "L1", "999", 0.5, "2", "AR"},
             {"S9", "L9", "101", 3.5, "1", "PAMV"}});
        // The last row belongs to session "OTHER".
        add("Sel_mult", {"CLE_SESSION", "NO_ACT", "NO_PROP"},
            {{Session, "0123", "01"}, {Session, "9999", "01"}, {Session, "0456", "01"}, {"OTHER", "0456", "02"}});
    }

    void add(const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
    {
        // The inserter is bound to this column list, so every row must give its values in the same
        // order.
        RowInserter inserter(db(), table, columns);
        for (const QVariantList& row : rows) inserter.add(row);
    }

    // The rows of a work table under a key, in ID order, column names in capitals.
    QList<QVariantMap> rowsOf(const QString& table, const QString& key)
    {
        QSqlQuery q(db());
        // The table name is spliced in because an identifier can't be bound; the key is a bound
        // value.
        q.prepare(QStringLiteral("SELECT * FROM %1 WHERE RGUID = ? ORDER BY ID").arg(table));
        q.addBindValue(key);
        // EXPECT rather than ASSERT, so a failed query is reported and an empty list is returned.
        EXPECT_TRUE(q.exec());
        QList<QVariantMap> rows;
        while (q.next()) {
            QVariantMap row;
            // Names are upper-cased so callers use one spelling whatever case the engine reports.
            for (int i = 0; i < q.record().count(); ++i) row.insert(q.record().fieldName(i).toUpper(), q.value(i));
            rows << row;
        }
        return rows;
    }
};
