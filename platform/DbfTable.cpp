/*
 * Rewrites a dBASE table by keeping its header bytes and replacing all of its records. open()
 * reads the header, checks the file's size against it, parses the descriptors and computes each
 * field's offset, and refuses widths that do not add up to the record length. append() adds a
 * blank record. set() encodes a value into the last record at its field's offset, noting texts
 * that were cut or had characters replaced. fileBytes() assembles the header, the records and the
 * end mark, so set() fills records one after another, each after its append().
 */
#include "platform/DbfTable.h"

#include <algorithm>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include "platform/ErrorText.h"
#include "platform/Paths.h"
#include "platform/Rounding.h"

namespace {

QTextCodec* ansi()
{
    // The codec is looked up once and cached; it encodes every text written and decodes what was
    // kept, for alterations.
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1252");
    return codec;
}

// Dates appear in ISO form in refusal messages; other values use toString.
QString shown(const QVariant& value)
{
    if (value.type() == QVariant::Date) return value.toDate().toString(Qt::ISODate);
    return value.toString();
}

// A date from a QDate, a QDateTime or a "yyyy-mm-dd" / "yyyyMMdd" text (a time after it ignored).
QDate dateOf(const QVariant& value, bool* ok)
{
    *ok = true;
    if (value.type() == QVariant::Date) return value.toDate();
    if (value.type() == QVariant::DateTime) return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    // If the first ten characters are not yyyy-MM-dd, the first eight are tried as yyyyMMdd; ok is
    // false only when both fail.
    if (!date.isValid()) date = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
    *ok = date.isValid();
    return date;
}

// A null value or a string of blanks only counts as blank, and it leaves an N, F, D or L field as
// spaces.
bool isBlank(const QVariant& value)
{
    return value.isNull() || (value.type() == QVariant::String && value.toString().trimmed().isEmpty());
}

} // namespace

// Stores the message and returns false, so a caller can write return fail(...).
bool DbfTable::fail(const QString& message)
{
    error_ = message;
    return false;
}

bool DbfTable::open(const QString& path)
{
    // All parsed state is cleared first, so a failed open leaves no fields or records to write
    // into.
    error_.clear();
    header_.clear();
    fields_.clear();
    offsets_.clear();
    records_.clear();
    path_ = Paths::findExisting(path);
    if (path_.isEmpty()) {
        path_ = Paths::native(path);
        return fail(QStringLiteral("Le fichier %1 est introuvable.").arg(path_));
    }
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Le fichier %1 ne peut pas être lu : %2").arg(path_, fileErrorText(file)));
    const QByteArray head = file.read(32);
    if (head.size() < 32) return fail(QStringLiteral("Le fichier %1 n'est pas une table dBASE.").arg(path_));
    const int headerLength = quint8(head[8]) | (quint8(head[9]) << 8);
    recordLength_ = quint8(head[10]) | (quint8(head[11]) << 8);
    // The whole original header is kept byte for byte, and fileBytes reproduces it. A short read
    // makes its size differ from headerLength, which is then refused.
    header_ = head + file.read(qMax(0, headerLength - 32));
    // At least 33 bytes are needed: the 32-byte prefix plus the terminator.
    if (header_.size() != headerLength || headerLength < 33 || recordLength_ < 1)
        return fail(QStringLiteral("Le fichier %1 n'est pas une table dBASE.").arg(path_));
    const QString mismatch = dbfSizeMismatch(path_, file.size(), headerLength, recordLength_,
                                             quint32(quint8(head[4])) | quint32(quint8(head[5])) << 8 |
                                                 quint32(quint8(head[6])) << 16 | quint32(quint8(head[7])) << 24);
    if (!mismatch.isEmpty()) return fail(mismatch);
    int offset = 1;
    for (int at = 32; at + 32 <= header_.size() && header_[at] != '\r'; at += 32) {
        DbfField f;
        const QByteArray name = header_.mid(at, 11);
        f.name = QString::fromLatin1(name.left(name.indexOf('\0') < 0 ? 11 : name.indexOf('\0'))).trimmed();
        // The type is kept as stored, not upper-cased, so set() writes only fields typed C, N, F,
        // D or L in upper case.
        f.type = header_[at + 11];
        f.width = quint8(header_[at + 16]);
        f.decimals = quint8(header_[at + 17]);
        fields_.append(f);
        offsets_.append(offset);
        offset += f.width;
    }
    // Widths 10 and 8 end at offset 19, so the record length must be exactly 19. Any gap or
    // overlap is refused, which lets set() write at offsets_ without further bounds checks.
    if (offset != recordLength_)
        return fail(QStringLiteral("Les champs du fichier %1 ne correspondent pas à la longueur de ses enregistrements.")
                        .arg(path_));
    return true;
}

int DbfTable::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A new record is all spaces, the deletion flag at 0 included, so it is live and every field is
// blank.
void DbfTable::append() { records_.append(QByteArray(recordLength_, ' ')); }

bool DbfTable::set(const QString& field, const QVariant& value)
{
    const int index = fieldIndex(field);
    if (index < 0)
        return fail(QStringLiteral("Le champ %1 est introuvable dans le fichier %2.").arg(field, path_));
    return set(index, value);
}

bool DbfTable::set(int index, const QVariant& value)
{
    // Setting a value in a table with no records first appends one.
    if (records_.isEmpty()) append();
    const DbfField& f = fields_.at(index);
    const int record = records_.size() - 1;
    // An earlier alteration of this record and field is dropped, so only the current value's
    // alteration can remain.
    alterations_.erase(std::remove_if(alterations_.begin(), alterations_.end(),
                                      [&](const Alteration& a) { return a.record == record && a.field == f.name; }),
                       alterations_.end());
    auto refuse = [&](const QString& why) {
        return fail(QStringLiteral("La valeur « %1 » ne peut pas être écrite dans le champ %2 du fichier %3 : %4")
                        .arg(shown(value), f.name, path_, why));
    };
    QByteArray bytes;
    bool rightAligned = false;
    switch (f.type) {
    case 'C':
        if (!value.isNull()) {
            bool isDate = false;
            const QDate date = (value.type() == QVariant::Date || value.type() == QVariant::DateTime)
                                   ? dateOf(value, &isDate) : QDate();
            // Dates and date-times are written as yyyy-MM-dd; any other value goes through
            // toString.
            const QString text = isDate ? date.toString(QStringLiteral("yyyy-MM-dd")) : value.toString();
            const QByteArray encoded = ansi()->fromUnicode(text);
            bytes = encoded.left(f.width);
            // cut holds only when the bytes past the width are not all blanks: "Hello world" in
            // width 5 is cut, but "abc   " in width 3 is not. replaced holds when the codec cannot
            // encode the text.
            Alteration a{record, f.name, text, QString(), encoded.mid(f.width).trimmed().size() > 0,
                         !ansi()->canEncode(text)};
            if (a.cut || a.replaced) {
                // written is what the field will show, the kept bytes decoded back and trimmed.
                a.written = ansi()->toUnicode(bytes).trimmed();
                alterations_.append(a);
            }
        }
        break;
    case 'N':
    case 'F':
        rightAligned = true;
        if (!isBlank(value)) {
            bool ok = false;
            const double number = value.type() == QVariant::String ? value.toString().trimmed().toDouble(&ok)
                                                                     : value.toDouble(&ok);
            if (!ok) return refuse(QStringLiteral("ce n'est pas un nombre."));
            double rounded = Rounding::halfEven(number, f.decimals);
            if (rounded == 0) rounded = 0; // no "-0.00"
            // 7 with 2 decimals gives "7.00", which a 6-wide field pads to "  7.00".
            bytes = QByteArray::number(rounded, 'f', f.decimals);
            // The check counts the sign and the point: -1234.5 with 1 decimal is 7 characters,
            // refused in a 6-wide field.
            if (bytes.size() > f.width)
                return refuse(QStringLiteral("le nombre dépasse la largeur du champ (%1).").arg(f.width));
        }
        break;
    case 'D':
        if (!isBlank(value)) {
            bool ok = false;
            const QDate date = dateOf(value, &ok);
            if (!ok) return refuse(QStringLiteral("ce n'est pas une date."));
            bytes = date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        }
        break;
    case 'L':
        if (!isBlank(value)) {
            // A bool is written directly. Text accepts T, Y, O and 1 as true and F, N and 0 as
            // false, case-insensitive.
            if (value.type() == QVariant::Bool) {
                bytes = value.toBool() ? "T" : "F";
            } else {
                const QString t = value.toString().trimmed().toUpper();
                if (t == "T" || t == "Y" || t == "O" || t == "1") bytes = "T";
                else if (t == "F" || t == "N" || t == "0") bytes = "F";
                else return refuse(QStringLiteral("ce n'est ni vrai ni faux."));
            }
        }
        break;
    default:
        return refuse(QStringLiteral("le programme n'écrit pas les champs de type %1.").arg(QLatin1Char(f.type)));
    }
    // The padding brings the value to the field's width, numbers on the right and all else on the
    // left, so replace keeps the record's length.
    const QByteArray pad(f.width - bytes.size(), ' ');
    records_.last().replace(offsets_[index], f.width, rightAligned ? pad + bytes : bytes + pad);
    return true;
}

QByteArray DbfTable::fileBytes(const QDate& updated) const
{
    QByteArray out = header_;
    // The year is stored as years since 1900 (2000 gives 100), followed by the month and the day.
    out[1] = char(updated.year() - 1900);
    out[2] = char(updated.month());
    out[3] = char(updated.day());
    const quint32 n = quint32(records_.size());
    // The record count is written little-endian over bytes 4 to 7.
    for (int i = 0; i < 4; ++i) out[4 + i] = char((n >> (8 * i)) & 0xFF);
    // The production-index flag (.mdx, FoxPro's structural .cdx): no index is written with the
    // new records and the old one is set aside, so a reader must not go looking for it. The
    // other flags (a memo file) stay.
    out[28] = char(quint8(out[28]) & ~0x01);
    out.reserve(out.size() + records_.size() * recordLength_ + 1);
    for (const QByteArray& r : records_) out += r;
    // The 0x1A end-of-file mark follows the last record.
    out += char(0x1A);
    return out;
}
