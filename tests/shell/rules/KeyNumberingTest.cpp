// New keys and numbers made by the record rules as windows insert rows.
#include <QDate>
#include <QSet>
#include <QRegExp>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "TestSupport.h"
#include "platform/Formats.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/rules/KeyRules.h"

using TestSupport::PostgresDb;
using TestSupport::SqliteDb;

namespace {

// Today's date in the shared date format, computed once, compared with the DATE_PRESC and DATE_EXC
// fields that new prescriptions and reports take.
const QString kToday = Formats::date(QDate::currentDate());

// Owners numbered from..to, with one number left out (0 for none), in one statement batch.
void addOwners(RulesFixture& f, int from, int to, int skip)
{
    // All inserts run in one transaction, so the 9999-row cases stay quick, and a failed insert
    // throws DatasetError.
    inTransaction(f.db, [&] {
        QSqlQuery q(f.db);
        q.prepare("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES (?, ?)");
        // When from is greater than to, as in the "first owner" case (1, 0), no row is added and
        // the table stays empty.
        for (int n = from; n <= to; ++n) {
            if (n == skip) continue;
            // Numbers are stored as four zero-padded characters, e.g. 41 becomes "0041", the same
            // form the expected values use.
            q.addBindValue(QString::number(n).rightJustified(4, '0'));
            q.addBindValue(QStringLiteral("Propriétaire"));
            if (!q.exec()) throw DatasetError(q.lastError().text());
        }
    });
}

// Each case on a fresh owners table; runs on the engine given.
void ownerNumberCases(const QSqlDatabase& db)
{
    // One case per filling of the owners table, with the NO_ACT that a new owner should receive.
    struct Case {
        const char* name;
        int from, to, skip;
        const char* expected; // nullptr: refused
    };
    // The cases show the rule: one past the highest number, or the lowest free number once 9999 is
    // taken ("0041" when only 41 is missing, "0001" when 1 is missing); with all 9999 in use the
    // append is refused.
    const Case cases[] = {
        {"last 0041", 1, 41, 0, "0042"},
        {"9999 used, 0041 free", 1, 9999, 41, "0041"},
        {"9999 used, 0001 free", 2, 9999, 0, "0001"},
        {"first owner", 1, 0, 0, "0001"},
        {"every number used", 1, 9999, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so the message list and Global_v values left by the
        // previous case are not carried over.
        RulesFixture f(db, true);
        // The fixture's own owners are removed first, so each case's numbering depends only on the
        // rows added by addOwners.
        f.exec("DELETE FROM Inf_prod");
        addOwners(f, c.from, c.to, c.skip);
        // Row count taken before the append, so a refusal can be shown to have written nothing.
        const qlonglong before = f.count("Inf_prod");
        Dataset& owners = f.ds("wwInf_prod");
        owners.open();
        // Refused case: the append returns false, shows exactly one message, leaves the dataset
        // out of edit and adds no row.
        if (!c.expected) {
            EXPECT_FALSE(owners.append());
            EXPECT_EQ(f.messages->shown.size(), 1);
            EXPECT_FALSE(owners.isEditing());
            EXPECT_EQ(f.count("Inf_prod"), before);
            continue;
        }
        // The number is assigned at append time, not at post time, so it can be checked before the
        // row is saved.
        ASSERT_TRUE(owners.append());
        EXPECT_EQ(owners.field("NO_ACT").asString(), c.expected);
        // The default name joins a fixed prefix to the new number, e.g. "Nouveau propriétaire
        // 0042".
        EXPECT_EQ(owners.field("NOM_PROD").asString(), QStringLiteral("Nouveau propriétaire ") + c.expected);
        // The append also publishes the chosen number and the key field name through Global_v.
        EXPECT_EQ(Global_v::No_act_suivant, c.expected);
        EXPECT_EQ(Global_v::Champ_cle_courant, "ID_PROP");
        ASSERT_TRUE(owners.post());
        // After the post, exactly one row holds the new number, so the number given at append was
        // free.
        EXPECT_EQ(f.count("Inf_prod", "NO_ACT = :n", {{"n", c.expected}}), 1);
        EXPECT_TRUE(f.messages->shown.isEmpty());
    }
}

} // namespace

// The same cases run on an in-memory engine and, below, on PostgreSQL, because finding the next
// free number runs on each engine's SQL.
TEST(OwnerNumbers, NextFreeNumberOnSqlite)
{
    SqliteDb sqlite;
    ownerNumberCases(sqlite.db());
}

TEST(OwnerNumbers, NextFreeNumberOnPostgres)
{
    PostgresDb pg;
    // The PostgreSQL run is skipped rather than failed when no test server is reachable.
    if (!pg.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    ownerNumberCases(pg.db());
}

TEST(RandomKeys, NeverRepeatAndSkipKeysInUse)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    // New stands take their ID_PROP from Id_prop_courant; the count below relies on that.
    Global_v::Id_prop_courant = "LOT0000001";
    Global_v::Layer_peuplement = "Peuplements";
    Dataset& stands = f.ds("Inf_peup");
    stands.open();
    QSet<QString> keys;
    // A thousand appends and posts inside one transaction; one repeated key would leave fewer than
    // 1000 entries in the set.
    inTransaction(f.db, [&] {
        for (int i = 0; i < 1000; ++i) {
            ASSERT_TRUE(stands.append());
            keys.insert(stands.field("ID_PEUP").asString());
            ASSERT_TRUE(stands.post());
        }
    });
    EXPECT_EQ(keys.size(), 1000);
    EXPECT_EQ(f.count("Inf_peup", "ID_PROP = 'LOT0000001'"), 1000);
    // Each key is exactly ten characters, each a digit or an uppercase letter.
    for (const QString& key : keys) {
        ASSERT_EQ(key.size(), 10);
        ASSERT_TRUE(QRegExp("[0-9A-Z]{10}").exactMatch(key)) << key;
    }
    // Appending a stand makes the stand layer the active theme.
    EXPECT_EQ(Global_v::Theme_actif, "Peuplements");

    // A drawn key already used by a lot is drawn again.
    int draws = 0;
    // The scripted source returns 0 for its first ten calls and 1 for every call after that, so
    // the first key drawn is the one the next line puts in use, and the second draw is different.
    const KeyRules::RandomSource scripted = [&](quint32) { return draws++ < 10 ? 0u : 1u; }; // "0000000000", then "1111111111"
    f.exec("INSERT INTO Inf_prop (ID_PROP, NO_ACT) VALUES ('0000000000', '0041')");
    // newUniqueId checks the drawn key against the given table and column and draws again while
    // the key is taken.
    EXPECT_EQ(KeyRules::newUniqueId(f.db, "Inf_prop", "ID_PROP", scripted), "1111111111");
}

TEST(LotKeys, NewLotTakesOwnerAndBecomesTheMapTarget)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    Global_v::Layer_lot = "Lots";
    f.ds("wwInf_prod").open();
    // The new lot takes its owner from the current row of the owners dataset, so that row is
    // located first.
    ASSERT_TRUE(f.ds("wwInf_prod").locate("NO_ACT", "0041"));
    Dataset& lots = f.ds("wwInf_prop");
    lots.open();
    ASSERT_TRUE(lots.append());
    const QString id = lots.field("ID_PROP").asString();
    EXPECT_EQ(id.size(), 10);
    // The new lot's key is freshly drawn, never the key of the lot already in the fixture.
    EXPECT_NE(id, "LOT0000001");
    EXPECT_EQ(lots.field("NO_ACT").asString(), "0041");
    EXPECT_EQ(lots.field("REFERENCE").asString(), "N");
    EXPECT_EQ(lots.field("SIGGA").asString(), "N");
    // the certification boxes unticked, as the readers test them ("O" or not)
    EXPECT_EQ(lots.field("CERTIFIE").asString(), "N");
    EXPECT_EQ(lots.field("TAXE_CERT").asString(), "N");
    // The new lot's key becomes the current key and the lot layer the active theme, for the map to
    // target.
    EXPECT_EQ(Global_v::Cle_courante, id);
    EXPECT_EQ(Global_v::Theme_actif, "Lots");
    lots.field("LOT").setValue("12");
    // An empty property number is stored as "99" by the Save, as the query below checks.
    lots.field("NO_PROP").setValue("");
    ASSERT_TRUE(lots.post());
    EXPECT_EQ(f.value("SELECT NO_PROP FROM Inf_prop WHERE ID_PROP = :i", {{"i", id}}).toString(), "99");
}

// The remarks and a visit saved while a new lot is typed, before its property number is typed or
// with none (the Save gives it "99"), are stored under the number the lot is saved with.
TEST(LotKeys, ANewLotsRemarksAndVisitsTakeThePropertyNumberItIsSavedWith)
{
    // The lambda runs once for each engine that onEachEngine provides, each time with a fresh
    // fixture.
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.ds("wwInf_prod").open();
        ASSERT_TRUE(f.ds("wwInf_prod").locate("NO_ACT", "0041"));
        Dataset& lots = f.ds("wwInf_prop");
        lots.open();
        // Two passes on the same lots dataset: one with a typed number, one with none, which the
        // Save stores as "99".
        for (const char* number : {"05", ""}) {
            SCOPED_TRACE(number);
            const QString stored = *number ? number : "99";
            ASSERT_TRUE(lots.append());
            const QString id = lots.field("ID_PROP").asString();
            lots.field("LOT").setValue("12");
            // One remarks row and one visit row are saved while the lot is still being inserted,
            // before its NO_PROP is set.
            for (const char* rows : {"mem_prop", "wwSuivie_p"}) {
                Dataset& ds = f.ds(rows);
                // The second pass reuses the datasets opened in the first, so they are opened only
                // once.
                if (!ds.active()) ds.open();
                ASSERT_TRUE(ds.append());
                // The lot's key is put into the remark text so each pass's remark can be found
                // again.
                if (ds.hasField("MEMO_GEN")) ds.field("MEMO_GEN").setValue("Lot " + id);
                ASSERT_TRUE(ds.post());
            }
            lots.field("NO_PROP").setValue(number);
            ASSERT_TRUE(lots.post()) << f.messages->shown.join(" | ").toStdString();
            // Both child rows end up under the owner's NO_ACT and the NO_PROP the lot was saved
            // with, not the empty value they had when they were posted.
            EXPECT_EQ(f.count("Mem_prop", "MEMO_GEN = :t AND NO_ACT = '0041' AND NO_PROP = :p", {{"t", "Lot " + id}, {"p", stored}}), 1);
            EXPECT_EQ(f.count("Suivie_p", "ID_PROP = :i AND NO_PROP = :p", {{"i", id}, {"p", stored}}), 1);
        }
        // No remarks row is left with a missing or blank property number after both saves.
        EXPECT_EQ(f.count("Mem_prop", "COALESCE(TRIM(NO_PROP), '') = ''"), 0);
    });
}

// The remarks typed while an owner had no lot (no property number) go with the lot added next,
// whatever its number, as one row; the remarks of the owner's other lots and of other owners stay
// as they are, and once taken, a further lot leaves them with the first one.
TEST(LotKeys, AnOwnersLotlessRemarksGoWithTheLotAdded)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.exec("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0042', 'Autre')");
        // Owner 0041 has three lotless remarks (NULL, empty and a single space), one remark on lot
        // 01, and owner 0042 has a lotless remark of its own.
        const struct {
            const char *owner, *number, *text;  // number nullptr: stored NULL
        } rows[] = {{"0041", nullptr, "sans lot"}, {"0041", "", "vide"}, {"0041", " ", "blanc"},
                    {"0041", "01", "lot 01"},      {"0042", nullptr, "autre sans lot"}};
        // A nullptr number binds a null string, so the first row really stores NULL, not "".
        for (const auto& r : rows)
            f.exec("INSERT INTO Mem_prop (NO_ACT, NO_PROP, MEMO_GEN) VALUES (:o, :p, :t)",
                   {{"o", r.owner}, {"p", r.number ? QVariant(r.number) : QVariant(QVariant::String)}, {"t", r.text}});
        f.ds("wwInf_prod").open();
        ASSERT_TRUE(f.ds("wwInf_prod").locate("NO_ACT", "0041"));
        Dataset& lots = f.ds("wwInf_prop");
        lots.open();
        Dataset& remarks = f.ds("mem_prop");
        remarks.open();
        // Returns "NO_ACT|NO_PROP" for the row holding the text, with a NULL number shown as
        // "NULL".
        const auto keysOf = [&](const char* text) {
            return f.value("SELECT NO_ACT || '|' || COALESCE(NO_PROP, 'NULL') FROM Mem_prop WHERE MEMO_GEN = :t", {{"t", text}})
                .toString();
        };
        // The three lotless texts merged into one row, in the order they were inserted, separated
        // by blank lines.
        const char* gathered = "sans lot\n\nvide\n\nblanc";
        // First a lot with no number (stored as "99"), then a lot numbered "07".
        for (const char* number : {"", "07"}) {
            SCOPED_TRACE(*number ? number : "no number");
            ASSERT_TRUE(lots.append());
            lots.field("LOT").setValue("13");
            lots.field("NO_PROP").setValue(number);
            ASSERT_TRUE(lots.post()) << f.messages->shown.join(" | ").toStdString();
            // In both passes the merged text stays under the first lot's "99"; the lot "07" takes
            // nothing.
            EXPECT_EQ(keysOf(gathered), "0041|99");
            // One row under "99" shows the three lotless rows were merged, not copied one by one.
            EXPECT_EQ(f.count("Mem_prop", "NO_ACT = '0041' AND NO_PROP = '99'"), 1) << "one remarks row per lot";
            EXPECT_EQ(keysOf("lot 01"), "0041|01");
            EXPECT_EQ(keysOf("autre sans lot"), "0042|NULL");
            // No remarks row is made for the lot numbered "07".
            EXPECT_EQ(f.count("Mem_prop", "NO_ACT = '0041' AND NO_PROP = '07'"), 0);
        }
        // The remarks dataset holds the keys stored.
        remarks.refresh();
        // The refreshed dataset finds the merged row under "99", so the stored keys are read back
        // as written.
        ASSERT_TRUE(remarks.locate("MEMO_GEN", gathered));
        EXPECT_EQ(remarks.value("NO_PROP").toString(), "99");
    });
}

// A new lot's own remarks, typed within its insert, meet its owner's lotless remarks at its Save:
// one row under the lot's keys, the owner's texts first, a text already there not repeated, and
// the lot's own value in a column that is no text. The lot's Cancel leaves the lotless remarks.
TEST(LotKeys, ALotsOwnRemarksAndItsOwnersLotlessOnesBecomeOneRow)
{
    // Each case gives the owner's lotless values, the values typed for the new lot, and the
    // expected merged row; a missing key stands for NULL or an empty result.
    const struct Case {
        const char* name;
        QVariantMap lotless, own, stored;  // MEMO_GEN, MEMO_OBJ, OBJECTIF1
    } cases[] = {
        {"both general texts", {{"MEMO_GEN", "Plantation 1998"}}, {{"MEMO_GEN", "Drainage a refaire"}},
         {{"MEMO_GEN", "Plantation 1998\n\nDrainage a refaire"}, {"MEMO_OBJ", ""}, {"OBJECTIF1", ""}}},
        {"texts of other kinds", {{"MEMO_OBJ", "Bois de chauffage"}}, {{"MEMO_GEN", "Erabliere"}},
         {{"MEMO_GEN", "Erabliere"}, {"MEMO_OBJ", "Bois de chauffage"}, {"OBJECTIF1", ""}}},
        {"the owner's text kept and typed on", {{"MEMO_GEN", "Plantation"}}, {{"MEMO_GEN", "Plantation 1998"}},
         {{"MEMO_GEN", "Plantation 1998"}, {"MEMO_OBJ", ""}, {"OBJECTIF1", ""}}},
        {"no text of the lot's own", {{"MEMO_GEN", "Plantation"}, {"OBJECTIF1", "A"}}, {{"OBJECTIF1", "B"}},
         {{"MEMO_GEN", "Plantation"}, {"MEMO_OBJ", ""}, {"OBJECTIF1", "B"}}},
    };
    onEachEngine([&](const QSqlDatabase& db) {
        RulesFixture f(db);
        // The owner number comes from the case's position in the array, e.g. the third case gets
        // "0063", so each case has an owner with one lotless row.
        const auto owner = [&](const Case& c) { return QString("%1").arg(61 + int(&c - cases), 4, 10, QChar('0')); };
        for (const Case& c : cases) {
            f.exec("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES (:o, 'Sans lot')", {{"o", owner(c)}});
            f.exec("INSERT INTO Mem_prop (NO_ACT, MEMO_GEN, MEMO_OBJ, OBJECTIF1) VALUES (:o, :g, :m, :b)",
                   {{"o", owner(c)}, {"g", c.lotless.value("MEMO_GEN", QVariant(QVariant::String))},
                    {"m", c.lotless.value("MEMO_OBJ", QVariant(QVariant::String))},
                    {"b", c.lotless.value("OBJECTIF1", QVariant(QVariant::String))}});
        }
        Dataset& owners = f.ds("wwInf_prod");
        Dataset& lots = f.ds("wwInf_prop");
        Dataset& remarks = f.ds("mem_prop");
        owners.open();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QVariantMap where{{"o", owner(c)}};
            ASSERT_TRUE(owners.locate("NO_ACT", owner(c)));
            // Lots and remarks are reopened on the current owner; remarks show only rows under
            // "08", so the lotless row is not loaded into the grid.
            lots.reopen("SELECT * FROM Inf_prop WHERE NO_ACT = :o", where);
            remarks.reopen("SELECT * FROM Mem_prop WHERE NO_ACT = :o AND NO_PROP = '08'", where);
            // First pass cancels the lot after typing its remarks; second pass types them again
            // and saves.
            for (const bool save : {false, true}) {
                ASSERT_TRUE(lots.append());
                lots.field("LOT").setValue("14");
                lots.field("NO_PROP").setValue("08");
                ASSERT_TRUE(remarks.append());
                // Only the columns the case lists are set on the new remarks row.
                for (auto it = c.own.begin(); it != c.own.end(); ++it) remarks.field(it.key()).setValue(it.value());
                ASSERT_TRUE(remarks.post());
                if (save) {
                    ASSERT_TRUE(lots.post()) << f.messages->shown.join(" | ").toStdString();
                    break;
                }
                // The Cancel must discard the typed remarks and keep the owner's row lotless, as
                // the two checks after it show.
                lots.cancel();
                EXPECT_EQ(f.count("Mem_prop", "NO_ACT = :o", where), 1) << "the Cancel leaves the owner's remarks";
                EXPECT_EQ(f.count("Mem_prop", "NO_ACT = :o AND COALESCE(TRIM(NO_PROP), '') = ''", where), 1);
            }
            // After the save the owner still has a single row, now under "08", holding the merged
            // values.
            EXPECT_EQ(f.count("Mem_prop", "NO_ACT = :o", where), 1) << "one row";
            EXPECT_EQ(f.value("SELECT NO_PROP || '|' || COALESCE(MEMO_GEN, '') || '|' || COALESCE(MEMO_OBJ, '') || '|' || "
                              "COALESCE(OBJECTIF1, '') FROM Mem_prop WHERE NO_ACT = :o",
                              where)
                          .toString(),
                      "08|" + c.stored.value("MEMO_GEN").toString() + "|" + c.stored.value("MEMO_OBJ").toString() + "|" +
                          c.stored.value("OBJECTIF1").toString());
        }
    });
}

TEST(PrescriptionNumbers, AgencyAndSectorCounters)
{
    // One case per agency counter, lot unit and sector setting, with the expected number and the
    // counters expected afterwards.
    struct Case {
        const char* name;
        bool sectorMode;
        qlonglong nextPresc;
        const char* lotUnit;
        int sectorCounter;     // -1: no sector row applies
        const char* expected;  // nullptr: refused with a message, nothing moved
        qlonglong nextAfter;
        int sectorAfter;
    };
    // The expected numbers show the layout: the unit sits at characters 3–5 ("032") and the
    // counter fills the last six, zero-padded (5 gives "000005"); in sector mode the last six are
    // the first two digits of NEXT_PRESC followed by the sector counter in four digits (230045 and
    // 12 give "230012").
    const Case cases[] = {
        {"six-digit counter", false, 240015, "032", 0, "0103207240015", 240016, 0},
        {"small counter padded", false, 5, "032", 0, "0103207000005", 6, 0},
        {"unit of the cadastral unit", false, 240015, "", 0, "0104107240015", 240016, 0},
        {"counter above 900000 as stored", false, 950001, "032", 0, "0103207950001", 950002, 0},
        {"sector counter after the agency's year", true, 230045, "032", 12, "0103207230012", 230045, 13},
        {"no sector row applies", true, 230045, "032", -1, nullptr, 230045, 0},
        {"seven-digit counter", false, 1000000, "032", 0, nullptr, 1000000, 0},
        {"two-character unit", false, 240015, "32", 0, nullptr, 240015, 0},
    };
    // Each case runs on every engine, with a fresh fixture each time.
    for (const Case& c : cases) onEachEngine([&](const QSqlDatabase& db) {
        SCOPED_TRACE(c.name);
        RulesFixture f(db);
        f.exec("UPDATE agence SET NEXT_PRESC = :n", {{"n", c.nextPresc}});
        // Every lot gets the case's unit; an empty unit leaves the number to take "041" from
        // elsewhere, as the third case expects.
        f.exec("UPDATE Inf_prop SET UNITE_A = :u", {{"u", c.lotUnit}});
        if (c.sectorMode) {
            // Sector mode needs the SECTEUR table, which the fixture does not create.
            ASSERT_TRUE(MainSchema::createSecteur(f.db)) << c.name;
            Global_v::Mode_secteur = true;
            // A row of another sector comes first; the lot's tenure picks among the sector's rows.
            f.exec("INSERT INTO SECTEUR (SECTEUR, TENURE, COMPTEUR) VALUES ('S9', '1', 90)");
            f.exec("INSERT INTO SECTEUR (SECTEUR, TENURE, COMPTEUR) VALUES ('S1', '4', 70)");
            if (c.sectorCounter >= 0)
                f.exec("INSERT INTO SECTEUR (SECTEUR, TENURE, COMPTEUR) VALUES ('S1', '1', :c)", {{"c", c.sectorCounter}});
        }
        // Records each tree node the append asks the context to add.
        std::vector<QStringList> nodes;
        f.context.ajouterNoeud = [&](const QString& label, const QString& kind, const QString& key) {
            nodes.push_back({label, kind, key});
        };
        Global_v::Layer_prescription = "Prescriptions";
        f.openPrescription("");
        Dataset& presc = f.ds("Inf_pres");
        // Refused case: one message, no node added, and the checks after the branch show no
        // counter was moved.
        if (!c.expected) {
            EXPECT_FALSE(presc.append());
            EXPECT_EQ(f.messages->shown.size(), 1);
            EXPECT_TRUE(nodes.empty());
        } else {
            ASSERT_TRUE(presc.append());
            // The expected values show that the row chosen is SECTEUR 'S1' with TENURE '1', not
            // the earlier 'S9' row or the 'S1' row with another tenure.
            EXPECT_EQ(presc.field("NO_PRESC").asString(), c.expected);
            EXPECT_EQ(presc.field("ID_PROP").asString(), "LOT0000001");
            EXPECT_EQ(presc.field("DATE_PRESC").asString(), kToday);
            EXPECT_FALSE(presc.field("IMPRIMEE").asBoolean());
            // Held as the demonstration's prescriptions hold them: unticked, not held back.
            for (const char* flag : {"REJETE", "BIODIVERS", "FRICHE"}) EXPECT_EQ(presc.field(flag).asString(), "N") << flag;
            EXPECT_EQ(Global_v::Cle_courante, c.expected);
            EXPECT_EQ(Global_v::Theme_actif, "Prescriptions");
            // The node uses the number as both its label and its key, with kind "C".
            ASSERT_EQ(nodes.size(), 1u);
            EXPECT_EQ(nodes[0], (QStringList{c.expected, "C", c.expected}));
            // The append also puts the memo dataset into insert under the same number.
            Dataset& memo = f.ds("Pres_memo");
            EXPECT_EQ(memo.state(), Dataset::State::Insert);
            EXPECT_EQ(memo.field("NO_PRESC").asString(), c.expected);
        }
        // Counters move at append time: the agency counter goes up by one in agency mode, and is
        // left alone in sector mode, where the sector row goes up instead (12 to 13).
        EXPECT_EQ(f.value("SELECT NEXT_PRESC FROM agence").toLongLong(), c.nextAfter);
        if (c.sectorMode && c.sectorCounter >= 0)
            EXPECT_EQ(f.value("SELECT COMPTEUR FROM SECTEUR WHERE SECTEUR = 'S1' AND TENURE = '1'").toInt(), c.sectorAfter);
        // The two other sector rows (90 + 70) are untouched.
        if (c.sectorMode)
            EXPECT_EQ(f.value("SELECT SUM(COMPTEUR) FROM SECTEUR WHERE TENURE <> '1' OR SECTEUR <> 'S1'").toInt(), 160);
    });
}

TEST(PrescriptionNumbers, OlderSectorTableWithoutTenureAppliesToEveryTenure)
{
    onEachEngine([&](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.exec("UPDATE agence SET NEXT_PRESC = 230045");
        // A sector table without a TENURE column and without an ID, holding two S1 rows.
        f.exec("CREATE TABLE SECTEUR (SECTEUR VARCHAR(2), COMPTEUR INTEGER)");
        f.exec("INSERT INTO SECTEUR (SECTEUR, COMPTEUR) VALUES ('S9', 90)");
        f.exec("INSERT INTO SECTEUR (SECTEUR, COMPTEUR) VALUES ('S1', 12)");
        f.exec("INSERT INTO SECTEUR (SECTEUR, COMPTEUR) VALUES ('S1', 40)");
        // The start-up structure check keys the table but gives it no tenure to mismatch.
        QString error;
        // ensure adds the ID that the ORDER BY below relies on.
        ASSERT_TRUE(MainSchema::ensure(f.db, &error)) << error.toStdString();
        QSqlQuery columns(f.db);
        ASSERT_TRUE(columns.exec("SELECT * FROM SECTEUR"));
        EXPECT_LT(columns.record().indexOf("TENURE"), 0);
        EXPECT_EQ(f.count("SECTEUR"), 3);
        Global_v::Mode_secteur = true;
        f.openPrescription("");
        Dataset& presc = f.ds("Inf_pres");
        ASSERT_TRUE(presc.append()) << f.messages->shown.join("\n").toStdString();
        // The first S1 row by ID is used (counter 12), with the agency year taken from 230045.
        EXPECT_EQ(presc.field("NO_PRESC").asString(), "0103207230012");
        // Cancelling the prescription does not give the counter back: S1's first row stays at 13,
        // as the list below shows.
        presc.cancel();
        QSqlQuery counters(f.db);
        ASSERT_TRUE(counters.exec("SELECT SECTEUR, COMPTEUR FROM SECTEUR ORDER BY ID"));
        QStringList after;
        while (counters.next()) after << counters.value(0).toString() + ':' + counters.value(1).toString();
        EXPECT_EQ(after, (QStringList{"S9:90", "S1:13", "S1:40"}));
    });
}

TEST(ReportNumbers, HighestNumberPlusOne)
{
    struct Case {
        QStringList existing;
        const char* expected; // nullptr: refused
    };
    // Numbers are one past the highest number used for the prescription, so a gap never causes a
    // repeat; with "9" already used, the append is refused.
    const Case cases[] = {
        {{"1", "2", "3"}, "4"},
        {{"1", "3"}, "4"},  // report 2 deleted: 3 would repeat
        {{}, "1"},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, nullptr},
    };
    const QString presc = "0103207240015";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing.join(","));
        SqliteDb sqlite;
        RulesFixture f(sqlite.db());
        // A second prescription whose report '7' must not count toward this one's numbering.
        f.addPrescription(presc);
        f.addPrescription("0103207240016");
        f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES ('0103207240016', '7')"); // another prescription's
        for (const QString& n : c.existing)
            f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, :n)", {{"p", presc}, {"n", n}});
        // A text row left by a report whose creation was abandoned.
        if (c.expected)
            f.exec("INSERT INTO Rap_mem (NO_PRESC, NO_RAP, DESCRIP) VALUES (:p, :n, 'reste')", {{"p", presc}, {"n", c.expected}});
        std::vector<QStringList> nodes;
        f.context.ajouterNoeud = [&](const QString& label, const QString& kind, const QString& key) {
            nodes.push_back({label, kind, key});
        };
        f.openReport(presc, "");
        Dataset& report = f.ds("Inf_rap");
        // Refused case: the append fails with a single message.
        if (!c.expected) {
            EXPECT_FALSE(report.append());
            EXPECT_EQ(f.messages->shown.size(), 1);
            continue;
        }
        ASSERT_TRUE(report.append());
        EXPECT_EQ(report.field("NO_RAP").asString(), c.expected);
        EXPECT_EQ(report.field("NO_PRESC").asString(), presc);
        EXPECT_EQ(report.field("DATE_EXC").asString(), kToday);
        ASSERT_EQ(nodes.size(), 1u);
        // The report node's label is "No. n (date)", its kind "R", and its key the prescription
        // number, a dash and the report number.
        EXPECT_EQ(nodes[0], (QStringList{QString("No. %1 (%2)").arg(c.expected, kToday), "R", presc + "-" + c.expected}));
        // The text row is made by the save, under the number the report is saved with: before it
        // nothing is written, the text left by the abandoned creation included.
        EXPECT_EQ(f.value("SELECT DESCRIP FROM Rap_mem WHERE NO_PRESC = :p AND NO_RAP = :n", {{"p", presc}, {"n", c.expected}})
                      .toString(),
                  "reste");
        // The post replaces the leftover text row under the new number with a fresh one.
        ASSERT_TRUE(report.post());
        EXPECT_EQ(f.count("Inf_rap", "NO_PRESC = :p", {{"p", presc}}), c.existing.size() + 1);
        // Alone under the number.
        EXPECT_EQ(f.count("Rap_mem", "NO_PRESC = :p AND NO_RAP = :n", {{"p", presc}, {"n", c.expected}}), 1);
        // The fresh text row has both flags at "N" and no description, so the leftover "reste" is
        // gone.
        EXPECT_EQ(f.value("SELECT DEROG_REG || AJUST_PPMV || COALESCE(DESCRIP, '') FROM Rap_mem WHERE NO_PRESC = :p AND NO_RAP = :n",
                          {{"p", presc}, {"n", c.expected}})
                      .toString(),
                  "NN");
    }
}

TEST(WorksCodes, HighestNumericCodePlusOne)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    Dataset& works = f.ds("wwTravaux");
    works.open();
    ASSERT_TRUE(works.append());
    // Only numeric codes count, so the non-numeric ones are skipped.
    EXPECT_EQ(works.field("CODE_INT").asString(), "58"); // 12, 57, A1, B, Z9
    Dataset& texts = f.ds("wwMemotrav");
    // The works entry's append puts its text dataset into insert under the same code.
    EXPECT_EQ(texts.state(), Dataset::State::Insert);
    EXPECT_EQ(texts.field("CODE_INT").asString(), "58");
    // Both datasets are cancelled so the next append starts clean.
    works.cancel();
    texts.cancel();

    // An inactive entry, hidden from the catalogue's list, keeps its code.
    f.exec("INSERT INTO TRAVAUX (CODE_INT, ACTIF) VALUES ('70', 0)");
    // The refresh makes the inactive entry's code count even though the list does not show it; 70
    // gives 71.
    works.refresh();
    ASSERT_TRUE(works.append());
    EXPECT_EQ(works.field("CODE_INT").asString(), "71");
}
