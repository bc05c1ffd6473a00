// Works lines whose amounts have fractions of a cent (3.3 ha at 612.36 $/ha = 2 020.788 $, printed
// 2 020.79 $), printed to PDF and read back with pdftotext: the invoice, the claim and the
// catalogue's money reports print every line at 2 020.79 $, so every amount they print (a row, a
// group's or a pass's total, the list's total) is a whole number of lines at 2 020.79 $, and the
// list's total is the database's count of lines at that amount. A total rounded from the exact sum
// (3 lines: 6 062.36 $ against 6 062.37 $ printed in rows) is not.
#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CatalogueFixture.h"
#include "PdfWords.h"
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

namespace {

using TestSupport::PdfWord;
using Pages = QVector<QVector<PdfWord>>;

const QString Session = QStringLiteral("au-cent");
constexpr qint64 LineCents = 202079; // 3.3 × 612.36 = 2 020.788, to the cent

class AmountsToTheCent : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        root_ = dir_->filePath(QStringLiteral("DataKaldo"));
        DemoData::Options options;
        options.owners = 60;
        options.dataRoot = root_;
        if (!DemoData::createDataRoot(options, &error_)) return;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("au-cent"));
        db.setDatabaseName(QDir(root_).filePath(QStringLiteral("MDB/DataKaldo.mdb")));
        if (!db.open()) {
            error_ = db.lastError().text();
            return;
        }
        DbConnection::addTextFunctions(db);
        if (ReportTemplates::installDefaults(root_, &error_) < 0) return;
        LotLists::rebuild(db);
        // Every amount a report makes is one line of 3.3 ha at 612.36 $/ha: executed and invoiced
        // lines, works in progress and prescribed works at the rate of their envelope; no budget.
        for (const char* sql :
             {"UPDATE Banque_f SET SUPERFICIE = 3.3, TAUX_TECH = 0, TAUX_EXEC = 612.36, TAUX = 612.36, R_S = 0, "
              "R_P = 0, R_D = 0, TEX_RED_E = 0, TEX_RED_T = 0",
              "UPDATE Banque_h SET SUPERFICIE = 3.3, TAUX = 612.36, R_S = 0, R_P = 0, R_D = 0",
              "UPDATE Banque_r SET SUPERF_F = 3.3", "UPDATE Banque_t SET S_PROGRAM = 3.3 WHERE S_PROGRAM > 0",
              "UPDATE Taux SET TAUX_AR = 612.36, BUDGET_AR = 0"})
            execSql(db, QString::fromLatin1(sql));
        execSql(db, QStringLiteral("INSERT INTO Sel_mult (CLE_SESSION, NO_ACT, NO_PROP, ID_PROP) SELECT :k, NO_ACT, "
                                   "NO_PROP, ID_PROP FROM Inf_prop"),
                {{"k", Session}});
    }

    static void TearDownTestSuite()
    {
        { QSqlDatabase::database(QStringLiteral("au-cent"), false).close(); }
        QSqlDatabase::removeDatabase(QStringLiteral("au-cent"));
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(error_.isEmpty()) << error_.toStdString(); }

    static QSqlDatabase db() { return QSqlDatabase::database(QStringLiteral("au-cent"), false); }
    static qint64 count(const QString& sql) { return queryValue(db(), sql).toLongLong(); }

    static Pages catalogue(CatalogueRequest request)
    {
        CatalogueSettings s;
        s.db = db();
        s.dataRoot = root_;
        s.imagesRoot = root_;
        s.selectionKey = Session;
        request.Ok_archive = true;
        Messages::Recorder messages;
        CatalogueFixture::RecordingScreens screens;
        const ReportCatalogue report(s);
        EXPECT_EQ(report.run(request, screens, nullptr), ReportCatalogue::Outcome::Archived)
            << messages.shown.join('\n').toStdString();
        return TestSupport::pdfWords(report.archivePath());
    }

    static CatalogueRequest works(int kind, const QStringList& states)
    {
        WorksReportChoices choices;
        choices.kind = kind;
        choices.states = states;
        choices.order = 0;
        const auto all = ReportTable::select(db(), QStringLiteral("SELECT CODE_INT, CODE_ACT, CODE_TRAV FROM TRAVAUX "
                                                                  "ORDER BY CODE_INT"));
        for (int r = 0; r < all->rowCount(); ++r)
            choices.works << WorksReportChoices::Work{all->value(r, 0).toString(), all->value(r, 1).toString(),
                                                      all->value(r, 2).toString()};
        return WorksReportRequest::build(choices, {});
    }

    static QTemporaryDir* dir_;
    static QString root_;
    static QString error_;
};

QTemporaryDir* AmountsToTheCent::dir_ = nullptr;
QString AmountsToTheCent::root_;
QString AmountsToTheCent::error_;

QVector<qint64> amounts(const QVector<PdfWord>& page) { return TestSupport::printedCents(page); }

// The amounts of the pages that are not a whole number of lines, as texts; the rate a line prints
// (612.36 $, or 612.00 $ where it prints whole dollars) is not an amount.
QStringList notWholeLines(const Pages& pages)
{
    QStringList odd;
    for (const auto& page : pages)
        for (qint64 cents : amounts(page))
            if (cents % LineCents != 0 && cents != 61236 && cents != 61200) odd << Formats::currency(cents / 100.0);
    return odd;
}

// The largest amount printed: the list's total.
qint64 largest(const Pages& pages)
{
    qint64 most = 0;
    for (const auto& page : pages)
        for (qint64 cents : amounts(page)) most = std::max(most, cents);
    return most;
}

TEST_F(AmountsToTheCent, InvoiceAndClaimTotalsAddThePrintedLines)
{
    // The invoice with the most lines: at least three, or a total rounded once would still agree.
    const auto biggest = ReportTable::select(db(), QStringLiteral(
        "SELECT F.ID, F.NUMERO, COUNT(*) AS N FROM Facture F, Banque_f B WHERE B.NO_FACT = F.NUMERO AND "
        "B.ETAT = 'PF' GROUP BY F.ID, F.NUMERO ORDER BY N DESC, F.ID"));
    ASSERT_GT(biggest->rowCount(), 0);
    const qint64 lines = biggest->value(0, "N").toLongLong();
    ASSERT_GE(lines, 3);
    const TransferSelection invoice = TransferLoading::invoice(db(), biggest->value(0, "ID").toLongLong());
    ASSERT_EQ(invoice.lines.size(), lines);
    for (const auto document : {TransferPrints::Document::Transmission, TransferPrints::Document::Reclamation}) {
        const TransferPrints::Print p = TransferPrints::invoice(db(), invoice, document, root_, {});
        SCOPED_TRACE(p.name.toStdString());
        OwnTemplatePrint print(p.templatePath, p.name, p.rows, p.extra, p.builtIn);
        ASSERT_TRUE(print.load());
        const QString pdf = dir_->filePath(p.name + ".pdf");
        ASSERT_TRUE(print.toPdf(pdf));
        const Pages pages = TestSupport::pdfWords(pdf);
        int lineAmounts = 0;
        for (const auto& page : pages)
            for (qint64 cents : amounts(page)) lineAmounts += cents == LineCents;
        EXPECT_GE(lineAmounts, lines); // each line prints its 2 020.79 $
        EXPECT_TRUE(notWholeLines(pages).isEmpty()) << notWholeLines(pages).mid(0, 20).join(", ").toStdString();
        // "Sous-total" and "Total": the database's lines, each to the cent.
        EXPECT_EQ(largest(pages), lines * LineCents);
    }
}

TEST_F(AmountsToTheCent, CatalogueMoneyReportsTotalTheirPrintedRows)
{
    const QStringList done = {"PE - Exécuté", "PF - Facturé"};
    const qint64 executed = count("SELECT COUNT(*) FROM Banque_f");
    const qint64 invoiced = count("SELECT COUNT(*) FROM Banque_f WHERE ETAT = 'PF'");
    // Works in progress count at the rate of their envelope; only those with one count.
    const qint64 inProgress = count("SELECT COUNT(*) FROM Banque_r T JOIN Taux X ON X.CODE_INT = T.CODE_INT AND "
                                    "X.ENV_BUDGET = T.ENV_BUDGET WHERE T.ETAT = 'EX'");
    ASSERT_GE(invoiced, 3);
    struct Case {
        const char* name;
        CatalogueRequest request;
        qint64 lines; // of the list's total
    };
    const Case cases[] = {
        {"Suivi des travaux", works(1, done), executed},
        {"Sommaire par no. de producteur", works(2, done), executed + inProgress},
        {"Compte rendu par activité", works(4, done), 0},
        {"Détail par facture", works(5, {"PF - Facturé"}), invoiced},
        {"Sommaire par technicien", works(11, done), 0},
        {"Historique de parcelle", {"HP1"}, count("SELECT COUNT(*) FROM Banque_h") + executed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pages pages = catalogue(c.request);
        ASSERT_FALSE(pages.isEmpty());
        const QStringList odd = notWholeLines(pages);
        EXPECT_TRUE(odd.isEmpty()) << odd.size() << " amounts: " << odd.mid(0, 20).join(", ").toStdString();
        if (c.lines > 0) EXPECT_EQ(largest(pages), c.lines * LineCents);
    }
}

} // namespace
