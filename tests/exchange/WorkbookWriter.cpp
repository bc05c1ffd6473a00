/*
 * Serialises every sheet of every book into one JSON file, then runs python3 with an inline
 * openpyxl script that rebuilds each workbook from it. write is writeAll with a single book. Dates
 * travel as {"date": ISO} objects and all other non-text values as doubles; the script turns these
 * back into date cells and, where the value is whole, into integers.
 */
#include "WorkbookWriter.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "StandInServers.h"

namespace WorkbookWriter {

static QJsonValue cell(const QVariant& v)
{
    // Both invalid and null variants become JSON null, which the script appends as None, giving an
    // empty cell.
    if (v.isNull() || !v.isValid()) return QJsonValue::Null;
    if (v.type() == QVariant::Date) return QJsonObject{{"date", v.toDate().toString(Qt::ISODate)}};
    if (v.type() == QVariant::String) return v.toString();
    return v.toDouble();
}

bool write(const QString& path, const QList<SheetRows>& sheets, QString* output)
{
    return writeAll({{path, sheets}}, output);
}

bool writeAll(const QList<Book>& books, QString* output)
{
    // With no books nothing is written and python3 is not run.
    if (books.isEmpty()) return true;
    QJsonArray all;
    for (const Book& book : books) {
        QJsonArray sheets;
        for (const SheetRows& s : book.sheets) {
            QJsonArray rows;
            rows.append(QJsonArray::fromStringList(s.header));
            for (const QVariantList& r : s.rows) {
                QJsonArray row;
                for (const QVariant& v : r) row.append(cell(v));
                rows.append(row);
            }
            sheets.append(QJsonObject{{"name", s.name}, {"rows", rows}});
        }
        all.append(QJsonObject{{"path", book.path}, {"sheets", sheets}});
    }
    // One JSON file serves all books, named after the first book's path, e.g. "a.xlsx" gives
    // "a.xlsx.json".
    const QString json = books.first().path + ".json";
    QFile f(json);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QJsonDocument(all).toJson());
    f.close();
    const QString script = QStringLiteral(R"(
import sys, json, datetime, openpyxl
for book in json.load(open(sys.argv[1])):
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for s in book['sheets']:
        ws = wb.create_sheet(s['name'])
        for row in s['rows']:
            out = []
            for v in row:
                if isinstance(v, dict):
                    v = datetime.date.fromisoformat(v['date'])
                elif isinstance(v, float) and v.is_integer():
                    v = int(v)
                out.append(v)
            ws.append(out)
    wb.save(book['path'])
)");
    // The result is StandIn::run's, and output receives the writer's text, which explains a
    // missing python3 or openpyxl.
    return StandIn::run("/usr/bin/python3", {"-c", script, json}, output);
}

} // namespace WorkbookWriter
