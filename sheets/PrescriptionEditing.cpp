/*
 * Drives the prescription sheet's editing on the catalogue's shared datasets. The toolbar calls
 * beforeAction and afterAction around Insert, Edit, Post and Cancel; prescriptionChanged reopens
 * the four detail datasets on the current number; the other methods serve single buttons such as
 * the envelope for all lines, the programmed area, parcel and stand copies, and texts. loaded_ and
 * loadedNumber_ remember which number the details were opened on; cancelledNew_ and savingNew_
 * carry what beforeAction saw over to afterAction. copiedArea_ ties one line's S_PROGRAM to its
 * SUPERF_P while the user corrects the area.
 */
#include "sheets/PrescriptionEditing.h"

#include <QObject>

#include "platform/Dataset.h"
#include "platform/DatasetValue.h"
#include "platform/Messages.h"
#include "platform/RecordEdit.h"
#include "platform/TypedInput.h"
#include "sheets/OwnerLots.h"
#include "sheets/PrescriptionCommands.h"
#include "sheets/RecordParts.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/rules/RuleSupport.h"

namespace {

// NULL becomes an empty string, so blank and NULL compare alike.
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

const QString kLocked = QStringLiteral("Enregistrement vérouillé !!!");
const QString kNotEditing = QStringLiteral("Vous devez être en édition/insertion.");

// Posts a pending edit. A DatasetError is shown and gives false; no dataset or no edit gives true.
bool settle(Dataset* ds)
{
    if (!ds || !ds->isEditing()) return true;
    try {
        return ds->post();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }
}

// Reopens the dataset with the number bound as Pno_presc.
void reopen(Dataset* ds, const QString& sql, const QString& number)
{
    ds->reopen(sql, {{QStringLiteral("Pno_presc"), number}});
}

// The statements that show a prescription's rows (its number as Pno_presc).
const QString kWorksSql = QStringLiteral(
    "SELECT * FROM Banque_t WHERE NO_PRESC = :Pno_presc ORDER BY CASE WHEN NO_LIGNE IS NULL THEN 1 ELSE 0 END, NO_LIGNE, ID");
// Only plant requests not yet tied to a report (NO_RAP NULL) are shown.
const QString kPlantsSql = QStringLiteral("SELECT * FROM Demande WHERE NO_PRESC = :Pno_presc AND NO_RAP IS NULL ORDER BY ID");
const QString kSpeciesSql = QStringLiteral("SELECT * FROM Presc_inv WHERE NO_PRESC = :Pno_presc ORDER BY ID");
const QString kTextsSql = QStringLiteral("SELECT * FROM Pres_mem WHERE NO_PRESC = :Pno_presc ORDER BY ID");

// Whether a detail dataset still shows the rows of this prescription: the stand sheet, imports
// and commands reopen the shared datasets on other rows.
bool shows(Dataset* ds, const QString& sql, const QString& number)
{
    // Compares the exact SQL text and parameter, so the same number under another statement counts
    // as not shown.
    return ds && ds->active() && ds->sql() == sql && ds->param(QStringLiteral("Pno_presc")).toString() == number;
}

// Ties a detail to its dataset member in the catalogue, its largest row count and its refusal
// message.
struct Limit {
    PrescriptionEditing::Detail detail;
    Dataset* DatasetCatalogue::*dataset;
    int largest;
    const char* message;
};

const Limit kLimits[] = {
    {PrescriptionEditing::Detail::Works, &DatasetCatalogue::Banque_t, 4,
     "Le nombre de travaux sylvicoles doit être plus petit ou égal à 4"},
    {PrescriptionEditing::Detail::Plants, &DatasetCatalogue::Demande, 5,
     "Le nombre de plants doit être plus petit ou égal à 5"},
    {PrescriptionEditing::Detail::Species, &DatasetCatalogue::wwPresc_inv, 8,
     "Le nombre d'essence dans Volume/essence doit être plus petit ou égal à 8"},
};

} // namespace

PrescriptionEditing::PrescriptionEditing(DatasetCatalogue& data, PrescriptionContext& context,
                                         PrescriptionCommands* commands)
    : data_(data), context_(context), commands_(commands)
{
    if (Dataset* lines = data_.Banque_t) {
        watch_ = std::make_unique<QObject>();
        // watch_ is the connections' context object: destroying it with this object ends them, so
        // the lambdas never reach a dead this.
        QObject::connect(lines, &Dataset::rowChanged, watch_.get(), [this] { areaCorrected(); });
        QObject::connect(lines, &Dataset::currentChanged, watch_.get(), [this] {
            Dataset* lines = data_.Banque_t;
            // Moving to another line drops the area link.
            if (copiedArea_ && !DatasetValue::same(lines->value(QStringLiteral("ID")), copiedArea_->line)) copiedArea_.reset();
        });
    }
}

PrescriptionEditing::~PrescriptionEditing() = default;

bool PrescriptionEditing::sent() const
{
    Dataset* presc = data_.Inf_pres;
    if (!presc || !presc->active()) return false;
    // A missing NO_ENVOI column makes the loop run zero times, so the answer is false.
    const int col = presc->fieldIndex(QStringLiteral("NO_ENVOI"));
    // Every row of the dataset is checked, and any one that has been sent makes the answer true.
    for (int row = 0; col >= 0 && row < presc->recordCount(); ++row)
        if (!text(presc->valueAt(row, col)).trimmed().isEmpty()) return true;
    return false;
}

bool PrescriptionEditing::locked() const
{
    // Read on the prescription as shown, before its edit: an edit begins only on one not locked,
    // and what is typed during it ("No Envoi" key by key) never locks it halfway; a dispatch
    // made meanwhile elsewhere refuses its Save. A new prescription is never locked.
    const bool admin = context_.administrateur ? context_.administrateur() : Global_v::Mode_administrateur;
    // The context's hook, when set, overrides the global administrator flag.
    return !admin && data_.Inf_pres && data_.Inf_pres->state() == Dataset::State::Browse && sent();
}

bool PrescriptionEditing::editing() const
{
    // An open edit on either the prescription or its plants counts.
    return (data_.Inf_pres && data_.Inf_pres->isEditing()) || (data_.Demande && data_.Demande->isEditing());
}

bool PrescriptionEditing::beforeAction(Button button, Dataset* navigated)
{
    if (context_.resetColours) context_.resetColours();
    // Reset on every action, so a value from an earlier action never reaches afterAction.
    cancelledNew_.clear();
    savingNew_ = false;
    Dataset* presc = data_.Inf_pres;
    if (button == Button::Insert || button == Button::Edit) {
        // Only Edit checks the lock; Insert is never refused here.
        if (button == Button::Edit && locked()) {
            Messages::show(kLocked);
            return false;
        }
        // Takes the last two characters of the property key and collects the LOT of every lot row
        // whose NO_PROP equals them. Example: a key ending in "07" gathers the lots numbered "07".
        const QString property = (context_.clePropriete ? context_.clePropriete() : Global_v::Cle_propriete).right(2);
        lots_.clear();
        Dataset* lots = data_.wwInf_prop;
        if (lots && lots->active()) {
            const int noProp = lots->fieldIndex(QStringLiteral("NO_PROP"));
            const int lot = lots->fieldIndex(QStringLiteral("LOT"));
            for (int row = 0; noProp >= 0 && lot >= 0 && row < lots->recordCount(); ++row)
                if (text(lots->valueAt(row, noProp)) == property) lots_ << text(lots->valueAt(row, lot));
        }
        Global_v::Champ_cle_courant = QStringLiteral("ID_PRESC");
        Global_v::Theme_actif = Global_v::Layer_prescription;
        return true;
    }
    if (button == Button::Post || button == Button::Cancel) {
        // Post and Cancel are both refused while any detail holds too many rows: 5 works lines
        // stop even a Cancel.
        for (const Limit& limit : kLimits) {
            Dataset* ds = data_.*(limit.dataset);
            const QString refusal = ds && ds->active() ? tooManyRows(limit.detail, ds->recordCount()) : QString();
            if (!refusal.isEmpty()) {
                Messages::show(refusal);
                return false;
            }
        }
        // The number of a new prescription being cancelled is kept; afterAction gives it back only
        // once the insert has really ended.
        if (button == Button::Cancel && navigated == presc && presc && presc->state() == Dataset::State::Insert)
            cancelledNew_ = currentText(presc, QStringLiteral("NO_PRESC"));
        // Marks a Post of a new prescription, so afterAction can point the dataset's parameter at
        // it.
        savingNew_ = button == Button::Post && navigated == presc && presc && presc->state() == Dataset::State::Insert;
    }
    return true;
}

void PrescriptionEditing::afterAction()
{
    // If the dataset is still in Insert, the cancel did not happen and nothing is given back.
    if (!cancelledNew_.isEmpty() && data_.Inf_pres && data_.Inf_pres->state() != Dataset::State::Insert) {
        if (commands_) commands_->giveBack(cancelledNew_);
        // Forces prescriptionChanged to reopen the details even if the number matches.
        loaded_ = false;
        prescriptionChanged();
    }
    cancelledNew_.clear();
    Dataset* presc = data_.Inf_pres;
    if (savingNew_ && presc && presc->state() == Dataset::State::Browse && !presc->isEmpty()) {
        // The dataset was opened on the prescription shown before (or on none): read again, it
        // would lose the new one.
        const QString number = currentText(presc, QStringLiteral("NO_PRESC"));
        presc->setParam(QStringLiteral("Pno_presc"), number);
        Global_v::No_presc_courant = number;
    }
    savingNew_ = false;
    // Runs after each action, so an Edit or Insert gets its text row.
    ensureTextRow();
    if (context_.editMode) context_.editMode(editing());
}

QStringList PrescriptionEditing::layoutKeys(const QString& agency, const QString& envelope)
{
    // A blank key becomes "01" and others are trimmed: (" 3 ", "") gives ("3", "01").
    const auto key = [](const QString& k) { return k.trimmed().isEmpty() ? QStringLiteral("01") : k.trimmed(); };
    return {key(agency), key(envelope)};
}

QString PrescriptionEditing::tooManyRows(Detail detail, int rows)
{
    // Example: Plants with 6 rows returns its message, while 5 rows, or a detail not in kLimits,
    // returns an empty string.
    for (const Limit& limit : kLimits)
        if (limit.detail == detail && rows > limit.largest) return QString::fromUtf8(limit.message);
    return QString();
}

bool PrescriptionEditing::Touche_numerique(const QString& key) { return TypedInput::keyMayBeFigure(key); }

// ---- Refresh ----

bool PrescriptionEditing::prescriptionChanged()
{
    Dataset* presc = data_.Inf_pres;
    const QString number = presc && presc->active() && !presc->isEmpty() ? currentText(presc, QStringLiteral("NO_PRESC")) : QString();
    // Already showing this number's four details: nothing is posted or reopened, and the answer is
    // false.
    if (loaded_ && number == loadedNumber_ && shows(data_.Banque_t, kWorksSql, number) &&
        shows(data_.Demande, kPlantsSql, number) && shows(data_.wwPresc_inv, kSpeciesSql, number) &&
        shows(data_.Pres_memo, kTextsSql, number))
        return false;
    // The text row a new prescription starts with gets its defaults before it is saved.
    Dataset* memo = data_.Pres_memo;
    // Only a text row still being inserted gets "N" in blank fields.
    if (memo && memo->state() == Dataset::State::Insert)
        for (const char* f : {"DEROG_REG", "AJUST_PPMV"})
            if (text(memo->value(QLatin1String(f))).isEmpty()) memo->field(QLatin1String(f)).setValue(QStringLiteral("N"));
    // Rows typed for the prescription left are saved before another one's rows are shown.
    for (Dataset* ds : {data_.Banque_t, data_.Demande, data_.wwPresc_inv, data_.Pres_memo})
        if (!settle(ds)) return false;
    // Set before reopening: if a reopen fails, shows() no longer matches, and the next call
    // reopens anyway.
    loaded_ = true;
    loadedNumber_ = number;
    // Cleared so a parcel already copied can be copied again into the newly shown prescription.
    lastParcel_.clear();
    // A failing reopen stops the later ones; the message is shown and the answer is still true.
    try {
        reopen(data_.Banque_t, kWorksSql, number);
        reopen(data_.Demande, kPlantsSql, number);
        reopen(data_.wwPresc_inv, kSpeciesSql, number);
        reopen(memo, kTextsSql, number);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    ensureTextRow();
    return true;
}

void PrescriptionEditing::ensureTextRow()
{
    Dataset* presc = data_.Inf_pres;
    Dataset* memo = data_.Pres_memo;
    // Made within the prescription's edit only: it goes with its Save or Cancel, and nothing is
    // written for a prescription only looked at.
    if (!presc || !presc->isEditing() || !memo || !shows(memo, kTextsSql, loadedNumber_) || !memo->isEmpty() ||
        loadedNumber_.isEmpty())
        return;
    try {
        // A refused append returns silently.
        if (!memo->append()) return;
        memo->field(QStringLiteral("NO_PRESC")).setValue(loadedNumber_);
        memo->field(QStringLiteral("DEROG_REG")).setValue(QStringLiteral("N"));
        memo->field(QStringLiteral("AJUST_PPMV")).setValue(QStringLiteral("N"));
        // Posted at once so the row exists in the dataset; it still belongs to the prescription's
        // edit.
        memo->post();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

// ---- Works lines ----

bool PrescriptionEditing::setEnvelopeForAll(const QString& envelope)
{
    // The lines are the prescription's: written within its edit only.
    if (!data_.Inf_pres || !data_.Inf_pres->isEditing()) {
        Messages::show(kNotEditing);
        return false;
    }
    Dataset* lines = data_.Banque_t;
    // An empty or unopened line list, or a pending line edit that will not post, returns false.
    if (!lines || !lines->active() || lines->isEmpty() || !settle(lines)) return false;
    // The current row is kept, since the loop walks from first to last.
    const int position = lines->recNo();
    try {
        RuleSupport::DeferredMessages deferred;
        inTransaction(lines->database(), [&] {
            // Each line is edited and posted, so the works-line rules run on every one.
            for (lines->first(); !lines->eof(); lines->next()) {
                if (!lines->edit()) throw SilentAbort{};
                lines->field(QStringLiteral("ENV_BUDGET")).setValue(envelope);
                if (!lines->post()) throw SilentAbort{};
            }
        });
    } catch (const SilentAbort&) {
        if (lines->isEditing()) lines->cancel();
        lines->refresh();
        return false;
    } catch (const DatasetError& e) {
        if (lines->isEditing()) lines->cancel();
        lines->refresh();
        Messages::show(e.text);
        return false;
    }
    // The row shown before the loop is restored.
    if (position >= 0) lines->setRecNo(position);
    return true;
}

void PrescriptionEditing::programChanged()
{
    Dataset* lines = data_.Banque_t;
    if (!lines || !lines->isEditing()) return;
    // Copies SUPERF_P into S_PROGRAM and posts. On success the line ID and area are remembered, so
    // later area corrections follow while S_PROGRAM is untouched. Example: 2.5 is copied; if the
    // user types 3 as the area while S_PROGRAM is still 2.5, both become 3.
    const QVariant area = lines->value(QStringLiteral("SUPERF_P"));
    lines->field(QStringLiteral("S_PROGRAM")).setValue(area);
    // Reset before the post, so a refused post leaves no link.
    copiedArea_.reset();
    if (settle(lines)) copiedArea_ = CopiedArea{lines->value(QStringLiteral("ID")), area};
}

void PrescriptionEditing::areaCorrected()
{
    Dataset* lines = data_.Banque_t;
    // No link or no edit: nothing to follow.
    if (!copiedArea_ || !lines->isEditing()) return;
    if (!DatasetValue::same(lines->value(QStringLiteral("ID")), copiedArea_->line)) {
        copiedArea_.reset();
        return;
    }
    const QVariant area = lines->value(QStringLiteral("SUPERF_P"));
    // The area itself did not change, so nothing follows.
    if (DatasetValue::same(area, copiedArea_->area)) return;
    // A programmed area typed by the user is theirs.
    if (!DatasetValue::same(lines->value(QStringLiteral("S_PROGRAM")), copiedArea_->area)) {
        copiedArea_.reset();
        return;
    }
    // The link now holds the new area, so the next correction compares against it.
    copiedArea_->area = area;
    lines->field(QStringLiteral("S_PROGRAM")).setValue(area);
}

bool PrescriptionEditing::postLine() { return settle(data_.Banque_t); }

// ---- Copies ----

void PrescriptionEditing::openParcelChoices(const QString& idProp)
{
    // Lists the lot's prescriptions as parcel sources for copyParcel, sorted by parcel number.
    Dataset* ds = data_.wwChoix_parc;
    ds->close();
    ds->setSql(QStringLiteral("SELECT * FROM Inf_pres WHERE ID_PROP = :Pid ORDER BY PNO_PARC, NO_PRESC"));
    ds->setParam(QStringLiteral("Pid"), idProp);
    ds->open();
}

void PrescriptionEditing::openStandChoices(const QString& idProp)
{
    // Lists the lot's stands as sources for copyStand.
    Dataset* ds = data_.wwChoix_peup;
    ds->close();
    ds->setSql(QStringLiteral("SELECT * FROM Inf_peup WHERE ID_PROP = :Pid ORDER BY NO_PEUP, ID_PEUP"));
    ds->setParam(QStringLiteral("Pid"), idProp);
    ds->open();
}

QStringList PrescriptionEditing::parcelFields()
{
    return {"PNO_PARC",   "PUNITE",    "PLOT1",      "PLOT2",      "PLOT3",      "PLOT4",      "PLOT5",      "RELIEF",
            "PROFOND",    "DRAIN",     "DENS_T",     "TEXTURE",    "PIERRER",    "ARB_R",      "CLASSE_S",   "PPEUP",
            "NOM_P",      "DENSITE",   "HAUT",       "AGE",        "COMPH",      "COMPL",      "REG_R_F",    "REG_F_R",
            "REG_RES",    "REG_FEU",   "COUV",       "MORT",       "ORIG_INV",   "ORIG_PEUP",  "TIGE_OPP",   "POTENT_ENT",
            "TYPE_COEFD", "REC_LAT1",  "REC_LAT2",   "ARB_FR_QTE", "ARB_FR_ESS", "ARB_VET_QT", "CHICOT_QT",  "AUTRE_FAUN",
            "PENTE_C",    "DEPOT_C",   "DRAIN_C",    "TYPE_ECOL",  "TYPE_BAND1", "TYPE_BAND2", "ZONES_AFF"};
}

bool PrescriptionEditing::copyParcel(const QString& chosenNoPresc)
{
    Dataset* presc = data_.Inf_pres;
    Dataset* choices = data_.wwChoix_parc;
    // Choosing the last copied number again does nothing, so a repeated choice does not overwrite
    // fields edited since.
    if (!presc || !presc->isEditing() || chosenNoPresc.isEmpty() || chosenNoPresc == lastParcel_) return false;
    if (!choices || !choices->active() || !choices->locate(QStringLiteral("NO_PRESC"), chosenNoPresc)) return false;
    lastParcel_ = chosenNoPresc;
    presc->disableControls();
    for (const QString& f : parcelFields()) {
        // A field missing on either side is skipped.
        if (!presc->hasField(f) || !choices->hasField(f)) continue;
        const QVariant v = choices->value(f);
        // Values are copied as text; NULL stays NULL.
        presc->field(f).setValue(v.isNull() ? QVariant() : QVariant(v.toString()));
    }
    presc->enableControls();
    return true;
}

bool PrescriptionEditing::copyStand(const QString& chosenIdPeup)
{
    Dataset* presc = data_.Inf_pres;
    Dataset* stand = data_.wwChoix_peup;
    // Works only during an edit, and only on a stand found in the choices.
    if (!presc || !presc->isEditing() || !stand || !stand->active() ||
        !stand->locate(QStringLiteral("ID_PEUP"), chosenIdPeup))
        return false;
    const auto set = [&](const QString& to, const QVariant& v) {
        if (presc->hasField(to)) presc->field(to).setValue(v.isNull() ? QVariant() : QVariant(v.toString()));
    };
    const auto from = [&](const QString& f) { return stand->hasField(f) ? stand->value(f) : QVariant(); };
    presc->disableControls();
    set(QStringLiteral("PPEUP"), from(QStringLiteral("NO_PEUP")));
    // Site fields only where the prescription has none yet.
    const QStringList site = {"RELIEF", "PROFOND", "DRAIN", "DENS_T", "TEXTURE", "ARB_R", "CLASSE_S"};
    // Site fields are filled only where the prescription's are blank.
    for (const QString& f : site)
        if (text(presc->value(f)).trimmed().isEmpty()) set(f, from(f));
    // PIERRER takes the stand's PIERRE, and only when blank.
    if (text(presc->value(QStringLiteral("PIERRER"))).trimmed().isEmpty())
        set(QStringLiteral("PIERRER"), from(QStringLiteral("PIERRE")));
    // These stand fields always overwrite the prescription's.
    for (const char* f : {"NOM_P", "DENSITE", "HAUT", "AGE", "COMPH", "COMPL", "REG_R_F", "REG_F_R", "REG_RES",
                          "REG_FEU", "COUV", "MORT", "ESS_P", "ORIG_PEUP", "ORIG_INV"})
        set(QLatin1String(f), from(QLatin1String(f)));
    set(QStringLiteral("TYPE_ECOL"), from(QStringLiteral("TYPE_ECO")));
    set(QStringLiteral("PENTE_C"), text(from(QStringLiteral("PENTE"))).left(1));
    presc->enableControls();
    return true;
}

// ---- Texts ----

bool PrescriptionEditing::appendKeyword(const QString& memoField, const QString& french, const QString& english,
                                        const QString& langue, bool keepEditing)
{
    Dataset* memo = data_.Pres_memo;
    // No open text dataset: false.
    if (!memo || !memo->active()) return false;
    try {
        // Editing starts only when not already in an edit; a refused edit returns false.
        if (!memo->isEditing() && !memo->edit()) return false;
        const QString added = OwnerLots::keywordText(langue, french, english);
        memo->field(memoField).setValue(text(memo->value(memoField)) + added);
        if (!memo->post()) return false;
        // The result of the re-edit is not checked.
        if (keepEditing) memo->edit();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }
    return true;
}

bool PrescriptionEditing::saveTexts() { return settle(data_.Pres_memo); }

void PrescriptionEditing::saveDescription()
{
    Dataset* memo = data_.Pres_memo;
    Dataset* presc = data_.Inf_pres;
    // Nothing to attach a description to: a message and nothing else.
    if (!memo || !memo->active() || !presc || !presc->active() || (presc->isEmpty() && !presc->isEditing())) {
        Messages::show(QStringLiteral("Aucune prescription n'est affichée : il n'y a pas de description à sauver."));
        return;
    }
    try {
        // A refused edit returns here, with its message already shown.
        if (!memo->isEditing() && !memo->edit()) return;  // the rule that stopped it has said why
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return;
    }
    if (!settle(memo)) return;
    // When the memo's post is held by a record edit, the message says whether the prescription's
    // or the sheet's ✔ will save it.
    if (RecordEdit::recordOf(memo))
        Messages::show(QStringLiteral("La description est gardée avec %1 en cours de modification : "
                                      "son ✔ l'enregistre, son ✘ l'abandonne.")
                           .arg(presc->isEditing() ? QStringLiteral("la prescription") : QStringLiteral("la fiche")));
    else
        Messages::show(QStringLiteral("La description est enregistrée."));
}

// ---- The prescription as stored ----

bool PrescriptionEditing::readAgainBeforeEdit(const Dataset* navigated)
{
    Dataset* presc = data_.Inf_pres;
    // Any other navigation, or no row to read, goes ahead.
    if (!presc || navigated != presc || !presc->active() || presc->isEditing() || presc->isEmpty()) return true;
    const QString number = currentText(presc, QStringLiteral("NO_PRESC"));
    // Reads the current prescription again from the table, keyed on NO_PRESC.
    const RecordParts::Stored stored = RecordParts::readAgain(*presc, {QStringLiteral("NO_PRESC")});
    if (stored == RecordParts::Stored::Same) {
        // Its rows too: a line another workstation saved since they were shown is edited as stored.
        loaded_ = false;
        // Answers prescriptionChanged's result, which is false when a pending detail row will not
        // post.
        return prescriptionChanged();
    }
    // An unread row refuses the edit without a message here.
    if (stored == RecordParts::Stored::Unread) return false;
    Messages::show(QStringLiteral("La prescription %1 a été supprimée par un autre poste : elle ne peut plus être modifiée.")
                       .arg(number));
    return false;
}
