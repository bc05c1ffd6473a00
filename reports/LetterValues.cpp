/*
 * Supplies letter templates with values that are the same for every row. FixedValues keeps values
 * under their upper-cased names and gives the same answer for any row. LetterValues::read fills
 * one from the first row of the constant table and the letter's date, and LetterValues::names
 * lists those same names without a database. ChainedValues asks several sources in turn, so a job
 * can place its own values ahead of the letter's.
 */
#include "reports/LetterValues.h"

#include "platform/Formats.h"

namespace {
const char* const ConstantColumns[] = {"NOM_CIE", "ADRESSE", "CODE_POSTE", "TELEPHONE", "NOM_TRANS", "NOM_RECL"};
const QString Prefix = QStringLiteral("Constante.");
const QString LetterDate = QStringLiteral("DATE_LETTRE");
} // namespace

FixedValues::FixedValues(QHash<QString, QVariant> values)
{
    // QHash iterates in no set order, so names() after this constructor need not follow the order
    // the caller had in mind.
    for (auto it = values.cbegin(); it != values.cend(); ++it) set(it.key(), it.value());
}

void FixedValues::set(const QString& name, const QVariant& value)
{
    // Only the first spelling of a name is listed: setting "nom_cie" after "NOM_CIE" replaces the
    // value but adds no second name.
    if (!values_.contains(name.toUpper())) names_ << name;
    values_.insert(name.toUpper(), value);
}

QVariant FixedValues::value(int, const QString& name, bool* found) const
{
    const auto it = values_.constFind(name.toUpper());
    *found = it != values_.cend();
    return *found ? it.value() : QVariant();
}

QStringList FixedValues::names() const { return names_; }

namespace LetterValues {

std::shared_ptr<FixedValues> read(const QSqlDatabase& db, const QDate& date)
{
    auto values = std::make_shared<FixedValues>();
    const auto constants = ReportTable::select(db, QStringLiteral("SELECT * FROM constant ORDER BY ID"));
    for (const char* column : ConstantColumns)
        values->set(Prefix + QLatin1String(column), constants->value(0, QLatin1String(column)).toString());
    values->set(LetterDate, Formats::longDate(date));
    return values;
}

QStringList names()
{
    QStringList list;
    // Built from the same array and prefix as read, so the two lists match name for name and in
    // the same order.
    for (const char* column : ConstantColumns) list << Prefix + QLatin1String(column);
    list << LetterDate;
    return list;
}

} // namespace LetterValues

ChainedValues::ChainedValues(QVector<std::shared_ptr<const ReportExtraValues>> sources) : sources_(std::move(sources)) {}

QVariant ChainedValues::value(int row, const QString& name, bool* found) const
{
    for (const auto& source : sources_) {
        if (!source) continue;
        const QVariant v = source->value(row, name, found);
        if (*found) return v;
    }
    *found = false;
    return {};
}

QStringList ChainedValues::names() const
{
    QStringList list;
    // Names are appended source by source, so a name known to two sources appears twice.
    for (const auto& source : sources_)
        if (source) list += source->names();
    return list;
}
