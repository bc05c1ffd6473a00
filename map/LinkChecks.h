#pragma once
// The link checks of the exports: a record's polygons looked up by key in the layer of its role
// (works by ID_TRAVAUX, stands by ID_PEUP) and, in add mode, copied into an export layer with the
// record's values. The record comes as an explicit structure that the caller fills from its own
// rows (the invoice transfer from its lines, the yearly exports from their query rows), never
// from the current row of a dataset. Each key index is read once per LinkChecks object: one object
// serves a whole export run.
#include <QDateTime>
#include <QVariant>
#include <QString>
#include <QVector>
#include <memory>

class ExportLayer;
class KeyIndex;
class QgsVectorLayer;

namespace LinkRecords {

// "BSL" works line.
struct Bsl {
    QString noPresc, noRap, codePr, idArc;
};

// A plant request of the works line (Demande), in its table order.
struct PlantRequest {
    QString essence;
    int quantite = 0;
    int densite = 0;
};

// "GAS" works line: the row of the second agency's query and its plant requests.
struct Gas {
    QString noPresc;
    QString codeAct, codeTrav;
    double superficie = 0;
    QString typeEcol;
    bool ownerKnown = true; // the owner, cadastre and certification values below are the row's
    QString noProd, uniteC, rang, lot, certifie;
    QVector<PlantRequest> plants;
};

// "MRN" works line.
struct Mffp {
    QString noAg, noRap;
    QDate date;
    QString grEss, clAge, progr, codeTr, typTaux;
    double superf = 0, volPrel = 0;
    QString groupeTr, noConseil;
};

// Stand of the first agency's plan set.
struct Paf {
    QString noPlanG;
    bool lotKnown = true;
    QString noProd, municip, uniteC, rang, lot, noPeup, nomP;
    double superf = 0, totVol = 0;
};

// Stand of the "GAS" plan set.
struct PafGas {
    QString noPlanG;
    bool ownerKnown = true;
    QString noProd, lot, nomP, age, typeEco, certifie;
    double superf = 0;
};

// The plant values of a "GAS" works line, the same for each of its polygons.
struct GasPlants {
    QString essence[3];
    QVariant quantite[3]; // null when the request is absent
    int total = 0;
    int density = 0;      // quantity-weighted, half to even; 0 without plants
    bool any = false;
};
GasPlants gasPlants(const QVector<PlantRequest>& requests);

} // namespace LinkRecords

class LinkChecks {
public:
    // works and stands: the layers of the works and stand roles (null when not loaded).
    LinkChecks(QgsVectorLayer* works, QgsVectorLayer* stands);
    ~LinkChecks();

    // Works checks: true when a polygon has the key. Mode "A" adds every polygon of the key to
    // target (when given); any other mode only tests.
    bool Check_link(const QString& id, const QString& mode, ExportLayer* target, const LinkRecords::Bsl& row);
    bool Check_link_gas(const QString& id, const QString& mode, ExportLayer* target, const LinkRecords::Gas& row);
    bool Check_link_MFFP(const QString& id, const QString& mode, ExportLayer* target, const LinkRecords::Mffp& row);
    // Stand checks: the first polygon of the key is added; true when one was.
    bool Check_link_paf(const QString& id, ExportLayer* target, const LinkRecords::Paf& row);
    bool Check_link_paf_gas(const QString& id, ExportLayer* target, const LinkRecords::PafGas& row);

private:
    QVector<qint64> works(const QString& id);
    QVector<qint64> stands(const QString& id);

    QgsVectorLayer* works_;
    QgsVectorLayer* stands_;
    std::unique_ptr<KeyIndex> worksIndex_, standsIndex_;
};
