#pragma once
// Small dBASE III tables for tests, written byte by byte so that every field type (C, N, F, D, L,
// M), deleted records and the code-page byte can be chosen. Values are given as the text the
// file holds (numbers right-aligned, dates yyyyMMdd, logicals T/F/?).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <QVector>

namespace DbfFixture {

struct Column {
    QByteArray name;
    char type = 'C';
    int width = 10;
    int decimals = 0;
};

struct Record {
    QStringList values;
    bool deleted = false;
};

// ldid 0x57 marks the Windows ANSI code page; 0 leaves the code page unsaid.
inline QString write(const QString& path, const QVector<Column>& columns, const QVector<Record>& records,
                     quint8 ldid = 0x57)
{
    QTextCodec* ansi = QTextCodec::codecForName("Windows-1252");
    int recordLength = 1;
    for (const Column& c : columns) recordLength += c.width;
    const int headerLength = 32 + 32 * columns.size() + 1;
    QByteArray out(32, '\0');
    out[0] = 0x03;
    out[1] = 124; out[2] = 1; out[3] = 1;
    const int n = records.size();
    for (int i = 0; i < 4; ++i) out[4 + i] = char((n >> (8 * i)) & 0xFF);
    out[8] = char(headerLength & 0xFF); out[9] = char(headerLength >> 8);
    out[10] = char(recordLength & 0xFF); out[11] = char(recordLength >> 8);
    out[29] = char(ldid);
    for (const Column& c : columns) {
        QByteArray d(32, '\0');
        d.replace(0, qMin(10, c.name.size()), c.name.left(10));
        d[11] = c.type;
        d[16] = char(c.width);
        d[17] = char(c.decimals);
        out += d;
    }
    out += '\r';
    for (const Record& r : records) {
        out += r.deleted ? '*' : ' ';
        for (int i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            QByteArray v = ansi->fromUnicode(i < r.values.size() ? r.values[i] : QString()).left(c.width);
            const QByteArray pad(c.width - v.size(), ' ');
            out += (c.type == 'N' || c.type == 'F') ? pad + v : v + pad;
        }
    }
    out += char(0x1A);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(out);
    return path;
}

// A table of text columns, each as wide as its longest value (at least 1).
inline QString writeText(const QString& path, const QList<QByteArray>& names, const QVector<QStringList>& rows)
{
    QVector<Column> columns;
    for (int i = 0; i < names.size(); ++i) {
        int width = 1;
        for (const QStringList& row : rows) width = qMax(width, i < row.size() ? int(row[i].size()) : 0);
        columns.append({names[i], 'C', width, 0});
    }
    QVector<Record> records;
    for (const QStringList& row : rows) records.append({row, false});
    return write(path, columns, records);
}

} // namespace DbfFixture
