/*
 * Checks field-form workbook values against the main database's column definitions and turns the
 * dataset errors of an import step into failures labelled with their sheet. definedColumn looks
 * each table and column up once per thread. The name-based checkValue goes through that cache to
 * the overload that takes a column. guard wraps a step so that a DatasetError becomes a Failure,
 * whose message() formats it through FieldWorkbook::sheetError. ControlsOff switches dataset
 * controls off for its lifetime.
 */
#include "exchange/FieldImportSupport.h"

#include <QHash>

#include "exchange/FieldWorkbook.h"
#include "platform/Dataset.h"
#include "platform/DatasetValue.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "shell/SchemaDefinition.h"

namespace FieldImportSupport {

QString Failure::message() const { return FieldWorkbook::sheetError(sheet, text); }

void guard(const QString& sheet, const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const DatasetError& e) {
        // Only DatasetError is relabelled; any other exception passes through unchanged.
        throw Failure{sheet, e.text};
    }
}

void requireColumn(const FieldWorkbook::Sheet& sheet, const QString& column)
{
    // A sheet without data rows has nothing to import, whatever its columns.
    if (!sheet.has(column) && !sheet.rows.isEmpty())
        throw DatasetError(QStringLiteral("La colonne %1 est absente de la feuille %2.").arg(column, sheet.name));
}

// The column of the main database's definition, found once per name: an inventory row has over
// two hundred columns, and an import checks every value of every row.
const SchemaDefinition::Column* definedColumn(const QString& table, const QString& column)
{
    // The cache belongs to each thread, so it needs no lock. A miss is stored as nullptr and is
    // not looked up again. Keys are upper-cased, so ("inf_pres", "haut") and ("Inf_pres", "HAUT")
    // share the key "INF_PRES.HAUT".
    thread_local QHash<QString, const SchemaDefinition::Column*> known;
    const QString key = table.toUpper() + QLatin1Char('.') + column.toUpper();
    const auto it = known.constFind(key);
    if (it != known.constEnd()) return *it;
    const SchemaDefinition::Table* t = SchemaDefinition::table(table);
    const SchemaDefinition::Column* c = t ? t->column(column) : nullptr;
    known.insert(key, c);
    return c;
}

void checkValue(const QString& table, const QString& column, const QVariant& value)
{
    checkValue(definedColumn(table, column), value);
}

void checkValue(const SchemaDefinition::Column* c, const QVariant& value)
{
    // An unknown column or a null value passes every check.
    if (!c || value.isNull()) return;
    using Kind = SchemaDefinition::Kind;
    const QString text = value.toString().trimmed();
    switch (c->kind) {
    case Kind::SmallInt:
    case Kind::Integer:
    case Kind::Real: {
        bool ok = false;
        DatasetValue::number(value, &ok);
        // Blank text passes a numeric column; only non-blank text that is not a number is refused.
        if (!ok && !text.isEmpty()) throw DatasetError(QStringLiteral("un nombre est attendu."));
        break;
    }
    case Kind::Date:
        // Values the workbook already gives as dates are accepted; only text is parsed.
        if (value.type() != QVariant::Date && value.type() != QVariant::DateTime && !text.isEmpty() &&
            !Formats::toDate(text).isValid())
            throw DatasetError(QStringLiteral("une date est attendue (aaaa-mm-jj)."));
        break;
    case Kind::Text:
        // The length counted is the untrimmed text's. A width of zero or less sets no limit.
        if (c->width > 0 && value.toString().size() > c->width)
            throw DatasetError(QStringLiteral("le texte dépasse les %1 caractères du champ.").arg(c->width));
        break;
    // Other kinds, such as Boolean, are not checked.
    default:
        break;
    }
}

void tellLeftOut(const FieldWorkbook::Workbook& workbook)
{
    if (!workbook.leftOutNotices().isEmpty()) Messages::show(workbook.leftOutNotices().join(QLatin1Char('\n')));
}

ControlsOff::ControlsOff(const QVector<Dataset*>& datasets)
{
    for (Dataset* ds : datasets)
        if (ds && !ds->controlsDisabled()) {
            ds->disableControls();
            // Only the datasets switched off here are recorded, so the destructor leaves the ones
            // that were already off as they were.
            disabled_ << ds;
        }
}

ControlsOff::~ControlsOff()
{
    for (Dataset* ds : disabled_) ds->enableControls();
}

} // namespace FieldImportSupport
