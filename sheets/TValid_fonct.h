#pragma once
// The holder of the provincial validation functions: created hidden at start-up, never shown,
// keeping no state. The rules themselves live in PrescriptionValidation and
// ExecutionReportValidation; this window hands them the data module's databases and writes
// their findings into Msg_erreur_sigga and Msg_avert_sigga.
#include <QString>
#include <QStringList>
#include <QWidget>

#include "sheets/ProvincialValidationContext.h"

class Dataset;

class TValid_fonct : public QWidget {
    Q_OBJECT
public:
    explicit TValid_fonct(QWidget* parent = nullptr);

    // True when the prescription has no error (warnings may remain). When the lot's agency, its
    // provincial folder or its official number is missing, the message is shown and SilentAbort
    // is thrown: the post is cancelled, the transfer stops. Mode ("P" post, "T" transfer)
    // changes nothing.
    bool Valid_pres_sigga(Dataset& La_table_presc, Dataset& La_table_lot, Dataset& La_table_prod,
                          Dataset& La_table_demande, Dataset& La_table_banque_t, Dataset& La_table_PInv,
                          Dataset& La_table_Memo, const QString& Mode);
    // The same for an execution report (no official number needed).
    bool Valid_rap_exec_sigga(Dataset& La_table_rap, Dataset& La_table_lot, Dataset& La_table_prod,
                              Dataset& La_table_demande, Dataset& La_table_banque_t, Dataset& La_table_Memo,
                              const QString& Mode);
    // Paints yellow the editors of Active_form bound to the fields the province requires for the
    // works (the activity codes of the works lines, in order), the lot being the data module's
    // current one; every editor painted before gets its normal colour back first. Always false.
    bool Aff_pres_type(const QStringList& Les_travaux, QWidget* Active_form);
    bool Aff_rap_type(const QStringList& Les_travaux, QWidget* Active_form);
    // Digits 0-9 and periods only; the empty text is numeric.
    static bool Is_numeric_text(const QString& text);
    // Answers true for every lot.
    bool LotReforme(const QString& Mlot) const { return true; }

    // The data module's main database and validation connection, with the schema's column kinds.
    static ProvincialValidationContext dataModuleContext();

private:
    bool finish(ValidationOutcome outcome, const ValidationTexts& texts);
};

extern TValid_fonct* Valid_fonct;
