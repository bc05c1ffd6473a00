/*
 * Fills and checks works lines: planned lines under a stand or a prescription, and executed lines
 * under a report. The new-record handlers copy the parent's keys through Rules::current and set
 * defaults. catalogueRates finds the rates row in the Taux dataset by code and envelope. It hands
 * back the technical rate, the execution rate or both, according to the line's TEX_TEG, and the
 * planned handlers copy those rates. Executed lines that carry an invoice can be edited or deleted
 * only in administrator mode. Posting an executed line derives its ETAT, TAUX and R_D, and
 * sousTotal computes its displayed subtotal.
 */
#include "shell/rules/WorksLineRules.h"

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "shell/Global_v.h"
#include "shell/rules/RuleSupport.h"

using RuleSupport::refuse;

namespace WorksLineRules {

// The rates row of a code and envelope, compared without regard to case; the dataset's current
// row is left where the user put it.
static int findRatesRow(Dataset& taux, const QString& codeInt, const QString& envBudget)
{
    // A closed rates dataset is opened first. The rows are read through valueAt, and the first row
    // matching both values wins. The result is -1 when a column is missing or no row matches.
    if (!taux.active()) taux.open();
    const int codeCol = taux.fieldIndex(QStringLiteral("CODE_INT"));
    const int envCol = taux.fieldIndex(QStringLiteral("ENV_BUDGET"));
    if (codeCol < 0 || envCol < 0) return -1;
    for (int row = 0; row < taux.recordCount(); ++row) {
        if (taux.valueAt(row, codeCol).toString().compare(codeInt, Qt::CaseInsensitive) == 0 &&
            taux.valueAt(row, envCol).toString().compare(envBudget, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

Rates catalogueRates(Dataset& taux, const QString& codeInt, const QString& envBudget, const QString& texTeg)
{
    // "G" takes both rates, "T" only the technical rate and "E" only the execution rate. Any other
    // type gives empty Rates.
    const bool tech = texTeg == QLatin1String("T") || texTeg == QLatin1String("G");
    const bool exec = texTeg == QLatin1String("E") || texTeg == QLatin1String("G");
    if (!tech && !exec) return {};
    const int row = findRatesRow(taux, codeInt, envBudget);
    if (row < 0) return {};
    // A null cell stays null, so a missing rate stays distinct from a zero one.
    const auto number = [](const QVariant& v) { return v.isNull() ? QVariant() : QVariant(v.toDouble()); };
    Rates rates;
    // The rate the type does not take is 0.0, not null. With "T", for example, tech comes from
    // TAUX_TECH and exec is 0.0. The execution rate is read from TAUX_SUBV.
    rates.tech = tech ? number(taux.valueAt(row, taux.fieldIndex(QStringLiteral("TAUX_TECH")))) : QVariant(0.0);
    rates.exec = exec ? number(taux.valueAt(row, taux.fieldIndex(QStringLiteral("TAUX_SUBV")))) : QVariant(0.0);
    return rates;
}

// Any null or invalid operand the type needs gives a null result, and so does an unknown type.
QVariant sousTotal(const QString& texTeg, const QVariant& superficie, const QVariant& tauxTech,
                   const QVariant& tauxExec, const QVariant& redT, const QVariant& redE)
{
    const auto any_null = [](std::initializer_list<QVariant> values) {
        for (const QVariant& v : values)
            if (v.isNull() || !v.isValid()) return true;
        return false;
    };
    if (texTeg == QLatin1String("T")) {
        if (any_null({superficie, tauxTech, redT})) return {};
        // For example, with 3 units, a rate of 20 and a reduction of 5: 3 × 20 − 5 = 55.
        return superficie.toDouble() * tauxTech.toDouble() - redT.toDouble();
    }
    if (texTeg == QLatin1String("E")) {
        if (any_null({superficie, tauxExec, redE})) return {};
        return superficie.toDouble() * tauxExec.toDouble() - redE.toDouble();
    }
    if (texTeg == QLatin1String("G")) {
        if (any_null({superficie, tauxTech, tauxExec, redT, redE})) return {};
        // For example, with 2 units, rates of 100 and 50 and reductions of 10 and 5: 2 × 150 − 15
        // = 285.
        return superficie.toDouble() * (tauxTech.toDouble() + tauxExec.toDouble()) - (redE.toDouble() + redT.toDouble());
    }
    return {};
}

static void setZero(Dataset& ds, std::initializer_list<const char*> fields)
{
    for (const char* f : fields) ds.field(QLatin1String(f)).setValue(0);
}

void plannedNewRecord(Dataset& ds, const Rules& rules)
{
    // A stand being edited takes precedence over a prescription.
    if (rules.peuplementEnEdition()) {
        ds.field(QStringLiteral("ID_PEUP")).setValue(rules.current(QStringLiteral("Inf_peup"), QStringLiteral("ID_PEUP")));
        ds.field(QStringLiteral("ID_PROP")).setValue(rules.current(QStringLiteral("Inf_peup"), QStringLiteral("ID_PROP")));
        ds.field(QStringLiteral("ETAT")).setValue(QStringLiteral("PG"));
    } else {
        // With neither parent in edit, the insert is abandoned without a message.
        if (!rules.prescriptionEnEdition()) throw SilentAbort{};
        const QString presc = rules.current(QStringLiteral("Inf_pres"), QStringLiteral("NO_PRESC"));
        // The highest line number + 1 among the saved lines and those the dataset holds: a
        // count + 1 repeats a number after a deletion.
        qlonglong highest = RuleSupport::highestNumber(ds.database(), QStringLiteral("Banque_t"),
                                                       QStringLiteral("NO_LIGNE"), {{"NO_PRESC", presc}})
                                .value_or(0);
        const int col = ds.fieldIndex(QStringLiteral("NO_LIGNE"));
        // Rows the dataset holds, including lines not yet saved, also count toward the highest
        // number.
        for (int row = 0; row < ds.recordCount(); ++row) {
            bool ok = false;
            const qlonglong n = ds.valueAt(row, col).toString().trimmed().toLongLong(&ok);
            if (ok) highest = std::max(highest, n);
        }
        if (highest + 1 > 9) refuse(QStringLiteral("Une prescription ne peut pas avoir plus de 9 lignes de travaux."));
        ds.field(QStringLiteral("NO_PRESC")).setValue(presc);
        ds.field(QStringLiteral("NO_LIGNE")).setValue(QString::number(highest + 1));
        ds.field(QStringLiteral("ETAT")).setValue(QStringLiteral("PS"));
        ds.field(QStringLiteral("TEX_TEG")).setValue(QStringLiteral("G"));
    }
    // Both kinds of new line start with zero surfaces and rates.
    setZero(ds, {"SUPERF_P", "SUPERF_E", "SUPERF_F", "S_PROGRAM", "TAUX_TECH", "TAUX_EXEC"});
}

static Rates ratesOf(Dataset& ds, const Rules& rules)
{
    Dataset* taux = rules.find(QStringLiteral("Taux"));
    if (!taux) return {};
    return catalogueRates(*taux, ds.field(QStringLiteral("CODE_INT")).asString(),
                          ds.field(QStringLiteral("ENV_BUDGET")).asString(), ds.field(QStringLiteral("TEX_TEG")).asString());
}

void plannedCalcFields(Dataset& ds, const Rules& rules)
{
    const Rates rates = ratesOf(ds, rules);
    // The display fields are set only where the dataset has them. They are null when the line's
    // type or the missing rates row gives no rate.
    if (ds.hasField(QStringLiteral("taux_tech_r"))) ds.field(QStringLiteral("taux_tech_r")).setValue(rates.tech);
    if (ds.hasField(QStringLiteral("taux_exec_r"))) ds.field(QStringLiteral("taux_exec_r")).setValue(rates.exec);
}

void plannedBeforePost(Dataset& ds, const Rules& rules)
{
    // The surface is checked before the rates are applied.
    RuleSupport::requireAmount(ds, "Banque_t", "SUPERF_P", QStringLiteral("Unité"));
    // A rate the catalogue does not give (no rates row, another rate type) leaves the stored
    // rate as it is rather than blanking it.
    const Rates rates = ratesOf(ds, rules);
    if (!rates.tech.isNull()) ds.field(QStringLiteral("TAUX_TECH")).setValue(rates.tech);
    if (!rates.exec.isNull()) ds.field(QStringLiteral("TAUX_EXEC")).setValue(rates.exec);
}

void executedNewRecord(Dataset& ds, const Rules& rules)
{
    // Without a report in edit, the insert is abandoned silently.
    if (!rules.rapportEnEdition()) throw SilentAbort{};
    // A report shown with its archived lines: a line added there would never be invoiced.
    if (DatasetSql::firstFromTable(ds.sql()).compare(QLatin1String("Banque_h"), Qt::CaseInsensitive) == 0)
        refuse(QStringLiteral("Les lignes de ce rapport ont été archivées à la fermeture de l'année : "
                              "aucune ligne ne peut y être ajoutée."));
    ds.field(QStringLiteral("NO_PRESC")).setValue(rules.current(QStringLiteral("Inf_rap"), QStringLiteral("NO_PRESC")));
    ds.field(QStringLiteral("NO_RAP")).setValue(rules.current(QStringLiteral("Inf_rap"), QStringLiteral("NO_RAP")));
    ds.field(QStringLiteral("ETAT")).setValue(QStringLiteral("PE"));
    ds.field(QStringLiteral("TEX_TEG")).setValue(QStringLiteral("G"));
    for (const char* f : {"CHEQUE_C", "TEX_BEN_T", "TEX_BEN_E"}) ds.field(QLatin1String(f)).setValue(QStringLiteral("A"));
    ds.field(QStringLiteral("REJETE")).setValue(QStringLiteral("N"));
    setZero(ds, {"SUPERFICIE", "R_D", "R_S", "R_P", "TEX_RED_E", "TEX_RED_T", "TAX_FAU_E", "TAX_FAU_T", "TAUX_TECH",
                 "TAUX_EXEC"});
}

// A blank or whitespace-only NO_FACT means the line is not invoiced.
static bool invoiced(Dataset& ds) { return !ds.field(QStringLiteral("NO_FACT")).asString().trimmed().isEmpty(); }

// Why an invoiced line is not the user's to change: the line and its invoice named.
static QString invoicedRefusal(Dataset& ds, const QString& verb)
{
    const QString code = ds.field(QStringLiteral("CODE_ACT")).asString().trimmed();
    // The line is named by its activity code when it has one, and otherwise by its number, as in
    // "no 3".
    const QString line = code.isEmpty() ? QStringLiteral("no ") + ds.field(QStringLiteral("NO_LIGNE")).asString().trimmed() : code;
    return QStringLiteral("La ligne de travaux %1 est facturée (facture %2) : seul le mode administrateur permet de la %3.")
        .arg(line, ds.field(QStringLiteral("NO_FACT")).asString().trimmed(), verb);
}

void executedBeforeEdit(Dataset& ds, const Rules& rules)
{
    // An edit also requires the parent report to be in edit; only then is the invoice checked.
    if (!rules.rapportEnEdition()) throw SilentAbort{};
    if (invoiced(ds) && !rules.administrateur()) refuse(invoicedRefusal(ds, QStringLiteral("modifier")));
}

void executedBeforeDelete(Dataset& ds, const Rules& rules)
{
    // Invoiced lines are protected from deletion as they are from editing.
    if (invoiced(ds) && !rules.administrateur()) refuse(invoicedRefusal(ds, QStringLiteral("supprimer")));
}

void executedBeforePost(Dataset& ds, const Rules&)
{
    // A line is a work done under an envelope: without them it could never be rated nor
    // invoiced. Named by its place in the grid and what was typed in it.
    const auto missing = [&ds](const char* field) { return ds.field(QLatin1String(field)).asString().trimmed().isEmpty(); };
    // CODE_INT is tested first, so a line missing both is refused for the work.
    if (missing("CODE_INT") || missing("ENV_BUDGET")) {
        // recNo is zero-based, so the first row of the grid reads "La ligne 1".
        const QString line = QStringLiteral("La ligne %1 des travaux exécutés (Unité %2)")
                                 .arg(ds.recNo() + 1)
                                 .arg(ds.field(QStringLiteral("SUPERFICIE")).asString());
        refuse(missing("CODE_INT")
                   ? line + QStringLiteral(" n'a pas de travail : choisissez-le dans la colonne « Act. », ou videz la "
                                           "ligne. Rien n'a été enregistré.")
                   : line + QStringLiteral(" n'a pas d'enveloppe budgétaire : choisissez-la dans la colonne « Env.Bud », "
                                           "ou videz la ligne. Rien n'a été enregistré."));
    }
    RuleSupport::requireAmount(ds, "Banque_f", "SUPERFICIE", QStringLiteral("Unité"));
    RuleSupport::requireAmount(ds, "Banque_f", "TEX_RED_T", QStringLiteral("Réd. T $"));
    RuleSupport::requireAmount(ds, "Banque_f", "TEX_RED_E", QStringLiteral("Réd. E $"));
    // ETAT is recomputed on each post, so clearing NO_FACT turns PF back into PE.
    ds.field(QStringLiteral("ETAT")).setValue(invoiced(ds) ? QStringLiteral("PF") : QStringLiteral("PE"));
    // For example, a technical rate of 100 and an execution rate of 50 give TAUX 150.
    ds.field(QStringLiteral("TAUX"))
        .setValue(ds.field(QStringLiteral("TAUX_TECH")).asFloat() + ds.field(QStringLiteral("TAUX_EXEC")).asFloat());
    // R_D sums both reductions; for example, 10 and 5 give 15.
    ds.field(QStringLiteral("R_D"))
        .setValue(ds.field(QStringLiteral("TEX_RED_E")).asFloat() + ds.field(QStringLiteral("TEX_RED_T")).asFloat());
}

void executedCalcFields(Dataset& ds, const Rules&)
{
    // Only datasets that define SOUS_TOTAL get it computed.
    if (!ds.hasField(QStringLiteral("SOUS_TOTAL"))) return;
    ds.field(QStringLiteral("SOUS_TOTAL"))
        .setValue(sousTotal(ds.field(QStringLiteral("TEX_TEG")).asString(), ds.value(QStringLiteral("SUPERFICIE")),
                            ds.value(QStringLiteral("TAUX_TECH")), ds.value(QStringLiteral("TAUX_EXEC")),
                            ds.value(QStringLiteral("TEX_RED_T")), ds.value(QStringLiteral("TEX_RED_E"))));
}

} // namespace WorksLineRules
