#pragma once
// What the management-plan row builder shares between its owner/property part and its
// stand/works/annex part. Internal to PlanRows*.cpp.
#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVector>
#include <memory>
#include <optional>

#include "documents/PlanRows.h"

namespace PlanRowsImpl {

// A record read for the rows, or none when the lookup found nothing: then every column read
// from it is left unset instead of taking another record's values.
struct Rec {
    // The statement's column names in upper case, sorted, with their positions; shared by every
    // record of one statement and searched without building a string for each column read.
    using Columns = QVector<QPair<QByteArray, int>>;
    std::shared_ptr<const Columns> columns;
    QVector<QVariant> values;
    bool found = false;

    // The column as text in the program's formats; "" when not found. A column the table lacks
    // is a structure fault and throws DatasetError.
    QString text(const char* column) const;
    QVariant value(const char* column) const;
    std::optional<Decimal> number(const char* column) const;  // nothing for empty or not numeric
    Decimal numberOrZero(const char* column) const { return number(column).value_or(Decimal()); }
    bool hasColumn(const char* column) const { return columnIndex(column) >= 0; }
    int columnIndex(const char* column) const;
};

// All records of a statement with bound values.
QVector<Rec> select(const QSqlDatabase& db, const QString& sql, const QVariantList& values);
Rec first(const QSqlDatabase& db, const QString& sql, const QVariantList& values);

// Copies a source column as text; empties the column when the source was not found (a row kept
// across lot records must not keep the previous record's value).
void copy(PlanRow& row, const QString& column, const Rec& source, const char* sourceColumn, bool optional = false);
// The property's lot list ("25-P, 26, 4") into Liste_lot, without the separator that the stored
// list keeps after its last lot.
void copyLotList(PlanRow& row, const Rec& lotList);
// Optional on both sides: written only when the source table has the column too.
void copyBoth(PlanRow& row, const QString& column, const Rec& source, const char* sourceColumn);
// Characters [from, from + count) of a text, 1-based like the row formats count them.
QString chars(const QString& text, int from, int count);

struct Context {
    QString jobKey;
    Rec owner;
    bool english = false;
    Rec lot, municipality, cadastre, agency, constants, lotList, propertyTexts;
    QString planNumber, reportDate;
    std::optional<QString> technician; // Resp_ex of the plan's execution report
};

// The lot's place (regional county, municipality, cadastre, rang, lot) and its areas.
void placeColumns(PlanRow& row, const Context& c);

struct Stand {
    Rec stand, type, texts, inventory;
    QString speciesText; // S2
};

class Lookups {
public:
    explicit Lookups(const QSqlDatabase& db) : db_(db) {}
    // The first record of table whose keyColumn equals key without regard to case, in the order
    // given; memoised for the run. An empty key finds nothing.
    const Rec& find(const char* table, const char* keyColumn, const char* order, const QString& key);
    // The agency of a lot: the first agence row (in ID order) whose code is the municipality's
    // AGENCE first two characters and whose programme is the lot's ("AI" for tenures "4…").
    Rec agency(const Rec& municipality, const Rec& lot);

private:
    QSqlDatabase db_;
    QHash<QString, Rec> memo_;
    std::optional<QVector<Rec>> agencies_;
};

// The texts, inventory and works lines of every stand of one lot record, read in three statements
// instead of three per stand.
struct LotStands {
    QHash<QString, Rec> texts, inventory;  // by ID_PEUP: its first row in ID order
    QHash<QString, QVector<Rec>> lines;    // by ID_PEUP: its works lines in ID order
    static LotStands read(const QSqlDatabase& db, const QString& idProp);
};

// Stand, works and annex rows of one stand (PlanStandRows.cpp).
void addStandRows(Lookups& lookups, const Context& context, const LotStands& lotStands, const Rec& standRecord,
                  PlanRowSet& rows);

} // namespace PlanRowsImpl
