#include "exchange/StandImport.h"

#include <QHash>

#include "exchange/FieldImportSupport.h"
#include "exchange/FieldWorkbook.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/StandInventory.h"
#include "sheets/StandRecords.h"
#include "shell/DatasetCatalogue.h"
#include "shell/rules/CascadeRules.h"
#include "shell/rules/RuleSupport.h"

using FieldImportSupport::Failure;
using FieldWorkbook::Sheet;

namespace StandImport {

const QStringList& standColumns()
{
    static const QStringList columns = [] {
        QStringList c = {"NO_PEUP", "NOM_P",    "HAUT",     "AGE",      "DENSITE",  "COUV",     "MORT",
                         "REG_RES", "REG_R_F",  "REG_FEU",  "REG_F_R",  "SE_SURFT", "AR_SURFT", "TP_SURFT",
                         "AF_SURFT", "TOT_SURF", "SE_VOL",  "AR_VOL",   "TP_VOL",   "AF_VOL",   "TOT_VOL",
                         "ORIG_PEUP"};
        for (int i = 1; i <= 12; ++i) c << QStringLiteral("FAUNE%1").arg(i);
        return c;
    }();
    return columns;
}

const QStringList& inventoryColumns()
{
    static const QStringList columns = [] {
        QStringList c = {"NB_PE"};
        const auto add = [&c](const QStringList& codes) {
            for (const QString& code : codes) c << "ST_" + code << "HAUT_" + code << "VOL_H_" + code;
        };
        add({"SAB", "EPB", "EPN", "EPO", "MEL", "THO", "PIB", "PIR", "PET", "PEB", "BOP", "BOJ", "ERS", "ERR", "ERP",
             "FRN", "CEP", "CHR", "HEG", "AUT"});
        c << "STOCK_TOT";
        add({"PIG", "CET", "TIL", "FRA", "PRU", "SAL"});
        return c;
    }();
    return columns;
}

namespace {

const QString kLotStands = QStringLiteral("SELECT * FROM Inf_peup WHERE ID_PROP = :Pid_prop ORDER BY NO_PEUP");
const QString kWorks = QStringLiteral("SELECT * FROM Banque_t WHERE ID_PEUP = :Pid_peup");
const QString kInventory = QStringLiteral("SELECT * FROM Inf_inv WHERE ID_PEUP = :Pid_peup");
const QString kTexts = QStringLiteral("SELECT * FROM Mem_peup WHERE ID_PEUP = :Pid_peup");
// The rows of the lot's stands: empty once the old stands are gone, the new ones added to them.
const QString kLotRows = QStringLiteral("SELECT * FROM %1 WHERE ID_PEUP IN (SELECT ID_PEUP FROM Inf_peup WHERE ID_PROP = :Pid_prop)");

// A child sheet: its rows grouped by the exact text of their stand number.
struct ChildSheet {
    Sheet sheet;
    QHash<QString, QVector<int>> rows;
};

struct Workbook {
    Sheet stands;
    ChildSheet texts, works, inventory;
    FieldPointRows::Layer plots, clusters;
};

ChildSheet readChild(const FieldWorkbook::Workbook& workbook, const QString& name, const QString& range,
                     const QString& numberColumn, bool oneRowPerStand)
{
    ChildSheet child;
    FieldImportSupport::guard(name, [&] {
        child.sheet = workbook.read(name, range);
        FieldImportSupport::requireColumn(child.sheet, numberColumn);
        for (int row = 0; row < child.sheet.rows.size(); ++row) {
            const QString number = child.sheet.text(row, numberColumn);
            if (number.isEmpty()) continue;
            QVector<int>& rows = child.rows[number];
            // A stand keeps one inventory row and one texts row: a second would be refused by the
            // database half-way through the import.
            if (oneRowPerStand && !rows.isEmpty())
                throw DatasetError(QStringLiteral("le peuplement %1 a plus d'une ligne (lignes %2 et %3).")
                                       .arg(number)
                                       .arg(Sheet::workbookRow(rows.first()))
                                       .arg(Sheet::workbookRow(row)));
            rows << row;
        }
    });
    return child;
}

Workbook readWorkbook(const FieldWorkbook::Workbook& workbook, const QString& idProp)
{
    Workbook w;
    FieldImportSupport::guard(QStringLiteral("inf_peup"), [&] {
        w.stands = workbook.read(QStringLiteral("inf_peup"), StandRange);
        FieldImportSupport::requireColumn(w.stands, QStringLiteral("NO_PEUP"));
        // The import replaces the lot's stands: a sheet without any would delete them all.
        bool any = false;
        for (int row = 0; row < w.stands.rows.size() && !any; ++row)
            any = !w.stands.text(row, QStringLiteral("NO_PEUP")).isEmpty();
        if (!any)
            throw DatasetError(QStringLiteral("la feuille inf_peup ne contient aucun peuplement (colonne NO_PEUP) : "
                                              "les peuplements du lot n'ont pas été remplacés."));
    });
    w.texts = readChild(workbook, QStringLiteral("mem_peup"), QStringLiteral("A1:D200"), QStringLiteral("NO_PEUP"), true);
    w.works = readChild(workbook, QStringLiteral("banque_t"), QStringLiteral("A1:F200"), QStringLiteral("NO_PEU"), false);
    w.inventory = readChild(workbook, QStringLiteral("inf_inv"), QStringLiteral("A1:CC200"), QStringLiteral("NO_PEU"), true);
    using FieldPointRows::Source;
    FieldImportSupport::guard(QStringLiteral("pe_xy"), [&] {
        w.plots = FieldPointRows::read(workbook, QStringLiteral("pe_xy"), QStringLiteral("A1:D100"),
                                       QStringLiteral("parcelles_KIZEO_peup"),
                                       {Source{{"ID_PROPRI", 20}, idProp, {}, false},
                                        Source{{"NUM_PEU", 10}, {}, "NUM_PEU", false},
                                        Source{{"NUM_PE", 10}, {}, "NUM_PE", false}});
    });
    FieldImportSupport::guard(QStringLiteral("gr_xy"), [&] {
        w.clusters = FieldPointRows::read(workbook, QStringLiteral("gr_xy"), QStringLiteral("A1:D100"),
                                          QStringLiteral("grapes_KIZEO_peup"),
                                          {Source{{"ID_PROPRI", 20}, idProp, {}, false},
                                           Source{{"NUM_PEU", 10}, {}, "NUM_PEU", false},
                                           Source{{"NUM_GR", 10}, {}, "NUM_GR", false}});
    });
    return w;
}

// The workbook columns a target takes, found once per sheet: each row is then copied by position.
struct Columns {
    QVector<int> at;                                   // the sheet's column
    QStringList names;                                 // the target's column
    QVector<const SchemaDefinition::Column*> defined;  // its definition, for the checks
};

Columns columnsOf(const Sheet& sheet, const QStringList& wanted, const QString& table)
{
    Columns columns;
    for (const QString& name : wanted) {
        const int at = sheet.column(name);
        if (at < 0) continue;
        columns.at << at;
        columns.names << name;
        columns.defined << FieldImportSupport::definedColumn(table, name);
    }
    return columns;
}

// Appends a child row of the stand being inserted, fills it and posts it.
void addChild(Dataset& ds, const QString& what, const std::function<void()>& fill)
{
    if (!ds.append()) throw DatasetError(QStringLiteral("%1 refusée.").arg(what));
    fill();
    if (!ds.post()) throw DatasetError(QStringLiteral("%1 refusée.").arg(what));
}

class Writer {
public:
    Writer(DatasetCatalogue& data, const Workbook& w, const QString& idProp)
        : data_(data), w_(w), idProp_(idProp), stands_(*data.Inf_peup), inventory_(*data.wwInf_inv),
          texts_(*data.mem_peup), works_(*data.Banque_t),
          standColumns_(columnsOf(w.stands, standColumns(), "Inf_peup")),
          speciesColumns_(columnsOf(w.stands, {"ESS_P", "ESS_P_SI"}, "Inf_peup")),
          textColumns_(columnsOf(w.texts.sheet, {"MEMO_PEUP", "MEMO_TRAV", "MEMO_FAUN"}, "Mem_peup")),
          worksColumns_(columnsOf(w.works.sheet, {"SUPERF_P", "PROGRAM", "PRIORITE", "ETAT"}, "Banque_t")),
          inventoryColumns_(columnsOf(w.inventory.sheet, inventoryColumns(), "Inf_inv"))
    {
    }

    // The old stands go with their inventories, texts and planned works, a statement per table;
    // the stand and child datasets are opened once on the lot, empty now, and take the new rows.
    void deleteLotStands()
    {
        // The workbook carries no area: a stand keeps the one its number had before the import,
        // which the user measured or typed and would otherwise lose.
        Dataset former(stands_.database());
        former.setSql(QStringLiteral("SELECT NO_PEUP, SUPERF FROM Inf_peup WHERE ID_PROP = :Pid_prop AND SUPERF IS NOT NULL "
                                     "ORDER BY NO_PEUP, ID_PEUP"));
        former.setParam(QStringLiteral("Pid_prop"), idProp_);
        former.open();
        for (former.first(); !former.eof(); former.next()) {
            const QString number = former.field(QStringLiteral("NO_PEUP")).asString();
            if (!areas_.contains(number)) areas_.insert(number, former.field(QStringLiteral("SUPERF")).value());
        }
        CascadeRules::deleteLotStands(stands_.database(), idProp_);
        const QVariantMap lot = {{QStringLiteral("Pid_prop"), idProp_}};
        stands_.reopen(kLotStands, lot);
        texts_.reopen(kLotRows.arg(QStringLiteral("Mem_peup")), lot);
        works_.reopen(kLotRows.arg(QStringLiteral("Banque_t")), lot);
        inventory_.reopen(kLotRows.arg(QStringLiteral("Inf_inv")), lot);
    }

    void addStand(int row, Outcome& outcome)
    {
        label_ = QStringLiteral("inf_peup");
        const Sheet& s = w_.stands;
        const QString number = s.text(row, QStringLiteral("NO_PEUP"));
        if (!stands_.append()) throw DatasetError(QStringLiteral("Le peuplement de la ligne %1 a été refusé.").arg(Sheet::workbookRow(row)));
        stands_.field(QStringLiteral("ID_PROP")).setValue(idProp_);
        copy(s, row, standColumns_, stands_);
        const auto area = areas_.constFind(number);
        if (area != areas_.constEnd()) stands_.field(QStringLiteral("SUPERF")).setValue(*area);
        const QString idPeup = stands_.field(QStringLiteral("ID_PEUP")).asString();

        label_ = QStringLiteral("mem_peup");
        for (int r : w_.texts.rows.value(number))
            addChild(texts_, QStringLiteral("La ligne %1 des textes").arg(Sheet::workbookRow(r)), [&] {
                texts_.field(QStringLiteral("ID_PEUP")).setValue(idPeup);
                copy(w_.texts.sheet, r, textColumns_, texts_);
            });
        label_ = QStringLiteral("banque_t");
        for (int r : w_.works.rows.value(number))
            addChild(works_, QStringLiteral("La ligne %1 des travaux").arg(Sheet::workbookRow(r)), [&] {
                works_.field(QStringLiteral("ID_PEUP")).setValue(idPeup);
                works_.field(QStringLiteral("ID_PROP")).setValue(idProp_);
                // Copied as it stands, empty or not.
                if (w_.works.sheet.has(QStringLiteral("CODE_INT")))
                    set(r, QStringLiteral("CODE_INT"), codeInt_, w_.works.sheet.text(r, QStringLiteral("CODE_INT")), works_);
                copy(w_.works.sheet, r, worksColumns_, works_);
            });
        label_ = QStringLiteral("inf_inv");
        const QVector<int> inventoryRows = w_.inventory.rows.value(number);
        for (int r : inventoryRows)
            addChild(inventory_, QStringLiteral("La ligne %1 de l'inventaire").arg(Sheet::workbookRow(r)), [&] {
                inventory_.field(QStringLiteral("ID_PEUP")).setValue(idPeup);
                copy(w_.inventory.sheet, r, inventoryColumns_, inventory_);
            });

        label_ = QStringLiteral("inf_peup");
        copy(s, row, speciesColumns_, stands_);
        // The totals are those of the inventory row just written (the dataset's current row); a
        // stand without inventory keeps the workbook's.
        const bool posted = inventoryRows.isEmpty() ? stands_.post() : StandInventory::Cal_totaux_inv(inventory_, stands_);
        if (!posted) throw DatasetError(QStringLiteral("Le peuplement de la ligne %1 a été refusé.").arg(Sheet::workbookRow(row)));
        outcome.standIds << idPeup;
        outcome.numbers << stands_.field(QStringLiteral("NO_PEUP")).asString();
    }

    QString label() const { return label_; }

private:
    // The value rule, column by column; a value the field refuses names its place.
    static void copy(const Sheet& s, int row, const Columns& columns, Dataset& target)
    {
        for (int i = 0; i < columns.at.size(); ++i) {
            QString text;
            if (!s.takeAt(row, columns.at[i], &text)) continue;
            set(row, columns.names[i], columns.defined[i], text, target);
        }
    }
    static void set(int row, const QString& column, const SchemaDefinition::Column* defined, const QString& text,
                    Dataset& target)
    {
        try {
            FieldImportSupport::checkValue(defined, text);
            target.field(column).setValue(text);
        } catch (const DatasetError& e) {
            throw DatasetError(FieldWorkbook::valueError(column, Sheet::workbookRow(row), text, e.text));
        }
    }

    DatasetCatalogue& data_;
    const Workbook& w_;
    QString idProp_;
    Dataset& stands_;
    Dataset& inventory_;
    Dataset& texts_;
    Dataset& works_;
    const Columns standColumns_, speciesColumns_, textColumns_, worksColumns_, inventoryColumns_;
    const SchemaDefinition::Column* codeInt_ = FieldImportSupport::definedColumn("Banque_t", "CODE_INT");
    QHash<QString, QVariant> areas_; // SUPERF of the replaced stands by their number (the first of a number)
    QString label_ = QStringLiteral("inf_peup");
};

// What the user was typing in a dataset when the import started: given back when the import is
// refused, since a refused import replaces nothing.
struct Typing {
    Dataset* ds = nullptr;
    Dataset::State state = Dataset::State::Browse;
    QVariant key;                               // the edited row's key, "" for a row being inserted
    QVector<QPair<QString, QVariant>> values;   // the fields set since the edit began
};

Typing typingOf(Dataset* ds, const QString& keyField)
{
    Typing t;
    if (!ds->isEditing() || !ds->isModified()) return t;
    t.ds = ds;
    t.state = ds->state();
    if (t.state == Dataset::State::Edit) t.key = ds->oldValue(keyField);
    for (const QString& name : ds->fieldNames())
        if (ds->isModified(name)) t.values.append({name, ds->value(name)});
    return t;
}

// Puts the row back in edit (or a new row back in insertion) with the typed values.
void giveBack(const Typing& t, const QString& keyField)
{
    if (!t.ds) return;
    if (t.state == Dataset::State::Edit) {
        if (!t.ds->locate(keyField, t.key) || !t.ds->edit()) return;
    } else if (!t.ds->append()) {
        return;
    }
    for (const auto& [name, value] : t.values) t.ds->field(name).setValue(value);
}

} // namespace

Outcome Import_kizeo_peup(const FieldWorkbook::Workbook& workbook, Context& context)
{
    Outcome outcome;
    DatasetCatalogue& data = context.data;
    if (!data.Inf_peup || !data.wwInf_inv || !data.mem_peup || !data.Banque_t)
        throw DatasetError(QStringLiteral("Les données des peuplements ne sont pas disponibles."));
    if (context.idProp.isEmpty()) {
        Messages::show(QStringLiteral("Vous devez sélectionner une propriété dans l'arborescence"));
        return outcome;
    }
    Workbook w;
    try {
        w = readWorkbook(workbook, context.idProp);
    } catch (const Failure& f) {
        Messages::show(f.message());
        return outcome;
    }

    // Children first: a stand cancelled while its rows are pending must not leave them to be posted.
    const QVector<Dataset*> all = {data.wwInf_inv, data.mem_peup, data.Banque_t, data.Inf_peup};
    FieldImportSupport::ControlsOff controls(all);
    // A stand being typed in is set aside, never posted half: the lot is replaced. A refused
    // import gives it back.
    const Typing stand = typingOf(data.Inf_peup, QStringLiteral("ID_PEUP"));
    QVector<Typing> children;
    for (Dataset* ds : {data.wwInf_inv, data.mem_peup, data.Banque_t}) children << typingOf(ds, QStringLiteral("ID"));
    for (Dataset* ds : all)
        if (ds->isEditing()) ds->cancel();
    Writer writer(data, w, context.idProp);
    QString failure;
    {
        RuleSupport::DeferredMessages deferred;
        try {
            inTransaction(data.Inf_peup->database(), [&] {
                writer.deleteLotStands();
                for (int row = 0; row < w.stands.rows.size(); ++row)
                    if (!w.stands.text(row, QStringLiteral("NO_PEUP")).isEmpty()) writer.addStand(row, outcome);
            });
            outcome.ok = true;
        } catch (const DatasetError& e) {
            failure = FieldWorkbook::sheetError(writer.label(), e.text);
        } catch (const SilentAbort&) {
            failure = FieldWorkbook::sheetError(writer.label(), QStringLiteral("l'enregistrement a été refusé."));
        }
        for (Dataset* ds : all)
            if (ds->isEditing()) ds->cancel();
    }
    // The datasets show the lot as the database now holds it (the new stands, or the old ones
    // after a rollback), the first stand's children with it.
    data.Inf_peup->close();
    StandRecords::openLot(data, context.idProp);
    const auto showChildren = [&] {
        const QString shown = data.Inf_peup->isEmpty() ? QString() : data.Inf_peup->field(QStringLiteral("ID_PEUP")).asString();
        data.Banque_t->reopen(kWorks, {{QStringLiteral("Pid_peup"), shown}});
        data.wwInf_inv->reopen(kInventory, {{QStringLiteral("Pid_peup"), shown}});
        data.mem_peup->reopen(kTexts, {{QStringLiteral("Pid_peup"), shown}});
    };
    if (!outcome.ok) {
        outcome.standIds.clear();
        outcome.numbers.clear();
        // The user's typing comes back on the stand it was typed in, its rows with it.
        if (stand.ds && stand.state == Dataset::State::Edit) data.Inf_peup->locate(QStringLiteral("ID_PEUP"), stand.key);
        showChildren();
        try {
            giveBack(stand, QStringLiteral("ID_PEUP"));
            for (const Typing& child : children) giveBack(child, QStringLiteral("ID"));
        } catch (const DatasetError&) {
            // What cannot be given back stays as the database holds it; the refusal is still told.
        }
        Messages::show(failure);
        return outcome;
    }
    showChildren();
    FieldPointRows::writeEach(context.writePoints, {&w.plots, &w.clusters});
    FieldImportSupport::tellLeftOut(workbook);
    return outcome;
}

} // namespace StandImport
