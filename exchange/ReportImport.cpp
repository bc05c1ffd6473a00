/*
 * Imports one field-form workbook into the execution report record being edited. readWorkbook()
 * reads and checks every sheet first, and a failure stops the import before any write.
 * importReport() then refuses a report whose lines are archived, settles pending detail edits and
 * copies the inf_rap fields into the report record. Writer next writes the memo, the works lines
 * and the plants in one transaction, on datasets reopened on this report. Any failure puts the
 * report fields back and refreshes the detail datasets; GPS points are handed on only after
 * success.
 */
#include "exchange/ReportImport.h"

#include <QDate>
#include <QDateTime>
#include <QVariantMap>

#include "exchange/FieldImportSupport.h"
#include "exchange/FieldWorkbook.h"
#include "platform/Dataset.h"
#include "platform/RecordEdit.h"
#include "platform/Messages.h"
#include "sheets/ExecutionReportRates.h"
#include "shell/DatasetCatalogue.h"
#include "shell/rules/RuleSupport.h"

using FieldImportSupport::Failure;
using FieldWorkbook::Sheet;

namespace ReportImport {

// Workbook column names copied into the Inf_rap record, each under the same field name.
const QStringList& reportColumns()
{
    static const QStringList columns = {
        "SURF_RES_R", "SURF_RES_F", "LARG_CH",    "VOL_ABAND",  "COMP_H",     "COMP_L",     "BLESSURE",  "EFF_TRAIT",
        "OCC_AND",    "NB_M_SITE",  "EQUIP",      "RESP_BAND",  "DATE_TRAIT", "EXECUTANT",  "RESP_EX",   "CONFORME",
        "TYPE_DEBAR", "NBR_SEMAN",  "NBR_TOT_F",  "NBR_TOT_R",  "NBR_TIG_T",  "P_TIG_E_R",  "P_TIG_E_F", "P_TIG_E_T",
        "NBR_T_E_R",  "NBR_T_E_F",  "NBR_T_E_T",  "NBR_T_E_FT", "P_TIG_E_FT", "P_PREL_CH",  "P_PREL_TOT", "COEFF_DIST",
        "ARB_F_FSC",  "DATE_PL",    "QUAL_PL",    "QUALT_NB",   "DATE_TR_F",  "PC_TI_RES",  "NOUV_APPEL"};
    return columns;
}

namespace {

// Each query scopes a detail dataset to the report's prescription and report number, so locate()
// and the duplicate scan in Writer see this report's rows only.
const QString kLines = QStringLiteral("SELECT * FROM Banque_f WHERE NO_PRESC = :Pno_presc AND NO_RAP = :Pno_rap");
const QString kPlants = QStringLiteral("SELECT * FROM Demande WHERE No_presc = :Pno_presc AND No_rap = :Pno_rap");
const QString kMemo = QStringLiteral("SELECT * FROM Rap_mem WHERE No_presc = :Pno_presc AND No_rap = :Pno_rap");
const QStringList kLineTexts = {"CODE_ACT", "CODE_INT", "CODE_TRAV", "ENV_BUDGET"};
// A plant row: the workbook column and the Demande column it goes to.
const QList<QPair<QString, QString>> kPlantColumns = {
    {"ESSENCE", "ESSENCE"}, {"TYPE", "TYPE_PLANT"}, {"ESPACEMENT", "ESPACEMENT"}, {"PROVENANCE", "PROVENANCE"}};

struct Workbook {
    Sheet memo, report, plants, lines;
    FieldPointRows::Layer plots, clusters;
};

Workbook readWorkbook(const FieldWorkbook::Workbook& workbook, const QString& noPresc)
{
    Workbook w;
    using FieldImportSupport::guard;
    // Each read runs in guard with its sheet's name; a failure reaches importReport() as a
    // Failure, whose message is shown.
    guard("rap_mem", [&] { w.memo = workbook.read("rap_mem", "A1:B2"); });
    guard("inf_rap", [&] { w.report = workbook.read("inf_rap", "A1:AN2"); });
    guard("demande", [&] {
        w.plants = workbook.read("demande", "A1:D100");
        // Without ESSENCE or NO_LIGNE the sheet is refused here, since those columns decide which
        // rows are written.
        FieldImportSupport::requireColumn(w.plants, "ESSENCE");
    });
    guard("banque_f", [&] {
        w.lines = workbook.read("banque_f", "A1:F100");
        FieldImportSupport::requireColumn(w.lines, "NO_LIGNE");
    });
    using FieldPointRows::Source;
    guard("pe_xy", [&] {
        // The prescription is the report's own noPresc, not a sheet column; the point number comes
        // from the NO_PE column, and from NO_GR for clusters.
        w.plots = FieldPointRows::read(workbook, "pe_xy", "A1:C100", "parcelles_KIZEO_exec",
                                       {Source{{"NO_PRESC", 20}, noPresc, {}, false}, Source{{"NO_PE", 10}, {}, "NO_PE", true}});
    });
    guard("gr_xy", [&] {
        w.clusters = FieldPointRows::read(workbook, "gr_xy", "A1:C100", "grapes_KIZEO_exec",
                                          {Source{{"NO_PRESC", 20}, noPresc, {}, false}, Source{{"NO_GR", 10}, {}, "NO_GR", true}});
    });
    return w;
}

void set(Dataset& ds, const QString& table, const QString& column, const QVariant& value, int row, const QString& shown)
{
    // Any refusal, by the column's definition or by the field, is rethrown naming the column, the
    // workbook row and the cell text, with its reason.
    try {
        FieldImportSupport::checkValue(table, column, value);
        ds.field(column).setValue(value);
    } catch (const DatasetError& e) {
        throw DatasetError(FieldWorkbook::valueError(column, Sheet::workbookRow(row), shown, e.text));
    }
}

// The report's fields by the value rule, DATE_PL read as a date. The former values are kept so
// that a failure can give them back.
void copyReportFields(const Sheet& s, Dataset& report, QVariantMap& former)
{
    // An empty inf_rap sheet changes nothing; only its first row is used.
    if (s.rows.isEmpty()) return;
    for (const QString& column : reportColumns()) {
        QString text;
        if (!s.take(0, column, &text)) continue;
        // Recorded before the set, so a set that throws is also undone by restore(); a column not
        // taken is never recorded.
        former.insert(column, report.field(column).value());
        QVariant value = text;
        // A DATE_PL cell holding a date or date-time goes in as a date, dropping any time; any
        // other cell goes in as its text.
        if (column == QLatin1String("DATE_PL")) {
            const QVariant cell = s.value(0, column);
            if (cell.type() == QVariant::DateTime) value = cell.toDateTime().date();
            else if (cell.type() == QVariant::Date) value = cell.toDate();
        }
        set(report, "Inf_rap", column, value, 0, text);
    }
}

void restore(Dataset& report, const QVariantMap& former)
{
    for (auto it = former.cbegin(); it != former.cend(); ++it) report.field(it.key()).setValue(it.value());
}

// A refused post: the record rule has shown why.
void post(Dataset& ds)
{
    // SilentAbort carries no text, and importReport() adds no message for it.
    if (!ds.post()) throw SilentAbort{};
}

// label_ names the sheet being written, so a DatasetError caught in importReport() is reported
// against that sheet.
class Writer {
public:
    Writer(DatasetCatalogue& data, const Workbook& w, const QString& noPresc, const QString& noRap)
        : data_(data), w_(w), noPresc_(noPresc), noRap_(noRap)
    {
    }

    void memo()
    {
        label_ = "rap_mem";
        Dataset& memo = *data_.Rap_memo;
        if (w_.memo.rows.isEmpty() || !w_.memo.has("DESCRIP")) return;
        // The memo dataset is scoped to this report: empty means no memo yet, so one is created
        // with the report's keys; otherwise its current row is edited.
        if (memo.isEmpty()) {
            if (!memo.append()) throw SilentAbort{};
            memo.field("NO_PRESC").setValue(noPresc_);
            memo.field("NO_RAP").setValue(noRap_);
        } else if (!memo.edit()) {
            throw SilentAbort{};
        }
        // Copied as it stands.
        memo.field("DESCRIP").setValue(w_.memo.text(0, "DESCRIP"));
        post(memo);
    }

    void lines()
    {
        label_ = "banque_f";
        Dataset& lines = *data_.Banque_f;
        const Sheet& s = w_.lines;
        for (int row = 0; row < s.rows.size(); ++row) {
            const QString number = s.text(row, "NO_LIGNE");
            if (number.isEmpty()) continue;
            // A number found among this report's lines updates that line; an unknown one becomes a
            // new line, so a second import adds no line.
            if (lines.locate("NO_LIGNE", number)) {
                // An invoiced line is paid as it is: the workbook never changes it.
                if (!lines.field("NO_FACT").asString().trimmed().isEmpty()) {
                    // Each invoiced number is named once in the closing message, however many
                    // sheet rows carry it.
                    if (!invoiced_.contains(number)) invoiced_ << number;
                    continue;
                }
                if (!lines.edit()) throw SilentAbort{};
            } else {
                if (!lines.append()) throw SilentAbort{};
                lines.field("NO_LIGNE").setValue(number);
            }
            for (const QString& column : kLineTexts)
                if (s.has(column)) set(lines, "Banque_f", column, s.text(row, column), row, s.text(row, column));
            QString area;
            if (s.take(row, "SUPERFICIE", &area)) set(lines, "Banque_f", "SUPERFICIE", area, row, area);
            // The rate step runs after the area is set and before the post, with the line's
            // current TEX_TEG value.
            ExecutionReportRates::DoChangeTaux(lines, *data_.TauxQuery, lines.field("TEX_TEG").asString());
            post(lines);
        }
    }

    void plants()
    {
        label_ = "demande";
        Dataset& plants = *data_.Demande_exec;
        const Sheet& s = w_.plants;
        for (int row = 0; row < s.rows.size(); ++row) {
            if (s.text(row, "ESSENCE").isEmpty()) continue;
            if (alreadyThere(plants, s, row)) continue;
            if (!plants.append()) throw SilentAbort{};
            plants.field("NO_PRESC").setValue(noPresc_);
            plants.field("NO_RAP").setValue(noRap_);
            for (const auto& [column, target] : kPlantColumns)
                if (s.has(column)) set(plants, "Demande", target, s.text(row, column), row, s.text(row, column));
            post(plants);
        }
    }

    QString label() const { return label_; }
    QStringList invoiced() const { return invoiced_; }

private:
    static bool alreadyThere(Dataset& plants, const Sheet& s, int row)
    {
        // A sheet column that is absent must be empty in the record: ESSENCE "EPN" and TYPE "A"
        // with no ESPACEMENT or PROVENANCE match a record holding EPN, A and two empty values.
        for (int r = 0; r < plants.recordCount(); ++r) {
            bool same = true;
            for (const auto& [column, target] : kPlantColumns) {
                const QString stored = plants.valueAt(r, plants.fieldIndex(target)).toString();
                if (stored != (s.has(column) ? s.text(row, column) : QString())) same = false;
            }
            if (same) return true;
        }
        return false;
    }

    DatasetCatalogue& data_;
    const Workbook& w_;
    QString noPresc_, noRap_;
    QString label_;
    QStringList invoiced_;
};

} // namespace

bool importReport(const FieldWorkbook::Workbook& workbook, Context& context)
{
    DatasetCatalogue& data = context.data;
    Dataset* report = data.Inf_rap;
    if (!report || !data.Rap_memo || !data.Banque_f || !data.Demande_exec || !data.TauxQuery)
        throw DatasetError(QStringLiteral("Les données des rapports d'exécution ne sont pas disponibles."));
    // The report must already be in edit or insertion: the import fills its fields, and the user
    // saves them.
    if (!report->isEditing()) {
        Messages::show(QStringLiteral("Vous devez être en édition/insertion."));
        return false;
    }
    // What the import writes goes with the report's edit: its ✔ keeps it, its ✘ drops it.
    RecordEdit::Within within(report);
    // The report's own prescription: the one the sheet shows may be another (a report opened from
    // its works polygon).
    const QString noPresc = report->field("NO_PRESC").asString();
    const QString noRap = report->field("NO_RAP").asString();
    Workbook w;
    try {
        w = readWorkbook(workbook, noPresc);
    } catch (const Failure& f) {
        Messages::show(f.message());
        return false;
    }
    const QSqlDatabase db = report->database();
    // True when at least one lines row has a number, that is, when lines() would write something.
    const bool hasLines = [&] {
        for (int row = 0; row < w.lines.rows.size(); ++row)
            if (!w.lines.text(row, "NO_LIGNE").isEmpty()) return true;
        return false;
    }();
    // Archived Banque_h rows block only a workbook that brings lines; one without lines still
    // fills the other tables.
    if (hasLines && RuleSupport::countRows(db, "Banque_h", {{"NO_PRESC", noPresc}, {"NO_RAP", noRap}}) > 0) {
        Messages::show(FieldWorkbook::sheetError("banque_f", QStringLiteral("Les lignes de ce rapport ont été archivées à la "
                                                                            "fermeture de l'année : aucune ligne ne peut y "
                                                                            "être ajoutée.")));
        return false;
    }

    const QVector<Dataset*> details = {data.Rap_memo, data.Banque_f, data.Demande_exec};
    // The detail rows being typed in are saved first, as leaving them would.
    for (Dataset* ds : details)
        if (ds->isEditing() && ds->isModified() && !ds->post()) return false;
    for (Dataset* ds : details)
        if (ds->isEditing()) ds->cancel();

    QVariantMap former;
    try {
        // The report fields are set outside the transaction, in the record still being edited;
        // they are not posted, and restore() takes them back on failure.
        copyReportFields(w.report, *report, former);
    } catch (const DatasetError& e) {
        restore(*report, former);
        Messages::show(FieldWorkbook::sheetError("inf_rap", e.text));
        return false;
    }

    FieldImportSupport::ControlsOff controls(details);
    Writer writer(data, w, noPresc, noRap);
    QString failure;
    bool ok = false;
    {
        // deferred lives only for this block, which ends before the messages below are shown.
        RuleSupport::DeferredMessages deferred;
        try {
            inTransaction(db, [&] {
                // The details are reopened on this report only, which the matching in Writer
                // relies on.
                data.Rap_memo->reopen(kMemo, {{QStringLiteral("Pno_presc"), noPresc}, {QStringLiteral("Pno_rap"), noRap}});
                data.Banque_f->reopen(kLines, {{QStringLiteral("Pno_presc"), noPresc}, {QStringLiteral("Pno_rap"), noRap}});
                data.Demande_exec->reopen(kPlants, {{QStringLiteral("Pno_presc"), noPresc}, {QStringLiteral("Pno_rap"), noRap}});
                writer.memo();
                // Lines before plants: a new plant row takes the activity of the current line.
                writer.lines();
                writer.plants();
            });
            // Reached only when the transaction function returned without throwing.
            ok = true;
        } catch (const DatasetError& e) {
            failure = FieldWorkbook::sheetError(writer.label(), e.text);
        } catch (const SilentAbort&) {
            // The record rule has said why.
        }
        // On success or failure, open edits are cancelled, and a failed run gets its report fields
        // back. Each detail is closed and reopened to show what the database holds.
        for (Dataset* ds : details)
            if (ds->isEditing()) ds->cancel();
        if (!ok) restore(*report, former);
        for (Dataset* ds : details) {
            ds->close();
            ds->open();
        }
    }
    if (!ok) {
        if (!failure.isEmpty()) Messages::show(failure);
        return false;
    }
    if (!writer.invoiced().isEmpty())
        Messages::show(QStringLiteral("Lignes de travaux déjà facturées, laissées telles quelles : %1.")
                           .arg(writer.invoiced().join(QStringLiteral(", "))));
    // The points are handed over only after the transaction has succeeded.
    FieldPointRows::writeEach(context.writePoints, {&w.plots, &w.clusters});
    FieldImportSupport::tellLeftOut(workbook);
    return true;
}

} // namespace ReportImport
