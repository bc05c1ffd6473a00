/*
 * Finds which vector layer plays each role by its key field, and copies the result into the
 * program-wide state. scan walks the layers in order, lets each later carrier overwrite the role's
 * name and gathers every carrier so that the first five roles can report duplicates. keyFieldOf
 * looks at a single layer's fields, and apply stores a Result.
 */
#include "map/LayerRoles.h"

#include "shell/Global_v.h"

namespace LayerRoles {

namespace {

// One role: the key field that marks it, the Result member it fills, and the French text that
// opens its duplicate report.
struct Role {
    const char* keyField;
    QString Result::*name;
    const char* duplicateMessage; // null: duplicates are not reported
};

const Role Roles[] = {
    {"ID_PROP", &Result::lot, "Vous avez plus d'une couche de lot, verifiez les couches "},
    {"ID_PEUP", &Result::peuplement, "Vous avez plus d'une couche de peuplement, verifiez les couches "},
    {"ID_PRESC", &Result::prescription, "Vous avez plus d'une couche de parcelles, verifiez les couches "},
    {"ID_TRAVAUX", &Result::travaux, "Vous avez plus d'une couche de travaux executes, verifiez les couches "},
    {"ID_PAF", &Result::paf, "Vous avez plus d'une couche de PAF, verifiez les couches "},
    {"ID_PAIE", &Result::paie, nullptr},
    {"TCO_CO", &Result::tco, nullptr},
    {"ID_PPMV", &Result::ppmv, nullptr},
    {"NO_LOT", &Result::lotReforme, nullptr},
};
constexpr int RoleCount = int(sizeof(Roles) / sizeof(Roles[0]));
// The message lists ten names at most, each followed by a blank; unused slots are lone blanks.
constexpr int ListedNames = 10;

} // namespace

// Roles are the outer loop, so the earliest role wins: fields {"id_peup", "Id_Prop"} give
// "Id_Prop", spelled as the layer spells it.
QString keyFieldOf(const QStringList& fields)
{
    for (const Role& role : Roles)
        for (const QString& field : fields)
            if (field.compare(QLatin1String(role.keyField), Qt::CaseInsensitive) == 0) return field;
    return {};
}

Result scan(const QList<LayerInfo>& layers)
{
    Result result;
    QList<QStringList> carriers;
    for (int i = 0; i < RoleCount; ++i) carriers << QStringList();
    for (const LayerInfo& layer : layers) {
        // A raster never plays a role; a visible one only sets rasterActif.
        if (layer.raster) {
            if (layer.visible) result.rasterActif = true;
            continue;
        }
        for (const QString& field : layer.fields) {
            // Upper-casing makes the match case-blind, as keyFieldOf's is.
            const QString key = field.toUpper();
            for (int i = 0; i < RoleCount; ++i) {
                if (key != QLatin1String(Roles[i].keyField)) continue;
                // Each later carrier overwrites the name, so the last one in the list keeps the
                // role.
                result.*(Roles[i].name) = layer.name;
                carriers[i] << layer.name;
            }
        }
    }
    for (int i = 0; i < RoleCount; ++i) {
        if (!Roles[i].duplicateMessage || carriers[i].size() < 2) continue;
        QString text = QString::fromUtf8(Roles[i].duplicateMessage);
        // Always ten slots: carriers A and B give the opening text, then "A B ", then eight lone
        // blanks; carriers past the tenth are left out.
        for (int slot = 0; slot < ListedNames; ++slot)
            text += (slot < carriers[i].size() ? carriers[i].at(slot) : QString()) + QLatin1Char(' ');
        result.messages << text;
    }
    return result;
}

// Every role is overwritten, so a role the scan did not find is cleared to an empty name.
void apply(const Result& r)
{
    Global_v::Layer_lot = r.lot;
    Global_v::Layer_peuplement = r.peuplement;
    Global_v::Layer_prescription = r.prescription;
    Global_v::Layer_travaux = r.travaux;
    Global_v::Layer_paf = r.paf;
    Global_v::Layer_paie = r.paie;
    Global_v::Layer_tco = r.tco;
    Global_v::Layer_ppmv = r.ppmv;
    Global_v::Layer_lot_reforme = r.lotReforme;
    Global_v::Raster_actif = r.rasterActif;
}

} // namespace LayerRoles
