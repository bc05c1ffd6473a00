#pragma once
// The figures of the main database's columns: for each table, which columns hold a number, a
// whole number or a percent, and whether a negative figure means anything there. Declared once
// per column, so that every box and grid cell of a field reads what is typed the same way,
// whatever the column's own kind (counts and percents of the reports sit in text columns).
#include "shell/SchemaDefinition.h"

namespace SchemaFigures {

// Gives table's columns their figure, when it has any; a declared column the table lacks is a
// programming fault (std::invalid_argument naming it).
void declare(SchemaDefinition::Table& table);

} // namespace SchemaFigures
