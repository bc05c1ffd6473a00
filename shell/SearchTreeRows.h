#pragma once
// What the search tree's two source files share: its folder labels, the rows of a read-only
// statement by upper-case field name, and the settling of a pending edit.
#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Formats.h"

namespace SearchTreeRows {

inline const QString kProprietes = QStringLiteral("Propriétés");
inline const QString kArchives = QStringLiteral("Archives");
inline const QString kPeuplements = QStringLiteral("Peuplements");
inline const QString kPrescriptions = QStringLiteral("Prescriptions");
inline const QString kRapports = QStringLiteral("Rapports");

// Rows of a read-only statement, fields by their upper-case name (the engines differ in case).
class Rows {
public:
    // Read through the dataset layer's one path: a connection lost under it is opened again.
    Rows(const QSqlDatabase& db, const QString& sql, const QVariantMap& params = {}) : q_(db)
    {
        q_.setForwardOnly(true);
        DatasetSql::run(q_, sql, params);
    }
    bool next()
    {
        if (!q_.next()) return false;
        if (index_.isEmpty()) {
            const QSqlRecord r = q_.record();
            for (int i = 0; i < r.count(); ++i) index_.insert(r.fieldName(i).toUpper(), i);
        }
        return true;
    }
    QVariant value(const char* field) const { return q_.value(index_.value(QString::fromLatin1(field), -1)); }
    QString text(const char* field) const
    {
        const QVariant v = value(field);
        return v.isNull() ? QString() : v.toString().trimmed();
    }
    QString date(const char* field) const
    {
        const QVariant v = value(field);
        if (v.isNull()) return QString();
        const QDate d = v.toDate();
        return d.isValid() ? Formats::date(d) : v.toString().left(10);
    }

private:
    QSqlQuery q_;
    QHash<QString, int> index_;
};

inline QString standCaption(const Rows& r)
{
    const QVariant s = r.value("SUPERF");
    const QString area = s.isNull() ? QString() : QString::number(s.toDouble(), 'g', 10);
    return QStringLiteral("(%1) %2 (%3ha)").arg(r.text("NO_PEUP"), r.text("NOM_P"), area);
}

// A pending edit is settled as moving off the row would: posted through the rules, or the move
// abandoned (false) when they refuse.
inline bool settle(Dataset* ds, const std::function<void(const QString&)>& message)
{
    if (!ds || !ds->isEditing()) return true;
    try {
        if (ds->post()) return true;
    } catch (const std::exception& e) {
        if (message) message(QString::fromUtf8(e.what()));
    }
    return false;
}


} // namespace SearchTreeRows
