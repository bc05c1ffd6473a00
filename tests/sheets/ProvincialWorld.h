#pragma once
// A small agency for the provincial-validation tests: a main database holding one owner, lot,
// prescription and execution report that pass every provincial rule, and the agency's provincial
// folder whose validation database is filled from dBASE files, as the refresh does it. Each test
// changes one thing and reads the texts the validators answer.
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "platform/Dataset.h"

#include "TestSupport.h"
#include "sheets/ProvincialValidationContext.h"

class ProvincialWorld {
public:
    // The main database on SQLite, or in a schema of the PostgreSQL test server.
    enum class Engine { Sqlite, Postgres };
    explicit ProvincialWorld(Engine engine = Engine::Sqlite);
    ~ProvincialWorld();
    // False when the engine has no test server (PostgreSQL not configured): nothing is set up and
    // the test skips.
    bool available() const { return available_; }
    Engine engine() const { return engine_; }

    QSqlDatabase main() const { return pg_ ? pg_->db() : mainDb_.db(); }
    QString mainPath() const { return mainDb_.path(); }
    QSqlDatabase validation();          // a connection of the test's own on Sigga_valid.mdb
    QString folder() const { return folder_; }
    QString path(const QString& relative) const { return dir_.filePath(relative); }

    // Bound statements on either database (several, separated by ";", when without values);
    // fail the test on an error.
    void onMain(const QString& sql, const QVariantList& values = {});
    void onValidation(const QString& sql, const QVariantList& values = {});

    // Kinds of main-database columns that a test wants otherwise than the schema says.
    void setKind(const QString& table, const QString& column, FieldKind kind);
    ProvincialValidationContext context;

    // The datasets the validators read, opened on the record as the transfer opens them.
    struct Records {
        explicit Records(const QSqlDatabase& db) : db(db) {}
        Dataset& open(const QString& sql, const QVariantMap& params);
        QSqlDatabase db;
        std::vector<std::unique_ptr<Dataset>> all;
        Dataset *record = nullptr, *lot = nullptr, *owner = nullptr, *plants = nullptr, *lines = nullptr,
                *species = nullptr, *memo = nullptr;
    };
    std::unique_ptr<Records> prescriptionRecords();
    std::unique_ptr<Records> reportRecords();

    // Runs the validators on those datasets.
    ValidationOutcome validatePrescription(ValidationTexts* texts);
    ValidationOutcome validateReport(ValidationTexts* texts);

    // Gives the prescription (and its report and detail rows) another number.
    void renumber(const QString& noPresc);
    QString noPresc() const { return noPresc_; }

    static inline const QString NoPresc = QStringLiteral("0104107230001");

private:
    QTemporaryDir dir_;
    TestSupport::SqliteDb mainDb_;
    std::unique_ptr<TestSupport::PostgresDb> pg_;
    Engine engine_;
    bool available_ = true;
    QString folder_;
    QString validationName_;
    QString noPresc_ = NoPresc;
    QHash<QString, FieldKind> kinds_;
};

// The engines a test runs on, and its name's suffix.
inline const ProvincialWorld::Engine Engines[] = {ProvincialWorld::Engine::Sqlite, ProvincialWorld::Engine::Postgres};
inline std::string engineName(const testing::TestParamInfo<ProvincialWorld::Engine>& info)
{
    return info.param == ProvincialWorld::Engine::Sqlite ? "Sqlite" : "Postgres";
}

// "a\rb\r": each message followed by a carriage return, as the validators write them.
QString messages(const QStringList& list);
