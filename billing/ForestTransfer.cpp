/*
 * Writes the forest exchange files from the main database, guided by the field dictionary in the
 * validation database. build empties foretpre, volstpre and foretrap, reloads the dictionary, and
 * then fills either the first two or the third. Dispatch mode writes one record per prescription
 * plus one per species row, and invoice mode writes one record per report. run commits the set
 * only after build succeeds. Each mode first turns the dictionary into a Plan whose steps sit at
 * their dictionary rows' indexes, so dictionary_[i] names step i in failure notes. A failed row is
 * noted in memo_; a Stop or DatasetError abandons the transfer.
 */
#include "billing/ForestTransfer.h"

#include <QDir>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>

#include "billing/AdministrativeTransfer.h"
#include "billing/ForestConversions.h"
#include "billing/ForestValidation.h"
#include "billing/LineAmounts.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DbfReader.h"
#include "platform/Paths.h"

namespace FC = ForestConversions;

namespace {

// A failure outside one dictionary row's guard: the whole transfer stops before writing.
struct Stop {
    QString message;
};

using Row = QVector<QVariant>;

// A statement prepared once per run and executed for every record. Its rows come as plain values;
// their columns are named once, at the first row read ("SELECT *" of one table gives every row the
// same columns).
class Statement {
public:
    // Forward-only reading suits the single pass all() makes over each result.
    Statement(const QSqlDatabase& db, const QString& sql) : query_(db), sql_(sql) { query_.setForwardOnly(true); }
    // A limit of -1 reads every row, and first() passes 1. finish() then ends the active result,
    // so the same query can run again for the next record.
    QVector<Row> all(const QVariantList& values, int limit = -1)
    {
        // Prepared at the first run and kept on SQLite; a connection lost meanwhile is opened again.
        DatasetSql::runPositional(query_, sql_, values);
        QVector<Row> out;
        while ((limit < 0 || out.size() < limit) && query_.next()) {
            // Columns are named only once, so positions assume every execution returns the same
            // columns.
            if (!named_) name(query_.record());
            Row row(count_);
            for (int i = 0; i < count_; ++i) row[i] = query_.value(i);
            out << row;
        }
        query_.finish();
        return out;
    }
    // The first row; empty when there is none.
    Row first(const QVariantList& values)
    {
        QVector<Row> rows = all(values, 1);
        return rows.isEmpty() ? Row() : rows.first();
    }
    // Position of a column (upper case) in the rows; -1 when absent or before any row was read.
    int column(const QString& upperName) const { return columns_.value(upperName, -1); }

private:
    void name(const QSqlRecord& record)
    {
        // Walking backwards lets the lower index overwrite a later duplicate, so a name found at
        // positions 2 and 5 maps to 2.
        count_ = record.count();
        // The first of two columns of one name is the one read.
        for (int i = count_ - 1; i >= 0; --i) columns_.insert(record.fieldName(i).toUpper(), i);
        named_ = true;
    }
    QSqlQuery query_;
    QString sql_;
    QHash<QString, int> columns_;
    int count_ = 0;
    bool named_ = false;
};

// A column of one statement's rows, found by name at its first use instead of at every record.
class Column {
public:
    Column() = default;
    explicit Column(const QString& name) : name_(name.toUpper()) {}
    // The column's position in a row of the statement; -1 when absent or the row is empty.
    int in(const Statement& statement, const Row& row)
    {
        // An empty row gives no position to cache, so the lookup waits for a row that was actually
        // read.
        if (row.isEmpty()) return -1;
        // -2 means not yet looked up. A -1 result is cached too, so an absent column is never
        // searched again. The cached position belongs to the statement of the first row seen, so a
        // Column must stay with one statement.
        if (index_ == -2) index_ = statement.column(name_);
        return index_;
    }
    QVariant value(const Statement& statement, const Row& row)
    {
        const int i = in(statement, row);
        return i < 0 ? QVariant() : row[i];
    }

private:
    QString name_;
    int index_ = -2;
};

// A field the program always fills, found once per run: a failure stops the whole transfer.
class Fixed {
public:
    // The position is found at construction. When the table lacks the name, set falls back to the
    // set by name, and a refused value throws Stop with the table's error.
    Fixed(DbfTable& table, const char* name) : table_(table), name_(QString::fromLatin1(name)), index_(table.fieldIndex(name_)) {}
    void set(const QVariant& value)
    {
        if (!(index_ >= 0 ? table_.set(index_, value) : table_.set(name_, value))) throw Stop{table_.error()};
    }
    int index() const { return index_; }

private:
    DbfTable& table_;
    QString name_;
    int index_;
};

// A field a dictionary row's rule writes: false when the file lacks it or refuses the value.
bool put(DbfTable& table, int field, const QVariant& value) { return field >= 0 && table.set(field, value); }

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// O and N are the yes and no the files take.
QString yesNo(bool yes) { return yes ? QStringLiteral("O") : QStringLiteral("N"); }

// The rules a column name sets off besides its conversion.
enum class Special {
    None,
    // foretpre
    TypeDeman, CimeVerte, Friche, Biodivers, Ravage, CoefD, ArbVet, Chicot, Band,
    // foretrap
    PaieDu, RespBand, QteArbv, QteChic, UnifEpand, Conforme,
};

// Looked up by the upper-cased column name; any other column has no special rule.
Special prescriptionSpecial(const QString& column)
{
    static const QHash<QString, Special> rules = {
        {"TYPE_DEMAN", Special::TypeDeman}, {"CIME_VERTE", Special::CimeVerte}, {"FRICHE", Special::Friche},
        {"BIODIVERS", Special::Biodivers},  {"RAVAGE", Special::Ravage},        {"TYPE_COEFD", Special::CoefD},
        {"ARB_VET_QT", Special::ArbVet},    {"CHICOT_QT", Special::Chicot},     {"TYPE_BAND1", Special::Band},
        {"TYPE_BAND2", Special::Band}};
    return rules.value(column.toUpper(), Special::None);
}

Special reportSpecial(const QString& column)
{
    static const QHash<QString, Special> rules = {
        {"PAIE_DU", Special::PaieDu},   {"RESP_BAND", Special::RespBand},   {"QTE_ARBV", Special::QteArbv},
        {"QTE_CHIC", Special::QteChic}, {"UNIF_EPAND", Special::UnifEpand}, {"CONFORME", Special::Conforme}};
    return rules.value(column.toUpper(), Special::None);
}

} // namespace

// The dictionary's rows resolved once per run: the target field's position, the source column's
// position and kind, the conversion of that pair and the special rule of the column's name.
struct ForestTransfer::Plan {
    // Steps with Source::None do nothing but keep each step at its dictionary row's index.
    enum class Source { None, Prescription, Species, Report, PrescriptionOfReport };
    struct Step {
        Source source = Source::None;
        int field = -1;                       // in the row's file
        Column columns[3];                    // prescription, lot, owner; species; report, prescription
        std::optional<FC::Rule> rules[3];     // the conversion from each of those columns
        Special special = Special::None;
        bool refill = false;                  // aimed at one of foretpre's fixed fields
        bool qualtNb = false, periode = false;
    };
    QVector<Step> steps;
};

const QStringList& ForestTransfer::fileNames()
{
    static const QStringList names = {QStringLiteral("foretpre.dbf"), QStringLiteral("volstpre.dbf"),
                                      QStringLiteral("foretrap.dbf")};
    return names;
}

// 'C' fields carry a width, and 'N' fields carry a width and decimal places, so SURFT_HA is
// numeric, 8 wide with 2 decimals. An unknown file name gives an empty layout.
QVector<DbfField> ForestTransfer::layout(const QString& fileName)
{
    auto c = [](const char* n, int w) { return DbfField{QString::fromLatin1(n), 'C', w, 0}; };
    auto n = [](const char* name, int w, int d = 0) { return DbfField{QString::fromLatin1(name), 'N', w, d}; };
    const QString f = fileName.toLower();
    if (f == QLatin1String("foretpre.dbf"))
        return {c("NO_PRESC", 13),   n("HAUTEUR", 4),    n("AGE", 4),          c("DESCRIP", 254),   c("NO_PAF", 17),
                c("COMM_INT_1", 200), c("COMM_INT_2", 200), c("COMM_INT_3", 200), c("MODALITE", 30),  c("COM_MODALI", 200),
                c("DEROGATION", 1),  c("AJUSTEMENT", 1), c("JUSTIF_1", 150),   c("JUSTIF_2", 150),  c("ZONAGE", 1),
                c("TYPE_ECO", 10),   c("CONSEILLER", 1), c("PRODUCTEUR", 1),   n("CIME_VERTE", 4),  c("FRICHE", 1),
                c("BIODIVERS", 1),   c("RAVAGE", 1),     c("ARBRE_VET", 1),    c("CHICOT", 1),      c("CHICOT_QTE", 10),
                c("C_DIST_INV", 1),  c("ZONE_PROT", 1),  n("DENSITE", 6),      n("PENTE", 4)};
    if (f == QLatin1String("volstpre.dbf"))
        return {c("NOPRESC", 13), c("ESSENCE", 3), n("AGE", 3), n("SURFT_HA", 8, 2), n("SURFT_RES", 8, 2),
                n("PCT_ENLEVE", 4), n("VOL_HA", 8, 2)};
    if (f == QLatin1String("foretrap.dbf"))
        return {c("NO_PRESC", 13),   c("NO_RAP", 1),      c("EXECUTANT", 60),  c("CONSEILLER", 1),  c("PRODUC_REC", 1),
                n("MONTANT_CO", 10, 2), n("MONTANT_PR", 10, 2), c("RESP_BANDE", 1), c("VETERAN", 1), c("CHICOT", 1),
                n("MAL_ROND", 4),    c("CONFORME", 1),    c("PERIODE", 10),    c("DATE_R", 5),      c("PERMIS", 10),
                c("COMMENT_1", 200), c("COMMENT_2", 200), c("DEROGATION", 1),  c("AJUSTEMENT", 1),  c("JUSTIFICA", 200),
                c("RAISON", 200),    n("EFF_TRAIT", 4),   c("DATE_TRAIT", 10), c("NO_PAF", 17)};
    return {};
}

QVector<ForestTransfer::DictionaryRow> ForestTransfer::dictionary(const QSqlDatabase& validation)
{
    QVector<DictionaryRow> out;
    // The stored order: the species rows stand together as one run.
    Statement rows(validation, QStringLiteral("SELECT TABLE_RES, CHAMP_RES, CHAMP_SIG, EXP_CODE FROM Dict_champ_v ORDER BY rowid"));
    for (const Row& r : rows.all({})) {
        DictionaryRow row;
        // TABLE_RES is upper-cased to compare with names like INF_PRES, while CHAMP_RES and
        // CHAMP_SIG are only trimmed; EXP_CODE is read as a yes/no flag.
        row.table = r[0].toString().trimmed().toUpper();
        row.column = r[1].toString().trimmed();
        row.field = r[2].toString().trimmed();
        row.expCode = FC::isYes(r[3]);
        out << row;
    }
    return out;
}

FieldKind ForestTransfer::kind(const QString& table, const QString& column)
{
    // The cache key is upper-cased, so Inf_pres.Age and INF_PRES.AGE share one entry. Without a
    // columnKind_ callback every column is Unknown, which no conversion table lists, so no rule is
    // found.
    const QString key = (table + QLatin1Char('.') + column).toUpper();
    auto it = kinds_.constFind(key);
    if (it != kinds_.constEnd()) return it.value();
    const FieldKind k = columnKind_ ? columnKind_(table, column) : FieldKind::Unknown;
    kinds_.insert(key, k);
    return k;
}

// Each failure adds two memo lines: the prescription number, then the dictionary column that was
// not transferred.
void ForestTransfer::failed(const QString& noPresc, const DictionaryRow& row)
{
    memo_ << QStringLiteral("No. de prescription : ") + noPresc << row.column + QStringLiteral(" Non transferré ");
}

bool ForestTransfer::build(DbfFileSet& files, const TransferSelection& selection)
{
    error_.clear();
    memo_.clear();
    if (!selection.loaded) {
        error_ = QStringLiteral("Choisissez d'abord une facture ou un envoi de prescriptions.");
        return false;
    }
    // All three are emptied whatever the mode: they always hold the last transfer alone.
    DbfTable* tables[3] = {};
    // A file missing from the set is added. If adding it fails too, build returns at once with the
    // set's error.
    for (int i = 0; i < 3; ++i) {
        tables[i] = files.table(fileNames()[i]);
        if (!tables[i]) tables[i] = files.add(fileNames()[i]);
        if (!tables[i]) {
            error_ = files.error();
            return false;
        }
        tables[i]->clearRecords();
    }
    // The dictionary is read again on every build, so edits in the validation database count from
    // the next transfer.
    try {
        dictionary_ = dictionary(validation_);
        if (selection.modeEnvoi) dispatch(selection, *tables[0], *tables[1]);
        else invoice(selection, *tables[2]);
    } catch (const Stop& s) {
        error_ = s.message;
    } catch (const DatasetError& e) {
        error_ = e.text;
    }
    if (!error_.isEmpty()) {
        error_ = QStringLiteral("Le transfert forestier n'a rien écrit ; les fichiers précédents restent tels quels.\n") + error_;
        return false;
    }
    return true;
}

bool ForestTransfer::run(const TransferSelection& selection, QStringList* renamedIndexes, DbfFileSet::FileOps* ops)
{
    DbfFileSet files(folder_);
    if (ops) files.setFileOps(*ops);
    if (!build(files, selection)) return false;
    // Commit follows only a successful build; it receives today's date and fills renamedIndexes.
    if (!files.commit(QDate::currentDate(), renamedIndexes)) {
        error_ = files.error();
        return false;
    }
    alterations_ = files.alterationNotice();
    return true;
}

QString ForestTransfer::doneMessage(const QStringList& renamedIndexes) const
{
    // The folder, any renamed index files and the alteration notice are joined in that order.
    QString message = QStringLiteral("Transfert terminé, vos fichiers sont dans ") + Paths::native(folder_);
    if (!renamedIndexes.isEmpty())
        message += QStringLiteral("\nFichiers d'index renommés (ils décrivaient les anciens enregistrements) : ") +
                   renamedIndexes.join(QStringLiteral(", "));
    if (!alterations_.isEmpty()) message += QStringLiteral("\n\n") + alterations_;
    return message;
}

void ForestTransfer::dispatch(const TransferSelection& selection, DbfTable& foretpre, DbfTable& volstpre)
{
    // The prescription, its lot and its owner: a name they share reads the prescription's column.
    Statement parts[3] = {{main_, QStringLiteral("SELECT * FROM Inf_pres WHERE NO_PRESC = ?")},
                          {main_, QStringLiteral("SELECT * FROM Inf_prop WHERE ID_PROP = ?")},
                          {main_, QStringLiteral("SELECT * FROM Inf_prod WHERE NO_ACT = ?")}};
    // Table names for the kind lookups, one per part in the same order as parts.
    const QString partTables[3] = {QStringLiteral("Inf_pres"), QStringLiteral("Inf_prop"), QStringLiteral("Inf_prod")};
    Statement textsOf(main_, QStringLiteral("SELECT * FROM Pres_mem WHERE NO_PRESC = ?"));
    Statement speciesOf(main_, QStringLiteral("SELECT * FROM Presc_inv WHERE NO_PRESC = ? ORDER BY ID"));

    const QString speciesTable = QStringLiteral("Presc_inv");
    Plan plan;
    for (const DictionaryRow& row : dictionary_) {
        Plan::Step step;
        // A prescription row with an empty column, or a row naming any other table, stays
        // Source::None.
        if (row.table == QLatin1String("INF_PRES") && !row.column.isEmpty()) {
            step.source = Plan::Source::Prescription;
            step.field = foretpre.fieldIndex(row.field);
            // Each part gets its own Column and rule, because a name may sit at different
            // positions and have different kinds in Inf_pres, Inf_prop and Inf_prod. Without the
            // target field no rule is resolved, and the step always fails.
            for (int p = 0; p < 3; ++p) {
                step.columns[p] = Column(row.column);
                if (step.field >= 0)
                    step.rules[p] = FC::ruleOf(FC::prescriptionTable(), foretpre.fields()[step.field].kind(),
                                               kind(partTables[p], row.column), row.expCode);
            }
            step.special = prescriptionSpecial(row.column);
            static const QStringList fixed = {"NO_PAF", "COMM_INT_1", "COMM_INT_2", "COMM_INT_3", "MODALITE",
                                              "COM_MODALI", "DEROGATION", "AJUSTEMENT", "JUSTIF_1", "JUSTIF_2", "ZONAGE"};
            // refill marks rows aimed at the fixed fields the record loop rewrites, so the loop
            // knows to fill them again after such a row.
            step.refill = fixed.contains(row.field.toUpper());
        } else if (row.table == QLatin1String("PRESC_INV")) {
            step.source = Plan::Source::Species;
            step.field = volstpre.fieldIndex(row.field);
            step.columns[0] = Column(row.column);
            // A species row with no column or no matching field gets no rule and writes nothing by
            // conversion.
            if (step.field >= 0 && !row.column.isEmpty())
                step.rules[0] = FC::ruleOf(FC::speciesTable(), volstpre.fields()[step.field].kind(),
                                           kind(speciesTable, row.column));
        }
        plan.steps << step;
    }

    Fixed noPaf(foretpre, "NO_PAF"), comm1(foretpre, "COMM_INT_1"), comm2(foretpre, "COMM_INT_2"),
        comm3(foretpre, "COMM_INT_3"), modalite(foretpre, "MODALITE"), comModali(foretpre, "COM_MODALI"),
        derogation(foretpre, "DEROGATION"), ajustement(foretpre, "AJUSTEMENT"), justif1(foretpre, "JUSTIF_1"),
        justif2(foretpre, "JUSTIF_2"), zonage(foretpre, "ZONAGE"), nopresc(volstpre, "Nopresc"),
        essence(volstpre, "Essence");
    // These are the fields the special rules write, -1 when the file lacks one. put turns a
    // missing field into a failed row, while a missing CIME_VERTE is skipped without failing.
    const int conseiller = foretpre.fieldIndex(QStringLiteral("CONSEILLER")),
              producteur = foretpre.fieldIndex(QStringLiteral("PRODUCTEUR")),
              cimeVerte = foretpre.fieldIndex(QStringLiteral("CIME_VERTE")),
              friche = foretpre.fieldIndex(QStringLiteral("FRICHE")),
              biodivers = foretpre.fieldIndex(QStringLiteral("BIODIVERS")),
              ravage = foretpre.fieldIndex(QStringLiteral("RAVAGE")),
              distInv = foretpre.fieldIndex(QStringLiteral("C_DIST_INV")),
              arbreVet = foretpre.fieldIndex(QStringLiteral("ARBRE_VET")),
              chicot = foretpre.fieldIndex(QStringLiteral("CHICOT")),
              chicotQte = foretpre.fieldIndex(QStringLiteral("CHICOT_QTE")),
              zoneProt = foretpre.fieldIndex(QStringLiteral("ZONE_PROT")),
              pctEnleve = volstpre.fieldIndex(QStringLiteral("PCT_ENLEVE"));
    Column idProp(QStringLiteral("ID_PROP")), noAct(QStringLiteral("NO_ACT")), descripOf(QStringLiteral("DESCRIP")),
        justOf(QStringLiteral("JUST_PPMV")), typeMod(QStringLiteral("TYPE_MOD")), modInterv(QStringLiteral("MOD_INTERV")),
        derogReg(QStringLiteral("DEROG_REG")), ajustPpmv(QStringLiteral("AJUST_PPMV")), speciesNo(QStringLiteral("NO_PRESC")),
        speciesEssence(QStringLiteral("ESSENCE")), surftHa(QStringLiteral("SURFT_HA")), surftRes(QStringLiteral("SURFT_RES"));
    // One Column per part, because find looks each name up in all three parts' rows.
    Column noPlanG[3], zone[3], band1[3], band2[3];
    for (int p = 0; p < 3; ++p) {
        noPlanG[p] = Column(QStringLiteral("NO_PLAN_G"));
        zone[p] = Column(QStringLiteral("ZONE"));
        band1[p] = Column(QStringLiteral("TYPE_BAND1"));
        band2[p] = Column(QStringLiteral("TYPE_BAND2"));
    }

    // Each prescription yields one foretpre record. A part missing from the chain leaves an empty
    // row, and Column::in then reports every column of that part absent.
    for (const QString& no : ForestValidation::dispatchPrescriptions(main_, selection.number)) {
        Row source[3];
        source[0] = parts[0].first({no});
        // The lot is found through the prescription's ID_PROP and the owner through the lot's
        // NO_ACT, so the parts must be read in this order.
        source[1] = parts[1].first({idProp.value(parts[0], source[0])});
        source[2] = parts[2].first({noAct.value(parts[1], source[1])});
        // The value of the first part that has the column; false when none has it.
        auto find = [&](Column* columns, QVariant* value, int* part) {
            for (int p = 0; p < 3; ++p) {
                const int c = columns[p].in(parts[p], source[p]);
                if (c < 0) continue;
                *value = source[p][c];
                *part = p;
                return true;
            }
            return false;
        };
        // valueOf gives null when no part has the column.
        auto valueOf = [&](Column* columns) {
            QVariant value;
            int part = 0;
            find(columns, &value, &part);
            return value;
        };
        const Row texts = textsOf.first({no});
        const QString descrip = descripOf.value(textsOf, texts).toString();
        const QString just = justOf.value(textsOf, texts).toString();
        // ZONE comes from the first part that has it. A spelling zoning does not know gives empty,
        // and ZONAGE is then left unwritten.
        const QString zoning = FC::zoning(valueOf(zone).toString());

        // One dictionary row aimed at foretpre; false when it fails.
        auto prescriptionRow = [&](Plan::Step& step) {
            QVariant value;
            int part = 0;
            // The conversion uses the rule of the part that supplied the value, so a column found
            // only in the owner row converts by that table's kind.
            if (!find(step.columns, &value, &part) || step.field < 0) return false;
            // With no rule nothing is written by conversion, yet the special rule still runs and
            // the row does not count as failed.
            if (step.rules[part]) {
                const FC::Value c = FC::apply(*step.rules[part], value);
                if (!c.ok) return false;
                if (c.write && !foretpre.set(step.field, c.value)) return false;
            }
            switch (step.special) {
            case Special::TypeDeman: {
                const QString t = value.toString();
                // "C" marks the adviser and "P" the producer; any other value leaves both flags
                // untouched and succeeds.
                if (t == QLatin1String("C")) return put(foretpre, conseiller, yesNo(true)) && put(foretpre, producteur, yesNo(false));
                if (t == QLatin1String("P")) return put(foretpre, conseiller, yesNo(false)) && put(foretpre, producteur, yesNo(true));
                return true;
            }
            case Special::CimeVerte:
                // This runs after the conversion, so a row aimed at CIME_VERTE keeps this value:
                // "40" gives 1, and "33" or a blank gives -99.
                return cimeVerte < 0 || foretpre.set(cimeVerte, value.toString().trimmed().toDouble() > 33 ? 1 : -99);
            case Special::Friche: return put(foretpre, friche, yesNo(FC::isYes(value)));
            case Special::Biodivers: return put(foretpre, biodivers, yesNo(FC::isYes(value)));
            case Special::Ravage: return put(foretpre, ravage, yesNo(FC::isYes(value)));
            case Special::CoefD: return put(foretpre, distInv, yesNo(FC::isYes(value)));
            case Special::ArbVet:
                // The veteran-tree quantity has no field of its own: it never takes the snag quantity's.
                return put(foretpre, arbreVet, yesNo(!FC::isEmpty(value)));
            case Special::Chicot:
                if (FC::isEmpty(value)) return put(foretpre, chicot, yesNo(false));
                // A non-empty snag quantity sets CHICOT to O and copies its text, dates as
                // yyyy-MM-dd, into CHICOT_QTE.
                return put(foretpre, chicot, yesNo(true)) && put(foretpre, chicotQte, FC::text(value));
            case Special::Band: {
                // Both band columns are read whichever one the row names, so ZONE_PROT is O when
                // either is non-empty and N when both are blank.
                const bool none = FC::isEmpty(valueOf(band1)) && FC::isEmpty(valueOf(band2));
                return put(foretpre, zoneProt, yesNo(!none));
            }
            default: return true;
            }
        };

        foretpre.append();
        // The fixed fields are filled again before every row, so a row aimed at one of them counts
        // only when it is the last. Filling them again is needed only after such a row.
        bool refill = true;
        for (int i = 0; i < plan.steps.size();) {
            if (refill) {
                // NO_PAF takes NO_PLAN_G from the first part that has it.
                noPaf.set(valueOf(noPlanG));
                // DESCRIP is cut into 200-character slices and JUST_PPMV into 150-character ones,
                // so a 450-character DESCRIP gives 200, 200 and 50.
                comm1.set(descrip.mid(0, 200));
                comm2.set(descrip.mid(200, 200));
                comm3.set(descrip.mid(400, 200));
                modalite.set(typeMod.value(textsOf, texts));
                comModali.set(modInterv.value(textsOf, texts));
                derogation.set(derogReg.value(textsOf, texts));
                ajustement.set(ajustPpmv.value(textsOf, texts));
                justif1.set(just.mid(0, 150));
                justif2.set(just.mid(150, 150));
                if (!zoning.isEmpty()) zonage.set(zoning);
                refill = false;
            }

            Plan::Step& step = plan.steps[i];
            if (step.source == Plan::Source::Prescription) {
                if (!prescriptionRow(step)) failed(no, dictionary_[i]);
                // After a row aimed at a fixed field, the next step first rewrites the fixed
                // fields over its value. With row A aimed at NO_PAF followed by row B, A's value
                // is lost unless A is the last step.
                refill = step.refill;
            } else if (step.source == Plan::Source::Species && !dictionary_[i].column.isEmpty()) {
                // The species rows stand together: the run restarts for each species row.
                int end = i;
                while (end < plan.steps.size() && plan.steps[end].source == Plan::Source::Species) ++end;
                // The steps from i up to end, the first step that is not a species step, form the
                // run. Every species row of the prescription gets a volstpre record, and with no
                // species rows the run writes nothing. A species step with an empty column falls
                // through to ++i, so the run starts at the next species step that has one.
                for (const Row& s : speciesOf.all({no})) {
                    volstpre.append();
                    nopresc.set(speciesNo.value(speciesOf, s));
                    essence.set(speciesEssence.value(speciesOf, s));
                    // The percentage is computed once per species row. It stays null when SURFT_HA
                    // is 0 or absent, and PCT_ENLEVE is then left to the dictionary.
                    const QVariant percent =
                        FC::removalPercent(surftHa.value(speciesOf, s), surftRes.value(speciesOf, s));
                    bool percentWritten = false; // and not overwritten since
                    for (int k = i; k < end; ++k) {
                        if (dictionary_[k].column.isEmpty()) continue;
                        Plan::Step& row = plan.steps[k];
                        const int c = row.columns[0].in(speciesOf, s);
                        bool ok = c >= 0 && row.field >= 0;
                        if (ok && row.rules[0]) {
                            const FC::Value v = FC::apply(*row.rules[0], s[c]);
                            ok = v.ok && (!v.write || volstpre.set(row.field, v.value));
                            // A conversion that writes PCT_ENLEVE clears the flag, so the computed
                            // percentage is written over it and is the value that stays.
                            if (v.write && row.field == pctEnleve) percentWritten = false;
                        }
                        // The percentage goes in with the first step that succeeds, so a record
                        // whose steps all fail never gets it.
                        if (ok && !percent.isNull() && !percentWritten) {
                            ok = put(volstpre, pctEnleve, percent);
                            percentWritten = ok;
                        }
                        if (!ok) failed(no, dictionary_[k]);
                    }
                }
                // The outer loop resumes after the whole run, since those steps were already
                // handled for every species row.
                i = end;
                continue;
            }
            ++i;
        }
    }
}

void ForestTransfer::invoice(const TransferSelection& selection, DbfTable& foretrap)
{
    Statement prescriptionOf(main_, QStringLiteral("SELECT * FROM Inf_pres WHERE NO_PRESC = ?"));
    Statement reportOf(main_, QStringLiteral("SELECT * FROM Inf_rap WHERE NO_PRESC = ? AND NO_RAP = ?"));
    // Lines read back from the archive have their works lines there too.
    Statement workOf(main_, QStringLiteral("SELECT * FROM %1 WHERE NO_PRESC = ? AND NO_RAP = ? ORDER BY ID")
                                .arg(selection.fromHistory ? QStringLiteral("Banque_h") : QStringLiteral("Banque_f")));
    Statement textsOf(main_, QStringLiteral("SELECT * FROM Rap_mem WHERE NO_PRESC = ? AND NO_RAP = ?"));

    const QString reportTable = QStringLiteral("Inf_rap");
    Plan plan;
    for (const DictionaryRow& row : dictionary_) {
        Plan::Step step;
        // Upper-casing lets QUALT_NB and the special names match whatever case the dictionary
        // uses.
        const QString column = row.column.toUpper();
        step.qualtNb = column == QLatin1String("QUALT_NB");
        step.periode = same(row.field, "PERIODE");
        step.special = reportSpecial(column);
        // The special rules read the report's column of that name, whatever TABLE_RES says.
        if (!row.column.isEmpty()) step.columns[0] = Column(row.column);
        if (row.table == QLatin1String("INF_RAP") && !row.column.isEmpty()) {
            step.source = Plan::Source::Report;
            step.field = foretrap.fieldIndex(row.field);
            if (step.field >= 0)
                step.rules[0] = FC::ruleOf(FC::reportTable(), foretrap.fields()[step.field].kind(),
                                           kind(reportTable, row.column));
        } else if (row.table == QLatin1String("INF_PRES_R") && !row.column.isEmpty()) {
            // These rows take their value from the prescription through columns[1] and get no
            // conversion rule; the value is written as text.
            step.source = Plan::Source::PrescriptionOfReport;
            step.field = foretrap.fieldIndex(row.field);
            step.columns[1] = Column(row.column);
        }
        plan.steps << step;
    }

    Fixed dateR(foretrap, "DATE_R"), permis(foretrap, "PERMIS"), raison(foretrap, "Raison"),
        comment1(foretrap, "COMMENT_1"), comment2(foretrap, "COMMENT_2"), derogation(foretrap, "DEROGATION"),
        ajustement(foretrap, "AJUSTEMENT"), justifica(foretrap, "JUSTIFICA");
    const int conseiller = foretrap.fieldIndex(QStringLiteral("CONSEILLER")),
              producRec = foretrap.fieldIndex(QStringLiteral("PRODUC_REC")),
              montantCo = foretrap.fieldIndex(QStringLiteral("Montant_co")),
              montantPr = foretrap.fieldIndex(QStringLiteral("Montant_pr")),
              respBande = foretrap.fieldIndex(QStringLiteral("RESP_BANDE")),
              veteran = foretrap.fieldIndex(QStringLiteral("VETERAN")),
              chicot = foretrap.fieldIndex(QStringLiteral("CHICOT")),
              malRond = foretrap.fieldIndex(QStringLiteral("MAL_ROND")),
              conforme = foretrap.fieldIndex(QStringLiteral("CONFORME")),
              periode = foretrap.fieldIndex(QStringLiteral("PERIODE"));
    Column superficie(QStringLiteral("SUPERFICIE")), rS(QStringLiteral("R_S")), taux(QStringLiteral("TAUX")),
        rP(QStringLiteral("R_P")), rD(QStringLiteral("R_D")), dateExc(QStringLiteral("DATE_EXC")),
        conformeOf(QStringLiteral("CONFORME")), descripOf(QStringLiteral("DESCRIP")), derogReg(QStringLiteral("DEROG_REG")),
        ajustPpmv(QStringLiteral("AJUST_PPMV")), justPpmv(QStringLiteral("JUST_PPMV"));

    Statement constant(main_, QStringLiteral("SELECT NOM_RECL FROM constant ORDER BY ID"));
    // The permit is read once, from NOM_RECL of the constant row with the lowest ID, and is
    // written into every record.
    const QString permit = FC::permit(constant.first({}).value(0).toString());
    const TransferLines& lines = selection.lines;
    QSet<QString> seen;
    for (int i = 0; i < lines.size(); ++i) {
        const QString no = lines.text(i, QStringLiteral("No_presc"));
        const QString noRap = lines.text(i, QStringLiteral("No_rap"));
        // The 0x1F separator keeps ("1", "23") and ("12", "3") apart; plain concatenation would
        // merge both into "123".
        const QString key = no + QChar(0x1F) + noRap;
        if (seen.contains(key)) continue; // one record per report
        seen.insert(key);
        const Row prescription = prescriptionOf.first({no});
        const Row report = reportOf.first({no, noRap});
        // ORDER BY ID makes this the works line with the lowest ID, from Banque_h when fromHistory
        // is set and from Banque_f otherwise.
        const Row work = workOf.first({no, noRap});
        // The amount of the report's first works line, as every document gives it.
        const auto n = [&](Column& c) { return c.value(workOf, work); };
        // amount is not const because a QUALT_NB step resets it within the loop below.
        double amount = LineAmounts::invoiced(n(superficie), n(rS), n(taux), n(rP), n(rD)).toDouble();

        foretrap.append();
        for (int r = 0; r < plan.steps.size(); ++r) {
            Plan::Step& step = plan.steps[r];
            // From the QUALT_NB step onward the amount is 0, so a PAIE_DU row placed after it
            // writes 0 and one placed before it writes the invoiced amount.
            if (step.qualtNb) amount = 0;
            // The report column is looked up for every step, because the special rules and PERIODE
            // read it whatever the row's source.
            const int c = step.columns[0].in(reportOf, report);
            bool ok = true;
            if (step.source == Plan::Source::Report) {
                // A report row fails when its column or field is absent. With no rule it writes
                // nothing by conversion but is not failed.
                ok = c >= 0 && step.field >= 0;
                if (ok && step.rules[0]) {
                    const FC::Value v = FC::apply(*step.rules[0], report[c]);
                    ok = v.ok && (!v.write || foretrap.set(step.field, v.value));
                }
            }
            const QVariant value = c < 0 ? QVariant() : report[c];
            // Special rules run only when the conversion did not fail, and they read the trimmed
            // text of the report's value.
            if (ok && step.special != Special::None) {
                const QString t = value.toString().trimmed();
                switch (step.special) {
                case Special::PaieDu: {
                    // Only "C" picks the adviser. Any other value, blank included, sets PRODUC_REC
                    // to O and puts the amount into MONTANT_PR.
                    const bool adviser = t == QLatin1String("C");
                    ok = put(foretrap, conseiller, yesNo(adviser)) && put(foretrap, producRec, yesNo(!adviser)) &&
                         put(foretrap, adviser ? montantCo : montantPr, amount);
                    break;
                }
                case Special::RespBand: {
                    static const QStringList yes = {"oui", "OUI", "Oui", "o"};
                    static const QStringList no = {"non", "NON", "Non", "n"};
                    // Only the listed spellings set RESP_BANDE; any other text leaves it unwritten
                    // and the row still succeeds.
                    if (yes.contains(t)) ok = put(foretrap, respBande, yesNo(true));
                    else if (no.contains(t)) ok = put(foretrap, respBande, yesNo(false));
                    break;
                }
                case Special::QteArbv: ok = put(foretrap, veteran, yesNo(!FC::isEmpty(value))); break;
                case Special::QteChic: ok = put(foretrap, chicot, yesNo(!FC::isEmpty(value))); break;
                case Special::UnifEpand:
                    // "oui" in any case gives 1 and anything else -99; without MAL_ROND nothing is
                    // written and the row succeeds.
                    if (malRond >= 0) ok = foretrap.set(malRond, t.toUpper() == QLatin1String("OUI") ? 1 : -99);
                    break;
                case Special::Conforme: ok = put(foretrap, conforme, t.toUpper()); break;
                default: break;
                }
            }
            // A PERIODE row fails when the report lacks its column; otherwise it writes the value
            // as text.
            if (ok && step.periode) ok = c >= 0 && put(foretrap, periode, FC::text(value));
            if (ok && step.source == Plan::Source::PrescriptionOfReport) {
                const int p = step.columns[1].in(prescriptionOf, prescription);
                // The prescription's column is written as text, dates as yyyy-MM-dd; a missing
                // column or field fails the row.
                ok = p >= 0 && put(foretrap, step.field, FC::text(prescription[p]));
            }
            if (!ok) failed(no, dictionary_[r]);
        }
        // DATE_R and PERMIS are written after the steps, so they override any dictionary row aimed
        // at them.
        dateR.set(AdministrativeTransfer::reportDateCode(dateExc.value(reportOf, report), noRap));
        permis.set(permit);
        const Row texts = textsOf.first({no, noRap});
        // Without a Rap_mem row the record keeps what was written so far but gets no comments or
        // reason.
        if (texts.isEmpty()) continue;
        const QString descrip = descripOf.value(textsOf, texts).toString();
        // When CONFORME starts with N in any case, the whole DESCRIP goes into RAISON. Otherwise
        // DESCRIP fills two 200-character comments and JUST_PPMV is cut to 200 characters.
        if (conformeOf.value(reportOf, report).toString().left(1).toUpper() == QLatin1String("N")) {
            raison.set(descripOf.value(textsOf, texts));
        } else {
            comment1.set(descrip.mid(0, 200));
            comment2.set(descrip.mid(200, 200));
            derogation.set(derogReg.value(textsOf, texts));
            ajustement.set(ajustPpmv.value(textsOf, texts));
            justifica.set(justPpmv.value(textsOf, texts).toString().mid(0, 200));
        }
    }
}
