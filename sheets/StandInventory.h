#pragma once
// The stand inventory's arithmetic, without any widget: a species' basal area from its prism
// count, its volume, the totals by species group (Cal_totaux_inv) and the group prism
// calculation. Each works on the inventory and stand datasets with its inputs given, so the
// stand sheet and the stand import of the field-forms workbook run the same code.
//
//   QString error;
//   if (!StandInventory::convertPrismCount(inv, "SAB", "7", "5", previous, db, &error)) Messages::show(error);
//   StandInventory::Cal_totaux_inv(inv, stand);      // after an imported stand was posted
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Dataset;

namespace StandInventory {

// The 26 species of the inventory row, as its two pages show them.
const QStringList& firstPageSpecies();  // "Inventaire": SAB … AUT (12)
const QStringList& nextPageSpecies();   // "suite ....": CET … BOP (14)
// The four species groups, in order: SE, AR, TP, AF.
const QStringList& groups();
QString groupCaption(const QString& group);
const QStringList& groupSpecies(const QString& group);
// The group of a species code ("" when none).
QString groupOf(const QString& code);

// The species codes of ESS_P or ESS_P_SI: split at "/" or "\", blanks dropped, the first six.
QStringList splitSpecies(const QString& summary);

// A whole number typed in an editor, none below zero ("7", " 12 ", "1 500"); nullopt for an empty
// text, a letter, a decimal or a negative number.
std::optional<int> wholeNumber(const QString& text);
// The number of sample points typed in "Nb. PE", when it is one a basal area can be divided by.
std::optional<double> samplePoints(const QString& nbPe);

// Basal area in m²/ha of a prism count: count × 2 / Nb. PE to the hundredth (2 m²/ha per counted
// tree). nullopt with a French message when the count is not a number, or negative, or Nb. PE is
// empty, zero or not a number.
std::optional<double> basalArea(const QString& count, const QString& nbPe, QString* error);
// Volume in m³/ha: basal area × height × taper coefficient × solid-volume factor, to the hundredth.
double speciesVolume(double basalArea, double height, double coefDef, double solideApp);

struct Coefficients {
    double coefDef = 0;
    double solideApp = 0;
};
// The taper and solid-volume coefficients of the Essence row whose code is code, compared
// without regard to case; nullopt when there is none. Also reads the group rows (" SE").
std::optional<Coefficients> coefficients(const QSqlDatabase& db, const QString& code);

// The prism count typed for species code: ST_<code> = basalArea(count, nbPe) in the inventory
// row being edited, and VOL_H_<code> follows when HAUT_<code> holds a height and the species has
// coefficients. On an error nothing is kept: ST_<code> gets back previous (its value before the
// count was typed), the message is in error, and the answer is false.
bool convertPrismCount(Dataset& inventory, const QString& code, const QString& count, const QString& nbPe,
                       const QVariant& previous, const QSqlDatabase& db, QString* error);
// The species volume after its height was typed: when the inventory row is being edited, Nb. PE
// holds a text and the species has coefficients, VOL_H_<code> = speciesVolume(ST, HAUT, …); a
// height emptied empties the volume. False when nothing was changed.
bool updateSpeciesVolume(Dataset& inventory, const QString& code, const QString& nbPe, const QSqlDatabase& db);

// The totals by species group of the stand's inventory: writes <g>_SURFT and <g>_VOL (sums of
// ST_<c> and VOL_H_<c> over the group's species), TOT_SURF and TOT_VOL (sums of the four as
// stored). Within the record's edit of the stand (the sheet's button: withinRecordEdit) they only
// change the edit (its ✔ stores them, its ✘ drops them); otherwise (an imported stand) the
// inventory row is posted first and the stand put in edit and posted. False when a post was
// refused (the stand then stays in edit with its values).
bool Cal_totaux_inv(Dataset& inventory, Dataset& stand, bool withinRecordEdit = false);

// The group prism calculation box: per group its prism points, height and mean diameter as
// typed, and the group's taper coefficient; the number of plots as typed.
struct GroupPrism {
    QString points = QStringLiteral("0");
    QString height = QStringLiteral("0");
    QString diameter = QStringLiteral("0");
    double coefficient = 0;
};
struct PrismBox {
    GroupPrism group[4];  // SE, AR, TP, AF
    QString plots = QStringLiteral("0");
};
// Reads the four group coefficients (Essence rows " SE", " AR", " TP", " AF"; 0 when missing).
void readGroupCoefficients(const QSqlDatabase& db, PrismBox* box);
// Applies the box to the stand (posted, unless withinRecordEdit: the values then wait for the
// record's ✔). With plots > 0, per group: <g>_SURFT = points × 2 /
// plots to the hundredth; TOT_SURF their sum; where the diameter is not 0, <g>_NBT_M = S / (π ×
// (D/200)²) to the hundredth; <g>_DIAM_M = D; <g>_VOL = S × height × coefficient to the
// hundredth, S being <g>_SURFT as stored. Whatever the plots, TOT_VOL = the four volumes' sum.
// A text that is not a whole number: the French message in error, false, the stand untouched.
bool applyGroupPrism(Dataset& stand, const PrismBox& box, QString* error, bool withinRecordEdit = false);

} // namespace StandInventory
