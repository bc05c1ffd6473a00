// The demonstration data root lets a new user transfer: its invoices and dispatches validate
// against the agencies' validation databases (but for the mistakes made on purpose) and write the
// seven exchange files laid in each agency folder.
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include "DbfReadBack.h"
#include "billing/AdministrativeTransfer.h"
#include "billing/AdministrativeValidation.h"
#include "billing/ForestTransfer.h"
#include "billing/ForestValidation.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "shell/DemoData.h"
#include "shell/DemoProvincial.h"

// Builds a full demonstration root with its provincial data and the list of mistakes made on
// purpose, then validates every invoice and dispatch, expecting rejections only on those mistakes
// and transferring the first invoice that passes.
TEST(DemoTransfer, InvoicesAndDispatchesValidateAndTransfer)
{
    QTemporaryDir dir;
    DemoData::Options options;
    options.dataRoot = dir.filePath("Demo");
    QString error;
    ASSERT_TRUE(DemoData::createDataRoot(options, &error)) << error.toStdString();
    QVector<DemoProvincial::Mistake> mistakes;
    ASSERT_TRUE(DemoProvincial::create(options.dataRoot, &error, &mistakes)) << error.toStdString();
    QStringList spoilt;
    // spoilt holds the prescription number of each deliberate mistake; a selection holding one of
    // them may be rejected and is never transferred.
    for (const auto& m : mistakes) spoilt << m.noPresc;

    // A fresh UUID keeps this connection name from clashing with any other connection still
    // registered.
    const QString mainName = "demo_transfer_" + QUuid::createUuid().toString(QUuid::Id128);
    {
        const QSqlDatabase main = DbConnection::openSqlite(mainName, options.dataRoot + "/MDB/DataKaldo.mdb", false);
        // The lines left to invoice hold the rates the report sheet gives from the dictionary: a
        // user who invoices them all makes invoices that pass. The wrong rate made on purpose sits
        // in an invoice of the demonstration.
        {
            QSqlQuery q(main);
            // Lists pending lines with no Taux row for their works code and envelope, or whose
            // rates differ from it: the technical rate is expected only when TEX_TEG is G or T and
            // the execution rate only when it is G or E, zero otherwise. A line with TEX_TEG 'E',
            // TAUX_TECH 0 and TAUX_EXEC equal to TAUX_SUBV passes.
            ASSERT_TRUE(q.exec("SELECT F.NO_PRESC || ' ' || F.TEX_TEG || ' ' || F.TAUX_TECH || '/' || F.TAUX_EXEC "
                               "FROM Banque_f F LEFT JOIN Taux T ON T.CODE_INT = F.CODE_INT AND T.ENV_BUDGET = F.ENV_BUDGET "
                               "WHERE F.ETAT = 'PE' AND (T.ID IS NULL "
                               "OR F.TAUX_TECH <> CASE WHEN F.TEX_TEG IN ('G', 'T') THEN T.TAUX_TECH ELSE 0 END "
                               "OR F.TAUX_EXEC <> CASE WHEN F.TEX_TEG IN ('G', 'E') THEN T.TAUX_SUBV ELSE 0 END)"));
            QStringList pending;
            while (q.next()) pending << q.value(0).toString();
            // On failure each offending line prints as prescription, TEX_TEG and
            // technical/execution rates.
            EXPECT_EQ(pending, QStringList()) << pending.join("\n").toStdString();
            // A mistake with a report must have no pending line left, its wrong rate sitting in an
            // already invoiced line.
            for (const auto& m : mistakes)
                if (m.report)
                    EXPECT_EQ(queryValue(main, "SELECT COUNT(*) FROM Banque_f WHERE NO_PRESC = :p AND ETAT = 'PE'",
                                         {{"p", m.noPresc}}).toInt(),
                              0)
                        << m.noPresc.toStdString();
        }
        ProvincialValidationContext context;
        context.main = main;
        context.validationConnection = "demo_sigga_" + QUuid::createUuid().toString(QUuid::Id128);
        context.columnKind = mainDatabaseColumnKind;
        TransferCriteria criteria;
        // Starting year; clean overwrites it for each invoice and the dispatch loop sets it back.
        criteria.programmeYear = "2023";
        Messages::Recorder recorder;
        AdministrativeValidation validation(context);

        // Every rejection of a line that is not one of the mistakes made on purpose.
        QStringList unexpected;
        // Validates one selection, writes every rejection into why and those on unspoilt
        // prescriptions into unexpected; returns the output folder only when no line is spoilt,
        // validation did not stop and transfer is allowed, otherwise an empty string.
        auto clean = [&](const TransferSelection& s, QStringList* why) {
            bool spoiltLine = false;
            for (int row = 0; row < s.lines.size(); ++row) spoiltLine |= spoilt.contains(s.lines.text(row, "No_presc"));
            // The rates of the demonstration are those of the year of the works.
            if (!s.modeEnvoi && !s.lines.isEmpty())
                criteria.programmeYear = s.lines.text(0, "Date_exc").left(4);
            const auto result = validation.run(s, criteria);
            for (const Rejection& r : result.rejections) {
                *why << s.number + " " + r.noPresc + " " + r.message;
                if (!spoilt.contains(r.noPresc)) unexpected << s.number + " " + r.noPresc + " " + r.message;
            }
            return !spoiltLine && !result.stopped && result.transferAllowed() ? result.folder : QString();
        };

        QStringList why;
        int invoices = 0, dispatches = 0;
        QString transferred;
        // Collects every invoice ID in ID order first, then loads and validates each invoice in
        // turn.
        for (const QVariant& id : [&] {
                 QVariantList ids;
                 QSqlQuery q(main);
                 q.exec("SELECT ID FROM Facture ORDER BY ID");
                 while (q.next()) ids << q.value(0);
                 return ids;
             }()) {
            const TransferSelection s = TransferLoading::invoice(main, id.toLongLong());
            // An invoice with no lines counts neither as passed nor as refused.
            if (s.lines.isEmpty()) continue;
            const QString folder = clean(s, &why);
            if (folder.isEmpty()) continue;
            ++invoices;
            // Only the first clean invoice is transferred, and its folder kept for the read-back;
            // later ones are only validated.
            if (transferred.isEmpty()) {
                // Reuses by name the validation connection the validation run registered, without
                // opening it again.
                AdministrativeTransfer transfer(main, QSqlDatabase::database(context.validationConnection, false), folder);
                ASSERT_TRUE(transfer.run(s, criteria)) << transfer.error().toStdString();
                transferred = folder;
            }
        }
        QSqlQuery q(main);
        // Each distinct dispatch number is loaded once, for the administrative destination.
        q.exec("SELECT DISTINCT NO_ENVOI FROM Inf_pres WHERE NO_ENVOI IS NOT NULL");
        while (q.next()) {
            const TransferSelection s =
                TransferLoading::dispatch(main, q.value(0).toString(), TransferSelection::Destination::Administratif);
            // Set back to 2023 since the last invoice's year may still be in criteria.
            criteria.programmeYear = "2023";
            // Adds one per dispatch that has lines and validates cleanly.
            dispatches += !s.lines.isEmpty() && !clean(s, &why).isEmpty();
        }
        // On failure why shows each rejection with its selection number.
        EXPECT_GT(invoices, 0) << why.join("\n").toStdString();
        EXPECT_GT(dispatches, 0) << why.join("\n").toStdString();
        // The archived invoices and those of the regional fund validate like the others.
        EXPECT_EQ(unexpected, QStringList()) << unexpected.join("\n").toStdString();
        // The exchange file is read back only when the DBF reader is available, and must hold more
        // than one row.
        if (!transferred.isEmpty() && DbfReadBack::available()) {
            const auto traitex = DbfReadBack::rows(transferred + "/Traitex.DBF", &error);
            EXPECT_GT(traitex.size(), 1) << error.toStdString();
        }
        // Closed inside the block, alongside the main connection closed after it.
        DbConnection::closeConnection(context.validationConnection);
    }
    // Closed once the block has destroyed the QSqlDatabase copies, so the connection is no longer
    // in use when removed.
    DbConnection::closeConnection(mainName);
}

// The forest transfer of a clean demonstration dispatch and invoice: the dictionary names only
// columns and fields that exist, so no row is reported, and the forest files read back.
TEST(DemoTransfer, ForestFilesOfACleanDispatchAndInvoice)
{
    QTemporaryDir dir;
    DemoData::Options options;
    options.dataRoot = dir.filePath("Demo");
    QString error;
    ASSERT_TRUE(DemoData::createDataRoot(options, &error)) << error.toStdString();
    ASSERT_TRUE(DemoProvincial::create(options.dataRoot, &error)) << error.toStdString();
    const QString mainName = "demo_forest_" + QUuid::createUuid().toString(QUuid::Id128);
    {
        const QSqlDatabase main = DbConnection::openSqlite(mainName, options.dataRoot + "/MDB/DataKaldo.mdb", false);
        ProvincialValidationContext context;
        context.main = main;
        context.validationConnection = "demo_forest_sigga_" + QUuid::createUuid().toString(QUuid::Id128);
        context.columnKind = mainDatabaseColumnKind;
        Messages::Recorder recorder;
        QStringList why;
        // A refused selection leaves its memo in why and returns false, so the caller goes on to
        // the next.
        auto transfer = [&](const TransferSelection& s, const char* file) {
            const ForestValidationResult v = ForestValidation(context).run(s);
            if (!v.transferAllowed()) {
                why << s.number + ": " + v.memo.join(" ");
                return false;
            }
            // The forest transfer also takes the column kind, which the administrative transfer
            // above does not.
            ForestTransfer t(main, QSqlDatabase::database(context.validationConnection, false), v.folder, mainDatabaseColumnKind);
            EXPECT_TRUE(t.run(s)) << t.error().toStdString();
            EXPECT_EQ(t.memo(), QStringList()) << s.number.toStdString();
            if (DbfReadBack::available()) {
                QString readError;
                EXPECT_GT(DbfReadBack::rows(v.folder + "/" + file, &readError).size(), 1) << readError.toStdString();
            }
            return true;
        };
        bool dispatchDone = false, invoiceDone = false;
        QSqlQuery q(main);
        q.exec("SELECT DISTINCT NO_ENVOI FROM Inf_pres WHERE NO_ENVOI IS NOT NULL ORDER BY NO_ENVOI");
        // Stops at the first dispatch that transfers.
        while (!dispatchDone && q.next())
            dispatchDone = transfer(TransferLoading::dispatch(main, q.value(0).toString(), TransferSelection::Destination::Forestier),
                                    "foretpre.dbf");
        q.exec("SELECT ID FROM Facture ORDER BY ID");
        // Invoices with no lines are skipped; the loop stops at the first one transferred.
        while (!invoiceDone && q.next()) {
            const TransferSelection s = TransferLoading::invoice(main, q.value(0).toLongLong());
            if (!s.lines.isEmpty()) invoiceDone = transfer(s, "foretrap.dbf");
        }
        EXPECT_TRUE(dispatchDone) << why.join("\n").toStdString();
        EXPECT_TRUE(invoiceDone) << why.join("\n").toStdString();
        DbConnection::closeConnection(context.validationConnection);
    }
    DbConnection::closeConnection(mainName);
}

// The demonstration the journeys use has a handful of owners: a user who invoices every pending
// line makes invoices the province accepts, the wrong execution rate made on purpose being none of them.
TEST(DemoTransfer, ASmallDemonstrationInvoicesItsPendingLinesWithoutRefusal)
{
    QTemporaryDir dir;
    DemoData::Options options;
    // Four owners make the small demonstration the journeys use.
    options.owners = 4;
    options.dataRoot = dir.filePath("Demo");
    QString error;
    ASSERT_TRUE(DemoData::createDataRoot(options, &error)) << error.toStdString();
    QVector<DemoProvincial::Mistake> mistakes;
    ASSERT_TRUE(DemoProvincial::create(options.dataRoot, &error, &mistakes)) << error.toStdString();
    const QString mainName = "demo_small_" + QUuid::createUuid().toString(QUuid::Id128);
    {
        const QSqlDatabase main = DbConnection::openSqlite(mainName, options.dataRoot + "/MDB/DataKaldo.mdb", false);
        // A wrong rate made on purpose sits in an invoice of the demonstration, never on a pending line.
        for (const auto& m : mistakes)
            if (m.report)
                EXPECT_EQ(queryValue(main, "SELECT COUNT(*) FROM Banque_f WHERE NO_PRESC = :p AND NO_RAP = '1' AND "
                                           "(ETAT <> 'PF' OR COALESCE(NO_FACT, '') = '')", {{"p", m.noPresc}}).toInt(), 0)
                    << m.noPresc.toStdString();

        // Every pending line invoiced, one invoice per agency as the invoicing window makes them.
        QSqlQuery agencies(main);
        // Finds the adviser (CONS_FOR) of each agency with pending lines, matching the agency
        // code's first two characters to those of the municipality's agency text, so "01
        // Vallée-Verte" matches code "01".
        ASSERT_TRUE(agencies.exec("SELECT DISTINCT A.CONS_FOR FROM Banque_f F JOIN Inf_pres P ON P.NO_PRESC = F.NO_PRESC "
                                  "JOIN Inf_prop L ON L.ID_PROP = P.ID_PROP JOIN Municipa M ON M.CODE_MUNIC = L.MUNICIP "
                                  "JOIN agence A ON SUBSTR(A.CODE, 1, 2) = SUBSTR(M.AGENCE, 1, 2) WHERE F.ETAT = 'PE'"));
        QStringList advisers;
        while (agencies.next()) advisers << agencies.value(0).toString();
        ASSERT_FALSE(advisers.isEmpty());
        ProvincialValidationContext context;
        context.main = main;
        context.validationConnection = "demo_small_sigga_" + QUuid::createUuid().toString(QUuid::Id128);
        context.columnKind = mainDatabaseColumnKind;
        Messages::Recorder recorder;
        for (const QString& adviser : advisers) {
            // One invoice number per adviser: an adviser "07" gives "2023070999".
            const QString pending = "2023" + adviser + "0999";
            execSql(main, "INSERT INTO Facture (NUMERO, DATE) VALUES (:n, '2023-12-20')", {{"n", pending}});
            // Marks every pending line of that adviser's agencies as invoiced under the new
            // number, one invoice per agency as the window does.
            execSql(main, "UPDATE Banque_f SET ETAT = 'PF', NO_FACT = :n WHERE ETAT = 'PE' AND NO_PRESC IN "
                          "(SELECT P.NO_PRESC FROM Inf_pres P JOIN Inf_prop L ON L.ID_PROP = P.ID_PROP JOIN Municipa M "
                          "ON M.CODE_MUNIC = L.MUNICIP JOIN agence A ON SUBSTR(A.CODE, 1, 2) = SUBSTR(M.AGENCE, 1, 2) "
                          "WHERE A.CONS_FOR = :c)", {{"n", pending}, {"c", adviser}});
            const TransferSelection s = TransferLoading::invoice(
                main, queryValue(main, "SELECT ID FROM Facture WHERE NUMERO = :n", {{"n", pending}}).toLongLong());
            ASSERT_FALSE(s.lines.isEmpty()) << pending.toStdString();
            TransferCriteria criteria;
            // The year of the works, from the first line's date, picks the rates to validate
            // against.
            criteria.programmeYear = s.lines.text(0, "Date_exc").left(4);
            const AdministrativeValidationResult result = AdministrativeValidation(context).run(s, criteria);
            QStringList refused;
            for (const Rejection& r : result.rejections) refused << r.noPresc + " " + r.message;
            // Any refusal prints with its prescription, then the transfer must be allowed.
            EXPECT_EQ(refused, QStringList()) << pending.toStdString();
            EXPECT_TRUE(result.transferAllowed()) << pending.toStdString();
        }
        // The validation connection is closed before the main one.
        DbConnection::closeConnection(context.validationConnection);
    }
    DbConnection::closeConnection(mainName);
}
