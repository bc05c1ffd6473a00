/*
 * Tests InvoiceCorrections against rows built by BillingWorld, with each test run per engine
 * through ON_BOTH_ENGINES. The corrections covered are: delaying the lines of a loaded invoice or
 * dispatch, returning a historical invoice under a new number, moving a prescription's date to its
 * lot's dates from a validation database, and changing land class or budget envelope. Each test
 * calls one correction and then reads the affected rows back. Messages::Recorder captures what the
 * user would have been shown, so the text of each message can be checked along with the data.
 */
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "BillingWorld.h"
#include "billing/InvoiceCorrections.h"
#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "sheets/ValidationDatabase.h"

namespace {

// Fixture with two agency rows for code "01" (programmes AI and AR), both with adviser "07" and
// counter 41, plus one prescription. The history-return test relies on both rows sharing the code:
// both move to 42 together.
class Corrections : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the base setup skipped the test, world stays null and no rows are inserted.
        if (IsSkipped()) return;
        world = std::make_unique<BillingWorld>(db());
        world->agency("01", "AI", "07", 41);
        world->agency("01", "AR", "07", 41);
        world->prescription("0101220000001");
    }
    void TearDown() override
    {
        // Released before the base teardown, the reverse of the order SetUp built them in.
        world.reset();
        EngineTest::TearDown();
    }
    std::unique_ptr<BillingWorld> world;
};
ON_BOTH_ENGINES(Corrections);

// Builds a CurrentLine holding only the prescription, report and activity; every other field keeps
// its default. Empty report and activity are used for dispatch-mode calls, where only the
// prescription matters.
InvoiceCorrections::CurrentLine line(const QString& presc, const QString& rap, const QString& act)
{
    InvoiceCorrections::CurrentLine l;
    l.noPresc = presc;
    l.noRap = rap;
    l.codeAct = act;
    return l;
}

} // namespace

// Four executed lines on one prescription. a and twin are both ECL on invoice 2023070001 and
// differ only in their fourth value. other is PLA on the same invoice, and beside is ECL on
// another invoice.
TEST_P(Corrections, DelayTakesOnlyTheLoadedInvoicesLines)
{
    const qlonglong a = world->executed({"0101220000001", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG", "PF", "2023070001"});
    const qlonglong twin = world->executed({"0101220000001", "1", "ECL", 2.0, 1.0, 1.0, 0.0, 0.0, "REG", "PF", "2023070001"});
    const qlonglong other = world->executed({"0101220000001", "1", "PLA", 1.0, 1.0, 1.0, 0.0, 0.0, "REG", "PF", "2023070001"});
    const qlonglong beside = world->executed({"0101220000001", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG", "PF", "2023070002"});
    InvoiceCorrections c(db());
    // In invoice mode (false), the delay matches prescription, report and activity within the
    // given invoice. It moves a and twin to state PE and returns 2, leaving the PLA line and the
    // other invoice's line attached to their invoices.
    EXPECT_EQ(c.delay(false, "2023070001", line("0101220000001", "1", "ECL")), 2);
    for (qlonglong id : {a, twin}) EXPECT_EQ(world->lineValue(id, "ETAT").toString(), "PE");
    EXPECT_EQ(world->lineValue(other, "NO_FACT").toString(), "2023070001");
    EXPECT_EQ(world->lineValue(beside, "NO_FACT").toString(), "2023070002");

    // Marks every prescription as sent in dispatch 2023070009, so the dispatch-mode calls below
    // have something to undo.
    execSql(db(), "UPDATE Inf_pres SET ENVOYE = 1, NO_ENVOI = '2023070009'");
    // In dispatch mode (true) only the dispatch number is matched. The wrong number returns 0; the
    // right one returns 1 and puts the prescription back to unsent with an empty dispatch number.
    EXPECT_EQ(c.delay(true, "2023070008", line("0101220000001", "", "")), 0);
    EXPECT_EQ(c.delay(true, "2023070009", line("0101220000001", "", "")), 1);
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Inf_pres WHERE ENVOYE = 0 AND NO_ENVOI = ''"), 1);
}

TEST_P(Corrections, HistoryReturnRenumbersLinesAndInvoiceOnce)
{
    // Invoice 2022070003 with two history lines (ECL, PLA) in state 22, area 1.5 and rate 10. ids
    // holds their two IDs, smallest first.
    execSql(db(), "INSERT INTO Facture (NUMERO, DATE) VALUES ('2022070003', '2022-05-01')");
    const qlonglong facture = world->value("SELECT MAX(ID) FROM Facture").toLongLong();
    for (const char* act : {"ECL", "PLA"})
        execSql(db(), "INSERT INTO Banque_h (NO_PRESC, NO_RAP, CODE_ACT, NO_FACT, ETAT, SUPERFICIE, TAUX_TECH) "
                      "VALUES ('0101220000001', '1', :a, '2022070003', '22', 1.5, 10)", {{"a", act}});
    QVector<qlonglong> ids;
    for (const QVariant& v : {world->value("SELECT MIN(ID) FROM Banque_h"), world->value("SELECT MAX(ID) FROM Banque_h")})
        ids << v.toLongLong();
    const QDate today(2024, 2, 3);
    InvoiceCorrections c(db());
    Messages::Recorder said;

    // Each refusal returns an empty number: no agency code (treated as cancel), code "05" that
    // matches no agency, and lines not flagged as coming from history. None of them may remove
    // history rows or move the AR counter.
    struct Refusal {
        const char* name;
        std::optional<QString> code;
        bool fromHistory;
        QString told;
    } refusals[] = {
        {"cancel", std::nullopt, true, ""},
        {"unknown agency", QString("05"), true, "Agence introuvable"},
        {"current lines", QString("01"), false, "Les lignes de cette facture ne sont pas dans l'historique"},
    };
    for (const Refusal& r : refusals) {
        said.shown.clear();
        EXPECT_TRUE(c.returnFromHistory({r.code, facture, r.fromHistory, ids, today}).isEmpty()) << r.name;
        // Only the start of the shown text is compared, up to the length of told.
        EXPECT_EQ(said.shown.join("").left(r.told.size()), r.told) << r.name;
        EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_h"), 2);
        EXPECT_EQ(world->value("SELECT NO_FACTURE FROM agence WHERE PROGRAMME = 'AR'").toInt(), 41);
    }

    // A failure part-way (the second line collides with a unique key) changes nothing.
    execSql(db(), "CREATE UNIQUE INDEX test_unique_arc ON Banque_f (ID_ARC)");
    // A current PE line is created and every Banque_f row gets ID_ARC 'X'. The second history line
    // also gets 'X', so the first line moves into Banque_f but the second hits the unique index.
    // The expected state afterwards proves the whole return is rolled back: 2 history rows, 1
    // current row, old invoice number, counter 41.
    world->executed({"0101220000001", "9", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG", "PE"});
    execSql(db(), "UPDATE Banque_f SET ID_ARC = 'X'");
    execSql(db(), "UPDATE Banque_h SET ID_ARC = 'X' WHERE ID = :i", {{"i", ids[1]}});
    EXPECT_THROW(c.returnFromHistory({QString("01"), facture, true, ids, today}), DatasetError);
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_h"), 2);
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_f"), 1);
    EXPECT_EQ(world->value("SELECT NUMERO FROM Facture").toString(), "2022070003");
    EXPECT_EQ(world->value("SELECT NO_FACTURE FROM agence WHERE PROGRAMME = 'AR'").toInt(), 41);
    // Removes the colliding current line so the next return can succeed.
    execSql(db(), "DELETE FROM Banque_f");

    // " 01 " is accepted with its spaces, so the code is trimmed. The number 2024070041 comes from
    // the year of today (2024), adviser "07", and counter 41 padded to four digits. Both lines
    // land in Banque_f as PF with area and rate kept, the invoice takes the new number and date,
    // and each of the two "01" agency rows ends at 42.
    const QString number = c.returnFromHistory({QString(" 01 "), facture, true, ids, today});
    EXPECT_EQ(number, "2024070041");
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_h"), 0);
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_f WHERE ETAT = 'PF' AND NO_FACT = '2024070041' "
                           "AND SUPERFICIE = 1.5 AND TAUX_TECH = 10"), 2);
    EXPECT_EQ(world->value("SELECT NUMERO FROM Facture").toString(), "2024070041");
    EXPECT_EQ(Formats::toDate(world->value("SELECT DATE FROM Facture")), today);
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM agence WHERE NO_FACTURE = 42"), 2);
}

TEST_P(Corrections, DateCorrectionFollowsTheRejectionAndTheRegisteredLot)
{
    // A temporary SQLite validation database with two lots. The first is found by cadastral number
    // 1234567, with start 2010-01-01, end 2030-12-31 and no expiry date. The second has no number
    // and is found by canton C001, rang 03, lot 12 and part P; its expiry date is 2025-06-30.
    TestSupport::SqliteDb siggaFile;
    const QSqlDatabase sigga = siggaFile.db();
    ASSERT_TRUE(ValidationDatabase::createTables(sigga));
    execSql(sigga, "INSERT INTO lot (No_cadas_n, Canton, Rang, Lot, Partlot, debut_enr, Fin_enr, Date_exp) VALUES "
                   "('1234567', 'C001', '03', '12', '', '2010-01-01', '2030-12-31', NULL)");
    execSql(sigga, "INSERT INTO lot (No_cadas_n, Canton, Rang, Lot, Partlot, debut_enr, Fin_enr, Date_exp) VALUES "
                   "('', 'C001', '03', '12', 'P', '2011-02-02', '2031-11-30', '2025-06-30')");
    InvoiceCorrections c(db());
    // Builds the same executed line each time, varying only the plot text and rang, with the
    // canton fixed at C001.
    auto presc = [&](const QString& plot1, const QString& rang) {
        InvoiceCorrections::CurrentLine l = line("0101220000001", "1", "ECL");
        l.plot1 = plot1;
        l.uniteC = "C001";
        l.rang = rang;
        return l;
    };
    // Cases run in order on one prescription, so the expected date carries over. The first case
    // leaves the starting date 2023-05-01. After the start-of-lot case sets 2010-01-01, the two
    // cases that change nothing still expect 2010-01-01.
    struct Case {
        const char* name;
        QString rejection;
        QString plot1, rang;
        QString told;
        QString date; // the prescription's date afterwards
    } cases[] = {
        {"other message", "Lot inexistant", "1234567", "03", "Erreur non compatible avec un changement de date !!!",
         "2023-05-01"},
        {"lot by number, end", "La date de la prescription est supérieure à la date de fin du lot", "1234567", "03",
         "La date de la prescription a été changé pour le 2030-12-31", "2030-12-31"},
        {"lot by canton, rang, lot and part, plan", "La date de la prescription est supérieure à la date du PAF",
         QString("12").leftJustified(10, ' ') + "P", "03 Rang trois", "La date de la prescription a été changé pour le 2025-06-30",
         "2025-06-30"},
        {"lot by canton, rang and lot, start", "La date de la prescription est inférieure à la date de début du lot",
         "12", "03", "La date de la prescription a été changé pour le 2010-01-01", "2010-01-01"},
        {"empty lot date", "La date de la prescription est supérieure à la date du PAF", "1234567", "03",
         "La date du lot est vide dans SIGGA : la date de la prescription n'a pas été changée.", "2010-01-01"},
        {"no lot", "La date de la prescription est supérieure à la date de fin du lot", "99", "03",
         "Lot introuvable dans SIGGA !!!", "2010-01-01"},
    };
    for (const Case& k : cases) {
        Messages::Recorder said;
        // The rejection text picks the date: the end-of-lot text takes Fin_enr, the PAF text takes
        // Date_exp, the start-of-lot text takes debut_enr, and any other text is refused. The plan
        // case pads "12" to ten characters before "P", so the lot sits in the first ten characters
        // and the part follows; its rang "03 Rang trois" still matches the lot's "03".
        c.correctDate(sigga, k.rejection, presc(k.plot1, k.rang));
        // Messages are joined with "|", so exactly one message per case matches told. The
        // empty-date case finds lot 1234567, whose Date_exp is NULL.
        EXPECT_EQ(said.shown.join("|"), k.told) << k.name;
        EXPECT_EQ(Formats::date(Formats::toDate(world->value("SELECT DATE_PRESC FROM Inf_pres"))), k.date) << k.name;
    }
}

TEST_P(Corrections, LandClassAndEnvelopeStayWithinTheLoadedDocument)
{
    // loaded is on invoice 2023070001 and beside on 2023070002, both ECL for the same
    // prescription; planned is the prescribed line with work "101".
    const qlonglong loaded = world->executed({"0101220000001", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG", "PF", "2023070001"});
    const qlonglong beside = world->executed({"0101220000001", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG", "PF", "2023070002"});
    const qlonglong planned = world->prescribed("0101220000001", "101", 1.0, 1.0, 1.0);
    InvoiceCorrections c(db());
    Messages::Recorder said;
    // A rejection that does not concern land class is refused with a message, and false is
    // returned.
    EXPECT_FALSE(c.changeLandClass(false, "2023070001", "Lot inexistant", "", line("0101220000001", "1", "ECL"), "F"));
    EXPECT_EQ(said.shown.value(0), "Erreur non compatible avec un changement de classe de terrain");
    // "Classe de terrain vide" changes only the matching executed line of the loaded invoice.
    EXPECT_TRUE(c.changeLandClass(false, "2023070001", "Classe de terrain vide", "", line("0101220000001", "1", "ECL"), "F"));
    EXPECT_EQ(world->lineValue(loaded, "CLASSE_T").toString(), "F");
    EXPECT_NE(world->lineValue(beside, "CLASSE_T").toString(), "F");
    // A rejection naming the prescribed line changes that line, not the executed one.
    EXPECT_TRUE(c.changeLandClass(false, "2023070001", "Classe de terrain prescrit invalide", "101",
                                  line("0101220000001", "1", "ECL"), "3"));
    EXPECT_EQ(world->value("SELECT CLASSE_T FROM Banque_t WHERE ID = :i", {{"i", planned}}).toString(), "3");
    EXPECT_EQ(world->lineValue(loaded, "CLASSE_T").toString(), "F");

    // No line changed (an invoice read from the history, a prescription outside the dispatch, a
    // prescribed line that is not there): told, and false.
    struct Unchanged {
        const char* name;
        bool modeEnvoi;
        QString number, rejection, work;
        QString told;
    } unchanged[] = {
        {"archived invoice", false, "2021070005", "Classe de terrain vide", "", "Aucune ligne courante de la facture 2021070005"},
        {"not in that dispatch", true, "2023070009", "Classe de terrain vide", "", "Aucune ligne prescrite"},
        {"no such prescribed line", false, "2023070001", "Classe de terrain prescrit vide", "999", "Aucune ligne prescrite"},
    };
    // p names prescribed work 101 through codeInt, used when the rejection's work text is empty.
    InvoiceCorrections::CurrentLine p = line("0101220000001", "1", "ECL");
    p.codeInt = "101";
    for (const Unchanged& u : unchanged) {
        said.shown.clear();
        // startsWith is used because the archived-invoice message goes on after the invoice
        // number.
        EXPECT_FALSE(c.changeLandClass(u.modeEnvoi, u.number, u.rejection, u.work, p, "A")) << u.name;
        EXPECT_TRUE(said.shown.value(0).startsWith(u.told)) << u.name << ": " << said.shown.value(0).toStdString();
    }
    EXPECT_EQ(world->value("SELECT CLASSE_T FROM Banque_t WHERE ID = :i", {{"i", planned}}).toString(), "3");
    // Once the prescription belongs to dispatch 2023070009, the dispatch-mode call that was
    // refused above finds the prescribed line and sets class A.
    execSql(db(), "UPDATE Inf_pres SET ENVOYE = 1, NO_ENVOI = '2023070009'");
    EXPECT_TRUE(c.changeLandClass(true, "2023070009", "Classe de terrain vide", "", p, "A"));
    EXPECT_EQ(world->value("SELECT CLASSE_T FROM Banque_t WHERE ID = :i", {{"i", planned}}).toString(), "A");

    said.shown.clear();
    int reloads = 0;
    // An invoice number of "---" returns false without a message and without calling the reload
    // callback.
    EXPECT_FALSE(c.changeEnvelope("---", "FONDS-REG", [&] { ++reloads; }));
    EXPECT_TRUE(said.shown.isEmpty());
    // A real invoice changes the envelope of its lines only, calls the reload callback once and
    // shows one message.
    EXPECT_TRUE(c.changeEnvelope("2023070001", "FONDS-REG", [&] { ++reloads; }));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(said.shown, QStringList{"Modification terminée !!!"});
    EXPECT_EQ(world->lineValue(loaded, "ENV_BUDGET").toString(), "FONDS-REG");
    EXPECT_EQ(world->lineValue(beside, "ENV_BUDGET").toString(), "REG");
}
