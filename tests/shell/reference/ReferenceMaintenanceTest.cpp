// Recoding, stock import and invoice renumbering over a small main database, on both engines.
#include <QDir>
#include <gtest/gtest.h>

#include "DbfFixture.h"
#include "../EngineFixture.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "shell/MainSchema.h"
#include "shell/reference/ReferenceMaintenance.h"

namespace RM = ReferenceMaintenance;

namespace {

class Maintenance : public SchemaEngineTest {
protected:
    void exec(const QString& sql, const QVariantMap& values = {}) { execSql(db(), sql, values); }
    QString text(const QString& sql, const QVariantMap& values = {}) { return queryValue(db(), sql, values).toString(); }
    qlonglong count(const QString& sql, const QVariantMap& values = {})
    {
        return queryValue(db(), sql, values).toLongLong();
    }
    // Makes the database refuse an operation on table for the rows where column holds value
    // ("" for every row), as a locked row or a broken constraint would.
    void refuse(const QString& table, const QString& operation, const QString& column = {}, const QString& value = {})
    {
        const QString when = column.isEmpty() ? QString() : QStringLiteral("NEW.%1 = '%2'").arg(column, value);
        if (postgres()) {
            exec(QStringLiteral("CREATE FUNCTION refus() RETURNS trigger AS $$ BEGIN %1 RAISE EXCEPTION 'verrou'; "
                                "%2 END $$ LANGUAGE plpgsql")
                     .arg(when.isEmpty() ? QString() : "IF NEW." + column.toLower() + " = '" + value + "' THEN",
                          when.isEmpty() ? QString() : "END IF; RETURN NEW;"));
            exec(QStringLiteral("CREATE TRIGGER refus BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION refus()")
                     .arg(operation, table.toLower()));
        } else {
            exec(QStringLiteral("CREATE TRIGGER refus BEFORE %1 ON %2 %3 BEGIN SELECT RAISE(ABORT, 'verrou'); END")
                     .arg(operation, table, when.isEmpty() ? QString() : "WHEN " + when));
        }
    }
    QTemporaryDir dir;
};

TEST_P(Maintenance, RecodingChangesOnlyTheChosenColumnOfMatchingLots)
{
    exec("INSERT INTO Inf_prop (ID_PROP, MUNICIP, UNITE_C, REG_ECOL) VALUES "
         "('L1', '17001', '17001', '17001'), ('L2', '17001', 'C2', 'R2'), ('L3', '17002', 'C3', 'R3'), "
         "('L4', '17001 ', 'C4', 'R4')");
    const RM::Outcome done = RM::recode(db(), 0, "17001", "17099");
    EXPECT_TRUE(done.done);
    EXPECT_EQ(done.message, "Mise à jour terminée!!");
    // The trailing blank makes another code on both engines; other columns keep 17001.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Inf_prop WHERE MUNICIP = '17099'"), 2);
    EXPECT_EQ(text("SELECT UNITE_C FROM Inf_prop WHERE ID_PROP = 'L1'"), "17001");
    EXPECT_EQ(text("SELECT REG_ECOL FROM Inf_prop WHERE ID_PROP = 'L1'"), "17001");
    EXPECT_EQ(text("SELECT MUNICIP FROM Inf_prop WHERE ID_PROP = 'L3'"), "17002");

    EXPECT_TRUE(RM::recode(db(), 1, "C2", "C9").done);
    EXPECT_EQ(text("SELECT UNITE_C FROM Inf_prop WHERE ID_PROP = 'L2'"), "C9");
    EXPECT_TRUE(RM::recode(db(), 2, "R3", "R9").done);
    EXPECT_EQ(text("SELECT REG_ECOL FROM Inf_prop WHERE ID_PROP = 'L3'"), "R9");
}

TEST_P(Maintenance, RecodingRefusesMissingInputAndTreatsCodesAsValues)
{
    exec("INSERT INTO Inf_prop (ID_PROP, MUNICIP) VALUES ('L1', '17001'), ('L2', 'x')");
    struct Case {
        int choice;
        QString oldCode, newCode;
    };
    for (const Case& c : {Case{0, "", "17099"}, Case{0, "17001", ""}, Case{-1, "17001", "17099"}, Case{3, "17001", "1"}}) {
        const RM::Outcome refused = RM::recode(db(), c.choice, c.oldCode, c.newCode);
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.message, "Vous devez saisir un ancien et un nouveau code!!");
    }
    EXPECT_TRUE(RM::recode(db(), 0, "x' OR '1'='1", "99999").done);
    EXPECT_TRUE(RM::recode(db(), 0, "17001", "1'); DELETE FROM Inf_prop; --").done);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Inf_prop WHERE MUNICIP = '99999'"), 0);
    EXPECT_EQ(text("SELECT MUNICIP FROM Inf_prop WHERE ID_PROP = 'L1'"), "1'); DELETE FROM Inf_prop; --");
    EXPECT_EQ(text("SELECT MUNICIP FROM Inf_prop WHERE ID_PROP = 'L2'"), "x");
}

// --- stock codes ---

static const QVector<DbfFixture::Column> kStockColumns{
    {"NO_STOCK", 'C', 8}, {"ESSENCE", 'C', 4}, {"TYPE", 'C', 3}, {"CC", 'N', 3}, {"PROV", 'C', 4}, {"PEPIN", 'C', 12}};

TEST_P(Maintenance, StockImportReplacesTheTableWithTheFileAsText)
{
    exec("INSERT INTO Stock_98 (NO_STOCK, ESSENCE) VALUES ('OLD1', 'EPB')");
    const QString path = DbfFixture::write(dir.filePath("Stock2024.dbf"), kStockColumns,
                                           {{{"S001", "EPN", "RC", "45", "QC", "Berthier"}},
                                            {{"S002", "PIG", "RN", "", "QC", "Saint-Modeste"}},
                                            {{"S003", "EPB", "RS", "110", "ON", "L'Assomption"}}});
    const RM::Outcome done = RM::importStock(db(), path);
    ASSERT_TRUE(done.done) << done.message;
    EXPECT_TRUE(done.message.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_98"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_98 WHERE NO_STOCK = 'OLD1'"), 0);
    EXPECT_EQ(text("SELECT CC FROM Stock_98 WHERE NO_STOCK = 'S001'"), "45");
    EXPECT_EQ(text("SELECT PEPIN FROM Stock_98 WHERE NO_STOCK = 'S003'"), "L'Assomption");
    EXPECT_TRUE(queryValue(db(), "SELECT CC FROM Stock_98 WHERE NO_STOCK = 'S002'").isNull());

    // An empty file empties the table.
    ASSERT_TRUE(RM::importStock(db(), DbfFixture::write(dir.filePath("STOCK_VIDE.DBF"), kStockColumns, {})).done);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_98"), 0);
}

TEST_P(Maintenance, StockImportIsAllOrNothing)
{
    exec("INSERT INTO Stock_98 (NO_STOCK, ESSENCE) VALUES ('OLD1', 'EPB'), ('OLD2', 'SAB')");
    QVector<DbfFixture::Column> withoutPepin = kStockColumns;
    withoutPepin.removeLast();
    const RM::Outcome lacking =
        RM::importStock(db(), DbfFixture::write(dir.filePath("Stock_a.dbf"), withoutPepin, {{{"S1", "EPN"}}}));
    EXPECT_FALSE(lacking.done);
    EXPECT_EQ(lacking.message, "Le fichier Stock_a.dbf n'a pas la colonne PEPIN : les codes de stock n'ont pas été importés.");

    const RM::Outcome unreadable = RM::importStock(db(), dir.filePath("Stock_absent.dbf"));
    EXPECT_FALSE(unreadable.done);
    EXPECT_TRUE(unreadable.message.startsWith("Les codes de stock n'ont pas été importés.")) << unreadable.message;

    refuse("Stock_98", "INSERT", "NO_STOCK", "S002");
    const RM::Outcome midway = RM::importStock(
        db(), DbfFixture::write(dir.filePath("Stock_b.dbf"), kStockColumns,
                                {{{"S001", "EPN"}}, {{"S002", "EPN"}}, {{"S003", "EPN"}}}));
    EXPECT_FALSE(midway.done);
    EXPECT_TRUE(midway.message.startsWith("L'importation des codes de stock a échoué à la ligne 2 du fichier Stock_b.dbf"))
        << midway.message;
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
        exec("INSERT INTO Facture (NUMERO) VALUES ('F-100'), ('F-200')");
        exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_FACT) VALUES ('P1', '1', 'F-100'), ('P1', '2', 'F-100'), "
             "('P2', '1', 'F-200')");
    }
    // Invoices and lines as "number:lines" texts, to compare a whole state at once.
    QString state()
    {
        return QString::number(count("SELECT COUNT(*) FROM Facture WHERE NUMERO = 'F-100'")) + "/" +
               QString::number(count("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = 'F-100'")) + " " +
               QString::number(count("SELECT COUNT(*) FROM Facture WHERE NUMERO = 'F-300'")) + "/" +
               QString::number(count("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = 'F-300'"));
    }
};

TEST_P(Renumbering, RenamesTheInvoiceAndItsLines)
{
    const RM::Outcome done = RM::renumberInvoice(db(), "F-100", "F-300");
    EXPECT_TRUE(done.done);
    EXPECT_EQ(done.message, "Modification réussie");
    EXPECT_EQ(state(), "0/0 1/2");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = 'F-200'"), 1);
}

TEST_P(Renumbering, RefusalsLeaveEverythingAsItWas)
{
    struct Case {
        QString oldNumber, newNumber, message;
    };
    const Case cases[] = {
        {"F-100", "F-200", "Impossible !!! No. de facture existant "},
        {"F-100", "F-100", "Impossible !!! No. de facture existant "},
        {"", "F-300", "Vous devez choisir la facture à renuméroter."},
        {"F-100", "", "Vous devez saisir le nouveau numéro de facture."},
        {"F-100", "  ", "Vous devez saisir le nouveau numéro de facture."},
        {"F-100", "F-30000000X", "Le numéro de facture ne peut dépasser 10 caractères."},
        {"F-999", "F-300", "Le numéro de facture n'a pas été modifié.\nLa facture F-999 est introuvable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldNumber + " -> " + c.newNumber);
        const RM::Outcome refused = RM::renumberInvoice(db(), c.oldNumber, c.newNumber);
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.message, c.message);
        EXPECT_EQ(state(), "1/2 0/0");
    }
}

TEST_P(Renumbering, AFailingSecondUpdateUndoesTheFirst)
{
    refuse("Facture", "UPDATE");
    const RM::Outcome failed = RM::renumberInvoice(db(), "F-100", "F-300");
    EXPECT_FALSE(failed.done);
    EXPECT_TRUE(failed.message.startsWith("Le numéro de facture n'a pas été modifié.")) << failed.message;
    EXPECT_EQ(state(), "1/2 0/0");
}

ON_BOTH_ENGINES(Maintenance);
ON_BOTH_ENGINES(Renumbering);

} // namespace
