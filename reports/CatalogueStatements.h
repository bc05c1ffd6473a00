#pragma once
// The statements of the catalogue's lists (codes P, L, A, M, C, E, X), of the invoiced plants
// (RP2) and of the works programming grid (PRG), with the request's condition and order bound.
#include <QSqlDatabase>

#include "reports/CatalogueCodes.h"
#include "reports/CatalogueRequest.h"
#include "reports/ConditionText.h"

namespace CatalogueStatements {

// Throws DatasetError with a French message when the condition or the order cannot be read.
ConditionText::Bound list(const CatalogueCodes::Code& code, const CatalogueRequest& request, const QSqlDatabase& db);
ConditionText::Bound plantStock(const CatalogueRequest& request, const QSqlDatabase& db);
ConditionText::Bound programming(const CatalogueRequest& request, const QSqlDatabase& db);

// The map result field of a list letter: "ID_PROP" (L), "ID_PEUP" (M), "ID_PRESC" (C), else empty.
QString listMapField(QChar letter);

// " AND (<condition>)" (or "WHERE …"), the condition read by the condition parser against the tables
// of the statement's last FROM part; nothing when the condition is blank. Throws DatasetError.
ConditionText::Bound joined(const QString& joiner, const QString& condition, const QString& statement,
                            const QSqlDatabase& db);

} // namespace CatalogueStatements
