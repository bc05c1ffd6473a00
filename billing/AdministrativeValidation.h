#pragma once
// The administrative validation of a loaded invoice or dispatch, without a screen: every loaded
// works line is checked against the agency's records and its provincial validation database, each
// problem answered as a rejection row (record number, prescription, message, owner).
#include <QString>
#include <QVector>

#include "billing/TransferSelection.h"
#include "sheets/ProvincialValidationContext.h"

// What the user chose besides the loaded lines. A ticked criterion means the item is neither
// validated nor transferred.
struct TransferCriteria {
    QString programmeYear;
    bool skipEcoRegions = true;   // "Les sous-régions écologiques"
    bool skipExecutants = true;   // "Les exécutant des travaux"
    bool operator==(const TransferCriteria& o) const
    {
        return programmeYear == o.programmeYear && skipEcoRegions == o.skipEcoRegions &&
               skipExecutants == o.skipExecutants;
    }
    bool operator!=(const TransferCriteria& o) const { return !(*this == o); }
};

struct Rejection {
    int record = 0;      // the line's row in the loaded lines, 1 for the first
    QString noPresc;
    QString message;
    QString nomProd;
    QString prescribedWork;  // the prescribed line's CODE_INT, for the rejections that name one
};

struct AdministrativeValidationResult {
    bool stopped = true;          // the agency, its folder or the database was unusable (told)
    QVector<Rejection> rejections;
    QString folder;               // the agency's provincial folder
    // No rejection, or only messages beginning with "Avertissement".
    bool transferAllowed() const;
};

class AdministrativeValidation {
public:
    explicit AdministrativeValidation(const ProvincialValidationContext& context) : context_(context) {}

    // Shows the preparation's messages ("Agence introuvable", "Chemin SIGGA erroné!!!", "No.
    // officiel de votre agence introuvable", a database error) and answers a stopped result then.
    AdministrativeValidationResult run(const TransferSelection& selection, const TransferCriteria& criteria) const;

    // The 37 characters of a reformed-lot number: digits, ".", "-" and the letters but "V"
    // (compared upper-cased), up to the trimmed length; an empty text passes.
    static bool LotReforme(const QString& lot);
    // A lot text (Plot1 to Plot5) that names a reformed lot: 7 to 9 characters once trimmed,
    // accepted by LotReforme.
    static bool isReformedLot(const QString& lot);

private:
    const ProvincialValidationContext& context_;
};
