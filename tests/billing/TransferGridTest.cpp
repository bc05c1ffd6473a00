// What the transfer window's grids show, without a screen: the columns a loaded query holds under
// their French titles, and the line a rejection row points at.
#include <QHash>
#include <gtest/gtest.h>

#include "TransferWorld.h"
#include "billing/TransferGrid.h"

TEST(TransferGrid, ColumnsFollowTheLoadedQueryInTheGridsOrder)
{
    TransferLines lines;
    lines.columns = QStringList{"Id", "pno_parc", "NOM_PROD", "Total", "Inconnue"};  // any letter case
    const QVector<TransferGrid::Column> columns = TransferGrid::lineColumns(lines);
    ASSERT_EQ(columns.size(), 3);
    const struct {
        const char* field;
        const char* title;
        int queryColumn;
    } expected[] = {{"Nom_prod", "Propriétaire", 2}, {"Pno_parc", "Strate", 1}, {"Total", "Total", 3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(columns[i].field, expected[i].field);
        EXPECT_EQ(columns[i].title, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(columns[i].queryColumn, expected[i].queryColumn);
    }
}

// The loaded invoice's line shows the quantity its sub-total and total are made from, with the
// decimals it holds, and its amounts to the cent.
TEST(TransferGrid, ALineShowsTheQuantityItsAmountsAreMadeFrom)
{
    struct Case {
        const char *area, *tech, *exec, *redE, *redT;
        const char *shownArea, *subtotal, *total;
    };
    const Case cases[] = {
        {"18.255", "450.37", "0", "0.37", "0.5", "18.255", "8221.50", "8220.63"},
        {"3.5", "171.01", "616.36", "0.37", "0.5", "3.50", "2755.80", "2754.93"},
        {"2.345", "0", "405", "0", "0", "2.345", "949.72", "949.72"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        TransferWorld w;
        w.onMain(QString("UPDATE Banque_f SET SUPERFICIE = %1, TAUX_TECH = %2, TAUX_EXEC = %3, TEX_RED_E = %4, "
                         "TEX_RED_T = %5")
                     .arg(c.area, c.tech, c.exec, c.redE, c.redT));
        const TransferSelection invoice = w.invoice();
        ASSERT_EQ(invoice.lines.size(), 1);
        QHash<QString, QString> shown;
        for (const TransferGrid::Column& column : TransferGrid::lineColumns(invoice.lines))
            shown[column.field] = TransferGrid::cellText(column, invoice.lines.rows[0].value(column.queryColumn));
        EXPECT_EQ(shown["Superficie"], c.shownArea);
        EXPECT_EQ(shown["Stotal"], c.subtotal);
        EXPECT_EQ(shown["Total"], c.total);
        EXPECT_EQ(shown["Tex_red_t"], QString::fromLatin1(c.redT) == "0" ? "0.00" : "0.50");
    }
}

TEST(TransferGrid, ARejectionRowPointsAtItsLineWithinTheLoadedOnes)
{
    const QVector<Rejection> listed = {{3, "0303507230003", "Classe de terrain vide", "Tremblay, Jean", {}},
                                       {9, "0303507230004", "Le lot 12 est inexistant", "Côté, Anne", {}}};
    const struct {
        int row;
        int lineCount;
        int line;
    } cases[] = {
        {0, 5, 2},   // record 3 is the third line
        {1, 5, 4},   // a record past the lines: the last one
        {2, 5, 0},   // the empty last row: the first line
        {-1, 5, 0},  // no row chosen
        {0, 0, 0},   // nothing loaded
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransferGrid::lineOfRejection(listed, c.row, c.lineCount), c.line) << c.row << "/" << c.lineCount;
    EXPECT_EQ(TransferGrid::rejectionCells(listed[0]),
              (QStringList{"3", "0303507230003", "Classe de terrain vide", "Tremblay, Jean"}));
}

TEST(TransferGrid, TheLoadedInvoiceGivesTheCorrectionsTheirLineAndItsHistoryReturn)
{
    TransferWorld w;
    const TransferSelection s = w.invoice();
    ASSERT_EQ(s.lines.size(), 1);
    const InvoiceCorrections::CurrentLine line = TransferGrid::currentLine(s.lines, 0);
    EXPECT_EQ(line.noPresc, s.lines.text(0, "No_presc"));
    EXPECT_EQ(line.id, s.lines.value(0, "Id").toLongLong());
    EXPECT_GT(line.id, 0);
    EXPECT_TRUE(line.codeInt.isEmpty());  // the invoice query has no Code_int
    EXPECT_EQ(TransferGrid::currentLine(s.lines, 1).id, 0);  // past the lines: none

    const InvoiceCorrections::HistoryReturn in = TransferGrid::historyReturn(s, "02", QDate(2026, 12, 14));
    EXPECT_EQ(in.agencyCode, std::optional<QString>("02"));
    EXPECT_EQ(in.factureId, s.factureId);
    EXPECT_EQ(in.lineIds, QVector<qlonglong>{line.id});
    EXPECT_EQ(in.today, QDate(2026, 12, 14));

    const TransferGrid::Choices choices = TransferGrid::choices(w.main(), QString());
    EXPECT_EQ(choices.invoiceIds, QVector<qlonglong>{s.factureId});
    ASSERT_EQ(choices.invoiceLabels.size(), 1);
    EXPECT_TRUE(choices.invoiceLabels[0].startsWith(TransferWorld::InvoiceNo + "    ")) << choices.invoiceLabels[0].toStdString();
    EXPECT_EQ(choices.dispatches, QStringList{TransferWorld::DispatchNo});
}
