/*
 * Turns a prism survey into per-hectare figures on the species rows, and reads their totals for
 * the tab's footers. totals runs one aggregate query over Presc_inv. footer formats seven of its
 * eight values, and footerColumns names their columns in the same order. removedShare derives the
 * removed percentage from the surface and residual sums. compute first checks the plot count and
 * every filled slot. Only then does it write the slots, in one transaction, onto the rows of the
 * species dataset with the same index. Afterwards it restores the dataset's position and reports
 * the species without a coefficient and the slots that had no row.
 */
#include "sheets/PrismCalculator.h"

#include <QSqlQuery>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "platform/Rounding.h"
#include "sheets/StandInventory.h"
#include "shell/rules/RuleSupport.h"

namespace PrismCalculator {

namespace {

constexpr double PrismFactor = 2;
constexpr double Pi = 3.141593;

using StandInventory::wholeNumber;  // none below zero

// A slot whose tally is not "0" is to be computed (an empty tally included: it is then refused
// as not a number rather than skipped unseen).
bool filled(const Slot& slot) { return slot.prism != QLatin1String("0"); }

// One checked slot: its target row, its parsed figures, and its diameter as typed, kept for
// TM_DIAM.
struct Reading {
    int row = 0;
    int prism = 0, height = 0, diameter = 0;
    bool withDiameter = false;
    QString diameterText;
};

} // namespace

// An aggregate query yields one row even with no species rows. Its NULL sums convert to 0, so
// every value is 0 for an unknown prescription.
Totals totals(const QSqlDatabase& db, const QString& noPresc)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::run(q,
                    QStringLiteral("SELECT SUM(TNM_NB_HA), SUM(TNM_PR_HA), SUM(TM_NB_HA), AVG(TM_DIAM), SUM(VOL_HA), "
                                   "SUM(SURFT_HA), SUM(SURFT_RES), SUM(POURC_ENL) FROM Presc_inv WHERE NO_PRESC = :p"),
                    {{"p", noPresc}});
    Totals t;
    if (q.next())
        for (int i = 0; i < 8; ++i) t.values[i] = q.value(i).toDouble();
    return t;
}

QStringList footerColumns()
{
    return {QStringLiteral("TNM_NB_HA"), QStringLiteral("TNM_PR_HA"), QStringLiteral("TM_NB_HA"), QStringLiteral("TM_DIAM"),
            QStringLiteral("VOL_HA"),    QStringLiteral("SURFT_HA"),  QStringLiteral("SURFT_RES")};
}

// The eighth value, POURC_ENL, is left out, matching footerColumns.
QStringList footer(const Totals& totals)
{
    QStringList out;
    for (int i = 0; i < 7; ++i) out << Formats::grouped(totals.values[i], 2);
    return out;
}

// Example: S = 3 and R = 2 give 1 / 3 × 100 × 100 = 3333.33, rounded to 3333, which is 33.33 %.
std::optional<double> removedShare(const Totals& totals)
{
    const double s = totals.surfaceSum();
    if (s == 0) return std::nullopt;
    return Rounding::halfEven((s - totals.residualSum()) / s * 100 * 100, 0) / 100;
}

Outcome compute(Dataset& species, const QString& plots, const QVector<Slot>& entries)
{
    bool anyFilled = false;
    for (const Slot& s : entries) anyFilled = anyFilled || filled(s);
    const std::optional<int> n = wholeNumber(plots);
    // A plot count that is not a whole number is refused even when nothing is filled. A count of
    // zero or less is refused only when some slot would need it as a divisor.
    if (!n || (*n <= 0 && anyFilled)) {
        Messages::show(QStringLiteral("Le nombre de parcelles (« %1 ») doit être un nombre entier plus grand que 0.")
                           .arg(plots));
        return Outcome::Refused;
    }
    // For example, plots "0" with every tally "0" closes the calculator and changes nothing.
    if (*n <= 0 || !anyFilled) return Outcome::Done;

    // Every slot is read before any row changes, so that a typing error changes nothing.
    QVector<Reading> readings;
    QStringList beyond;
    // Slot i goes to row i. With three rows, a filled fifth slot is listed as "5" in beyond and
    // never read.
    const int rows = species.active() ? species.recordCount() : 0;
    for (int i = 0; i < entries.size(); ++i) {
        const Slot& s = entries[i];
        if (!filled(s)) continue;
        const QString slotName = QString::number(i + 1);
        if (i >= rows) {
            beyond << slotName;
            continue;
        }
        Reading r;
        r.row = i;
        const std::optional<int> prism = wholeNumber(s.prism);
        const std::optional<int> height = wholeNumber(s.height);
        // A diameter of "0" means none was measured. The stem count is then left as it was, and
        // TM_DIAM is written as "0".
        r.withDiameter = s.diameter != QLatin1String("0");
        const std::optional<int> diameter = r.withDiameter ? wholeNumber(s.diameter) : std::optional<int>(0);
        const auto refuseSlot = [&](const QString& what, const QString& text) {
            Messages::show(QStringLiteral("Ligne %1 du calcul : %2 (« %3 ») doit être un nombre entier positif ou nul.")
                               .arg(slotName, what, text));
        };
        // refuseSlot returns nothing, so the comma operator shows the message and then yields
        // Refused. This happens before any row has been touched.
        if (!prism) return refuseSlot(QStringLiteral("le prisme"), s.prism), Outcome::Refused;
        if (!height) return refuseSlot(QStringLiteral("la hauteur"), s.height), Outcome::Refused;
        if (!diameter) return refuseSlot(QStringLiteral("le diamètre"), s.diameter), Outcome::Refused;
        r.prism = *prism;
        r.height = *height;
        r.diameter = *diameter;
        r.diameterText = s.diameter.trimmed();
        readings << r;
    }

    const QSqlDatabase db = species.database();
    QStringList withoutCoefficient;
    // The user's row is remembered so that it can be selected again after the loop has moved the
    // cursor through every reading.
    const int position = species.recNo();
    try {
        RuleSupport::DeferredMessages deferred;
        inTransaction(db, [&] {
            for (const Reading& r : readings) {
                species.setRecNo(r.row);
                const QString code = species.value(QStringLiteral("ESSENCE")).toString().trimmed();
                const QVariant coefficient =
                    queryValue(db, QStringLiteral("SELECT COEF_DEF FROM Essence WHERE UPPER(CODE_ESS) = UPPER(:c)"),
                               {{QStringLiteral("c"), code}});
                // A failed edit or post throws SilentAbort out of the transaction body, so the
                // remaining readings are not written.
                if (!species.edit()) throw SilentAbort{};
                // The basal area is used as written (to the hundredth) for the stems and the volume.
                const double surface = Rounding::toHundredths(r.prism * PrismFactor / *n);
                species.field(QStringLiteral("SURFT_HA")).setValue(surface);
                if (r.withDiameter && r.diameter != 0) {
                    // The diameter is in cm, so dividing by 200 gives the radius in m. Example: 20
                    // cm gives 0.1 m, a stem area of 0.0314 m², and 4.67 / 0.0314 ≈ 148.65
                    // stems/ha.
                    const double radius = r.diameter / 200.0;
                    species.field(QStringLiteral("TM_NB_HA")).setValue(Rounding::toHundredths(surface / (radius * radius * Pi)));
                }
                species.field(QStringLiteral("TM_DIAM")).setValue(r.withDiameter ? r.diameterText : QStringLiteral("0"));
                // An invalid coefficient means the Essence lookup gave no value. The volume is
                // then left unwritten, and the species code is collected for the message shown
                // after the work.
                if (coefficient.isValid())
                    species.field(QStringLiteral("VOL_HA"))
                        .setValue(Rounding::toHundredths(surface * r.height * coefficient.toDouble()));
                else
                    withoutCoefficient << (code.isEmpty() ? QStringLiteral("(sans code)") : code);
                if (!species.post()) throw SilentAbort{};
            }
        });
    } catch (const SilentAbort&) {
        // A pending edit is cancelled and the dataset refreshed so that the rows show what the
        // database holds after the transaction is left. The calculator stays open.
        if (species.isEditing()) species.cancel();
        species.refresh();
        return Outcome::Refused;
    } catch (const DatasetError& e) {
        if (species.isEditing()) species.cancel();
        species.refresh();
        Messages::show(e.text);
        return Outcome::Refused;
    }
    // The old position is restored only if it is still within the row count.
    if (position >= 0 && position < species.recordCount()) species.setRecNo(position);
    if (!withoutCoefficient.isEmpty())
        Messages::show(QStringLiteral("Essence absente de la table des essences : %1. Le volume n'a pas été calculé.")
                           .arg(withoutCoefficient.join(QStringLiteral(", "))));
    if (!beyond.isEmpty())
        Messages::show(QStringLiteral("Lignes du calcul sans essence correspondante, ignorées : %1.")
                           .arg(beyond.join(QStringLiteral(", "))));
    return Outcome::Done;
}

} // namespace PrismCalculator
