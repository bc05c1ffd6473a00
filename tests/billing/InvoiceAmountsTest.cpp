// An invoiced line's amounts rounded once to the cent, and what adds them: the invoice's and the
// claim's "Sous-total" and "Total" read back from their PDF with pdftotext, and the exchange file's
// line totals read back with python3-dbfread.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DbfReadBack.h"
#include "PdfWords.h"
#include "TransferWorld.h"
#include "billing/AdministrativeTransfer.h"
#include "billing/LineAmounts.h"
#include "billing/TransferPrints.h"
#include "documents/OwnTemplatePrint.h"
#include "platform/Dataset.h"
#include "reports/ReportTemplates.h"

namespace {

// How many times the pages print the text, word after word.
int printed(const QVector<QVector<TestSupport::PdfWord>>& pages, const QString& text)
{
    const QStringList words = text.split(' ');
    int found = 0;
    for (const auto& page : pages)
        for (int i = 0; i + words.size() <= page.size(); ++i) {
            int k = 0;
            while (k < words.size() && page[i + k].text == words[k]) ++k;
            found += k == words.size();
        }
    return found;
}

TEST(LineAmounts, EachLineIsMadeFromItsStoredQuantityAndPrintedSubtotal)
{
    struct Case {
        QVariant area, tech, exec, redE, redT;
        const char* subtotal;
        const char* total;
    };
    const Case cases[] = {
        {3.3, 0.0, 612.36, 0.0, 0.0, "2020.79", "2020.79"},           // 2 020.788
        {2.5, 20.25, 100.5, 0.0, 0.0, "301.88", "301.88"},            // 301.875: a half, to the even cent
        {0.5, 0.25, 0.0, 0.0, 0.0, "0.12", "0.12"},                   // 0.125: a half, to the even cent
        {0.5, 0.25, 0.0, 0.01, 0.0, "0.12", "0.11"},                  // the printed subtotal less the reduction
        {2.5, 0.0, 488888.849, 1.25, 0.5, "1222222.12", "1222220.37"}, // 1 222 222.1225
        {0.35, 1.3, 0.0, 0.0, 0.0, "0.46", "0.46"},                   // 0.455 as typed, not 0.45499…
        {QVariant(), 120.0, 800.0, 0.0, 0.0, "0.00", "0.00"},
        {3.5, 171.01, 616.36, 0.37, 0.50, "2755.80", "2754.93"},       // 2 755.795: a half, then the reductions
        {3.255, 0.0, 10.01, 0.0, 0.0, "32.58", "32.58"},              // 32.58255: 3.255 ha as stored, not 3.26
        {18.255, 0.0, 100.0, 0.0, 0.0, "1825.50", "1825.50"},        // 18.255 ha, as the exchange file holds it
        {18.255, 450.37, 0.0, 0.37, 0.50, "8221.50", "8220.63"},     // 8 221.504 35 less 0.87
        {2.345, 0.0, 405.0, 0.0, 0.0, "949.72", "949.72"},           // 2 345 plants: 949.725, a half, to the even cent
        {1.675, 0.0, 405.0, 0.0, 0.0, "678.38", "678.38"},           // 678.375, a half, to the even cent
        {18.255000000000003, 0.0, 100.0, 0.0, 0.0, "1825.50", "1825.50"}, // a stored real's binary noise dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtotal);
        const Decimal subtotal = LineAmounts::subtotal(c.area, c.tech, c.exec);
        EXPECT_EQ(subtotal.toString(2), c.subtotal);
        EXPECT_EQ(LineAmounts::total(subtotal, c.redE, c.redT).toString(2), c.total);
    }
}

// A line's two sides: the technical one its quantity × Taux_tech to the cent less its own
// reduction, the execution one the rest of the line's amount, so the two always add to it.
TEST(LineAmounts, TheTwoSidesAddToTheLinesAmount)
{
    struct Case {
        QVariant quantity, tech, exec, redE, redT;
        const char *techSide, *execSide, *amount;
    };
    const Case cases[] = {
        {3.5, 171.01, 616.36, 0.37, 0.50, "598.04", "2156.89", "2754.93"},  // 598.535 and 2 755.795: halves
        {18.255, 450.37, 0.0, 0.37, 0.50, "8221.00", "-0.37", "8220.63"},  // the execution reduction on its side
        {2.345, 0.0, 405.0, 0.0, 0.0, "0.00", "949.72", "949.72"},
        {0.5, 0.25, 0.25, 0.0, 0.0, "0.12", "0.13", "0.25"},                // 0.125 to the even cent, 0.25 whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const LineAmounts::Parts p = LineAmounts::parts(c.quantity, c.tech, c.exec, c.redE, c.redT);
        EXPECT_EQ(p.tech.toString(2), c.techSide);
        EXPECT_EQ(p.exec.toString(2), c.execSide);
        EXPECT_EQ(p.amount.toString(2), c.amount);
        EXPECT_EQ(p.amount, LineAmounts::amount(c.quantity, c.tech, c.exec, c.redE, c.redT));
        EXPECT_EQ(p.techSubtotal + p.execSubtotal, p.subtotal);
    }
}

// The amount from the sums a line stores, with its deductions of area and per cent where given:
// the invoice's amount when they are none.
TEST(LineAmounts, TheStoredSumsGiveTheSameAmount)
{
    struct Case {
        QVariant area, rS, taux, rP, rD;
        const char* amount;
    };
    const Case cases[] = {
        {3.5, 0, 171.01 + 616.36, 0, 0.37 + 0.50, "2754.93"},  // the sub-total to the cent first
        {2.5, 0, 20.25 + 100.5, 0, 0.0, "301.88"},
        {0.5, 0, 0.1 + 0.15, 0, 0.0, "0.12"},                  // 0.25000000000000003 is 0.25
        {2.5, 0.5, 100.0, 10, 20.0, "160.00"},                 // (2.5 − 0.5) × 100 × 90 % − 20
        {3.255, 0, 10.01, 0, 0.0, "32.58"},                    // 3.255 ha as stored
        {18.255, 0, 450.37, 0, 0.87, "8220.63"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(LineAmounts::invoiced(c.area, c.rS, c.taux, c.rP, c.rD).toString(2), c.amount);
    }
}

// Eight lines of 2.5 ha at 488 888.849 $/ha, 1 222 222.1225 $ each: the invoice and the claim
// print each at 1 222 222.12 $ and their sums at 9 777 776.96 $, the exact sum rounded
// (9 777 776.98 $) nowhere; the exchange file's line totals are the printed ones.
TEST(InvoiceAmounts, SumsAddTheCentsTheirLinesPrint)
{
    TransferWorld w;
    w.onMain("UPDATE Banque_f SET SUPERFICIE = 2.5, TAUX_TECH = 0, TAUX_EXEC = 488888.849, TAUX = 488888.849");
    QStringList columns;
    const QSqlRecord record = w.main().record("Banque_f");
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare("ID", Qt::CaseInsensitive) != 0) columns << record.fieldName(i);
    for (int copy = 0; copy < 7; ++copy)
        w.onMain(QString("INSERT INTO Banque_f (%1) SELECT %1 FROM Banque_f WHERE ID = (SELECT MIN(ID) FROM Banque_f)")
                     .arg(columns.join(", ")));
    const TransferSelection invoice = w.invoice();
    ASSERT_EQ(invoice.lines.size(), 8);
    QTemporaryDir root;
    ASSERT_GE(ReportTemplates::installDefaults(root.path()), 0);
    for (const auto document : {TransferPrints::Document::Transmission, TransferPrints::Document::Reclamation}) {
        const TransferPrints::Print p = TransferPrints::invoice(w.main(), invoice, document, root.path(), {});
        SCOPED_TRACE(p.name.toStdString());
        OwnTemplatePrint print(p.templatePath, p.name, p.rows, p.extra, p.builtIn);
        ASSERT_TRUE(print.load());
        const QString pdf = root.filePath(p.name + ".pdf");
        ASSERT_TRUE(print.toPdf(pdf));
        const auto pages = TestSupport::pdfWords(pdf);
        EXPECT_GE(printed(pages, "1 222 222.12 $"), 8);
        EXPECT_GE(printed(pages, "9 777 776.96 $"), 1);
        EXPECT_EQ(printed(pages, "9 777 776.98 $"), 0);
    }

    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    AdministrativeTransfer transfer(w.main(), w.validation(), w.folder());
    ASSERT_TRUE(transfer.run(invoice, w.criteria)) << transfer.error().toStdString();
    QString error;
    const auto rows = DbfReadBack::rows(w.folder() + "/Traitex.DBF", &error);
    ASSERT_EQ(rows.size(), 9) << error.toStdString();
    const int tot = rows[0].indexOf("TOT");
    for (int r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r][tot], "1222222.12");
}

// An area measured to the thousandth is printed, written to the exchange file and used as it is
// stored: 18.255 ha at 100 $/ha is 18.255 ha and 1 825.50 $ on the invoice and in Traitex, never
// 1 826.00 $ made from 18.26 ha.
TEST(InvoiceAmounts, AnAreaIsUsedAsItIsPrinted)
{
    TransferWorld w;
    w.onMain("UPDATE Banque_f SET SUPERFICIE = 18.255, TAUX_TECH = 0, TAUX_EXEC = 100, TAUX = 100, TEX_RED_E = 0, "
             "TEX_RED_T = 0, R_D = 0");
    const TransferSelection invoice = w.invoice();
    ASSERT_EQ(invoice.lines.size(), 1);
    QTemporaryDir root;
    ASSERT_GE(ReportTemplates::installDefaults(root.path()), 0);
    const TransferPrints::Print p =
        TransferPrints::invoice(w.main(), invoice, TransferPrints::Document::Transmission, root.path(), {});
    OwnTemplatePrint print(p.templatePath, p.name, p.rows, p.extra, p.builtIn);
    ASSERT_TRUE(print.load());
    const QString pdf = root.filePath(p.name + ".pdf");
    ASSERT_TRUE(print.toPdf(pdf));
    const auto pages = TestSupport::pdfWords(pdf);
    EXPECT_GE(printed(pages, "18.255"), 1);
    EXPECT_EQ(printed(pages, "18.26"), 0);
    EXPECT_GE(printed(pages, "1 825.50 $"), 1);
    EXPECT_EQ(printed(pages, "1 826.00 $"), 0);

    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    AdministrativeTransfer transfer(w.main(), w.validation(), w.folder());
    ASSERT_TRUE(transfer.run(invoice, w.criteria)) << transfer.error().toStdString();
    QString error;
    const auto rows = DbfReadBack::rows(w.folder() + "/Traitex.DBF", &error);
    ASSERT_EQ(rows.size(), 2) << error.toStdString();
    EXPECT_EQ(rows[1][rows[0].indexOf("NBR_UNI")], "18.255");
    EXPECT_EQ(rows[1][rows[0].indexOf("TOT")], "1825.5");
}

} // namespace
