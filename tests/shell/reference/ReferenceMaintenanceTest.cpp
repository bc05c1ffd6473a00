// Recoding, stock import and invoice renumbering over a small main database, on both engines.
#include <QDir>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "DbfFixture.h"
#include "../EngineFixture.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DbConnection.h"
#include "sheets/ValidationDatabase.h"
#include "shell/MainSchema.h"
#include "shell/reference/ReferenceMaintenance.h"
#include "billing/YearClosing.h"
#include "platform/Messages.h"

namespace RM = ReferenceMaintenance;

namespace {

// Fixture shared by every test here: it gives short SQL helpers over db() and a temporary
// directory for the DBF files and agency folders the tests write. The ON_BOTH_ENGINES lines at the
// end run each of its tests once per engine.
class Maintenance : public SchemaEngineTest {
protected:
    // exec runs one statement with named values bound, as in {{"c", code}}. text and count read
    // the first value of a query's result as a string or as a number.
    void exec(const QString& sql, const QVariantMap& values = {}) { execSql(db(), sql, values); }
    QString text(const QString& sql, const QVariantMap& values = {}) { return queryValue(db(), sql, values).toString(); }
    qlonglong count(const QString& sql, const QVariantMap& values = {})
    {
        // A COUNT(*) query returns its row count here. A null result, as MIN over no rows gives,
        // would read as 0.
        return queryValue(db(), sql, values).toLongLong();
    }
    // Makes the database refuse an operation on table for the rows where column holds value
    // ("" for every row), as a locked row or a broken constraint would.
    void refuse(const QString& table, const QString& operation, const QString& column = {}, const QString& value = {})
    {
        // when is the WHEN clause of the SQLite trigger. An empty column leaves it empty, so the
        // trigger refuses every row. Example: refuse("Stock_98", "INSERT", "NO_STOCK", "S002")
        // gives NEW.NO_STOCK = 'S002', so only that row's insert fails.
        const QString when = column.isEmpty() ? QString() : QStringLiteral("NEW.%1 = '%2'").arg(column, value);
        // PostgreSQL puts the condition inside a plpgsql trigger function. With a column, the IF
        // ... THEN / END IF; RETURN NEW pair raises only for matching rows and lets the others
        // through. Without a column, the function raises for every row.
        if (postgres()) {
            // The function and the trigger both have the fixed name refus, so a test can call
            // refuse at most once per database. A second CREATE of the same name would fail, and
            // each test here calls it once.
            exec(QStringLiteral("CREATE FUNCTION refus() RETURNS trigger AS $$ BEGIN %1 RAISE EXCEPTION 'verrou'; "
                                "%2 END $$ LANGUAGE plpgsql")
                     .arg(when.isEmpty() ? QString() : "IF NEW." + column.toLower() + " = '" + value + "' THEN",
                          when.isEmpty() ? QString() : "END IF; RETURN NEW;"));
            exec(QStringLiteral("CREATE TRIGGER refus BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION refus()")
                     .arg(operation, table.toLower()));
        } else {
            // In SQLite, RAISE(ABORT, ...) inside a BEFORE trigger aborts the statement that fired
            // it. The optional WHEN clause limits this to the matching rows.
            exec(QStringLiteral("CREATE TRIGGER refus BEFORE %1 ON %2 %3 BEGIN SELECT RAISE(ABORT, 'verrou'); END")
                     .arg(operation, table, when.isEmpty() ? QString() : "WHEN " + when));
        }
    }
    // Removed with its contents when the fixture is destroyed, so files written by one test never
    // reach another.
    QTemporaryDir dir;
};

TEST_P(Maintenance, RecodingChangesOnlyTheChosenColumnOfMatchingLots)
{
    // The new codes must be in these lists (Municipa for choice 0, U_cadast for choice 1), or
    // recode refuses them, as the next test shows.
    exec("INSERT INTO Municipa (CODE_MUNIC) VALUES ('17001'), ('17002'), ('17099')");
    exec("INSERT INTO U_cadast (CODE_CADAS) VALUES ('C2'), ('C9')");
    // L1 carries 17001 in all three columns, so the test can check that only the chosen column
    // changes. L4's '17001 ' has a trailing blank.
    exec("INSERT INTO Inf_prop (ID_PROP, MUNICIP, UNITE_C, REG_ECOL) VALUES "
         "('L1', '17001', '17001', '17001'), ('L2', '17001', 'C2', 'R2'), ('L3', '17002', 'C3', 'R3'), "
         "('L4', '17001 ', 'C4', 'R4')");
    // Choice 0 targets MUNICIP. L1 and L2 match exactly, L3 carries 17002 and L4 carries '17001 ',
    // so 2 lots change and the message says "2 lots".
    const RM::Outcome done = RM::recode(db(), 0, "17001", "17099");
    EXPECT_TRUE(done.done);
    EXPECT_EQ(done.message, "Mise à jour terminée!!\n2 lots : code de municipalité « 17001 » remplacé par « 17099 ».");
    // The trailing blank makes another code on both engines; other columns keep 17001.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Inf_prop WHERE MUNICIP = '17099'"), 2);
    EXPECT_EQ(text("SELECT UNITE_C FROM Inf_prop WHERE ID_PROP = 'L1'"), "17001");
    EXPECT_EQ(text("SELECT REG_ECOL FROM Inf_prop WHERE ID_PROP = 'L1'"), "17001");
    EXPECT_EQ(text("SELECT MUNICIP FROM Inf_prop WHERE ID_PROP = 'L3'"), "17002");

    // Choice 1 targets UNITE_C. Only L2 carries C2, so the message uses the singular "1 lot", and
    // L2's REG_ECOL keeps R2.
    const RM::Outcome unit = RM::recode(db(), 1, "C2", "C9");
    EXPECT_TRUE(unit.done);
    EXPECT_EQ(unit.message, "Mise à jour terminée!!\n1 lot : code d'unité de cadastre « C2 » remplacé par « C9 ».");
    EXPECT_EQ(text("SELECT UNITE_C FROM Inf_prop WHERE ID_PROP = 'L2'"), "C9");
    EXPECT_EQ(text("SELECT REG_ECOL FROM Inf_prop WHERE ID_PROP = 'L2'"), "R2");
}

TEST_P(Maintenance, RecodingRefusesWhatTheLotsReadersCouldNotUse)
{
    exec("INSERT INTO Municipa (CODE_MUNIC) VALUES ('17005'), ('17006')");
    exec("INSERT INTO U_cadast (CODE_CADAS) VALUES ('C1'), ('C2')");
    exec("INSERT INTO Inf_prop (ID_PROP, MUNICIP, UNITE_C, REG_ECOL) VALUES "
         "('L1', '17005', 'C1', '4e-T'), ('L2', '17005', 'C1', '4e-T'), ('L3', '17006', 'C2', '3a-M')");
    // Joins all three code columns of L1 and L3 into one text, so a change to any of them shows up
    // as a difference from before.
    const auto lots = [&] {
        return text("SELECT MUNICIP || '/' || UNITE_C || '/' || REG_ECOL FROM Inf_prop WHERE ID_PROP = 'L1'") + " " +
               text("SELECT MUNICIP || '/' || UNITE_C || '/' || REG_ECOL FROM Inf_prop WHERE ID_PROP = 'L3'");
    };
    const QString before = lots();
    struct Case {
        int choice;
        QString oldCode, newCode, message;
    };
    // The length limits are 5 characters for a municipality and 4 for a cadastre unit or a
    // sub-region, and a leading blank is refused as well. A well-formed code missing from its list
    // is refused, and so is an old code that no lot carries. No agency rows exist in this fixture,
    // yet 4e-TT still gets the length message.
    const Case cases[] = {
        {0, "17005", "1700512345",
         "Le code de municipalité « 1700512345 » n'est pas valide : il a au plus 5 caractères, sans blanc au début ni "
         "à la fin. Aucun lot n'a été modifié."},
        {0, "17005", " 1700",
         "Le code de municipalité «  1700 » n'est pas valide : il a au plus 5 caractères, sans blanc au début ni à la "
         "fin. Aucun lot n'a été modifié."},
        {0, "17005", "12345",
         "Le code de municipalité « 12345 » n'existe pas dans sa liste : les lots qui le porteraient sortiraient des "
         "listes. Aucun lot n'a été modifié."},
        {0, "99999", "17006", "Aucun lot ne porte le code de municipalité « 99999 » : rien n'a été modifié."},
        {1, "C1", "C1234",
         "Le code d'unité de cadastre « C1234 » n'est pas valide : il a au plus 4 caractères, sans blanc au début ni "
         "à la fin. Aucun lot n'a été modifié."},
        {1, "C1", "C8",
         "Le code d'unité de cadastre « C8 » n'existe pas dans sa liste : les lots qui le porteraient sortiraient des "
         "listes. Aucun lot n'a été modifié."},
        {2, "4e-T", "4e-TT",
         "Le code de sous-région écologique « 4e-TT » n'est pas valide : il a au plus 4 caractères, sans blanc au "
         "début ni à la fin. Aucun lot n'a été modifié."},
    };
    // Every refusal must leave L1 and L3 exactly as they were captured before the loop.
    for (const Case& c : cases) {
        // Labels a failing expectation with the case's codes, so the failing case can be told
        // apart in the loop.
        SCOPED_TRACE(c.oldCode + " -> " + c.newCode);
        const RM::Outcome refused = RM::recode(db(), c.choice, c.oldCode, c.newCode);
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.message, c.message);
        EXPECT_EQ(lots(), before);
    }
}

TEST_P(Maintenance, RecodingRefusesMissingInputAndTreatsCodesAsValues)
{
    // Only 99999 is in Municipa, so it passes the list check as a new municipality code.
    exec("INSERT INTO Municipa (CODE_MUNIC) VALUES ('99999')");
    // L2's municipality is 'x', the text the quoted old code below starts with.
    exec("INSERT INTO Inf_prop (ID_PROP, MUNICIP, REG_ECOL) VALUES ('L1', '17001', 'R1'), ('L2', 'x', 'R2')");
    struct Case {
        int choice;
        QString oldCode, newCode;
    };
    // An empty old code, an empty new code, and a choice below 0 or above 2 all give the same
    // missing-input message. So the valid choices are 0 to 2.
    for (const Case& c : {Case{0, "", "17099"}, Case{0, "17001", ""}, Case{-1, "17001", "17099"}, Case{3, "17001", "1"}}) {
        const RM::Outcome refused = RM::recode(db(), c.choice, c.oldCode, c.newCode);
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.message, "Vous devez saisir un ancien et un nouveau code!!");
    }
    // The whole quoted text is compared as one value. No lot carries it, so the quote and the OR
    // do not widen the match to L2 or to every lot.
    const RM::Outcome none = RM::recode(db(), 0, "x' OR '1'='1", "99999");
    EXPECT_FALSE(none.done);
    EXPECT_EQ(none.message, "Aucun lot ne porte le code de municipalité « x' OR '1'='1 » : rien n'a été modifié.");
    // The new code ');- (four characters) is refused for sub-regions. This line checks only done;
    // the lines below show that no lot changed.
    EXPECT_FALSE(RM::recode(db(), 2, "R1", "');-").done);
    // After both calls, no lot took 99999, L1 keeps R1 and L2 keeps x.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Inf_prop WHERE MUNICIP = '99999'"), 0);
    EXPECT_EQ(text("SELECT REG_ECOL FROM Inf_prop WHERE ID_PROP = 'L1'"), "R1");
    EXPECT_EQ(text("SELECT MUNICIP FROM Inf_prop WHERE ID_PROP = 'L2'"), "x");
}

// A lot's sub-region is read by the provincial validation and the transfers in the Reg_Eco table of
// its agency's validation database: the new code must be in that of every agency whose lots carry
// the old one. Agency 01 (municipality 17005) knows 4e-T and 3a-M, agency 02 (17006) 4e-T, 3a-M and
// 2b-S; agency 03's folder has no validation database; municipality 17009 has no agency row.
class EcoRegions : public Maintenance {
protected:
    void SetUp() override
    {
        Maintenance::SetUp();
        // The base SetUp may skip this engine or fail fatally. Going on would write rows into a
        // database the test will not use.
        if (IsSkipped() || HasFatalFailure()) return;
        agency("01", {"4e-T", "3a-M"});
        agency("02", {"4e-T", "3a-M", "2b-S"});
        // Agency 03 gets its row and its folder, but no validation database, since its list is
        // empty.
        agency("03", {});
        // Each municipality names its agency through the code at the start of AGENCE. 17009 points
        // to 09, which has no agence row.
        exec("INSERT INTO Municipa (CODE_MUNIC, AGENCE) VALUES ('17005', '01 Agence'), ('17006', '02 Agence'), "
             "('17008', '03 Agence'), ('17009', '09 Agence')");
        // L4 is on the agency-less 17009 and L5 on agency 03, which has no database. L6 carries
        // 2b-S, which only agency 02 knows.
        exec("INSERT INTO Inf_prop (ID_PROP, MUNICIP, TENURE, REG_ECOL) VALUES ('L1', '17005', '2A1', '4e-T'), "
             "('L2', '17005', '2A1', '4e-T'), ('L3', '17006', '2B1', '4e-T'), ('L4', '17009', '2A1', '9z-Z'), "
             "('L5', '17008', '2A1', '8x-X'), ('L6', '17006', '2B1', '2b-S')");
    }
    // The agency's row (programme AR) and its provincial folder; a validation database holding the
    // sub-regions when there are some.
    void agency(const QString& code, const QStringList& regions)
    {
        // The folder is stored in CHEMIN_MRN, so recode can find the agency's validation database
        // under it.
        const QString folder = dir.filePath("SIGGA/Agence" + code);
        // The valid subfolder is made even without a database, so agency 03's failure comes from
        // the missing file, not from a missing folder.
        ASSERT_TRUE(QDir().mkpath(folder + "/valid"));
        exec("INSERT INTO agence (CODE, PROGRAMME, CONS_FOR, CHEMIN_MRN) VALUES (:c, 'AR', '07', :f)",
             {{"c", code}, {"f", folder}});
        if (regions.isEmpty()) return;
        {
            // Opens the validation file through the SQLite driver under the connection name
            // "regions", even though the file is named .mdb. The block ends the valid handle
            // before closeConnection("regions"), so no copy of the connection is still alive when
            // it is closed.
            const QSqlDatabase valid = DbConnection::openSqlite("regions", folder + "/valid/Sigga_valid.mdb", true);
            QString error;
            ASSERT_TRUE(ValidationDatabase::createTables(valid, &error)) << error.toStdString();
            for (const QString& region : regions)
                execSql(valid, "INSERT INTO Reg_Eco (Sous_regio, No_seq) VALUES (:r, 1)", {{"r", region}});
        }
        DbConnection::closeConnection("regions");
    }
    // Every lot's sub-region, "L1=4e-T L2=…" in key order.
    QString lots()
    {
        // Uses EXPECT rather than ASSERT because this helper returns a value, and gtest's ASSERT
        // macros need a void function.
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec("SELECT ID_PROP, REG_ECOL FROM Inf_prop ORDER BY ID_PROP"));
        QStringList out;
        while (q.next()) out << q.value(0).toString() + "=" + q.value(1).toString();
        return out.join(' ');
    }
};

TEST_P(EcoRegions, RecodingTakesOnlyASubRegionEveryAgencyOfTheLotsKnows)
{
    // The starting sub-regions set in SetUp. Every refused case below must leave exactly this.
    const QString before = "L1=4e-T L2=4e-T L3=4e-T L4=9z-Z L5=8x-X L6=2b-S";
    ASSERT_EQ(lots(), before);
    struct Case {
        QString oldCode, newCode, message;
    };
    // recode checks the new code in each agency whose lots carry the old one and reports the first
    // agency that lacks it. 4e-T is carried on agencies 01 and 02, so ZZZZ and 2b-S both fail on
    // 01. For 9z-Z the message names L4's municipality 17009 and tenure 2A1. The last two cases
    // show that a code matching the current one, in any letter case, is refused as a no-op.
    const Case cases[] = {
        {"4e-T", "ZZZZ",
         "Le code de sous-région écologique « ZZZZ » n'existe pas dans la table des sous-régions (Reg_Eco) de "
         "l'agence 01 : la validation provinciale refuserait les lots qui le porteraient. Aucun lot n'a été modifié."},
        // Known by agency 02 only: agency 01's lots would carry a code its province does not know.
        {"4e-T", "2b-S",
         "Le code de sous-région écologique « 2b-S » n'existe pas dans la table des sous-régions (Reg_Eco) de "
         "l'agence 01 : la validation provinciale refuserait les lots qui le porteraient. Aucun lot n'a été modifié."},
        {"9z-Z", "4e-T",
         "Le code de sous-région écologique « 4e-T » ne peut pas être vérifié : les lots de la municipalité « 17009 » "
         "(tenure « 2A1 ») n'ont pas d'agence dont les fichiers du SIGGA donnent les sous-régions. Aucun lot n'a été "
         "modifié."},
        {"4e-T", "4e-TT",
         "Le code de sous-région écologique « 4e-TT » n'est pas valide : il a au plus 4 caractères, sans blanc au "
         "début ni à la fin. Aucun lot n'a été modifié."},
        {"7q-Q", "4e-T", "Aucun lot ne porte le code de sous-région écologique « 7q-Q » : rien n'a été modifié."},
        // The code the lots carry already, typed in other letters or as it is: nothing to replace.
        {"4e-T", "4E-t",
         "Le code de sous-région écologique « 4E-t » s'écrit « 4e-T » dans sa table, comme les lots le portent déjà : "
         "rien n'a été modifié."},
        {"4e-T", "4e-T",
         "L'ancien et le nouveau code de sous-région écologique sont le même code « 4e-T » : rien n'a été modifié."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldCode + " -> " + c.newCode);
        const RM::Outcome refused = RM::recode(db(), 2, c.oldCode, c.newCode);
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.message, c.message);
        EXPECT_EQ(lots(), before);
    }
    // Agency 03's folder holds no validation database: said, nothing changed.
    const RM::Outcome unreadable = RM::recode(db(), 2, "8x-X", "4e-T");
    EXPECT_FALSE(unreadable.done);
    EXPECT_TRUE(unreadable.message.startsWith("Le code de sous-région écologique « 4e-T » ne peut pas être vérifié dans "
                                              "la base de validation de l'agence 03 : "))
        << unreadable.message;
    EXPECT_TRUE(unreadable.message.endsWith("\nAucun lot n'a été modifié.")) << unreadable.message;
    EXPECT_EQ(lots(), before);

    // Known by both agencies, typed in other letters: stored as their table writes it.
    const RM::Outcome done = RM::recode(db(), 2, "4e-T", "3A-M");
    EXPECT_TRUE(done.done);
    EXPECT_EQ(done.message, "Mise à jour terminée!!\n3 lots : code de sous-région écologique « 4e-T » remplacé par "
                            "« 3a-M ».");
    EXPECT_EQ(lots(), "L1=3a-M L2=3a-M L3=3a-M L4=9z-Z L5=8x-X L6=2b-S");
}

// --- stock codes ---

static const QVector<DbfFixture::Column> kStockColumns{
    {"NO_STOCK", 'C', 8}, {"ESSENCE", 'C', 4}, {"TYPE", 'C', 3}, {"CC", 'N', 3}, {"PROV", 'C', 4}, {"PEPIN", 'C', 12}};

TEST_P(Maintenance, StockImportReplacesTheTableWithTheFileAsText)
{
    // An old row that the import must remove, since it replaces the table rather than adding to
    // it.
    exec("INSERT INTO Stock_98 (NO_STOCK, ESSENCE) VALUES ('OLD1', 'EPB')");
    // S002 leaves the numeric CC empty, and S003's PEPIN has an apostrophe. Both must come through
    // as values.
    const QString path = DbfFixture::write(dir.filePath("Stock2024.dbf"), kStockColumns,
                                           {{{"S001", "EPN", "RC", "45", "QC", "Berthier"}},
                                            {{"S002", "PIG", "RN", "", "QC", "Saint-Modeste"}},
                                            {{"S003", "EPB", "RS", "110", "ON", "L'Assomption"}}});
    // A successful import returns done with an empty message.
    const RM::Outcome done = RM::importStock(db(), path);
    ASSERT_TRUE(done.done) << done.message;
    EXPECT_TRUE(done.message.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_98"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_98 WHERE NO_STOCK = 'OLD1'"), 0);
    // The numeric CC of 45 reads back as the text "45".
    EXPECT_EQ(text("SELECT CC FROM Stock_98 WHERE NO_STOCK = 'S001'"), "45");
    EXPECT_EQ(text("SELECT PEPIN FROM Stock_98 WHERE NO_STOCK = 'S003'"), "L'Assomption");
    // An empty numeric field is stored as null, not as 0 or as an empty string.
    EXPECT_TRUE(queryValue(db(), "SELECT CC FROM Stock_98 WHERE NO_STOCK = 'S002'").isNull());

    // An empty file empties the table.
    ASSERT_TRUE(RM::importStock(db(), DbfFixture::write(dir.filePath("STOCK_VIDE.DBF"), kStockColumns, {})).done);
    // Importing a file that has the columns but no rows leaves Stock_98 with no rows at all.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_98"), 0);
}

TEST_P(Maintenance, StockImportIsAllOrNothing)
{
    // The two old rows must survive every failed import below.
    exec("INSERT INTO Stock_98 (NO_STOCK, ESSENCE) VALUES ('OLD1', 'EPB'), ('OLD2', 'SAB')");
    // Dropping the last column leaves a file without PEPIN.
    QVector<DbfFixture::Column> withoutPepin = kStockColumns;
    withoutPepin.removeLast();
    const RM::Outcome lacking =
        RM::importStock(db(), DbfFixture::write(dir.filePath("Stock_a.dbf"), withoutPepin, {{{"S1", "EPN"}}}));
    EXPECT_FALSE(lacking.done);
    // The message names the file by its name only, not by the full path in dir, and names the
    // missing column.
    EXPECT_EQ(lacking.message, "Le fichier Stock_a.dbf n'a pas la colonne PEPIN : les codes de stock n'ont pas été importés.");

    // The file does not exist. The rest of the message depends on the read error, so only its
    // start is checked.
    const RM::Outcome unreadable = RM::importStock(db(), dir.filePath("Stock_absent.dbf"));
    EXPECT_FALSE(unreadable.done);
    EXPECT_TRUE(unreadable.message.startsWith("Les codes de stock n'ont pas été importés.")) << unreadable.message;

    // Only the insert of S002 is refused, so the import fails after S001 is already in.
    refuse("Stock_98", "INSERT", "NO_STOCK", "S002");
    const RM::Outcome midway = RM::importStock(
        db(), DbfFixture::write(dir.filePath("Stock_b.dbf"), kStockColumns,
                                {{{"S001", "EPN"}}, {{"S002", "EPN"}}, {{"S003", "EPN"}}}));
    EXPECT_FALSE(midway.done);
    EXPECT_TRUE(midway.message.startsWith("L'importation des codes de stock a échoué à la ligne 2 du fichier Stock_b.dbf"))
        << midway.message;
    // The two old rows are back and S001 is gone. So the deletion of the old rows and the insert
    // of S001 were both undone along with the failed insert.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_98"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_98 WHERE NO_STOCK IN ('OLD1', 'OLD2')"), 2);
}

// --- invoice numbers ---

class Renumbering : public Maintenance {
protected:
    void SetUp() override
    {
        Maintenance::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Invoice 2024070100 has two lines and 2024070200 has one. The tests rename the first to
        // 2024070300.
        exec("INSERT INTO Facture (NUMERO) VALUES ('2024070100'), ('2024070200')");
        exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_FACT) VALUES ('P1', '1', '2024070100'), ('P1', '2', '2024070100'), "
             "('P2', '1', '2024070200')");
    }
    // Invoices and lines as "number:lines" texts, to compare a whole state at once.
    QString state()
    {
        // Reads as "invoices/lines" under 2024070100, then under 2024070300. It starts as "1/2
        // 0/0" and becomes "0/0 1/2" after a full rename.
        return QString::number(count("SELECT COUNT(*) FROM Facture WHERE NUMERO = '2024070100'")) + "/" +
               QString::number(count("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = '2024070100'")) + " " +
               QString::number(count("SELECT COUNT(*) FROM Facture WHERE NUMERO = '2024070300'")) + "/" +
               QString::number(count("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = '2024070300'"));
    }
};

TEST_P(Renumbering, RenamesTheInvoiceAndItsLines)
{
    // The first and last years a date may hold are years of invoices too.
    for (const char* number : {"1900070300", "2100070300"}) {
        // Years 1900 and 2100 are the two ends of the accepted range. Each is renamed and then
        // renamed back, so the state is unchanged before the main rename.
        ASSERT_TRUE(RM::renumberInvoice(db(), "2024070200", number).done) << number;
        ASSERT_TRUE(RM::renumberInvoice(db(), number, "2024070200").done) << number;
    }
    const RM::Outcome done = RM::renumberInvoice(db(), "2024070100", "2024070300");
    EXPECT_TRUE(done.done);
    // The line count in the message is the number of Banque_f lines that moved, here 2.
    EXPECT_EQ(done.message, "Modification réussie\nLa facture 2024070100 devient 2024070300 avec ses 2 lignes.");
    EXPECT_EQ(state(), "0/0 1/2");
    // The line of the other invoice keeps its number.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = '2024070200'"), 1);
}

TEST_P(Renumbering, RefusalsLeaveEverythingAsItWas)
{
    struct Case {
        QString oldNumber, newNumber, message;
    };
    // Numbers already taken, including the invoice's own number, give the same message, which ends
    // with a blank. A new number must have exactly 10 characters, and F-24070300 gets that message
    // despite having ten. A year outside 1900 to 2100, or non-digits in the last four characters,
    // get their own messages. An unknown old number is reported after the unchanged notice.
    const Case cases[] = {
        {"2024070100", "2024070200", "Impossible !!! No. de facture existant "},
        {"2024070100", "2024070100", "Impossible !!! No. de facture existant "},
        {"", "2024070300", "Vous devez choisir la facture à renuméroter."},
        {"2024070100", "", "Vous devez saisir le nouveau numéro de facture."},
        {"2024070100", "  ", "Vous devez saisir le nouveau numéro de facture."},
        // The invoicing's form: the year closing archives by the first four characters.
        {"2024070100", "123", "Le numéro « 123 » doit avoir 10 caractères (année, conseiller, compteur) : le numéro "
                         "de facture n'a pas été modifié."},
        {"2024070100", "20240703000", "Le numéro « 20240703000 » doit avoir 10 caractères (année, conseiller, "
                                 "compteur) : le numéro de facture n'a pas été modifié."},
        {"2024070100", "F-24070300", "Le numéro « F-24070300 » doit avoir 10 caractères (année, conseiller, "
                                "compteur) : le numéro de facture n'a pas été modifié."},
        // Its year is one a typed date may hold.
        {"2024070100", "0000ABCDEF", "Le numéro « 0000ABCDEF » doit commencer par une année de 1900 à 2100, celle de "
                                "la facture : le numéro de facture n'a pas été modifié."},
        {"2024070100", "1899070300", "Le numéro « 1899070300 » doit commencer par une année de 1900 à 2100, celle de "
                                "la facture : le numéro de facture n'a pas été modifié."},
        {"2024070100", "2101070300", "Le numéro « 2101070300 » doit commencer par une année de 1900 à 2100, celle de "
                                "la facture : le numéro de facture n'a pas été modifié."},
        // Its counter part is digits, as the counter gives them.
        {"2024070100", "2023ABCDEF", "Le numéro « 2023ABCDEF » doit finir par les quatre chiffres du compteur (année, "
                                "conseiller, compteur) : le numéro de facture n'a pas été modifié."},
        {"2024070100", "20240703O1", "Le numéro « 20240703O1 » doit finir par les quatre chiffres du compteur (année, "
                                "conseiller, compteur) : le numéro de facture n'a pas été modifié."},
        {"2024070999", "2024070300", "Le numéro de facture n'a pas été modifié.\nLa facture 2024070999 est introuvable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldNumber + " -> " + c.newNumber);
        const RM::Outcome refused = RM::renumberInvoice(db(), c.oldNumber, c.newNumber);
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.message, c.message);
        // Whatever the reason for a refusal, the invoice keeps its number and both of its lines.
        EXPECT_EQ(state(), "1/2 0/0");
    }
}

TEST_P(Renumbering, AFailingSecondUpdateUndoesTheFirst)
{
    // Every update of Facture fails. Per the test name, the Banque_f update runs first, so only
    // undoing it keeps the lines' count.
    refuse("Facture", "UPDATE");
    const RM::Outcome failed = RM::renumberInvoice(db(), "2024070100", "2024070300");
    EXPECT_FALSE(failed.done);
    EXPECT_TRUE(failed.message.startsWith("Le numéro de facture n'a pas été modifié.")) << failed.message;
    // "1/2 0/0" shows that the lines' update did not stay behind after the invoice's update
    // failed.
    EXPECT_EQ(state(), "1/2 0/0");
}

// An invoice whose lines a year closing archived: they follow it out of the history table too,
// counted in the message; lines of another invoice stay where they are.
TEST_P(Renumbering, CarriesTheLinesTheYearClosingArchived)
{
    // 2022070002 has four lines and 2022070003 has one. All five are in state PF, so the 2022
    // closing archives them.
    exec("INSERT INTO Facture (NUMERO) VALUES ('2022070002'), ('2022070003')");
    exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, ETAT, NO_FACT) VALUES ('P3', '1', 'PF', '2022070002'), "
         "('P3', '2', 'PF', '2022070002'), ('P4', '1', 'PF', '2022070002'), ('P4', '2', 'PF', '2022070002'), "
         "('P5', '1', 'PF', '2022070003')");
    Messages::Recorder quiet;
    // Closes year 2022, moving these lines to Banque_h. The assertion checks that all four lines
    // of 2022070002 reached it.
    ASSERT_TRUE(YearClosing::close(db(), "2022", QDate(2023, 1, 10)).done);
    ASSERT_EQ(count("SELECT COUNT(*) FROM Banque_h WHERE NO_FACT = '2022070002'"), 4);
    // One line of it back among the current ones (as it is when brought back from the history).
    exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, ETAT, NO_FACT) VALUES ('P6', '1', 'PF', '2022070002')");
    // Reads as "invoices/current lines/archived lines" for one number.
    const auto where = [&](const QString& number) {
        return QString::number(count("SELECT COUNT(*) FROM Facture WHERE NUMERO = :n", {{"n", number}})) + "/" +
               QString::number(count("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = :n", {{"n", number}})) + "/" +
               QString::number(count("SELECT COUNT(*) FROM Banque_h WHERE NO_FACT = :n", {{"n", number}}));
    };

    // A number that archived lines of no invoice carry would take them in: refused, nothing moved.
    exec("INSERT INTO Banque_h (NO_PRESC, NO_RAP, ETAT, NO_FACT) VALUES ('P7', '1', '21', '2022070555')");
    // 2022070555 is carried by the archived line P7, which has no invoice. Renaming to it would
    // join P7 to 2022070002, so it is refused.
    const RM::Outcome taken = RM::renumberInvoice(db(), "2022070002", "2022070555");
    EXPECT_FALSE(taken.done);
    EXPECT_EQ(taken.message, "Impossible : 1 ligne(s) de travaux archivée(s) (table Banque_h) portent déjà le numéro "
                             "2022070555, qu'aucune facture n'a ; elles deviendraient des lignes de la facture "
                             "2022070002. Le numéro de facture n'a pas été modifié.");
    // The source invoice keeps its current line P6 and its four archived lines. The target keeps
    // only P7.
    EXPECT_EQ(where("2022070002"), "1/1/4");
    EXPECT_EQ(where("2022070555"), "0/0/1");

    const RM::Outcome done = RM::renumberInvoice(db(), "2022070002", "2022070777");
    EXPECT_TRUE(done.done);
    // 5 lines means the current P6 plus the 4 archived ones.
    EXPECT_EQ(done.message, "Modification réussie\nLa facture 2022070002 devient 2022070777 avec ses 5 lignes, dont 4 "
                            "archivées.");
    EXPECT_EQ(where("2022070002"), "0/0/0");
    EXPECT_EQ(where("2022070777"), "1/1/4");
    // The other invoice stays put, with no current line and one archived line.
    EXPECT_EQ(where("2022070003"), "1/0/1");
    // MIN and MAX of ETAT are both 22, so every archived line of the renamed invoice carries 22
    // after the move.
    EXPECT_EQ(text("SELECT MIN(ETAT) || MAX(ETAT) FROM Banque_h WHERE NO_FACT = '2022070777'"), "2222");

    // The history refusing its update: the current lines and the invoice stay under their number.
    refuse("Banque_h", "UPDATE");
    const RM::Outcome failed = RM::renumberInvoice(db(), "2022070777", "2022070888");
    EXPECT_FALSE(failed.done);
    EXPECT_TRUE(failed.message.startsWith("Le numéro de facture n'a pas été modifié.")) << failed.message;
    // The invoice, its current line and its archived lines all keep 2022070777.
    EXPECT_EQ(where("2022070777"), "1/1/4");
    EXPECT_EQ(where("2022070888"), "0/0/0");
}

// Instantiates each fixture's tests once per engine. The PostgreSQL branch of refuse serves one
// run and the SQLite branch the other.
ON_BOTH_ENGINES(Maintenance);
ON_BOTH_ENGINES(EcoRegions);
ON_BOTH_ENGINES(Renumbering);

} // namespace
