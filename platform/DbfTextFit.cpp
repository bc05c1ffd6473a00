/*
 * Inspects and restores the text fields of a dBASE table at the byte level, through DbfReader's
 * raw record walk rather than decoded rows. fittingCodePage judges whether the 8-bit texts read as
 * UTF-8 or Windows-1252. unfitTexts lists stored texts that do not survive a round trip through a
 * given codec, with their full stored bytes. putBack writes such saved bytes back into their cells
 * in place, and widenedFields compares the field widths of two tables. Each function opens its own
 * reader; putBack closes its reader before opening the file for writing.
 */
#include "platform/DbfTextFit.h"

#include <QFile>
#include <QHash>
#include <QTextCodec>

#include "platform/DbfReader.h"

namespace DbfTextFit {

namespace {

// The text of a stored field as the file readers take it.
QByteArray textOf(const char* bytes, int width)
{
    // The text ends at the first NUL and is then trimmed of blanks at both ends, so "  ab"
    // followed by a NUL gives "ab". fromRawData does not copy, so the result is valid only while
    // the record buffer lives.
    int length = width;
    if (const void* nul = memchr(bytes, 0, size_t(length))) length = int(static_cast<const char*>(nul) - bytes);
    int start = 0;
    while (start < length && bytes[start] == ' ') ++start;
    while (length > start && bytes[length - 1] == ' ') --length;
    return QByteArray::fromRawData(bytes + start, length - start);
}

// Any byte of 0x80 or above makes the text non-ASCII.
bool plainAscii(const QByteArray& text)
{
    for (const char c : text)
        if (quint8(c) >= 0x80) return false;
    return true;
}

// Only 'C' fields are examined.
QVector<int> textFields(const DbfReader& table)
{
    QVector<int> fields;
    for (int i = 0; i < table.fields().size(); ++i)
        if (table.fields().at(i).type == 'C') fields << i;
    return fields;
}

} // namespace

// Empty when the table cannot be opened or every text is plain ASCII. Otherwise it gives "UTF-8"
// when each non-ASCII text decodes as UTF-8, or else "windows-1252", and scanning stops at the
// first text that fails.
QByteArray fittingCodePage(const QString& dbf)
{
    DbfReader table;
    if (!table.open(dbf)) return {};
    const QVector<int> fields = textFields(table);
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    bool eightBit = false, utf8Fits = true;
    table.forEachStoredRecord([&](int, const char* record) {
        for (int field : fields) {
            const int width = table.fields().at(field).width;
            const char* stored = record + table.fieldOffset(field);
            const QByteArray text = textOf(stored, width);
            if (plainAscii(text)) continue;
            eightBit = true;
            // A fresh state for each text counts invalid and unfinished sequences for that text
            // alone.
            QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
            utf8->toUnicode(text.constData(), text.size(), &state);
            // A sequence left open at the end is a character cut by the field's width only when the
            // text runs to the field's end.
            const bool cutByWidth = text.constData() + text.size() == stored + width;
            // A 10-wide field holding nine ASCII bytes and the first byte of a two-byte character
            // reaches the field's end, so the open sequence is accepted.
            if (state.invalidChars > 0 || (state.remainingChars > 0 && !cutByWidth)) {
                utf8Fits = false;
                return false;
            }
        }
        return true;
    });
    if (!eightBit) return {};
    return utf8Fits ? QByteArray("UTF-8") : QByteArray("windows-1252");
}

// A text is unfit when decoding it with codec and encoding it back does not give the same bytes.
// The full stored width, blanks and NULs included, is saved so putBack can restore it exactly.
bool unfitTexts(const QString& dbf, QTextCodec* codec, QVector<Unfit>* unfit, QString* error)
{
    DbfReader table;
    if (!codec || !table.open(dbf)) {
        if (error) *error = codec ? table.error() : QStringLiteral("Le code page de la table %1 est inconnu.").arg(dbf);
        return false;
    }
    const QVector<int> fields = textFields(table);
    const bool read = table.forEachStoredRecord([&](int record, const char* bytes) {
        for (int field : fields) {
            const int width = table.fields().at(field).width;
            const char* stored = bytes + table.fieldOffset(field);
            const QByteArray text = textOf(stored, width);
            if (plainAscii(text) || codec->fromUnicode(codec->toUnicode(text)) == text) continue;
            unfit->append({record, table.fields().at(field).name, QByteArray(stored, width)});
        }
        return true;
    });
    // The result of the record walk is returned; error is set only when the walk failed.
    if (!read && error) *error = table.error();
    return read;
}

bool putBack(const QString& dbf, const QVector<Cell>& cells, QString* error)
{
    if (cells.isEmpty()) return true;
    // Widths are kept so that a saved cell is written back only into a field of the same width.
    QHash<QString, QPair<int, int>> places; // offset and width, by field name in upper case
    int headerLength = 0, recordLength = 0;
    {
        DbfReader table;
        if (!table.open(dbf)) {
            if (error) *error = table.error();
            return false;
        }
        for (int i = 0; i < table.fields().size(); ++i)
            places.insert(table.fields().at(i).name.toUpper(), {table.fieldOffset(i), table.fields().at(i).width});
        headerLength = table.headerLength();
        recordLength = table.recordLength();
    }
    QFile file(dbf);
    if (!file.open(QIODevice::ReadWrite)) {
        if (error) *error = QStringLiteral("La table %1 ne peut pas être écrite : %2").arg(dbf, file.errorString());
        return false;
    }
    for (const Cell& cell : cells) {
        const auto place = places.constFind(cell.field.toUpper());
        // The first cell whose field is gone or has changed width stops the whole call, and the
        // cells written before it stay written.
        if (place == places.cend() || place->second != cell.stored.size()) {
            if (error)
                *error = QStringLiteral("Le champ %1 de la table %2 n'a plus sa largeur de %3 caractères : ses textes "
                                        "ne peuvent pas y être remis tels qu'ils étaient.")
                             .arg(cell.field, dbf)
                             .arg(cell.stored.size());
            return false;
        }
        // A cell lies at headerLength + row × recordLength + offset: header 97, records 50, row 3
        // and offset 11 give byte 258. Rows count deleted records, as the stored record walk does.
        if (!file.seek(qint64(headerLength) + qint64(cell.row) * recordLength + place->first)
            || file.write(cell.stored) != cell.stored.size()) {
            if (error) *error = QStringLiteral("La table %1 ne peut pas être écrite : %2").arg(dbf, file.errorString());
            return false;
        }
    }
    if (!file.flush()) {
        if (error) *error = QStringLiteral("La table %1 ne peut pas être écrite : %2").arg(dbf, file.errorString());
        return false;
    }
    return true;
}

bool widenedFields(const QString& before, const QString& after, QStringList* widened, QString* error)
{
    DbfReader old, now;
    // The error comes from whichever reader failed; if old fails, now is never opened.
    if (!old.open(before) || !now.open(after)) {
        if (error) *error = old.isOpen() ? now.error() : old.error();
        return false;
    }
    // Fields are matched by name without regard to case. Only fields present in both tables and
    // wider in the new one are listed, and they are appended to what widened already holds.
    for (const DbfField& field : now.fields()) {
        const int was = old.fieldIndex(field.name);
        if (was >= 0 && field.width > old.fields().at(was).width)
            *widened << QStringLiteral("champ %1 de %2 à %3 caractères").arg(field.name).arg(old.fields().at(was).width).arg(field.width);
    }
    return true;
}

} // namespace DbfTextFit
