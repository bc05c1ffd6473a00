#pragma once
// The named datasets of the data module, each under the name the windows and rules use.
#include <QHash>
#include <QSqlDatabase>
#include <QString>

class Dataset;
class QObject;

class DatasetCatalogue {
public:
    // Creates every dataset (closed) on its connection.
    void createCatalogue(QObject* owner, const QSqlDatabase& kaldo);
    // Any dataset by its name, or nullptr.
    Dataset* dataset(const QString& name) const { return byName_.value(name.toLower()); }
protected:
    QHash<QString, Dataset*> byName_;
};
