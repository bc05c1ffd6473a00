/*
 * Drives the works dictionary window over the catalogue's shared datasets: the works, their rates,
 * their texts, and one prescription-flags row per work and agency. open() records the state each
 * dataset had, puts its own filter and SQL in place, and loads the current work's rows. After
 * that, follow() runs whenever the works move, and setAgency() runs when the agency changes. Each
 * of them first settles the rows pending for the work shown, then reloads them through
 * loadWorkRows(). close(), or the destructor if close() never runs, puts back what open() changed.
 * save() posts only the flags row.
 */
#include "shell/reference/WorksDictionary.h"

#include "platform/Dataset.h"
#include "platform/DatasetValue.h"
#include "platform/Messages.h"
#include "shell/DatasetCatalogue.h"
#include "shell/reference/ChoiceLists.h"
#include "shell/reference/PendingEdit.h"
#include "shell/rules/RuleSupport.h"

namespace {

const QString kCode = QStringLiteral("CODE_INT");
const QString kAgency = QStringLiteral("AGENCE");
constexpr int kEnvelopeList = 501; // "ENV_BUDG"
// Set by open() so that follow() never finds the current code equal to shownWork_ and always
// loads. follow() also keeps this value out of its check for a deleted work.
const QString kNothingShown = QStringLiteral("\x01");

} // namespace

// Flags set to false on each flags row that createFlagsRow() appends.
QStringList WorksDictionary::resetFlags()
{
    return QStringLiteral(
               "PNO_PARC PUNITE PLOT1 RELIEF PROFOND DRAIN DENS_T TEXTURE PIERRER ARB_R CLASSE_S PPEUP NOM_P DENSITE "
               "HAUT AGE VOL_MARCH1 TNM_ESS1 BANDEP1 COMPH COMPL REG_R_F REG_F_R REG_RES REG_FEU COUV MORT ESS1 "
               "ESS1_NBT_N ESS1_DIAMN ESS1_NBT_M ESS1_DIAMM ESS1_VOL ESS1_SURFT PVOL_ENL PPRODUIT PAPPAREI PSUF_TER "
               "OBJR NO_DEP PPERIODE PQU_HA_T DEMANDE_P PTNM_TOT PQUANT_H CLASSE_T ORIG_INV ORIG_PEUP TIGE_OPP "
               "POTENT_ENT TYPE_COEFD REC_LAT1 ARB_FR_QTE REC_LAT2 ARB_FR_ESS ARB_VET_QT CHICOT_QT AUTRE_FAUN PENTE_C "
               "DEPOT_C DRAIN_C TYPE_ECOL TYPE_BAND1 TYPE_BAND2 ZONES_AFF VOL_ESS_D IQS TI_OPP_L TI_OPP_H TI_OPP_F "
               "ESPACEMENT PCT_QUAL MARTELAGE SEMENCIERE NB_MICRO REG_F_R")
        .split(QLatin1Char(' '));
}

QStringList WorksDictionary::keptFlags()
{
    return QStringLiteral("RAPPORT PCT_M_1M TIGE_FORME PLT_PROTEG TIGES_QUAL HAUT_REGEN TIGE_AVEN FRICHE BIODIVERS "
                          "ZONAGE ZONAGE CIME_VERTE TI_FEU_SD AN_INTERV PR_HUMUS LARG_BAND")
        .split(QLatin1Char(' '));
}

WorksDictionary::WorksDictionary(DatasetCatalogue& catalogue)
    : works_(catalogue.wwTravaux), rates_(catalogue.Taux), texts_(catalogue.wwMemotrav), flags_(catalogue.wwPresc_ty),
      lists_(catalogue.ADODict_list)
{
}

// Only the rates' filter callback is put back here. The open state and the SQL are restored only
// by close().
WorksDictionary::~WorksDictionary()
{
    // The rates' filter reads this object: it must not outlive it.
    if (opened_) {
        rates_->onFilterRecord = previousRateFilter_;
        opened_ = false;
    }
}

bool WorksDictionary::open()
{
    try {
        // If the choice list is not found, envelopes_ stays empty.
        if (const ChoiceLists::Node* node = ChoiceLists::find(kEnvelopeList)) {
            ChoiceLists::setStatement(*lists_, *node);
            lists_->open();
            for (lists_->first(); !lists_->eof(); lists_->next())
                envelopes_ << lists_->field(QStringLiteral("DESCRIPTION")).asString();
            lists_->close();
        }
        // Every work is shown here, the inactive ones too: that is where they are reactivated.
        previousWorksFiltered_ = works_->filtered();
        works_->setFiltered(false);
        worksWereOpen_ = works_->active();
        if (!worksWereOpen_) works_->open();
        previousRateFilter_ = rates_->onFilterRecord;
        previousRatesFiltered_ = rates_->filtered();
        // opened_ is set before the filter is installed, so the destructor restores the filter
        // even when a later step throws.
        opened_ = true;
        // The rates are kept to the current work by comparing values, never by a filter text.
        rates_->onFilterRecord = [this](Dataset& d) { return d.field(kCode).asString() == shownWork_; };
        ratesWereOpen_ = rates_->active();
        if (!ratesWereOpen_) rates_->open();
        previousFlagsSql_ = flags_->sql();
        flags_->close();
        flags_->setSql(QStringLiteral("SELECT * FROM Presc_ty WHERE CODE_INT = :Code_int AND AGENCE = :Agence"));
        works_->first();
        shownWork_ = kNothingShown; // the first follow loads
        return follow();
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("Le dictionnaire des travaux ne peut pas être ouvert.\n%1").arg(e.text));
        return false;
    }
}

// True only for a row that createFlagsRow() appended, is still being inserted, and has every field
// equal to the snapshot taken then. Such a row is cancelled rather than offered for saving.
bool WorksDictionary::flagsRowUntouched() const
{
    if (!createdFlags_ || flags_->state() != Dataset::State::Insert) return false;
    for (int i = 0; i < flags_->fieldCount() && i < createdValues_.size(); ++i)
        if (!DatasetValue::same(flags_->value(flags_->fieldNames().at(i)), createdValues_.at(i))) return false;
    return true;
}

// keepTexts leaves alone the texts row that is being inserted for a new work. If any settle is
// refused, false is returned and createdFlags_ stays as it was.
bool WorksDictionary::settleWorkRows(bool keepTexts)
{
    if (!keepTexts && !PendingEdit::settle(texts_)) return false;
    if (flagsRowUntouched()) {
        flags_->cancel();
    } else if (!PendingEdit::settle(flags_)) {
        return false;
    }
    createdFlags_ = false;
    return true;
}

// If append() fails, nothing is marked as created. The snapshot is taken after the defaults are
// set, so only the user's changes count as touching the row.
void WorksDictionary::createFlagsRow(const QString& code)
{
    if (!flags_->append()) return;
    flags_->field(kCode).setValue(code);
    flags_->field(kAgency).setValue(agency_);
    for (const QString& flag : resetFlags()) flags_->field(flag).setValue(false);
    createdFlags_ = true;
    createdValues_.clear();
    for (const QString& name : flags_->fieldNames()) createdValues_ << flags_->value(name);
}

void WorksDictionary::loadWorkRows(const QString& code, bool keepTexts)
{
    // Assigned first, because the rates' filter below compares against it.
    shownWork_ = code;
    if (!keepTexts) {
        texts_->close();
        texts_->setParam(QStringLiteral("Mcode_int"), code);
        texts_->open();
    }
    rates_->setFiltered(false);
    rates_->setFiltered(true);
    flags_->close();
    flags_->setParam(QStringLiteral("Code_int"), code);
    flags_->setParam(QStringLiteral("Agence"), agency_);
    flags_->open();
    // With no works the code is empty, and no flags row is appended.
    if (flags_->isEmpty() && !code.isEmpty()) createFlagsRow(code);
}

bool WorksDictionary::follow()
{
    // The guard stops the nested call that follows when locate() below moves the works back.
    if (following_ || !opened_) return true;
    const QString code = works_->isEmpty() ? QString() : works_->field(kCode).asString();
    if (code == shownWork_) return true;
    // Pending rows of a work that is gone (deleted, or a new one cancelled) go with it.
    if (!shownWork_.isEmpty() && shownWork_ != kNothingShown &&
        RuleSupport::countRows(works_->database(), QStringLiteral("TRAVAUX"), {{kCode, shownWork_}}) == 0) {
        // A texts row already carrying the new code is kept for that new work.
        if (texts_->isEditing() && texts_->field(kCode).asString() != code) texts_->cancel();
        if (flags_->isEditing()) flags_->cancel();
        createdFlags_ = false;
    }
    // A new work comes with its texts row already appended by the numbering rule.
    const bool textsOfNewWork = texts_->state() == Dataset::State::Insert && texts_->field(kCode).asString() == code;
    // If settling is refused, the works go back to shownWork_, and its rows stay loaded.
    if (!settleWorkRows(textsOfNewWork)) {
        // The typing belongs to the former work: the user is taken back to it.
        following_ = true;
        works_->locate(kCode, shownWork_);
        following_ = false;
        return false;
    }
    try {
        loadWorkRows(code, textsOfNewWork);
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("Les taux, textes et indicateurs du travail %1 ne peuvent pas être lus.\n%2")
                           .arg(code, e.text));
        return false;
    }
    return true;
}

// The same work is reloaded under the new agency. Refusing to settle leaves the agency unchanged.
bool WorksDictionary::setAgency(const QString& agency)
{
    if (agency == agency_) return true;
    if (!settleWorkRows()) return false;
    agency_ = agency;
    try {
        loadWorkRows(shownWork_);
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("Les indicateurs de l'agence %1 ne peuvent pas être lus.\n%2").arg(agency, e.text));
        return false;
    }
    return true;
}

bool WorksDictionary::save()
{
    if (!flags_->isEditing()) {
        Messages::show(QStringLiteral("La fiche de prescription type n'est pas en modification : il n'y a rien à "
                                      "sauvegarder."));
        return false;
    }
    try {
        // A refused post returns false and leaves createdFlags_ set.
        if (!flags_->post()) return false;
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("La fiche de prescription type n'a pas pu être sauvegardée.\n%1").arg(e.text));
        return false;
    }
    // Once posted, the row no longer counts as untouched in later settles.
    createdFlags_ = false;
    return true;
}

bool WorksDictionary::close()
{
    if (!opened_) return true;
    // The works are settled first, then the work's rows, then the rates. A refusal at any step
    // leaves the dictionary open and nothing restored.
    if (!PendingEdit::settle(works_) || !settleWorkRows() || !PendingEdit::settle(rates_)) return false;
    rates_->onFilterRecord = previousRateFilter_;
    rates_->setFiltered(previousRatesFiltered_);
    works_->setFiltered(previousWorksFiltered_);
    // The works stay open when a sheet had them open: its works lines look their codes up there.
    if (!ratesWereOpen_) rates_->close();
    if (!worksWereOpen_) works_->close();
    texts_->close();
    flags_->close();
    // The parameters are cleared before the former SQL is put back, so the Code_int and Agence
    // values of this window do not stay behind.
    flags_->clearParams();
    flags_->setSql(previousFlagsSql_);
    opened_ = false;
    return true;
}
