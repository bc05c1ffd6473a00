/*
 * A parameterised gtest fixture picks its database from the Engine value. SetUp creates the
 * matching TestSupport helper and keeps its connection in db_, and TearDown drops that handle
 * before destroying the helpers. SchemaEngineTest builds the main structure on top of it.
 * ON_BOTH_ENGINES instantiates a suite once per engine, with test names taken from engineName.
 */
#pragma once
// Runs a test on a fresh SQLite database and on a fresh PostgreSQL schema (skipped when no test
// server is configured).
#include <QSqlDatabase>
#include <gtest/gtest.h>
#include <memory>

#include "TestSupport.h"
#include "shell/MainSchema.h"

enum class Engine { Sqlite, Postgres };

inline std::string engineName(const testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL";
}

class EngineTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Sqlite) {
            sqlite_ = std::make_unique<TestSupport::SqliteDb>();
            db_ = sqlite_->db();
        } else {
            pg_ = std::make_unique<TestSupport::PostgresDb>();
            // GTEST_SKIP returns from SetUp and leaves db_ invalid, so a derived SetUp must check
            // IsSkipped before it uses db().
            if (!pg_->valid()) GTEST_SKIP() << "no PostgreSQL test server";
            db_ = pg_->db();
        }
    }
    void TearDown() override
    {
        // The handle is cleared before the helpers are reset, so this fixture holds no copy of
        // their connection when they go.
        db_ = QSqlDatabase();
        pg_.reset();
        sqlite_.reset();
    }
    QSqlDatabase db() const { return db_; }
    bool postgres() const { return GetParam() == Engine::Postgres; }

private:
    std::unique_ptr<TestSupport::SqliteDb> sqlite_;
    std::unique_ptr<TestSupport::PostgresDb> pg_;
    QSqlDatabase db_;
};

// An EngineTest whose database has the main database's structure.
class SchemaEngineTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // After a skip there is no database to build the schema on.
        if (IsSkipped()) return;
        QString error;
        ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error;
    }
};

#define ON_BOTH_ENGINES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, testing::Values(Engine::Sqlite, Engine::Postgres), engineName)
