#pragma once
// The transfer window's prints without a screen: the invoice ("Transmission", facture.rtm), the
// claim ("Réclamation", reclamat.rtm), the dispatch list ("Envoi presc.", Envoi_presc.rtm) and the
// rejection list ("Liste des erreurs", the window's own layout). Each answers the template and the
// rows it prints; the window shows them in the preview, the designer or a PDF.
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <memory>

#include "billing/AdministrativeValidation.h"
#include "billing/TransferSelection.h"

class ReportTable;
class ReportExtraValues;

namespace TransferPrints {

struct Print {
    QString templatePath;   // the file to load
    QString builtIn;        // a layout shipped in the program, used while templatePath is missing
    QString name;           // shown in "Formulaire … inexistant"
    std::shared_ptr<ReportTable> rows;
    std::shared_ptr<ReportExtraValues> extra;
    bool landscapeLetter = false;
};

enum class Document { Transmission, Reclamation };

// The loaded invoice's lines in the print's order ("F.No_fact,F.Code_Act,D.Nom_prod"), with the
// number, the Facture date and the sums of Stotal and Total as extra values. chosenTemplate: the
// file picked in the template list, empty for <dataRoot>/RTM/facture.rtm or reclamat.rtm. Throws
// DatasetError (nothing loaded: a French message).
Print invoice(const QSqlDatabase& db, const TransferSelection& selection, Document document,
              const QString& dataRoot, const QString& chosenTemplate);

// The loaded dispatch's rows, whatever the destination it was loaded for, as NO_PRESC, NOM_PROD,
// CODE_ACT, TRAITEMENT and SUPERFICIE, with TITRE the dispatch number. Throws DatasetError.
Print dispatch(const TransferSelection& selection, const QString& dataRoot, const QString& chosenTemplate);

// The rejection rows through the session's Tmp_rap2 rows (No_presc, Resp the owner, Nom_prod the
// message), which are deleted again once read. Throws DatasetError.
Print errors(const QSqlDatabase& db, const QString& sessionKey, const QVector<Rejection>& rejections,
             const QDateTime& now);

// The forest commands' message report ("Validation des données forestières", the window's own
// layout): one row LIGNE per memo line, flowing over as many pages as it needs.
Print forestMessages(const QStringList& memo);

} // namespace TransferPrints
