#pragma once
// Names (owners, municipalities, pick-list items, keywords) in the order French readers expect:
// accents after the plain letter and before the next one ("Bélanger" before "Bouchard",
// "Saint-Éloi-du-Lac" before "Saint-Onésime"), capitals beside lower case. Both engines order them
// alike through one collation name: PostgreSQL's own French (Canada) ICU collation, and on SQLite
// a collation of the same name that DbConnection installs on every connection, comparing with the
// same ICU rules as compare() below.
#include <QString>

class QStringList;

// The collation's name, and its clause for SQL written as one literal:
// "SELECT * FROM Inf_prod ORDER BY NOM_PROD " NAME_ORDER_COLLATE
#define NAME_ORDER_COLLATION "fr-CA-x-icu"
#define NAME_ORDER_COLLATE "COLLATE \"" NAME_ORDER_COLLATION "\""

namespace NameOrder {

// The collation's name, the same on both engines.
QString collation();

// An ORDER BY term: column followed by the collation ("NOM_PROD COLLATE \"fr-CA-x-icu\"").
QString by(const QString& column);

// The same order for lists the program sorts itself: negative, zero or positive.
int compare(const QString& a, const QString& b);
inline bool less(const QString& a, const QString& b) { return compare(a, b) < 0; }

// Pick-list items: those starting with a number by that number's value ("10", "30", "120"), the
// rest as names.
int compareItems(const QString& a, const QString& b);
void sortItems(QStringList& items);

// SQLite's collation callback (UTF-8 texts); DbConnection installs it.
int compareUtf8(void*, int sizeA, const void* a, int sizeB, const void* b);

} // namespace NameOrder
