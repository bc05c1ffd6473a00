#pragma once
// Joins PDF files, in order, into one file. The target is replaced only once the joined file is
// complete: a failure leaves an existing target as it was.
#include <QString>
#include <QStringList>

namespace PdfJoin {

// False with a French reason in *error when a part cannot be read or the target written.
bool join(const QStringList& parts, const QString& target, QString* error);

} // namespace PdfJoin
