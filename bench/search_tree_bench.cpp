// The owner search tree at an agency's size: the demonstration database of 20 000 owners (about
// 54 000 lots, 163 000 stands and 41 000 prescriptions) on SQLite, the owner sheet's datasets open
// as the program has them, no map roles (no map requests). Each case is the tree's work from the
// typed text or the click to the filled tree with its datasets positioned, against the same
// statements run bare through QSqlQuery ("bare_ms", and "ratio" = tree time / bare time).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <functional>

#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "sheets/OwnerLots.h"
#include "shell/DatasetCatalogue.h"
#include "shell/DemoData.h"
#include "shell/Global_v.h"
#include "shell/NameFilter.h"
#include "shell/SearchTree.h"
#include "shell/rules/RecordRules.h"

namespace {

// Number of owners requested from DemoData::fill for the shared world.
constexpr int Owners = 20000;

// One owner picked for the cases: owner key, owner name, reference lot ID_PROP and the smallest
// ID_PEUP among that lot's stands.
struct Sample {
    QString noAct, name, idProp, idPeup;
};

class World {
public:
    // The connection name is made unique by a UUID, so the world opens and closes its own
    // connection by that name.
    World() : name_("bench_tree_" + QUuid::createUuid().toString(QUuid::Id128))
    {
        db = DbConnection::openSqlite(name_, dir_.filePath("DataKaldo.mdb"), true);
        DemoData::Options options;
        options.owners = Owners;
        QString error;
        if (!DemoData::fill(db, options, &error)) qFatal("%s", qPrintable(error));
        data.createCatalogue(&owner_, db);
        RecordRules::attach(data, context_);
        lots = std::make_unique<OwnerLots>(db, data);
        // As the owner sheet follows the owners and the lots.
        QObject::connect(data.wwInf_prod, &Dataset::currentChanged, &owner_, [this] { lots->ownerChanged(); });
        QObject::connect(data.wwInf_prop, &Dataset::currentChanged, &owner_, [this] { lots->lotChanged(); });
        data.wwInf_prod->open();
        tree = std::make_unique<SearchTree>(db, &data);
        // Tree messages are written to qWarning.
        tree->hooks.message = [](const QString& text) { qWarning("%s", qPrintable(text)); };
        Global_v::Documents_present = true;

        // Owners whose reference lot carries stands and prescriptions, spread over the file.
        QSqlQuery q(db);
        // Picks owners whose reference lot has stands, a municipality row and at least one
        // prescription, one row per lot with its smallest stand ID, in owner-key order.
        q.exec("SELECT L.NO_ACT, D.NOM_PROD, L.ID_PROP, MIN(S.ID_PEUP) FROM Inf_prop L, Inf_prod D, Inf_peup S, "
               "Municipa M WHERE L.REFERENCE = 'O' AND D.NO_ACT = L.NO_ACT AND S.ID_PROP = L.ID_PROP AND "
               "M.CODE_MUNIC = L.MUNICIP AND EXISTS (SELECT 1 FROM Inf_pres P WHERE P.ID_PROP = L.ID_PROP) "
               "GROUP BY L.NO_ACT, D.NOM_PROD, L.ID_PROP ORDER BY L.NO_ACT");
        int row = 0;
        // Keeps every 97th row (rows 0, 97, 194 and so on), spreading the samples over the owner
        // keys; 9 700 rows would give 100 samples.
        while (q.next())
            if (row++ % 97 == 0)
                samples << Sample{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
        // Stopping here keeps sample() from taking a remainder by zero.
        if (samples.isEmpty()) qFatal("no owner with a reference lot in the demonstration data");
    }
    ~World()
    {
        // Teardown runs in reverse: the tree and lots go before the catalogue they were given, and
        // this object's handle is dropped before the connection is closed by name.
        tree.reset();
        lots.reset();
        data.destroyCatalogue();
        db = QSqlDatabase();
        DbConnection::closeConnection(name_);
    }
    // Wraps around the samples: with 100 samples, iteration 105 uses sample 5.
    const Sample& sample(int i) const { return samples.at(i % samples.size()); }

    QSqlDatabase db;
    DatasetCatalogue data;
    std::unique_ptr<OwnerLots> lots;
    std::unique_ptr<SearchTree> tree;
    QVector<Sample> samples;

private:
    QTemporaryDir dir_;
    QString name_;
    QObject owner_;
    RuleContext context_;
};

World& world()
{
    static World w;
    return w;
}

// Runs a statement and reads every column of every row, as a view would.
void bare(const QSqlDatabase& db, const QString& sql, const QVariantMap& params = {})
{
    QSqlQuery q(db);
    // Forward-only, so rows are read once in order and QSqlQuery does not keep them for scrolling
    // back.
    q.setForwardOnly(true);
    q.prepare(sql);
    // Each key is bound with a colon in front: {"Pid", x} binds :Pid.
    for (auto it = params.begin(); it != params.end(); ++it) q.bindValue(QLatin1Char(':') + it.key(), it.value());
    q.exec();
    // The column count is taken once after exec; then every column of every row is read.
    const int columns = q.record().count();
    while (q.next())
        for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(q.value(c));
}

// The statements of an owner's opening: position, the sheet's five reloads, the tree's lots and archives.
void bareOwner(const QSqlDatabase& db, const Sample& s)
{
    // Most statements bind the owner key; the Suivie_p statement takes the lot key instead.
    const QVariantMap p{{"Pno_act", s.noAct}};
    bare(db, "SELECT * FROM Inf_prod WHERE NO_ACT = :Pno_act", p);
    bare(db, "SELECT Inf_prop.*, Municipa.Nom_munic, U_cadast.Nom_cadas FROM Inf_prop LEFT JOIN Municipa ON "
             "Municipa.Code_munic = Inf_prop.Municip LEFT JOIN U_cadast ON U_cadast.Code_cadas = Inf_prop.Unite_c "
             "WHERE Inf_prop.NO_ACT = :Pno_act ORDER BY Inf_prop.NO_PROP, Inf_prop.LOT", p);
    bare(db, "SELECT * FROM Action WHERE NO_ACT = :Pno_act ORDER BY NO_ACT", p);
    bare(db, "SELECT * FROM Inf_appel WHERE NO_ACT = :Pno_act ORDER BY DATE_APPEL DESC", p);
    bare(db, "SELECT ID, NO_ACT, NO_PROP, MEMO_GEN, MEMO_OBJ, MEMO_TRAV FROM Mem_prop WHERE NO_ACT = :Pno_act", p);
    bare(db, "SELECT * FROM Suivie_p WHERE ID_PROP = :Pid ORDER BY DATE_V DESC", {{"Pid", s.idProp}});
    bare(db, "SELECT L.ID_PROP, L.NO_ACT, L.NO_PROP, L.UNITE_C, L.RANG, L.LOT, L.REFERENCE, M.NOM_MUNIC, M.AGENCE FROM "
             "Inf_prop L, Municipa M WHERE L.NO_ACT = :Pno_act AND L.MUNICIP = M.CODE_MUNIC ORDER BY L.NO_PROP, "
             "L.UNITE_C, L.RANG, L.LOT",
         p);
    bare(db, "SELECT NO_ACT, FICHIER, DATE_ASS FROM Archive WHERE NO_ACT = :Pno_act ORDER BY DATE_ASS", p);
}

// The statements of a lot's opening: its owner, keys, visits, stands and prescriptions with works codes.
void bareLot(const QSqlDatabase& db, const Sample& s)
{
    const QVariantMap p{{"Pid", s.idProp}};
    bare(db, "SELECT NO_ACT FROM Inf_prop WHERE ID_PROP = :Pid", p);
    bare(db, "SELECT D.STATUT, D.NO_ACT, L.NO_PROP FROM Inf_prop L, Inf_prod D WHERE L.ID_PROP = :Pid AND "
             "D.NO_ACT = L.NO_ACT",
         p);
    bare(db, "SELECT NO_ACT, NO_PROP FROM Inf_prop WHERE ID_PROP = :Pid", p);
    bare(db, "SELECT * FROM Suivie_p WHERE ID_PROP = :Pid ORDER BY DATE_V DESC", p);
    bare(db, "SELECT ID_PEUP, NO_PEUP, NOM_P, SUPERF FROM Inf_peup WHERE ID_PROP = :Pid ORDER BY NO_PEUP", p);
    bare(db, "SELECT P.NO_PRESC, P.PNO_PARC, P.DATE_PRESC, T.CODE_TRAV FROM (Inf_pres P LEFT JOIN Banque_t B ON "
             "P.NO_PRESC = B.NO_PRESC) LEFT JOIN TRAVAUX T ON B.CODE_INT = T.CODE_INT WHERE P.ID_PROP = :Pid ORDER "
             "BY P.DATE_PRESC DESC, P.NO_PRESC DESC, T.CODE_TRAV",
         p);
}

// Times the tree's work and the bare statements of each iteration; prepare runs untimed.
void measure(benchmark::State& state, const std::function<void(int)>& prepare, const std::function<void(int)>& work,
             const std::function<void(int)>& statements)
{
    // world() runs before the loop, so the database is built before the first timed iteration.
    World& w = world();
    double treeNs = 0, bareNs = 0;
    int i = 0;
    for (auto _ : state) {
        prepare(i);
        QElapsedTimer t;
        t.start();
        work(i);
        const qint64 ns = t.nsecsElapsed();
        // With UseManualTime the reported time is this value alone, so prepare and the bare
        // statements never count toward it.
        state.SetIterationTime(double(ns) / 1e9);
        treeNs += double(ns);
        t.restart();
        // The bare statements run after the tree's work on the same sample and are timed only into
        // bareNs.
        statements(i);
        bareNs += double(t.nsecsElapsed());
        ++i;
    }
    (void)w;
    // bare_ms is the mean bare time per iteration; ratio compares totals, so 600 ms of tree work
    // against 200 ms bare gives 3.
    state.counters["bare_ms"] = i ? bareNs / i / 1e6 : 0;
    state.counters["ratio"] = bareNs > 0 ? treeNs / bareNs : 0;
}

// Prepare step for cases with nothing to set up.
void nothing(int) {}

QString nameSql(const QSqlDatabase& db, const QString& typed, QVariantMap* params)
{
    // Builds the bare statement from the condition NameFilter gives for a contains search and adds
    // its parameter to params.
    const NameFilter::Condition c = NameFilter::contains(db, "NOM_PROD", typed);
    params->insert(c.param, c.value);
    return "SELECT NOM_PROD, NO_ACT FROM Inf_prod WHERE " + c.sql + " ORDER BY NOM_PROD";
}

void SearchCommonPiece(benchmark::State& state)
{
    World& w = world();
    QVariantMap params;
    // The statement for the fixed text is built once, outside measure, so the bare side times only
    // running it.
    const QString sql = nameSql(w.db, "TRE", &params);
    measure(state, nothing, [&](int) { w.tree->search("TRE", {}, {}); }, [&](int) { bare(w.db, sql, params); });
    // The first root's child count after the last search, reported as the number of owners found.
    state.counters["owners"] = double(w.tree->roots().at(0)->count());
}

void SearchFullName(benchmark::State& state)
{
    World& w = world();
    // Each sample's full name is upper-cased and searched by both the tree and the bare statement.
    measure(
        state, nothing, [&](int i) { w.tree->search(w.sample(i).name.toUpper(), {}, {}); },
        [&](int i) {
            QVariantMap params;
            const QString sql = nameSql(w.db, w.sample(i).name.toUpper(), &params);
            bare(w.db, sql, params);
        });
}

TreeNode* ownerNode(World& w, int i)
{
    // Searches by owner key alone and returns the first child of the first root as that owner's
    // node.
    w.tree->search({}, w.sample(i).noAct, {});
    return w.tree->roots().at(0)->child(0);
}

void OpenOwner(benchmark::State& state)
{
    World& w = world();
    TreeNode* node = nullptr;
    // The node is found in prepare, untimed; only the click is timed.
    measure(
        state, [&](int i) { node = ownerNode(w, i); }, [&](int) { w.tree->click(node, true); },
        [&](int i) { bareOwner(w.db, w.sample(i)); });
}

void OpenLot(benchmark::State& state)
{
    World& w = world();
    TreeNode* node = nullptr;
    measure(
        state,
        [&](int i) {
            // Prepare opens the owner and finds the sample's lot by its ID_PROP under the owner
            // node's first child, so only the lot's click is timed.
            TreeNode* owner = ownerNode(w, i);
            w.tree->click(owner, true);
            node = owner->child(0)->findKey(w.sample(i).idProp);
        },
        [&](int) { w.tree->click(node, true); }, [&](int i) { bareLot(w.db, w.sample(i)); });
}

void AfficheProdLot(benchmark::State& state)
{
    World& w = world();
    // The bare side runs the owner-name lookup, then every statement of both the owner's and the
    // lot's opening.
    measure(
        state, nothing, [&](int i) { w.tree->Affiche_prod("M", w.sample(i).idProp, {}); },
        [&](int i) {
            bare(w.db, "SELECT NOM_PROD, NO_ACT FROM Inf_prod WHERE NO_ACT = :Pno_act", {{"Pno_act", w.sample(i).noAct}});
            bareOwner(w.db, w.sample(i));
            bareLot(w.db, w.sample(i));
        });
}

void AfficheProdStand(benchmark::State& state)
{
    World& w = world();
    // Same as the lot case, with the sample's stand passed as well and one more bare statement for
    // that stand's row.
    measure(
        state, nothing, [&](int i) { w.tree->Affiche_prod("M", w.sample(i).idProp, w.sample(i).idPeup); },
        [&](int i) {
            bare(w.db, "SELECT NOM_PROD, NO_ACT FROM Inf_prod WHERE NO_ACT = :Pno_act", {{"Pno_act", w.sample(i).noAct}});
            bareOwner(w.db, w.sample(i));
            bareLot(w.db, w.sample(i));
            bare(w.db, "SELECT * FROM Inf_peup WHERE ID_PEUP = :Pid", {{"Pid", w.sample(i).idPeup}});
        });
}

// The owner sheet's opening of every owner (it adds to the program's start-up).
void OpenOwnersSheet(benchmark::State& state)
{
    World& w = world();
    // Close runs in prepare, untimed, so each iteration times a full reopen of the owners' dataset
    // against a bare read of every owner ordered by name.
    measure(
        state, [&](int) { w.data.wwInf_prod->close(); }, [&](int) { w.data.wwInf_prod->open(); },
        [&](int) { bare(w.db, "SELECT * FROM Inf_prod ORDER BY NOM_PROD"); });
}

} // namespace

// Every case uses manual time, a fixed iteration count and five repetitions, and reports only
// their aggregates.
#define TREE_CASE(name, iterations)                                                                          \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(iterations)->Repetitions(5)->ReportAggregatesOnly(true)

TREE_CASE(SearchCommonPiece, 10);
TREE_CASE(SearchFullName, 20);
TREE_CASE(OpenOwner, 20);
TREE_CASE(OpenLot, 20);
TREE_CASE(AfficheProdLot, 20);
TREE_CASE(AfficheProdStand, 20);
// Three iterations per repetition for the full reopen.
TREE_CASE(OpenOwnersSheet, 3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
