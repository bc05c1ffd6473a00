#pragma once
// The lot correction of the rejection list: the registered lots of the line's owner in its
// cadastral unit and rang, and the prescription's five lots replaced by those picked.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace LotCorrection {

// The provincial lots whose STATUT, CANTON and RANG are the line's owner number, cadastral unit
// and first two characters of its rang: each lot's No_cadas_n, else its Lot padded to 10
// characters followed by its Partlot. Throws DatasetError.
QStringList candidates(const QSqlDatabase& validation, const QString& noProd, const QString& uniteC,
                       const QString& rang);

// Writes the five lots of the prescription whose lots were shown: a box left empty keeps the lot
// it had. Answers false (nothing written) when no box holds a lot. Throws DatasetError.
bool apply(const QSqlDatabase& main, const QString& noPresc, const QStringList& shownLots,
           const QStringList& boxes);

} // namespace LotCorrection
