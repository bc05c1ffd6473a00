#pragma once
// The report rows of a management plan: for every owner and property of this session's lot
// selection, one owner row, one text row, one property row per lot record, one stand row per
// stand, and per stand either one annex row or a works row and an annex row per planned work.
// Built in memory from the database's own records, read through bound queries (no dataset of a
// sheet is moved), then written in one transaction by PlanRowWriter.
#include <QHash>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

#include "platform/Decimal.h"

// One row of a work table: its columns in writing order. An optional column is written only when
// the table has it; a value set twice keeps the last one.
class PlanRow {
public:
    void set(const QString& column, const QVariant& value, bool optional = false);
    void setOptional(const QString& column, const QVariant& value) { set(column, value, true); }
    bool has(const QString& column) const { return index_.contains(column.toUpper()); }
    QVariant value(const QString& column) const;
    QString text(const QString& column) const { return value(column).toString(); }

    struct Cell {
        QString column;
        QVariant value;
        bool optional = false;
    };
    const QVector<Cell>& cells() const { return cells_; }

private:
    QVector<Cell> cells_;
    QHash<QString, int> index_;
};

Q_DECLARE_TYPEINFO(PlanRow::Cell, Q_MOVABLE_TYPE);

struct PlanRowSet {
    QVector<PlanRow> prod, text, prop, peup, trav, ann;
    int count() const { return prod.size() + text.size() + prop.size() + peup.size() + trav.size() + ann.size(); }
};

class PlanRowBuilder {
public:
    PlanRowBuilder(const QSqlDatabase& db, const QString& jobKey);
    ~PlanRowBuilder();

    // The rows of every selection row of the session, in the selection's order. Database errors
    // throw DatasetError. An owner that does not exist any more skips its selection row.
    PlanRowSet build(const QString& sessionKey);

    // Rules shared by the stand, works and annex rows, exposed for the tests.
    // Superf × volume per hectare, rounded half to even (exact decimal product).
    static QString standVolume(const Decimal& area, const Decimal& volumePerHectare);
    // A group's share of the four volumes in percent; nothing when the group's volume is 0 or
    // less or when the sum is not positive.
    static std::optional<QString> volumeShare(const Decimal& group, const Decimal& sum);
    // Ten calendar years before (2024-06-15 → 2014-06-15).
    static QVariant tenYearsBefore(const QVariant& date);

private:
    struct Private;
    Private* d;
};
