#pragma once
#include <gtest/gtest.h>

#include "TestSupport.h"

// Runs body on a fresh database of each engine: SQLite, then PostgreSQL when a test server is
// configured.
template <typename Body>
void onEachEngine(Body body)
{
    {
        SCOPED_TRACE("SQLite");
        TestSupport::SqliteDb sqlite;
        body(sqlite.db());
    }
    TestSupport::PostgresDb pg;
    if (!pg.valid()) return;
    SCOPED_TRACE("PostgreSQL");
    body(pg.db());
}
