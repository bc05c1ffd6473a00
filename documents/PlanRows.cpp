// Owner, text and property rows of the management plan, and the walk over the selection.
#include <QDate>
#include <QSqlQuery>
#include <algorithm>

#include "documents/PlanRowsPrivate.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"

using namespace PlanRowsImpl;

// Column names are matched in upper case, so "Zone" and "ZONE" name one cell. A second set for a
// known column only replaces the value: the cell keeps its first position, its first spelling and
// the optional flag given the first time.
void PlanRow::set(const QString& column, const QVariant& value, bool optional)
{
    const QString key = column.toUpper();
    const auto it = index_.constFind(key);
    if (it != index_.cend()) {
        cells_[*it].value = value;
        return;
    }
    // The index is taken before the append, so it is the new cell's position: with three cells,
    // the fourth column gets index 3.
    index_.insert(key, cells_.size());
    cells_.append({column, value, optional});
}

QVariant PlanRow::value(const QString& column) const
{
    // An unknown column gives an invalid QVariant, which text() turns into an empty string.
    const auto it = index_.constFind(column.toUpper());
    return it == index_.cend() ? QVariant() : cells_.at(*it).value;
}

namespace PlanRowsImpl {

// Binary search over the list that columnsOf sorted with the same case-insensitive comparison, so
// lower_bound lands on the first entry of a name. Example: with ("LOT", 2) and ("NO_ACT", 0),
// "lot" stops at "LOT" and answers 2. A record without a column list, such as a default Rec,
// answers -1.
int Rec::columnIndex(const char* column) const
{
    if (!columns) return -1;
    const auto it = std::lower_bound(columns->cbegin(), columns->cend(), column,
                                     [](const QPair<QByteArray, int>& c, const char* name) {
                                         return qstricmp(c.first.constData(), name) < 0;
                                     });
    return it != columns->cend() && qstricmp(it->first.constData(), column) == 0 ? it->second : -1;
}

QVariant Rec::value(const char* column) const
{
    // An unfound record answers an invalid QVariant before any column check, so reading any column
    // name from it never throws.
    if (!found) return {};
    const int i = columnIndex(column);
    // A found record without the column is treated as a wrong table structure, and the
    // DatasetError names the column.
    if (i < 0) throw DatasetError(QStringLiteral("La colonne %1 est introuvable dans les données lues.").arg(column));
    return values.at(i);
}

// Because this goes through value, a found record that lacks the column throws here too;
// DatasetValue::text gives the text form.
QString Rec::text(const char* column) const { return found ? DatasetValue::text(value(column)) : QString(); }

std::optional<Decimal> Rec::number(const char* column) const
{
    // An unfound record gives an invalid value here. Whatever DatasetValue::isNull counts as null
    // answers nothing, and anything else goes to Decimal::fromVariant.
    const QVariant v = value(column);
    if (DatasetValue::isNull(v)) return std::nullopt;
    return Decimal::fromVariant(v);
}

namespace {

// The names of a statement's columns, read once for all its rows.
std::shared_ptr<const Rec::Columns> columnsOf(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    auto columns = std::make_shared<Rec::Columns>();
    // Names are kept upper-cased as UTF-8 bytes with their positions, so a lookup compares bytes
    // instead of building a QString for each read.
    for (int i = 0; i < record.count(); ++i) columns->append({record.fieldName(i).toUpper().toUtf8(), i});
    // A name given twice answers its first column.
    std::stable_sort(columns->begin(), columns->end(), [](const auto& a, const auto& b) {
        return qstricmp(a.first.constData(), b.first.constData()) < 0;
    });
    // Through the shared pointer, one list serves every Rec built from this statement.
    return columns;
}

Rec currentRow(const QSqlQuery& query, const std::shared_ptr<const Rec::Columns>& columns, int count)
{
    // count is the statement's width. Every value is copied by position, and the record is marked
    // found.
    Rec rec{columns, QVector<QVariant>(count), true};
    for (int i = 0; i < rec.values.size(); ++i) rec.values[i] = query.value(i);
    return rec;
}

} // namespace

QVector<Rec> select(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    // Forward-only, because the rows are read once and in order.
    query.setForwardOnly(true);
    DatasetSql::runPositional(query, sql, values);
    // Column names are read once, after the statement has run, and shared by all rows. An empty
    // result gives an empty vector.
    const auto columns = columnsOf(query);
    const int count = query.record().count();
    QVector<Rec> records;
    while (query.next()) records.append(currentRow(query, columns, count));
    return records;
}

Rec first(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    DatasetSql::runPositional(query, sql, values);
    // Only the first row is read. No row gives a default Rec, not found and without columns, which
    // every reader treats as empty.
    return query.next() ? currentRow(query, columnsOf(query), query.record().count()) : Rec{};
}

void copy(PlanRow& row, const QString& column, const Rec& source, const char* sourceColumn, bool optional)
{
    // When the source is found but lacks sourceColumn, Rec::text throws, even if the target column
    // is optional.
    row.set(column, source.found ? QVariant(source.text(sourceColumn)) : QVariant(), optional);
}

void copyLotList(PlanRow& row, const Rec& lotList)
{
    // Trailing spaces and commas are chopped one at a time, so "25-P, 26, 4, " becomes "25-P, 26,
    // 4". An unfound list reads as "", and the cell is then set to an invalid value.
    QString lots = lotList.text("LISTE_LOT");
    while (!lots.isEmpty() && (lots.back().isSpace() || lots.back() == QLatin1Char(','))) lots.chop(1);
    row.set(QStringLiteral("Liste_lot"), lotList.found ? QVariant(lots) : QVariant());
}

void copyBoth(PlanRow& row, const QString& column, const Rec& source, const char* sourceColumn)
{
    // Unlike copy, a missing record or column sets nothing here, so a cell written for an earlier
    // lot keeps its value.
    if (source.found && source.hasColumn(sourceColumn)) row.setOptional(column, source.text(sourceColumn));
}

QString chars(const QString& text, int from, int count)
{
    // Example: chars("12 Rang Nord", 4, 20) takes mid(3, 20) and gives "Rang Nord". A start past
    // the end gets a null QString from mid.
    const QString part = text.mid(from - 1, count);
    return part.isNull() ? QStringLiteral("") : part; // beyond the end: an empty text, not nothing
}

const Rec& Lookups::find(const char* table, const char* keyColumn, const char* order, const QString& key)
{
    // The key is upper-cased inside the memo key, so keys that differ only in case share one
    // lookup. The table name before the newline keeps tables apart.
    const QString memoKey = QString::fromLatin1(table) + QLatin1Char('\n') + key.toUpper();
    auto it = memo_.find(memoKey);
    if (it != memo_.end()) return *it;
    Rec found;
    // An empty key is memoised as not found without any query. table, keyColumn and order are
    // spliced into the statement text; only the key is bound.
    if (!key.isEmpty())
        found = first(db_,
                      QStringLiteral("SELECT * FROM %1 WHERE UPPER(%2) = UPPER(?) ORDER BY %3")
                          .arg(QLatin1String(table), QLatin1String(keyColumn), QLatin1String(order)),
                      {key});
    // A miss is memoised as well, so each table and key is queried at most once per builder.
    return *memo_.insert(memoKey, found);
}

Rec Lookups::agency(const Rec& municipality, const Rec& lot)
{
    // The whole agence table is read on the first call, even when the municipality is missing, and
    // reused after that.
    if (!agencies_) agencies_ = select(db_, QStringLiteral("SELECT * FROM agence ORDER BY ID"), {});
    if (!municipality.found) return {};
    // Example: tenure "41" gives programme "AI", and any other tenure, an empty one included,
    // gives "AR". An AGENCE of "07X" gives code "07".
    const QString programme = lot.text("TENURE").startsWith(QLatin1Char('4')) ? QStringLiteral("AI")
                                                                               : QStringLiteral("AR");
    const QString code = municipality.text("AGENCE").left(2);
    // Linear scan in ID order. The first row matching both code and programme wins; no match gives
    // an unfound Rec.
    for (const Rec& a : *agencies_)
        if (a.text("CODE") == code && a.text("PROGRAMME") == programme) return a;
    return {};
}

// The lot's place: regional county, municipality, cadastre, rang and lot, and its areas.
void placeColumns(PlanRow& row, const Context& c)
{
    const Rec& lot = c.lot;
    // M_R_C holds the county code at characters 2 to 4 and its name from character 6, so "X123
    // Name" gives "123" and "Name". Without a municipality these two cells are not set at all, so,
    // unlike the copied cells, they are not cleared.
    if (c.municipality.found) {
        row.set(QStringLiteral("CODE_MRC"), chars(c.municipality.text("M_R_C"), 2, 3));
        row.set(QStringLiteral("NOM_MRC"), chars(c.municipality.text("M_R_C"), 6, 25));
    }
    copy(row, QStringLiteral("CODE_MUNI"), c.municipality, "CODE_MUNIC");
    copy(row, QStringLiteral("NOM_MUNI"), c.municipality, "NOM_MUNIC");
    copy(row, QStringLiteral("CODE_CADAS"), c.cadastre, "CODE_CADAS");
    copy(row, QStringLiteral("NOM_CADAS"), c.cadastre, "NOM_CADAS");
    // RANG holds the code in characters 1–2 and the name from character 4, so "03 Rang Nord" gives
    // "03" and "Rang Nord". An empty RANG gives two empty texts.
    row.set(QStringLiteral("CODE_RANG"), chars(lot.text("RANG"), 1, 2));
    row.set(QStringLiteral("NOM_RANG"), chars(lot.text("RANG"), 4, 20));
    copy(row, QStringLiteral("LOT"), lot, "LOT");
    copy(row, QStringLiteral("UNITE_EVAL"), lot, "U_EVAL");
    copy(row, QStringLiteral("Zone"), lot, "ZONE");
    copy(row, QStringLiteral("Superf_b"), lot, "SUP_B");
    copy(row, QStringLiteral("Superf_a"), lot, "SUP_A");
    copy(row, QStringLiteral("Superf_r"), lot, "SUP_R");
    copy(row, QStringLiteral("Superf_t"), lot, "SUP_T");
}

} // namespace PlanRowsImpl

namespace {

// "N" → "A"; "M", "R", "T" stay; anything else writes nothing.
std::optional<QString> statut(const QString& value)
{
    if (value == QLatin1String("N")) return QStringLiteral("A");
    if (value == QLatin1String("M") || value == QLatin1String("R") || value == QLatin1String("T")) return value;
    // An empty or unknown status gives nothing, and propertyRow then writes no Statut_paf cell.
    return std::nullopt;
}

// Columns shared by the owner and text rows. Only the owner's name goes to a column that the
// caller names ("NOM" or "NOM_PROD"). The order of the set calls here is the writing order of
// these cells.
void ownerColumns(PlanRow& row, const Context& c, const char* nameColumn)
{
    row.set(QStringLiteral("RGUID"), c.jobKey);
    copy(row, QStringLiteral("NO_ACT"), c.owner, "NO_ACT");
    copy(row, QString::fromLatin1(nameColumn), c.owner, "NOM_PROD");
    copy(row, QStringLiteral("ADRESSE"), c.owner, "ADRESSE");
    copy(row, QStringLiteral("VILLE"), c.owner, "MUNICIP");
    copy(row, QStringLiteral("CODE_POST"), c.owner, "CODE_POST");
    copy(row, QStringLiteral("REPRESENT"), c.owner, "REPRES");
    copy(row, QStringLiteral("TEL_RES"), c.owner, "TEL_RES");
    copy(row, QStringLiteral("TEL_BUR"), c.owner, "TEL_BUR");
}

// One row per selection row. build later adds NO_PROP, No_paf and DATE_PAF for each lot, replacing
// them in place. TEL_CEL and EMAIL go only to a table that has them; NEQ and BUREAU_ENR also need
// Inf_prod to have them.
PlanRow ownerRow(const Context& c)
{
    PlanRow row;
    ownerColumns(row, c, "NOM");
    copy(row, QStringLiteral("NO_PRODUCT"), c.owner, "NO_PROD");
    copy(row, QStringLiteral("NAS"), c.owner, "NAS");
    copy(row, QStringLiteral("DATE_NAIS"), c.owner, "DATE_NAIS");
    copy(row, QStringLiteral("PROFIL"), c.owner, "OCCUPATION");
    copy(row, QStringLiteral("TEL_CEL"), c.owner, "TEL_CEL", true);
    copyBoth(row, QStringLiteral("NEQ"), c.owner, "NEQ");
    copy(row, QStringLiteral("EMAIL"), c.owner, "EMAIL", true);
    copyBoth(row, QStringLiteral("BUREAU_ENR"), c.owner, "BUREAU_ENR");
    return row;
}

// The constants come from the first row of the constant table, and NOM_TRANS fills both NOM_TRANS
// and ING_FOR. The lot-dependent columns come later, from textLotColumns and copyLotList.
PlanRow textRow(const Context& c)
{
    PlanRow row;
    ownerColumns(row, c, "NOM_PROD");
    copy(row, QStringLiteral("NO_PROD"), c.owner, "NO_PROD");
    copy(row, QStringLiteral("NOM_CIE"), c.constants, "NOM_CIE");
    copy(row, QStringLiteral("ADRES_CIE"), c.constants, "ADRESSE");
    copy(row, QStringLiteral("CODE_CIE"), c.constants, "CODE_POSTE");
    copy(row, QStringLiteral("TEL_CIE"), c.constants, "TELEPHONE");
    copy(row, QStringLiteral("NOM_TRANS"), c.constants, "NOM_TRANS");
    copy(row, QStringLiteral("ING_FOR"), c.constants, "NOM_TRANS");
    copy(row, QStringLiteral("EMAIL"), c.owner, "EMAIL", true);
    copyBoth(row, QStringLiteral("BUREAU_ENR"), c.owner, "BUREAU_ENR");
    return row;
}

// Called for each lot record on the same text row. set replaces values in place, so the row ends
// with the last lot's values, and copy clears a column whose lookup failed for that lot.
void textLotColumns(PlanRow& row, const Context& c)
{
    const Rec& lot = c.lot;
    copy(row, QStringLiteral("NO_PROP"), lot, "NO_PROP");
    row.set(QStringLiteral("NO_PLAN_G"), c.planNumber);
    copy(row, QStringLiteral("NO_CARTE"), lot, "FEUILLET");
    copy(row, QStringLiteral("NO_PHOTO"), lot, "NO_PHOTO1");
    copy(row, QStringLiteral("ECHELLE"), lot, "ECHELLE");
    // VALIDE is DATE_PSG minus ten years and VALIDE_10 is the date itself, as Date_debut and
    // Date_valid are in the property row.
    row.set(QStringLiteral("VALIDE"), PlanRowBuilder::tenYearsBefore(lot.value("DATE_PSG")));
    copy(row, QStringLiteral("VALIDE_10"), lot, "DATE_PSG");
    copy(row, QStringLiteral("MUNICIPAL"), c.municipality, "NOM_MUNIC");
    copy(row, QStringLiteral("CADASTRE"), c.cadastre, "NOM_CADAS");
    copy(row, QStringLiteral("CODE_MUNI"), c.municipality, "CODE_MUNIC");
    copy(row, QStringLiteral("CODE_CADAS"), c.cadastre, "CODE_CADAS");
    row.set(QStringLiteral("CODE_RANG"), chars(lot.text("RANG"), 1, 2));
    row.set(QStringLiteral("NOM_RANG"), chars(lot.text("RANG"), 4, 20));
    copy(row, QStringLiteral("LOT"), lot, "LOT");
    copy(row, QStringLiteral("CARTE_PPMV"), lot, "FEUILLET");
    copy(row, QStringLiteral("Zone"), lot, "ZONE");
    copy(row, QStringLiteral("CERTIFIE"), lot, "CERTIFIE", true);
    copy(row, QStringLiteral("AGENCE"), c.municipality, "AGENCE", true);
    copy(row, QStringLiteral("DATE_DEB_C"), lot, "DATE_DEB_C", true);
    copy(row, QStringLiteral("DATE_FIN_C"), lot, "DATE_FIN_C", true);
}

// One row per lot record. It is built before build reads the property texts, which are added to it
// afterwards through objectiveColumns.
PlanRow propertyRow(const Context& c)
{
    const Rec& lot = c.lot;
    const Rec& owner = c.owner;
    PlanRow row;
    row.set(QStringLiteral("RGUID"), c.jobKey);
    copy(row, QStringLiteral("NO_ACT"), owner, "NO_ACT");
    copy(row, QStringLiteral("NO_PROD"), owner, "NO_PROD");
    copy(row, QStringLiteral("NOM"), owner, "NOM_PROD");
    copy(row, QStringLiteral("NO_PROP"), lot, "NO_PROP");
    placeColumns(row, c);
    copy(row, QStringLiteral("Superf_p"), lot, "SUP_P");
    copy(row, QStringLiteral("Feuillet"), lot, "FEUILLET");
    copy(row, QStringLiteral("Photo"), lot, "NO_PHOTO1");
    copy(row, QStringLiteral("Echelle"), lot, "ECHELLE");
    row.set(QStringLiteral("No_paf"), c.planNumber);
    copy(row, QStringLiteral("Tenure"), lot, "TENURE");
    copy(row, QStringLiteral("Unite_a"), lot, "UNITE_A");
    copy(row, QStringLiteral("Date_valid"), lot, "DATE_PSG");
    row.set(QStringLiteral("Date_debut"), PlanRowBuilder::tenYearsBefore(lot.value("DATE_PSG")));
    row.set(QStringLiteral("Date_prise"), c.reportDate);
    if (const auto s = statut(lot.text("STATUT_PAF"))) row.set(QStringLiteral("Statut_paf"), *s);
    // Contact is set only when the plan's execution report was found.
    if (c.technician) row.set(QStringLiteral("Contact"), *c.technician);
    copy(row, QStringLiteral("Date_nais"), owner, "DATE_NAIS");
    copy(row, QStringLiteral("Profil"), owner, "OCCUPATION");
    copy(row, QStringLiteral("Tel_res"), owner, "TEL_RES");
    copy(row, QStringLiteral("Tel_bur"), owner, "TEL_BUR");
    copy(row, QStringLiteral("Adr_prod"), owner, "ADRESSE");
    copy(row, QStringLiteral("Vil_prod"), owner, "MUNICIP");
    copy(row, QStringLiteral("Cod_prod"), owner, "CODE_POST");
    copy(row, QStringLiteral("Repres"), owner, "REPRES");
    // OGC is "O" for a tenure starting with '2' and "N" otherwise, an empty tenure included.
    row.set(QStringLiteral("OGC"), lot.text("TENURE").startsWith(QLatin1Char('2')) ? QStringLiteral("O")
                                                                                   : QStringLiteral("N"));
    copyLotList(row, c.lotList);
    copy(row, QStringLiteral("REGION_ADM"), c.agency, "REGION_ADM", true);
    copy(row, QStringLiteral("M_UNITE_A"), c.municipality, "UNITE_A", true);
    copy(row, QStringLiteral("NO_AGENCE"), c.agency, "NO_AGENCE", true);
    const QVariant psg = lot.value("DATE_PSG");
    // Unlike tenYearsBefore, the whole text must read as yyyy-MM-dd, so a text with a time part
    // gives no date. A valid date is written back with zero padding, such as "2024-06-15"; an
    // invalid one writes no VALID_10 cell.
    const QDate date = QDate::fromString(DatasetValue::text(psg), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
        row.setOptional(QStringLiteral("VALID_10"), QStringLiteral("%1-%2-%3")
                                                        .arg(date.year())
                                                        .arg(date.month(), 2, 10, QLatin1Char('0'))
                                                        .arg(date.day(), 2, 10, QLatin1Char('0')));
    copy(row, QStringLiteral("TEL_CEL"), owner, "TEL_CEL", true);
    copy(row, QStringLiteral("EMAIL"), owner, "EMAIL", true);
    copyBoth(row, QStringLiteral("NEQ"), owner, "NEQ");
    copyBoth(row, QStringLiteral("TEL_FAX"), owner, "TEL_FAX");
    return row;
}

// The six objectives of the property texts, each in a column of its own: objective 1 in Prod_for,
// objective 2 in Objectif2 (a work table made before it had the column goes without).
void objectiveColumns(PlanRow& row, const Rec& texts)
{
    // Cells are written in this order, so Prod_for and Objectif2 come after the four others in the
    // row.
    copy(row, QStringLiteral("Prod_arb"), texts, "OBJECTIF3");
    copy(row, QStringLiteral("Prod_acer"), texts, "OBJECTIF4");
    copy(row, QStringLiteral("Prod_faun"), texts, "OBJECTIF5");
    copy(row, QStringLiteral("Prod_recr"), texts, "OBJECTIF6");
    copy(row, QStringLiteral("Prod_for"), texts, "OBJECTIF1");
    copy(row, QStringLiteral("Objectif2"), texts, "OBJECTIF2", true);
}

} // namespace

struct PlanRowBuilder::Private {
    QSqlDatabase db;
    QString jobKey;
    Lookups lookups;
    // The lookups and their memo live as long as the builder, so a second build reuses records
    // looked up by the first.
    Private(const QSqlDatabase& d, const QString& k) : db(d), jobKey(k), lookups(d) {}
};

PlanRowBuilder::PlanRowBuilder(const QSqlDatabase& db, const QString& jobKey) : d(new Private(db, jobKey)) {}
PlanRowBuilder::~PlanRowBuilder() { delete d; }

QVariant PlanRowBuilder::tenYearsBefore(const QVariant& date)
{
    // Only the first ten characters are parsed, so a date-time text works as well. QDate::addYears
    // takes 2024-02-29 to 2014-02-28. A text that is not a date gives an invalid QVariant.
    const QDate day = QDate::fromString(DatasetValue::text(date).left(10), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? QVariant(day.addYears(-10)) : QVariant();
}

QString PlanRowBuilder::standVolume(const Decimal& area, const Decimal& volumePerHectare)
{
    // The product is exact and is rounded to whole units, half to even: 2.5 × 45 = 112.5 gives
    // "112", and 3.5 × 1 gives "4".
    return (area * volumePerHectare).roundedHalfEven(0).toString(0);
}

std::optional<QString> PlanRowBuilder::volumeShare(const Decimal& group, const Decimal& sum)
{
    // A group or sum of zero or less gives nothing, so the division below never divides by zero.
    if (!(Decimal() < group) || !(Decimal() < sum)) return std::nullopt;
    // Example: group 30 and sum 120 give 3000 / 120 = 25; group 1 and sum 8 give 12.5, rounded to
    // "12". A division that yields nothing also gives nothing.
    const auto share = (group * Decimal::fromInt(100)).dividedHalfEven(sum, 0);
    return share ? std::optional<QString>(share->toString(0)) : std::nullopt;
}

PlanRowSet PlanRowBuilder::build(const QString& sessionKey)
{
    PlanRowSet rows;
    const QSqlDatabase& db = d->db;
    // The constants are read once per build and shared by every selection row.
    const Rec constants = first(db, QStringLiteral("SELECT * FROM constant ORDER BY ID"), {});
    // Only this session's selection rows are walked, in ID order; each one names an owner and a
    // property.
    const auto selection =
        select(db, QStringLiteral("SELECT NO_ACT, NO_PROP FROM Sel_mult WHERE CLE_SESSION = ? ORDER BY ID"),
               {sessionKey});
    for (const Rec& chosen : selection) {
        Context c;
        c.jobKey = d->jobKey;
        c.constants = constants;
        // The owner is matched on NO_ACT without regard to case. The lots below are then matched
        // exactly on the owner's own stored NO_ACT.
        c.owner = first(db, QStringLiteral("SELECT * FROM Inf_prod WHERE UPPER(NO_ACT) = UPPER(?) ORDER BY NO_ACT"),
                        {chosen.text("NO_ACT")});
        // An owner gone since the selection: no other owner's name, address or NAS on the plan.
        if (!c.owner.found) continue;
        // An OCCUPATION of "ANGLOPHONE", in any case, selects the English species, stand type and
        // work texts.
        c.english = c.owner.text("OCCUPATION").toUpper() == QLatin1String("ANGLOPHONE");

        PlanRow prod = ownerRow(c);
        PlanRow text = textRow(c);
        const QVector<Rec> lots =
            select(db, QStringLiteral("SELECT * FROM Inf_prop WHERE NO_ACT = ? AND NO_PROP = ? ORDER BY NO_PROP, LOT"),
                   {c.owner.text("NO_ACT"), chosen.text("NO_PROP")});
        // The plan number comes from the first lot record in NO_PROP, LOT order. No lots leaves it
        // empty, and the report lookup is skipped.
        if (!lots.isEmpty()) c.planNumber = lots.first().text("NO_PLAN_G");
        if (!c.planNumber.isEmpty()) {
            // The report is keyed by the plan number's first 13 characters. Its first row in
            // NO_RAP order gives the technician and the report date.
            const Rec report = first(db, QStringLiteral("SELECT RESP_EX, DATE_TRAIT FROM Inf_rap WHERE NO_PRESC = ? "
                                                        "ORDER BY NO_RAP"),
                                     {c.planNumber.left(13)});
            if (report.found) {
                c.technician = report.text("RESP_EX");
                c.reportDate = report.text("DATE_TRAIT");
                text.set(QStringLiteral("Tech_for"), *c.technician);
            }
        }
        // The owner row is appended before the lots and reached by index, so each lot's values
        // replace the previous lot's, and the row ends with the last lot's values.
        const int prodIndex = rows.prod.size();
        rows.prod.append(prod);
        for (const Rec& lot : lots) {
            c.lot = lot;
            // Municipality and cadastre come through the memo, so a code repeated in one run costs
            // one query.
            c.municipality = d->lookups.find("Municipa", "CODE_MUNIC", "CODE_MUNIC", lot.text("MUNICIP"));
            c.cadastre = d->lookups.find("U_cadast", "CODE_CADAS", "CODE_CADAS", lot.text("UNITE_C"));
            c.agency = d->lookups.agency(c.municipality, lot);
            textLotColumns(text, c);
            PlanRow& owner = rows.prod[prodIndex];
            copy(owner, QStringLiteral("NO_PROP"), lot, "NO_PROP");
            owner.set(QStringLiteral("No_paf"), c.planNumber);
            copy(owner, QStringLiteral("DATE_PAF"), lot, "DATE_PSG");
            // The lot list is read for each lot record, matched without regard to case. The text
            // row's Liste_lot ends with the last lot's list.
            c.lotList = first(db, QStringLiteral("SELECT * FROM List_lot WHERE UPPER(NO_ACT) = UPPER(?) AND "
                                                 "UPPER(NO_PROP) = UPPER(?) ORDER BY ID"),
                              {c.owner.text("NO_ACT"), lot.text("NO_PROP")});
            copyLotList(text, c.lotList);
            PlanRow property = propertyRow(c);
            // Read after propertyRow, into the context that the stand rows read. When no record is
            // found, the text row's memo columns are not rewritten and keep what an earlier lot
            // set.
            c.propertyTexts = first(db, QStringLiteral("SELECT * FROM Mem_prop WHERE NO_ACT = ? AND NO_PROP = ? "
                                                       "ORDER BY ID"),
                                    {lot.text("NO_ACT"), lot.text("NO_PROP")});
            if (c.propertyTexts.found) {
                copy(text, QStringLiteral("Rem_obj"), c.propertyTexts, "MEMO_OBJ");
                copy(text, QStringLiteral("Rem_sign"), c.propertyTexts, "MEMO_GEN");
                copy(text, QStringLiteral("Trav_prop"), c.propertyTexts, "MEMO_TRAV");
                objectiveColumns(property, c.propertyTexts);
                copy(property, QStringLiteral("Rem_obj"), c.propertyTexts, "MEMO_OBJ");
                copy(property, QStringLiteral("REM_SIGN"), c.propertyTexts, "MEMO_GEN", true);
            }
            rows.prop.append(property);
            // The lot's stand records, in NO_PEUP order. Their texts, inventory and works lines
            // come from LotStands, in three statements for the whole lot.
            const auto stands = select(db, QStringLiteral("SELECT * FROM Inf_peup WHERE ID_PROP = ? ORDER BY NO_PEUP"),
                                       {lot.text("ID_PROP")});
            const LotStands lotStands = LotStands::read(db, lot.text("ID_PROP"));
            for (const Rec& stand : stands) addStandRows(d->lookups, c, lotStands, stand, rows);
        }
        // The text row is appended once per selection row, after all of its lots.
        rows.text.append(text);
    }
    return rows;
}
