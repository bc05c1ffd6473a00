/*
 * Works out the upper-case names of the fields that must be filled for a set of works codes. find
 * cuts the codes to four characters. fromDictionary then keeps each dictionary result field whose
 * signal field is listed, for any of the codes, in the Preforet or Rapforet table. For
 * prescriptions, fromPrescriptionType adds the Boolean columns set in the Presc_ty row of the
 * first code that has one. Both helpers append to one shared list through addOnce, so the list
 * keeps the order in which fields were found and holds no duplicates.
 */
#include "sheets/RequiredFields.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlError>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "sheets/ProvincialReferences.h"

namespace RequiredFields {

namespace {

// A field found by both sources keeps the place where it was first found; later finds are ignored.
void addOnce(QStringList& out, const QString& field)
{
    if (!out.contains(field)) out << field;
}

// Null, empty, "0" and "false" in any case (after trimming) count as unset; anything else, such as
// "1" or "True", counts as set.
bool truthy(const QVariant& v)
{
    const QString t = v.toString().trimmed();
    return !v.isNull() && t != QLatin1String("0") && t.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 &&
           !t.isEmpty();
}

void fromDictionary(const ProvincialReferences& refs, Variant variant, const QStringList& codes, QStringList& out)
{
    // Which dictionary rows count depends on the variant: their trimmed Table_res must be one of
    // these names, compared with case.
    const bool prescription = variant == Variant::Prescription;
    const QStringList tables = prescription ? QStringList{"INF_PRES", "PRES_MEM", "PRESC_INV"}
                                            : QStringList{"INF_RAP", "RAP_MEM"};
    const QString requiredTable = prescription ? QStringLiteral("Preforet") : QStringLiteral("Rapforet");
    QSqlQuery q(refs.validation());
    q.setForwardOnly(true);
    // ORDER BY rowid keeps dictionary order, which fixes the order of the returned names; a failed
    // read throws rather than answering with an empty list.
    if (!q.exec(QStringLiteral("SELECT Champ_res, Table_res, Champ_sig FROM Dict_champ_v ORDER BY rowid")))
        throw DatasetError(QStringLiteral("Lecture du dictionnaire Dict_champ_v impossible : %1").arg(q.lastError().text()));
    while (q.next()) {
        const QString champRes = q.value(0).toString().trimmed();
        if (champRes.isEmpty() || !tables.contains(q.value(1).toString().trimmed())) continue;
        const QString champSig = q.value(2).toString().trimmed();
        // A field is required when any code has a row whose (Code_pr, Nom_champ) is (code,
        // Champ_sig); the first matching code is enough, so break skips the other lookups.
        for (const QString& code : codes) {
            if (refs.has(requiredTable, {QStringLiteral("Code_pr"), QStringLiteral("Nom_champ")}, {code, champSig})) {
                addOnce(out, champRes.toUpper());
                break;
            }
        }
    }
}

void fromPrescriptionType(const ProvincialValidationContext& context, const QStringList& codes, QStringList& out)
{
    // Codes are tried in order: one missing from TRAVAUX, or whose CODE_INT has no Presc_ty row,
    // is passed over for the next.
    for (const QString& code : codes) {
        const QVariant codeInt = queryValue(context.main, QStringLiteral("SELECT CODE_INT FROM TRAVAUX WHERE CODE_ACT = :c"),
                                            {{QStringLiteral("c"), code}});
        if (!codeInt.isValid()) continue;
        QSqlQuery q(context.main);
        q.setForwardOnly(true);
        DatasetSql::run(q, QStringLiteral("SELECT * FROM Presc_ty WHERE CODE_INT = :c ORDER BY ID"), {{"c", codeInt}});
        if (!q.next()) continue;
        const QSqlRecord row = q.record();
        // Every column of the lowest-ID Presc_ty row is a candidate except DATE_PRESC; without a
        // columnKind callback no column qualifies, because kinds cannot be checked.
        for (int i = 0; i < row.count(); ++i) {
            const QString name = row.fieldName(i).trimmed().toUpper();
            if (name == QLatin1String("DATE_PRESC")) continue;
            if (!context.columnKind || context.columnKind(QStringLiteral("Presc_ty"), name) != FieldKind::Boolean) continue;
            if (truthy(q.value(i))) addOnce(out, name);
        }
        return;  // the first code with a prescription type decides
    }
}

} // namespace

QStringList find(const ProvincialValidationContext& context, Variant variant, const QStringList& activityCodes,
                 const Lot& lot)
{
    // Each code is trimmed and cut to its first four characters, so " 1234A " becomes "1234";
    // blank codes are dropped, and duplicates are kept.
    QStringList codes;
    for (const QString& c : activityCodes)
        if (!c.trimmed().isEmpty()) codes << c.trimmed().left(4);
    QStringList out;
    if (codes.isEmpty()) return out;
    ProvincialReferences refs(context);
    // When the lot cannot be opened, the dictionary requirements are skipped but the prescription
    // types still run.
    if (refs.open(lot.tenure, lot.codeMunic, false)) fromDictionary(refs, variant, codes, out);
    if (variant == Variant::Prescription) fromPrescriptionType(context, codes, out);
    return out;
}

} // namespace RequiredFields
