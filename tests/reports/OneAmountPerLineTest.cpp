// Every executed line of 3.5 ha at 171.01 + 616.36 $/ha, reductions 0.37 + 0.50 $: its sub-total
// 2 755.795 $ ends on exactly half a cent (printed 2 755.80 $), its amount 2 754.93 $. The invoice,
// the claim, the exchange file (read back with python3-dbfread) and every works report (read back
// with pdftotext) give each line that one amount, and each total the sum of the lines it prints;
// rounding once after the reductions (2 754.92 $) is printed nowhere.
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include "CatalogueFixture.h"
#include "DbfReadBack.h"
#include "PdfWords.h"
#include "billing/AdministrativeTransfer.h"
#include "billing/AdministrativeValidation.h"
#include "billing/TransferPrints.h"
#include "billing/TransferSelection.h"
#include "documents/OwnTemplatePrint.h"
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
constexpr qint64 OnceCents = 275492;     // 2 755.795 − 0.87 rounded once

class OneAmountPerLine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        root_ = dir_->filePath(QStringLiteral("DataKaldo"));
        DemoData::Options options;
        options.owners = 40;
        options.dataRoot = root_;
        if (!DemoData::createDataRoot(options, &error_) || !DemoProvincial::create(root_, &error_)) return;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
        db.setDatabaseName(QDir(root_).filePath(QStringLiteral("MDB/DataKaldo.mdb")));
        if (!db.open()) {
            error_ = db.lastError().text();
            return;
        }
        DbConnection::addTextFunctions(db);
        if (ReportTemplates::installDefaults(root_, &error_) < 0) return;
        LotLists::rebuild(db);
        // Works in progress and prescribed works add nothing; no budget.
        for (const char* sql :
             {"UPDATE Banque_f SET SUPERFICIE = 3.5, TAUX_TECH = 171.01, TAUX_EXEC = 616.36, TAUX = 787.37, "
              "TEX_RED_E = 0.37, TEX_RED_T = 0.50, R_D = 0.87, R_S = 0, R_P = 0, TEX_TEG = 'G'",
              "UPDATE Banque_r SET SUPERF_F = 0", "UPDATE Banque_t SET S_PROGRAM = 0", "UPDATE Taux SET BUDGET_AR = 0"})
            execSql(db, QString::fromLatin1(sql));
    }

    static void TearDownTestSuite()
    {
        { QSqlDatabase::database(Connection, false).close(); }
        QSqlDatabase::removeDatabase(Connection);
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(error_.isEmpty()) << error_.toStdString(); }

    static QSqlDatabase db() { return QSqlDatabase::database(Connection, false); }
    static qint64 count(const QString& sql) { return queryValue(db(), sql).toLongLong(); }

    // The invoice with the most lines.
    static TransferSelection biggestInvoice()
    {
        const auto biggest = ReportTable::select(
            db(), QStringLiteral("SELECT F.ID, COUNT(*) AS N FROM Facture F, Banque_f B WHERE B.NO_FACT = F.NUMERO "
                                 "AND B.ETAT = 'PF' GROUP BY F.ID ORDER BY N DESC, F.ID"));
        return biggest->rowCount() ? TransferLoading::invoice(db(), biggest->value(0, "ID").toLongLong())
                                   : TransferSelection();
    }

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
        request.Ok_archive = true;
        CatalogueSettings s;
        s.db = db();
        s.dataRoot = root_;
        s.imagesRoot = root_;
        Messages::Recorder messages;
        CatalogueFixture::RecordingScreens screens;
        const ReportCatalogue report(s);
        EXPECT_EQ(report.run(request, screens, nullptr), ReportCatalogue::Outcome::Archived)
            << messages.shown.join('\n').toStdString();
        return TestSupport::pdfWords(report.archivePath());
    }

    static inline const QString Connection = QStringLiteral("une-ligne-un-montant");
    static QTemporaryDir* dir_;
    static QString root_;
    static QString error_;
};

QTemporaryDir* OneAmountPerLine::dir_ = nullptr;
QString OneAmountPerLine::root_;
QString OneAmountPerLine::error_;

QVector<qint64> allAmounts(const Pages& pages)
{
    QVector<qint64> all;
    for (const auto& page : pages) all += TestSupport::printedCents(page);
    return all;
}

TEST_F(OneAmountPerLine, InvoiceClaimAndExchangeFileGiveEachLineItsAmount)
{
    const TransferSelection invoice = biggestInvoice();
    const qint64 lines = invoice.lines.size();
    ASSERT_GE(lines, 2);
    for (const auto document : {TransferPrints::Document::Transmission, TransferPrints::Document::Reclamation}) {
        const TransferPrints::Print p = TransferPrints::invoice(db(), invoice, document, root_, {});
        SCOPED_TRACE(p.name.toStdString());
        OwnTemplatePrint print(p.templatePath, p.name, p.rows, p.extra, p.builtIn);
        ASSERT_TRUE(print.load());
        const QString pdf = dir_->filePath(p.name + ".pdf");
        ASSERT_TRUE(print.toPdf(pdf));
        const QVector<qint64> printed = allAmounts(TestSupport::pdfWords(pdf));
        EXPECT_GE(printed.count(LineCents), lines);
        EXPECT_EQ(printed.count(OnceCents), 0);
        EXPECT_TRUE(printed.contains(lines * LineCents)) << "the total adds its printed lines";
        EXPECT_TRUE(printed.contains(lines * SubtotalCents)) << "the sub-total adds its printed sub-totals";
    }

    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    ProvincialValidationContext context;
    context.main = db();
    context.validationConnection = "une-ligne-sigga-" + QUuid::createUuid().toString(QUuid::Id128);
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
    DbConnection::closeConnection(context.validationConnection);
    QString error;
    const auto rows = DbfReadBack::rows(folder + "/Traitex.DBF", &error);
    ASSERT_EQ(rows.size(), lines + 1) << error.toStdString();
    const int tot = rows[0].indexOf("TOT"), area = rows[0].indexOf("NBR_UNI");
    for (int r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r][tot], "2754.93");
        EXPECT_EQ(rows[r][area], "3.5");
    }
}

// Each works report prints no amount but whole numbers of lines: a line's 2 754.93 $, a group's
// or the list's total of them; the list's total is the database's count of lines at that amount.
TEST_F(OneAmountPerLine, WorksReportsPrintEachLineAtItsInvoicedAmount)
{
    const QStringList done = {"PE - Exécuté", "PF - Facturé"};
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
        for (qint64 cents : printed)
            if (cents % LineCents != 0) odd << Formats::currency(cents / 100.0);
        EXPECT_TRUE(odd.isEmpty()) << odd.mid(0, 20).join(", ").toStdString();
        EXPECT_TRUE(printed.contains(LineCents));
        if (c.lines > 0) EXPECT_EQ(*std::max_element(printed.begin(), printed.end()), c.lines * LineCents);
    }
}

} // namespace
