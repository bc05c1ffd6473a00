#pragma once
// The provincial side of a demonstration data root, so that a new user can validate and send the
// demonstration's prescriptions and execution reports: the fields the province requires of the
// records, a few records made wrong on purpose, and for each agency its exchange files and its
// validation database (valid/dbf/*.dbf and valid/Sigga_valid.mdb filled from them by the
// program's own refresh) holding reference rows that agree with the records.
#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace DemoProvincial {

// A record the province refuses on purpose, and the message its validation gives.
struct Mistake {
    QString noPresc;
    bool report = false;   // the execution report "1" rather than the prescription
    QString message;
};

// Reforestation gets its objective, plants, site preparation and balanced plant count; then a few
// records are spoilt, each with a word in its description. Answers those. Throws DatasetError.
QVector<Mistake> completeRecords(const QSqlDatabase& main);

// Writes each agency's provincial files under dataRoot from the main database's records and
// reference tables. False with a French message.
bool writeAgencyFiles(const QSqlDatabase& main, const QString& dataRoot, QString* error = nullptr);

// Both steps on the data root's main database (MDB/DataKaldo.mdb), in one transaction for the
// records. False with a French message.
bool create(const QString& dataRoot, QString* error = nullptr, QVector<Mistake>* mistakes = nullptr);

} // namespace DemoProvincial
