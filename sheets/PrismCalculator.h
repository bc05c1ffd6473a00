#pragma once
// The species-volume tab of the prescription sheet, without a screen: the footer totals of the
// species rows, the removed share of basal area ("Moy P.") and the prism calculator that turns a
// point-sampling survey (prism factor 2) into basal area, stems and volume per hectare.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Dataset;

namespace PrismCalculator {

// Sums of TNM_NB_HA, TNM_PR_HA, TM_NB_HA, the mean of TM_DIAM, sums of VOL_HA, SURFT_HA,
// SURFT_RES and POURC_ENL over the prescription's species rows (0 when none).
struct Totals {
    double values[8] = {};
    double surfaceSum() const { return values[5]; }
    double residualSum() const { return values[6]; }
};
Totals totals(const QSqlDatabase& db, const QString& noPresc);

// The footers of the columns TNM_NB_HA, TNM_PR_HA, TM_NB_HA, TM_DIAM, VOL_HA, SURFT_HA and
// SURFT_RES, in that order: grouped thousands, 2 decimals ("1 234.50").
QStringList footer(const Totals& totals);
// The columns those footers belong to.
QStringList footerColumns();

// (S - R) / S in per cent with 2 decimals (halves to even); nullopt when S is 0.
std::optional<double> removedShare(const Totals& totals);

// One line of the calculator: prism tally, height (m) and mean diameter (cm), as typed.
struct Slot {
    QString prism, height, diameter;
};

enum class Outcome {
    Done,      // rows computed (or nothing to compute): the calculator closes
    Refused,   // a message was shown, nothing changed: the calculator stays open
};

// Computes the filled entries into the species rows of the dataset (in its order, one slot per row,
// slot i on row i), posting each row through the dataset's rules, all in one transaction. Every
// slot is checked before any row changes; a refusal names the slot. A species without a row in
// Essence gets no volume; filled entries beyond the rows are ignored; both are said after the work.
Outcome compute(Dataset& species, const QString& plots, const QVector<Slot>& entries);

} // namespace PrismCalculator
