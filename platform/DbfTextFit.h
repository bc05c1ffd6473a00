#pragma once
// Whether the texts of a dBASE table come through a rewrite byte for byte. A rewrite reads each text
// in a code page and writes it back in that code page: stored bytes the code page does not give
// back as they were (a last character cut by its field's width, bytes of another code page) would
// come back as replacement characters, longer than they were, widening their field. A text is
// taken as the file readers take it: up to a NUL, blanks at both ends dropped.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class QTextCodec;

namespace DbfTextFit {

// The code page the texts of a table that declares none fit, as a Qt codec name: "UTF-8" when every
// text with 8-bit bytes is UTF-8 (but for a last character cut by a text that fills its field),
// else "windows-1252", which reads any byte and gives it back. Empty when every text is plain
// ASCII, which any code page reads, or the table cannot be read.
QByteArray fittingCodePage(const QString& dbf);

// A stored text the codec does not give back byte for byte.
struct Unfit {
    int record = -1;   // its position in the table, deleted records counted (a shapefile's feature id)
    QString field;     // its field's name
    QByteArray stored; // the field's bytes as stored, blanks included
};
// Every such text of the table's text fields, in file order; false with a French message when the
// table cannot be read.
bool unfitTexts(const QString& dbf, QTextCodec* codec, QVector<Unfit>* unfit, QString* error);

// A text of another table put back as it was stored (the field found by name).
struct Cell {
    int row = -1; // the record's position in the table written
    QString field;
    QByteArray stored;
};
// Writes each cell's stored bytes into the table, in place; false with a French message naming the
// table and the field when a field is missing or not as wide as the bytes.
bool putBack(const QString& dbf, const QVector<Cell>& cells, QString* error);

// The fields of after that are wider than the field of the same name in before, in French: "champ
// NOM de 30 à 31 caractères".
// False with a French message when either table cannot be read.
bool widenedFields(const QString& before, const QString& after, QStringList* widened, QString* error);

} // namespace DbfTextFit
