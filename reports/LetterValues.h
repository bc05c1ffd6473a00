#pragma once
// What letters print besides their rows: the agency's letterhead and signatory from the constants
// (`Constante.NOM_CIE`, `Constante.ADRESSE`, `Constante.CODE_POSTE`, `Constante.TELEPHONE`,
// `Constante.NOM_TRANS`, `Constante.NOM_RECL`) and the date of the letter (`DATE_LETTRE`,
// "13 décembre 2024"). Also the values a print job adds to every row (the tax report's period).
#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QVector>
#include <memory>

#include "reports/ReportDataSource.h"

// Fixed values by name, the same for every row.
class FixedValues : public ReportExtraValues {
public:
    explicit FixedValues(QHash<QString, QVariant> values = {}); // names without regard to case
    void set(const QString& name, const QVariant& value);
    QVariant value(int row, const QString& name, bool* found) const override;
    QStringList names() const override;
private:
    QHash<QString, QVariant> values_; // upper-case name → value
    QStringList names_;
};

namespace LetterValues {
// The constants' first row and the date; a database without constants gives empty texts.
// Throws DatasetError when the table cannot be read.
std::shared_ptr<FixedValues> read(const QSqlDatabase& db, const QDate& date);
// The names it gives, for the template checks.
QStringList names();
} // namespace LetterValues

// The first of several sources that knows a name.
class ChainedValues : public ReportExtraValues {
public:
    explicit ChainedValues(QVector<std::shared_ptr<const ReportExtraValues>> sources);
    QVariant value(int row, const QString& name, bool* found) const override;
    QStringList names() const override;
private:
    QVector<std::shared_ptr<const ReportExtraValues>> sources_;
};
