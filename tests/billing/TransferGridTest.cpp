// What the transfer window's grids show, without a screen: the columns a loaded query holds under
// their French titles, and the line a rejection row points at.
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
