#pragma once
// A small main database (the program's schema, one owner with one lot, one agency, a few works
// codes and one rate row) with the data module's datasets and the record rules attached.
#include <QObject>
#include <QSqlDatabase>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

#include "EachEngine.h"
#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "shell/DatasetCatalogue.h"
#include "shell/rules/RuleContext.h"

// Same stored value (numbers by value, null only equal to null), for EXPECT_TRUE.
::testing::AssertionResult Same(const QVariant& actual, const QVariant& expected);

class RulesFixture {
public:
    // Creates the schema, the reference rows unless bare, the catalogue and the rules.
    explicit RulesFixture(const QSqlDatabase& db, bool bare = false);
    ~RulesFixture();

    Dataset& ds(const char* name);
    void exec(const QString& sql, const QVariantMap& values = {});
    // Reads as the record being edited will store it (its rows wait for its Save).
    QVariant value(const QString& sql, const QVariantMap& values = {});
    qlonglong count(const QString& table, const QString& where = QString(), const QVariantMap& values = {});

    // Opens a prescription (and its lot's datasets) as the prescription sheet does, and the
    // child datasets on the same number.
    void openPrescription(const QString& noPresc);
    // Opens a report's datasets on a prescription and report number.
    void openReport(const QString& noPresc, const QString& noRap);
    // Adds a prescription row (number, lot) by SQL.
    void addPrescription(const QString& noPresc, const QString& idProp = QStringLiteral("LOT0000001"));

    QSqlDatabase db;
    QObject owner;
    DatasetCatalogue catalogue;
    RuleContext context;
    std::unique_ptr<Messages::Recorder> messages;
};
