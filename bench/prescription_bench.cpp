// Opening a prescription on an agency-sized database (20 000 owners, each with a lot and a
// prescription of 3 works lines, 2 plant requests, 4 species and its texts): from its number to
// the sheet's data filled (the prescription, its owner, lot, municipality and cadastral unit
// positioned, the detail rows read, the species footer summed), against the bare queries of the
// same rows.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "bench/common/BenchDatabase.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/RowInserter.h"
#include "sheets/PrescriptionEditing.h"
#include "sheets/PrismCalculator.h"
#include "sheets/TInfo_pres.h"
#include "shell/DatasetCatalogue.h"
#include "shell/MainSchema.h"
#include "shell/rules/RecordRules.h"

namespace {

// Times opening a prescription through the dataset catalogue and its record rules, against bare
// prepared queries of the same rows, on one database filled once through agency(). AgencyDatabase
// fills the tables in one transaction, then creates the catalogue, attaches the rules and opens
// the owner, municipality and cadastral datasets. Both benchmarks visit owners in the same stride,
// so they read the same prescriptions, and main builds the database before any benchmark runs.
constexpr int Owners = 20000;

// Prescription number from an owner index padded to six digits, e.g. o = 42 gives "0103207000042".
QString number(int o) { return QStringLiteral("0103207%1").arg(o, 6, 10, QChar('0')); }

class AgencyDatabase : public BenchDatabase {
public:
    AgencyDatabase()
    {
        inTransaction(db_, [this] { fill(); });
        // The catalogue is created only after the rows exist, with owner_ as its parent object,
        // and the rules are attached before the three datasets open.
        catalogue.createCatalogue(&owner_, db_);
        RecordRules::attach(catalogue, context_);
        for (Dataset* ds : {catalogue.wwInf_prod, catalogue.wwMunicipa, catalogue.wwcadastre}) ds->open();
    }
    // destroyCatalogue runs in the body, before any member, owner_ included, is destroyed.
    ~AgencyDatabase()
    {
        catalogue.destroyCatalogue();
    }
    DatasetCatalogue catalogue;

private:
    void fill()
    {
        RowInserter(db_, "Municipa", {"CODE_MUNIC", "NOM_MUNIC", "AGENCE"}).add({"01010", "Saint-Louis", "01 Agence"});
        RowInserter(db_, "U_cadast", {"CODE_CADAS", "NOM_CADAS", "UNITE_A"}).add({"C1", "Canton Nord", "032"});
        RowInserter works(db_, "TRAVAUX", {"CODE_INT", "CODE_ACT", "CODE_TRAV", "ACTIF"});
        // Forty works, codes 001 to 040 with CODE_ACT 7001 to 7040, all active.
        for (int w = 1; w <= 40; ++w) works.add({QStringLiteral("%1").arg(w, 3, 10, QChar('0')), QString::number(7000 + w), "TR", 1});
        RowInserter owners(db_, "Inf_prod", {"NO_ACT", "NOM_PROD"});
        RowInserter lots(db_, "Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "MUNICIP", "UNITE_C", "LOT"});
        RowInserter prescriptions(db_, "Inf_pres", {"NO_PRESC", "ID_PROP", "PNO_PARC", "HAUT", "AGE", "RELIEF"});
        RowInserter lines(db_, "Banque_t", {"NO_PRESC", "NO_LIGNE", "ID_PROP", "CODE_INT", "ETAT", "ENV_BUDGET", "SUPERF_P"});
        RowInserter plants(db_, "Demande", {"NO_PRESC", "ESSENCE", "QUANTITE_P"});
        RowInserter species(db_, "Presc_inv", {"NO_PRESC", "ESSENCE", "TNM_NB_HA", "SURFT_HA", "SURFT_RES", "VOL_HA"});
        RowInserter texts(db_, "Pres_mem", {"NO_PRESC", "DESCRIP", "DEROG_REG", "AJUST_PPMV"});
        for (int o = 0; o < Owners; ++o) {
            // Five-digit act numbers and nine-digit lot ids, e.g. o = 42 gives "00042" and
            // "L000000042".
            const QString act = QStringLiteral("%1").arg(o, 5, 10, QChar('0'));
            const QString lot = QStringLiteral("L%1").arg(o, 9, 10, QChar('0'));
            owners.add({act, QStringLiteral("Propriétaire %1").arg(o)});
            lots.add({lot, act, "01", "01010", "C1", "12A"});
            prescriptions.add({number(o), lot, "4", "12", "30", "A"});
            // Three lines per prescription, the code cycled from o + l through 40 and SUPERF_P
            // 1.5, 3.0 and 4.5.
            for (int l = 1; l <= 3; ++l)
                lines.add({number(o), QString::number(l), lot, QStringLiteral("%1").arg(1 + (o + l) % 40, 3, 10, QChar('0')),
                           "PS", "AR", 1.5 * l});
            for (int p = 0; p < 2; ++p) plants.add({number(o), "EPN", 1000});
            // Four SAB rows with TNM_NB_HA 100 to 103 and SURFT_HA 10 to 13, the values the
            // species footer sums.
            for (int s = 0; s < 4; ++s) species.add({number(o), "SAB", 100 + s, 10 + s, 5, 40.5});
            texts.add({number(o), "Éclaircie précommerciale", "N", "N"});
        }
    }

    QObject owner_;
    // Rule context handed to RecordRules::attach; it lives as long as the database.
    RuleContext context_;
};

AgencyDatabase& agency()
{
    static AgencyDatabase database;
    return database;
}

void BM_OpenPrescription(benchmark::State& state)
{
    AgencyDatabase& a = agency();
    PrescriptionContext context;
    PrescriptionEditing editing(a.catalogue, context);
    int o = 0;
    double volume = 0;
    for (auto _ : state) {
        // The stride 7919 spreads visits over the 20 000 owners: iterations open owners 0, 7919,
        // 15838, then 23757 % 20000 = 3757.
        const QString no = number((o++ * 7919) % Owners);
        TInfo_pres::InitInfo_pres(a.catalogue, no);
        editing.prescriptionChanged();
        // Summing values[4] into volume, later passed to DoNotOptimize, keeps the totals call's
        // result in use.
        volume += PrismCalculator::totals(a.db(), no).values[4];
    }
    // Banque_t's record count as left by the last opening.
    state.counters["lines"] = a.catalogue.Banque_t->recordCount();
    benchmark::DoNotOptimize(volume);
}
BENCHMARK(BM_OpenPrescription)->Unit(benchmark::kMillisecond);

// The same rows with bare prepared queries.
void BM_BareQueries(benchmark::State& state)
{
    const QSqlDatabase db = agency().db();
    const QStringList sql = {
        "SELECT * FROM Inf_pres WHERE NO_PRESC = ?",
        "SELECT * FROM Banque_t WHERE NO_PRESC = ? ORDER BY NO_LIGNE, ID",
        "SELECT * FROM Demande WHERE NO_PRESC = ? AND NO_RAP IS NULL ORDER BY ID",
        "SELECT * FROM Presc_inv WHERE NO_PRESC = ? ORDER BY ID",
        "SELECT * FROM Pres_mem WHERE NO_PRESC = ? ORDER BY ID",
        "SELECT SUM(TNM_NB_HA), SUM(TNM_PR_HA), SUM(TM_NB_HA), AVG(TM_DIAM), SUM(VOL_HA), SUM(SURFT_HA), SUM(SURFT_RES), "
        "SUM(POURC_ENL) FROM Presc_inv WHERE NO_PRESC = ?",
    };
    int o = 0;
    qlonglong cells = 0;
    for (auto _ : state) {
        const QString no = number((o++ * 7919) % Owners);
        QString idProp;
        // Each statement is built, prepared, bound and run anew in every iteration, so preparing
        // is part of the time.
        for (const QString& s : sql) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.prepare(s);
            q.addBindValue(no);
            q.exec();
            while (q.next()) {
                // Non-null cells are counted so every value is fetched, not only the row moved to.
                for (int c = 0; c < q.record().count(); ++c) cells += q.value(c).isNull() ? 0 : 1;
                // ID_PROP of the prescription row is kept for the lot and owner join below.
                if (idProp.isEmpty() && s.startsWith("SELECT * FROM Inf_pres")) idProp = q.value("ID_PROP").toString();
            }
        }
        QSqlQuery lot(db);
        lot.prepare("SELECT L.*, D.NOM_PROD FROM Inf_prop L, Inf_prod D WHERE L.ID_PROP = ? AND D.NO_ACT = L.NO_ACT");
        lot.addBindValue(idProp);
        lot.exec();
        while (lot.next()) cells += lot.record().count();
    }
    benchmark::DoNotOptimize(cells);
}
BENCHMARK(BM_BareQueries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Building the database here keeps the fill and catalogue set-up out of every benchmark's
    // timing.
    agency();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
