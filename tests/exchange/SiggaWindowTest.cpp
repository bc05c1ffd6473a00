// "Maintenance SIGGA" over the data module: the preparation lists the unmatched lots, a lot shows
// its owner's provincial lots, the pop-up commands take it off the list, and the printed list of
// unmatched lots read back from its PDF.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "StandInServers.h"
#include "TestSupport.h"
#include "exchange/LotReference.h"
#include "exchange/TMaj_Sigga.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "reports/ReportRenderer.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/TDataModule1.h"
#include "shell/reference/ReferenceReports.h"
#include "sheets/ValidationDatabase.h"

namespace {

// Builds a SQLite main database with one agency, one municipality, one producer and two lots, plus
// a validation database of provincial lots, then drives TMaj_Sigga through the global DataModule1.
// The first test runs the preparation (L1 is matched, L2 stays listed), associates L2 with its
// owner's second provincial lot, then marks it as never present; listed() reads the unmatched list
// from Rap_sql_tmp. The second test renders the unmatched-lot report to a PDF and reads back its
// page size and text with pdfinfo and pdftotext. SetUp creates and fills the tables before
// DataModule1 builds its catalogue, and TearDown deletes the module before releasing the
// connection.
class SiggaWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears global state left by an earlier test before the database is opened.
        Global_v::reset();
        QDir().mkpath(dir.filePath("MDB"));
        // Sigga_valid.mdb is created in AR01/valid, and AR01 is the agency's CHEMIN_MRN.
        QDir().mkpath(dir.filePath("AR01/valid"));
        db = DbConnection::openSqlite(TDataModule1::Kaldo, dir.filePath("MDB/DataKaldo.mdb"), true);
        QString error;
        ASSERT_TRUE(MainSchema::ensure(db, &error)) << error.toStdString();
        execSql(db, "INSERT INTO agence (CODE, PROGRAMME, CHEMIN_MRN) VALUES ('01', 'AR', :f)",
                {{"f", dir.filePath("AR01")}});
        // AGENCE holds a code and a name; the expected message shows the lots counted for agency
        // '01'.
        execSql(db, "INSERT INTO Municipa (CODE_MUNIC, AGENCE) VALUES ('M1', '01 Vallée-Verte')");
        execSql(db, "INSERT INTO Inf_prod (NO_ACT, NO_PROD, NOM_PROD) VALUES ('0001', 'P-1', 'L''Heureux, Anne')");
        // L1's rang '03 Nord' and lot 12 match the provincial 03/12 lot. L2's rang 03 and lot 99
        // match none, so L2 stays on the list.
        execSql(db, "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, MUNICIP, UNITE_C, RANG, LOT, NO_PLAN_G) VALUES "
                    "('L1', '0001', '01', 'M1', 'C1', '03 Nord', '12', 'PAF-7'), "
                    "('L2', '0001', '02', 'M1', 'C1', '03', '99', NULL)");
        {
            QSqlDatabase valid = DbConnection::openSqlite("sigga_setup", dir.filePath("AR01/valid/Sigga_valid.mdb"), true);
            EXPECT_TRUE(ValidationDatabase::createTables(valid, &error)) << error.toStdString();
            // The first two provincial lots belong to producer P-1 through Statut. The third
            // belongs to another producer and must not show for L2.
            execSql(valid, "INSERT INTO lot (Canton, Rang, Lot, Partlot, Statut, Matricule, Date_exp) VALUES "
                           "('C1', '04', '15', 'B', 'P-1', 'MAT-15', '2028-01-31'), "
                           "('C1', '03', '12', '', 'P-1', 'MAT-12', '2027-03-31'), "
                           "('C9', '01', '1', '', 'AUTRE', '', NULL)");
            // The handle is released before removeDatabase, so Qt does not warn that the
            // connection is still in use.
            valid = QSqlDatabase();
            QSqlDatabase::removeDatabase("sigga_setup");
        }
        DataModule1 = new TDataModule1;
        DataModule1->createCatalogue(DataModule1, db);
    }
    void TearDown() override
    {
        delete DataModule1;
        DataModule1 = nullptr;
        db = QSqlDatabase();
    }
    QStringList listed() const
    {
        QStringList ids;
        Dataset* list = DataModule1->Rap_sql_tmp;
        // Walks Rap_sql_tmp from first to eof collecting ID_PROP, then returns to the first row so
        // the list is not left at its end.
        for (list->first(); !list->eof(); list->next()) ids << list->field("ID_PROP").asString();
        list->first();
        return ids;
    }
    QTemporaryDir dir;
    QSqlDatabase db;
    Messages::Recorder messages;
};

} // namespace

TEST_F(SiggaWindow, PreparationThenAssociationTakesLotsOffTheList)
{
    TMaj_Sigga window;
    ASSERT_TRUE(DataModule1->wwAgence->active());
    // Button1Click asks once, naming the agency folder, before it prepares.
    window.Button1Click();
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked.first(), "Désirez-vous préparer " + dir.filePath("AR01"));
    // The municipality names its agency by code and name; the message counts the lots.
    ASSERT_EQ(messages.shown, QStringList{"Préparation terminée !!!\n1 lot(s) de l'agence associé(s) à la référence "
                                          "provinciale, 1 sans correspondance."});
    EXPECT_EQ(listed(), QStringList{"L2"}); // L1 matched rang 03, lot 12

    // The unmatched lot shows its owner's two provincial lots, not the other producer's.
    window.wwDBGrid1RowChanged();
    EXPECT_EQ(window.NomProd->text(), "L'Heureux, Anne");
    EXPECT_EQ(window.wwDBGrid2->model()->rowCount(), 2);
    DataModule1->SIGGA_lot->first(); // ordered by rang: 03 first, then 04
    DataModule1->SIGGA_lot->next();
    // Associating the second provincial lot (rang 04, lot 15, part B) writes 04, 15B and SIGGA 'O'
    // on L2 and takes it off the list.
    window.Associer1Click();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(queryValue(db, "SELECT RANG || '/' || LOT || '/' || SIGGA FROM Inf_prop WHERE ID_PROP = 'L2'").toString(),
              "04/15B/O");

    // "Jamais présent" on a lot put back on the list takes it off again, for good.
    execSql(db, "UPDATE Inf_prop SET SIGGA = 'N' WHERE ID_PROP = 'L2'");
    // L2 was set back to 'N' directly in the table, so the list is refreshed to show it again
    // before the command.
    DataModule1->Rap_sql_tmp->refresh();
    window.JamaisprsentdansSIGGA1Click();
    EXPECT_TRUE(listed().isEmpty());
    // 'X' marks a lot as never present, which keeps it off the list.
    EXPECT_EQ(queryValue(db, "SELECT SIGGA FROM Inf_prop WHERE ID_PROP = 'L2'").toString(), "X");

    window.close();
    // Closing the window closes the connection to the validation database.
    EXPECT_FALSE(DataModule1->ADOConnection_SIGGA().isOpen());
}

TEST_F(SiggaWindow, TheUnmatchedListPrintsItsElevenColumnsOnLandscapeLetter)
{
    // Puts every lot on the unmatched list with a start date.
    execSql(db, "UPDATE Inf_prop SET SIGGA = 'N', DATE_PSG = '2026-04-30'");
    QString error;
    auto report = ReferenceReports::renderList(LotReference::UnmatchedReportLayout, LotReference::unmatchedReportColumns(),
                                               LotReference::unmatchedReportRows(db), &error);
    ASSERT_TRUE(report) << error.toStdString();
    EXPECT_EQ(report->title(), "Liste des lots non associés aux SIGGA");
    const QString pdf = dir.filePath("lots.pdf");
    ReportOutput output(pdf, report->title());
    // Both add and finish must succeed for the PDF to be complete.
    ASSERT_TRUE(output.add(*report) && output.finish()) << output.error().toStdString();

    QString info;
    ASSERT_TRUE(StandIn::run("pdfinfo", {pdf}, &info)) << info.toStdString();
    // 792 x 612 points is Letter (11 x 8.5 in at 72 points per inch) turned to landscape.
    EXPECT_TRUE(info.contains("792 x 612 pts")) << info.toStdString(); // Letter, landscape
    QString text;
    // -layout keeps each column's text on its line, and '-' sends the text to the output read back
    // here.
    ASSERT_TRUE(StandIn::run("pdftotext", {"-layout", pdf, "-"}, &text)) << text.toStdString();
    // Checks the column titles, L1's owner, plan and rang, and the footer by their text, not their
    // position.
    for (const char* expected : {"Liste des lots non associés aux SIGGA", "No.act", "Municipalité", "Début statut",
                                 "Fin statut", "L'Heureux, Anne", "PAF-7", "03 Nord", "Page 1 de 1", "Imprimé le"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}
