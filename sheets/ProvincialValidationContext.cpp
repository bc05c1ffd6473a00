/*
 * Translates the schema catalogue's kind of a main-database column into a FieldKind.
 */
#include "sheets/ProvincialValidationContext.h"

#include "shell/SchemaDefinition.h"

FieldKind mainDatabaseColumnKind(const QString& table, const QString& column)
{
    bool found = false;
    const SchemaDefinition::Kind kind = SchemaDefinition::columnKind(table, column, &found);
    if (!found) return FieldKind::Unknown;
    switch (kind) {
    case SchemaDefinition::Kind::Text: return FieldKind::WideText;
    case SchemaDefinition::Kind::SmallInt: return FieldKind::SmallInteger;
    case SchemaDefinition::Kind::Integer: return FieldKind::Integer;
    case SchemaDefinition::Kind::Real: return FieldKind::Real;
    case SchemaDefinition::Kind::Date: return FieldKind::Date;
    case SchemaDefinition::Kind::Boolean: return FieldKind::Boolean;
    case SchemaDefinition::Kind::Memo: return FieldKind::Memo;
    }
    // Reached for a catalogue kind that none of the cases handle.
    return FieldKind::Unknown;
}
