#pragma once
// Refilling a dBASE table that the province laid out: its header bytes and field descriptors are
// kept byte for byte (reserved bytes, language driver, a longer header), only the record count,
// the last-update date and the production-index flag (no index is written) change, and the
// records given here replace the old ones.
//
// A value is converted when it is set, so that the caller learns at once which field and value
// cannot be written:
//   C  texts in Windows-1252 cut to the width; a date as "yyyy-mm-dd", a number with "."; a text
//      cut or holding characters Windows-1252 lacks (written "?") is kept in alterations()
//   N,F numbers rounded half to even to the field's decimals, "." as decimal point; a number too
//       wide for the field is refused
//   D  dates as yyyyMMdd (from a date or a "yyyy-mm-dd" text)
//   L  T or F
// Other field types refuse a value. A null value leaves the field blank.
//
//   DbfTable presc;
//   if (!presc.open(folder + "/Presc.dbf")) Messages::show(presc.error());
//   presc.append();
//   if (!presc.set("NOPRESC", no)) ...;
//   QByteArray bytes = presc.fileBytes(QDate::currentDate());
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include "platform/DbfReader.h"

class DbfTable {
public:
    // Reads the header of the file (its name matched without regard to case); false with a French
    // message in error(). The old records are not read: they are to be replaced.
    bool open(const QString& path);
    QString path() const { return path_; }
    QString error() const { return error_; }

    const QVector<DbfField>& fields() const { return fields_; }
    int fieldIndex(const QString& name) const; // without regard to case, -1 when absent

    // A new blank record, the one that set() fills.
    void append();
    int recordCount() const { return records_.size(); }
    void clearRecords()
    {
        records_.clear();
        alterations_.clear();
    }

    // A text written otherwise than given: cut to the field's width (blanks aside) and/or with
    // characters outside Windows-1252 written "?". Only what the record keeps: a field set again
    // drops the alteration of its earlier value.
    struct Alteration {
        int record = -1;
        QString field;
        QString given;
        QString written;
        bool cut = false;
        bool replaced = false;
    };
    const QVector<Alteration>& alterations() const { return alterations_; }

    // Converts the value into the current record's field; false with a French message naming the
    // file, the field and the value (an unknown field, a value that does not convert or fit).
    bool set(const QString& field, const QVariant& value);
    bool set(int fieldIndex, const QVariant& value);

    // The whole file as it is to be written: the kept header with the new count and date, the
    // records, the end-of-file mark.
    QByteArray fileBytes(const QDate& updated) const;

private:
    bool fail(const QString& message);
    QString path_, error_;
    QByteArray header_;
    QVector<DbfField> fields_;
    QVector<int> offsets_; // of each field within a record (the deletion flag is at 0)
    int recordLength_ = 0;
    QVector<QByteArray> records_;
    QVector<Alteration> alterations_;
};
