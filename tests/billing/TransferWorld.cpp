/*
 * Prepares a test database for the administrative transfer. The constructor fills the main
 * database's rows so that they describe one planted invoice with a known invoice number, dispatch
 * and producer, then reads back that invoice's id and writes each transfer file with its layout
 * and no records. validate runs the administrative validation on a selection and returns its
 * rejections as text.
 */
#include "TransferWorld.h"

#include <QFile>
#include <gtest/gtest.h>

#include "billing/AdministrativeTransfer.h"
#include "platform/DbfWriter.h"

TransferWorld::TransferWorld(Engine engine) : ProvincialWorld(engine)
{
    // When the world is unavailable, nothing is written, and factureId and criteria keep their
    // defaults.
    if (!available()) return;
    onMain("UPDATE Inf_prod SET NOM_PROD = 'Tremblay, Jean'");
    onMain("UPDATE Inf_prop SET FEUILLET = '21E05', ECHELLE = '1:20000', NO_PROP = '01'");
    onMain("UPDATE Inf_pres SET NO_ENVOI = ?, PNO_PARC = '12', PUNITE = '2.5'", {DispatchNo});
    onMain("UPDATE Banque_f SET ETAT = 'PF', NO_FACT = ?, CODE_INT = '101', CLASSE_T = '1', CODE_TRAV = 'PLRE', "
           "TEX_RED_E = 0, TEX_RED_T = 0",
           {InvoiceNo});
    onMain("UPDATE Banque_t SET SUPERF_P = 2.5");
    onMain("UPDATE TRAVAUX SET TRAITEMENT = 'Plantation', GROUPE = 'RE' WHERE CODE_INT = '101'");
    onMain("INSERT INTO Facture (NUMERO, DATE) VALUES (?, '2023-11-02')", {InvoiceNo});
    // The id is read back by InvoiceNo, so the Facture insert above must come first.
    factureId = queryValue(main(), "SELECT ID FROM Facture WHERE NUMERO = :n", {{"n", InvoiceNo}}).toLongLong();
    criteria.programmeYear = "2023";
    QFile::remove(folder() + "/Presc.dbf"); // the world's own, of one field
    // Each file gets its layout and an empty record list.
    for (const QString& name : AdministrativeTransfer::fileNames()) {
        QString error;
        EXPECT_TRUE(DbfWriter::write(folder() + "/" + name, AdministrativeTransfer::layout(name), {}, &error))
            << error.toStdString();
    }
}

QStringList TransferWorld::validate(const TransferSelection& selection, bool* allowed)
{
    AdministrativeValidation validation(context);
    const AdministrativeValidationResult result = validation.run(selection, criteria);
    // allowed may be null, and then only the rejections are returned.
    if (allowed) *allowed = result.transferAllowed();
    QStringList out;
    for (const Rejection& r : result.rejections) {
        EXPECT_EQ(r.noPresc, noPresc());
        EXPECT_EQ(r.nomProd, "Tremblay, Jean");
        // For example, record 3 with "Classe de terrain vide" gives "3|Classe de terrain vide".
        out << QString("%1|%2").arg(r.record).arg(r.message);
    }
    return out;
}
