#include "sheets/ExecutionReportRates.h"

#include "platform/Dataset.h"

namespace ExecutionReportRates {

void DoChangeTaux(Dataset& line, Dataset& rates, const QString& rateType)
{
    static const QString tauxExec = QStringLiteral("TAUX_EXEC");
    static const QString tauxTech = QStringLiteral("TAUX_TECH");
    for (const char* f : {"TAUX_EXEC", "TEX_RED_E", "TAUX_TECH", "TEX_RED_T"})
        line.field(QLatin1String(f)).setValue(0.0);

    const QString type = rateType.trimmed();
    const bool tech = type == QLatin1String("T") || type == QLatin1String("G");
    const bool exec = type == QLatin1String("E") || type == QLatin1String("G");
    if (!tech && !exec) return;

    const QString code = line.field(QStringLiteral("CODE_INT")).asString();
    const QString envelope = line.field(QStringLiteral("ENV_BUDGET")).asString();
    struct Closer {
        Dataset& ds;
        ~Closer() { ds.close(); }
    } closer{rates};
    rates.close();  // fresh rates at every call
    rates.open();
    // The first row of the code is found whatever its case; the walk then keeps to rows whose code
    // is exactly the line's, so a code typed in another case finds no rate.
    if (!rates.locate(QStringLiteral("CODE_INT"), code, true)) return;
    for (; !rates.eof() && rates.field(QStringLiteral("CODE_INT")).asString() == code; rates.next()) {
        if (rates.field(QStringLiteral("ENV_BUDGET")).asString() != envelope) continue;
        if (tech) line.field(tauxTech).setValue(rates.field(QStringLiteral("TAUX_TECH")).asFloat());
        if (exec) line.field(tauxExec).setValue(rates.field(QStringLiteral("TAUX_SUBV")).asFloat());
    }
}

} // namespace ExecutionReportRates
