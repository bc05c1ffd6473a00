/*
 * Builds a whole dBASE III table in memory, a 32-byte header, one 32-byte descriptor per field, a
 * terminator, then fixed-width records, and writes it at once. fieldBytes gives each value exactly
 * its field's width, so every record has the length the header declares.
 */
#include "platform/DbfWriter.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

namespace DbfWriter {

namespace {

// Numbers go right-aligned and all else left-aligned, cut or blank-padded to the width: N of width
// 8 with 2 decimals and 3.5 gives four blanks then "3.50"; a null value gives 8 blanks.
QByteArray fieldBytes(const DbfField& field, const QVariant& value, QTextCodec* ansi)
{
    QByteArray text;
    if (!value.isNull()) {
        switch (field.type) {
        case 'N':
        case 'F': text = QByteArray::number(value.toDouble(), 'f', field.decimals); break;
        case 'D': text = value.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1(); break;
        case 'L': text = value.toBool() ? "T" : "F"; break;
        default: text = ansi->fromUnicode(value.toString()); break;
        }
    }
    text = text.left(field.width);
    const QByteArray pad(field.width - text.size(), ' ');
    return (field.type == 'N' || field.type == 'F') ? pad + text : text + pad;
}

} // namespace

bool write(const QString& path, const QVector<DbfField>& fields, const QVector<QVariantList>& rows, QString* error)
{
    QTextCodec* ansi = QTextCodec::codecForName("Windows-1252");
    // One byte more than the fields for each record's deletion flag; the header counts 32 bytes,
    // 32 per field and the 0x0D terminator, so 3 fields give 129.
    int recordLength = 1;
    for (const DbfField& f : fields) recordLength += f.width;
    const int headerLength = 32 + 32 * fields.size() + 1;
    const QDate today = QDate::currentDate();
    QByteArray out(32, '\0');
    out[0] = 0x03;
    out[1] = char(today.year() - 1900);
    out[2] = char(today.month());
    out[3] = char(today.day());
    // The record count, least significant byte first.
    for (int i = 0; i < 4; ++i) out[4 + i] = char((rows.size() >> (8 * i)) & 0xFF);
    out[8] = char(headerLength & 0xFF);
    out[9] = char(headerLength >> 8);
    out[10] = char(recordLength & 0xFF);
    out[11] = char(recordLength >> 8);
    out[29] = char(0x57); // Windows ANSI
    for (const DbfField& f : fields) {
        QByteArray descriptor(32, '\0');
        const QByteArray name = f.name.toUpper().toLatin1().left(10);
        descriptor.replace(0, name.size(), name);
        descriptor[11] = f.type;
        descriptor[16] = char(f.width);
        descriptor[17] = char(f.decimals);
        out += descriptor;
    }
    out += '\r';
    for (const QVariantList& row : rows) {
        // A blank flag marks the record as not deleted.
        out += ' ';
        for (int i = 0; i < fields.size(); ++i) out += fieldBytes(fields[i], row.value(i), ansi);
    }
    out += char(0x1A);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces path only on commit, so a failed write leaves any earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        if (error) *error = QStringLiteral("Impossible d'écrire le fichier %1.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace DbfWriter
