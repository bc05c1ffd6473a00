#pragma once
// What the execution-report sheet does to the data module's datasets, without a screen: the
// reload of a report's works lines, plantation rows and text, the works taken from the
// prescription or the catalogue with their rates, the invoice number, the total of plants, the
// filling from the type reports, the carbon-plantation defaults and the duplicate. The sheet
// (TInfo_exec) hands it the user's choices: the list row chosen, the rate type shown, the mode.
//
// A prescribed work taken into a works line is marked executed ("PE") in Banque_t when that line
// is saved, in the same transaction: a line or report cancelled leaves the prescription as it was.
#include <QString>
#include <QStringList>
#include <QVariantMap>

class Dataset;
class DatasetCatalogue;

class ExecutionReport {
public:
    // Uses Inf_rap, Banque_f, Demande_exec, Rap_memo, Liste_trav, Taux, TauxQuery, wwFiche_type and
    // wwInf_prop of data; hooks the marking of prescribed works on Banque_f's saves until destroyed.
    explicit ExecutionReport(DatasetCatalogue& data);
    ~ExecutionReport();
    ExecutionReport(const ExecutionReport&) = delete;
    ExecutionReport& operator=(const ExecutionReport&) = delete;

    // --- reload of the detail datasets ---
    enum class LinesFrom { Banque_f, Banque_h };
    // Reopens the works lines (Banque_f, else the archived Banque_h, else Banque_f again so that new
    // lines go there), plantation rows and text row on the current report's key; no current report
    // opens them empty. Throws DatasetError.
    LinesFrom refresh();
    // refresh() only when the current report's key is not the one loaded last, or the report
    // dataset was reopened since: typing in a report field keeps the pending detail rows. A new
    // report whose save gives it another number keeps its rows loaded until it is saved.
    bool refreshIfReportChanged();
    // The works lines shown are archived ones (year closed): no new line may go there.
    bool linesFromHistory() const { return from_ == LinesFrom::Banque_h; }
    // The key loaded last ("----"/"-" when there was no report).
    QString loadedPrescription() const { return loadedP_; }
    QString loadedReport() const { return loadedR_; }

    // --- rates and works of the current line (Banque_f) ---
    // DoChangeTaux on the current works line with the rate query.
    void changeRates(const QString& rateType);
    // The chosen Liste_trav row goes into the current line (put into edit when needed): codes,
    // line number, envelope, class when given, and rates when Taux has the envelope and code. The
    // prescribed work is marked executed when the line is saved. False when the line refused edit.
    bool takePrescribedWork(Dataset& chosen);
    // The chosen catalogue row (TRAVAUX) replaces the line's work; refused with "Vous devez
    // sélectionner un travail prescrit !!" on a line not taken from the prescription.
    bool replaceWork(Dataset& catalogueRow);
    // After a new envelope: rates again, refused the same way without line number or rate type.
    bool envelopeChosen(const QString& rateType);
    // After a new rate type or cheque code: rates again while the line is being edited.
    void rateTypeChosen(const QString& rateType);
    // Whether the invoice list may open on the current line: executed or invoiced line, and
    // administrator mode; otherwise "Vous ne pouvez pas effectuer cette opération".
    bool invoiceListMayOpen(bool administrator);
    // An invoice number was chosen for the line: it is invoiced ("PF").
    void invoiceChosen(const QString& number);

    // The chosen stock row (Stock_98) gives the current plantation row its species, type, cc,
    // origin, nursery and age. False when the row refused edit.
    bool copyStock(Dataset& stockRow);

    // --- report ---
    // Sum of the plantation rows' QUANTITE_E as whole numbers.
    qlonglong totalPlants() const;
    // Posts the pending works line, then the pending plantation row.
    void postDetails();
    // "Automatique": with the report being edited, each works line's type report (Fiche_ty row
    // whose NO_PRESC is the line's CODE_INT, any case) fills the report's empty fields of the same
    // name; an earlier line's values stay. Answers the activity codes, each followed by "/" (empty
    // when the report was not being edited); filled: how many fields took a value.
    QString fillFromTypeReports(int* filled = nullptr);
    // "Saisie automatique": the carbon-plantation defaults (sheet from the current lot, land type
    // from the current works line); the report is left being edited. False when it refused edit.
    bool fillCarbonDefaults();
    // Copies the current report and its text row into a new report of the same prescription, in one
    // transaction; nothing is left when a step fails (the error goes on). Works lines and
    // plantation rows are not copied. Refused (said) while the report is being edited.
    bool duplicate();

    // The print button: refused with "Vous devez sauvegarder votre rapport d'éxécution !!" while the
    // report is being edited. The field-form import ("K"): refused with "Vous devez être en
    // édition/insertion." unless it is.
    bool mayPrint() const;
    bool mayImport() const;

    // --- navigator ---
    // Before Insert or Edit: the prescription's works list reloaded, the map theme and key set; a
    // new report belongs to the prescription whose reports are shown.
    void prepareEditing(bool inserting);
    // Before Edit: the report and its works lines, plants and text read again, so that what
    // another workstation saved, deleted or invoiced since they were shown shows. False, said,
    // when the report is no longer stored.
    bool readAgainBeforeEdit();

    // The key filter of the numeric editors: a letter is dropped; every other key goes in, and the
    // rule of the field's column refuses in French what is no figure of the field (a date, a
    // fraction in the spacing, a negative figure) instead of a mark dropped in silence.
    static bool Is_numeric_key(const QString& key);
    // The editors filtered with Is_numeric_key.
    static const QStringList& filteredEditors();
    // A new GUID: 36 characters, upper case, no braces.
    static QString ReturnGuid();

private:
    void markTakenWork(Dataset& line);

    DatasetCatalogue& data_;
    LinesFrom from_ = LinesFrom::Banque_f;
    QString loadedP_, loadedR_;
    bool loaded_ = false;
    bool reopened_ = true;
    bool loadedNew_ = false;   // the rows loaded are those of the report being inserted
    bool renumbered_ = false;  // its save gave it another number: read again once saved
    // The prescribed work taken into the line being edited, marked when that line is written.
    QString takenPresc_, takenCode_;
    struct Hooks;
    Hooks* hooks_ = nullptr;
};
