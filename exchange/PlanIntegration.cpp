/*
 * Turns one lot's management-plan polygons into stand rows and stand-layer polygons. run checks
 * the datasets and the lot, then Integration::run reads the plan, refuses a plan lying off the
 * lot's polygons, asks whether to replace the lot's existing stands, and follows one of two paths:
 * the field-form workbook (import, then renumbering through the assignment pairs) or the plan's
 * own attributes. Both paths fill a LayerEdit of added and deleted polygons and run inside write,
 * which makes the database changes and the layer replacement in one transaction, then reopens the
 * datasets on the lot. A failed check shows its message and throws Stop, which run turns into its
 * Result.
 */
#include "exchange/PlanIntegration.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

#include <qgsfeatureiterator.h>
#include <qgsgeometry.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>

#include "exchange/FieldImportSupport.h"
#include "exchange/FieldWorkbook.h"
#include "exchange/StandImport.h"
#include "map/LayerReplace.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "platform/Questions.h"
#include "platform/Rounding.h"
#include "sheets/StandRecords.h"
#include "shell/DatasetCatalogue.h"
#include "shell/rules/CascadeRules.h"
#include "shell/rules/RuleSupport.h"

namespace PlanIntegration {

QString countMismatch(int workbookStands, int planPolygons)
{
    return QStringLiteral("Le nombre de peuplements de Kizeo (%1) ne correspond pas avec le nombre de peuplements de la "
                          "couche (%2). Impossible de continuer.")
        .arg(workbookStands)
        .arg(planPolygons);
}

// Formats::fixed writes the area with one decimal; a count of 1 takes the singular sentence, any
// other count the plural one.
QString replacedStands(int count, const QString& lot, double hectares)
{
    const QString area = Formats::fixed(hectares, 1);
    if (count == 1)
        return QStringLiteral("Le peuplement du lot %1, %2 ha, sera remplacé, avec son inventaire, ses textes, ses travaux "
                              "prévus et son polygone.").arg(lot, area);
    return QStringLiteral("Les %1 peuplements du lot %2, %3 ha en tout, seront remplacés, avec leurs inventaires, textes, travaux "
                          "prévus et polygones.").arg(count).arg(lot, area);
}

QString planOffLot(const QString& lot, int outside, int total)
{
    // Checked with >= because polygonsOffLot counts at most every polygon; total is the plan's
    // whole polygon count, including "XX" and empty-geometry polygons that were never tested.
    if (outside >= total)
        return QStringLiteral("Le plan de gestion ne se trouve pas sur le lot %1 : ses polygones sont en dehors des polygones "
                              "du lot. Impossible de continuer.").arg(lot);
    return QStringLiteral("Le plan de gestion ne se trouve pas en entier sur le lot %1 : %2 de ses %3 polygones sont en "
                          "dehors des polygones du lot. Impossible de continuer.").arg(lot).arg(outside).arg(total);
}

// Longer numbers lose their leading characters: "1234" gives "234", "" gives "000".
QString threeCharacters(const QString& number) { return (QStringLiteral("000") + number).right(3); }

// Example: 13 500 m² gives 13.5, which rounds to 14 (the even one), so 1.4 ha; 12 500 m² gives
// 12.5, which rounds to 12, so 1.2 ha.
double standArea(double squareMetres) { return Rounding::halfEven(squareMetres / 1000, 0) / 10; }

// Index n - 1 of the table: "3" and "3.0" both give 15, while "2.5", "0", "8" or text give a null
// QVariant, so no height is written.
QVariant heightOfClass(const QString& chaCo)
{
    static const int heights[] = {25, 20, 15, 10, 6, 3, 1};
    bool ok = false;
    const double n = chaCo.trimmed().toDouble(&ok);
    if (!ok || n != std::floor(n) || n < 1 || n > 7) return QVariant();
    return heights[int(n) - 1];
}

namespace {

// The parameter names Pid_prop and Pid_peup are the ones passed to Dataset::reopen below.
const QString kLotStands = QStringLiteral("SELECT * FROM Inf_peup WHERE ID_PROP = :Pid_prop ORDER BY NO_PEUP");
const QString kWorks = QStringLiteral("SELECT * FROM Banque_t WHERE ID_PEUP = :Pid_peup");
const QString kInventory = QStringLiteral("SELECT * FROM Inf_inv WHERE ID_PEUP = :Pid_peup");
const QString kTexts = QStringLiteral("SELECT * FROM Mem_peup WHERE ID_PEUP = :Pid_peup");
// A plan polygon numbered exactly "XX" (compared with case) is never a stand, whatever its size.
const QString kNotStand = QStringLiteral("XX");

// A stop whose message was already shown (or needs none).
struct Stop {
    // Thrown by fail after its message, and directly where nothing needs saying;
    // PlanIntegration::run turns it into its Result and write catches it to abandon the
    // transaction.
    Result result;
};

// value is only set by numberPolygons; area is the geometry's area, compared with MinimumArea and
// turned into hectares by standArea as square metres.
struct PlanPolygon {
    QString number;  // NO_PEUP as written
    bool stand = false;
    int value = 0;   // the number, for a stand polygon
    double area = 0;
    QgsGeometry geometry;
    QgsFeature feature;
};

// A missing field or a null value both give an empty string, so "CODE_TRAV" absent and empty are
// treated alike.
QString attribute(const QgsFeature& f, const QgsFields& fields, const char* name)
{
    const int i = fields.lookupField(QLatin1String(name));
    if (i < 0) return QString();
    const QVariant v = f.attribute(i);
    return v.isNull() ? QString() : v.toString().trimmed();
}

// toInt refuses "3.0", "12a" and the empty string; " 12 " gives 12.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

[[noreturn]] void fail(const QString& message, Result result = Result::Failed)
{
    // Shown here, so the catch of Stop never shows the message again.
    Messages::show(message);
    throw Stop{result};
}

// Every feature is kept; one without geometry gets area 0 and so never passes MinimumArea.
QList<PlanPolygon> readPlan(QgsVectorLayer* plan)
{
    QList<PlanPolygon> polygons;
    const QgsFields fields = plan->fields();
    QgsFeatureIterator it = plan->getFeatures();
    for (QgsFeature f; it.nextFeature(f);) {
        PlanPolygon p;
        p.number = attribute(f, fields, "NO_PEUP");
        p.stand = p.number != kNotStand;
        p.geometry = f.geometry();
        p.area = p.geometry.isNull() ? 0 : p.geometry.area();
        p.feature = f;
        polygons << p;
    }
    return polygons;
}

// The number of every polygon that must be a stand; a polygon that is neither "XX" nor a number
// stops the command before anything changes.
void numberPolygons(QList<PlanPolygon>& polygons, bool onlyLarge)
{
    // With onlyLarge, a polygon of 1000 m² or less is skipped, so "12a" stops the command only on
    // a larger polygon.
    for (PlanPolygon& p : polygons) {
        if (!p.stand || (onlyLarge && p.area <= MinimumArea)) continue;
        const auto n = wholeNumber(p.number);
        if (!n)
            fail(QStringLiteral("Le polygone du plan numéroté « %1 » n'a pas un numéro de peuplement valide "
                                "(un nombre, ou XX pour un polygone qui n'est pas un peuplement). Impossible de continuer.")
                     .arg(p.number));
        p.value = *n;
    }
}

// The lot's stand keys before any change: they decide the replace question and which stand
// polygons are deleted.
QStringList lotStands(const QSqlDatabase& db, const QString& idProp)
{
    QStringList ids;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::run(q, QStringLiteral("SELECT ID_PEUP FROM Inf_peup WHERE ID_PROP = :id"), {{QStringLiteral("id"), idProp}});
    while (q.next()) ids << q.value(0).toString();
    return ids;
}

// The stand layer must take the change as a whole: checked before anything changes.
void checkStandLayer(QgsVectorLayer* stands)
{
    const QgsVectorDataProvider* provider = stands->dataProvider();
    // Both add and delete are needed, since the edit deletes the old polygons and adds the new
    // ones.
    const auto needed = QgsVectorDataProvider::AddFeatures | QgsVectorDataProvider::DeleteFeatures;
    if (!provider || (provider->capabilities() & needed) != needed)
        fail(QStringLiteral("La couche de peuplements %1 ne peut pas être modifiée.").arg(stands->name()));
    // A layer already in edit mode is refused rather than mixed with the user's pending changes.
    if (stands->isEditable())
        fail(QStringLiteral("La couche de peuplements %1 est en cours de modification : terminez ou annulez la "
                            "modification avant l'intégration.")
                 .arg(stands->name()));
    // ID_PEUP links each polygon to its stand; polygonsOf and standPolygon look it up without
    // checking again.
    if (stands->fields().lookupField(QStringLiteral("ID_PEUP")) < 0)
        fail(QStringLiteral("La couche de peuplements %1 n'a pas de champ ID_PEUP.").arg(stands->name()));
}

// The stand polygons of the given stands, to be deleted.
QSet<qint64> polygonsOf(QgsVectorLayer* stands, const QStringList& ids)
{
    QSet<qint64> found;
    // An empty list skips the scan of the whole layer.
    if (ids.isEmpty()) return found;
    const QSet<QString> keys(ids.cbegin(), ids.cend());
    const int key = stands->fields().lookupField(QStringLiteral("ID_PEUP"));
    QgsFeatureIterator it = stands->getFeatures();
    for (QgsFeature f; it.nextFeature(f);)
        if (keys.contains(f.attribute(key).toString().trimmed())) found << f.id();
    return found;
}

QgsFeature standPolygon(QgsVectorLayer* stands, const PlanPolygon& p, const QString& idPeup)
{
    QgsFeature f(stands->fields());
    f.setGeometry(p.geometry);
    // NO_PEUP, when the layer has it, takes the number as written in the plan, not its
    // three-character form.
    f.setAttribute(stands->fields().lookupField(QStringLiteral("ID_PEUP")), idPeup);
    const int number = stands->fields().lookupField(QStringLiteral("NO_PEUP"));
    if (number >= 0) f.setAttribute(number, p.number);
    return f;
}

void update(const QSqlDatabase& db, const QString& column, const QVariant& value, const QString& idPeup)
{
    // The column name goes into the statement text, so only the fixed names used in this file are
    // passed; the value and key are bound.
    execSql(db, QStringLiteral("UPDATE Inf_peup SET %1 = :v WHERE ID_PEUP = :id").arg(column), {{"v", value}, {"id", idPeup}});
}

// "<polygon>:<Kizeo>;" pairs, in order.
QList<QPair<QString, QString>> pairsOf(const QString& liste)
{
    QList<QPair<QString, QString>> pairs;
    // Example: "12:3;;15:4" gives ("12","3") and ("15","4"); an item without a colon is dropped.
    for (const QString& item : liste.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = item.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        pairs << qMakePair(item.left(colon).trimmed(), item.mid(colon + 1).trimmed());
    }
    return pairs;
}

// The lot as the user knows it: its number, with its key.
QString lotName(const QSqlDatabase& db, const QString& idProp)
{
    const QString lot = queryValue(db, QStringLiteral("SELECT LOT FROM Inf_prop WHERE ID_PROP = :id"), {{"id", idProp}})
                            .toString()
                            .trimmed();
    // A lot with LOT "15" reads as "15 (<ID_PROP>)"; an empty LOT leaves only the key.
    return lot.isEmpty() ? idProp : QStringLiteral("%1 (%2)").arg(lot, idProp);
}

// The union of the lot's polygons in the lot layer; empty when it has none there.
QgsGeometry lotShape(QgsVectorLayer* lots, const QString& idProp)
{
    // A null geometry means the plan's place cannot be checked, and run then skips the check and
    // adds LotNotOnMap to the question.
    if (!lots) return QgsGeometry();
    const int key = lots->fields().lookupField(QStringLiteral("ID_PROP"));
    if (key < 0) return QgsGeometry();
    QVector<QgsGeometry> parts;
    QgsFeatureIterator it = lots->getFeatures();
    for (QgsFeature f; it.nextFeature(f);)
        if (f.hasGeometry() && f.attribute(key).toString().trimmed() == idProp) parts << f.geometry();
    return parts.isEmpty() ? QgsGeometry() : QgsGeometry::unaryUnion(parts);
}

// How many plan polygons lie off the lot: less than half of their area within its polygons.
int polygonsOffLot(const QList<PlanPolygon>& polygons, const QgsGeometry& lot)
{
    int outside = 0;
    for (const PlanPolygon& p : polygons) {
        // Polygons without area are never counted, "XX" ones are. Example: a 4000 m² polygon with
        // 1500 m² within the lot is off it, since 1500 < 2000.
        if (p.geometry.isNull() || p.area <= 0) continue;
        const QgsGeometry within = p.geometry.intersection(lot);
        if (within.isNull() || within.area() < p.area / 2) ++outside;
    }
    return outside;
}

class Integration {
public:
    // Every query, update and the transaction use the connection of the Inf_peup dataset.
    explicit Integration(Context& c) : c_(c), db_(c.data.Inf_peup->database()) {}

    Result run()
    {
        QList<PlanPolygon> polygons = readPlan(c_.plan);
        // A plan drawn on another lot would replace this lot's stands with polygons far from them.
        const QString lot = lotName(db_, c_.idProp);
        const QgsGeometry lotPolygons = lotShape(c_.lots, c_.idProp);
        if (!lotPolygons.isNull()) {
            const int outside = polygonsOffLot(polygons, lotPolygons);
            // Stopped, not Failed: the plan is refused before anything changed.
            if (outside > 0) fail(planOffLot(lot, outside, polygons.size()), Result::Stopped);
        }
        const QStringList existing = lotStands(db_, c_.idProp);
        bool replace = true;
        // Only a lot with stands is asked; Cancel ends the command, No keeps the existing stands
        // on the plan path.
        if (!existing.isEmpty()) {
            const double hectares =
                queryValue(db_, QStringLiteral("SELECT SUM(SUPERF) FROM Inf_peup WHERE ID_PROP = :id"), {{"id", c_.idProp}})
                    .toDouble();
            QString stands = replacedStands(existing.size(), lot, hectares);
            if (lotPolygons.isNull()) stands += QStringLiteral("\n") + LotNotOnMap;
            const Messages::Answer answer = Questions::ask(Questions::Id::ReplaceLotPlan, {stands});
            if (answer == Messages::Answer::Cancel) return Result::Stopped;
            replace = answer == Messages::Answer::Yes;
        }
        // Asked even after the replace question; the answer chooses the path.
        const bool fromForms = Questions::yes(Questions::Id::ImportFieldForms);
        LayerEdit edit;
        if (fromForms) {
            prepareFromForms(polygons);
            checkStandLayer(c_.stands);
            // On the form path the existing stand polygons are deleted whatever the replace answer
            // was.
            edit.deleted = polygonsOf(c_.stands, existing);
            write([&] { integrateForms(polygons, edit); }, edit);
        } else {
            numberPolygons(polygons, true);
            checkStandLayer(c_.stands);
            // When the user keeps the stands, their polygons stay and the new stands are added
            // beside them.
            if (replace) edit.deleted = polygonsOf(c_.stands, existing);
            write([&] { integratePlan(polygons, replace ? existing : QStringList(), edit); }, edit);
        }
        // Reached only after write returned, so GPS points are written only when the stands are
        // committed.
        for (const FieldPointRows::Layer& layer : points_) FieldPointRows::writeEach(c_.writePoints, {&layer});
        Messages::show(Done);
        return Result::Done;
    }

private:
    // The workbook's stand numbers against the plan: every number found among the plan's stand
    // polygons, as many stands as stand polygons, then the assignment.
    void prepareFromForms(QList<PlanPolygon>& polygons)
    {
        const QString path = c_.obtainWorkbook ? c_.obtainWorkbook() : QString();
        // No workbook chosen ends the command without a message.
        if (path.isEmpty()) throw Stop{Result::Stopped};
        QString error;
        workbook_ = FieldWorkbook::Workbook::open(path, &error);
        if (!workbook_) fail(error);
        FieldWorkbook::Sheet sheet;
        try {
            // The range the import reads, not a shorter one.
            sheet = workbook_->read(QStringLiteral("inf_peup"), StandImport::StandRange);
            FieldImportSupport::requireColumn(sheet, QStringLiteral("NO_PEUP"));
        } catch (const DatasetError& e) {
            // A sheet that cannot be read or lacks NO_PEUP becomes the sheet's error message,
            // shown by fail.
            fail(FieldWorkbook::sheetError(QStringLiteral("inf_peup"), e.text));
        }
        // Here every non-"XX" polygon must be numbered, small ones too, since planCount counts
        // them all.
        numberPolygons(polygons, false);
        QSet<int> planNumbers;
        int planCount = 0;
        for (const PlanPolygon& p : polygons)
            if (p.stand) {
                planNumbers << p.value;
                ++planCount;
            }
        QStringList numbers;
        bool allMatched = true;
        for (int row = 0; row < sheet.rows.size(); ++row) {
            const QString text = sheet.text(row, QStringLiteral("NO_PEUP"));
            // Empty rows are not stands and count for nothing.
            if (text.isEmpty()) continue;
            const auto n = wholeNumber(text);
            if (!n)
                fail(FieldWorkbook::sheetError(
                    QStringLiteral("inf_peup"),
                    FieldWorkbook::valueError(QStringLiteral("NO_PEUP"), FieldWorkbook::Sheet::workbookRow(row), text,
                                              QStringLiteral("un numéro de peuplement doit être un nombre."))));
            // Numbers are normalised ("007" becomes "7") before they are given to the assignment
            // dialog.
            numbers << QString::number(*n);
            if (!planNumbers.contains(*n)) allMatched = false;
        }
        // Example: workbook 1, 2, 3 against plan 1, 2, 4 stops here because 3 is not in the plan;
        // workbook 1, 2 against plan 1, 1, 2 passes this check and fails the count.
        if (!allMatched) fail(Unmatched, Result::Stopped);
        if (numbers.size() != planCount) fail(countMismatch(numbers.size(), planCount), Result::Stopped);
        const std::optional<QString> liste = c_.assign ? c_.assign(numbers) : std::nullopt;
        // No dialog, or the dialog closed without a list, ends the command.
        if (!liste) throw Stop{Result::Stopped};
        pairs_ = pairsOf(*liste);
    }

    // Stands imported, renumbered by the pairs, then one stand polygon per large plan polygon
    // whose number an imported stand bears.
    void integrateForms(const QList<PlanPolygon>& polygons, LayerEdit& edit)
    {
        StandImport::Context ctx{c_.data, c_.idProp,
                                 [this](const FieldPointRows::Layer& layer) { points_ << layer; }};
        const StandImport::Outcome outcome = StandImport::Import_kizeo_peup(*workbook_, ctx);
        // The import has already said why it failed.
        if (!outcome.ok) throw Stop{Result::Failed};
        QStringList numbers = outcome.numbers;
        for (int i = 0; i < outcome.standIds.size(); ++i) {
            // A stand that no pair names keeps its own number.
            for (const auto& [polygon, kizeo] : pairs_)
                if (threeCharacters(kizeo) == outcome.numbers[i]) numbers[i] = threeCharacters(polygon);
            if (numbers[i] != outcome.numbers[i]) update(db_, QStringLiteral("NO_PEUP"), numbers[i], outcome.standIds[i]);
        }
        for (const PlanPolygon& p : polygons) {
            if (!p.stand || p.area <= MinimumArea) continue;
            // The first imported stand bearing the polygon's number takes its area and polygon.
            const int i = numbers.indexOf(threeCharacters(QString::number(p.value)));
            if (i < 0) continue;  // no stand bears its number: neither stand nor polygon
            update(db_, QStringLiteral("SUPERF"), standArea(p.area), outcome.standIds[i]);
            edit.added << standPolygon(c_.stands, p, outcome.standIds[i]);
        }
    }

    // One stand per large plan polygon from its attributes, with a planned line for a works code
    // of the catalogue.
    void integratePlan(const QList<PlanPolygon>& polygons, const QStringList& replaced, LayerEdit& edit)
    {
        // The replaced stands' dependent rows go first, then the lot's Inf_peup rows; nothing is
        // deleted when the user kept the stands.
        for (const QString& id : replaced) CascadeRules::deleteStandRows(db_, id);
        if (!replaced.isEmpty()) RuleSupport::deleteRows(db_, QStringLiteral("Inf_peup"), {{"ID_PROP", c_.idProp}});
        Dataset& stands = *c_.data.Inf_peup;
        Dataset& works = *c_.data.Banque_t;
        Dataset* catalogue = c_.data.wwTravaux;
        // Without a catalogue, no works line is written.
        if (catalogue && !catalogue->active()) catalogue->open();
        // The dataset is put on the lot before appending, so the new stands are added to the lot's
        // set.
        stands.reopen(kLotStands, {{QStringLiteral("Pid_prop"), c_.idProp}});
        const QgsFields fields = c_.plan->fields();
        for (const PlanPolygon& p : polygons) {
            if (!p.stand || p.area <= MinimumArea) continue;
            if (!stands.append()) throw SilentAbort{};
            // The key is read right after append and before post; the works line and the polygon
            // both use it.
            const QString idPeup = stands.field(QStringLiteral("ID_PEUP")).asString();
            const double area = standArea(p.area);
            stands.field(QStringLiteral("ID_PROP")).setValue(c_.idProp);
            stands.field(QStringLiteral("SUPERF")).setValue(area);
            stands.field(QStringLiteral("NO_PEUP")).setValue(threeCharacters(QString::number(p.value)));
            stands.field(QStringLiteral("NOM_P")).setValue(attribute(p.feature, fields, "GES_CO"));
            stands.field(QStringLiteral("AGE")).setValue(attribute(p.feature, fields, "CAG_CO"));
            stands.field(QStringLiteral("DENSITE")).setValue(attribute(p.feature, fields, "CDE_CO"));
            const QVariant height = heightOfClass(attribute(p.feature, fields, "CHA_CO"));
            // Written as text, and only for a valid height class.
            if (!height.isNull()) stands.field(QStringLiteral("HAUT")).setValue(height.toString());
            const QString code = attribute(p.feature, fields, "CODE_TRAV");
            // A works line is only written for a code found in the catalogue; its CODE_INT comes
            // from the located catalogue row.
            if (!code.isEmpty() && catalogue && catalogue->locate(QStringLiteral("CODE_TRAV"), code, true)) {
                // Reopened on each new stand, so the appended line belongs to that stand.
                works.reopen(kWorks, {{QStringLiteral("Pid_peup"), idPeup}});
                if (!works.append()) throw SilentAbort{};
                works.field(QStringLiteral("ID_PEUP")).setValue(idPeup);
                works.field(QStringLiteral("ID_PROP")).setValue(c_.idProp);
                works.field(QStringLiteral("CODE_INT")).setValue(catalogue->field(QStringLiteral("CODE_INT")).asString());
                works.field(QStringLiteral("SUPERF_P")).setValue(area);
                works.field(QStringLiteral("PRIORITE")).setValue(attribute(p.feature, fields, "PRIORITE"));
                if (!works.post()) throw SilentAbort{};
            }
            // The stand is posted after its works line; a post refused by a rule aborts
            // everything.
            if (!stands.post()) throw SilentAbort{};
            edit.added << standPolygon(c_.stands, p, idPeup);
        }
    }

    // The database work in one transaction, the stand layer written as its last step: a layer
    // that cannot be written rolls the stands back.
    void write(const std::function<void()>& work, LayerEdit& edit)
    {
        QString failure;
        bool ok = false;
        {
            // Scoped so the deferred messages end before showLot and before any failure message.
            RuleSupport::DeferredMessages deferred;
            try {
                inTransaction(db_, [&] {
                    work();
                    QString error;
                    // The layer is written last and inside the transaction; its failure is raised
                    // as DatasetError, so the database work is abandoned with it.
                    if (!edit.isEmpty() && !LayerReplace::apply(c_.stands, edit, &error)) throw DatasetError(error);
                });
                ok = true;
            } catch (const DatasetError& e) {
                failure = e.text;
            } catch (const SilentAbort&) {
                // the rule said why
            } catch (const Stop&) {
                // the import said why
            }
            // Whatever happened, a dataset left in edit mode is cancelled, so no half-filled
            // record is posted later.
            for (Dataset* ds : {c_.data.Inf_peup, c_.data.Banque_t, c_.data.wwInf_inv, c_.data.mem_peup})
                if (ds && ds->isEditing()) ds->cancel();
        }
        // Runs on success and failure alike, so the sheets show what the database holds.
        showLot();
        if (!ok) {
            // Points of an abandoned import are dropped, so run never writes them.
            points_.clear();
            if (!failure.isEmpty()) Messages::show(failure);
            throw Stop{Result::Failed};
        }
    }

    // The stand datasets on the lot as the database holds it, the first stand's rows with it.
    void showLot()
    {
        DatasetCatalogue& data = c_.data;
        data.Inf_peup->close();
        StandRecords::openLot(data, c_.idProp);
        // An empty lot gives an empty key, which opens the child datasets on no stand.
        const QString first = data.Inf_peup->isEmpty() ? QString() : data.Inf_peup->field(QStringLiteral("ID_PEUP")).asString();
        if (data.Banque_t) data.Banque_t->reopen(kWorks, {{QStringLiteral("Pid_peup"), first}});
        if (data.wwInf_inv) data.wwInf_inv->reopen(kInventory, {{QStringLiteral("Pid_peup"), first}});
        if (data.mem_peup) data.mem_peup->reopen(kTexts, {{QStringLiteral("Pid_peup"), first}});
    }

    Context& c_;
    QSqlDatabase db_;
    std::unique_ptr<FieldWorkbook::Workbook> workbook_;
    QList<QPair<QString, QString>> pairs_;
    QList<FieldPointRows::Layer> points_;
};

} // namespace

std::optional<Layers> openingChecks(bool standSheetShown, const QString& planLayer, const QString& standLayer,
                                    const std::function<QgsVectorLayer*(const QString& name)>& findLayer)
{
    // A layer named in the settings but no longer in the map is as good as none.
    const auto find = [&](const QString& name) { return name.isEmpty() || !findLayer ? nullptr : findLayer(name); };
    const auto refuse = [](const QString& message) -> std::optional<Layers> {
        Messages::show(message);
        return std::nullopt;
    };
    // Checked in this order; only the first failure is shown.
    if (!standSheetShown) return refuse(NoStandSheet);
    const Layers layers{find(planLayer), find(standLayer)};
    if (!layers.plan) return refuse(NoPlanLayer);
    if (!layers.stands) return refuse(NoStandLayer);
    return layers;
}

Result run(Context& context)
{
    // Missing datasets or layers are an error of the caller, raised rather than answered as a
    // Result.
    if (!context.data.Inf_peup || !context.data.Banque_t || !context.plan || !context.stands)
        throw DatasetError(QStringLiteral("Les données de l'intégration du plan ne sont pas disponibles."));
    if (context.idProp.isEmpty()) {
        Messages::show(QStringLiteral("Vous devez sélectionner une propriété dans l'arborescence"));
        return Result::Stopped;
    }
    // Kept alive until run returns, covering the whole integration.
    FieldImportSupport::ControlsOff controls({context.data.Inf_peup, context.data.Banque_t});
    try {
        return Integration(context).run();
    } catch (const Stop& stop) {
        // Every check and failure ends here as Stopped or Failed, its message already shown.
        return stop.result;
    }
}

} // namespace PlanIntegration
