// The dataset tests' fixture: a small owners database on either engine, shared by the test files
// of the dataset layer.
#pragma once
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"

namespace DatasetTesting {

using TestSupport::PostgresDb;
using TestSupport::SqliteDb;

enum class Engine { Sqlite, Postgres };

class DatasetTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Postgres) {
            pg_ = std::make_unique<PostgresDb>();
            // The PostgreSQL case is skipped when no test server is available, before any table is
            // made.
            if (!pg_->valid()) GTEST_SKIP() << "no PostgreSQL test server";
            db = pg_->db();
        } else {
            lite_ = std::make_unique<SqliteDb>();
            db = lite_->db();
        }
        const bool postgres = GetParam() == Engine::Postgres;
        execSql(db, "CREATE TABLE Inf_prod (NO_ACT VARCHAR(4) PRIMARY KEY, NOM_PROD VARCHAR(60) NOT NULL, "
                    "MUNICIP VARCHAR(5), DATE_NAIS DATE, ABON_JOURN SMALLINT, SUP_T DOUBLE PRECISION)");
        execSql(db, "CREATE TABLE Municipa (CODE_MUNIC VARCHAR(5) PRIMARY KEY, NOM_MUNIC VARCHAR(20))");
        // Only the ID column differs: SERIAL on PostgreSQL and INTEGER PRIMARY KEY AUTOINCREMENT
        // on SQLite, both numbering rows that are inserted without an ID.
        execSql(db, QString("CREATE TABLE Banque_t (ID %1, NO_PRESC VARCHAR(13), CODE_INT VARCHAR(3), "
                            "SUPERF_P DOUBLE PRECISION, TAUX_TECH DOUBLE PRECISION)")
                        .arg(postgres ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT"));
        execSql(db, "CREATE TABLE Demande (NO_PRESC VARCHAR(13), ESSENCE VARCHAR(3), QUANTITE_P INTEGER)");

        // The owners cover the odd cases: a null birth date, ABON_JOURN of -1, a lower-case name,
        // and owner 0004 with every optional column null.
        addOwner("0001", "Tremblay", "M1", QDate(1950, 1, 2), 1, 12.5);
        addOwner("0002", "L'Heureux", "M2", QDate(), 0, 3);
        addOwner("0003", "lavoie", "M1", QDate(1988, 12, 31), -1, 0.1);
        addOwner("0004", "Gagnon", QVariant(), QDate(), QVariant(), QVariant());
        execSql(db, "INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC) VALUES ('M1', 'Saint-Anselme'), ('M2', 'Lévis')");
    }

    void addOwner(const QString& no, const QString& name, const QVariant& municip, const QDate& birth,
                  const QVariant& subscribed, const QVariant& area)
    {
        execSql(db, "INSERT INTO Inf_prod (NO_ACT, NOM_PROD, MUNICIP, DATE_NAIS, ABON_JOURN, SUP_T) "
                    "VALUES (:no, :nom, :mun, :date, :abon, :sup)",
                {{"no", no}, {"nom", name}, {"mun", municip}, {"date", birth.isValid() ? QVariant(birth) : QVariant()},
                 {"abon", subscribed}, {"sup", area}});
    }

    // One column of one owner straight from the database.
    QVariant stored(const QString& column, const QString& noAct)
    {
        // The column name is spliced into the SQL text; only the owner number is bound.
        return queryValue(db, "SELECT " + column + " FROM Inf_prod WHERE NO_ACT = :no", {{"no", noAct}});
    }

    std::unique_ptr<Dataset> owners(const QString& sql = "SELECT * FROM Inf_prod ORDER BY NO_ACT")
    {
        auto ds = std::make_unique<Dataset>(db, "wwInf_prod");
        ds->setSql(sql);
        // ABON_JOURN, a SMALLINT column, is marked as a boolean field in every dataset this helper
        // opens.
        ds->setBooleanFields({"ABON_JOURN"});
        ds->open();
        return ds;
    }

    static QStringList column(Dataset& ds, const QString& field)
    {
        QStringList out;
        // Moves the dataset's current row from the first row to past the last, so the caller's
        // position is not kept.
        for (ds.first(); !ds.eof(); ds.next()) out << ds.field(field).asString();
        return out;
    }

private:
    // Declared before db, so db is destroyed first: members go in reverse order of declaration.
    std::unique_ptr<SqliteDb> lite_;
    std::unique_ptr<PostgresDb> pg_;

protected:
    QSqlDatabase db;  // released before the connection is removed
};

// A second workstation: its own connection to the same database (the same schema on the server).
class OtherWorkstation {
public:
    explicit OtherWorkstation(const QSqlDatabase& db, const QString& name = QStringLiteral("autre_poste"))
        : name_(name)
    {
        // Only PostgreSQL reads the current schema; the clone is a new connection, so it is
        // pointed at the test's schema before use.
        const QString schema = DatasetSql::isPostgres(db) ? queryValue(db, "SELECT current_schema()").toString() : QString();
        QSqlDatabase other = QSqlDatabase::cloneDatabase(db, name_);
        other.open();
        if (!schema.isEmpty()) QSqlQuery(other).exec("SET search_path TO " + schema);  // a name the test made
    }
    ~OtherWorkstation()
    {
        // Closed before removeDatabase drops the name; database(name_, false) fetches the handle
        // without opening it again.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    // Gives each engine's instance a readable suffix in the test names.
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

} // namespace DatasetTesting
