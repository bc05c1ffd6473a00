#pragma once
// The two report rows of a printed prescription: the main row of paf_pres1 (owner, lot, parcel,
// site, stand, species, plant requests, texts, five works with rates and amounts) and the second
// row of paf_pres2 (species inventory with its totals, more site columns, amounts by rate type).
// The builder reads only what it is given and the reference tables; it moves no cursor.
#include <QList>
#include <QString>

#include "documents/PrintRows.h"

struct PrescriptionSources {
    SourceRow prescription;  // Inf_pres, as the sheet shows it
    SourceRow owner;         // Inf_prod of the lot's owner
    SourceRow lot;           // Inf_prop of the prescription
    SourceRow texts;         // Pres_mem of the prescription
    QList<SourceRow> requests;   // Demande, in the sheet's order
    QList<SourceRow> inventory;  // Presc_inv, in the sheet's order
    QList<SourceRow> works;      // Banque_t, in the sheet's order
};

class PrescriptionRows {
public:
    // Single: the sheet's print. Batch: the technical reports print window (catalogue codes even
    // without a rate, the agency rate from the line's own rate, no ages, no certification, the
    // prescription's own plant requests only).
    enum class Variant { Single, Batch };

    struct Rows {
        WorkRow main;        // paf_pres1
        WorkRow second;      // paf_pres2
        QString agencyCode;  // of the agency search; empty when none matched
    };

    // Throws DatasetError when a reference table cannot be read.
    static Rows build(const QSqlDatabase& db, const PrescriptionSources& sources, const QString& key,
                      Variant variant = Variant::Single);

    // Both rows in one transaction, the second first.
    static void write(const QSqlDatabase& db, const Rows& rows);

    static inline const QStringList Tables{QStringLiteral("Paf_pres1"), QStringLiteral("Paf_pres2")};
};
