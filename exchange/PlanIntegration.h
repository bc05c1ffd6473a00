#pragma once
// "Intégration du plan à la couche de peuplements": the management-plan polygons of the current
// lot become stand records and stand polygons, either from the field-form record (the stands
// imported from the workbook, renumbered to the plan's polygons through the assignment dialog) or
// from the plan's own attributes. Everything is checked first; the database changes are made in
// one transaction and the stand layer is written through the replace step as its last step, so a
// failure leaves the stands and the stand polygons as they were.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "platform/Questions.h"
#include <optional>

#include "exchange/FieldPointRows.h"
#include "map/ManagementPlan.h"

class DatasetCatalogue;
class QgsVectorLayer;

namespace PlanIntegration {

// The first line of the question before replacing a lot's stands, and the question before reading
// the field forms.
inline const QString Replace =
    Questions::text(Questions::Id::ReplaceLotPlan).section(QStringLiteral("\n\n"), 0, 0);
inline const QString FromForms = Questions::text(Questions::Id::ImportFieldForms);
inline const QString Done = QStringLiteral("Intégration terminée");
inline const QString Unmatched =
    QStringLiteral("Certains numéros de peuplements ne correspondent pas. Impossible de continuer.");
QString countMismatch(int workbookStands, int planPolygons);

// A stand number as three characters: the last three of "000" followed by it ("7" → "007").
QString threeCharacters(const QString& number);
// The stand area of a polygon: square metres / 1000 brought to a whole number (a half to the
// even one), / 10: hectares to the tenth.
double standArea(double squareMetres);
// The height of a height class (CHA_CO "1" to "7", compared as numbers); null for any other.
QVariant heightOfClass(const QString& chaCo);
// Only polygons larger than this become stands.
constexpr double MinimumArea = 1000;

struct Context {
    DatasetCatalogue& data;  // Inf_peup, Banque_t, wwTravaux (and the stand import's datasets)
    QString idProp;          // the current lot
    QgsVectorLayer* plan = nullptr;
    QgsVectorLayer* stands = nullptr;
    // The lot layer (key ID_PROP): the plan must lie on the current lot's polygons. Null, or a lot
    // without polygon there: the plan's place cannot be checked, and the question says so.
    QgsVectorLayer* lots = nullptr;
    // The workbook to import (FieldWorkbookSource::obtain); empty: none, the command ends.
    std::function<QString()> obtainWorkbook;
    // The assignment dialog on the workbook's stand numbers: its list of pairs
    // ("<polygon>:<Kizeo>;" per row), or nullopt when it was closed without "Confirmer".
    std::function<std::optional<QString>(const QStringList& numbers)> assign;
    // The imported GPS points, once everything is committed.
    std::function<void(const FieldPointRows::Layer& layer)> writePoints;
};

enum class Result {
    Done,     // "Intégration terminée" was shown
    Stopped,  // the user ended it, or a check refused it (its message shown); nothing changed
    Failed,   // an error (its message shown); nothing changed
};

// The map's layers the command works on.
struct Layers {
    QgsVectorLayer* plan = nullptr;
    QgsVectorLayer* stands = nullptr;
};
// The command's opening checks, in order, the first failing one ending it after its message: the
// stand sheet shown, a management-plan layer named and found in the map, a stand layer named and
// found. findLayer answers the map's vector layer of a name, or nullptr.
std::optional<Layers> openingChecks(bool standSheetShown, const QString& planLayer, const QString& standLayer,
                                    const std::function<QgsVectorLayer*(const QString& name)>& findLayer);
inline const QString NoStandSheet = QStringLiteral("Vous devez ouvrir votre formulaire de peuplement !!!");
using ManagementPlan::NoPlanLayer;
inline const QString NoStandLayer = QStringLiteral("Vous devez charger une couche de peuplement");

// What the replace question adds to its sentence: how many stands of which lot, and their area.
QString replacedStands(int count, const QString& lot, double hectares);
// The refusal of a plan that does not lie on the lot: count of its polygons of total outside.
QString planOffLot(const QString& lot, int outside, int total);
// Said in the question when the lot has no polygon to check the plan against.
inline const QString LotNotOnMap =
    QStringLiteral("Le lot n'a pas de polygone dans la couche des lots : la position du plan n'a pas pu être vérifiée.");

// The command after its opening checks.
Result run(Context& context);

} // namespace PlanIntegration
