#include "shell/rules/DefaultRules.h"

#include <QDateTime>
#include <QRegularExpression>

#include "platform/Dataset.h"
#include "platform/Decimal.h"
#include "platform/Formats.h"
#include "shell/rules/PendingRows.h"
#include "shell/rules/RuleSupport.h"

namespace DefaultRules {

QString speciesSummary(const QStringList& codes)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << codes.value(i).leftJustified(3, QLatin1Char(' '), true);
    return parts.join(QLatin1Char('/'));
}

QString dictionaryOf(const Dataset& ds)
{
    const QString sql = ds.sql();
    static const QRegularExpression bound(QStringLiteral("DICTIONNAIRE\\s*=\\s*:(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression literal(QStringLiteral("DICTIONNAIRE\\s*=\\s*(['\"])([^'\"]*)\\1"),
                                            QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = bound.match(sql);
    if (m.hasMatch()) return ds.param(m.captured(1)).toString();
    m = literal.match(sql);
    if (m.hasMatch()) return m.captured(2);
    const int open = sql.indexOf(QLatin1Char('"'));
    const int close = open < 0 ? -1 : sql.indexOf(QLatin1Char('"'), open + 1);
    return close < 0 ? QString() : sql.mid(open + 1, close - open - 1);
}

void certificateNewRecord(Dataset& ds, const Rules& rules)
{
    ds.field(QStringLiteral("NO_ACT")).setValue(rules.current(QStringLiteral("wwInf_prod"), QStringLiteral("NO_ACT")));
}

void callNewRecord(Dataset& ds, const Rules& rules) { certificateNewRecord(ds, rules); }

void followUpNewRecord(Dataset& ds, const Rules& rules)
{
    ds.field(QStringLiteral("ID_PROP")).setValue(rules.current(QStringLiteral("wwInf_prop"), QStringLiteral("ID_PROP")));
    ds.field(QStringLiteral("NO_PROP")).setValue(rules.current(QStringLiteral("wwInf_prop"), QStringLiteral("NO_PROP")));
    if (rules.context().noParcelle) ds.field(QStringLiteral("NO_PARC")).setValue(rules.context().noParcelle());
    ds.field(QStringLiteral("DATE_V")).setValue(QDateTime::currentDateTime());
    ds.field(QStringLiteral("TRAV_A_F")).setValue(true);
}

void remarksNewRecord(Dataset& ds, const Rules& rules)
{
    // The current lot's remarks; an owner without lot keeps them under its number alone.
    const QString lotOwner = rules.current(QStringLiteral("wwInf_prop"), QStringLiteral("NO_ACT"));
    ds.field(QStringLiteral("NO_ACT"))
        .setValue(lotOwner.isEmpty() ? rules.current(QStringLiteral("wwInf_prod"), QStringLiteral("NO_ACT")) : lotOwner);
    ds.field(QStringLiteral("NO_PROP")).setValue(rules.current(QStringLiteral("wwInf_prop"), QStringLiteral("NO_PROP")));
}

void lotBeforePost(Dataset& ds, const Rules& rules)
{
    // A lot saved with nothing to find it by would be numbered and listed as a lot all the same.
    bool empty = true;
    for (const char* where : {"UNITE_C", "LOT", "MUNICIP"})
        empty = empty && ds.field(QLatin1String(where)).asString().trimmed().isEmpty();
    if (empty)
        RuleSupport::refuse(QStringLiteral("Ce lot est vide : inscrivez son cadastre, son numéro de lot et sa "
                                           "municipalité avant de l'enregistrer."));
    if (ds.field(QStringLiteral("NO_PROP")).asString().trimmed().isEmpty())
        ds.field(QStringLiteral("NO_PROP")).setValue(QStringLiteral("99"));
    // Each part of a lot's area lies within its total: a part larger than the total is a slip of
    // the fingers that every list and plan would print as it stands.
    if (const std::optional<Decimal> total = Decimal::fromVariant(ds.value(QStringLiteral("SUP_T")))) {
        for (const auto& [column, caption] : {std::pair("SUP_B", "Boisée"), std::pair("SUP_A", "Aménagement"),
                                              std::pair("SUP_R", "Réserve"), std::pair("SUP_P", "Productive")}) {
            const std::optional<Decimal> part = Decimal::fromVariant(ds.value(QLatin1String(column)));
            if (part && *total < *part)
                RuleSupport::refuse(QStringLiteral("La superficie « %1 » du lot (%2 ha) dépasse sa superficie « Totale » (%3 ha) : "
                                                   "corrigez l'une ou l'autre avant d'enregistrer le lot.")
                                        .arg(QString::fromUtf8(caption), Formats::groupThousands(part->toString()),
                                             Formats::groupThousands(total->toString())));
        }
    }
    // A visit or the remarks still being typed within the lot's edit go with its ✔.
    const QList<Dataset*> rows =
        PendingRows::goingWith(ds, {rules.find(QStringLiteral("wwSuivie_p")), rules.find(QStringLiteral("mem_prop"))});
    PendingRows::dropUntyped(rows);
    PendingRows::postTogether(ds.database(), rows);
}

void standBeforeEdit(Dataset&, const Rules& rules)
{
    Dataset* inventory = rules.find(QStringLiteral("wwInf_inv"));
    if (!inventory || !inventory->active() || inventory->isEditing()) return;
    // A stand without inventory gets its inventory row as the stand is edited.
    if (inventory->isEmpty())
        inventory->append();
    else
        inventory->edit();
}

void standBeforePost(Dataset& ds, const Rules& rules)
{
    if (ds.controlsDisabled()) return; // saves made by commands, not by the sheet
    // Deleted by another workstation meanwhile: its inventory is not posted; the Save says the
    // stand is gone and leaves it.
    if (RuleSupport::deletedMeanwhile(ds, QStringLiteral("Inf_peup"), {QStringLiteral("ID_PEUP")})) return;
    // The descriptive texts typed within the edit go with its ✔ too.
    PendingRows::postTogether(ds.database(), {rules.find(QStringLiteral("wwInf_inv")), rules.find(QStringLiteral("Banque_t")),
                                              rules.find(QStringLiteral("mem_peup"))});
    const RuleContext& ctx = rules.context();
    if (ctx.essencesPrincipales) ds.field(QStringLiteral("ESS_P")).setValue(speciesSummary(ctx.essencesPrincipales()));
    if (ctx.essencesSousEtage) ds.field(QStringLiteral("ESS_P_SI")).setValue(speciesSummary(ctx.essencesSousEtage()));
}

void standChildNewRecord(Dataset& ds, const Rules& rules)
{
    ds.field(QStringLiteral("ID_PEUP")).setValue(rules.current(QStringLiteral("Inf_peup"), QStringLiteral("ID_PEUP")));
}

void speciesNewRecord(Dataset& ds, const Rules& rules)
{
    ds.field(QStringLiteral("NO_PRESC")).setValue(rules.current(QStringLiteral("Inf_pres"), QStringLiteral("NO_PRESC")));
}

void plantNewRecord(Dataset& ds, const Rules& rules)
{
    if (!rules.prescriptionEnEdition()) throw SilentAbort{};
    speciesNewRecord(ds, rules);
    ds.field(QStringLiteral("QUANTITE_P")).setValue(0);
}

void reportPlantNewRecord(Dataset& ds, const Rules& rules)
{
    if (!rules.rapportEnEdition()) throw SilentAbort{};
    ds.field(QStringLiteral("NO_PRESC")).setValue(rules.current(QStringLiteral("Inf_rap"), QStringLiteral("NO_PRESC")));
    ds.field(QStringLiteral("NO_RAP")).setValue(rules.current(QStringLiteral("Inf_rap"), QStringLiteral("NO_RAP")));
    ds.field(QStringLiteral("CODE_ACT")).setValue(rules.current(QStringLiteral("Banque_f"), QStringLiteral("CODE_ACT")));
}

void reportTextNewRecord(Dataset& ds, const Rules& rules)
{
    ds.field(QStringLiteral("NO_PRESC")).setValue(rules.current(QStringLiteral("Inf_rap"), QStringLiteral("NO_PRESC")));
    ds.field(QStringLiteral("NO_RAP")).setValue(rules.current(QStringLiteral("Inf_rap"), QStringLiteral("NO_RAP")));
    for (const char* flag : {"DEROG_REG", "AJUST_PPMV"}) ds.field(QLatin1String(flag)).setValue(QStringLiteral("N"));
}

void rateNewRecord(Dataset& ds, const Rules& rules)
{
    ds.field(QStringLiteral("CODE_INT")).setValue(rules.current(QStringLiteral("wwTravaux"), QStringLiteral("CODE_INT")));
}

void agencyNewRecord(Dataset& ds, const Rules&)
{
    ds.field(QStringLiteral("PROGRAMME")).setValue(QStringLiteral("AR"));
    ds.field(QStringLiteral("ACTIF_PRES")).setValue(QStringLiteral("O"));
    // Its counters start: the first invoice and dispatch, the first prescription of this year
    // (two digits of the year, then the serial).
    ds.field(QStringLiteral("NO_FACTURE")).setValue(1);
    ds.field(QStringLiteral("NEXT_ENVOI")).setValue(1);
    ds.field(QStringLiteral("NEXT_PRESC")).setValue(QDate::currentDate().year() % 100 * 10000 + 1);
}

void sectorNewRecord(Dataset& ds, const Rules&) { ds.field(QStringLiteral("COMPTEUR")).setValue(0); }

bool municipalityAccepted(Dataset& ds, const Rules& rules)
{
    const QString code = rules.current(QStringLiteral("wwcadastre"), QStringLiteral("CODE_CADAS"));
    for (int i = 1; i <= 9; ++i) {
        const QString field = QStringLiteral("U_CADAST%1").arg(i);
        if (ds.hasField(field) && ds.field(field).asString() == code) return true;
    }
    return false;
}

void dictionaryNewRecord(Dataset& ds, const Rules&)
{
    if (ds.hasField(QStringLiteral("DICTIONNAIRE"))) ds.field(QStringLiteral("DICTIONNAIRE")).setValue(dictionaryOf(ds));
    // A new item is offered at once, as every other item of the lists is.
    if (ds.hasField(QStringLiteral("ACTIF"))) ds.field(QStringLiteral("ACTIF")).setValue(1);
}

} // namespace DefaultRules
