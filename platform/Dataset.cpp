#include "platform/Dataset.h"

struct Dataset::Private {
    QSqlDatabase db;
};

Dataset::Dataset(const QSqlDatabase& db, const QString& name, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->db = db;
    setObjectName(name);
}

Dataset::~Dataset() = default;
