#pragma once
// Boxes whose column takes only the items of a list (a dictionary's codes, a table's keys): what is
// typed is taken when it names an item, by its text or its code in any letters, and the item's code
// is kept; any other text is refused in French when the user leaves the box, which then shows the
// value it had. Grid cells do the same through PickListDelegate::listedValue.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "platform/FieldLink.h"

class Dataset;
class DbLookupCombo;
class QWidget;

namespace ListedValues {

// The reader of a box bound to a column of dictionary codes: an empty text clears the field, the
// field's own value passes as it is (an older row's value out of the list), an item named by its
// description or its code gives its code; a dictionary that cannot be read, or holds nothing,
// refuses nothing.
FieldLink::Reader dictionaryItems(const QSqlDatabase& db, const QString& dictionary);
// Gives that reader to the box's link (nothing for a box bound to no column); for a column of
// figures, a text the list leaves as typed (a list not filled in) is read by the column's rule.
void takeOnlyDictionaryItems(QWidget* box, const QSqlDatabase& db, const QString& dictionary);

// The key of the row of rows whose key field, or one of fields, holds typed, compared without
// regard to letter case or blanks around it; a null string when none does.
QString keyOf(const Dataset* rows, const QString& keyField, const QStringList& fields, const QString& typed);

// A list of a table's rows bound to no column (the stand's species): on leaving it, the typed text
// becomes the key of the row it names; any other text is refused in French and the box shows what
// it showed when it took the focus.
void takeOnlyLookupRows(DbLookupCombo* box, const QStringList& fields);

} // namespace ListedValues
