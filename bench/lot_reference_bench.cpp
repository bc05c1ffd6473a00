// The provincial lot reference for one agency of 20 000 lots (its municipalities naming the agency
// by its code and name, as the demonstration does) against a validation database of 60 000
// provincial lots: the preparation that matches and flags every lot, and the list of the lots
// left unmatched, against the same work done with bare statements.
#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "bench/common/BenchDatabase.h"
#include "exchange/LotReference.h"
#include "platform/Dataset.h"
#include "platform/RowInserter.h"
#include "sheets/ValidationDatabase.h"

namespace {

// Every agency lot lies in municipality M01, so all 20 000 fall in agency 01. One lot in three is
// left unmatched, so a preparation should report 13 334 matched and 6 666 unmatched.
constexpr int Lots = 20000;
// Three times the agency's lots, so each agency lot i has a provincial lot i with the same canton,
// rang and number, and 40 000 more are there only to be searched past.
constexpr int ProvincialLots = 60000;

// Cantons cycle over C00 to C39 with i, and rangs step every 40 lots over 01 to 12: i = 41 gives
// C01 and 02. The pair repeats every 480 lots, so each of the 480 places holds 125 provincial
// lots.
QString canton(int i) { return QStringLiteral("C%1").arg(i % 40, 2, 10, QChar('0')); }
QString rang(int i) { return QStringLiteral("%1").arg(1 + i / 40 % 12, 2, 10, QChar('0')); }

class Reference : public BenchDatabase {
public:
    Reference() : validation_(false)
    {
        inTransaction(db_, [this] { fillMain(); });
        QString error;
        // Without the province's tables no lot could be written or matched, so a failure to create
        // them stops the run with the error text.
        if (!ValidationDatabase::createTables(validation_.db(), &error)) qFatal("%s", qPrintable(error));
        inTransaction(validation_.db(), [this] { fillProvince(); });
    }
    const QSqlDatabase& province() const { return validation_.db(); }

private:
    void fillMain()
    {
        // The agency code is the first two characters of AGENCE, as the bare query's substr reads
        // it: M01 is agency 01, and M02 has no lots.
        RowInserter municipalities(db_, "Municipa", {"CODE_MUNIC", "AGENCE"});
        municipalities.add({"M01", QStringLiteral("01 Vallée-Verte")});
        municipalities.add({"M02", QStringLiteral("02 Mont-Haut")});
        RowInserter owners(db_, "Inf_prod", {"NO_ACT", "NOM_PROD", "NO_PROD"});
        RowInserter lots(db_, "Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "MUNICIP", "UNITE_C", "RANG", "LOT"});
        // Each lot's RANG carries a suffix, as in 02 Nord, that a match must cut to its first two
        // characters; lots with i % 3 == 2 get an X number that no provincial lot has.
        for (int i = 0; i < Lots; ++i) {
            // Act numbers are padded to five digits, 42 giving 00042, and join each owner to its
            // lot.
            const QString act = QStringLiteral("%1").arg(i, 5, 10, QChar('0'));
            owners.add({act, QStringLiteral("Propriétaire %1").arg(i), QStringLiteral("P-%1").arg(i)});
            // Two lots in three are in the province's list.
            lots.add({QStringLiteral("L%1").arg(i), act, "01", "M01", canton(i), rang(i) + " Nord",
                      i % 3 == 2 ? QStringLiteral("X%1").arg(i) : QStringLiteral("%1-A").arg(i)});
        }
    }
    void fillProvince()
    {
        // Partlot and No_cadas_n stay empty; the matricule MAT-i is what the bare preparation
        // copies into U_EVAL, so agency lot 7 ends with MAT-7.
        RowInserter lots(validation_.db(), "lot", {"Canton", "Rang", "Lot", "Partlot", "No_cadas_n", "Matricule", "Ville",
                                                   "Date_exp", "Statut"});
        RowInserter producers(validation_.db(), "Prod", {"Statut", "Date_expir"});
        for (int i = 0; i < ProvincialLots; ++i) {
            // The province names the lot's municipality as the agency does: a matched lot stays in the agency.
            lots.add({canton(i), rang(i), QStringLiteral("%1-A").arg(i), "", "", QStringLiteral("MAT-%1").arg(i), "M01",
                      QDate(2027, 3, 31), QStringLiteral("P-%1").arg(i)});
            // Producer rows exist only for the first 20 000 numbers, one for each agency owner
            // P-i.
            if (i < Lots) producers.add({QStringLiteral("P-%1").arg(i), QDate(2029, 12, 31)});
        }
    }
    // Second database holding the provincial tables, apart from db_.
    BenchDatabase validation_;
};

// Built on the first call and kept for the whole run; main calls it before any benchmark, so the
// fill is never timed.
Reference& reference()
{
    static Reference database;
    return database;
}

void BM_Preparation(benchmark::State& state)
{
    LotReference::Preparation outcome;
    // Only the last run's outcome reaches the counters.
    for (auto _ : state) outcome = LotReference::prepare(reference().db(), reference().province(), "01");
    state.counters["matched"] = outcome.matched;
    state.counters["unmatched"] = outcome.unmatched;
}
BENCHMARK(BM_Preparation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UnmatchedList(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) rows = LotReference::unmatchedReportRows(reference().db()).size();
    state.counters["rows"] = rows;
}
BENCHMARK(BM_UnmatchedList)->Unit(benchmark::kMillisecond)->Iterations(3);

// The preparation's floor: the two reads, a hash of the provincial lots, and one prepared update
// per lot, in one transaction.
void BM_BarePreparation(benchmark::State& state)
{
    const QSqlDatabase db = reference().db();
    int matched = 0;
    for (auto _ : state) {
        matched = 0;
        QHash<QString, QVector<std::pair<QString, QString>>> byPlace; // canton+rang → (lot, matricule)
        QSqlQuery p(reference().province());
        p.setForwardOnly(true);
        // All 60 000 provincial lots are read once per run into the hash, so each agency lot then
        // costs one lookup over 125 candidates instead of a query.
        p.exec("SELECT Canton, Rang, Lot, Matricule FROM lot");
        while (p.next())
            byPlace[p.value(0).toString().toUpper() + '\x1f' + p.value(1).toString().toUpper()].push_back(
                {p.value(2).toString().trimmed(), p.value(3).toString()});
        // QSqlDatabase is a handle to a shared connection, so this temporary copy opens the
        // transaction on db itself; the 20 000 updates then commit together at the end.
        QSqlDatabase(db).transaction();
        QSqlQuery lots(db);
        lots.setForwardOnly(true);
        lots.prepare("SELECT L.ID_PROP, L.UNITE_C, L.RANG, L.LOT FROM Inf_prop L JOIN Municipa M ON M.CODE_MUNIC = L.MUNICIP "
                     "WHERE substr(M.AGENCE, 1, 2) = ?");
        lots.addBindValue("01");
        lots.exec();
        QSqlQuery update(db);
        update.prepare("UPDATE Inf_prop SET SIGGA = ?, U_EVAL = ? WHERE ID_PROP = ?");
        while (lots.next()) {
            QString matricule;
            // The lot number is cut to ten characters and trimmed, as the provincial side was,
            // before a case-blind compare.
            const QString lot = lots.value(3).toString().left(10).trimmed();
            // The key takes only the first two characters of RANG, so 02 Nord looks up the same
            // place as the province's 02. Every candidate is checked, and the last equal one wins.
            for (const auto& candidate : byPlace.value(lots.value(1).toString().toUpper() + '\x1f' +
                                                      lots.value(2).toString().left(2).toUpper()))
                if (candidate.first.compare(lot, Qt::CaseInsensitive) == 0) matricule = candidate.second;
            // O for a match, N otherwise; N is what the unmatched list selects.
            update.addBindValue(matricule.isEmpty() ? "N" : "O");
            update.addBindValue(matricule);
            update.addBindValue(lots.value(0));
            update.exec();
            matched += matricule.isEmpty() ? 0 : 1;
        }
        QSqlDatabase(db).commit();
    }
    // 13 334 on this data.
    state.counters["matched"] = matched;
}
BENCHMARK(BM_BarePreparation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareUnmatchedList(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        QSqlQuery q(reference().db());
        q.setForwardOnly(true);
        // The left join keeps lots with no owner row. Only lots flagged N are listed, so the count
        // depends on the preparations run before it: 6 666 here.
        q.exec("SELECT L.NO_ACT, L.NO_PROP, P.NOM_PROD, L.UNITE_C, L.RANG, L.MUNICIP, L.LOT, L.NO_PLAN_G, L.DATE_PSG, "
               "L.DATE_DEB_S, L.DATE_FIN_S FROM Inf_prop L LEFT JOIN Inf_prod P ON P.NO_ACT = L.NO_ACT "
               "WHERE L.SIGGA = 'N' ORDER BY L.UNITE_C, L.RANG, L.LOT");
        while (q.next()) {
            // Each of the 11 columns is fetched, so the bare list pays for reading the values and
            // not only for stepping through the rows.
            for (int c = 0; c < 11; ++c) q.value(c);
            ++rows;
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_BareUnmatchedList)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Qt loads its SQL drivers as plugins, which needs an application object first.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    reference();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
