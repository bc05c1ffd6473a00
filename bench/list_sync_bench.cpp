// The choice-list synchronisation's 32 request bodies made from an agency-sized database (20 000
// owners with a lot each, 20 000 recent prescriptions with two works lines and a species row, the
// dictionaries, keyword lists, works catalogue, species, stand types, stock codes and the quote
// lists), without network: the items built and written as JSON, against the bare statements
// reading the same rows.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include "bench/common/BenchDatabase.h"
#include "billing/QuoteDatabase.h"
#include "exchange/ListSync.h"
#include "platform/Dataset.h"
#include "platform/RowInserter.h"

namespace {

// One owner, one lot and one recent prescription per index, so every per-row table holds 20 000
// rows or a small multiple.
constexpr int Owners = 20000;

// Two SQLite databases: the main one, held by BenchDatabase, and quotes_, a second BenchDatabase,
// which ensure turns into the quote database.
class Agency : public BenchDatabase {
public:
    Agency() : quotes_(false)
    {
        inTransaction(db_, [this] { fillMain(); });
        QString error;
        // If the quote schema cannot be made, the run stops, since the lists read from that
        // database would fail.
        if (!QuoteDatabase::ensure(quotes_.db(), &error)) qFatal("%s", qPrintable(error));
        inTransaction(quotes_.db(), [this] { fillQuotes(); });
    }
    // The main and quote connections, in the order ListSync takes them.
    ListSync::Connections connections() const { return {db_, quotes_.db()}; }

private:
    void fillMain()
    {
        RowInserter owners(db_, "Inf_prod", {"NO_ACT", "NOM_PROD", "ADRESSE", "MUNICIP", "TEL_RES", "EMAIL", "NO_PROD"});
        RowInserter lots(db_, "Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "RANG", "LOT", "MUNICIP"});
        RowInserter prescriptions(db_, "Inf_pres", {"NO_PRESC", "ID_PROP", "PTNM_TOT", "STOCK", "REG_F_R"});
        RowInserter lines(db_, "Banque_t", {"NO_PRESC", "NO_LIGNE", "CODE_INT", "ETAT", "SUPERF_P"});
        RowInserter species(db_, "Presc_inv", {"NO_PRESC", "SURFT_HA", "SURFT_RES", "VOL_HA"});
        for (int o = 0; o < Owners; ++o) {
            const QString act = QStringLiteral("%1").arg(o, 5, 10, QChar('0'));
            const QString lot = QStringLiteral("L%1").arg(o);
            // 13 characters, the year (22) in characters 8 and 9.
            const QString presc = QStringLiteral("0103207%1%2").arg(22).arg(o, 4, 10, QChar('0'));
            // Owner names hold double quotes, which the JSON written for them must escape.
            owners.add({act, QStringLiteral("Propriétaire \"%1\" L'Heureux").arg(o), "1 rang Nord", QStringLiteral("Lévis"),
                        "418 555-0000", "a@b.c", QStringLiteral("P-%1").arg(o)});
            lots.add({lot, act, "01", QStringLiteral("R%1:nord").arg(o % 9), QString::number(o), QStringLiteral("Lévis")});
            prescriptions.add({presc, lot, 5, 12.5, 3});
            lines.add({presc, "1", "001", "PS", 2.5});
            // The second works line's CODE_INT cycles through 002 … 041.
            lines.add({presc, "2", QStringLiteral("%1").arg(2 + o % 40, 3, 10, QChar('0')), "PE", 1.5});
            species.add({presc, 1.5, 2.5, 30});
        }
        RowInserter works(db_, "TRAVAUX", {"CODE_INT", "CODE_ACT", "CODE_TRAV", "TRAITEMENT", "ACTIF"});
        for (int w = 1; w <= 60; ++w)
            works.add({QStringLiteral("%1").arg(w, 3, 10, QChar('0')), QStringLiteral("A%1").arg(w), QStringLiteral("T%1").arg(w),
                       QStringLiteral("Traitement %1").arg(w), 1});
        RowInserter dictionary(db_, "Liste_choix_dict", {"DICTIONNAIRE", "DESCRIPTION", "ACTIF"});
        // Nine dictionaries of 30 choices each.
        for (const char* d : {"CHOIX_H", "CHOIX_D", "PAPPAREI", "CHOIX_A", "ENV_BUDG", "EQUIP", "RESP", "TYPE_ECO", "ESPACEMENT"})
            for (int i = 0; i < 30; ++i) dictionary.add({d, QStringLiteral("Choix %1: %2").arg(i).arg(d), 1});
        RowInserter essences(db_, "Essence", {"CODE_ESS", "NOM_ESS", "Coef_def"});
        for (int i = 0; i < 30; ++i) essences.add({QStringLiteral("E%1").arg(i), QStringLiteral("Essence %1").arg(i), 1.5});
        RowInserter types(db_, "Peuple", {"CODE_PEUP", "NOM"});
        for (int i = 0; i < 40; ++i) types.add({QStringLiteral("P%1").arg(i), QStringLiteral("Peuplement %1").arg(i)});
        // Five keyword tables of 50 words each.
        for (const char* table : {"Choix_m_p", "Choix_m_f", "Choix_m_m", "Choix_m_t", "Choix_m_r"}) {
            RowInserter words(db_, table, {"MOT_CLE", "DESCRIP"});
            for (int i = 0; i < 50; ++i) words.add({QStringLiteral("MOT%1").arg(i), QStringLiteral("Texte: %1").arg(i)});
        }
        RowInserter stocks(db_, "Stock_98", {"NO_STOCK", "ESSENCE"});
        for (int i = 0; i < 100; ++i) stocks.add({QStringLiteral("EPN-%1").arg(i), "EPN"});
    }
    void fillQuotes()
    {
        execSql(quotes_.db(), "CREATE TABLE IF NOT EXISTS Devis_remarques (Type_remarques TEXT, Description_remarques TEXT)");
        for (const char* suffix : {"acces", "Debardage", "Faconnage", "mitigation", "proprio", "remarques", "traficabilite",
                                   "transport"}) {
            const QString s = QString::fromLatin1(suffix);
            // Column names use the lower-cased suffix. For example, "Debardage" gives
            // Devis_Debardage with Type_debardage and Description_debardage.
            RowInserter rows(quotes_.db(), "Devis_" + s, {"Type_" + s.toLower(), "Description_" + s.toLower()});
            for (int i = 0; i < 20; ++i) rows.add({QStringLiteral("Type %1").arg(i), QStringLiteral("Description: %1").arg(i)});
        }
    }
    BenchDatabase quotes_;
};

Agency& agency()
{
    static Agency database;
    return database;
}

// Fixed options, so every pass builds the same bodies. The session "bench" is the same value the
// bare loop binds for the prescriptions walk.
ListSync::Options options()
{
    ListSync::Options o;
    o.group = QStringLiteral("AB");
    o.session = QStringLiteral("bench");
    o.today = QDate(2023, 6, 1);
    o.quoteAvailable = true;
    return o;
}

void BM_ListBodies(benchmark::State& state)
{
    qint64 bytes = 0, items = 0;
    int bodies = 0;
    for (auto _ : state) {
        // The counters are reset at the start of each pass, so they report the output of one pass,
        // not a sum over passes.
        bytes = items = bodies = 0;
        for (const ListSync::ListDef& list : ListSync::lists()) {
            QStringList built;
            QString error;
            if (!ListSync::buildItems(list, agency().connections(), options(), &built, &error)) qFatal("%s", qPrintable(error));
            // The body is measured as written, so bytes counts the JSON size.
            bytes += ListSync::body(built).size();
            items += built.size();
            ++bodies;
        }
    }
    state.counters["bodies"] = bodies;
    state.counters["items"] = double(items);
    // MB uses decimal megabytes, 10^6 bytes.
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ListBodies)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: every list's statement run and each row's columns read, no item made.
void BM_BareStatements(benchmark::State& state)
{
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const ListSync::ListDef& list : ListSync::lists()) {
            const ListSync::Connections c = agency().connections();
            // Each list runs on the connection its source names: the quote database or the main
            // one.
            QSqlQuery q(list.source == ListSync::Source::Quote ? c.quote : c.main);
            q.setForwardOnly(true);
            q.prepare(list.sql);
            QVariantList binds = list.binds;
            // The prescriptions walk binds the session and the three states PS, PE and PF in place
            // of the list's own binds.
            if (list.walk == ListSync::Walk::Prescriptions) binds = {"bench", "PS", "PE", "PF"};
            for (const QVariant& v : binds) q.addBindValue(v);
            if (!q.exec()) qFatal("%s", qPrintable(list.title));
            const int columns = q.record().count();
            while (q.next()) {
                // Each value is fetched and discarded, so the floor includes reading every column.
                for (int i = 0; i < columns; ++i) q.value(i);
                ++rows;
            }
        }
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_BareStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Both databases are filled here, before any benchmark runs, so no fill time counts toward the
    // bodies or the bare statements.
    agency();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
