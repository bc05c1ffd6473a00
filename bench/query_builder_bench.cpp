// The list query builder's proposed values: a column of 200 000 works lines and the owners' names
// of 20 000 owners, against a bare loop over the same SELECT DISTINCT and a plain sort; 100 000
// values shown in the value list; the works programming of 1 000 chosen lines.
#include <QApplication>
#include <QListView>
#include <QSqlQuery>
#include <QStringListModel>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "reports/QueryBuilder.h"
#include "reports/WorksProgramming.h"
#include "shell/MainSchema.h"

namespace {

// Row counts for the seeded tables: 200 000 works lines over 5 000 programmes puts each programme
// number on 40 lines (n, n + 5 000, …), so PROGRAM has far fewer distinct values than rows.
constexpr int Owners = 20000;
constexpr int WorksLines = 200000;
constexpr int Programmes = 5000;

// Holds the one SQLite database every case reads. dir is declared before db, so the temporary
// directory exists when its path goes to the connection and is destroyed after it.
struct Agency {
    QTemporaryDir dir;
    QSqlDatabase db;
    Agency()
    {
        db = QSqlDatabase::addDatabase("QSQLITE", "bench");
        db.setDatabaseName(dir.filePath("kaldo.sqlite"));
        db.open();
        MainSchema::ensure(db);
        inTransaction(db, [&] {
            QSqlQuery q(db);
            auto run = [&](const QString& sql, const QVariantList& values) { DatasetSql::runPositional(q, sql, values); };
            // Owner names alternate capital and small É by parity: owner 3 gets "Émond
            // Propriétaire 3", owner 4 "émond Propriétaire 4".
            for (int o = 0; o < Owners; ++o)
                run("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES (?, ?)",
                    {QString::number(o), QString("%1 Propriétaire %2").arg(o % 2 ? "Émond" : "émond").arg(o)});
            // Ten lines per prescription and lot: n = 123 gives NO_PRESC A12, NO_LIGNE 3, ID_PROP
            // P12 and programme "Programme 123", kept as is because 123 is odd.
            for (int n = 0; n < WorksLines; ++n) {
                // Each programme twice, in two cases: the list shows it once.
                const QString programme = QString("Programme %1").arg(n % Programmes);
                run("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ID_PROP, CODE_INT, ETAT, PROGRAM, SUPERF_P) "
                    "VALUES (?, ?, ?, 'EC1', 'PS', ?, 1.5)",
                    {QString("A%1").arg(n / 10), QString::number(n % 10), QString("P%1").arg(n / 10),
                     n % 2 ? programme : programme.toUpper()});
            }
        });
    }
};

Agency& agency()
{
    // Built on the first call and shared by every case in the process, so the 220 000 inserts
    // happen before any timed loop.
    static Agency a;
    return a;
}

void ProposedValues(benchmark::State& state, const char* column, const char* letter)
{
    const QueryField field{"", column, letter, "C", "30"};
    const QSqlDatabase db = agency().db; // built before the timing
    int count = 0;
    // Only the last iteration's count reaches the counter.
    for (auto _ : state) count = QueryBuilder::proposedValues(db, field).size();
    state.counters["values"] = count;
}

// The floor: the same SELECT DISTINCT read as text and sorted plainly.
void BareDistinct(benchmark::State& state, const char* column, const char* table)
{
    const QSqlDatabase db = agency().db;
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Column and table are pasted into the text, so the database removes duplicates and the
        // loop only reads and sorts.
        q.exec(QString("SELECT DISTINCT %1 FROM %2").arg(column, table));
        QStringList values;
        while (q.next()) values << q.value(0).toString();
        // QString's operator< compares code units, not by locale, so both É and é sort after every
        // plain ASCII letter.
        std::sort(values.begin(), values.end());
        benchmark::DoNotOptimize(values);
    }
}

void WorksColumnValues(benchmark::State& state) { ProposedValues(state, "PROGRAM", "T"); }
void WorksColumnBare(benchmark::State& state) { BareDistinct(state, "PROGRAM", "Banque_t"); }
void OwnerNameValues(benchmark::State& state) { ProposedValues(state, "NOM_PROD", "P"); }
void OwnerNameBare(benchmark::State& state) { BareDistinct(state, "NOM_PROD", "Inf_prod"); }

// 100 000 values into the value list, laid out and painted once.
void ShowHundredThousandValues(benchmark::State& state)
{
    QStringList values;
    // Zero-padded to six digits, so plain string order matches numeric order.
    for (int i = 0; i < 100000; ++i) values << QString("Valeur %1").arg(i, 6, 10, QChar('0'));
    QStringListModel model;
    QListView view;
    // Lets the view take one row's size for all 100 000 rows instead of measuring each.
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(300, 400);
    view.show();
    for (auto _ : state) {
        // Resetting the list and grabbing the widget lays out and paints the view on each
        // iteration; processEvents then handles the events the reset queued.
        model.setStringList(values);
        view.grab();
        QApplication::processEvents();
    }
}

void ProgrammingThousandLines(benchmark::State& state)
{
    QList<WorksProgramming::Line> lines;
    for (int n = 0; n < 1000; ++n)
        lines.append({QString("A%1").arg(n / 10), QString("P%1").arg(n / 10), "EC1", 1.5});
    QString error;
    int i = 0;
    // Each iteration applies under a new programme name, PROG1, PROG2 and so on; a failing apply
    // stops the case with the error it returned.
    for (auto _ : state)
        if (!WorksProgramming::apply(agency().db, lines, {QString("PROG%1").arg(++i), "ENV1", "0"}, &error))
            state.SkipWithError(error.toStdString().c_str());
}

} // namespace

BENCHMARK(WorksColumnValues)->Unit(benchmark::kMillisecond);
BENCHMARK(WorksColumnBare)->Unit(benchmark::kMillisecond);
BENCHMARK(OwnerNameValues)->Unit(benchmark::kMillisecond);
BENCHMARK(OwnerNameBare)->Unit(benchmark::kMillisecond);
BENCHMARK(ShowHundredThousandValues)->Unit(benchmark::kMillisecond);
BENCHMARK(ProgrammingThousandLines)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Set before QApplication is built, because the platform is chosen at that point; offscreen
    // lets the list view show and paint without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
