// Every executed line of 3.5 ha at 171.01 + 616.36 $/ha, reductions 0.37 + 0.50 $: its sub-total
// 2 755.795 $ ends on exactly half a cent (printed 2 755.80 $), its amount 2 754.93 $. The invoice,
// the claim, the exchange file (read back with python3-dbfread) and every works report (read back
// with pdftotext) give each line that one amount, and each total the sum of the lines it prints;
// rounding once after the reductions (2 754.92 $) is printed nowhere.
// Lines of plants per thousand (2.345, 1.675) and of areas to the thousandth (18.255, 3.255 ha)
// print that quantity as stored, with their three decimals, beside the amount made from it on
// every document, and an invoice reprinted shows what it printed first.
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include "CatalogueFixture.h"
#include "DbfReadBack.h"
#include "PdfWords.h"
#include "ReportFixture.h"
#include "billing/AdministrativeTransfer.h"
#include "billing/AdministrativeValidation.h"
#include "billing/ForestTransfer.h"
#include "billing/TransferPrints.h"
#include "billing/TransferSelection.h"
#include "documents/ExecutionReportRows.h"
#include "documents/OwnTemplatePrint.h"
#include "documents/PrescriptionRows.h"
#include "documents/TaxRefundReport.h"
#include "documents/TechnicalBatch.h"
#include "documents/TechnicalPrintJob.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "reports/LotLists.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportTemplates.h"
#include "reports/WorksReportRequest.h"
#include "shell/DemoData.h"
#include "shell/DemoProvincial.h"

namespace {

using Pages = QVector<QVector<TestSupport::PdfWord>>;

constexpr qint64 LineCents = 275493;     // round(3.5 × 787.37) − 0.87
constexpr qint64 SubtotalCents = 275580; // 2 755.795, a half, to the even cent
// 2 755.795 − 0.87 = 2 754.925. Half-even keeps its even 2, while 2 755.795 has an odd 9 before
// the half and goes up, so the two orders of rounding differ by one cent.
constexpr qint64 OnceCents = 275492;     // 2 755.795 − 0.87 rounded once

// The suite builds one demo data root with 40 owners, the provincial data and the default
// templates, then gives every executed line the same quantity, rates and reductions. All tests
// share the SQLite connection by its name.
class OneAmountPerLine : public ::testing::Test {
protected:
    // On any failure error_ keeps the message and setup stops. SetUp then fails each test with
    // that message instead of letting it run against half-built data.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        root_ = dir_->filePath(QStringLiteral("DataKaldo"));
        DemoData::Options options;
        options.owners = 40;
        options.dataRoot = root_;
        // The provincial data is created only once the data root exists, because the || stops at
        // the first failure.
        if (!DemoData::createDataRoot(options, &error_) || !DemoProvincial::create(root_, &error_)) return;
        // A named connection keeps off the default one and lets TearDownTestSuite remove it by
        // that name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
        db.setDatabaseName(QDir(root_).filePath(QStringLiteral("MDB/DataKaldo.mdb")));
        if (!db.open()) {
            error_ = db.lastError().text();
            return;
        }
        DbConnection::addTextFunctions(db);
        // A negative count means the templates were not installed, and error_ then holds why.
        if (ReportTemplates::installDefaults(root_, &error_) < 0) return;
        LotLists::rebuild(db);
        // Works in progress and prescribed works add nothing; no budget.
        for (const char* sql :
             {"UPDATE Banque_f SET SUPERFICIE = 3.5, TAUX_TECH = 171.01, TAUX_EXEC = 616.36, TAUX = 787.37, "
              "TEX_RED_E = 0.37, TEX_RED_T = 0.50, R_D = 0.87, R_S = 0, R_P = 0, TEX_TEG = 'G'",
              "UPDATE Banque_r SET SUPERF_F = 0", "UPDATE Banque_t SET S_PROGRAM = 0", "UPDATE Taux SET BUDGET_AR = 0"})
            execSql(db, QString::fromLatin1(sql));
    }

    // The inner block drops the QSqlDatabase handle before removeDatabase, which Qt warns about
    // while a copy of the connection is still alive.
    static void TearDownTestSuite()
    {
        { QSqlDatabase::database(Connection, false).close(); }
        QSqlDatabase::removeDatabase(Connection);
        // Deleting the temporary directory removes the data root and every PDF the tests wrote
        // into it.
        delete dir_;
        dir_ = nullptr;
    }

    // SetUpTestSuite cannot fail a test by itself, so each test checks its error here first.
    void SetUp() override { ASSERT_TRUE(error_.isEmpty()) << error_.toStdString(); }

    // Passing false returns the suite's connection without trying to open it again.
    static QSqlDatabase db() { return QSqlDatabase::database(Connection, false); }
    // Reads the first column of the first row as a 64-bit count.
    static qint64 count(const QString& sql) { return queryValue(db(), sql).toLongLong(); }

    // The invoice with the most lines.
    static TransferSelection biggestInvoice()
    {
        // Invoices are ordered by their number of PF lines, descending, with ties broken by ID, so
        // the same invoice is chosen on every run.
        const auto biggest = ReportTable::select(
            db(), QStringLiteral("SELECT F.ID, COUNT(*) AS N FROM Facture F, Banque_f B WHERE B.NO_FACT = F.NUMERO "
                                 "AND B.ETAT = 'PF' GROUP BY F.ID ORDER BY N DESC, F.ID"));
        // With no invoiced line the selection is empty, and the caller's ASSERT_GE on the line
        // count then fails.
        return biggest->rowCount() ? TransferLoading::invoice(db(), biggest->value(0, "ID").toLongLong())
                                   : TransferSelection();
    }

    // Builds a works report request of the given kind and states over every work in TRAVAUX, runs
    // it to an archive, and returns the archived PDF's words page by page.
    static Pages catalogue(int kind, const QStringList& states)
    {
        WorksReportChoices choices;
        choices.kind = kind;
        choices.states = states;
        const auto all = ReportTable::select(db(), QStringLiteral("SELECT CODE_INT, CODE_ACT, CODE_TRAV FROM TRAVAUX "
                                                                  "ORDER BY CODE_INT"));
        for (int r = 0; r < all->rowCount(); ++r)
            choices.works << WorksReportChoices::Work{all->value(r, 0).toString(), all->value(r, 1).toString(),
                                                      all->value(r, 2).toString()};
        CatalogueRequest request = WorksReportRequest::build(choices, {});
        // Ok_archive makes the run write the archive that the words are read from, so the outcome
        // must be Archived.
        request.Ok_archive = true;
        CatalogueSettings s;
        s.db = db();
        s.dataRoot = root_;
        s.imagesRoot = root_;
        // The recorder gathers the messages shown during the run, so a failed run reports them.
        Messages::Recorder messages;
        CatalogueFixture::RecordingScreens screens;
        const ReportCatalogue report(s);
        EXPECT_EQ(report.run(request, screens, nullptr), ReportCatalogue::Outcome::Archived)
            << messages.shown.join('\n').toStdString();
        return TestSupport::pdfWords(report.archivePath());
    }

    // A line's quantity as stored, its rates and reductions, and what the agency bills for it.
    struct QuantityCase {
        const char* quantity; // as stored, and as every document prints it
        bool plants;          // thousands of plants (a plantation), else hectares
        double tech, exec, redE, redT;
        // For example 2.345 × 405 = 949.725, which rounds half-even to 949.72, giving 94972.
        qint64 amount;  // (tech + exec) × quantity to the cent, less the reductions
        // For example 2.345 to the hundredth is 2.34, and 2.34 × 405 = 947.70, giving 94770.
        // Likewise 1.675 becomes 1.68 and 680.40.
        qint64 rounded; // the same from the quantity to the hundredth: printed nowhere
    };
    struct CaseLine {
        QuantityCase c;
        // The Banque_f ID of the line the case was written onto.
        qlonglong id;
        // Prescription and report numbers, which select the line's documents and its rows in the
        // exchange files.
        QString noPresc, noRap;
    };

    // Four invoiced lines, each alone in its report, take the cases and one invoice; restore()
    // gives them back what the other tests read.
    static QVector<CaseLine> assignCases()
    {
        static const QuantityCase cases[] = {
            {"2.345", true, 0, 405, 0, 0, 94972, 94770},               // 949.725, a half, to the even cent
            {"1.675", true, 0, 405, 0, 0, 67838, 68040},               // 678.375
            {"18.255", false, 450.37, 0, 0.37, 0.50, 822063, 822289},  // 8 221.504 35 − 0.87
            {"3.255", false, 171.01, 616.36, 0.37, 0.50, 256202, 256596}, // 2 562.889 35 − 0.87
        };
        // Only invoiced lines that are the single Banque_f line of their prescription and report
        // qualify, so each case's report shows just its own line.
        const auto alone = ReportTable::select(
            db(), QStringLiteral("SELECT ID, NO_PRESC, NO_RAP, NO_FACT FROM Banque_f B WHERE ETAT = 'PF' AND (SELECT "
                                 "COUNT(*) FROM Banque_f C WHERE C.NO_PRESC = B.NO_PRESC AND C.NO_RAP = B.NO_RAP) = 1 "
                                 "ORDER BY ID"));
        QVector<CaseLine> lines;
        // With fewer than four candidates nothing is copied or written, and the caller's size
        // assertion fails.
        if (alone->rowCount() < 4) return lines;
        // The TEMP copies live as long as the connection, and IF NOT EXISTS keeps the first copy,
        // taken before any case was written.
        execSql(db(), QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS Lignes_gardees AS SELECT * FROM Banque_f"));
        execSql(db(), QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS Prescrits_gardes AS SELECT * FROM Banque_t"));
        for (int k = 0; k < 4; ++k) {
            const QuantityCase& c = cases[k];
            const CaseLine line{c, alone->value(k, "ID").toLongLong(), alone->value(k, "NO_PRESC").toString(),
                                alone->value(k, "NO_RAP").toString()};
            // Plantation cases move the line onto CODE_INT 002, activity PLRE and works PL-RES.
            // Area cases keep their codes.
            const QString code = c.plants ? QStringLiteral("CODE_INT = '002', CODE_ACT = 'PLRE', CODE_TRAV = 'PL-RES', ")
                                          : QString();
            // TAUX and R_D are computed in SQL from the bound parts, so the line's total rate and
            // total reduction agree with them. NO_FACT takes the first candidate's invoice, which
            // puts all four cases on one invoice.
            execSql(db(),
                    "UPDATE Banque_f SET " + code + "SUPERFICIE = :q, TAUX_TECH = :t, TAUX_EXEC = :e, TAUX = :t + :e, "
                    "TEX_RED_E = :re, TEX_RED_T = :rt, R_D = :re + :rt, NO_FACT = :f WHERE ID = :id",
                    {{"q", c.quantity}, {"t", c.tech}, {"e", c.exec}, {"re", c.redE}, {"rt", c.redT},
                     {"f", alone->value(0, "NO_FACT")}, {"id", line.id}});
            // The prescription's first prescribed line takes the quantity too.
            execSql(db(),
                    QStringLiteral("UPDATE Banque_t SET CODE_INT = CASE WHEN :plants THEN '002' ELSE CODE_INT END, "
                                   "SUPERF_P = :q WHERE ID = (SELECT MIN(ID) FROM Banque_t WHERE NO_PRESC = :p)"),
                    {{"plants", c.plants ? 1 : 0}, {"q", c.quantity}, {"p", line.noPresc}});
            lines << line;
        }
        return lines;
    }

    // Replaces both tables wholly from the copies made by assignCases. The tests call it from a
    // guard's destructor, so it also runs when an ASSERT returns early.
    static void restore()
    {
        execSql(db(), QStringLiteral("DELETE FROM Banque_f"));
        execSql(db(), QStringLiteral("INSERT INTO Banque_f SELECT * FROM Lignes_gardees"));
        execSql(db(), QStringLiteral("DELETE FROM Banque_t"));
        execSql(db(), QStringLiteral("INSERT INTO Banque_t SELECT * FROM Prescrits_gardes"));
    }

    // The invoice the cases were put on.
    static TransferSelection casesInvoice(const CaseLine& line)
    {
        // Finds the invoice through the line's NO_FACT, which assignCases made the same for all
        // four cases.
        const QVariant id = queryValue(db(), QStringLiteral("SELECT F.ID FROM Facture F, Banque_f B WHERE B.ID = :id AND "
                                                            "F.NUMERO = B.NO_FACT"),
                                       {{"id", line.id}});
        return TransferLoading::invoice(db(), id.toLongLong());
    }

    static inline const QString Connection = QStringLiteral("une-ligne-un-montant");
    static QTemporaryDir* dir_;
    static QString root_;
    static QString error_;
};

QTemporaryDir* OneAmountPerLine::dir_ = nullptr;
QString OneAmountPerLine::root_;
QString OneAmountPerLine::error_;

// Concatenates the cents printed on each page, in page order.
QVector<qint64> allAmounts(const Pages& pages)
{
    QVector<qint64> all;
    for (const auto& page : pages) all += TestSupport::printedCents(page);
    return all;
}

// The amounts printed on the lines that print the quantity, as it is written.
QVector<qint64> amountsBeside(const Pages& pages, const QString& quantity)
{
    // Each word equal to the quantity text contributes the amounts printed on its line.
    QVector<qint64> all;
    for (const auto& page : pages)
        for (const auto& word : page)
            if (word.text == quantity) all += TestSupport::printedCents(TestSupport::lineWords(page, word));
    return all;
}

// The amounts printed under the quantity, in its column, on the row below it: the lists that stack
// a work's quantity over its amount.
QVector<qint64> amountsBelow(const Pages& pages, const QString& quantity)
{
    QVector<qint64> all;
    for (const auto& page : pages)
        for (const auto& word : page) {
            if (word.text != quantity) continue;
            // A word belongs to the column when its top lies within two word heights below the
            // quantity and it overlaps the quantity widened by 40 on the left and 20 on the right.
            QVector<TestSupport::PdfWord> column;
            for (const auto& w : page)
                if (w.box.top() >= word.box.bottom() && w.box.top() < word.box.bottom() + 2 * word.box.height()
                    && w.box.right() > word.box.left() - 40 && w.box.left() < word.box.right() + 20)
                    column << w;
            all += TestSupport::printedCents(column);
        }
    return all;
}

qint64 cents(const Decimal& amount) { return amount.roundedHalfEven(2).toString(2).remove('.').toLongLong(); }

TEST_F(OneAmountPerLine, InvoiceClaimAndExchangeFileGiveEachLineItsAmount)
{
    const TransferSelection invoice = biggestInvoice();
    const qint64 lines = invoice.lines.size();
    // At least two lines make the expected total and sub-total differ from a single line's amount.
    ASSERT_GE(lines, 2);
    for (const auto document : {TransferPrints::Document::Transmission, TransferPrints::Document::Reclamation}) {
        const TransferPrints::Print p = TransferPrints::invoice(db(), invoice, document, root_, {});
        SCOPED_TRACE(p.name.toStdString());
        OwnTemplatePrint print(p.templatePath, p.name, p.rows, p.extra, p.builtIn);
        ASSERT_TRUE(print.load());
        const QString pdf = dir_->filePath(p.name + ".pdf");
        ASSERT_TRUE(print.toPdf(pdf));
        const QVector<qint64> printed = allAmounts(TestSupport::pdfWords(pdf));
        // Each invoice line prints 2 754.93 at least once.
        EXPECT_GE(printed.count(LineCents), lines);
        // The once-rounded 2 754.92 must appear nowhere.
        EXPECT_EQ(printed.count(OnceCents), 0);
        // With three lines the total would be 3 × 275493 = 826479, that is 8 264.79. The sub-total
        // would be 3 × 275580, that is 8 267.40.
        EXPECT_TRUE(printed.contains(lines * LineCents)) << "the total adds its printed lines";
        EXPECT_TRUE(printed.contains(lines * SubtotalCents)) << "the sub-total adds its printed sub-totals";
    }

    // The printed checks above have already run when a missing python3-dbfread skips only the
    // exchange file part.
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    ProvincialValidationContext context;
    context.main = db();
    // A fresh UUID gives the validation connection a name no other test or run uses.
    context.validationConnection = "une-ligne-sigga-" + QUuid::createUuid().toString(QUuid::Id128);
    context.columnKind = mainDatabaseColumnKind;
    TransferCriteria criteria;
    // The programme year is the first four characters of the first line's execution date.
    criteria.programmeYear = invoice.lines.text(0, "Date_exc").left(4);
    Messages::Recorder recorder;
    // Validation returns the folder it wrote, and an empty folder means it failed, with the
    // recorded messages saying why.
    const QString folder = AdministrativeValidation(context).run(invoice, criteria).folder;
    ASSERT_FALSE(folder.isEmpty()) << recorder.shown.join('\n').toStdString();
    {
        // Scoped so the transfer is destroyed before its validation connection is closed.
        AdministrativeTransfer transfer(db(), QSqlDatabase::database(context.validationConnection, false), folder);
        ASSERT_TRUE(transfer.run(invoice, criteria)) << transfer.error().toStdString();
    }
    DbConnection::closeConnection(context.validationConnection);
    QString error;
    const auto rows = DbfReadBack::rows(folder + "/Traitex.DBF", &error);
    // Row 0 holds the field names, followed by one row per invoice line.
    ASSERT_EQ(rows.size(), lines + 1) << error.toStdString();
    const int tot = rows[0].indexOf("TOT"), area = rows[0].indexOf("NBR_UNI");
    for (int r = 1; r < rows.size(); ++r) {
        // dbfread's values are compared as text, so TOT must read exactly 2754.93 and NBR_UNI
        // exactly 3.5.
        EXPECT_EQ(rows[r][tot], "2754.93");
        EXPECT_EQ(rows[r][area], "3.5");
    }
}

// Each works report prints no amount but whole numbers of lines: a line's 2 754.93 $, a group's
// or the list's total of them; the list's total is the database's count of lines at that amount.
TEST_F(OneAmountPerLine, WorksReportsPrintEachLineAtItsInvoicedAmount)
{
    // The state labels as the works dialog lists them.
    const QStringList done = {"PE - Exécuté", "PF - Facturé"};
    // Setup gave every Banque_f line the same amount, so all of them count toward the executed
    // lists' totals.
    const qint64 executed = count("SELECT COUNT(*) FROM Banque_f");
    const qint64 invoiced = count("SELECT COUNT(*) FROM Banque_f WHERE ETAT = 'PF'");
    ASSERT_GE(invoiced, 2);
    struct Case {
        const char* name;
        int kind;
        QStringList states;
        qint64 lines; // of the list's total; 0 where the largest amount is not the list's total
    };
    const Case cases[] = {
        {"Suivi des travaux", 1, done, executed},
        {"Sommaire par no. de producteur", 2, done, executed},
        {"Compte rendu par activité", 4, done, 0},
        {"Détail par facture", 5, {"PF - Facturé"}, invoiced},
        {"Sommaire par technicien", 11, done, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<qint64> printed = allAmounts(catalogue(c.kind, c.states));
        ASSERT_FALSE(printed.isEmpty());
        QStringList odd;
        // A printed amount that is not a whole number of lines is collected. For example a total
        // of two lines rounded once, 5 509.85, is not a multiple of 2 754.93.
        for (qint64 cents : printed)
            if (cents % LineCents != 0) odd << Formats::currency(cents / 100.0);
        EXPECT_TRUE(odd.isEmpty()) << odd.mid(0, 20).join(", ").toStdString();
        EXPECT_TRUE(printed.contains(LineCents));
        // The list's largest printed amount must be its total, that is its line count times 2
        // 754.93.
        if (c.lines > 0) EXPECT_EQ(*std::max_element(printed.begin(), printed.end()), c.lines * LineCents);
    }
}

// The invoice and the claim, printed and printed again, the administrative and the forest files.
TEST_F(OneAmountPerLine, BilledQuantitiesToTheThousandthAreTheStoredOnes)
{
    // restoreAfter is declared right after assignCases, so restore runs on every way out of the
    // test, assertions included.
    const QVector<CaseLine> lines = assignCases();
    struct Restore {
        ~Restore() { OneAmountPerLine::restore(); }
    } restoreAfter;
    ASSERT_EQ(lines.size(), 4) << "four invoiced lines alone in their reports";
    // All four cases sit on the invoice of the first case.
    const TransferSelection invoice = casesInvoice(lines[0]);
    ASSERT_GE(invoice.lines.size(), 4);
    for (const auto document : {TransferPrints::Document::Transmission, TransferPrints::Document::Reclamation}) {
        QVector<qint64> first;
        // The invoice is loaded again for each print, so the reprint reads the database as the
        // first print left it.
        for (int print = 0; print < 2; ++print) {
            const TransferSelection loaded = casesInvoice(lines[0]);
            const TransferPrints::Print p = TransferPrints::invoice(db(), loaded, document, root_, {});
            SCOPED_TRACE(p.name.toStdString() + (print ? " reprinted" : ""));
            OwnTemplatePrint out(p.templatePath, p.name, p.rows, p.extra, p.builtIn);
            ASSERT_TRUE(out.load());
            const QString pdf = dir_->filePath(QStringLiteral("%1-%2.pdf").arg(p.name).arg(print));
            ASSERT_TRUE(out.toPdf(pdf));
            const Pages pages = TestSupport::pdfWords(pdf);
            const QVector<qint64> printed = allAmounts(pages);
            for (const CaseLine& l : lines) {
                SCOPED_TRACE(l.c.quantity);
                // The amount printed beside each stored quantity must be the one billed from all
                // three of its decimals.
                EXPECT_TRUE(amountsBeside(pages, l.c.quantity).contains(l.c.amount));
                // The amount computed from the quantity rounded to the hundredth must not appear.
                EXPECT_FALSE(printed.contains(l.c.rounded));
            }
            // The first print's amounts are kept and compared in full with the reprint's.
            if (print == 0) first = printed;
            else EXPECT_EQ(printed, first) << "a reprint shows what was sent";
        }
    }

    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    ProvincialValidationContext context;
    context.main = db();
    context.validationConnection = "quantites-sigga-" + QUuid::createUuid().toString(QUuid::Id128);
    context.columnKind = mainDatabaseColumnKind;
    TransferCriteria criteria;
    criteria.programmeYear = invoice.lines.text(0, "Date_exc").left(4);
    Messages::Recorder recorder;
    const QString folder = AdministrativeValidation(context).run(invoice, criteria).folder;
    ASSERT_FALSE(folder.isEmpty()) << recorder.shown.join('\n').toStdString();
    {
        AdministrativeTransfer transfer(db(), QSqlDatabase::database(context.validationConnection, false), folder);
        ASSERT_TRUE(transfer.run(invoice, criteria)) << transfer.error().toStdString();
    }
    QString error;
    const auto traitex = DbfReadBack::rows(folder + "/Traitex.DBF", &error);
    // One row per invoice line after the header row.
    ASSERT_EQ(traitex.size(), invoice.lines.size() + 1) << error.toStdString();
    const int tot = traitex[0].indexOf("TOT"), units = traitex[0].indexOf("NBR_UNI");
    for (const CaseLine& l : lines) {
        SCOPED_TRACE(l.c.quantity);
        int found = 0;
        for (int r = 1; r < traitex.size(); ++r)
            if (traitex[r][units] == l.c.quantity) {
                ++found;
                // TOT is read as a number and rounded to cents to compare with the billed amount.
                EXPECT_EQ(qRound64(traitex[r][tot].toDouble() * 100), l.c.amount);
            }
        // Exactly one row per case proves the quantities are not merged or duplicated.
        EXPECT_EQ(found, 1);
    }

    // The forest file holds each report's amount, here each case line's. Its validation judges the
    // lines' rates against the rate table, which these made-up rates are not: it is left out.
    {
        ForestTransfer transfer(db(), QSqlDatabase::database(context.validationConnection, false), folder,
                                mainDatabaseColumnKind);
        ASSERT_TRUE(transfer.run(invoice)) << transfer.error().toStdString();
    }
    DbConnection::closeConnection(context.validationConnection);
    const auto foretrap = DbfReadBack::rows(folder + "/foretrap.dbf", &error);
    ASSERT_GT(foretrap.size(), 1) << error.toStdString();
    // Either amount column may be absent, which the >= 0 check covers, or null, which dbfread
    // gives back as the text "None".
    const int presc = foretrap[0].indexOf("NO_PRESC"), byAdviser = foretrap[0].indexOf("MONTANT_CO"),
              byOwner = foretrap[0].indexOf("MONTANT_PR");
    ASSERT_GE(presc, 0);
    for (const CaseLine& l : lines) {
        SCOPED_TRACE(l.c.quantity);
        QVector<qint64> amounts;
        for (int r = 1; r < foretrap.size(); ++r)
            if (foretrap[r][presc] == l.noPresc)
                for (int column : {byAdviser, byOwner})
                    if (column >= 0 && foretrap[r][column] != "None") amounts << qRound64(foretrap[r][column].toDouble() * 100);
        // The message shows how many amounts were found for the prescription.
        EXPECT_TRUE(amounts.contains(l.c.amount)) << amounts.size();
    }
}

// The execution report, the prescription, the tax report and the works list print the quantity
// as stored beside the amounts made from it; the execution report's two sides add to the line's
// amount.
TEST_F(OneAmountPerLine, TechnicalDocumentsPrintTheQuantityTheirAmountsUse)
{
    const QVector<CaseLine> lines = assignCases();
    struct Restore {
        ~Restore() { OneAmountPerLine::restore(); }
    } restoreAfter;
    ASSERT_EQ(lines.size(), 4);
    ReportSettings settings;
    settings.db = db();
    settings.dataRoot = root_;
    settings.imagesRoot = root_;
    ReportFixture::RecordedScreens screens;
    Messages::Recorder messages;
    for (const CaseLine& l : lines) {
        SCOPED_TRACE(l.c.quantity);
        // A fresh key tags the work-table rows of this case's documents so they can be deleted
        // afterward.
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto report = ExecutionReportRows::build(db(), TechnicalBatch::reportSources(db(), l.noPresc, l.noRap), key);
        ExecutionReportRows::write(db(), report);
        const QString pdf = dir_->filePath("rapport-" + key + ".pdf");
        ReportRun run(settings);
        EXPECT_EQ(run.run("S", TechnicalPrintJob::reportPage(report.agencyCode, false), key, true, pdf, screens),
                  ReportRun::Outcome::PdfWritten)
            << messages.shown.join('\n').toStdString();
        // Deleting the keyed rows leaves the work tables empty for the next case.
        for (const QString& table : ExecutionReportRows::Tables)
            execSql(db(), "DELETE FROM " + table + " WHERE RGUID = :k", {{"k", key}});
        // Exécution, technique, total on the line; the report's total below.
        const QVector<qint64> row = amountsBeside(TestSupport::pdfWords(pdf), l.c.quantity);
        // The last three amounts on the quantity's line are execution, technical and total. In the
        // 2.345 case they are 949.72, 0.00 and 949.72.
        ASSERT_GE(row.size(), 3);
        EXPECT_EQ(row.last(), l.c.amount);
        EXPECT_EQ(row[row.size() - 3] + row[row.size() - 2], l.c.amount) << "the two sides add to the total";
        // The line's amount appears at least twice, once on the line and once as the report's
        // total.
        EXPECT_TRUE(allAmounts(TestSupport::pdfWords(pdf)).count(l.c.amount) >= 2) << "the report's total";

        // The prescription: its first prescribed line at the rate of its envelope.
        const PrescriptionSources sources = TechnicalBatch::prescriptionSources(db(), l.noPresc);
        const auto prescription = PrescriptionRows::build(db(), sources, key, PrescriptionRows::Variant::Batch);
        PrescriptionRows::write(db(), prescription);
        const QString presPdf = dir_->filePath("prescription-" + key + ".pdf");
        EXPECT_EQ(run.run("S", TechnicalBatch::prescriptionPage(0), key, true, presPdf, screens),
                  ReportRun::Outcome::PdfWritten);
        for (const QString& table : PrescriptionRows::Tables)
            execSql(db(), "DELETE FROM " + table + " WHERE RGUID = :k", {{"k", key}});
        // The expected amount is the quantity times TAUX_TECH + TAUX_SUBV, taken from the Taux row
        // of the work's Code_int and envelope rather than from the case's own rates.
        const SourceRow& prescribed = sources.works.first();
        const auto rate = ReportTable::select(db(), QStringLiteral("SELECT TAUX_TECH, TAUX_SUBV FROM Taux WHERE CODE_INT = "
                                                                   ":c AND ENV_BUDGET = :e"),
                                              {{"c", prescribed.value("Code_int")}, {"e", prescribed.value("Env_budget")}});
        // Exactly one rate row, so the expected amount is unambiguous.
        ASSERT_EQ(rate->rowCount(), 1);
        const Decimal quantity = *Decimal::parse(QString::fromLatin1(l.c.quantity));
        const Decimal rates = *Decimal::fromVariant(rate->value(0, "TAUX_TECH")) + *Decimal::fromVariant(rate->value(0, "TAUX_SUBV"));
        EXPECT_TRUE(amountsBeside(TestSupport::pdfWords(presPdf), l.c.quantity).contains(cents(quantity * rates)));
    }

    // The tax report over the period of the cases' reports, every owner.
    const auto period = ReportTable::select(db(), QStringLiteral("SELECT MIN(DATE_TRAIT) AS D1, MAX(DATE_TRAIT) AS D2 FROM "
                                                                 "Inf_rap R, Banque_f B WHERE B.NO_PRESC = R.NO_PRESC AND "
                                                                 "B.NO_RAP = R.NO_RAP AND B.ID IN (:a, :b, :c, :d)"),
                                            {{"a", lines[0].id}, {"b", lines[1].id}, {"c", lines[2].id}, {"d", lines[3].id}});
    TaxRefundReport::Choice choice;
    // The period is widened to whole calendar years covering every case's report date.
    choice.first = QDate(Formats::toDate(period->value(0, "D1")).year(), 1, 1);
    choice.last = QDate(Formats::toDate(period->value(0, "D2")).year(), 12, 31);
    choice.allOwners = true;
    const TaxRefundReport tax(db(), QStringLiteral("quantites"));
    ASSERT_TRUE(tax.run(choice)) << messages.shown.join('\n').toStdString();
    const QString taxPdf = dir_->filePath("taxes.pdf");
    const auto taxPrint = tax.printout(root_, choice);
    ASSERT_TRUE(taxPrint->load());
    ASSERT_TRUE(taxPrint->toPdf(taxPdf)) << messages.shown.join('\n').toStdString();
    const Pages taxPages = TestSupport::pdfWords(taxPdf);
    for (const CaseLine& l : lines) {
        SCOPED_TRACE(l.c.quantity);
        // UNITE is matched within 1e-7 because it is stored as a floating-point value.
        const auto row = ReportTable::select(db(), QStringLiteral("SELECT TAXE_TECH, TAXE_EXE, TOTTX_TECH, TOTTX_EXE, TOT_TECH, "
                                                                  "TOT_EXE, UNITE FROM rap_taxe WHERE CLE_SESSION = "
                                                                  "'quantites' AND ABS(UNITE - :q) < 0.0000001"),
                                             {{"q", l.c.quantity}});
        ASSERT_EQ(row->rowCount(), 1);
        const Decimal quantity = *Decimal::parse(QString::fromLatin1(l.c.quantity));
        // A null or unreadable column counts as a default Decimal.
        auto value = [&](const char* column) { return Decimal::fromVariant(row->value(0, column)).value_or(Decimal()); };
        // The technical and execution totals together give the billed amount.
        EXPECT_EQ(cents(value("TOT_TECH") + value("TOT_EXE")), l.c.amount);
        const QVector<qint64> printed = amountsBeside(taxPages, l.c.quantity);
        // Each tax amount printed beside the quantity must be that quantity times its rate,
        // rounded once to the cent.
        EXPECT_TRUE(printed.contains(cents(quantity * value("TAXE_TECH"))));
        EXPECT_TRUE(printed.contains(cents(quantity * value("TAXE_EXE"))));
    }

    // The works list: each line's quantity over its amount.
    const Pages list = catalogue(1, {"PE - Exécuté", "PF - Facturé"});
    for (const CaseLine& l : lines) {
        SCOPED_TRACE(l.c.quantity);
        // The works list stacks each line's quantity over its amount, which is why the amount is
        // sought below the quantity.
        EXPECT_TRUE(amountsBelow(list, l.c.quantity).contains(l.c.amount));
    }
}

} // namespace
