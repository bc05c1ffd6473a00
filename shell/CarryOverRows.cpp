/*
 * Reads rows from a SQLite file through the raw sqlite3 handle and writes each value as text for
 * the server's COPY text form, following the column's kind from SchemaDefinition. SourceQuery
 * holds the prepared statement and steps it, and appendValue turns one column of the current row
 * into its COPY text. serverLine rewrites a line read back from the server so its real fields get
 * the same shortest double text. Checksum adds SHA-1 digests into two sums, so its result does not
 * depend on the order of the add calls. Values the byte-level fast paths cannot take fall back to
 * QString parsing, which throws BadValue when it refuses them.
 */
#include "shell/CarryOverRows.h"

#include <QDate>
#include <QSqlDriver>
#include <QVariant>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <openssl/sha.h>
#include <sqlite3.h>

#include "platform/Dataset.h"
#include "platform/ServerCopyIn.h"

namespace CarryOverRows {

using SchemaDefinition::Kind;

namespace {

// A pointer and length into SQLite's memory, valid only until the statement steps again or the
// column is read in another form.
struct Bytes {
    const char* data;
    size_t size;
};

Bytes textOf(sqlite3_stmt* s, int i)
{
    const char* data = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    // The text is fetched before its byte count, as SQLite needs for the size to match the text
    // form; a null pointer becomes "" with size 0.
    return {data ? data : "", size_t(sqlite3_column_bytes(s, i))};
}

// ASCII space plus tab, newline, vertical tab, form feed and carriage return, with no locale
// involved.
bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

Bytes trimmed(Bytes b)
{
    while (b.size && asciiSpace(b.data[0])) ++b.data, --b.size;
    while (b.size && asciiSpace(b.data[b.size - 1])) --b.size;
    return b;
}

bool digits(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

void appendInteger(std::string& out, qlonglong n)
{
    char buffer[24];
    // 24 bytes hold any 64-bit integer, whose longest form takes 20 characters.
    out.append(buffer, size_t(std::to_chars(buffer, buffer + sizeof buffer, n).ptr - buffer));
}

// The shortest text that reads back as the same double; the server's names for the values that
// are no numbers.
void appendDouble(std::string& out, double d)
{
    if (std::isnan(d)) out += "NaN";
    else if (std::isinf(d)) out += d > 0 ? "Infinity" : "-Infinity";
    else {
        char buffer[32];
        // to_chars with no format gives the shortest text that parses back to the same double,
        // e.g. 0.1 as "0.1".
        out.append(buffer, size_t(std::to_chars(buffer, buffer + sizeof buffer, d).ptr - buffer));
    }
}

// The values below take the common forms of the file (numbers stored as numbers, dates as
// "yyyy-MM-dd") without any Qt type; anything else is read as before, through QString, so that
// odd values are taken or refused exactly as the program's own reading does.
qlonglong integerFromText(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    // E.g. " 12.0 " and "3e2" give 12 and 300; "12.5" is refused, and so is anything beyond
    // ±9.2e18, which keeps the cast within qlonglong.
    if (!ok || !(d >= -9.2e18 && d <= 9.2e18) || d != qlonglong(d)) throw BadValue{QStringLiteral("« %1 » n'est pas un nombre entier").arg(text)};
    return qlonglong(d);
}

double realFromText(const QString& text)
{
    bool ok = false;
    // A comma decimal separator is accepted: "3,5" gives 3.5.
    const double d = QString(text.trimmed()).replace(',', '.').toDouble(&ok);
    if (!ok) throw BadValue{QStringLiteral("« %1 » n'est pas un nombre").arg(text)};
    return d;
}

// Dates are kept as "yyyy-MM-dd"; a time after them (older files) is dropped, as the server's
// DATE column holds none.
QDate dateFromText(const QString& text)
{
    const QString t = text.trimmed();
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    // Ten date characters followed by a space or 'T' and a time are accepted and the time dropped;
    // any other character after the tenth is refused.
    if (!d.isValid() || (t.size() > 10 && !t.at(10).isSpace() && t.at(10) != 'T'))
        throw BadValue{QStringLiteral("« %1 » n'est pas une date (aaaa-mm-jj)").arg(t)};
    return d;
}

} // namespace

SourceQuery::SourceQuery(const QSqlDatabase& source, const QString& sql)
{
    const QVariant handle = source.driver() ? source.driver()->handle() : QVariant();
    // Only a driver handle whose type name is "sqlite3*" is accepted; any other database throws
    // DatasetError.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatasetError(QStringLiteral("Copie : la base de données %1 n'est pas un fichier SQLite.").arg(source.databaseName()));
    // The connection pointer is borrowed; SourceQuery finalizes only its own statement, in the
    // destructor.
    db_ = *static_cast<sqlite3* const*>(handle.constData());
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, utf8.constData(), utf8.size(), &statement_, nullptr) != SQLITE_OK) fail();
}

SourceQuery::~SourceQuery() { sqlite3_finalize(statement_); }

bool SourceQuery::next()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    // Any step result other than a row or done throws with SQLite's message; false means the rows
    // are exhausted.
    if (rc != SQLITE_DONE) fail();
    return false;
}

void SourceQuery::fail()
{
    throw DatasetError(QStringLiteral("Erreur de la base de données : %1").arg(QString::fromUtf8(sqlite3_errmsg(db_))));
}

void appendValue(std::string& out, sqlite3_stmt* s, int i, const Column& c)
{
    const int type = sqlite3_column_type(s, i);
    if (type == SQLITE_NULL) {
        // \N is the null marker of the COPY text form; it is checked before the blob and kind
        // cases, so a null is written as null for every column.
        out += "\\N";
        return;
    }
    if (c.blob) {
        static const char hex[] = "0123456789abcdef";
        const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(s, i));
        const int size = sqlite3_column_bytes(s, i);
        // E.g. the bytes 0x0A 0xFF give \\x0aff; COPY's unescaping leaves a single backslash,
        // which is how bytea's hex form begins.
        out += "\\\\x";  // bytea's hex form, its backslash escaped
        for (int k = 0; k < size; ++k) {
            out += hex[data[k] >> 4];
            out += hex[data[k] & 15];
        }
        return;
    }
    switch (c.kind) {
    case Kind::Text:
    case Kind::Memo: {
        // A REAL stored in a text column is written as QVariant's toString gives it.
        if (type == SQLITE_FLOAT) {  // a number in a text column: the program shows it as Qt writes it
            const QByteArray text = QVariant(sqlite3_column_double(s, i)).toString().toUtf8();
            ServerCopyIn::appendText(out, text.constData(), size_t(text.size()));
            return;
        }
        const Bytes text = textOf(s, i);
        // Bytes are compared first because a text no longer in bytes than the width cannot be
        // longer in characters; only then are the characters counted.
        if (c.width > 0 && text.size > size_t(c.width)) {
            // The server counts characters, not bytes.
            int characters = 0;
            // Every byte that is not a UTF-8 continuation byte starts a character, so "é" is 2
            // bytes but 1 character.
            for (size_t k = 0; k < text.size; ++k) characters += (text.data[k] & 0xC0) != 0x80;
            if (characters > c.width)
                throw BadValue{QStringLiteral("« %1 » a %2 caractères, plus que les %3 de la colonne")
                                   .arg(QString::fromUtf8(text.data, int(text.size)))
                                   .arg(characters)
                                   .arg(c.width)};
        }
        ServerCopyIn::appendText(out, text.data, text.size);
        return;
    }
    case Kind::Integer:
    case Kind::SmallInt:
    case Kind::Boolean: {
        // Booleans take this path too and go out as integers.
        if (type == SQLITE_INTEGER) return appendInteger(out, sqlite3_column_int64(s, i));
        if (type == SQLITE_FLOAT) {
            const double d = sqlite3_column_double(s, i);
            // The same range and wholeness check as integerFromText, applied to a stored REAL.
            if (!(d >= -9.2e18 && d <= 9.2e18) || d != qlonglong(d))
                throw BadValue{QStringLiteral("« %1 » n'est pas un nombre entier").arg(QVariant(d).toString())};
            return appendInteger(out, qlonglong(d));
        }
        const Bytes raw = textOf(s, i);
        const Bytes t = trimmed(raw);
        const size_t sign = t.size && t.data[0] == '-';
        if (t.size == 0) out += "\\N";
        else if (t.size > sign && t.size - sign <= 18 && digits(t.data + sign, t.size - sign)) {
            qlonglong n = 0;
            std::from_chars(t.data, t.data + t.size, n);
            appendInteger(out, n);
        } else {
            const QString text = QString::fromUtf8(raw.data, int(raw.size));
            // QString's trim also removes non-ASCII whitespace, so a value made only of such
            // spaces still gives null.
            if (text.trimmed().isEmpty()) out += "\\N";
            else appendInteger(out, integerFromText(text));
        }
        return;
    }
    case Kind::Real: {
        // Numeric storage classes are written straight from SQLite's double.
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return appendDouble(out, sqlite3_column_double(s, i));
        const Bytes raw = textOf(s, i);
        const Bytes t = trimmed(raw);
        double d = 0;
        char number[64];
        if (t.size == 0) {
            out += "\\N";
            return;
        }
        // Texts shorter than 64 bytes are copied with commas turned into periods, and from_chars
        // must consume them whole: "3,25" gives 3.25; anything else goes to realFromText.
        if (t.size < sizeof number) {
            std::replace_copy(t.data, t.data + t.size, number, ',', '.');
            const auto read = std::from_chars(number, number + t.size, d);
            if (read.ec == std::errc() && read.ptr == number + t.size) return appendDouble(out, d);
        }
        const QString text = QString::fromUtf8(raw.data, int(raw.size));
        if (text.trimmed().isEmpty()) out += "\\N";
        else appendDouble(out, realFromText(text));
        return;
    }
    case Kind::Date: {
        const Bytes raw = textOf(s, i);
        const Bytes t = trimmed(raw);
        if (t.size == 0) {
            out += "\\N";
            return;
        }
        const char* p = t.data;
        // The fast path needs a TEXT value shaped dddd-dd-dd, ending there or followed by a space
        // or 'T', that also forms a valid calendar date; its first ten bytes are then copied
        // unchanged.
        if (type == SQLITE_TEXT && t.size >= 10 && digits(p, 4) && p[4] == '-' && digits(p + 5, 2) && p[7] == '-' &&
            digits(p + 8, 2) && (t.size == 10 || asciiSpace(p[10]) || p[10] == 'T') &&
            QDate((p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0'), (p[5] - '0') * 10 + (p[6] - '0'),
                  (p[8] - '0') * 10 + (p[9] - '0'))
                .isValid()) {
            out.append(p, 10);
            return;
        }
        const QString text = QString::fromUtf8(raw.data, int(raw.size));
        if (text.trimmed().isEmpty()) out += "\\N";
        else out += dateFromText(text).toString(Qt::ISODate).toStdString();
        return;
    }
    }
}

QString valueText(sqlite3_stmt* s, int i)
{
    const Bytes text = textOf(s, i);
    return QString::fromUtf8(text.data, int(text.size));
}

// Each tab- or newline-ended field whose flag in real is set, and which parses whole as a double,
// is rewritten by appendDouble; other fields, including empty ones and \N, are copied with their
// separators. E.g. "1\t0.10\n" with real {false, true} gives "1\t0.1\n".
void serverLine(std::string& out, const char* line, size_t size, const QVector<bool>& real)
{
    out.clear();
    const char* end = line + size;
    for (int i = 0; line < end; ++i) {
        const char* field = line;
        while (line < end && *line != '\t' && *line != '\n') ++line;
        double d = 0;
        const auto read = i < real.size() && real.at(i) ? std::from_chars(field, line, d) : std::from_chars_result{};
        if (read.ptr == line && read.ec == std::errc() && line > field) appendDouble(out, d);
        else out.append(field, size_t(line - field));
        if (line < end) out += *line++;
    }
}

void Checksum::add(const char* bytes, size_t size)
{
    unsigned char d[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes), size, d);
    // The first 16 of the 20 digest bytes are read as two big-endian 64-bit words and added to the
    // running sums.
    high_ += qFromBigEndian<quint64>(d);
    low_ += qFromBigEndian<quint64>(d + 8);
}

QByteArray Checksum::hex() const
{
    // Each sum is padded to 16 hex digits, giving 32 characters in all.
    return QByteArray::number(high_, 16).rightJustified(16, '0') + QByteArray::number(low_, 16).rightJustified(16, '0');
}

} // namespace CarryOverRows
