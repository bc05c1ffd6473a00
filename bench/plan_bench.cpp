// The management plan of one property, "Toutes les pages" of model 1 into one PDF file, on an
// agency-sized database (20 000 owners with a lot and two stands each; the plan's property has
// two lot records, 40 stands and 60 planned works): rows written, eleven report window calls into
// one output, rows deleted. Against the floor: the same eleven templates laid out over the same
// rows, already in memory, into one output, without database. PlanOverItsFloor runs both in each
// iteration and gives their ratio.
#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <benchmark/benchmark.h>

#include "bench/common/BenchDatabase.h"
#include "documents/PlanPrintRun.h"
#include "documents/PlanRowWriter.h"
#include "documents/PlanRows.h"
#include "documents/ReportCaller.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "platform/RowInserter.h"
#include "reports/PageCatalogue.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPipelines.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportTemplates.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"

namespace {

// Times a whole management-plan print into one PDF file against a floor that lays the same
// templates out over rows read beforehand, on one database filled once and shared by every
// benchmark through agency(). AgencyDatabase installs the default templates into its folder, fills
// every table in one transaction, then points the global paths at that folder and the session key
// at Session, so a PlanPrintRun finds the selection row written last by fill(). FloorPages writes
// the plan rows under its own key, selects each page's main table, then deletes those rows, so
// render() needs no database. PlanOverItsFloor times both in turn and reports mean times and their
// ratio.
constexpr int Owners = 20000;
// Session key written both into the Sel_mult row and into Global_v::Cle_session, and passed to
// each PlanPrintRun, so the run's session matches the stored selection.
const QString Session = QStringLiteral("BENCH");
// Act number of the planned owner; with four-digit padding this is owner 1, the only one given two
// lot records and twenty stands per lot.
const QString PlanOwner = QStringLiteral("0001");

class AgencyDatabase : public BenchDatabase {
public:
    AgencyDatabase()
    {
        QString error;
        // A negative result is taken as failure, with the reason in error; without the templates
        // no page can be laid out, so the process stops here.
        if (ReportTemplates::installDefaults(dir_.path(), &error) < 0) qFatal("%s", qPrintable(error));
        // The fill runs before the globals are set and inside one inTransaction call covering
        // every table.
        inTransaction(db_, [this] { fill(); });
        // Templates and images are looked up in the same temporary folder the templates were
        // installed into.
        Global_v::Path_geomatique = dir_.path();
        Global_v::Path_images = dir_.path();
        Global_v::Cle_session = Session;
        Global_v::Mode_administrateur = false;
    }

private:
    // Reference tables come first (company, municipality, cadastral unit, agency, species, stand
    // types, 20 works with their texts), then per owner the owner, lot, stand, text, inventory and
    // work-line rows, and the selection row last.
    void fill()
    {
        RowInserter(db_, "constant", {"NOM_CIE", "NOM_TRANS"}).add({"Groupement forestier", "Marie Gagnon"});
        RowInserter(db_, "Municipa", {"CODE_MUNIC", "NOM_MUNIC", "AGENCE", "M_R_C"})
            .add({"45020", "Magog", "02 Agence Estrie", "[450]Memphrémagog"});
        RowInserter(db_, "U_cadast", {"CODE_CADAS", "NOM_CADAS"}).add({"C01", "Orford"});
        RowInserter(db_, "agence", {"CODE", "PROGRAMME", "NO_AGENCE"}).add({"02", "AR", "AG-02"});
        RowInserter species(db_, "Essence", {"CODE_ESS", "NOM_ESS", "ESS_ANG"});
        for (const char* code : {"SAB", "EPN", "BOP", "ERS", "PET"}) species.add({code, QString("Nom ") + code, code});
        RowInserter types(db_, "Peuple", {"CODE_PEUP", "NOM", "PEUP_ANG", "C_TERRAIN"});
        types.add({"SAB", "Sapinière", "Fir stand", "4"});
        types.add({"ERS", "Érablière", "Maple stand", "4"});
        RowInserter works(db_, "TRAVAUX", {"CODE_INT", "CODE_ACT", "CODE_TRAV", "TRAITEMENT"});
        RowInserter workTexts(db_, "Mem_trav", {"CODE_INT", "FRANCAIS", "ANGLAIS"});
        // Work codes run 001 to 020; arg(w, 3, 10, '0') pads, e.g. w = 7 gives "007", the range
        // the stand lines below pick from.
        for (int w = 1; w <= 20; ++w) {
            const QString code = QStringLiteral("%1").arg(w, 3, 10, QChar('0'));
            works.add({code, "AC" + code, "TR" + code, "Traitement " + code});
            workTexts.add({code, "Description du traitement " + code, "Treatment " + code});
        }
        RowInserter owners(db_, "Inf_prod", {"NO_ACT", "NOM_PROD", "ADRESSE", "MUNICIP", "NAS", "OCCUPATION"});
        RowInserter lots(db_, "Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "LOT", "RANG", "MUNICIP", "UNITE_C",
                                           "TENURE", "DATE_PSG", "NO_PLAN_G", "SUP_B", "SUP_T"});
        RowInserter stands(db_, "Inf_peup", {"ID_PEUP", "ID_PROP", "NO_PEUP", "NOM_P", "ESS_P", "HAUT", "AGE",
                                             "DENSITE", "SUPERF", "SE_VOL", "AR_VOL", "TP_VOL", "AF_VOL", "TOT_VOL"});
        RowInserter lines(db_, "Banque_t", {"ID_PEUP", "ID_PROP", "CODE_INT", "SUPERF_P", "PRIORITE", "PROGRAM"});
        RowInserter texts(db_, "Mem_peup", {"ID_PEUP", "MEMO_PEUP", "MEMO_TRAV"});
        RowInserter inventory(db_, "Inf_inv", {"ID_PEUP", "STOCK_TOT", "ST_SAB", "HAUT_SAB", "ST_BOP", "HAUT_BOP"});
        // Shared by every addStand call, so stand ids are unique across all owners; the plan
        // owner, filled first, gets P1 to P40.
        int standId = 0;
        // Adds one stand on lot with its text and inventory rows and workCount Banque_t lines; odd
        // numbers get main type SAB and even ones ERS, and SUPERF grows with the number, e.g.
        // number 3 gives 1.4 + 0.3 = 1.7.
        auto addStand = [&](const QString& lot, int number, int workCount) {
            const QString id = QStringLiteral("P%1").arg(++standId);
            stands.add({id, lot, QString::number(number), number % 2 ? "SAB" : "ERS", "SAB EPN BOP", "12\\17",
                        "070\\120", "B C", 1.4 + number * 0.1, 41, 20, 12.5, 3, 76.5});
            texts.add({id, "Peuplement " + QString::number(number), "Travaux à prévoir"});
            inventory.add({id, 42.5, 12.5, 15, 3, 12});
            // The work code cycles through 001 to 020 from number + w: stand 20 with w = 1 gives 1
            // + 21 % 20 = 2, so "002".
            for (int w = 0; w < workCount; ++w)
                lines.add({id, lot, QStringLiteral("%1").arg(1 + (number + w) % 20, 3, 10, QChar('0')), 1.2, "1",
                           "PAMV"});
        };
        for (int o = 1; o <= Owners; ++o) {
            // Four-digit act number, so o = 1 gives "0001", which equals PlanOwner.
            const QString act = QStringLiteral("%1").arg(o, 4, 10, QChar('0'));
            // Every seventh owner (o % 7 == 0) gets OCCUPATION "Anglophone", all others an empty
            // string.
            owners.add({act, QStringLiteral("Propriétaire %1").arg(o), "1 rang Nord", "Magog", "123456789",
                        o % 7 ? "" : "Anglophone"});
            // Only the plan owner gets two lot records; every other owner gets one, so 20 001 lots
            // in all.
            const int lotCount = act == PlanOwner ? 2 : 1;
            for (int l = 0; l < lotCount; ++l) {
                // Lot ids join owner and lot index, e.g. owner 1's second lot is L1-1.
                const QString lot = QStringLiteral("L%1-%2").arg(o).arg(l);
                lots.add({lot, act, "01", QString("12-%1").arg(l), "03 RANG SAINT-JEAN", "45020", "C01", "4A",
                          QDate(2024, 6, 15), "PAF" + act + "01", 10.5, 14.25});
                // Plan lots take stand numbers l * 20 + 1 to l * 20 + 20, so the property's 40
                // numbers never repeat across its two lots, and 2 × (10 × 2 + 10 × 1) gives its 60
                // work lines.
                if (act == PlanOwner) {
                    // 20 stands per lot record: the first ten with two works, the others with one.
                    for (int s = 1; s <= 20; ++s) addStand(lot, l * 20 + s, s <= 10 ? 2 : 1);
                } else {
                    // Every other owner: stand 1 with one work line and stand 2 with none.
                    addStand(lot, 1, 1);
                    addStand(lot, 2, 0);
                }
            }
        }
        // Selection row tying Session to the plan owner and property "01", the NO_PROP every lot
        // carries.
        RowInserter(db_, "Sel_mult", {"CLE_SESSION", "NO_ACT", "NO_PROP"}).add({Session, PlanOwner, "01"});
    }

};

// One database per process, built on the first call and reused by every benchmark; being a
// function-local static, it is only filled once main has created the QApplication.
AgencyDatabase& agency()
{
    static AgencyDatabase database;
    return database;
}

// Asks for all pages of model index 0 with every entry of checked set to true, the output going to
// target.
PlanPrintRun::Choice allPages(const QString& target)
{
    PlanPrintRun::Choice choice;
    choice.model = 0;
    choice.page = PlanPrintRun::AllPages;
    choice.checked.fill(true);
    choice.pdfTarget = target;
    return choice;
}

// One plan run as the print window starts it; false with the messages when it did not end well.
bool runPlan(AgencyDatabase& db, WindowReportCaller& caller, Messages::Recorder& messages, const QString& target)
{
    // Cleared first so only this run's messages decide the result.
    messages.shown.clear();
    PlanPrintRun(db.db(), Session, caller).run(allPages(target), PlanPrintRun::ReturnGuid());
    // Success needs exactly one message starting with "Opération terminée"; any further message
    // counts as failure.
    return messages.shown.size() == 1 && messages.shown[0].startsWith("Opération terminée");
}

void PlanToPdf(benchmark::State& state)
{
    AgencyDatabase& db = agency();
    Messages::Recorder messages;
    // The caller and recorder are built once outside the loop, so iterations time only the run;
    // each run writes over the same plan.pdf.
    WindowReportCaller caller(nullptr, db.db());
    const QString target = db.folder() + "/plan.pdf";
    for (auto _ : state) {
        if (!runPlan(db, caller, messages, target)) {
            // The run's messages, joined by " / ", become the reason the benchmark is skipped.
            state.SkipWithError(qPrintable(messages.shown.join(" / ")));
            return;
        }
    }
}

// The floor: the eleven templates over the same rows, already read, into one output.
class FloorPages {
public:
    // target_ is a separate file from the run's plan.pdf, so the paired benchmark never writes the
    // same file twice in one iteration.
    explicit FloorPages(AgencyDatabase& db) : target_(db.folder() + "/floor.pdf")
    {
        const QString key = QStringLiteral("FLOOR");
        // The rows built for Session's selection are written under key before the selects below
        // read them back with guid = key.
        PlanRowWriter::write(db.db(), PlanRowBuilder(db.db(), key).build(Session));
        // Codes 1001 to 1011 give the eleven pages; PageCatalogue::choose maps each to its
        // template name and main statement.
        for (int code = 1001; code <= 1011; ++code) {
            const auto choice = PageCatalogue::choose(code);
            Page page;
            page.document.setContent(ReportTemplates::defaultTemplate(choice.templateName));
            ReportPipelines::Tables tables;
            // Only the main table of each page is filled, selected with guid bound to the key.
            tables.main = ReportTable::select(db.db(), PageCatalogue::statement(choice.main), {{"guid", key}});
            // shared_ptr keeps Page cheap to copy into the QVector while every copy uses the same
            // pipelines.
            page.pipelines = std::make_shared<ReportPipelines>(std::move(tables), code, db.folder());
            pages_ << page;
        }
        // Deleted only after all eleven selects, so the database holds no FLOOR rows while the
        // benchmarks run.
        PlanRowWriter::deleteJob(db.db(), key);
    }
    // Lays the pages out into one PDF; the error when it failed.
    QString render() const
    {
        // One output collects every page, so the floor writes a single PDF as the run does.
        ReportOutput output(target_, "Plan");
        for (const Page& page : pages_) {
            QString error;
            // A new data source is taken from the pipelines for each page on each call, so
            // repeated renders start from the same rows.
            auto report = ReportRenderer::render(ReportRenderer::content(page.document),
                                                 page.pipelines->createDataSource(), "Plan", &error);
            // Stops at the first page that fails to render or to be added; with no error text the
            // reason given is "page not added".
            if (!report || !output.add(*report)) return error.isEmpty() ? QStringLiteral("page not added") : error;
        }
        // An empty string means success; callers treat any other string as the skip reason.
        return output.finish() ? QString() : QStringLiteral("PDF not written");
    }

private:
    // Template document and pipelines of one page, made in the constructor and only read by
    // render().
    struct Page {
        QDomDocument document;
        std::shared_ptr<ReportPipelines> pipelines;
    };
    QVector<Page> pages_;
    QString target_;
};

void SameTemplatesIntoOneOutput(benchmark::State& state)
{
    // Built before the loop, so writing, selecting and deleting the floor's rows are not timed.
    const FloorPages floor(agency());
    for (auto _ : state) {
        const QString error = floor.render();
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
}

// The run and its floor one after the other in every iteration, so that the ratio is taken in the
// same minutes: this shared machine's speed drifts by a third from one minute to the next.
void PlanOverItsFloor(benchmark::State& state)
{
    AgencyDatabase& db = agency();
    const FloorPages floor(db);
    Messages::Recorder messages;
    WindowReportCaller caller(nullptr, db.db());
    const QString target = db.folder() + "/plan.pdf";
    // One timer restarted for each half; nsecsElapsed() / 1e6 gives milliseconds, e.g. 2 500 000
    // ns adds 2.5.
    QElapsedTimer timer;
    double runMs = 0, floorMs = 0;
    for (auto _ : state) {
        timer.start();
        if (!runPlan(db, caller, messages, target)) {
            state.SkipWithError(qPrintable(messages.shown.join(" / ")));
            return;
        }
        runMs += timer.nsecsElapsed() / 1e6;
        timer.start();
        const QString error = floor.render();
        // The floor's time is added before its error is checked; the run's only after its success.
        floorMs += timer.nsecsElapsed() / 1e6;
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    // Means over iterations: 10 iterations with 4000 ms of run and 1000 ms of floor give run_ms
    // 400, floor_ms 100 and ratio 4; the ratio stays 0 when no floor time was counted.
    const double n = double(state.iterations());
    state.counters["run_ms"] = runMs / n;
    state.counters["floor_ms"] = floorMs / n;
    state.counters["ratio"] = floorMs > 0 ? runMs / floorMs : 0;
}

} // namespace

// UseRealTime reports wall time instead of process CPU time; MinTime asks for at least 5 seconds
// of iterations, 10 for the paired benchmark, which does two jobs per iteration.
BENCHMARK(PlanToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(SameTemplatesIntoOneOutput)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(PlanOverItsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10);

int main(int argc, char** argv)
{
    // Set before QApplication is built, so pages can be laid out without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
