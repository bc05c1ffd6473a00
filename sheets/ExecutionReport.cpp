/*
 * Drives the execution-report sheet's datasets from the DatasetCatalogue: it reloads a report's
 * works lines, plantation rows and text row, fills works lines from prescription or catalogue
 * rows, and fills, duplicates or guards the report itself. The constructor chains its own handlers
 * onto Banque_f's write, post and cancel events and listens to Inf_rap's state. takePrescribedWork
 * records the prescribed work in takenPresc_/takenCode_. The next write of the line runs
 * markTakenWork, which marks it "PE" in Banque_t, and a post or cancel then forgets it. refresh
 * and refreshIfReportChanged share the loaded_/reopened_/loadedNew_/renumbered_ flags and the
 * loaded key to decide when the detail datasets must be read again.
 */
#include "sheets/ExecutionReport.h"

#include <QObject>
#include <QUuid>
#include <functional>

#include "platform/Dataset.h"
#include "platform/Questions.h"
#include "platform/TypedInput.h"
#include "sheets/ExecutionReportRates.h"
#include "sheets/RecordParts.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"

namespace {

// Shown by replaceWork and envelopeChosen when the current works line has no NO_LIGNE, that is, no
// work taken from the prescription.
const QString kPrescribedFirst = QStringLiteral("Vous devez sélectionner un travail prescrit !!");
const QString kRefused = QStringLiteral("Vous ne pouvez pas effectuer cette opération");

// Reads a field of the dataset's current row, by name, as text.
QString text(const Dataset& ds, const char* field) { return ds.value(QLatin1String(field)).toString(); }

// A null value and a value holding only spaces are both blank; fillFromTypeReports uses this on
// both sides, to skip empty proposals and to keep values the report already has.
bool isBlank(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// Every detail query is keyed by the same two parameters, Pno_presc and Pno_rap, so one helper
// binds both and reopens.
void reopen(Dataset& ds, const QString& sql, const QString& presc, const QString& rap)
{
    ds.reopen(sql, {{QStringLiteral("Pno_presc"), presc}, {QStringLiteral("Pno_rap"), rap}});
}

} // namespace

// Keeps the handlers Banque_f had before this object hooked in, so that each new handler can still
// call them and the destructor can put them back; also keeps the Inf_rap connection so it can be
// cut.
struct ExecutionReport::Hooks {
    Dataset::Event beforeWrite, afterPost, afterCancel;
    QMetaObject::Connection reportState;
};

ExecutionReport::ExecutionReport(DatasetCatalogue& data) : data_(data), hooks_(new Hooks)
{
    if (Dataset* lines = data_.Banque_f) {
        hooks_->beforeWrite = lines->beforeWrite;
        hooks_->afterPost = lines->afterPost;
        hooks_->afterCancel = lines->afterCancel;
        // The earlier beforeWrite runs first, then the prescribed work taken into this line is
        // marked in Banque_t as part of the same write.
        lines->beforeWrite = [this, previous = hooks_->beforeWrite](Dataset& d) {
            if (previous) previous(d);
            markTakenWork(d);
        };
        // Once the line is posted or cancelled, the taken work is forgotten before the earlier
        // handler runs, so a later write of another line does not mark it again.
        lines->afterPost = [this, previous = hooks_->afterPost](Dataset& d) {
            takenPresc_.clear();
            takenCode_.clear();
            if (previous) previous(d);
        };
        lines->afterCancel = [this, previous = hooks_->afterCancel](Dataset& d) {
            takenPresc_.clear();
            takenCode_.clear();
            if (previous) previous(d);
        };
    }
    // Any closing of Inf_rap sets reopened_, which makes the next refreshIfReportChanged reload
    // the details even when the report's key is unchanged.
    if (Dataset* report = data_.Inf_rap)
        hooks_->reportState = QObject::connect(report, &Dataset::stateChanged, [this](Dataset::State s) {
            if (s == Dataset::State::Inactive) reopened_ = true;
        });
}

// The handlers installed by the constructor capture this, so they must be replaced by the saved
// ones before the object goes away.
ExecutionReport::~ExecutionReport()
{
    if (Dataset* lines = data_.Banque_f) {
        lines->beforeWrite = hooks_->beforeWrite;
        lines->afterPost = hooks_->afterPost;
        lines->afterCancel = hooks_->afterCancel;
    }
    QObject::disconnect(hooks_->reportState);
    delete hooks_;
}

// ---- reload ----

ExecutionReport::LinesFrom ExecutionReport::refresh()
{
    Dataset* report = data_.Inf_rap;
    QString presc, rap;
    // With no report, an inactive one or an empty one, presc and rap stay empty and the
    // placeholder key below is used.
    if (report && report->active() && !report->isEmpty()) {
        presc = text(*report, "NO_PRESC");
        rap = text(*report, "NO_RAP");
    }
    loaded_ = true;
    reopened_ = false;
    renumbered_ = false;
    // Remembers whether the rows are being loaded for a report still being inserted;
    // refreshIfReportChanged relies on this when the save renumbers it.
    loadedNew_ = report && report->state() == Dataset::State::Insert;
    // A missing prescription gives the key "----"/"-", whatever rap holds, so the detail queries
    // open empty rather than on a partial key.
    loadedP_ = presc.isEmpty() ? QStringLiteral("----") : presc;
    loadedR_ = presc.isEmpty() ? QStringLiteral("-") : rap;
    // The works lines are about to be replaced, so a work taken into the old line must not be
    // marked later.
    takenPresc_.clear();
    takenCode_.clear();

    static const QString fromF = QStringLiteral("SELECT * FROM Banque_f WHERE NO_PRESC = :Pno_presc AND NO_RAP = :Pno_rap");
    static const QString fromH = QStringLiteral("SELECT * FROM Banque_h WHERE NO_PRESC = :Pno_presc AND NO_RAP = :Pno_rap");
    // Lines are read from Banque_f first. When none are found there, Banque_h is tried. When both
    // are empty, Banque_f is reopened so that new lines go to the current table. Example: a report
    // whose lines exist only in Banque_h leaves from_ at Banque_h, and linesFromHistory() is then
    // true.
    from_ = LinesFrom::Banque_f;
    if (Dataset* lines = data_.Banque_f) {
        reopen(*lines, fromF, loadedP_, loadedR_);
        if (lines->isEmpty()) {
            reopen(*lines, fromH, loadedP_, loadedR_);
            if (lines->isEmpty())
                reopen(*lines, fromF, loadedP_, loadedR_);  // new lines go to the current year's table
            else
                from_ = LinesFrom::Banque_h;
        }
    }
    // Plantation rows and the text row always come from their single tables on the same key.
    if (Dataset* plants = data_.Demande_exec)
        reopen(*plants, QStringLiteral("SELECT * FROM Demande WHERE NO_PRESC = :Pno_presc AND NO_RAP = :Pno_rap"), loadedP_,
               loadedR_);
    if (Dataset* memo = data_.Rap_memo)
        reopen(*memo, QStringLiteral("SELECT * FROM Rap_mem WHERE NO_PRESC = :Pno_presc AND NO_RAP = :Pno_rap"), loadedP_,
               loadedR_);
    return from_;
}

bool ExecutionReport::refreshIfReportChanged()
{
    Dataset* report = data_.Inf_rap;
    QString presc, rap;
    if (report && report->active() && !report->isEmpty()) {
        presc = text(*report, "NO_PRESC");
        rap = text(*report, "NO_RAP");
    }
    // Builds the key the same way refresh does, so the comparison with loadedP_/loadedR_ matches
    // placeholder for placeholder.
    const QString p = presc.isEmpty() ? QStringLiteral("----") : presc;
    const QString r = presc.isEmpty() ? QStringLiteral("-") : rap;
    // A new report given another number by its save (the one shown taken meanwhile): the rows
    // typed stay loaded while they are saved under it, then are read again under it.
    if (loaded_ && !reopened_ && loadedNew_ && report->state() == Dataset::State::Insert && p == loadedP_) {
        renumbered_ = renumbered_ || r != loadedR_;
        return false;
    }
    // Same key, no reopen and no renumbering: the pending detail rows are kept, so typing in a
    // report field does not throw them away.
    if (loaded_ && !reopened_ && !renumbered_ && p == loadedP_ && r == loadedR_) return false;
    refresh();
    return true;
}

// ---- works lines ----

void ExecutionReport::changeRates(const QString& rateType)
{
    // Applies the rates to Banque_f's current line, using TauxQuery as the rate source; both
    // datasets must exist.
    ExecutionReportRates::DoChangeTaux(*data_.Banque_f, *data_.TauxQuery, rateType);
}

// Counts Taux rows for the line's envelope and code, comparing both in upper case.
static bool rateExists(Dataset& line)
{
    // Found whatever the case, as the rates are looked for before they are read.
    const QVariant n = queryValue(line.database(),
                                  QStringLiteral("SELECT COUNT(*) FROM Taux WHERE UPPER(ENV_BUDGET) = UPPER(:e) AND "
                                                 "UPPER(CODE_INT) = UPPER(:c)"),
                                  {{"e", line.field(QStringLiteral("ENV_BUDGET")).asString()},
                                   {"c", line.field(QStringLiteral("CODE_INT")).asString()}});
    return n.toLongLong() > 0;
}

bool ExecutionReport::takePrescribedWork(Dataset& chosen)
{
    Dataset& line = *data_.Banque_f;
    // An inactive or empty choice changes nothing.
    if (!chosen.active() || chosen.isEmpty()) return false;
    // The line is put into edit only when it is not already; a refused edit returns before any
    // field is written.
    if (!line.isEditing() && !line.edit()) return false;
    // The source column is named Code_act in the list but CODE_ACT in the line.
    line.field(QStringLiteral("CODE_ACT")).setValue(chosen.field(QStringLiteral("Code_act")).asString());
    for (const char* f : {"CODE_TRAV", "CODE_INT", "NO_LIGNE", "ENV_BUDGET"})
        line.field(QLatin1String(f)).setValue(chosen.field(QLatin1String(f)).asString());
    const QString classe = chosen.field(QStringLiteral("Classe_t")).asString();
    // A blank class in the chosen row keeps the line's own CLASSE_T.
    if (!classe.trimmed().isEmpty()) line.field(QStringLiteral("CLASSE_T")).setValue(classe);
    // Rates are fetched only when Taux holds the envelope and code, and the line's own TEX_TEG
    // serves as the rate type.
    if (rateExists(line)) changeRates(line.field(QStringLiteral("TEX_TEG")).asString());
    // Remembered for markTakenWork when the line is written; with no Inf_rap the prescription is
    // empty.
    takenPresc_ = data_.Inf_rap ? text(*data_.Inf_rap, "NO_PRESC") : QString();
    takenCode_ = chosen.field(QStringLiteral("Code_int")).asString();
    return true;
}

void ExecutionReport::markTakenWork(Dataset&)
{
    // A line not taken from the prescription leaves Banque_t untouched.
    if (takenCode_.isEmpty()) return;
    execSql(data_.Banque_f->database(),
            QStringLiteral("UPDATE Banque_t SET ETAT = :etat WHERE NO_PRESC = :p AND CODE_INT = :c"),
            {{"etat", QStringLiteral("PE")}, {"p", takenPresc_}, {"c", takenCode_}});
}

bool ExecutionReport::replaceWork(Dataset& catalogueRow)
{
    Dataset& line = *data_.Banque_f;
    // A blank NO_LIGNE means the line was not taken from the prescription, so its work may not be
    // replaced.
    if (!line.active() || line.isEmpty() || line.field(QStringLiteral("NO_LIGNE")).asString().trimmed().isEmpty()) {
        Messages::show(kPrescribedFirst);
        return false;
    }
    if (!catalogueRow.active() || catalogueRow.isEmpty()) return false;
    if (!line.isEditing() && !line.edit()) return false;
    // Only the codes and TAUX are replaced. The line keeps its NO_LIGNE and envelope, and
    // takenCode_ is not changed, so the work marked is still the prescribed one.
    for (const char* f : {"CODE_ACT", "CODE_TRAV", "CODE_INT", "TAUX"})
        line.field(QLatin1String(f)).setValue(catalogueRow.field(QLatin1String(f)).asString());
    if (rateExists(line)) changeRates(line.field(QStringLiteral("TEX_TEG")).asString());
    return true;
}

bool ExecutionReport::envelopeChosen(const QString& rateType)
{
    Dataset& line = *data_.Banque_f;
    // A blank rate type is refused with the same message as a line without a line number.
    if (!line.active() || line.isEmpty() || line.field(QStringLiteral("NO_LIGNE")).asString().trimmed().isEmpty() ||
        rateType.trimmed().isEmpty()) {
        Messages::show(kPrescribedFirst);
        return false;
    }
    if (!line.isEditing() && !line.edit()) return false;
    changeRates(rateType);
    return true;
}

void ExecutionReport::rateTypeChosen(const QString& rateType)
{
    // Outside edit the line is left alone, since DoChangeTaux writes the rate fields and needs the
    // line in edit.
    if (data_.Banque_f->isEditing()) changeRates(rateType);
}

bool ExecutionReport::invoiceListMayOpen(bool administrator)
{
    Dataset& line = *data_.Banque_f;
    // An inactive or empty dataset gives an empty state, which is then refused.
    const QString state = line.active() && !line.isEmpty() ? line.field(QStringLiteral("ETAT")).asString().trimmed() : QString();
    // Example: state "PE" with administrator true opens the list; "PF" with administrator false,
    // or any other state, shows kRefused.
    if ((state != QLatin1String("PE") && state != QLatin1String("PF")) || !administrator) {
        Messages::show(kRefused);
        return false;
    }
    return true;
}

void ExecutionReport::invoiceChosen(const QString& number)
{
    Dataset& line = *data_.Banque_f;
    if (!line.isEditing() && !line.edit()) return;
    // The number and state "PF" are set but not posted; the line's own save keeps them.
    line.field(QStringLiteral("NO_FACT")).setValue(number);
    line.field(QStringLiteral("ETAT")).setValue(QStringLiteral("PF"));
}

bool ExecutionReport::copyStock(Dataset& stockRow)
{
    Dataset* plants = data_.Demande_exec;
    if (!plants || !plants->active() || !stockRow.active() || stockRow.isEmpty()) return false;
    if (!plants->isEditing() && !plants->edit()) return false;
    // Each pair is stock column, then plantation column. Example: the stock's PROV goes into
    // PROVENANCE; three of the names are the same on both sides.
    static const char* const pairs[][2] = {{"ESSENCE", "ESSENCE"}, {"TYPE", "TYPE_PLANT"}, {"CC", "CC"},
                                           {"PROV", "PROVENANCE"}, {"PEPIN", "PEPINIERE"}, {"AGE", "AGE"}};
    for (const auto& p : pairs) plants->field(QLatin1String(p[1])).setValue(stockRow.value(QLatin1String(p[0])));
    return true;
}

// ---- report ----

qlonglong ExecutionReport::totalPlants() const
{
    Dataset* plants = data_.Demande_exec;
    // No plantation dataset, an inactive one or one without QUANTITE_E all total 0.
    if (!plants || !plants->active()) return 0;
    const int column = plants->fieldIndex(QStringLiteral("QUANTITE_E"));
    if (column < 0) return 0;
    qlonglong total = 0;
    // The sum reads every record by index without moving the current row; a value that does not
    // convert to a number adds 0.
    for (int row = 0; row < plants->recordCount(); ++row) total += plants->valueAt(row, column).toLongLong();
    return total;
}

void ExecutionReport::postDetails()
{
    // The works line is posted before the plantation row, and only a dataset being edited is
    // posted.
    for (Dataset* ds : {data_.Banque_f, data_.Demande_exec})
        if (ds && ds->isEditing()) ds->post();
}

QString ExecutionReport::fillFromTypeReports(int* filled)
{
    // Reset first, so a caller sees 0 on the early return.
    if (filled) *filled = 0;
    Dataset& report = *data_.Inf_rap;
    Dataset& lines = *data_.Banque_f;
    Dataset& types = *data_.wwFiche_type;
    if (!report.isEditing() || !lines.active()) return {};
    QString works;
    const int act = lines.fieldIndex(QStringLiteral("CODE_ACT"));
    const int code = lines.fieldIndex(QStringLiteral("CODE_INT"));
    // The type reports are reopened so they are read fresh, and Closer closes them on every way
    // out, including an exception.
    types.close();
    types.open();
    struct Closer {
        Dataset& ds;
        ~Closer() { ds.close(); }
    } closer{types};
    for (int row = 0; row < lines.recordCount(); ++row) {
        // Every line adds its activity, even when it has no type report. Example: two lines "1234"
        // and "5678" give "1234/5678/".
        works += lines.valueAt(row, act).toString() + QLatin1Char('/');
        // The type report is found by its NO_PRESC equal to the line's CODE_INT.
        if (!types.locate(QStringLiteral("NO_PRESC"), lines.valueAt(row, code).toString(), true)) continue;
        // By name: the type-report table may order its columns otherwise than the report table.
        for (const QString& name : types.fieldNames()) {
            const QString folded = name.toUpper();
            // Key columns are never copied, so the report keeps its own identity.
            if (folded == QLatin1String("ID") || folded == QLatin1String("NO_PRESC") || folded == QLatin1String("NO_RAP"))
                continue;
            const int target = report.fieldIndex(name);
            // Columns absent from the report, or calculated there, cannot take a value.
            if (target < 0 || report.isCalculatedField(target)) continue;
            const QVariant proposed = types.value(name);
            // Only blank report fields are filled; a field filled by an earlier line is no longer
            // blank, so that line's value stays.
            if (isBlank(proposed) || !isBlank(report.value(name))) continue;
            report.field(target).setValue(proposed);
            if (filled) ++*filled;
        }
    }
    return works;
}

bool ExecutionReport::fillCarbonDefaults()
{
    Dataset& report = *data_.Inf_rap;
    if (!report.active()) return false;
    if (!report.isEditing() && !report.edit()) return false;
    Dataset* lot = data_.wwInf_prop;
    Dataset* lines = data_.Banque_f;
    // The sheet comes from the current lot row, and is empty when there is no lot row.
    report.field(QStringLiteral("FEUILLET"))
        .setValue(lot && lot->active() && !lot->isEmpty() ? lot->field(QStringLiteral("FEUILLET")).asString() : QString());
    // The land type is the current works line's CLASSE_T, or empty with no line.
    report.field(QStringLiteral("TYPE_TERR"))
        .setValue(lines && lines->active() && !lines->isEmpty() ? lines->field(QStringLiteral("CLASSE_T")).asString()
                                                                : QString());
    // The remaining defaults are fixed values; nothing is posted, so the report stays in edit for
    // the user to check.
    report.field(QStringLiteral("CODE_PRE")).setValue(QStringLiteral("AUCU"));
    report.field(QStringLiteral("AN_PREP")).setValue(QStringLiteral("0"));
    report.field(QStringLiteral("REG_KYO")).setValue(QStringLiteral("N"));
    report.field(QStringLiteral("DATUM")).setValue(1983);
    return true;
}

// Snapshot of the current row's stored fields, by name; an inactive or empty dataset gives an
// empty map.
static QVariantMap valuesOf(Dataset& ds)
{
    QVariantMap values;
    if (!ds.active() || ds.isEmpty()) return values;
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (!ds.isCalculatedField(i)) values.insert(ds.field(i).name(), ds.field(i).value());
    return values;
}

// id and no_rap are skipped whatever their case, so the new row keeps the key its rules gave it;
// names the target lacks are skipped.
static void copyInto(Dataset& ds, const QVariantMap& values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString lower = it.key().toLower();
        if (lower == QLatin1String("id") || lower == QLatin1String("no_rap") || !ds.hasField(it.key())) continue;
        ds.field(it.key()).setValue(it.value());
    }
}

bool ExecutionReport::duplicate()
{
    Dataset& report = *data_.Inf_rap;
    Dataset& memo = *data_.Rap_memo;
    if (!report.active() || report.isEmpty()) return false;
    // The duplicate commits at once: within the report's edit it would save what is typed there
    // without its ✔.
    if (report.isEditing()) {
        Messages::show(QStringLiteral("Enregistrez (✔) ou annulez (✘) d'abord ce rapport d'exécution : le duplicata copie "
                                      "le rapport tel qu'il est enregistré."));
        return false;
    }
    // Nothing is done without the user's confirmation.
    if (!Questions::yes(Questions::Id::DuplicateReport)) return false;
    // Both snapshots are taken before append moves the report off the original row.
    const QVariantMap reportValues = valuesOf(report);
    const QVariantMap memoValues = valuesOf(memo);
    const QString presc = text(report, "NO_PRESC");
    const QString original = text(report, "NO_RAP");
    // The new report's number and text row come from the report rules, which read this key.
    Global_v::No_presc_courant = presc;
    // Drops any pending edit, reopens the report on the original row and reloads its details, so
    // the sheet shows the report it started from.
    const auto restore = [&] {
        if (memo.isEditing()) memo.cancel();
        if (report.isEditing()) report.cancel();
        report.close();
        report.open();
        report.locate(QStringLiteral("NO_RAP"), original);
        refresh();
    };
    try {
        inTransaction(report.database(), [&] {
            // An empty report is appended and posted first, so that the rules give it its number
            // and text row; only then are the copied values written in a second edit.
            if (!report.append() || !report.post()) throw SilentAbort{};
            if (!report.edit()) throw SilentAbort{};
            copyInto(report, reportValues);
            if (!report.post()) throw SilentAbort{};
            // The text row the rules gave the new report.
            reopen(memo, QStringLiteral("SELECT * FROM Rap_mem WHERE NO_PRESC = :Pno_presc AND NO_RAP = :Pno_rap"), presc,
                   text(report, "NO_RAP"));
            if (!memo.edit()) throw SilentAbort{};
            copyInto(memo, memoValues);
            if (!memo.post()) throw SilentAbort{};
        });
    } catch (const SilentAbort&) {
        // A refused step ends quietly with false; a DatasetError also restores the view and then
        // goes on to the caller.
        restore();
        return false;
    } catch (const DatasetError&) {
        restore();
        throw;
    }
    // Loads the details for the report now current.
    refresh();
    return true;
}

bool ExecutionReport::mayPrint() const
{
    if (data_.Inf_rap && data_.Inf_rap->isEditing()) {
        Messages::show(QStringLiteral("Vous devez sauvegarder votre rapport d'éxécution !!"));
        return false;
    }
    return true;
}

bool ExecutionReport::mayImport() const
{
    if (!data_.Inf_rap || !data_.Inf_rap->isEditing()) {
        Messages::show(QStringLiteral("Vous devez être en édition/insertion."));
        return false;
    }
    return true;
}

// ---- navigator ----

void ExecutionReport::prepareEditing(bool inserting)
{
    Dataset* report = data_.Inf_rap;
    // With no current report the prescription starts empty.
    QString presc = report && report->active() && !report->isEmpty() ? text(*report, "NO_PRESC") : QString();
    if (inserting && report) {
        // The prescription whose reports are shown, whichever node was clicked last.
        const QString shown = report->param(QStringLiteral("Pno_presc")).toString();
        if (!shown.isEmpty()) presc = shown;
        // The global prescription key is set only when inserting and a prescription is known; the
        // report rules read it.
        if (!presc.isEmpty()) Global_v::No_presc_courant = presc;
    }
    if (Dataset* works = data_.Liste_trav) {
        works->close();
        // Lists the prescription's works with their activity and works codes and rates, joined
        // with Travaux and Taux on the code and with Taux also on the envelope.
        works->setSql(QStringLiteral(
            "SELECT D.Code_act, D.Code_trav, B.Code_int, T.Taux_tech, T.Taux_subv, B.No_ligne, B.Env_budget, "
            "B.Classe_t FROM Banque_t B, Travaux D, Taux T WHERE B.No_presc = :Pno_presc AND B.Code_int = D.Code_int "
            "AND B.Code_int = T.Code_int AND T.Env_budget = B.Env_budget"));
        works->setParam(QStringLiteral("Pno_presc"), presc);
        works->open();
    }
    // The map key and theme are set on every call, for Insert and for Edit alike.
    Global_v::Champ_cle_courant = QStringLiteral("ID_TRAVAUX");
    Global_v::Theme_actif = Global_v::Layer_travaux;
}

bool ExecutionReport::readAgainBeforeEdit()
{
    Dataset* report = data_.Inf_rap;
    // With no current report there is nothing to read again, and editing may go on.
    if (!report || !report->active() || report->isEmpty()) return true;
    const QString presc = text(*report, "NO_PRESC").trimmed(), number = text(*report, "NO_RAP").trimmed();
    // Delegates the rereading of the report, keyed by NO_PRESC and NO_RAP, and of its three detail
    // datasets; the message names the report and prescription read before the rereading.
    return RecordParts::readAgainBeforeEdit(
        *report, {QStringLiteral("NO_PRESC"), QStringLiteral("NO_RAP")}, {data_.Banque_f, data_.Demande_exec, data_.Rap_memo},
        QStringLiteral("Le rapport %1 de la prescription %2 a été supprimé par un autre poste : il ne peut plus être modifié.")
            .arg(number, presc));
}

// The decision is made entirely by TypedInput::keyMayBeFigure.
bool ExecutionReport::Is_numeric_key(const QString& key) { return TypedInput::keyMayBeFigure(key); }

const QStringList& ExecutionReport::filteredEditors()
{
    // Built once on the first call, and the same list is returned afterwards.
    static const QStringList names = {
        // Page 1
        "E_7", "E_100", "E_8", "E_9", "E_11", "E_12", "E_104", "E_13",
        // Page 2
        "E_16", "E_107", "E_17", "E_19", "E_108", "E_21", "E_22", "E_27", "E_110", "E_28", "E_23", "E_112", "E_18",
        // Page 4
        "E_44", "E_45", "E_46", "E_49", "E_50", "E_54", "E_87", "E_87a", "E_81", "E_81a", "E_82", "E_82a", "E_83",
        "E_83a", "E_85", "E_86",
        // Page 5
        "E_57", "E_58", "E_59", "E_60", "E_61", "E_92", "E_93", "E_94", "E_95", "E_96", "E_97", "E_98", "E_99", "E_114",
        "E_62", "E_63", "E_64", "E_65"};
    return names;
}

// A fresh random UUID, formatted without braces and in upper case.
QString ExecutionReport::ReturnGuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }
