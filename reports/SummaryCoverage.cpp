/*
 * Builds the heading text of a works summary from a request: the chosen states and, only when
 * prescribed works are summed, the chosen programmes followed by "(vide)".
 */
#include "reports/SummaryCoverage.h"

#include <QStringList>

#include "reports/ConditionText.h"

namespace SummaryCoverage {

const char* const Field = "Portee_rapport";

namespace {

// Items come from ConditionText::quotedItems. Each is trimmed, and blank ones are dropped.
QStringList chosen(const QString& list)
{
    QStringList out;
    for (const QString& item : ConditionText::quotedItems(list))
        if (!item.trimmed().isEmpty()) out << item.trimmed();
    return out;
}

bool sumsPrescribed(const CatalogueRequest& r)
{
    // The code is trimmed and upper-cased, so " rt4" counts as RT4.
    const QString code = r.Choix_rap.trimmed().toUpper();
    if (code == QLatin1String("RT8")) return true;
    if (code != QLatin1String("RT4")) return false;
    for (const char* state : {"PS", "PE", "PF"})
        if (ConditionText::hasItem(r.Metat, QLatin1String(state))) return true;
    return false;
}

} // namespace

QString text(const CatalogueRequest& request)
{
    const QStringList states = chosen(request.Metat);
    // With no state chosen this gives "États : tous".
    const QString statesText = QStringLiteral("États : ") + (states.isEmpty() ? QStringLiteral("tous") : states.join(", "));
    if (!sumsPrescribed(request)) return statesText;
    // The prescribed works of an empty programme are always summed: the chosen programmes and it.
    const QStringList programmes = chosen(request.Mprog) << QStringLiteral("(vide)");
    return QStringLiteral("Programmes : ") + programmes.join(", ") + QStringLiteral(" — ") + statesText;
}

} // namespace SummaryCoverage
