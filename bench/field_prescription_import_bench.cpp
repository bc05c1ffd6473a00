// The prescription's import of a field-form workbook at an agency's size: a workbook at the
// import's range limits (99 plant requests, 9 works lines with 99 quote rows, 99 species, 99 plot
// and 99 cluster points: about 500 rows) imported into a prescription of a database of 40 000
// prescriptions (each with its text, 2 works lines and their quotes, 3 species, a plant request).
// Against the reading of the same sheets alone and bare prepared inserts of the same rows in one
// committed transaction per database, so that the database part (import − reading) can be
// compared with the bare floor.
// The points go to a writer that keeps them: the map's layers are the map's cost, not the import's.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <benchmark/benchmark.h>
#include <functional>
#include <gdal.h>

#include "bench/common/BenchDatabase.h"
#include "bench/common/BenchWorkbook.h"
#include "billing/QuoteDatabase.h"
#include "exchange/FieldPrescriptionImport.h"
#include "exchange/FieldWorkbook.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "platform/RowInserter.h"
#include "shell/DatasetCatalogue.h"
#include "shell/MainSchema.h"
#include "shell/SchemaDefinition.h"
#include "shell/rules/RecordRules.h"
#include "shell/rules/RuleContext.h"

namespace {

constexpr int Prescriptions = 40000;
constexpr int Rows = 99;  // each sheet's range holds 99 data rows
constexpr int Lines = 9;  // the works-line rule allows 9 lines per prescription

QString prescription(int p) { return QStringLiteral("0103207%1").arg(p, 6, 10, QLatin1Char('0')); }
const QString kPrescription = prescription(Prescriptions / 2);

const QStringList& speciesCodes()
{
    static const QStringList codes = SchemaDefinition::speciesCodes();
    return codes;
}

// The sheets the import reads, with their ranges.
const QVector<QPair<const char*, const char*>>& sheetRanges()
{
    static const QVector<QPair<const char*, const char*>> sheets{
        {"pres_mem", "A1:B2"},   {"inf_pres", "A1:AE2"}, {"demande", "A1:D100"}, {"banque_t", "A1:D100"},
        {"devis", "A1:D100"},    {"presc_inv", "A1:I100"}, {"pe_xy", "A1:C100"},  {"gr_xy", "A1:C100"}};
    return sheets;
}

struct KeptPoints : FieldPoints::Writer {
    int count = 0;
    void add(const FieldPoints::Layer&, const QVector<FieldPoints::Point>& points) override { count += points.size(); }
};

class AgencyDatabase : public BenchDatabase {
public:
    AgencyDatabase()
    {
        quotes_ = DbConnection::openSqlite(name_ + "_devis", dir_.filePath("Bd1_be.mdb"), true);
        QString error;
        if (!QuoteDatabase::ensure(quotes_, &error)) qFatal("%s", qPrintable(error));
        inTransaction(db_, [this] { fill(); });
        inTransaction(quotes_, [this] {
            RowInserter quotes(quotes_, "Devis_Presc", {"No_Ref_Presc", "D_Acces", "D_Transport"});
            for (int id = 1; id <= Prescriptions * 2; ++id) quotes.add({id, "Chemin forestier", "Court"});
        });
        writeWorkbook();
    }
    ~AgencyDatabase()
    {
        quotes_ = QSqlDatabase();
        DbConnection::closeConnection(name_ + "_devis");
    }
    const QSqlDatabase& quotes() const { return quotes_; }
    QString workbook() const { return dir_.filePath("temp_kizeo.xlsx"); }

private:
    void fill()
    {
        RowInserter rates(db_, "Taux", {"CODE_INT", "ENV_BUDGET", "TAUX_SUBV", "TAUX_TECH"});
        rates.add({"057", "AR", 410, 95});
        rates.add({"012", "AR", 300, 50});
        RowInserter lots(db_, "Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "LOT"});
        RowInserter prescriptions(db_, "Inf_pres", {"NO_PRESC", "ID_PROP", "NOM_P", "COUV"});
        RowInserter texts(db_, "Pres_mem", {"NO_PRESC", "DESCRIP"});
        RowInserter lines(db_, "Banque_t", {"NO_PRESC", "NO_LIGNE", "ID_PROP", "CODE_INT", "ENV_BUDGET", "ETAT", "TEX_TEG"});
        RowInserter species(db_, "Presc_inv", {"NO_PRESC", "ESSENCE", "SURFT_HA", "SURFT_RES", "POURC_ENL"});
        RowInserter plants(db_, "Demande", {"NO_PRESC", "ESSENCE", "TYPE_PLANT"});
        for (int p = 0; p < Prescriptions; ++p) {
            const QString lot = QStringLiteral("L%1").arg(p, 9, 10, QLatin1Char('0'));
            lots.add({lot, QStringLiteral("%1").arg(p / 2, 4, 10, QLatin1Char('0')), "01", QString::number(p)});
            prescriptions.add({prescription(p), lot, "SAB", "C2"});
            texts.add({prescription(p), "Éclaircie précommerciale."});
            for (int l = 1; l <= 2; ++l) lines.add({prescription(p), QString::number(l), lot, "057", "AR", "PS", "G"});
            for (int s = 0; s < 3; ++s) species.add({prescription(p), speciesCodes().at(s), 12.0, 8.0, 33.33});
            plants.add({prescription(p), "EPN", "25-310"});
        }
    }

    // Written by GDAL's own writer: numbers as number cells, texts as text cells.
    void writeWorkbook()
    {
        GDALAllRegister();
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("XLSX"), workbook().toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
        if (!ds) qFatal("no workbook");
        writeSheet(ds, "pres_mem", {"NO_PRESC", "DESCRIP"}, 1, [](int, int c) {
            return QVariantList{kPrescription, "Éclaircie précommerciale du versant nord, accès par le chemin du lac."}.at(c);
        });
        const QVariantList presc{"Sciage", "Oui", 1200.0, "Érablière", 12.0, "JIN", "B", "C2", "S", "M", 1.0,
                                 2.0, 3.0, "C", "Tremblay", "N", "C", "1A", "30", "FE32", "Z", "Ent. Bois",
                                 75.0, 40.0, "O", 60.0, 5.0, 6.0, 7.0, 8.0, 3.0};
        writeSheet(ds, "inf_pres", {"PPRODUIT", "PAPPAREI", "PTNM_TOT", "NOM_P", "HAUT", "AGE", "DENSITE", "COUV", "STOCK", "MORT",
                           "REG_R_F", "REG_F_R", "REG_F_RT", "CLASSE_S", "RESP", "ORIG_PEUP", "PENTE_C", "DEPOT_C",
                           "DRAIN_C", "TYPE_ECOL", "ZONES_AFF", "EXECUTANT", "TIGES_QUAL", "CIME_VERTE", "ARB_F_FSC",
                           "PCT_QUAL", "TI_OPP_L", "TI_OPP_H", "TI_OPP_F", "TIGE_OPP", "NB_MICRO"},
              1, [&](int, int c) { return presc.at(c); });
        writeSheet(ds, "demande", {"ESSENCE", "TYPE", "ESPACEMENT", "PROVENANCE"}, Rows, [](int r, int c) {
            return QVariantList{speciesCodes().at(r % speciesCodes().size()), "25-310", "2x2", "Pépinière du Roc"}.at(c);
        });
        writeSheet(ds, "banque_t", {"NO_LIGNE", "CODE_INT", "CLASSE_T", "ENV_BUDGET"}, Lines, [](int r, int c) {
            return QVariantList{QString::number(r + 1), r % 2 ? "012" : "057", "3", "AR"}.at(c);
        });
        writeSheet(ds, "devis", {"Devis", "Type", "Note", "Autre"}, Rows, [](int r, int c) {
            const auto& items = FieldPrescriptionImport::quoteItems();
            return QVariantList{items.at(r % items.size()).first, QStringLiteral("Choix %1").arg(r), "", ""}.at(c);
        });
        writeSheet(ds, "presc_inv", {"ESSENCE", "TNM_NB_HA", "TM_NB_HA", "TM_DIAM", "VOL_HA", "SURFT_HA", "SURFT_RES", "POURC_ENL", "X"},
              Rows, [](int r, int c) {
                  return QVariantList{speciesCodes().at(r % speciesCodes().size()), 1200.0, 300.0, 18.5, 85.0,
                                      20.0 + r % 7, 15.0, 25.0, ""}.at(c);
              });
        writeSheet(ds, "pe_xy", {"NO_PE", "longitude", "latitude"}, Rows,
              [](int r, int c) { return QVariantList{QString::number(r + 1), -71.25 - r * 0.0001, 46.8}.at(c); });
        writeSheet(ds, "gr_xy", {"NO_GR", "longitude", "latitude"}, Rows,
              [](int r, int c) { return QVariantList{QStringLiteral("G%1").arg(r + 1), -71.3, 46.85 + r * 0.0001}.at(c); });
        GDALClose(ds);
    }

    QSqlDatabase quotes_;
};

AgencyDatabase& agency()
{
    static AgencyDatabase db;
    return db;
}

// The whole import into the prescription being edited: every sheet read and checked, the old rows
// replaced through the datasets and their rules, the quotes written, the fields set.
void BM_ImportPrescription(benchmark::State& state)
{
    Messages::Recorder quiet;
    QObject owner;
    DatasetCatalogue catalogue;
    catalogue.createCatalogue(&owner, agency().db());
    catalogue.attachFdm(agency().quotes());
    RuleContext context;
    RecordRules::attach(catalogue, context);
    catalogue.Inf_pres->setParam("Pno_presc", kPrescription);
    catalogue.Inf_pres->open();
    if (!catalogue.Inf_pres->edit()) qFatal("prescription not editable");
    auto points = std::make_shared<KeptPoints>();
    FieldPrescriptionImport import(catalogue, points);
    for (auto _ : state) {
        if (!import.importWorkbook(agency().workbook())) state.SkipWithError(qPrintable(quiet.shown.join(' ')));
    }
    // The points wait for the prescription's Save, which the benchmark never makes.
    if (catalogue.Banque_t->recordCount() != Lines) state.SkipWithError("rows missing");
    catalogue.Inf_pres->cancel();
    catalogue.destroyCatalogue();
}
BENCHMARK(BM_ImportPrescription)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

// The reading of the same sheets alone.
void BM_ReadWorkbook(benchmark::State& state)
{
    for (auto _ : state) {
        QString error;
        const auto workbook = FieldWorkbook::Workbook::open(agency().workbook(), &error);
        int rows = 0;
        for (const auto& [name, range] : sheetRanges())
            rows += workbook->read(QString::fromLatin1(name), QString::fromLatin1(range)).rows.size();
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ReadWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

// The floor: the same rows by bare prepared inserts, one transaction per database, committed as
// the import commits (each commit waits for the disk); taken away again outside the timing.
void BM_BareInserts(benchmark::State& state)
{
    const QString floor = prescription(Prescriptions + 1);
    for (auto _ : state) {
        QSqlDatabase main = agency().db(), quotes = agency().quotes();
        main.transaction();
        quotes.transaction();
        RowInserter(main, "Pres_mem", {"NO_PRESC", "DESCRIP"}).add({floor, "Éclaircie précommerciale."});
        RowInserter plants(main, "Demande", {"NO_PRESC", "ESSENCE", "TYPE_PLANT", "ESPACEMENT", "PROVENANCE"});
        RowInserter lines(main, "Banque_t", {"NO_PRESC", "NO_LIGNE", "CODE_INT", "CLASSE_T", "ENV_BUDGET", "ETAT",
                                             "TEX_TEG", "TAUX_EXEC", "TAUX_TECH"});
        RowInserter species(main, "Presc_inv", {"NO_PRESC", "ESSENCE", "TNM_NB_HA", "TM_NB_HA", "TM_DIAM", "VOL_HA",
                                                "SURFT_HA", "SURFT_RES", "POURC_ENL"});
        RowInserter quote(quotes, "Devis_Presc", {"No_Ref_Presc", "D_Acces", "D_Debardage", "D_Faconnage", "D_Mitigation",
                                                  "D_Proprio", "D_Taficabilite", "D_Transport"});
        for (int r = 0; r < Rows; ++r) {
            plants.add({floor, speciesCodes().at(r % speciesCodes().size()), "25-310", "2x2", "Pépinière du Roc"});
            species.add({floor, speciesCodes().at(r % speciesCodes().size()), 1200, 300, 18.5, 85, 20 + r % 7, 15, 25});
        }
        for (int l = 0; l < Lines; ++l) {
            lines.add({floor, QString::number(l + 1), "057", "3", "AR", "PS", "G", 410, 95});
            quote.add({900000 + l, "a", "b", "c", "d", "e", "f", "g"});
        }
        quotes.commit();
        main.commit();
        state.PauseTiming();
        inTransaction(main, [&] {
            for (const char* table : {"Pres_mem", "Demande", "Banque_t", "Presc_inv"})
                execSql(main, QStringLiteral("DELETE FROM %1 WHERE NO_PRESC = :p").arg(QLatin1String(table)), {{"p", floor}});
        });
        execSql(quotes, QStringLiteral("DELETE FROM Devis_Presc WHERE No_Ref_Presc >= 900000"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    agency();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
