/*
 * Reads a dictionary's pick-list descriptions from Liste_choix_dict, and maps a chosen description
 * back to its code.
 */
#include "shell/PickLists.h"

#include "platform/Dataset.h"
#include "platform/NameOrder.h"

namespace PickLists {

QStringList descriptions(const QSqlDatabase& db, const QString& dictionary)
{
    Dataset items(db);
    items.setSql(QStringLiteral(
        "SELECT DESCRIPTION FROM Liste_choix_dict WHERE DICTIONNAIRE = :d ORDER BY DESCRIPTION " NAME_ORDER_COLLATE));
    items.setParam(QStringLiteral("d"), dictionary);
    items.open();
    QStringList out;
    for (items.first(); !items.eof(); items.next()) out << items.field(0).asString();
    NameOrder::sortItems(out);
    return out;
}

QString code(const QString& dictionary, const QString& description)
{
    const QString item = description.trimmed();
    // For TENURE, the code is the first three characters: "401 Forêt" gives "401".
    if (dictionary.compare(QLatin1String("TENURE"), Qt::CaseInsensitive) == 0) return item.left(3).trimmed();
    const int dash = item.indexOf(QLatin1String(" - "));
    // Otherwise, the code is the text before the first " - ". A description without " - ", or one
    // that starts with it, is its own code.
    return dash > 0 ? item.left(dash).trimmed() : item;
}

QStringList choices(const QSqlDatabase& db, const QString& dictionary)
{
    try {
        // A leading empty choice comes first; a database error gives an empty list.
        return QStringList{QString()} + descriptions(db, dictionary);
    } catch (const DatasetError&) {
        return {};
    }
}

} // namespace PickLists
