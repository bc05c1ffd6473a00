/*
 * Lists the formula cells without a stored result by reading the xlsx archive with libzip and its
 * XML parts with QXmlStreamReader. stream feeds one zip entry in chunks to a callback that can
 * stop the read early. sheetPart uses it twice, first on workbook.xml and then on its
 * relationships, to turn a sheet name into a part path. withoutValue then streams that part,
 * carrying the current cell's state from one callback to the next. A missing part or an unresolved
 * sheet gives an empty list.
 */
#include "exchange/WorkbookFormulas.h"

#include <QFile>
#include <QXmlStreamReader>
#include <functional>
#include <memory>
#include <zip.h>

namespace WorkbookFormulas {

namespace {

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// Feeds the entry to the reader in pieces, calling step until it answers false.
void stream(zip_t* archive, const QString& entry, const std::function<bool(QXmlStreamReader&)>& step)
{
    zip_file_t* file = zip_fopen(archive, entry.toUtf8().constData(), 0);
    // A missing entry returns without calling step, so the caller's result stays empty.
    if (!file) return;
    QXmlStreamReader xml;
    char buffer[65536];
    bool more = true;
    while (more) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        // 0 marks the end of the entry and a negative count a read error; either ends the read
        // quietly.
        if (n <= 0) break;
        xml.addData(QByteArray(buffer, int(n)));
        while (!xml.atEnd()) {
            xml.readNext();
            // When a chunk ends in the middle of an element, the reader reports a premature end.
            // Breaking out of the inner loop lets the next chunk be added, and parsing resumes
            // from there.
            if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) break; // more data to come
            if (xml.hasError() || !step(xml)) {
                more = false;
                break;
            }
        }
    }
    zip_fclose(file);
}

// The sheet's part: its relation id in the workbook, then the relation's target.
QString sheetPart(zip_t* archive, const QString& sheet)
{
    QString id;
    stream(archive, QStringLiteral("xl/workbook.xml"), [&](QXmlStreamReader& xml) {
        // The sheet name is matched without regard to case. The first match wins, because the
        // callback then answers false.
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet")
            && xml.attributes().value(QLatin1String("name")).compare(sheet, Qt::CaseInsensitive) == 0) {
            for (const QXmlStreamAttribute& a : xml.attributes())
                if (a.name() == QLatin1String("id")) id = a.value().toString();
            return false;
        }
        return true;
    });
    if (id.isEmpty()) return {};
    QString target;
    stream(archive, QStringLiteral("xl/_rels/workbook.xml.rels"), [&](QXmlStreamReader& xml) {
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")
            && xml.attributes().value(QLatin1String("Id")) == id) {
            target = xml.attributes().value(QLatin1String("Target")).toString();
            return false;
        }
        return true;
    });
    if (target.isEmpty()) return {};
    // An absolute target "/xl/worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"; a relative
    // "worksheets/sheet1.xml" is taken from "xl/" and gives the same.
    return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
}

// "AE12" → column 31, row 12.
bool place(const QString& ref, int* column, int* row)
{
    int i = 0, c = 0;
    while (i < ref.size() && ref.at(i).isLetter()) c = c * 26 + (ref.at(i++).toUpper().unicode() - 'A' + 1);
    bool ok = false;
    *row = ref.mid(i).toInt(&ok);
    *column = c;
    // A reference with no letters, or with a row that is not a number, fails, and the cell is then
    // skipped.
    return ok && c > 0;
}

} // namespace

QStringList withoutValue(const QString& xlsxPath, const QString& sheet, int columns, int lastRow)
{
    int code = 0;
    Archive archive(zip_open(QFile::encodeName(xlsxPath).constData(), ZIP_RDONLY, &code), zip_discard);
    if (!archive) return {};
    const QString part = sheetPart(archive.get(), sheet);
    if (part.isEmpty()) return {};
    QStringList found;
    QString ref, type;
    // The flags are reset at each <c> and judged at its </c>, so they always describe the current
    // cell.
    bool formula = false, value = false, inValue = false;
    stream(archive.get(), part, [&](QXmlStreamReader& xml) {
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("row")) {
                // Past the range: nothing further is read.
                if (xml.attributes().value(QLatin1String("r")).toInt() > lastRow) return false;
            } else if (xml.name() == QLatin1String("c")) {
                ref = xml.attributes().value(QLatin1String("r")).toString();
                type = xml.attributes().value(QLatin1String("t")).toString();
                formula = value = false;
            } else if (xml.name() == QLatin1String("f")) {
                formula = true;
            } else if (xml.name() == QLatin1String("v")) {
                inValue = true;
                // An empty stored text is a result; an empty number is none.
                value = value || type == QLatin1String("str");
            }
        } else if (xml.isCharacters() && inValue) {
            // "<v>12</v>" marks a result. An empty "<v></v>" marks none unless the cell type is
            // "str".
            value = value || !xml.text().isEmpty();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("v")) {
            inValue = false;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c") && formula && !value) {
            int column = 0, row = 0;
            // Columns are compared by number: with columns 5, E is kept and F is not.
            if (place(ref, &column, &row) && column <= columns && row <= lastRow) found << ref;
        }
        return true;
    });
    return found;
}

} // namespace WorkbookFormulas
