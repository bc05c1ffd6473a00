/*
 * Guards the reference tables that the records read: works, rates, municipalities and cadastral
 * units, pick-list items and agencies. Each handler receives a dataset that is about to post or
 * delete, or whose insert was just cancelled. It checks that dataset against the database through
 * RuleSupport's counting and query helpers. To stop the operation it calls refuse, which shows the
 * message and throws SilentAbort. The municipality and cadastral-unit handlers find the table they
 * guard through lotReference, so one pair of handlers serves both datasets. Only worksAfterCancel
 * uses the Rules argument, to reach the texts dataset; the other handlers ignore it.
 */
#include "shell/rules/ReferenceRules.h"

#include <QSqlQuery>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "shell/PickLists.h"
#include "shell/rules/RuleSupport.h"

using RuleSupport::countRows;
using RuleSupport::refuse;

namespace ReferenceRules {

namespace {

// Returns the field as stored, untrimmed; callers trim where a blank must count as empty.
QString text(Dataset& ds, const char* field) { return ds.field(QLatin1String(field)).asString(); }

// count(1, "lot", "lots") gives "1 lot" and count(3, "lot", "lots") gives "3 lots"; zero takes the
// plural form, giving "0 lots".
QString count(qlonglong n, const char* one, const char* many)
{
    return n == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one)) : QStringLiteral("%1 %2").arg(n).arg(QLatin1String(many));
}

// The lots' columns that name a row of a reference table, and how a refusal names it.
struct LotReference {
    // Compared with the dataset's table without regard to case.
    const char* table;
    // The key column the dataset must carry for the entry to apply.
    const char* key;
    // The column of Inf_prop that holds this key for each lot.
    const char* lotColumn;
    const char* what; // "La municipalité"
};

// The table is the dataset's update table, or else the first table of its SQL's FROM clause. The
// entry must also have its key field in the dataset. Any other dataset gets nullptr, and the
// callers then let it pass.
const LotReference* lotReference(const Dataset& ds)
{
    // Static storage, so the pointer handed back stays valid after the call.
    static const LotReference references[] = {
        {"Municipa", "CODE_MUNIC", "MUNICIP", "La municipalité"},
        {"U_cadast", "CODE_CADAS", "UNITE_C", "L'unité de cadastre"},
    };
    const QString table = ds.updateTable().isEmpty() ? DatasetSql::firstFromTable(ds.sql()) : ds.updateTable();
    for (const LotReference& r : references)
        if (table.compare(QLatin1String(r.table), Qt::CaseInsensitive) == 0 && ds.hasField(QLatin1String(r.key)))
            return &r;
    return nullptr;
}

// The programmes of the envelopes, "AI, AR, XX".
QString knownProgrammes(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // DISTINCT and ORDER BY give each programme once, sorted, for the refusal message.
    DatasetSql::run(q, QStringLiteral("SELECT DISTINCT PROGRAMME FROM Programme WHERE PROGRAMME IS NOT NULL ORDER BY PROGRAMME"), {});
    QStringList names;
    while (q.next())
        if (!q.value(0).toString().trimmed().isEmpty()) names << q.value(0).toString();
    return names.isEmpty() ? QStringLiteral("aucune enveloppe") : names.join(QStringLiteral(", "));
}

} // namespace

// The checks run in order: the activity code, then both rates as amounts, then uniqueness.
// Uniqueness is checked only when this row is active, so an inactive work may share a code with an
// active one.
void worksBeforePost(Dataset& ds, const Rules&)
{
    const QString activity = text(ds, "CODE_ACT").trimmed();
    if (activity.isEmpty())
        refuse(QStringLiteral("Inscrivez le code d'activité (« Code act. ») du travail : un travail sans code ne peut "
                              "être ni choisi ni facturé. Rien n'a été enregistré."));
    RuleSupport::requireAmount(ds, "TRAVAUX", "TAUX", QStringLiteral("Taux AF"));
    RuleSupport::requireAmount(ds, "TRAVAUX", "TAUX_INTRA", QStringLiteral("Taux SF"));
    if (!ds.field(QStringLiteral("ACTIF")).asBoolean()) return;
    // The lines and the "Act." lists find an active work by its activity code: it names one work.
    const QString own = ds.state() == Dataset::State::Edit ? DatasetValue::text(ds.oldValue(QStringLiteral("CODE_INT")))
                                                            : text(ds, "CODE_INT");
    // In edit, the row's stored CODE_INT excludes the row itself even if the user is changing that
    // code; on insert, the typed code is used. The stored CODE_ACT is trimmed and upper-cased to
    // match the trimmed activity, so "ab1 " collides with an active "AB1". MIN returns one other
    // work, or NULL when there is none.
    const QVariant other = queryValue(
        ds.database(),
        QStringLiteral("SELECT MIN(CODE_INT) FROM TRAVAUX WHERE UPPER(TRIM(CODE_ACT)) = UPPER(:act) AND ACTIF <> 0 "
                       "AND CODE_INT <> :own"),
        {{"act", activity}, {"own", own}});
    // A NULL MIN means no other active work has this activity, and the post goes on.
    if (!DatasetValue::isNull(other))
        refuse(QStringLiteral("Le code d'activité %1 est déjà celui du travail actif %2 : deux travaux actifs ne "
                              "peuvent pas avoir le même code. Changez le code ou décochez « Actif ». Rien n'a été "
                              "enregistré.")
                   .arg(activity, other.toString()));
}

// Does nothing when the catalogue has no wwMemotrav or when that dataset is not inserting.
void worksAfterCancel(Dataset& ds, const Rules& rules)
{
    // The texts row a new work opened goes with it: kept, it would hold the code the next new
    // work takes.
    Dataset* texts = rules.find(QStringLiteral("wwMemotrav"));
    if (!texts || texts->state() != Dataset::State::Insert) return;
    const QString code = texts->field(QStringLiteral("CODE_INT")).asString();
    // The texts row is cancelled only when no saved work carries its CODE_INT. A texts row whose
    // code is already in TRAVAUX stays in insert.
    if (countRows(ds.database(), QStringLiteral("TRAVAUX"), {{"CODE_INT", code}}) == 0) texts->cancel();
}

void rateBeforePost(Dataset& ds, const Rules&)
{
    // Each field is checked against the figure of its column in the Taux table. The first one that
    // fails refuses, and the rest are not checked.
    static const struct {
        const char* field;
        const char* caption;  // the rates grid's title
    } rates[] = {{"TAUX_AR", "Taux"},           {"TAUX_SUBV", "Exec. Ag."},  {"TAUX_TECH", "Tech.Ag"},
                 {"BUDGET_AR", "Budget AR"},    {"BUDGET_AI", "Budget AI"},  {"TAUX_EXEC_", "Taux exec."},
                 {"TAUX_TECH_", "Taux Tech"}};
    for (const auto& r : rates) RuleSupport::requireAmount(ds, "Taux", r.field, QString::fromUtf8(r.caption));
}

// The line tables Banque_t and Banque_f are both counted, with exact equality on the code and the
// envelope. For example, 2 lines in one and 1 in the other add up to 3 and refuse with "3 lignes
// de travaux".
void rateBeforeDelete(Dataset& ds, const Rules&)
{
    const QString work = text(ds, "CODE_INT");
    const QString envelope = text(ds, "ENV_BUDGET");
    qlonglong used = 0;
    for (const char* table : {"Banque_t", "Banque_f"})
        used += countRows(ds.database(), QLatin1String(table), {{"CODE_INT", work}, {"ENV_BUDGET", envelope}});
    if (used > 0)
        refuse(QStringLiteral("Le taux du travail %1 pour l'enveloppe %2 est utilisé par %3 : il ne peut pas être "
                              "détruit. Rien n'a été modifié.")
                   .arg(work, envelope, count(used, "ligne de travaux", "lignes de travaux")));
}

// Deletion is refused while any lot in Inf_prop names this row's key in the matching column.
void referenceBeforeDelete(Dataset& ds, const Rules&)
{
    const LotReference* reference = lotReference(ds);
    if (!reference) return;
    const QString code = ds.field(QLatin1String(reference->key)).asString();
    const qlonglong used = countRows(ds.database(), QStringLiteral("Inf_prop"), {{reference->lotColumn, code}});
    if (used > 0)
        refuse(QStringLiteral("%1 %2 est utilisée par %3 : elle ne peut pas être détruite, les lots sortiraient des "
                              "listes. Recodez d'abord les lots (« Opérations spéciales »).")
                   .arg(QString::fromUtf8(reference->what), code, count(used, "lot", "lots")));
}

// Only edits are checked, since a new row has no lots naming it yet. An unchanged key passes; a
// changed one is refused while lots still name the former value. For example, a municipality whose
// code is changed while 4 lots carry the old code is refused, and the message names the old code.
void referenceBeforePost(Dataset& ds, const Rules&)
{
    const LotReference* reference = lotReference(ds);
    if (!reference || ds.state() != Dataset::State::Edit) return;
    const QString key = QLatin1String(reference->key);
    const QString former = DatasetValue::text(ds.oldValue(key));
    if (former == ds.field(key).asString()) return;
    const qlonglong used = countRows(ds.database(), QStringLiteral("Inf_prop"), {{reference->lotColumn, former}});
    if (used > 0)
        refuse(QStringLiteral("%1 %2 est utilisée par %3 : son code ne peut pas changer, les lots sortiraient des "
                              "listes. Ajoutez le nouveau code, puis recodez les lots (« Opérations spéciales »).")
                   .arg(QString::fromUtf8(reference->what), former, count(used, "lot", "lots")));
}

// Only rows that have both DICTIONNAIRE and DESCRIPTION are checked. A null ACTIF counts as
// active, as in the query's "ACTIF IS NULL OR ACTIF <> 0"; only a non-null false ACTIF skips the
// check.
void choiceCodeBeforePost(Dataset& ds, const Rules&)
{
    if (!ds.hasField(QStringLiteral("DICTIONNAIRE")) || !ds.hasField(QStringLiteral("DESCRIPTION"))) return;
    if (ds.hasField(QStringLiteral("ACTIF")) && !ds.field(QStringLiteral("ACTIF")).isNull() &&
        !ds.field(QStringLiteral("ACTIF")).asBoolean())
        return;
    const QString dictionary = text(ds, "DICTIONNAIRE");
    const QString item = text(ds, "DESCRIPTION").trimmed();
    const QString code = PickLists::code(dictionary, item);
    // An item kept whole is its own code: the rule of the lists' items refuses its second copy.
    if (code.isEmpty() || code == item) return;
    QString sql = QStringLiteral("SELECT DESCRIPTION FROM Liste_choix_dict WHERE DICTIONNAIRE = :d AND "
                                 "(ACTIF IS NULL OR ACTIF <> 0)");
    QVariantMap values{{QStringLiteral("d"), dictionary}};
    // When the row has an ID, it is left out of the comparison. A row without one, such as a new
    // row, is compared with every active item of the dictionary.
    const QVariant id = ds.hasField(QStringLiteral("ID")) ? ds.value(QStringLiteral("ID")) : QVariant();
    if (!DatasetValue::isNull(id)) {
        sql += QStringLiteral(" AND ID <> :id");
        values.insert(QStringLiteral("id"), id);
    }
    QSqlQuery q(ds.database());
    q.setForwardOnly(true);
    DatasetSql::run(q, sql, values);
    // The code of each other active item is derived the same way and compared without regard to
    // case, so "abc" and "ABC" collide. The first match refuses.
    while (q.next()) {
        const QString other = q.value(0).toString().trimmed();
        if (PickLists::code(dictionary, other).compare(code, Qt::CaseInsensitive) == 0)
            refuse(QStringLiteral("Le code « %1 » est déjà celui de l'élément actif « %2 » : deux éléments actifs "
                                  "de la liste ne peuvent pas avoir le même code. Changez le code ou décochez "
                                  "« Actif ». Rien n'a été enregistré.")
                       .arg(code, other));
    }
}

void agencyBeforePost(Dataset& ds, const Rules&)
{
    const QString adviser = text(ds, "CONS_FOR").trimmed();
    // A row kept from before without one is not held up for its other columns.
    const auto typed = [&](const char* field) {
        // On insert, every column counts as typed; in edit, only a column whose value differs from
        // the one read.
        return ds.state() == Dataset::State::Insert ||
               DatasetValue::text(ds.oldValue(QLatin1String(field))) != text(ds, field);
    };
    // The length is checked after trimming, so " 7 " becomes "7" and is refused. A stored row
    // whose CONS_FOR was not touched is not checked.
    if (typed("CONS_FOR") && adviser.size() != 2)
        refuse(QStringLiteral("Inscrivez le numéro de conseiller de l'agence (deux caractères) : les numéros de "
                              "facture et d'envoi le portent. Rien n'a été enregistré."));
    // Datasets without PROGRAMME, or rows whose programme was not changed, stop here.
    if (!ds.hasField(QStringLiteral("PROGRAMME")) || !typed("PROGRAMME")) return;
    const QString programme = text(ds, "PROGRAMME").trimmed();
    // An empty programme skips the query and is refused below, with the list of known programmes.
    const QVariant known =
        programme.isEmpty()
            ? QVariant()
            : queryValue(ds.database(), QStringLiteral("SELECT MIN(PROGRAMME) FROM Programme WHERE UPPER(PROGRAMME) = UPPER(:p)"),
                         {{QStringLiteral("p"), programme}});
    // A NULL MIN means no row of Programme matches the typed programme without regard to case.
    if (DatasetValue::isNull(known) || known.toString().isEmpty())
        refuse(QStringLiteral("Le programme « %1 » (« Aide regroupée ») n'est celui d'aucune enveloppe budgétaire : "
                              "inscrivez un programme de la liste des enveloppes (%2). Rien n'a été enregistré.")
                   .arg(programme, knownProgrammes(ds.database())));
    // Stores the programme as Programme writes it. For example, a typed "ai" becomes "AI" when
    // that table holds "AI", and spaces around the value are dropped.
    if (known.toString() != text(ds, "PROGRAMME")) ds.field(QStringLiteral("PROGRAMME")).setValue(known.toString());
}

} // namespace ReferenceRules
