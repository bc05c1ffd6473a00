#pragma once
// Reading dBASE tables (.dbf): the field descriptors as the file declares them and the rows as
// QVariants. Rows come through GDAL/OGR (it skips deleted records and knows the code pages); the
// descriptors are read from the file's header, because OGR does not tell a numeric 'N' from a
// float 'F' nor a logical 'L' from a one-character text.
//
//   DbfReader dbf;
//   if (!dbf.open(path)) Messages::show(dbf.error());
//   dbf.forEachRow([&](const QVariantList& row) { ...; return true; });
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

// A table shorter than its header announces (a copy cut short, a header that claims more records
// than the file holds) is refused by every reader of the program: a French message naming the
// file, empty when the announced records are all there. The header's length and record length come
// from bytes 8-11, the record count from bytes 4-7; whatever follows the announced records (the
// end-of-file mark, padding, stray records) is not read.
QString dbfSizeMismatch(const QString& path, qint64 fileSize, int headerLength, int recordLength, quint32 records);

struct DbfField {
    QString name;
    char type = 'C';   // 'C' text, 'N' numeric, 'F' float, 'D' date, 'L' logical, 'M' memo
    int width = 0;
    int decimals = 0;

    // How the program takes the column (the division of numeric columns follows the width: up
    // to 4 digits fit 16 bits, up to 9 fit 32 bits).
    enum class Kind { Text, SmallInteger, Integer, Real, Date, Boolean, Memo };
    Kind kind() const;
};

class DbfReader {
public:
    DbfReader();
    ~DbfReader();
    DbfReader(const DbfReader&) = delete;
    DbfReader& operator=(const DbfReader&) = delete;

    // Opens the file (the name is matched without regard to case) and reads its descriptors;
    // false with a French message in error().
    bool open(const QString& path);
    void close();
    bool isOpen() const;
    QString path() const { return path_; }
    QString error() const { return error_; }

    const QVector<DbfField>& fields() const { return fields_; }
    int fieldIndex(const QString& name) const; // without regard to case, -1 when absent
    int recordCount() const;                   // live records (deleted ones excluded)

    // Calls fn with each live record, in file order, until it answers false. Values: text
    // (blanks at both ends removed), qlonglong for numbers without decimals, double otherwise, QDate,
    // bool; a blank value is null, and so is a memo (its text lives in another file). False with
    // error() when the file cannot be read.
    bool forEachRow(const std::function<bool(const QVariantList& row)>& fn);
    QVector<QVariantList> readAll();

    // The stored bytes of one field, record by record in file order, deleted records skipped, read
    // straight from the file without building rows: for a caller that decodes them exactly as another
    // reader of the same file does (the map's key index over a layer's table), where a row of
    // variants per record would cost more than the caller's own work. fn gets the record's position
    // counting deleted ones (a shapefile's feature id) and the field's bytes as stored, blanks and
    // NULs included, until it answers false. False with error() when the file is shorter than its
    // header says or its fields overflow its records.
    bool forEachStoredValue(int field, const std::function<bool(int record, const char* bytes, int length)>& fn);
    // The same for whole records: fn gets each live record's position and its stored bytes, the
    // deletion flag first, then the fields at fieldOffset(), recordLength() bytes in all.
    bool forEachStoredRecord(const std::function<bool(int record, const char* bytes)>& fn);
    int fieldOffset(int field) const;
    int recordLength() const { return recordLength_; }
    int headerLength() const { return headerLength_; }
    // The number of records the header declares, deleted ones included.
    int storedRecordCount() const { return storedRecords_; }
    // The code page the file reader recodes this table's texts from into UTF-8 (read from its .cpg
    // or its language byte, unless the program has turned recoding off), empty when it hands the
    // texts over as stored.
    QByteArray recodedFrom() const;

private:
    bool readDescriptors(const QString& path);
    QString path_;
    QString error_;
    QVector<DbfField> fields_;
    int headerLength_ = 0, recordLength_ = 0, storedRecords_ = 0;
    void* dataset_ = nullptr; // GDALDatasetH
};
