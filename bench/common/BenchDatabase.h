#pragma once
// A benchmark's main database: a SQLite file in a temporary folder of its own, under a connection
// name of its own, with the program's structure unless asked for a bare file. Benchmarks derive
// their fixtures from it and fill it in their constructor.
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include "platform/DbConnection.h"
#include "shell/MainSchema.h"

class BenchDatabase {
public:
    explicit BenchDatabase(bool withStructure = true)
        : name_("bench_" + QUuid::createUuid().toString(QUuid::Id128))
    {
        db_ = DbConnection::openSqlite(name_, dir_.filePath("DataKaldo.mdb"), true);
        QString error;
        if (withStructure && !MainSchema::ensure(db_, &error)) qFatal("%s", qPrintable(error));
    }
    virtual ~BenchDatabase()
    {
        db_ = QSqlDatabase();
        DbConnection::closeConnection(name_);
    }
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    const QSqlDatabase& db() const { return db_; }
    QString folder() const { return dir_.path(); }

protected:
    QTemporaryDir dir_;
    QString name_;
    QSqlDatabase db_;
};
