#pragma once
// The two report rows of a printed execution report: the main row of Paf_exec (owner, lot,
// prescription, five plant slots, the report's columns, tree counts, texts) and the works row of
// Paf_exec2 (four works lines with rates and amounts, and the totals). The builder reads only what
// it is given and the reference tables; it moves no cursor.
#include <QList>
#include <QString>

#include "documents/PrintRows.h"

struct ExecutionReportSources {
    SourceRow report;            // Inf_rap, as the sheet shows it
    SourceRow owner;             // Inf_prod of the lot's owner
    SourceRow lot;               // Inf_prop of the report's prescription
    SourceRow texts;             // Rap_mem of the report
    QList<SourceRow> requests;   // the report's plant requests, in the sheet's order
    QList<SourceRow> works;      // its works lines (Banque_f, or Banque_h when archived), in order
};

class ExecutionReportRows {
public:
    struct Rows {
        WorkRow main;        // Paf_exec
        WorkRow second;      // Paf_exec2
        QString agencyCode;  // first two characters of the municipality's AGENCE
        QStringList polygonKeys;  // Id_arc of the works slots, in slot order ("" for none)
    };

    // The prescription is read by the report's number (nothing when there is none). Throws
    // DatasetError when a table cannot be read or a tree count (NBT_R_F, NBT_F_R) is not a whole
    // number; the message names the column.
    static Rows build(const QSqlDatabase& db, const ExecutionReportSources& sources, const QString& key);

    // Both rows in one transaction.
    static void write(const QSqlDatabase& db, const Rows& rows);

    static inline const QStringList Tables{QStringLiteral("Paf_exec"), QStringLiteral("Paf_exec2")};
    // The report's columns copied under their own names, in the order they are written.
    static const QStringList& reportColumns();
};
