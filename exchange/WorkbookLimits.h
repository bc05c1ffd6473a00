#pragma once
// Size limits of a field-form workbook, checked before the workbook reader parses it. A workbook
// is a zip archive of XML parts; the reader holds a sheet's whole XML in memory while it reads it,
// so a small archive that unpacks to gigabytes (a cell of blanks, sheets of padding) would exhaust
// the memory. The service's workbooks hold one record in a few hundred rows at most: their parts
// unpack to a few hundred kilobytes. The limits leave a wide margin above that.
#include <QString>
#include <QtGlobal>

namespace WorkbookLimits {

constexpr qint64 MaxPartBytes = 16 * 1024 * 1024;     // one sheet, or the shared texts
constexpr qint64 MaxWorkbookBytes = 48 * 1024 * 1024; // every XML part together

// Why the workbook is refused, in French, or an empty text when it may be read (a file that is not
// a zip archive is left to the reader, which says so). The sizes the archive declares are checked
// first; then each XML part is unpacked, without keeping it, to check that it holds what it
// declares: the work and the memory stay bounded by the limits whatever the archive says.
QString refusal(const QString& path);

} // namespace WorkbookLimits
