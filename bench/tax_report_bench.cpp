// The property-tax refund computation for all owners over one year of an agency-sized database
// (20 000 owners with a lot, a prescription and a report each, 200 000 works lines), against the
// same statements run with bare queries and prepared inserts in one transaction.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include "bench/common/BenchDatabase.h"
#include "documents/TaxRefundReport.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/RowInserter.h"
#include "shell/MainSchema.h"

namespace {

// Each owner gets one lot, one prescription and one report. At ten lines per report this gives 200
// 000 Banque_f lines.
constexpr int Owners = 20000;
constexpr int LinesPerReport = 10;

class AgencyDatabase : public BenchDatabase {
public:
    AgencyDatabase()
    {
        // Every row of the fill is inserted within this one inTransaction call on db_.
        inTransaction(db_, [this] { fill(); });
    }

private:
    // Twenty works codes, "001" to "020", each get a Taux row under envelope "PAMV-AR". One
    // municipality and one cadastral unit serve every lot. Then each owner gets the chain owner,
    // lot, prescription, report and ten lines, all linked by keys built from o.
    void fill()
    {
        RowInserter works(db_, "Travaux", {"CODE_INT", "CONTRAT", "DESC_FACT", "DESC_ANG", "TAUX", "TAUX_INTRA", "UNITE_TR"});
        RowInserter rates(db_, "Taux", {"CODE_INT", "ENV_BUDGET", "TAUX_TECH_", "TAUX_EXEC_"});
        for (int w = 1; w <= 20; ++w) {
            const QString code = QStringLiteral("%1").arg(w, 3, 10, QChar('0'));
            // Code 8 gets contract "PAFBSL", code 9 gets "FIXE", and every other code gets
            // "NORMAL". TAUX is 200.5 + w, so code "003" has the rate 203.5.
            works.add({code, w == 8 ? "PAFBSL" : w == 9 ? "FIXE" : "NORMAL", "Travail " + code, "Work " + code,
                       200.5 + w, 20.15, "Ha"});
            rates.add({code, "PAMV-AR", 12.5, 85.5});
        }
        // Single-row tables use a temporary inserter that lasts only for its statement. Every lot
        // below points at "01010" and "C1".
        RowInserter(db_, "Municipa", {"CODE_MUNIC", "NOM_MUNIC"}).add({"01010", "Saint-Louis"});
        RowInserter(db_, "U_cadast", {"CODE_CADAS", "NOM_CADAS"}).add({"C1", "Canton Nord"});
        RowInserter owners(db_, "Inf_prod", {"NO_ACT", "NOM_PROD", "ADRESSE", "MUNICIP", "OCCUPATION"});
        RowInserter lots(db_, "Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "MUNICIP", "UNITE_C", "RANG", "LOT", "TAXE_CERT",
                                           "SUP_B", "DATE_DEB_C"});
        RowInserter prescriptions(db_, "Inf_pres", {"NO_PRESC", "ID_PROP"});
        RowInserter reports(db_, "Inf_rap", {"NO_PRESC", "NO_RAP", "DATE_EXC", "DATE_TRAIT", "DATE_TR_F"});
        RowInserter lines(db_, "Banque_f", {"NO_PRESC", "NO_RAP", "NO_LIGNE", "CODE_INT", "CODE_ACT", "ENV_BUDGET",
                                            "SUPERFICIE", "TAUX", "TAUX_TECH", "TAUX_EXEC", "TEX_RED_T", "TAX_FAU_T"});
        for (int o = 0; o < Owners; ++o) {
            const QString act = QString::number(o);
            const QString lot = QStringLiteral("L%1").arg(o);
            const QString presc = QStringLiteral("P%1").arg(o);
            // OCCUPATION is "Anglophone" only when o is a multiple of 7; it is empty otherwise.
            owners.add({act, QStringLiteral("Propriétaire %1").arg(o), "1 rang Nord", "Lévis", o % 7 ? "" : "Anglophone"});
            // TAXE_CERT is "O" for every tenth owner (o % 10 == 0) and "N" for the others.
            lots.add({lot, act, "01", "01010", "C1", "03 Rang Nord", "12A", o % 10 ? "N" : "O", 4.25, QDate(2010, 1, 1)});
            prescriptions.add({presc, lot});
            // DATE_TRAIT cycles through the first day of each month of 2022. Owner 0 gets January,
            // owner 11 December, and owner 12 January again, so every report falls inside
            // year2022's range.
            reports.add({presc, "1", QDate(2022, 7, 1), QDate(2022, 1 + o % 12, 1), QDate(2022, 12, 1)});
            for (int l = 0; l < LinesPerReport; ++l)
                lines.add({presc, "1", QString::number(l), QStringLiteral("%1").arg(1 + (o + l) % 20, 3, 10, QChar('0')),
                           "EC01", "PAMV-AR", 1.1 + l * 0.35, 850, l % 3 ? 200 : 0, l % 3 ? 650 : 0, 0,
                           l % 2 ? 10 : 0});
        }
    }

};

AgencyDatabase& agency()
{
    // A single static instance, filled on the first call.
    static AgencyDatabase database;
    return database;
}

// Covers all of 2022 for all owners. today is fixed, so the computation does not depend on the day
// the benchmark runs.
TaxRefundReport::Choice year2022()
{
    TaxRefundReport::Choice c;
    c.first = QDate(2022, 1, 1);
    c.last = QDate(2022, 12, 31);
    c.allOwners = true;
    c.today = QDate(2023, 3, 10);
    return c;
}

void BM_TaxRefundReport(benchmark::State& state)
{
    const QSqlDatabase db = agency().db();
    int rows = 0;
    // The value returned by run is dereferenced to get the row count. Only the last iteration's
    // count reaches the counter.
    for (auto _ : state) rows = *TaxRefundReport(db, "BENCH").run(year2022());
    state.counters["rows"] = rows;
}
// Three iterations only, since each one computes the full report for every owner.
BENCHMARK(BM_TaxRefundReport)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same statements with bare queries, binary arithmetic and one prepared insert.
void BM_BareStatements(benchmark::State& state)
{
    const QSqlDatabase db = agency().db();
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        // Each iteration runs in one transaction, committed at the end. The delete of earlier
        // "BARE" rows comes first, so every iteration starts with an empty session.
        QSqlDatabase(db).transaction();
        QSqlQuery del(db);
        del.prepare("DELETE FROM rap_taxe WHERE CLE_SESSION = ?");
        del.addBindValue("BARE");
        del.exec();
        // catalogue maps CODE_INT to (TAUX, TAUX_INTRA). taxes maps CODE_INT joined with
        // ENV_BUDGET, for example "003PAMV-AR", to (TAUX_TECH_, TAUX_EXEC_). Both are reloaded in
        // every iteration.
        QHash<QString, std::pair<double, double>> catalogue, taxes;
        QSqlQuery q(db);
        q.exec("SELECT CODE_INT, TAUX, TAUX_INTRA FROM Travaux");
        while (q.next()) catalogue.insert(q.value(0).toString(), {q.value(1).toDouble(), q.value(2).toDouble()});
        q.exec("SELECT CODE_INT, ENV_BUDGET, TAUX_TECH_, TAUX_EXEC_ FROM Taux");
        while (q.next()) taxes.insert(q.value(0).toString() + q.value(1).toString(), {q.value(2).toDouble(), q.value(3).toDouble()});
        QSqlQuery insert(db);
        insert.prepare("INSERT INTO rap_taxe (CLE_SESSION, NO_ACT, NO_PROP, CODE_ACT, NOM_PROD, TRAVAIL, UNITE, TAUX_AF, "
                       "TAUX_SF, MONTANT, TAUX_AG, MONTANT_AG, TOT_TECH, TOT_EXE, TAXE_TECH, TAXE_EXE, TOTTX_TECH, "
                       "TOTTX_EXE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        QSqlQuery reports(db);
        // Each report row is read once, in order.
        reports.setForwardOnly(true);
        // Six tables are joined through the WHERE clause; only reports whose DATE_TRAIT falls
        // within 2022 are kept, in R.ID order. Indexes 2, 3 and 11 used below are NO_ACT, NOM_PROD
        // and NO_PROP.
        reports.prepare("SELECT R.NO_PRESC, R.NO_RAP, D.NO_ACT, D.NOM_PROD, D.REPRES, D.ADRESSE, D.MUNICIP, D.CODE_POST, "
                        "D.NO_PROD, C.NOM_CADAS, MM.NOM_MUNIC, L.NO_PROP, L.RANG, L.LOT, L.U_EVAL, R.DATE_EXC, D.DATE_STAT, "
                        "D.OCCUPATION, L.DATE_PSG FROM Inf_pres P, Inf_rap R, Inf_prod D, Inf_prop L, U_cadast C, Municipa MM "
                        "WHERE P.NO_PRESC = R.NO_PRESC AND P.ID_PROP = L.ID_PROP AND L.NO_ACT = D.NO_ACT "
                        "AND L.UNITE_C = C.CODE_CADAS AND L.MUNICIP = MM.CODE_MUNIC AND R.DATE_TRAIT >= ? "
                        "AND R.DATE_TRAIT <= ? ORDER BY R.ID");
        reports.addBindValue("2022-01-01");
        reports.addBindValue("2022-12-31");
        reports.exec();
        // Both line queries are prepared once and re-run for each report. They share one column
        // list, so indexes 0 to 13 mean the same column in Banque_f and Banque_h.
        QSqlQuery lines[2] = {QSqlQuery(db), QSqlQuery(db)};
        lines[0].prepare("SELECT CODE_INT, CODE_ACT, ENV_BUDGET, SUPERFICIE, TAUX, TAUX_TECH, TAUX_EXEC, TEX_RED_T, "
                         "TEX_RED_E, TAX_FAU_T, TAX_FAU_E, R_S, R_P, R_D FROM Banque_f WHERE NO_PRESC = ? AND NO_RAP = ? ORDER BY ID");
        lines[1].prepare("SELECT CODE_INT, CODE_ACT, ENV_BUDGET, SUPERFICIE, TAUX, TAUX_TECH, TAUX_EXEC, TEX_RED_T, "
                         "TEX_RED_E, TAX_FAU_T, TAX_FAU_E, R_S, R_P, R_D FROM Banque_h WHERE NO_PRESC = ? AND NO_RAP = ? ORDER BY ID");
        while (reports.next()) {
            for (QSqlQuery& line : lines) {
                line.setForwardOnly(true);
                // Positional bindValue replaces the previous report's values before each exec.
                line.bindValue(0, reports.value(0));
                line.bindValue(1, reports.value(1));
                line.exec();
                while (line.next()) {
                    // A code missing from the catalogue yields QHash's default pair of zeros.
                    const auto work = catalogue.value(line.value(0).toString());
                    const double q = line.value(3).toDouble();
                    // Index 3 is SUPERFICIE (the quantity q), 5 and 6 are the two rates, and 7 and
                    // 8 are the deductions. A line with TAUX_TECH 200, q 1.45 and TEX_RED_T 0
                    // gives totTech = 290.
                    const double totTech = line.value(5).toDouble() * q - line.value(7).toDouble();
                    const double totExec = line.value(6).toDouble() * q - line.value(8).toDouble();
                    const auto tax = taxes.value(line.value(0).toString() + line.value(2).toString());
                    // Column 9 (TAX_FAU_T) raises the technical tax by a percentage. With 10, a
                    // tax of 12.5 becomes 12.5 × 1.1 = 13.75.
                    const double taxTech = tax.first * (1 + line.value(9).toDouble() / 100);
                    // x = (q − R_S) × TAUX × (100 − R_P) / 100. A line qualifies when x exceeds
                    // R_D by more than 0.25. For example, q 1.1, TAUX 850 and zeros elsewhere give
                    // x = 935, which qualifies.
                    const double x = (q - line.value(11).toDouble()) * line.value(4).toDouble() *
                                     (100 - line.value(12).toDouble()) / 100;
                    const bool qualifies = x - line.value(13).toDouble() > 0.25;
                    // Eighteen values are bound in the insert's column order. With positional
                    // addBindValue, the order is the only link to the columns.
                    insert.addBindValue("BARE");
                    insert.addBindValue(reports.value(2));
                    insert.addBindValue(reports.value(11));
                    insert.addBindValue(line.value(1));
                    insert.addBindValue(reports.value(3));
                    insert.addBindValue(QStringLiteral("Travail"));
                    insert.addBindValue(q);
                    // A qualifying line takes the catalogue's TAUX truncated to int, for example
                    // 203.5 → 203, with 0 for TAUX_SF. A non-qualifying line takes the truncated
                    // TAUX_INTRA instead, with 0 for TAUX_AF.
                    insert.addBindValue(qualifies ? int(work.first) : 0);
                    insert.addBindValue(qualifies ? 0 : int(work.second));
                    insert.addBindValue(taxTech * q);
                    insert.addBindValue(line.value(4).toInt());
                    insert.addBindValue(line.value(4).toDouble() * q);
                    insert.addBindValue(totTech);
                    insert.addBindValue(totExec);
                    insert.addBindValue(taxTech);
                    insert.addBindValue(tax.second);
                    insert.addBindValue(taxTech * q);
                    insert.addBindValue(tax.second * q);
                    insert.exec();
                    ++rows;
                }
            }
        }
        // The session's rows are copied into Rap_table_h by one INSERT … SELECT before the commit,
        // so the copy is part of the timed work.
        QSqlQuery copy(db);
        copy.prepare("INSERT INTO Rap_table_h (CLE_SESSION, NO_ACT, NO_PROP, CODE_ACT, NOM_PROD, TRAVAIL, UNITE, TAUX_AF, "
                     "TAUX_SF, MONTANT) SELECT CLE_SESSION, NO_ACT, NO_PROP, CODE_ACT, NOM_PROD, TRAVAIL, UNITE, TAUX_AF, "
                     "TAUX_SF, MONTANT FROM rap_taxe WHERE CLE_SESSION = ?");
        copy.addBindValue("BARE");
        copy.exec();
        QSqlDatabase(db).commit();
    }
    // Reports the row count of the last iteration.
    state.counters["rows"] = rows;
}
BENCHMARK(BM_BareStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    agency();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
