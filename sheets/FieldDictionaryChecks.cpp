/*
 * Tests each field listed in the provincial dictionary Dict_champ_v against the current rows of a
 * prescription or an execution report. run reads the whole dictionary in rowid order and maps each
 * entry's Table_res to the record row, the memo row or, for prescriptions only, the species row.
 * For each works-line activity it then asks Preforet or Rapforet whether that field is required.
 * The provincial kind comes from the exchange file through fromDbf and the program's kind from the
 * context's columnKind. That pair selects the entries of a rule table that run, while memo fields
 * get their own empty-text tests.
 */
#include "sheets/FieldDictionaryChecks.h"

#include <QRegularExpression>

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <vector>

#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "platform/Rounding.h"
#include "platform/TextTests.h"
#include "sheets/ProvincialReferences.h"
#include "sheets/ValidationRows.h"

namespace {

using K = FieldKind;
// Unknown doubles as the wildcard, so a rule whose value kind is Any still matches when columnKind
// is missing and run falls back to Unknown.
constexpr FieldKind Any = FieldKind::Unknown; // in a rule: matches every kind

// Null fails on a database null and EmptyText on a value whose text is empty. Digits and
// DigitsOrPeriod both go through digitTest, which differs only in whether a period is allowed.
enum class Test { Null, EmptyText, Digits, DigitsOrPeriod };
// A rule fires when provincial equals the exchange file's kind and value equals the program
// column's kind or is Any.
struct Rule {
    FieldKind provincial;
    FieldKind value;
    Test test;
};

// Each table lists, in order, the tests that apply to a pair (provincial kind, program kind).
const std::vector<Rule> prescriptionRecordRules = {
    {K::SmallInteger, K::SmallInteger, Test::Null}, {K::SmallInteger, K::WideText, Test::Null},
    {K::SmallInteger, K::Real, Test::Null},         {K::Real, K::Real, Test::Null},
    {K::Real, K::WideText, Test::Null},             {K::Integer, K::Real, Test::Null},
    {K::Integer, K::Integer, Test::Null},           {K::Integer, K::WideText, Test::Null},
    {K::Text, Any, Test::EmptyText},                {K::Integer, K::WideText, Test::Digits},
    {K::SmallInteger, K::WideText, Test::Digits},   {K::Real, K::Text, Test::DigitsOrPeriod},
};

// Several rules can match one pair, and each one runs: Integer against WideText runs Null, then
// Digits, and each failure adds its own error. Text against WideText or Date is tested for null as
// well as for empty text.
const std::vector<Rule> reportRecordRules = {
    {K::SmallInteger, K::SmallInteger, Test::Null}, {K::SmallInteger, K::Integer, Test::Null},
    {K::SmallInteger, K::Real, Test::Null},         {K::SmallInteger, K::WideText, Test::Null},
    {K::Real, K::Real, Test::Null},                 {K::Real, K::Integer, Test::Null},
    {K::Real, K::SmallInteger, Test::Null},         {K::Real, K::WideText, Test::Null},
    {K::Integer, K::SmallInteger, Test::Null},      {K::Integer, K::Integer, Test::Null},
    {K::Integer, K::Real, Test::Null},              {K::Integer, K::WideText, Test::Null},
    {K::Text, K::WideText, Test::Null},             {K::Text, K::Date, Test::Null},
    {K::Text, Any, Test::EmptyText},                {K::Integer, K::WideText, Test::Digits},
    {K::SmallInteger, K::WideText, Test::Digits},   {K::Real, K::WideText, Test::DigitsOrPeriod},
};

// Species rows get no digit tests, only empty text and nulls, and run later skips the yes/no and
// percentage tests for them.
const std::vector<Rule> speciesRules = {
    {K::Text, Any, Test::EmptyText},              {K::Integer, K::Integer, Test::Null},
    {K::Integer, K::SmallInteger, Test::Null},    {K::Integer, K::Real, Test::Null},
    {K::SmallInteger, K::SmallInteger, Test::Null}, {K::SmallInteger, K::Integer, Test::Null},
    {K::SmallInteger, K::Real, Test::Null},       {K::Real, K::Real, Test::Null},
    {K::Real, K::Integer, Test::Null},            {K::Real, K::SmallInteger, Test::Null},
};

// No table has Unknown as its provincial kind, so a DBF kind missing from this switch leaves the
// field tested by no rule at all.
FieldKind fromDbf(DbfField::Kind kind)
{
    switch (kind) {
    case DbfField::Kind::Text: return K::Text;
    case DbfField::Kind::SmallInteger: return K::SmallInteger;
    case DbfField::Kind::Integer: return K::Integer;
    case DbfField::Kind::Real: return K::Real;
    case DbfField::Kind::Date: return K::Date;
    case DbfField::Kind::Boolean: return K::Boolean;
    case DbfField::Kind::Memo: return K::Memo;
    }
    return K::Unknown;
}

// Reads the Oui_non and Pct_on flags after trimming and upper-casing: 1, -1, T, TRUE, O and Y
// count as set. Anything else, null included, does not.
bool truthy(const QVariant& v)
{
    const QString t = v.toString().trimmed().toUpper();
    return t == "1" || t == "-1" || t == "T" || t == "TRUE" || t == "O" || t == "Y";
}

bool matches(const Rule& rule, FieldKind provincial, FieldKind value)
{
    return rule.provincial == provincial && (rule.value == Any || rule.value == value);
}

// One message per character that is not a digit (nor, when allowed, a period).
void digitTest(const QString& value, bool periodAllowed, const QString& description, ValidationTexts& texts)
{
    // A figure with decimals where the province keeps whole numbers: said so, not as a stray
    // character.
    static const QRegularExpression decimals(QStringLiteral("^\\d*\\.\\d+$"));
    // The whole-number message replaces the character loop: "12.5" gives one error. "1.2.3" does
    // not match the pattern, so the loop reports each of its two periods.
    if (!periodAllowed && decimals.match(value.trimmed()).hasMatch()) {
        texts.error(description + QStringLiteral(" doit être un nombre entier, sans décimales (%1)").arg(value.trimmed()));
        return;
    }
    // Each offending character adds the same message, so "1a2b" yields two identical errors and an
    // empty value yields none.
    for (const QChar c : value.trimmed())
        if (!(c >= '0' && c <= '9') && !(periodAllowed && c == '.'))
            texts.error(description + QStringLiteral(" doit contenir une valeur numérique"));
}

// Empty text passes. Text that Formats::toNumber cannot read gets the numeric message and is not
// compared with 100.
void percentTest(const QVariant& value, FieldKind kind, const QString& description, ValidationTexts& texts)
{
    const QString over = description + QStringLiteral(" doit être inférieur à 100% ");
    const QString text = ValidationRows::text(value).trimmed();
    if (text.isEmpty()) return;
    bool ok = false;
    const double number = Formats::toNumber(text, &ok);
    if (!ok) { // not a number at all: said so rather than failing the whole validation
        texts.error(description + QStringLiteral(" doit contenir une valeur numérique"));
        return;
    }
    if (kind == K::WideText) {
        if (number > 100) texts.error(over);
        return;
    }
    // Taken as a whole number and, separately, as a real one: 150 is reported twice.
    if (Rounding::halfEven(number, 0) > 100) texts.error(over);
    // With 100.5 the half-to-even rounding gives 100, so only this unrounded comparison reports
    // it. With 100 neither test fires.
    if (number > 100) texts.error(over);
}

} // namespace

// Entries with an empty Champ_res, or whose Table_res names none of this variant's tables, are
// skipped without any message.
void FieldDictionaryChecks::run(const QStringList& lineActivities, const Rows& rows, ValidationTexts& texts)
{
    const bool prescription = variant_ == Variant::Prescription;
    struct Entry {
        QString champRes, tableRes, champSig;
        bool ouiNon, pctOn;
    };
    std::vector<Entry> dictionary;
    {
        QSqlQuery q(refs_.validation());
        q.setForwardOnly(true);
        // A failed dictionary query stops the whole validation with DatasetError instead of adding
        // a validation error.
        if (!q.exec(QStringLiteral("SELECT Champ_res, Table_res, Champ_sig, Oui_non, Pct_on FROM Dict_champ_v "
                                   "ORDER BY rowid")))
            throw DatasetError(QStringLiteral("Lecture du dictionnaire Dict_champ_v impossible : %1")
                                   .arg(q.lastError().text()));
        while (q.next())
            dictionary.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                                  q.value(2).toString().trimmed(), truthy(q.value(3)), truthy(q.value(4))});
    }
    const QString requiredTable = prescription ? QStringLiteral("Preforet") : QStringLiteral("Rapforet");
    // A file whose field kinds cannot be read is reported once per run. Every later entry and
    // activity that needs it is still skipped.
    QSet<QString> unreadableFiles;

    for (const Entry& entry : dictionary) {
        if (entry.champRes.isEmpty()) continue;
        enum class Section { Record, Memo, Species } section;
        QString table, file;
        const Dataset* ds = nullptr;
        // The comparison is case-sensitive, so Table_res must match these upper-case names
        // exactly. The mixed-case table names serve the messages and columnKind.
        if (entry.tableRes == (prescription ? "INF_PRES" : "INF_RAP")) {
            section = Section::Record;
            ds = rows.record;
            table = prescription ? QStringLiteral("Inf_pres") : QStringLiteral("Inf_rap");
        } else if (entry.tableRes == (prescription ? "PRES_MEM" : "RAP_MEM")) {
            section = Section::Memo;
            ds = rows.memo;
            table = prescription ? QStringLiteral("Pres_mem") : QStringLiteral("Rap_mem");
        } else if (prescription && entry.tableRes == "PRESC_INV") {
            section = Section::Species;
            ds = rows.species;
            table = QStringLiteral("Presc_inv");
        } else {
            continue;
        }
        // Record and memo fields of both variants are looked up in the forest exchange file; only
        // species fields use volstpre.dbf.
        file = section == Section::Species ? QStringLiteral("volstpre.dbf")
               : prescription             ? QStringLiteral("foretpre.dbf")
                                          : QStringLiteral("foretrap.dbf");

        for (const QString& activity : lineActivities) {
            const QSqlRecord required = refs_.find(requiredTable, {QStringLiteral("Code_pr"), QStringLiteral("Nom_champ")},
                                                   {activity, entry.champSig});
            // An activity that the requirement table does not list for this field leaves the field
            // untested for that works line.
            if (required.isEmpty()) continue;
            const QString description = required.value(QStringLiteral("Descriptio")).toString();

            // A dictionary that names a column the files or the tables lack cannot be checked:
            // reported as an error, and the other fields are still tested.
            QString error;
            const QHash<QString, DbfField::Kind>* kinds = refs_.exchangeKinds(file, &error);
            if (!kinds) {
                if (!unreadableFiles.contains(file)) texts.error(error);
                unreadableFiles.insert(file);
                continue;
            }
            // Champ_sig is upper-cased for both this presence test and the kind lookup below, so
            // both see the same key.
            if (!kinds->contains(entry.champSig.toUpper())) {
                texts.error(QStringLiteral("Le champ %1 est introuvable dans %2.").arg(entry.champSig, file));
                continue;
            }
            // A null dataset and a missing column give the same message, which names the program
            // table rather than the exchange file.
            if (!ds || !ds->hasField(entry.champRes)) {
                texts.error(QStringLiteral("Le champ %1 est introuvable dans %2.").arg(entry.champRes, table));
                continue;
            }
            const FieldKind provincial = fromDbf(kinds->value(entry.champSig.toUpper()));
            const QVariant value = ds->value(entry.champRes);
            const QString valueText = ValidationRows::text(value);
            // Without a columnKind callback the kind is Unknown, so only the Text rules with Any
            // as value kind (EmptyText) can still fire.
            const FieldKind kind = refs_.context().columnKind ? refs_.context().columnKind(table, entry.champRes)
                                                              : FieldKind::Unknown;
            const QString empty = description + QStringLiteral(" obligatoire est vide");

            // Memo fields bypass the rule tables. DESCRIP, MOD_INTERV and JUST_PPMV each get their
            // own message when the current row's text is empty.
            if (section == Section::Memo) {
                const QString name = entry.champRes.toUpper();
                for (const auto& [column, message] :
                     {std::pair<QString, QString>{"DESCRIP", "Description de intervention vide"},
                      {"MOD_INTERV", "Texte modalité intervention vide"},
                      {"JUST_PPMV", "Texte justification PPMV vide"}})
                    if (name == column && ValidationRows::currentText(*ds, column).isEmpty()) texts.error(message);
                // DESCRIP is left to its own message. For a prescription a null value is left to
                // the null test below, so this test reports only non-null empty text.
                if (name != "DESCRIP" && provincial == K::Text &&
                    (prescription ? !value.isNull() && valueText.isEmpty() : valueText.isEmpty()))
                    texts.error(empty);
                // For a prescription any null memo field is reported empty, whatever its
                // provincial kind and DESCRIP included.
                if (prescription && value.isNull()) texts.error(empty);
                continue;
            }

            const std::vector<Rule>& rules = section == Section::Species ? speciesRules
                                             : prescription             ? prescriptionRecordRules
                                                                        : reportRecordRules;
            // Every matching rule runs, in table order. A pair that no rule matches is not tested
            // here at all.
            for (const Rule& rule : rules) {
                if (!matches(rule, provincial, kind)) continue;
                switch (rule.test) {
                case Test::Null:
                    if (value.isNull()) texts.error(empty);
                    break;
                case Test::EmptyText:
                    if (valueText.isEmpty()) texts.error(empty);
                    break;
                case Test::Digits: digitTest(valueText, false, description, texts); break;
                case Test::DigitsOrPeriod: digitTest(valueText, true, description, texts); break;
                }
            }
            if (section == Section::Species) continue;
            // The yes/no and percentage flags come from the dictionary entry, so they apply again
            // for each activity that requires the field.
            if (entry.ouiNon && !TextTests::isPieceOf(valueText, QStringLiteral("OoNn")))
                texts.error(description + QStringLiteral(" doit être répondu par OUI ou NON"));
            if (entry.pctOn) percentTest(value, kind, description, texts);
        }
    }
}
