#pragma once
// Keeps the agency's lots matched with the province's lot reference: the preparation that matches
// every lot of an agency with the validation database's lots, the manual association of the lots
// left over, and the refresh of every agency's validation database from its delivered dBASE
// files. Headless, over explicit connections; the window "Maintenance SIGGA" only shows the
// lists. Every failure throws DatasetError with a French message; nothing is half written.
#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace LotReference {

// The lot flag SIGGA.
inline const QString Matched = QStringLiteral("O");
inline const QString Unmatched = QStringLiteral("N");
inline const QString NoneInList = QStringLiteral("A");
inline const QString NeverPresent = QStringLiteral("X");

// A row of the validation database's table lot.
struct ProvincialLot {
    QString canton, rang, lot, partLot, noCadasN, matricule, ville, statut;
    QDate dateExp, debutEnr, finEnr;
    static ProvincialLot fromRecord(const QSqlRecord& record);
    // From any row: value answers a column by its name.
    static ProvincialLot from(const std::function<QVariant(const QString&)>& value);
};

// True when the provincial lot is the lot (cadastre, rang, lot number): the same cadastre, the
// provincial rang equal to the first two characters of the lot's, and the provincial lot number
// equal to the first ten characters of the lot's, or the provincial cadastral number equal to the
// lot's, both trimmed; letters compared without regard to case. Empty numbers match nothing.
bool matches(const ProvincialLot& provincial, const QString& uniteC, const QString& rang, const QString& lot);

struct Preparation {
    int matched = 0;
    int unmatched = 0;
};
// Matches the lots of the agency (those whose municipality belongs to it, except the lots marked
// "X") with the validation database's lots, flags them "O" or "N" and copies the provincial data
// of the matched ones into the lot and its owner, in one transaction of the main database.
Preparation prepare(const QSqlDatabase& main, const QSqlDatabase& validation, const QString& agencyCode);
// "Préparation terminée !!!" with how many lots were matched and how many were not.
QString preparationMessage(const Preparation& outcome);

// The lots to associate by hand: the unmatched lots of every agency.
QString unmatchedLotsStatement();
// The provincial lots of an owner (parameter :statut, the owner's NO_PROD).
QString ownerLotsStatement();

// The lot takes the provincial lot's cadastre, rang (its first two characters), number and data
// and the flag "O"; its owner takes the provincial producer's expiry date when there is one.
// One transaction.
void associate(const QSqlDatabase& main, const QSqlDatabase& validation, const QString& idProp,
               const ProvincialLot& provincial);
// The lot's rang and number after an association.
QString associatedRang(const QString& provincialRang, const QString& formerRang);
QString associatedLot(const ProvincialLot& provincial);

// The report "Liste des lots non associés aux SIGGA": the unmatched lots with their owner's name,
// dates as the program writes them.
inline const QString UnmatchedReportLayout = QStringLiteral(":/reference/unmatched_lots.kreport");
QStringList unmatchedReportColumns();
QVector<QVector<QVariant>> unmatchedReportRows(const QSqlDatabase& main);

// Sets the lot's flag ("A" or "X").
void mark(const QSqlDatabase& main, const QString& idProp, const QString& flag);

// The refresh of every agency's validation database from <folder>/valid/dbf, agency rows in
// their order; a folder shared by several rows is refreshed once. A row whose folder has no
// "valid" sub-folder is told through notice ("Chemin Sigga introuvable") and skipped. A database
// that cannot be refreshed stops the job (DatasetError): its message then names the agencies
// ("<CODE> <PROGRAMME>") whose databases were refreshed before and those that were not.
struct Refresh {
    int agencies = 0;    // databases refreshed
    int tables = 0;      // tables replaced, all agencies together
    QStringList missing; // folders without "valid"
};
using Opener = std::function<QSqlDatabase(const QString& provincialFolder)>;
Refresh refreshAll(const QSqlDatabase& main, const Opener& open, const std::function<void(const QString&)>& notice,
                   const std::function<void(const QString&)>& progress = {});

} // namespace LotReference
