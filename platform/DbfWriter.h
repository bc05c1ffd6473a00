#pragma once
// Writing dBASE III tables (.dbf) in the Windows ANSI code page, as the provincial reference and
// exchange files are: text (C), numeric (N), date (D) and logical (L) columns.
#include <QString>
#include <QVariantList>
#include <QVector>

#include "platform/DbfReader.h"

namespace DbfWriter {

// Writes path (replacing it) with the fields and the rows, each row a value per field: texts cut to
// the width, numbers right-aligned with the field's decimals, QDate as yyyyMMdd, bool as T/F; a null
// value leaves the field blank. False with a French message.
bool write(const QString& path, const QVector<DbfField>& fields, const QVector<QVariantList>& rows,
           QString* error = nullptr);

} // namespace DbfWriter
