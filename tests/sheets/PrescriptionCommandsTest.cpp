// The prescription sheet's commands on both engines: planned works taken, deleted and given an
// area, a cancelled new prescription giving them back, the change of number (all or nothing,
// counter and map parcels included) and the move to another lot.
#include <gtest/gtest.h>

#include "../shell/rules/RulesFixture.h"
#include "sheets/PrescriptionCommands.h"
#include "sheets/PrescriptionEditing.h"
#include "shell/Global_v.h"

namespace {

QVector<qlonglong> idsOf(RulesFixture& f, const QString& where)
{
    QVector<qlonglong> ids;
    Dataset ds(f.db);
    ds.setSql("SELECT ID FROM Banque_t WHERE " + where + " ORDER BY ID");
    ds.open();
    for (ds.first(); !ds.eof(); ds.next()) ids << ds.field("ID").asInteger();
    return ids;
}

// A lot with planned works on stands 3 and 7 (and one whose stand is gone), and prescription P1
// with two lines of its own, numbered "1" and none.
void plan(RulesFixture& f)
{
    // Code 57's work is given the code EPC, which then shows in the plan text of stand 3's line.
    f.addPrescription("P1");
    f.exec("UPDATE TRAVAUX SET CODE_TRAV = 'EPC' WHERE CODE_INT = '57'");
    f.exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, NOM_P) VALUES ('S000000003', 'LOT0000001', '3', 'SAB')");
    f.exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, NOM_P) VALUES ('S000000007', 'LOT0000001', '7', 'PIG')");
    // Three planned lines (ETAT PG) on the lot: stand 3 with 2.5, stand 7 with 4, and one on a
    // stand 'GONE' that has no Inf_peup row.
    f.exec("INSERT INTO Banque_t (ID_PROP, ID_PEUP, ETAT, CODE_INT, SUPERF_P, NO_LIGNE, ENV_BUDGET, TEX_TEG) "
           "VALUES ('LOT0000001', 'S000000003', 'PG', '57', 2.5, '1', 'AR', 'G')");
    f.exec("INSERT INTO Banque_t (ID_PROP, ID_PEUP, ETAT, CODE_INT, SUPERF_P, NO_LIGNE, ENV_BUDGET, TEX_TEG) "
           "VALUES ('LOT0000001', 'S000000007', 'PG', '12', 4, '2', 'AR', 'G')");
    f.exec("INSERT INTO Banque_t (ID_PROP, ID_PEUP, ETAT, CODE_INT, NO_LIGNE) VALUES ('LOT0000001', 'GONE', 'PG', '12', '3')");
    // P1's own lines: A1 with no NO_LIGNE and B numbered "1".
    f.exec("INSERT INTO Banque_t (NO_PRESC, ETAT, CODE_INT, TEX_TEG) VALUES ('P1', 'PS', 'A1', 'G')");
    f.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ETAT, CODE_INT, TEX_TEG) VALUES ('P1', '1', 'PS', 'B', 'G')");
    f.openPrescription("P1");
}

TEST(PrescriptionCommandsTest, PlannedWorksTakenDeletedAndGivenAnArea)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        plan(f);
        PrescriptionCommands commands(f.catalogue);
        // Only the two planned lines whose stand exists are listed; the line on 'GONE' is left
        // out.
        const auto items = commands.loadPlan("LOT0000001");
        ASSERT_EQ(items.size(), 2);
        // Each item reads stand number, stand name, work code and area. Code 12 has no work code,
        // so its place stays blank.
        EXPECT_EQ(items[0].text, "3 SAB EPC     2.5");
        EXPECT_EQ(items[1].text, "7 PIG         4");

        // The second item ticked in "Transfert": the works become the prescription's lines, within
        // its edit only.
        EXPECT_FALSE(commands.transfer("P1", "LOT0000001", {items[1].id}));
        EXPECT_EQ(f.messages->shown, QStringList{"Vous devez être en édition/insertion."});
        EXPECT_EQ(f.count("Banque_t", "ETAT = 'PG'"), 3);
        Dataset& presc = f.ds("Inf_pres");
        ASSERT_TRUE(presc.edit());
        ASSERT_TRUE(commands.transfer("P1", "LOT0000001", {items[1].id}));
        EXPECT_EQ(f.count("Banque_t", "ID = :id AND NO_PRESC = 'P1' AND ETAT = 'PS' AND ENV_BUDGET IS NULL",
                          {{"id", items[1].id}}),
                  1);
        const auto line = [&](const QString& code) {
            return f.value("SELECT NO_LIGNE FROM Banque_t WHERE NO_PRESC = 'P1' AND CODE_INT = :c", {{"c", code}}).toString();
        };
        EXPECT_EQ(line("B"), "1");
        EXPECT_EQ(line("A1"), "2");
        EXPECT_EQ(line("12"), "3");
        EXPECT_EQ(f.ds("Banque_t").recordCount(), 3);

        // The item stays on screen: taking or deleting it again is skipped and said.
        f.messages->shown.clear();
        // The item is no longer planned, so taking it again, or erasing it after the post, is
        // refused with one message each.
        EXPECT_FALSE(commands.transfer("P1", "LOT0000001", {items[1].id}));
        ASSERT_TRUE(presc.post());
        EXPECT_FALSE(commands.erase("LOT0000001", {items[1].id}));
        EXPECT_EQ(f.messages->shown.size(), 2);
        EXPECT_EQ(f.count("Banque_t", "NO_PRESC = 'P1'"), 3);

        // "MAJ": a non-numeric area changes nothing; 4.5 sets the area and the programme.
        f.messages->shown.clear();
        // "4,5x" is refused with a message, and the empty text also returns false. With "4.5" and
        // a 2023 date the line gets area 4.5 and programme M2023.
        EXPECT_FALSE(commands.setProgrammedArea("LOT0000001", {items[0].id}, "4,5x", QDate(2023, 6, 1)));
        EXPECT_EQ(f.messages->shown.size(), 1);
        EXPECT_FALSE(commands.setProgrammedArea("LOT0000001", {items[0].id}, "", QDate(2023, 6, 1)));
        EXPECT_TRUE(commands.setProgrammedArea("LOT0000001", {items[0].id}, "4.5", QDate(2023, 6, 1)));
        EXPECT_EQ(f.count("Banque_t", "ID = :id AND SUPERF_P = 4.5 AND PROGRAM = 'M2023'", {{"id", items[0].id}}), 1);

        EXPECT_TRUE(commands.erase("LOT0000001", {items[0].id}));
        // Stand 3's planned line is gone; only the one on 'GONE' is left.
        EXPECT_EQ(f.count("Banque_t", "ETAT = 'PG'"), 1);  // the one without stand stays
    });
}

TEST(PrescriptionCommandsTest, MoreThanNineLinesAreRefused)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        plan(f);
        for (int i = 2; i <= 8; ++i)
            f.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ETAT, CODE_INT) VALUES ('P1', :l, 'PS', 'Z9')",
                   {{"l", QString::number(i)}});
        // P1 is reopened so its datasets see the inserted lines.
        f.openPrescription("P1");
        PrescriptionCommands commands(f.catalogue);
        const auto items = commands.loadPlan("LOT0000001");
        ASSERT_TRUE(f.ds("Inf_pres").edit());
        EXPECT_FALSE(commands.transfer("P1", "LOT0000001", {items[0].id, items[1].id}));
        EXPECT_EQ(f.messages->shown, QStringList{"Une prescription ne peut pas avoir plus de 9 lignes de travaux."});
        EXPECT_EQ(f.count("Banque_t", "ETAT = 'PG'"), 3);
        EXPECT_EQ(f.count("Banque_t", "NO_PRESC = 'P1'"), 9);
    });
}

TEST(PrescriptionCommandsTest, CancelledNewPrescriptionGivesItsRowsBack)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        plan(f);
        PrescriptionContext context;
        PrescriptionCommands commands(f.catalogue);
        PrescriptionEditing editing(f.catalogue, context, &commands);
        // Looking at P1 first, before the insert below.
        editing.prescriptionChanged();
        Dataset& presc = f.ds("Inf_pres");
        // beforeAction, insert and afterAction must come in this order; the number is assigned
        // after the insert.
        ASSERT_TRUE(editing.beforeAction(PrescriptionEditing::Button::Insert, &presc));
        ASSERT_TRUE(presc.insert());
        editing.afterAction();
        const QString number = presc.value("NO_PRESC").toString();
        // The number ends with agency 01's NEXT_PRESC counter, 240015.
        ASSERT_EQ(number, "0103207240015");
        EXPECT_TRUE(editing.prescriptionChanged());
        // Making the new prescription current creates its text row, with DEROG_REG 'N'.
        EXPECT_EQ(f.count("Pres_mem", "NO_PRESC = :n AND DEROG_REG = 'N'", {{"n", number}}), 1);
        const auto items = commands.loadPlan("LOT0000001");
        ASSERT_TRUE(commands.transfer(number, "LOT0000001", {items[0].id}));
        f.exec("INSERT INTO Presc_inv (NO_PRESC, ESSENCE) VALUES (:n, 'SAB')", {{"n", number}});

        // Cancelling the unsaved new prescription removes its rows from these four tables. It also
        // gives the transferred line back with its first state, budget and line number.
        ASSERT_TRUE(editing.beforeAction(PrescriptionEditing::Button::Cancel, &presc));
        presc.cancel();
        editing.afterAction();
        for (const char* table : {"Banque_t", "Pres_mem", "Presc_inv", "Demande"})
            EXPECT_EQ(f.count(table, "NO_PRESC = :n", {{"n", number}}), 0) << table;
        EXPECT_EQ(f.count("Banque_t", "ID = :id AND ETAT = 'PG' AND NO_PRESC IS NULL AND ENV_BUDGET = 'AR' AND NO_LIGNE = '1'",
                          {{"id", items[0].id}}),
                  1);
        // Only the new prescription had a text row, so none is left; P1 never got one.
        EXPECT_EQ(f.count("Pres_mem"), 0);  // looking at P1 made no text row for it
    });
}

// P1 numbered 0103207000001 under the lot's unit 032; rows in the nine tables.
void numbered(RulesFixture& f)
{
    const QString no = "0103207000001";
    f.addPrescription(no);
    for (const char* table : {"Banque_t", "Demande", "Presc_inv", "Pres_mem", "Inf_rap", "Rap_mem"})
        f.exec(QString("INSERT INTO %1 (NO_PRESC) VALUES (:n)").arg(table), {{"n", no}});
    f.exec("INSERT INTO Banque_f (NO_PRESC, ETAT) VALUES (:n, 'PE')", {{"n", no}});
    f.openPrescription(no);
}

TEST(PrescriptionCommandsTest, RenumberingIsAllOrNothing)
{
    // Each case runs on a new fixture per engine. It checks both the returned number and that
    // every table still holds exactly one row under the old or new number, i.e. no partial change.
    struct Case {
        const char* what;
        std::function<void(RulesFixture&)> setUp;
        Messages::Answer answer;
        bool layerSaves;
        QString expected;  // the new number, empty when nothing changes
        QString message;
    };
    const QString invoiced = "Travaux facturés sur cette prescription, vous ne pouvez pas changer le numéro !!";
    // Moving the lot to unit 045 is what gives the prescription a new prefix. Without it, the
    // number cannot change.
    const auto newUnit = [](RulesFixture& f) {
        f.exec("UPDATE Inf_prop SET UNITE_A = '045'");
        f.ds("wwInf_prop").refresh();
    };
    const std::vector<Case> cases = {
        {"invoiced", [](RulesFixture& f) { f.exec("UPDATE Banque_f SET ETAT = 'PF'"); }, Messages::Answer::Yes, true, "",
         invoiced},
        {"archived", [](RulesFixture& f) { f.exec("INSERT INTO Banque_h (NO_PRESC) VALUES ('0103207000001')"); },
         Messages::Answer::Yes, true, "", invoiced},
        {"declined", newUnit, Messages::Answer::No, true, "", ""},
        {"new unit", newUnit, Messages::Answer::Yes, true, "0104507240015", ""},
        {"unchanged prefix", {}, Messages::Answer::Yes, true, "", "Ce numéro de prescription ne peut pas être changer !!"},
        {"no agency",
         [&](RulesFixture& f) {
             newUnit(f);
             f.exec("UPDATE Municipa SET AGENCE = '99'");
             f.ds("wwMunicipa").refresh();
         },
         Messages::Answer::Yes, true, "",
         "Aucune agence ne porte le code « 99 » pour le programme « AR » : le numéro de la prescription ne peut pas être "
         "changé."},
        {"layer not saved", newUnit, Messages::Answer::Yes, false, "",
         "Les parcelles de la carte n'ont pu être enregistrées : le numéro de la prescription n'a pas été changé."},
        {"failure part-way",
         [&](RulesFixture& f) {
             newUnit(f);
             // The new number is already taken in Pres_mem, so the rekey fails partway through.
             // Every statement already run must be undone.
             f.exec("INSERT INTO Pres_mem (NO_PRESC) VALUES ('0104507240015')");  // unique: the 7th statement fails
         },
         Messages::Answer::Yes, true, "", "*"},
    };
    for (const Case& c : cases) {
        onEachEngine([&](const QSqlDatabase& db) {
            SCOPED_TRACE(c.what);
            RulesFixture f(db);
            numbered(f);
            if (c.setUp) c.setUp(f);
            // The layer name set here is the one the rekey call is expected to name.
            Global_v::Layer_prescription = "Prescriptions";
            PrescriptionCommands commands(f.catalogue);
            QStringList rekeyed;
            // The map layer's rekey is replaced by a recorder. It returns layerSaves, so one case
            // can make the layer refuse.
            commands.modifCle = [&](const QString& layer, const QString& from, const QString& to, const QString& field) {
                rekeyed << layer + ":" + from + ">" + to + ":" + field;
                return c.layerSaves;
            };
            f.messages->answers = {c.answer};
            EXPECT_EQ(commands.renumber(), c.expected);
            const QString number = c.expected.isEmpty() ? "0103207000001" : c.expected;
            for (const char* table : {"Banque_t", "Demande", "Presc_inv", "Inf_pres", "Inf_rap", "Rap_mem", "Banque_f"})
                EXPECT_EQ(f.count(table, "NO_PRESC = :n", {{"n", number}}), 1) << table;
            // The agency counter advances from 240015 to 240016 only when the number actually
            // changes.
            EXPECT_EQ(f.value("SELECT NEXT_PRESC FROM agence").toLongLong(), c.expected.isEmpty() ? 240015 : 240016);
            // "*" stands for any single message, since that case's text comes from the engine.
            if (c.message == "*")
                EXPECT_EQ(f.messages->shown.size(), 1);
            else
                EXPECT_EQ(f.messages->shown, c.message.isEmpty() ? QStringList{} : QStringList{c.message});
            if (!c.expected.isEmpty()) {
                // On success the layer is rekeyed once, on field ID_PRESC. Both the open
                // prescription and Global_v::No_presc_courant carry the new number.
                EXPECT_EQ(rekeyed, QStringList{"Prescriptions:0103207000001>" + c.expected + ":ID_PRESC"});
                EXPECT_EQ(f.ds("Inf_pres").value("NO_PRESC").toString(), c.expected);
                EXPECT_EQ(Global_v::No_presc_courant, c.expected);
            }
        });
    }
}

// The new number comes from the prescription's own lot, municipality and cadastral unit, whatever
// rows another command left current: here another owner's lot of an individual producer (4A1) in a
// municipality of agency 02, whose AI row has counters of its own.
TEST(PrescriptionCommandsTest, RenumberingReadsThePrescriptionsOwnLotRows)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        numbered(f);
        // P1's own lot moves to unit 045; every row inserted after this belongs to other records
        // and must be ignored.
        f.exec("UPDATE Inf_prop SET UNITE_A = '045'");
        f.exec("INSERT INTO agence (CODE, PROGRAMME, REGION_ADM, CONS_FOR, NEXT_PRESC) VALUES ('02', 'AI', '02', '09', 230500)");
        f.exec("INSERT INTO U_cadast (CODE_CADAS, NOM_CADAS, UNITE_A) VALUES ('C009', 'Autre', '077')");
        f.exec("INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC, AGENCE, SECTEUR) VALUES ('99999', 'Val-Autre', '02 Autre', 'S9')");
        f.exec("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT, MUNICIP, UNITE_C, TENURE) "
               "VALUES ('LOT0000009', '0041', '02', '7', '99999', 'C009', '4A1')");
        // The three datasets are refreshed and placed on the other lot, municipality and unit, so
        // they are the current rows when renumber runs.
        for (const char* name : {"wwInf_prop", "wwMunicipa", "wwcadastre"}) f.ds(name).refresh();
        ASSERT_TRUE(f.ds("wwInf_prop").locate("ID_PROP", "LOT0000009"));
        ASSERT_TRUE(f.ds("wwMunicipa").locate("CODE_MUNIC", "99999"));
        ASSERT_TRUE(f.ds("wwcadastre").locate("CODE_CADAS", "C009"));
        PrescriptionCommands commands(f.catalogue);
        commands.modifCle = [](const QString&, const QString&, const QString&, const QString&) { return true; };
        f.messages->answers = {Messages::Answer::Yes};
        // The number is still built from P1's lot and agency 01's counter. Agency 02's AI counter
        // keeps 230500.
        EXPECT_EQ(commands.renumber(), "0104507240015") << f.messages->shown.join(" | ").toStdString();
        EXPECT_EQ(f.value("SELECT NEXT_PRESC FROM agence WHERE CODE = '01'").toLongLong(), 240016);
        EXPECT_EQ(f.value("SELECT NEXT_PRESC FROM agence WHERE CODE = '02'").toLongLong(), 230500);
    });
}

TEST(PrescriptionCommandsTest, MoveToAnotherLot)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.addPrescription("P1");
        f.addPrescription("P2");
        f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES ('P2', '1')");
        f.openPrescription("P1");
        PrescriptionCommands commands(f.catalogue);
        // The flag starts true, to check that moving leaves it true.
        Global_v::Valid_sigga_actif = true;
        // An empty target lot is refused.
        EXPECT_FALSE(commands.move(""));
        ASSERT_TRUE(f.ds("Inf_pres").edit());
        EXPECT_FALSE(commands.move("LOT0000002"));
        EXPECT_EQ(f.messages->shown, QStringList{"Vous devez sauvegarder votre prescription !!!"});
        f.ds("Inf_pres").cancel();
        // Once the edit is cancelled, the move goes through and P1 points at LOT0000002.
        EXPECT_TRUE(commands.move("LOT0000002"));
        EXPECT_EQ(f.value("SELECT ID_PROP FROM Inf_pres WHERE NO_PRESC = 'P1'").toString(), "LOT0000002");
        EXPECT_TRUE(Global_v::Valid_sigga_actif);

        f.openPrescription("P2");
        f.messages->shown.clear();
        // P2 has an execution report, so its move is refused and it stays on LOT0000001.
        EXPECT_FALSE(commands.move("LOT0000002"));
        EXPECT_EQ(f.messages->shown, QStringList{"Un rapport d'exécution est existant, vous n'avez pas le droit "
                                                 "d'effectuer cette opération."});
        EXPECT_EQ(f.value("SELECT ID_PROP FROM Inf_pres WHERE NO_PRESC = 'P2'").toString(), "LOT0000001");
    });
}

} // namespace
