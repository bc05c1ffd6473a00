#pragma once
// The pictures and texts that change with the record printed: the lot photo and management-plan
// images, the stand photos, the prescription and execution-report maps, and the owner information
// document. Files are found by name in the picture folders, whatever their letter case.
#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/Paths.h"

class ReportTable;

namespace ReportPictures {

// The values of the current main row that picture names are built from.
struct RowKeys {
    QString act;     // No_act as stored
    QString prop;    // No_prop, blanks removed at both ends
    QString stand;   // No_peup, blanks removed at both ends
    QString serial;  // characters 8 to 13 of No_presc
    QString report;  // No_rap as stored
    static RowKeys fromRow(const ReportTable& table, int row);
};

// Every holder name a template may carry: images first, then the texts.
const QStringList& imageHolders();
const QStringList& textHolders();
bool isTextHolder(const QString& holder);

// Holder → existing file for one record of a page. A holder absent from the answer shows nothing
// for this record: nothing is carried over from the record before.
QHash<QString, QString> filesFor(const QString& imagesRoot, int pageCode, const RowKeys& keys);
// The same for the rows of one print call: the folders are listed once for all of them.
QHash<QString, QString> filesFor(const QString& imagesRoot, int pageCode, const RowKeys& keys,
                                 Paths::FolderListings& listings);

// The content a holder shows: the bytes of an image, the text of a text file (UTF-8, or the
// Windows western code page when the file is not valid UTF-8).
QByteArray readImage(const QString& file);
QString readText(const QString& file);

} // namespace ReportPictures
