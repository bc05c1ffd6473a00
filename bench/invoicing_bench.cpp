// What invoicing costs over bare statements, on a SQLite main database of an agency's size
// (20 000 owners, 60 000 lots and prescriptions, 200 000 works lines, 5 000 executed lines to
// invoice for agency 01): the agency click (list and total), the commit of the 5 000 lines,
// preparing the window, and closing a year of 40 000 invoiced lines.
#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "billing/Invoicing.h"
#include "billing/YearClosing.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "shell/MainSchema.h"

namespace {

// Owners, lots and works lines give the database its size. ToInvoice counts agency 01's open
// lines, and ClosedYear counts the lines invoiced in 2022.
constexpr int Owners = 20000, Lots = 60000, Lines = 200000, ToInvoice = 5000, ClosedYear = 40000;

// One SQLite main database in a temporary directory, built once for every benchmark; agency holds
// the ID of the single agence row, code "01".
struct Fixture {
    QTemporaryDir dir;
    QSqlDatabase db;
    qlonglong agency = 0;

    Fixture()
    {
        db = DbConnection::openSqlite("bench", dir.filePath("DataKaldo.mdb"), true);
        MainSchema::ensure(db);
        inTransaction(db, [&] {
            // The invoice counter starts at 1; reopen sets it back to 1 after each commit.
            execSql(db, "INSERT INTO agence (CODE, PROGRAMME, CONS_FOR, NO_FACTURE, NEXT_ENVOI) VALUES ('01', 'AR', '07', 1, 1)");
            agency = queryValue(db, "SELECT ID FROM agence").toLongLong();
            QSqlQuery q(db);
            q.prepare("INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC, AGENCE) VALUES (?, ?, ?)");
            // 60 municipalities: M000 … M019 belong to agency 01, and M020 … M059 to agency 02.
            for (int m = 0; m < 60; ++m) {
                q.addBindValue(QString("M%1").arg(m, 3, 10, QChar('0')));
                q.addBindValue(QString("Municipalité %1").arg(m));
                q.addBindValue(m < 20 ? "01 Vallée-Verte" : "02 Trois-Monts");
                q.exec();
            }
            q.prepare("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES (?, ?)");
            for (int o = 0; o < Owners; ++o) {
                q.addBindValue(QString::number(o).rightJustified(5, '0'));
                q.addBindValue(QString("Propriétaire %1").arg(o));
                q.exec();
            }
            QSqlQuery lot(db), presc(db);
            lot.prepare("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, MUNICIP, TENURE) VALUES (?, ?, '01', ?, '2A1')");
            presc.prepare("INSERT INTO Inf_pres (NO_PRESC, ID_PROP, ENVOYE, REJETE) VALUES (?, ?, 0, 'N')");
            // Lot l gets municipality M000 … M019 when l < 20000, and M020 … M059 otherwise. For
            // example, l = 25 gives M005, and l = 20025 gives 20 + 25 % 40 = 45, so M045. Its
            // prescription is "0101" plus l padded to nine digits.
            for (int l = 0; l < Lots; ++l) {
                const QString id = QString("L%1").arg(l, 9, 10, QChar('0'));
                lot.addBindValue(id);
                lot.addBindValue(QString::number(l % Owners).rightJustified(5, '0'));
                // Agency 01's lots are the first third.
                lot.addBindValue(QString("M%1").arg(l < Lots / 3 ? l % 20 : 20 + l % 40, 3, 10, QChar('0')));
                lot.exec();
                presc.addBindValue(QString("0101%1").arg(l, 9, 10, QChar('0')));
                presc.addBindValue(id);
                presc.exec();
            }
            q.prepare("INSERT INTO Banque_f (NO_PRESC, NO_RAP, CODE_ACT, SUPERFICIE, TAUX_TECH, TAUX_EXEC, TEX_RED_E, "
                      "TEX_RED_T, ENV_BUDGET, ETAT, NO_FACT, REJETE) VALUES (?, '1', 'ECL', 1.25, 40, 100, 0, 0, 'REG', ?, ?, 'N')");
            for (int i = 0; i < Lines; ++i) {
                const bool open = i < ToInvoice;
                // Open lines on agency 01's lots; the others invoiced, ClosedYear of them in 2022.
                q.addBindValue(QString("0101%1").arg(open ? i * 3 % (Lots / 3) : i % Lots, 9, 10, QChar('0')));
                q.addBindValue(open ? "PE" : "PF");
                q.addBindValue(open ? QVariant(QVariant::String) : QVariant(i < ToInvoice + ClosedYear ? "2022070001" : "2023070001"));
                q.exec();
            }
        });
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

Invoicing::Filters agency01() { return {"01"}; }

void BareAgencySelect(benchmark::State& state)
{
    Fixture& f = fixture();
    Invoicing inv(f.db, Invoicing::Mode::Invoice);
    QVariantMap values;
    // The SQL and its bind values come from Invoicing itself, so the bare loop runs the same
    // statement as the click, without the Dataset.
    const QString sql = inv.listSql(agency01(), &values);
    for (auto _ : state) {
        QSqlQuery q(f.db);
        q.setForwardOnly(true);
        q.prepare(sql);
        // The map's keys carry no colon; one is put in front of each key to match the named
        // placeholders.
        for (auto it = values.begin(); it != values.end(); ++it) q.bindValue(':' + it.key(), it.value());
        q.exec();
        int rows = 0;
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
        state.counters["rows"] = rows;
    }
}

void AgencyClickListAndTotal(benchmark::State& state)
{
    Fixture& f = fixture();
    Invoicing inv(f.db, Invoicing::Mode::Invoice);
    Dataset list(f.db);
    for (auto _ : state) {
        // Each click refreshes the list and sums it, as the agency click in the window does.
        inv.refresh(list, agency01());
        benchmark::DoNotOptimize(inv.total(list));
        state.counters["rows"] = list.recordCount();
    }
}

// The lines back to "PE" and the counter back, outside the timing.
void reopen(Fixture& f)
{
    // Only numbers starting with 2024 are reset, which both commit benchmarks stamp; the 2022 and
    // 2023 lines stay invoiced.
    execSql(f.db, "UPDATE Banque_f SET ETAT = 'PE', NO_FACT = NULL WHERE NO_FACT LIKE '2024%'");
    execSql(f.db, "DELETE FROM Facture");
    execSql(f.db, "UPDATE agence SET NO_FACTURE = 1");
}

void BareCommitStatements(benchmark::State& state)
{
    Fixture& f = fixture();
    Invoicing inv(f.db, Invoicing::Mode::Invoice);
    Dataset list(f.db);
    inv.refresh(list, agency01());
    // The lines to stamp are listed once, outside the loop, as the commit benchmark does with its
    // input.
    const auto lines = inv.lines(list);
    for (auto _ : state) {
        inTransaction(f.db, [&] {
            QSqlQuery q(f.db);
            q.prepare("UPDATE Banque_f SET ETAT = 'PF', NO_FACT = ? WHERE ID = ?");
            for (const auto& l : lines) {
                // The same 2024 number each pass, which reopen then finds and clears.
                q.addBindValue("2024070001");
                q.addBindValue(l.id);
                q.exec();
            }
            // The counter update sits in the same transaction as the stamps.
            execSql(f.db, "UPDATE agence SET NO_FACTURE = 2 WHERE CODE = '01'");
        });
        state.PauseTiming();
        reopen(f);
        state.ResumeTiming();
    }
}

void CommitOfTheListedLines(benchmark::State& state)
{
    Fixture& f = fixture();
    Messages::Recorder quiet;
    Invoicing inv(f.db, Invoicing::Mode::Invoice);
    Dataset list(f.db);
    inv.refresh(list, agency01());
    Invoicing::CommitInput in;
    in.agencyId = f.agency;
    in.dateText = "2024-03-10";
    // The typed number and the proposed number are the same, both in reopen's 2024 range.
    in.numberText = in.proposedNumber = "2024070001";
    in.lines = inv.lines(list);
    for (auto _ : state) {
        const auto r = inv.commit(in);
        // A commit that stamps fewer than all 5000 lines marks the run as failed rather than
        // timing a partial commit.
        if (r.stamped != ToInvoice) state.SkipWithError("not every line stamped");
        state.PauseTiming();
        reopen(f);
        state.ResumeTiming();
    }
}

void PreparingWithoutDelayedLines(benchmark::State& state)
{
    Fixture& f = fixture();
    Invoicing inv(f.db, Invoicing::Mode::Invoice);
    // No lines are held back, and prepare runs once per iteration.
    for (auto _ : state) inv.prepare();
}

// Puts the archived lines back into Banque_f as invoiced ('PF', not rejected) and empties
// Banque_h, so the next iteration finds the same 40 000 2022 lines. The lines come back with new
// IDs.
void restoreYear(Fixture& f)
{
    QStringList columns = YearClosing::archivedColumns();
    execSql(f.db, QString("INSERT INTO Banque_f (%1, ETAT, REJETE) SELECT %1, 'PF', 'N' FROM Banque_h").arg(columns.join(", ")));
    execSql(f.db, "DELETE FROM Banque_h");
}

void BareYearStatements(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString columns = YearClosing::archivedColumns().join(", ");
    for (auto _ : state) {
        inTransaction(f.db, [&] {
            QVector<qlonglong> ids;
            QSqlQuery s(f.db);
            // Selects the lines whose invoice number starts with 2022: in this fixture, exactly
            // the ClosedYear lines.
            s.exec("SELECT ID FROM Banque_f WHERE ETAT = 'PF' AND SUBSTR(NO_FACT, 1, 4) = '2022'");
            while (s.next()) ids << s.value(0).toLongLong();
            QSqlQuery copy(f.db), del(f.db);
            // Each line is copied with ETAT '22'; every copy is made before the first delete, so a
            // line is never deleted before it is archived.
            copy.prepare(QString("INSERT INTO Banque_h (ETAT, %1) SELECT '22', %1 FROM Banque_f WHERE ID = ?").arg(columns));
            del.prepare("DELETE FROM Banque_f WHERE ID = ?");
            for (qlonglong id : ids) {
                copy.addBindValue(id);
                copy.exec();
            }
            for (qlonglong id : ids) {
                del.addBindValue(id);
                del.exec();
            }
            // Reports that still have lines in Banque_f get the closing date.
            execSql(f.db, "UPDATE Inf_rap SET DATE_EXC = '2023-01-15' WHERE EXISTS (SELECT 1 FROM Banque_f B WHERE "
                          "B.NO_PRESC = Inf_rap.NO_PRESC AND B.NO_RAP = Inf_rap.NO_RAP)");
        });
        state.PauseTiming();
        restoreYear(f);
        state.ResumeTiming();
    }
}

void YearClosingOfFortyThousandLines(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // The 2022 year is closed with a fixed date, and the count archived is checked against
        // ClosedYear.
        const auto r = YearClosing::close(f.db, "2022", QDate(2023, 1, 15));
        if (r.archived != ClosedYear) state.SkipWithError("wrong number of lines archived");
        state.PauseTiming();
        restoreYear(f);
        state.ResumeTiming();
    }
}

BENCHMARK(BareAgencySelect)->Unit(benchmark::kMillisecond);
BENCHMARK(AgencyClickListAndTotal)->Unit(benchmark::kMillisecond);
// Each commit iteration rewrites 5000 lines and then restores them, so the iteration counts are
// fixed at a few.
BENCHMARK(BareCommitStatements)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CommitOfTheListedLines)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PreparingWithoutDelayedLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BareYearStatements)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(YearClosingOfFortyThousandLines)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
