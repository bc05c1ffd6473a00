#include "exchange/FieldPrescriptionImport.h"

#include <QSqlDatabase>

#include "exchange/FieldWorkbook.h"
#include "platform/Dataset.h"
#include "platform/DatasetValue.h"
#include "platform/RecordEdit.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "sheets/ListedValues.h"
#include "sheets/PrescriptionEditing.h"
#include "shell/DatasetCatalogue.h"
#include "shell/MainSchema.h"
#include "shell/SchemaDefinition.h"
#include "shell/rules/RuleSupport.h"

namespace {

using FieldWorkbook::Sheet;
using Values = QVector<QPair<QString, QString>>; // target column → text

// What failed, under the label of the sheet being imported.
struct Failure {
    QString label;
    QString text;
};

const QStringList& prescriptionColumns()
{
    static const QStringList columns{
        "PPRODUIT",  "PAPPAREI",  "PTNM_TOT",  "NOM_P",     "HAUT",      "AGE",        "DENSITE",   "COUV",
        "STOCK",     "MORT",      "REG_R_F",   "REG_F_R",   "REG_F_RT",  "CLASSE_S",   "RESP",      "ORIG_PEUP",
        "PENTE_C",   "DEPOT_C",   "DRAIN_C",   "TYPE_ECOL", "ZONES_AFF", "EXECUTANT",  "TIGES_QUAL", "CIME_VERTE",
        "ARB_F_FSC", "PCT_QUAL",  "TI_OPP_L",  "TI_OPP_H",  "TI_OPP_F",  "TIGE_OPP",   "NB_MICRO"};
    return columns;
}

// Whether the main database's column can hold the text: SQLite would keep an over-long text or
// a word in a number column where PostgreSQL refuses it half-way, so both are refused here.
void check(const QString& table, const QString& column, const QString& text, int row)
{
    const SchemaDefinition::Table* t = SchemaDefinition::table(table);
    const SchemaDefinition::Column* c = t ? t->column(column) : nullptr;
    if (!c || text.trimmed().isEmpty()) return;
    QString reason;
    switch (c->kind) {
    case SchemaDefinition::Kind::Text:
        if (c->width > 0 && text.size() > c->width)
            reason = QStringLiteral("texte de %1 caractères pour une colonne de %2").arg(text.size()).arg(c->width);
        break;
    case SchemaDefinition::Kind::SmallInt:
    case SchemaDefinition::Kind::Integer:
    case SchemaDefinition::Kind::Real: {
        bool ok = false;
        Formats::toNumber(text, &ok);
        if (!ok) reason = QStringLiteral("ce n'est pas un nombre");
        break;
    }
    case SchemaDefinition::Kind::Date:
        if (!Formats::toDate(text).isValid()) reason = QStringLiteral("ce n'est pas une date");
        break;
    case SchemaDefinition::Kind::Boolean:
    case SchemaDefinition::Kind::Memo:
        break;
    }
    if (!reason.isEmpty())
        throw DatasetError(FieldWorkbook::valueError(column, FieldWorkbook::Sheet::workbookRow(row), text, reason));
}

// A coded column takes what the sheet's list of it takes: a row of a catalogue (works, species)
// by its key, an item of a dictionary by its code or its text, stored as its code. "NaN" is the
// form's unanswered cell, written as it stands.
struct Codes {
    Dataset* rows = nullptr; // a catalogue, keyed by key
    QString key;
    QString dictionary; // else a dictionary of pick lists
    // The catalogue's Boolean that takes a row out of the sheet's list when it holds retiredWhen
    // (a work no longer active, a species archived), and why, in French.
    QString retiredField = {};
    bool retiredWhen = false;
    QString retiredReason = {};
};

// A row the catalogue keeps for the records that name it, but that the sheet's list no longer offers.
bool retired(const Codes& codes, const QString& key)
{
    if (codes.retiredField.isEmpty() || !codes.rows->hasField(codes.retiredField)) return false;
    const QVariant flag = codes.rows->lookup(codes.key, key, codes.retiredField);
    return !DatasetValue::isNull(flag) && DatasetValue::truth(flag) == codes.retiredWhen;
}

void listed(Values& values, const QString& column, const Codes& codes, const QSqlDatabase& db, int row)
{
    for (auto& [target, text] : values) {
        if (target != column || text.trimmed().isEmpty() || text == QLatin1String("NaN")) continue;
        QString problem;
        if (codes.rows) {
            if (!codes.rows->active()) codes.rows->open();
            const QString key = ListedValues::keyOf(codes.rows, codes.key, {}, text);
            if (key.isNull()) problem = QStringLiteral("ce code n'est pas dans la liste de la feuille");
            else if (retired(codes, key)) problem = codes.retiredReason;
            else text = key;
        } else {
            const std::optional<QVariant> code = ListedValues::dictionaryItems(db, codes.dictionary)(text, QVariant(), &problem);
            if (code) text = code->toString();
            else problem = QStringLiteral("ce code n'est pas dans la liste de la feuille");
        }
        if (!problem.isEmpty())
            throw DatasetError(FieldWorkbook::valueError(column, FieldWorkbook::Sheet::workbookRow(row), text, problem));
    }
}

void requireColumn(const Sheet& sheet, const QString& column)
{
    if (!sheet.has(column))
        throw DatasetError(QStringLiteral("la colonne %1 est absente de la feuille %2").arg(column, sheet.name));
}

// More rows than the sheet's ✔ and ✘ accept would leave a prescription that can be neither saved
// nor cancelled: such a workbook is refused before anything is written.
void withinLimit(PrescriptionEditing::Detail detail, int rows, const QString& what)
{
    const QString refusal = PrescriptionEditing::tooManyRows(detail, rows);
    if (!refusal.isEmpty())
        throw DatasetError(QStringLiteral("le classeur compte %1 %2. %3. Rien n'a été importé.").arg(rows).arg(what, refusal));
}

// Columns copied whether or not they hold a value: present in the sheet is enough.
Values copied(const Sheet& sheet, int row, const QString& table, const QVector<QPair<QString, QString>>& columns)
{
    Values out;
    for (const auto& [source, target] : columns) {
        if (!sheet.has(source)) continue;
        const QString text = sheet.text(row, source);
        check(table, target, text, row);
        out.append({target, text});
    }
    return out;
}

// Columns taken by the value rule (present, not empty, not "NaN").
Values taken(const Sheet& sheet, int row, const QString& table, const QStringList& columns)
{
    Values out;
    QString text;
    for (const QString& column : columns)
        if (sheet.take(row, column, &text)) {
            check(table, column, text, row);
            out.append({column, text});
        }
    return out;
}

QVector<FieldPoints::Point> points(const Sheet& sheet, const QString& noPresc, const QString& keyColumn, bool keyRequired)
{
    requireColumn(sheet, QStringLiteral("longitude"));
    requireColumn(sheet, QStringLiteral("latitude"));
    if (keyRequired) requireColumn(sheet, keyColumn);
    QVector<FieldPoints::Point> out;
    for (int row = 0; row < sheet.rows.size(); ++row) {
        const QString x = sheet.text(row, QStringLiteral("longitude")).trimmed();
        const QString y = sheet.text(row, QStringLiteral("latitude")).trimmed();
        if (x.isEmpty() || y.isEmpty()) continue;
        bool okX = false, okY = false;
        FieldPoints::Point p;
        p.longitude = Formats::toNumber(x, &okX);
        p.latitude = Formats::toNumber(y, &okY);
        const int line = Sheet::workbookRow(row);
        if (!okX || p.longitude < -180 || p.longitude > 180)
            throw DatasetError(FieldWorkbook::valueError("longitude", line, x, QStringLiteral("longitude hors de -180 à 180")));
        if (!okY || p.latitude < -90 || p.latitude > 90)
            throw DatasetError(FieldWorkbook::valueError("latitude", line, y, QStringLiteral("latitude hors de -90 à 90")));
        const QString key = sheet.text(row, keyColumn);
        if (key.size() > 10)
            throw DatasetError(FieldWorkbook::valueError(keyColumn, line, key, QStringLiteral("plus de 10 caractères")));
        p.values = QStringList{noPresc, key};
        out.append(p);
    }
    return out;
}

// Messages shown by the record rules while the rows are stored: kept, so that the import says
// once what failed, with the sheet's label. Questions are still asked.
class KeptMessages {
public:
    KeptMessages()
    {
        previous_ = Messages::install(
            Messages::withMessagesTo(Messages::current(), [this](const QString& text) { kept.append(text); }));
    }
    ~KeptMessages() { Messages::install(previous_); }
    QStringList kept;

private:
    Messages::Sink previous_;
};

} // namespace

struct FieldPrescriptionImport::Plan {
    QString noPresc;
    bool memoColumn = false;
    QString descrip;
    Values prescription;
    QVector<Values> plants, lines, species;
    Values quote;
    bool quotes = false;
    bool plotsSheet = false, clustersSheet = false;
    QVector<FieldPoints::Point> plots, clusters;
    QStringList leftOut; // the rows past the sheets' ranges, told at the end
};

const QVector<QPair<QString, QString>>& FieldPrescriptionImport::quoteItems()
{
    static const QVector<QPair<QString, QString>> items{
        {QStringLiteral("Accès"), QStringLiteral("D_Acces")},
        {QStringLiteral("Débardage"), QStringLiteral("D_Debardage")},
        {QStringLiteral("Façonnage"), QStringLiteral("D_Faconnage")},
        {QStringLiteral("Mitigation"), QStringLiteral("D_Mitigation")},
        {QStringLiteral("Propriétaire"), QStringLiteral("D_Proprio")},
        {QStringLiteral("Traficabilité"), QStringLiteral("D_Taficabilite")},
        {QStringLiteral("Transport"), QStringLiteral("D_Transport")},
    };
    return items;
}

FieldPrescriptionImport::FieldPrescriptionImport(DatasetCatalogue& data, std::shared_ptr<FieldPoints::Writer> points)
    : data_(data), points_(std::move(points))
{
}

FieldPrescriptionImport::Context FieldPrescriptionImport::context() const
{
    Context c;
    c.noPresc = currentText(data_.Inf_pres, "NO_PRESC");
    c.noAct = currentText(data_.wwInf_prod, "NO_ACT");
    c.nomProd = currentText(data_.wwInf_prod, "NOM_PROD");
    c.lot = currentText(data_.wwInf_prop, "LOT");
    return c;
}

bool FieldPrescriptionImport::refusedByExecution(const QString& noPresc) const
{
    const QSqlDatabase db = data_.Inf_pres->database();
    const QVariantMap key{{"p", noPresc}};
    return queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Banque_t WHERE NO_PRESC = :p AND ETAT IN ('PE', 'PF')"), key)
                   .toLongLong() > 0 ||
           queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Inf_rap WHERE NO_PRESC = :p"), key).toLongLong() > 0;
}

bool FieldPrescriptionImport::quoteDatabaseReady() const
{
    const Dataset* quote = data_.FDM_DevisOperation;
    if (!quote || !quote->database().isOpen()) return false;
    // The database's own tables: a server lists its other schemas' tables too, named with the schema.
    return MainSchema::tableExists(quote->database(), QStringLiteral("Devis_Presc"));
}

bool FieldPrescriptionImport::run(const FieldWorkbookSource::Hooks& hooks,
                                  const std::function<bool(const Context&)>& download)
{
    if (!data_.Inf_pres || !data_.Inf_pres->isEditing()) {
        Messages::show(QStringLiteral("Vous devez être en édition/insertion."));
        return false;
    }
    const Context c = context();
    if (c.nomProd.isEmpty() || c.noPresc.isEmpty()) {
        Messages::show(QStringLiteral("Vous devez sélectionner un propriétaire et une prescription."));
        return false;
    }
    // Every works line of the prescription is replaced: one that was executed or invoiced would
    // leave its report and invoice without their line.
    if (refusedByExecution(c.noPresc)) {
        Messages::show(QStringLiteral("Un rapport d'exécution est existant, vous n'avez pas le droit d'effectuer cette opération."));
        return false;
    }
    FieldWorkbookSource::Hooks withContext = hooks;
    if (download) withContext.download = [&] { return download(c); };
    const QString path = FieldWorkbookSource::obtain(withContext);
    if (path.isEmpty()) return false;
    return importWorkbook(path);
}

void FieldPrescriptionImport::read(const QString& path, Plan& plan) const
{
    QString error;
    const std::unique_ptr<FieldWorkbook::Workbook> workbook = FieldWorkbook::Workbook::open(path, &error);
    if (!workbook) throw Failure{QString(), error};
    QString label;
    const QSqlDatabase db = data_.Inf_pres->database();
    const Codes species{data_.wwEssence, QStringLiteral("CODE_ESS"), {}, QStringLiteral("ARCHIVE"), true,
                        QStringLiteral("cette essence est archivée, la liste de la feuille ne l'offre plus")};
    try {
        label = QStringLiteral("PRES_MEM");
        const Sheet memo = workbook->read(QStringLiteral("pres_mem"), QStringLiteral("A1:B2"));
        plan.memoColumn = memo.has(QStringLiteral("DESCRIP")) && !memo.rows.isEmpty();
        if (plan.memoColumn) plan.descrip = memo.text(0, QStringLiteral("DESCRIP"));

        label = QStringLiteral("INF_PRES");
        const Sheet presc = workbook->read(QStringLiteral("inf_pres"), QStringLiteral("A1:AE2"));
        if (!presc.rows.isEmpty()) plan.prescription = taken(presc, 0, QStringLiteral("Inf_pres"), prescriptionColumns());

        label = QStringLiteral("DEMANDE");
        const Sheet plants = workbook->read(QStringLiteral("demande"), QStringLiteral("A1:D100"));
        requireColumn(plants, QStringLiteral("ESSENCE"));
        for (int row = 0; row < plants.rows.size(); ++row)
            if (!plants.text(row, QStringLiteral("ESSENCE")).isEmpty())
            {
                Values values = copied(plants, row, QStringLiteral("Demande"),
                                       {{"ESSENCE", "ESSENCE"}, {"TYPE", "TYPE_PLANT"}, {"ESPACEMENT", "ESPACEMENT"},
                                        {"PROVENANCE", "PROVENANCE"}});
                listed(values, QStringLiteral("ESSENCE"), species, db, row);
                listed(values, QStringLiteral("TYPE_PLANT"), {nullptr, {}, QStringLiteral("TYPE_PLANT")}, db, row);
                plan.plants.append(values);
            }
        withinLimit(PrescriptionEditing::Detail::Plants, plan.plants.size(), QStringLiteral("demandes de plants"));

        label = QStringLiteral("BANQUE_T");
        const Sheet lines = workbook->read(QStringLiteral("banque_t"), QStringLiteral("A1:D100"));
        requireColumn(lines, QStringLiteral("NO_LIGNE"));
        for (int row = 0; row < lines.rows.size(); ++row)
            if (!lines.text(row, QStringLiteral("NO_LIGNE")).isEmpty())
            {
                Values values = copied(lines, row, QStringLiteral("Banque_t"),
                                       {{"NO_LIGNE", "NO_LIGNE"}, {"CODE_INT", "CODE_INT"}, {"CLASSE_T", "CLASSE_T"},
                                        {"ENV_BUDGET", "ENV_BUDGET"}});
                listed(values, QStringLiteral("CODE_INT"),
                       {data_.wwTravaux, QStringLiteral("CODE_INT"), {}, QStringLiteral("ACTIF"), false,
                        QStringLiteral("ce travail n'est plus actif, la liste de la feuille ne l'offre plus")},
                       db, row);
                listed(values, QStringLiteral("ENV_BUDGET"), {nullptr, {}, QStringLiteral("ENV_BUDG")}, db, row);
                plan.lines.append(values);
            }
        withinLimit(PrescriptionEditing::Detail::Works, plan.lines.size(), QStringLiteral("lignes de travaux"));
        // One quote per line, all alike: the sheet is read once. A later row of an item wins.
        plan.quotes = !plan.lines.isEmpty() && quoteDatabaseReady();
        if (plan.quotes) {
            label = QStringLiteral("DEVIS");
            const Sheet quote = workbook->read(QStringLiteral("devis"), QStringLiteral("A1:D100"));
            requireColumn(quote, QStringLiteral("Devis"));
            requireColumn(quote, QStringLiteral("Type"));
            QMap<QString, QString> chosen;
            for (int row = 0; row < quote.rows.size(); ++row) {
                const QString type = quote.text(row, QStringLiteral("Type"));
                if (type.isEmpty()) continue;
                for (const auto& [item, column] : quoteItems())
                    if (quote.text(row, QStringLiteral("Devis")) == item) chosen[column] = type;
            }
            for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) plan.quote.append({it.key(), it.value()});
        }

        label = QStringLiteral("PRESC_INV");
        const Sheet inventory = workbook->read(QStringLiteral("presc_inv"), QStringLiteral("A1:I100"));
        requireColumn(inventory, QStringLiteral("ESSENCE"));
        for (int row = 0; row < inventory.rows.size(); ++row)
            if (!inventory.text(row, QStringLiteral("ESSENCE")).isEmpty()) {
                Values values = taken(inventory, row, QStringLiteral("Presc_inv"),
                                      {"ESSENCE", "TNM_NB_HA", "TM_NB_HA", "TM_DIAM", "VOL_HA", "SURFT_HA", "SURFT_RES",
                                       "POURC_ENL"});
                listed(values, QStringLiteral("ESSENCE"), species, db, row);
                plan.species.append(values);
            }
        withinLimit(PrescriptionEditing::Detail::Species, plan.species.size(), QStringLiteral("essences"));

        label = QStringLiteral("PE_XY");
        plan.plots = points(workbook->read(QStringLiteral("pe_xy"), QStringLiteral("A1:C100")), plan.noPresc,
                            QStringLiteral("NO_PE"), true);
        label = QStringLiteral("GR_XY");
        plan.clusters = points(workbook->read(QStringLiteral("gr_xy"), QStringLiteral("A1:C100")), plan.noPresc,
                               QStringLiteral("NO_GR"), false);
        plan.leftOut = workbook->leftOutNotices();
        if (!points_ && !(plan.plots.isEmpty() && plan.clusters.isEmpty()))
            throw DatasetError(QStringLiteral("la carte n'est pas ouverte, les points GPS ne peuvent pas y être ajoutés"));
    } catch (const DatasetError& e) {
        throw Failure{label, e.text};
    }
}

// Appends a row to ds, sets its values and posts it; a refusal by a record rule throws with the
// rule's message.
static void appendRow(Dataset* ds, const Values& values, const KeptMessages& messages)
{
    auto refused = [&] {
        return DatasetError(messages.kept.isEmpty() ? QStringLiteral("la ligne a été refusée") : messages.kept.last());
    };
    if (!ds->append()) throw refused();
    for (const auto& [column, text] : values) ds->field(column).setValue(text);
    if (!ds->post()) throw refused();
}

// The dataset open on the prescription, with no pending row: rows are replaced under it.
static void openOn(Dataset* ds, const QString& noPresc)
{
    if (ds->active() && ds->param(QStringLiteral("Pno_presc")).toString() == noPresc) return;
    ds->close();
    ds->setParam(QStringLiteral("Pno_presc"), noPresc);
    ds->open();
}

void FieldPrescriptionImport::store(const Plan& plan, QVector<qlonglong>* lineIds)
{
    const QSqlDatabase db = data_.Inf_pres->database();
    const QVariantMap key{{"p", plan.noPresc}};
    KeptMessages messages;
    QString label = QStringLiteral("PRES_MEM");
    try {
        inTransaction(db, [&] {
            Dataset* memo = data_.Pres_memo;
            if (!memo->isEditing()) {
                if (memo->isEmpty()) {
                    if (!memo->append()) throw DatasetError(QStringLiteral("le texte de la prescription ne peut pas être ajouté"));
                    memo->field(QStringLiteral("NO_PRESC")).setValue(plan.noPresc);
                } else if (!memo->edit()) {
                    throw DatasetError(QStringLiteral("le texte de la prescription ne peut pas être modifié"));
                }
            }
            if (plan.memoColumn) memo->field(QStringLiteral("DESCRIP")).setValue(plan.descrip);
            if (!memo->post()) throw DatasetError(messages.kept.value(messages.kept.size() - 1, QStringLiteral("refusé")));

            label = QStringLiteral("DEMANDE");
            // Requests of an execution report keep their report: only the prescription's own go.
            execSql(db, QStringLiteral("DELETE FROM Demande WHERE NO_PRESC = :p AND (NO_RAP IS NULL OR TRIM(NO_RAP) = '')"), key);
            RuleSupport::reread(data_.Demande);
            for (const Values& row : plan.plants) appendRow(data_.Demande, row, messages);

            label = QStringLiteral("BANQUE_T");
            execSql(db, QStringLiteral("DELETE FROM Banque_t WHERE NO_PRESC = :p"), key);
            RuleSupport::reread(data_.Banque_t);
            for (const Values& row : plan.lines) {
                appendRow(data_.Banque_t, row, messages);
                lineIds->append(data_.Banque_t->field(QStringLiteral("ID")).value().toLongLong());
            }

            label = QStringLiteral("PRESC_INV");
            execSql(db, QStringLiteral("DELETE FROM Presc_inv WHERE NO_PRESC = :p"), key);
            RuleSupport::reread(data_.wwPresc_inv);
            for (const Values& row : plan.species) appendRow(data_.wwPresc_inv, row, messages);

            // Last, so that the quotes are committed just before the rows they belong to.
            label = QStringLiteral("BANQUE_T");
            if (plan.quotes) writeQuotes(plan, *lineIds);
        });
    } catch (const DatasetError& e) {
        throw Failure{label, e.text};
    } catch (const SilentAbort&) {
        throw Failure{label, messages.kept.value(messages.kept.size() - 1, QStringLiteral("opération refusée"))};
    }
}

void FieldPrescriptionImport::writeQuotes(const Plan& plan, const QVector<qlonglong>& lineIds)
{
    Dataset* quote = data_.FDM_DevisOperation;
    const QSqlDatabase fdm = quote->database();
    inTransaction(fdm, [&] {
        quote->close();
        quote->setSql(QStringLiteral("SELECT Devis_Presc.* FROM Devis_Presc WHERE No_Ref_Presc = :Pid"));
        for (const qlonglong id : lineIds) {
            // A line's number is new, but SQLite gives a rolled-back line's number again: a quote
            // left under it by such a line belongs to no line.
            execSql(fdm, QStringLiteral("DELETE FROM Devis_Presc WHERE No_Ref_Presc = :i"), {{"i", id}});
            quote->close();
            quote->setParam(QStringLiteral("Pid"), id);
            quote->open();
            if (!quote->append()) throw DatasetError(QStringLiteral("le devis de la ligne ne peut pas être ajouté"));
            quote->field(QStringLiteral("No_Ref_Presc")).setValue(id);
            for (const auto& [column, text] : plan.quote) quote->field(column).setValue(text);
            if (!quote->post()) throw DatasetError(QStringLiteral("le devis de la ligne a été refusé"));
        }
        quote->close();
    });
}

void FieldPrescriptionImport::setPrescriptionFields(const Plan& plan)
{
    Dataset* presc = data_.Inf_pres;
    for (const auto& [column, text] : plan.prescription) presc->field(column).setValue(text);
    for (const char* column : {"TNM_POURC1", "TNM_POURC2", "TNM_POURC3", "TNM_POURC4"})
        presc->field(QLatin1String(column)).setValue(0);
    presc->field(QStringLiteral("ORIG_INV")).setValue(QStringLiteral("I"));
    presc->field(QStringLiteral("TYPE_COEFD")).setValue(QStringLiteral("I"));
}

namespace {
struct Busy {
    explicit Busy(const std::function<void(bool)>& f) : tell(f) { if (tell) tell(true); }
    ~Busy() { if (tell) tell(false); }
    const std::function<void(bool)>& tell;
};
} // namespace

bool FieldPrescriptionImport::importWorkbook(const QString& path)
{
    // Messages come once the cursor is back: a busy cursor over a message box looks stuck.
    Messages::Sink shown = Messages::current();
    QStringList later;
    bool done = false;
    {
        Busy cursor(busy);
        Messages::install(Messages::withMessagesTo(shown, [&](const QString& text) { later << text; }));
        try {
            done = importUnderCursor(path);
        } catch (...) {
            Messages::install(shown);
            throw;
        }
        Messages::install(shown);
    }
    for (const QString& text : later) Messages::show(text);
    return done;
}

bool FieldPrescriptionImport::importUnderCursor(const QString& path)
{
    // What the import writes goes with the prescription's edit: its ✔ keeps it, its ✘ drops it.
    RecordEdit::Within within(data_.Inf_pres);
    Plan plan;
    plan.noPresc = context().noPresc;
    QVector<Dataset*> children{data_.Pres_memo, data_.Demande, data_.Banque_t, data_.wwPresc_inv};
    auto fail = [&](const Failure& f) {
        Messages::show(f.label.isEmpty() ? f.text : FieldWorkbook::sheetError(f.label, f.text));
        return false;
    };
    try {
        read(path, plan);
    } catch (const Failure& f) {
        return fail(f);
    }
    // Rows typed before the import are saved first: the re-reading of a failed import must not
    // take them away.
    try {
        for (Dataset* ds : children) {
            openOn(ds, plan.noPresc);
            if (ds->isEditing() && !ds->post()) return false;
        }
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }

    QVector<qlonglong> lineIds;
    const bool quotesBefore = plan.quotes;
    try {
        store(plan, &lineIds);
    } catch (const Failure& f) {
        // The quotes were committed just before the main commit: they go again when it failed.
        if (quotesBefore && !lineIds.isEmpty()) {
            try {
                for (const qlonglong id : lineIds)
                    execSql(data_.FDM_DevisOperation->database(),
                            QStringLiteral("DELETE FROM Devis_Presc WHERE No_Ref_Presc = :i"), {{"i", id}});
            } catch (const DatasetError&) {
            }
        }
        if (data_.FDM_DevisOperation) data_.FDM_DevisOperation->close();
        for (Dataset* ds : children) {
            if (ds->isEditing()) ds->cancel();
            RuleSupport::reread(ds);
        }
        return fail(f);
    }

    setPrescriptionFields(plan);
    if (!plan.lines.isEmpty() && !plan.quotes)
        Messages::show(QStringLiteral("La base des devis n'est pas ouverte : les lignes de travaux ont été importées sans "
                                      "leur devis."));
    if (points_) {
        // The points go to the map with the prescription's Save, and never when it is cancelled:
        // no point is left keyed to a number that will not exist.
        const auto write = [points = points_, plots = plan.plots, clusters = plan.clusters] {
            QString label = QStringLiteral("PE_XY");
            try {
                points->add(FieldPoints::prescriptionPlots(), plots);
                label = QStringLiteral("GR_XY");
                points->add(FieldPoints::prescriptionClusters(), clusters);
            } catch (const DatasetError& e) {
                throw DatasetError(FieldWorkbook::sheetError(label, e.text));
            }
        };
        try {
            RecordEdit::whenSaved(data_.Inf_pres->database(), write);
        } catch (const DatasetError& e) {
            Messages::show(e.text);
            return false;
        }
    }
    if (!plan.leftOut.isEmpty()) Messages::show(plan.leftOut.join(QLatin1Char('\n')));
    return true;
}
