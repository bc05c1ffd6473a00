/*
 * Looks up the polygons a record names and, in add mode, copies them into an export layer with the
 * record's values. Each check asks works() or stands() for the feature ids of its key. The index
 * behind each is built from its layer on the first non-blank lookup and reused by every later
 * check of the same object. The works checks build one list of values per record and add every
 * polygon of the key with it; the stand checks add only the first polygon. gasPlants turns a GAS
 * line's plant requests into the plant columns shared by all its polygons.
 */
#include "map/LinkChecks.h"

#include <algorithm>

#include "map/ExportLayer.h"
#include "map/KeyIndex.h"
#include "platform/Rounding.h"

namespace LinkRecords {

// Only the first three requests count, both in the total and in the columns; a fourth and later
// ones are ignored.
GasPlants gasPlants(const QVector<PlantRequest>& requests)
{
    GasPlants plants;
    double weighted = 0;
    const int n = std::min<int>(3, requests.size());
    for (int k = 0; k < n; ++k) plants.total += requests.at(k).quantite;
    for (int k = 0; k < n; ++k) {
        const PlantRequest& r = requests.at(k);
        // Entries past n keep their defaults, an empty essence and a null quantity, which
        // Check_link_gas writes as empty columns.
        plants.essence[k] = r.essence;
        plants.quantite[k] = r.quantite;
        // Each density is weighted by its request's share of the total: quantities 600 and 400
        // with densities 2000 and 1500 give 0.6·100·2000 + 0.4·100·1500 = 180000. A zero total
        // skips the division and leaves the density at 0.
        if (plants.total != 0) weighted += double(r.quantite) / plants.total * 100 * r.densite;
    }
    plants.any = n > 0;
    // The sum is divided back by 100 and rounded once, by Rounding::halfEven to no decimals:
    // 180000 gives 1800.
    plants.density = plants.total != 0 ? int(Rounding::halfEven(weighted / 100, 0)) : 0;
    return plants;
}

} // namespace LinkRecords

namespace {

// A number field from a record's text: null when the text is not a number.
QVariant number(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are ignored: " 12 " gives 12, while "12a" or an empty text gives null
    // rather than 0.
    const double value = text.trimmed().toDouble(&ok);
    return ok ? QVariant(value) : QVariant();
}

// Only an exact capital "O" certifies; "o", " O" or an empty text give 0.
QVariant certification(const QString& certifie) { return certifie == QLatin1String("O") ? 1 : 0; }

} // namespace

LinkChecks::LinkChecks(QgsVectorLayer* works, QgsVectorLayer* stands) : works_(works), stands_(stands) {}

LinkChecks::~LinkChecks() = default;

QVector<qint64> LinkChecks::works(const QString& id)
{
    // A blank key answers no polygon without building the index; the first other key reads the
    // whole works layer once into worksIndex_, which later calls reuse.
    if (!works_ || id.trimmed().isEmpty()) return {};
    if (!worksIndex_) worksIndex_ = std::make_unique<KeyIndex>(KeyIndex::build(works_, QStringLiteral("ID_TRAVAUX")));
    return worksIndex_->ids(id);
}

QVector<qint64> LinkChecks::stands(const QString& id)
{
    // As works(), on the stands layer keyed by ID_PEUP.
    if (!stands_ || id.trimmed().isEmpty()) return {};
    if (!standsIndex_) standsIndex_ = std::make_unique<KeyIndex>(KeyIndex::build(stands_, QStringLiteral("ID_PEUP")));
    return standsIndex_->ids(id);
}

bool LinkChecks::Check_link(const QString& id, const QString& mode, ExportLayer* target, const LinkRecords::Bsl& row)
{
    // The lookup runs in every mode, so the result tells whether the key exists even when nothing
    // is added.
    const QVector<qint64> ids = works(id);
    if (mode == QLatin1String("A") && target) {
        static const QStringList names{"NOPRESC", "DATE_R", "CODE_PR", "ID_KALDO"};
        // Names and values are matched by position (DATE_R takes noRap, ID_KALDO takes idArc), so
        // both lists must change together.
        const QVector<QVariant> values = target->ordered(names, {row.noPresc, row.noRap, row.codePr, row.idArc});
        // One value list serves every polygon of the key.
        for (qint64 fid : ids) target->addOrdered(works_, fid, values);
    }
    return !ids.isEmpty();
}

bool LinkChecks::Check_link_gas(const QString& id, const QString& mode, ExportLayer* target, const LinkRecords::Gas& row)
{
    const QVector<qint64> ids = works(id);
    if (mode == QLatin1String("A") && target && !ids.isEmpty()) {
        // Every polygon of the line carries the same plant values.
        const LinkRecords::GasPlants plants = LinkRecords::gasPlants(row.plants);
        // When the owner is unknown, the owner, cadastre and certification columns are written
        // null rather than from the row's strings.
        const auto owner = [&](const QVariant& v) { return row.ownerKnown ? v : QVariant(); };
        // An essence is written only beside a quantity that exists, so the columns of an absent
        // request stay empty in pairs.
        const auto essence = [&](int k) { return plants.quantite[k].isNull() ? QVariant() : QVariant(plants.essence[k]); };
        static const QStringList names{"NO_PRESCR", "CO_PROD", "CO_TRAV", "SUP_TRAIT", "TY_ECO", "ESS_1", "NB_PLT_E1",
                                       "ESS_2", "NB_PLT_E2", "ESS_3", "NB_PLT_E3", "NB_PLT_TOT", "DENSITE", "NO_PROD",
                                       "NO_CANT", "NO_RANG", "NO_LOT", "CERTIFICA"};
        // SUP_TRAIT is 0 for a line with any plant request and its area otherwise; NO_RANG takes
        // the first two characters of the rank as a number ("05A" gives 5), and NO_CANT the
        // cadastral unit as a number.
        const QVector<QVariant> values = target->ordered(
            // The work code as a number: one that is not (a text code) is named by the export.
            names, {row.noPresc, row.codeAct.trimmed().isEmpty() ? QVariant() : QVariant(row.codeAct.trimmed()),
                    row.codeTrav, plants.any ? QVariant(0) : QVariant(row.superficie), row.typeEcol,
                    essence(0), plants.quantite[0], essence(1), plants.quantite[1], essence(2), plants.quantite[2],
                    plants.total, plants.density, owner(row.noProd), owner(number(row.uniteC)),
                    owner(number(row.rang.left(2))), owner(row.lot), owner(certification(row.certifie))});
        for (qint64 fid : ids) target->addOrdered(works_, fid, values);
    }
    return !ids.isEmpty();
}

bool LinkChecks::Check_link_MFFP(const QString& id, const QString& mode, ExportLayer* target, const LinkRecords::Mffp& row)
{
    const QVector<qint64> ids = works(id);
    if (mode == QLatin1String("A") && target && !ids.isEmpty()) {
        static const QStringList names{"NO_AG",    "NO_RAP", "DATE",     "GR_ESS",    "CL_AGE",    "PROGR",
                                       "CODE_TR",  "TYP_TAUX", "SUPERF", "VOL_PREL", "GROUPE_TR", "NO_CONSEIL"};
        // A blank work code is written null; any other goes trimmed.
        const QVector<QVariant> values = target->ordered(
            names, {row.noAg, row.noRap, row.date, row.grEss, row.clAge, row.progr,
                    row.codeTr.trimmed().isEmpty() ? QVariant() : QVariant(row.codeTr.trimmed()), row.typTaux,
                    row.superf, row.volPrel, row.groupeTr, row.noConseil});
        for (qint64 fid : ids) target->addOrdered(works_, fid, values);
    }
    return !ids.isEmpty();
}

bool LinkChecks::Check_link_paf(const QString& id, ExportLayer* target, const LinkRecords::Paf& row)
{
    const QVector<qint64> ids = stands(id);
    // A missing target returns false even when the key is found, whereas the works checks report
    // the key either way.
    if (ids.isEmpty() || !target) return false;
    // ID_KALDO always takes the key and NOPRESC the plan number; when lotKnown is false every
    // other column is null.
    const auto lot = [&](const QVariant& v) { return row.lotKnown ? v : QVariant(); };
    static const QStringList names{"NOPRESC", "ID_KALDO", "STATUT", "VILLE",  "CANTON",   "RANG",
                                   "LOT",     "SUPERFICIE", "STRATE", "NOM_PEUP", "VOLUME"};
    // Only the first id of the key is added, whatever others share it.
    target->addOrdered(stands_, ids.first(),
                target->ordered(names, {row.noPlanG, id, lot(row.noProd), lot(row.municip), lot(row.uniteC),
                                        lot(row.rang.left(2)), lot(row.lot), lot(row.superf), lot(row.noPeup),
                                        lot(row.nomP), lot(row.totVol)}));
    return true;
}

bool LinkChecks::Check_link_paf_gas(const QString& id, ExportLayer* target, const LinkRecords::PafGas& row)
{
    const QVector<qint64> ids = stands(id);
    if (ids.isEmpty() || !target) return false;
    // Only NO_PRESCR escapes owner(): it is filled whether or not the owner is known.
    const auto owner = [&](const QVariant& v) { return row.ownerKnown ? v : QVariant(); };
    static const QStringList names{"NO_PRESCR", "NO_PROD", "NO_LOT", "SUP_TRAIT", "NOM_PEUP", "CL_AGE", "TY_ECO",
                                   "CERTIFICA"};
    target->addOrdered(stands_, ids.first(),
                target->ordered(names, {row.noPlanG, owner(row.noProd), owner(row.lot), owner(row.superf),
                                        owner(row.nomP), owner(row.age), owner(row.typeEco),
                                        owner(certification(row.certifie))}));
    return true;
}
