/*
 * Runs the provincial prescription and execution-report validations and marks the fields the
 * province requires. Each validation builds a context from DataModule1, runs the rules on the
 * given datasets, then finish stores the error and warning texts in Global_v and turns a stopped
 * outcome into SilentAbort. markRequired resets the form's editors before painting the fields that
 * RequiredFields finds for the current lot.
 */
#include "sheets/TValid_fonct.h"

#include <QApplication>

#include "platform/Dataset.h"
#include "platform/TextTests.h"
#include "sheets/ExecutionReportValidation.h"
#include "sheets/PrescriptionValidation.h"
#include "sheets/RequiredFields.h"
#include "shell/FieldSearch.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"

// Global instance, null until created at start-up.
TValid_fonct* Valid_fonct = nullptr;

TValid_fonct::TValid_fonct(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Valid_fonct"));
    setWindowTitle(QStringLiteral("Fonction de validation"));
}

ProvincialValidationContext TValid_fonct::dataModuleContext()
{
    ProvincialValidationContext context;
    // Without a data module, main keeps its default value, while the validation connection and
    // column kind are still set.
    if (DataModule1) context.main = DataModule1->ADOConnection_kaldo();
    context.validationConnection = TDataModule1::Sigga;
    context.columnKind = mainDatabaseColumnKind;
    return context;
}

bool TValid_fonct::finish(ValidationOutcome outcome, const ValidationTexts& texts)
{
    Global_v::Msg_erreur_sigga = texts.errors;
    Global_v::Msg_avert_sigga = texts.warnings;
    if (outcome == ValidationOutcome::Stopped) {
        // The message has been shown; the caller's post or loop ends here.
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        throw SilentAbort();
    }
    // Texts are stored before this test, so a result with only warnings still returns true and its
    // warnings remain readable.
    return outcome == ValidationOutcome::Valid;
}

bool TValid_fonct::Valid_pres_sigga(Dataset& La_table_presc, Dataset& La_table_lot, Dataset& La_table_prod,
                                    Dataset& La_table_demande, Dataset& La_table_banque_t, Dataset& La_table_PInv,
                                    Dataset& La_table_Memo, const QString& Mode)
{
    const ProvincialValidationContext context = dataModuleContext();
    PrescriptionValidation validation(context);
    const ValidationOutcome outcome = validation.run({La_table_presc, La_table_lot, La_table_prod, La_table_demande,
                                                      La_table_banque_t, La_table_PInv, La_table_Memo});
    return finish(outcome, validation.result());
}

bool TValid_fonct::Valid_rap_exec_sigga(Dataset& La_table_rap, Dataset& La_table_lot, Dataset& La_table_prod,
                                        Dataset& La_table_demande, Dataset& La_table_banque_t, Dataset& La_table_Memo,
                                        const QString& Mode)
{
    const ProvincialValidationContext context = dataModuleContext();
    ExecutionReportValidation validation(context);
    const ValidationOutcome outcome =
        validation.run({La_table_rap, La_table_lot, La_table_prod, La_table_demande, La_table_banque_t, La_table_Memo});
    return finish(outcome, validation.result());
}

bool TValid_fonct::Is_numeric_text(const QString& text) { return TextTests::isNumericText(text); }

static bool markRequired(RequiredFields::Variant variant, const QStringList& works, QWidget* form)
{
    FieldSearch::resetEditors(form);
    RequiredFields::Lot lot;
    // When wwInf_prop is missing or closed, the lot's tenure and municipality stay empty.
    if (DataModule1 && DataModule1->wwInf_prop && DataModule1->wwInf_prop->active()) {
        lot.tenure = DataModule1->wwInf_prop->value(QStringLiteral("TENURE")).toString();
        lot.codeMunic = DataModule1->wwInf_prop->value(QStringLiteral("MUNICIP")).toString();
    }
    // The main database as the sheets' datasets reach it.
    ProvincialValidationContext context = TValid_fonct::dataModuleContext();
    // Inf_pres's database replaces the main connection set by dataModuleContext.
    if (DataModule1 && DataModule1->Inf_pres) context.main = DataModule1->Inf_pres->database();
    try {
        FieldSearch::paintFields(form, RequiredFields::find(context, variant, works, lot));
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    // False whether or not painting succeeded.
    return false;
}

bool TValid_fonct::Aff_pres_type(const QStringList& Les_travaux, QWidget* Active_form)
{
    return markRequired(RequiredFields::Variant::Prescription, Les_travaux, Active_form);
}

bool TValid_fonct::Aff_rap_type(const QStringList& Les_travaux, QWidget* Active_form)
{
    return markRequired(RequiredFields::Variant::Report, Les_travaux, Active_form);
}
