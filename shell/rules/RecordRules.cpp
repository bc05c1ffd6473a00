/*
 * Connects the program's record rules to the catalogue's datasets. attach builds one shared Rules
 * object over the catalogue and context. Then, for each dataset and event, it hangs a handler that
 * runs the listed rule functions in order. A dataset name it cannot find gets no handler. Besides
 * these event handlers, attach sets the report's key-taken check and the municipality filter
 * directly. programContext supplies the RuleContext whose prescription validation goes through the
 * program's validation window.
 */
#include "shell/rules/RecordRules.h"

#include <memory>

#include "platform/Dataset.h"
#include "sheets/TValid_fonct.h"
#include "shell/DatasetCatalogue.h"
#include "shell/rules/CascadeRules.h"
#include "shell/rules/DefaultRules.h"
#include "shell/rules/EditOwnership.h"
#include "shell/rules/GuardRules.h"
#include "shell/rules/KeyRules.h"
#include "shell/rules/ReferenceRules.h"
#include "shell/rules/RuleSupport.h"
#include "shell/rules/WorksLineRules.h"

namespace RecordRules {

using Rule = void (*)(Dataset&, const Rules&);

void attach(DatasetCatalogue& catalogue, RuleContext& context)
{
    // Each handler holds a copy of this shared pointer, so the Rules object lives as long as any
    // handler does, well after attach returns.
    auto rules = std::make_shared<Rules>(catalogue, context);
    // One event handler running the given rules in order.
    const auto hang = [&](const char* name, Dataset::Event Dataset::*event, std::initializer_list<Rule> list) {
        // A name that rules->find cannot resolve hangs nothing, and no error is raised.
        Dataset* ds = rules->find(QLatin1String(name));
        if (!ds) return;
        const std::vector<Rule> steps(list);
        // Assigning the event replaces any handler it already had, so rules that share one dataset
        // event must go in a single list, as on mem_prop below.
        ds->*event = [rules, steps](Dataset& d) {
            for (Rule step : steps) step(d, *rules);
        };
    };
    using namespace KeyRules;
    using namespace WorksLineRules;
    using D = Dataset;

    // The rows each record's edit keeps, and what refuses its Save.
    EditOwnership::declare(catalogue);

    // Owners, lots and their companions
    hang("wwInf_prod", &D::beforeInsert, {ownerBeforeInsert});
    hang("wwInf_prod", &D::onNewRecord, {ownerNewRecord});
    hang("wwInf_prod", &D::beforePost, {GuardRules::ownerBeforePost});
    hang("wwInf_prod", &D::beforeWrite, {ownerBeforeWrite});
    hang("wwInf_prod", &D::afterPost, {ownerAfterPost});
    // The guard rule runs first, then newRecordEnded drops what was being followed for the
    // abandoned new owner.
    hang("wwInf_prod", &D::afterCancel, {GuardRules::ownerAfterCancel, newRecordEnded});
    // Rows of these datasets written during a new owner's insert are noted, so its Save can move
    // them to the number it ends up with.
    for (const char* rows : {"wwinf_appel", "wwAction_p", "wwInf_prop"}) hang(rows, &D::afterPost, {ownerRowWritten});
    // Both rules go in one list because a second hang on the same event would replace the first.
    hang("mem_prop", &D::afterPost, {ownerRowWritten, lotRowWritten});
    hang("mem_prop", &D::onNewRecord, {DefaultRules::remarksNewRecord});
    hang("wwSuivie_p", &D::afterPost, {lotRowWritten});
    hang("wwInf_prod", &D::beforeDelete, {GuardRules::ownerBeforeDelete, CascadeRules::ownerBeforeDelete});
    hang("wwInf_prod", &D::afterDelete, {CascadeRules::ownerAfterDelete});
    // The same guard covers insert, edit and delete of this dataset, with one hang per event.
    for (auto event : {&D::beforeInsert, &D::beforeEdit, &D::beforeDelete})
        hang("wwAction_p", event, {GuardRules::certificateChange});
    hang("wwAction_p", &D::onNewRecord, {DefaultRules::certificateNewRecord});
    hang("wwinf_appel", &D::onNewRecord, {DefaultRules::callNewRecord});
    hang("wwSuivie_p", &D::onNewRecord, {DefaultRules::followUpNewRecord});
    hang("wwInf_prop", &D::onNewRecord, {lotNewRecord});
    hang("wwInf_prop", &D::beforePost, {DefaultRules::lotBeforePost});
    hang("wwInf_prop", &D::beforeWrite, {lotBeforeWrite});
    hang("wwInf_prop", &D::afterPost, {lotAfterPost});
    hang("wwInf_prop", &D::afterCancel, {newRecordEnded});
    hang("wwInf_prop", &D::beforeDelete, {GuardRules::lotBeforeDelete, CascadeRules::lotBeforeDelete});
    hang("wwInf_prop", &D::afterDelete, {CascadeRules::lotAfterDelete});

    // Stands
    hang("Inf_peup", &D::onNewRecord, {standNewRecord});
    hang("Inf_peup", &D::beforeEdit, {DefaultRules::standBeforeEdit});
    hang("Inf_peup", &D::beforePost, {DefaultRules::standBeforePost});
    hang("Inf_peup", &D::afterCancel, {GuardRules::standAfterCancel});
    hang("Inf_peup", &D::beforeDelete, {CascadeRules::standBeforeDelete});
    hang("Inf_peup", &D::afterDelete, {CascadeRules::standAfterDelete});
    hang("wwInf_inv", &D::onNewRecord, {DefaultRules::standChildNewRecord});
    hang("mem_peup", &D::onNewRecord, {DefaultRules::standChildNewRecord});

    // Prescriptions
    hang("Inf_pres", &D::beforeInsert, {prescriptionBeforeInsert});
    hang("Inf_pres", &D::onNewRecord, {prescriptionNewRecord});
    hang("Inf_pres", &D::beforePost, {GuardRules::prescriptionBeforePost});
    hang("Inf_pres", &D::afterCancel, {GuardRules::prescriptionAfterCancel});
    hang("Inf_pres", &D::beforeDelete, {GuardRules::prescriptionBeforeDelete, CascadeRules::prescriptionBeforeDelete});
    hang("Inf_pres", &D::afterDelete, {CascadeRules::prescriptionAfterDelete});
    hang("wwPresc_inv", &D::onNewRecord, {DefaultRules::speciesNewRecord});
    hang("wwPresc_inv", &D::beforePost, {GuardRules::speciesBeforePost});
    hang("Demande", &D::onNewRecord, {DefaultRules::plantNewRecord});
    hang("Banque_t", &D::onNewRecord, {plannedNewRecord});
    hang("Banque_t", &D::onCalcFields, {plannedCalcFields});
    hang("Banque_t", &D::beforePost, {plannedBeforePost});

    // Execution reports
    hang("Inf_rap", &D::beforeInsert, {reportBeforeInsert});
    hang("Inf_rap", &D::onNewRecord, {reportNewRecord});
    // The key rule runs before the guard, so the guard checks the report with the number it will
    // be saved under.
    hang("Inf_rap", &D::beforePost, {KeyRules::reportBeforePost, GuardRules::reportBeforePost});
    hang("Inf_rap", &D::beforeWrite, {reportBeforeWrite});
    // This is not an event of hang: a plain member takes reportNumberTaken directly, and it is set
    // only when Inf_rap exists.
    if (Dataset* report = rules->find(QStringLiteral("Inf_rap"))) report->keyTakenMeanwhile = reportNumberTaken;
    hang("Inf_rap", &D::afterPost, {reportAfterPost});
    hang("Inf_rap", &D::afterCancel, {GuardRules::reportAfterCancel, newRecordEnded});
    // Rows written under a new report are noted so they follow its number if the Save changes it.
    for (const char* rows : {"Banque_f", "Demande_exec", "Rap_memo"}) hang(rows, &D::afterPost, {reportRowWritten});
    hang("Inf_rap", &D::beforeDelete, {GuardRules::reportBeforeDelete, CascadeRules::reportBeforeDelete});
    hang("Inf_rap", &D::afterDelete, {CascadeRules::reportAfterDelete});
    hang("Banque_f", &D::onNewRecord, {executedNewRecord});
    hang("Banque_f", &D::beforeEdit, {executedBeforeEdit});
    hang("Banque_f", &D::beforeDelete, {executedBeforeDelete});
    hang("Banque_f", &D::beforePost, {executedBeforePost});
    hang("Banque_f", &D::onCalcFields, {executedCalcFields});
    hang("Demande_exec", &D::onNewRecord, {DefaultRules::reportPlantNewRecord});
    hang("Rap_memo", &D::onNewRecord, {DefaultRules::reportTextNewRecord});
    hang("Demande_exec", &D::beforeEdit, {GuardRules::reportPlantsBeforeEdit});

    // Reference tables
    hang("wwTravaux", &D::onNewRecord, {worksNewRecord});
    hang("wwTravaux", &D::beforePost, {ReferenceRules::worksBeforePost});
    hang("wwTravaux", &D::afterCancel, {ReferenceRules::worksAfterCancel});
    hang("wwTravaux", &D::beforeDelete, {GuardRules::worksBeforeDelete, CascadeRules::worksBeforeDelete});
    hang("wwTravaux", &D::afterDelete, {CascadeRules::worksAfterDelete});
    hang("Taux", &D::onNewRecord, {DefaultRules::rateNewRecord});
    hang("Taux", &D::beforePost, {ReferenceRules::rateBeforePost});
    hang("Taux", &D::beforeDelete, {ReferenceRules::rateBeforeDelete});
    hang("wwMemotrav", &D::onNewRecord, {DefaultRules::rateNewRecord});
    hang("wwAgence", &D::onNewRecord, {DefaultRules::agencyNewRecord});
    hang("wwAgence", &D::beforePost, {ReferenceRules::agencyBeforePost});
    hang("wwSecteur", &D::onNewRecord, {DefaultRules::sectorNewRecord});
    hang("ADODict_list", &D::onNewRecord, {DefaultRules::dictionaryNewRecord});
    hang("ADODict_list", &D::beforePost,
         {GuardRules::choiceBeforePost, ReferenceRules::choiceCodeBeforePost, ReferenceRules::referenceBeforePost});
    hang("ADODict_list", &D::beforeDelete, {ReferenceRules::referenceBeforeDelete});
    hang("ADODict_list2", &D::onNewRecord, {DefaultRules::dictionaryNewRecord});
    // The filter returns whether a municipality row is accepted; it keeps its own copy of the
    // rules pointer.
    if (Dataset* municipalities = rules->find(QStringLiteral("wwMunicipa")))
        municipalities->onFilterRecord = [rules](Dataset& d) { return DefaultRules::municipalityAccepted(d, *rules); };
}

// The provincial validation through the program's validation window (a stand-in when the
// window is not created yet: it keeps no state).
static bool validateWithWindow(Dataset& presc, Dataset& lot, Dataset& prod, Dataset& demande, Dataset& banqueT,
                               Dataset& pinv, Dataset& memo, const QString& mode)
{
    // Valid_fonct can be null before the window is created. A temporary validator is then made for
    // this call only and released when the function returns.
    std::unique_ptr<TValid_fonct> standIn;
    TValid_fonct* validator = Valid_fonct;
    if (!validator) {
        standIn = std::make_unique<TValid_fonct>();
        validator = standIn.get();
    }
    return validator->Valid_pres_sigga(presc, lot, prod, demande, banqueT, pinv, memo, mode);
}

RuleContext& programContext()
{
    // Initialised once, on the first call, by the immediately run lambda. Every caller then shares
    // the same context, whose validerPrescription points at validateWithWindow.
    static RuleContext context = [] {
        RuleContext c;
        c.validerPrescription = validateWithWindow;
        return c;
    }();
    return context;
}

} // namespace RecordRules
