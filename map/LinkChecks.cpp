#include "map/LinkChecks.h"

#include <algorithm>

#include "map/ExportLayer.h"
#include "map/KeyIndex.h"
#include "platform/Rounding.h"

namespace LinkRecords {

GasPlants gasPlants(const QVector<PlantRequest>& requests)
{
    GasPlants plants;
    double weighted = 0;
    const int n = std::min<int>(3, requests.size());
    for (int k = 0; k < n; ++k) plants.total += requests.at(k).quantite;
    for (int k = 0; k < n; ++k) {
        const PlantRequest& r = requests.at(k);
        plants.essence[k] = r.essence;
        plants.quantite[k] = r.quantite;
        if (plants.total != 0) weighted += double(r.quantite) / plants.total * 100 * r.densite;
    }
    plants.any = n > 0;
    plants.density = plants.total != 0 ? int(Rounding::halfEven(weighted / 100, 0)) : 0;
    return plants;
}

} // namespace LinkRecords

namespace {

// A number field from a record's text: null when the text is not a number.
QVariant number(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? QVariant(value) : QVariant();
}

QVariant certification(const QString& certifie) { return certifie == QLatin1String("O") ? 1 : 0; }

} // namespace

LinkChecks::LinkChecks(QgsVectorLayer* works, QgsVectorLayer* stands) : works_(works), stands_(stands) {}

LinkChecks::~LinkChecks() = default;

QVector<qint64> LinkChecks::works(const QString& id)
{
    if (!works_ || id.trimmed().isEmpty()) return {};
    if (!worksIndex_) worksIndex_ = std::make_unique<KeyIndex>(KeyIndex::build(works_, QStringLiteral("ID_TRAVAUX")));
    return worksIndex_->ids(id);
}

QVector<qint64> LinkChecks::stands(const QString& id)
{
    if (!stands_ || id.trimmed().isEmpty()) return {};
    if (!standsIndex_) standsIndex_ = std::make_unique<KeyIndex>(KeyIndex::build(stands_, QStringLiteral("ID_PEUP")));
    return standsIndex_->ids(id);
}

bool LinkChecks::Check_link(const QString& id, const QString& mode, ExportLayer* target, const LinkRecords::Bsl& row)
{
    const QVector<qint64> ids = works(id);
    if (mode == QLatin1String("A") && target) {
        const QVariantMap values{{"NOPRESC", row.noPresc}, {"DATE_R", row.noRap}, {"CODE_PR", row.codePr},
                                 {"ID_KALDO", row.idArc}};
        for (qint64 fid : ids) target->add(works_, fid, values);
    }
    return !ids.isEmpty();
}

bool LinkChecks::Check_link_gas(const QString& id, const QString& mode, ExportLayer* target, const LinkRecords::Gas& row)
{
    const QVector<qint64> ids = works(id);
    if (mode == QLatin1String("A") && target && !ids.isEmpty()) {
        QVariantMap values{{"NO_PRESCR", row.noPresc},
                           {"CO_PROD", number(row.codeAct).isNull() ? QVariant() : QVariant(row.codeAct.trimmed().toInt())},
                           {"CO_TRAV", row.codeTrav},
                           {"SUP_TRAIT", row.superficie},
                           {"TY_ECO", row.typeEcol}};
        // Every polygon of the line carries the same plant values.
        const LinkRecords::GasPlants plants = LinkRecords::gasPlants(row.plants);
        if (plants.any) values.insert(QStringLiteral("SUP_TRAIT"), 0);
        static const char* essences[] = {"ESS_1", "ESS_2", "ESS_3"};
        static const char* quantities[] = {"NB_PLT_E1", "NB_PLT_E2", "NB_PLT_E3"};
        for (int k = 0; k < 3; ++k) {
            if (plants.quantite[k].isNull()) continue;
            values.insert(QLatin1String(essences[k]), plants.essence[k]);
            values.insert(QLatin1String(quantities[k]), plants.quantite[k]);
        }
        values.insert(QStringLiteral("NB_PLT_TOT"), plants.total);
        values.insert(QStringLiteral("DENSITE"), plants.density);
        if (row.ownerKnown) {
            values.insert(QStringLiteral("NO_PROD"), row.noProd);
            values.insert(QStringLiteral("NO_CANT"), number(row.uniteC));
            values.insert(QStringLiteral("NO_RANG"), number(row.rang.left(2)));
            values.insert(QStringLiteral("NO_LOT"), row.lot);
            values.insert(QStringLiteral("CERTIFICA"), certification(row.certifie));
        }
        for (qint64 fid : ids) target->add(works_, fid, values);
    }
    return !ids.isEmpty();
}

bool LinkChecks::Check_link_MFFP(const QString& id, const QString& mode, ExportLayer* target, const LinkRecords::Mffp& row)
{
    const QVector<qint64> ids = works(id);
    if (mode == QLatin1String("A") && target && !ids.isEmpty()) {
        const QVariantMap values{{"NO_AG", row.noAg},         {"NO_RAP", row.noRap},   {"DATE", row.date},
                                 {"GR_ESS", row.grEss},       {"CL_AGE", row.clAge},   {"PROGR", row.progr},
                                 {"CODE_TR", number(row.codeTr)}, {"TYP_TAUX", row.typTaux}, {"SUPERF", row.superf},
                                 {"VOL_PREL", row.volPrel},   {"GROUPE_TR", row.groupeTr}, {"NO_CONSEIL", row.noConseil}};
        for (qint64 fid : ids) target->add(works_, fid, values);
    }
    return !ids.isEmpty();
}

bool LinkChecks::Check_link_paf(const QString& id, ExportLayer* target, const LinkRecords::Paf& row)
{
    const QVector<qint64> ids = stands(id);
    if (ids.isEmpty() || !target) return false;
    QVariantMap values{{"NOPRESC", row.noPlanG}, {"ID_KALDO", id}};
    if (row.lotKnown) {
        values.insert(QStringLiteral("STATUT"), row.noProd);
        values.insert(QStringLiteral("VILLE"), row.municip);
        values.insert(QStringLiteral("CANTON"), row.uniteC);
        values.insert(QStringLiteral("RANG"), row.rang.left(2));
        values.insert(QStringLiteral("LOT"), row.lot);
        values.insert(QStringLiteral("SUPERFICIE"), row.superf);
        values.insert(QStringLiteral("STRATE"), row.noPeup);
        values.insert(QStringLiteral("NOM_PEUP"), row.nomP);
        values.insert(QStringLiteral("VOLUME"), row.totVol);
    }
    target->add(stands_, ids.first(), values);
    return true;
}

bool LinkChecks::Check_link_paf_gas(const QString& id, ExportLayer* target, const LinkRecords::PafGas& row)
{
    const QVector<qint64> ids = stands(id);
    if (ids.isEmpty() || !target) return false;
    QVariantMap values{{"NO_PRESCR", row.noPlanG}};
    if (row.ownerKnown) {
        values.insert(QStringLiteral("NO_PROD"), row.noProd);
        values.insert(QStringLiteral("NO_LOT"), row.lot);
        values.insert(QStringLiteral("SUP_TRAIT"), row.superf);
        values.insert(QStringLiteral("NOM_PEUP"), row.nomP);
        values.insert(QStringLiteral("CL_AGE"), row.age);
        values.insert(QStringLiteral("TY_ECO"), row.typeEco);
        values.insert(QStringLiteral("CERTIFICA"), certification(row.certifie));
    }
    target->add(stands_, ids.first(), values);
    return true;
}
