#pragma once
// The work-table fills of the catalogue's reports, and the helpers they share. Each fill runs
// inside the request's transaction, writes its rows under the request's key, reads them back in
// the report's order and removes them: the report's rows never outlive the request, and another
// request's rows are neither read nor touched.
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

#include "reports/CatalogueCodes.h"
#include "reports/CatalogueRequest.h"
#include "reports/ConditionText.h"

class ReportTable;

struct FillContext {
    const CatalogueRequest& request;
    const CatalogueSettings& settings;
    CatalogueCodes::Code code;
    QString runKey;          // the request's key in the work tables
    QStringList worksCodes;  // CatalogueArgs::worksCodes of Mtravaux
};

struct FillResult {
    std::shared_ptr<ReportTable> rows;
    ConditionText::Bound statement; // the first statement of the fill
    QString workTable;
    QString mapField;
};

namespace CatalogueFills {

FillResult worksList(const FillContext& context);   // RT1, RT6, RT7, RT9
FillResult byInvoice(const FillContext& context);   // RT5
FillResult history(const FillContext& context);     // HP1
FillResult plants(const FillContext& context);      // RP1
FillResult summary(const FillContext& context);     // RT2, RT4, RT8

} // namespace CatalogueFills

namespace WorkRows {

// Runs a bound statement and keeps every row. Throws DatasetError.
std::shared_ptr<ReportTable> select(const QSqlDatabase& db, const ConditionText::Bound& statement);

// Rows for one work table, column names as the table has them.
struct Batch {
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    int column(const QString& name); // index, the column added when new
    QVector<QVariant>& add();        // a new empty row
private:
    QHash<QString, int> index_; // upper-case name → column
};

// Writes the rows under the key through one prepared insert. Throws DatasetError.
void insert(const QSqlDatabase& db, const QString& table, const QString& runKey, const Batch& batch);
// The key's rows in the given order (an ORDER BY list, may be empty), then removes them.
std::shared_ptr<ReportTable> takeOwn(const QSqlDatabase& db, const QString& table, const QString& runKey,
                                     const QString& orderBy);


// Taux_ar and Budget_ar of the rates table by (Code_int, Env_budget), blanks removed at the right.
struct Rates {
    struct Rate {
        double taux = 0;
        double budget = 0;
    };
    QHash<QString, Rate> byKey;
    static Rates read(const QSqlDatabase& db);
    const Rate* find(const QString& codeInt, const QString& envelope) const;
};

// The works catalogue (TRAVAUX) by Code_int: CODE_ACT, TRAITEMENT, GROUPE, CODE_TRAV.
struct Catalogue {
    struct Works {
        QString activity, treatment, group, code;
    };
    QHash<QString, Works> byCode;
    static Catalogue read(const QSqlDatabase& db);
    Works find(const QString& codeInt) const;
};

} // namespace WorkRows
