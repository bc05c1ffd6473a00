// A dispatch belongs to the agency it is made for: its prescriptions are that agency's, and the
// forest transfer writes them into that agency's provincial folder only. Prescriptions of three
// agencies, each agency with its own folder, dispatched from agency 01's row.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include "DbfReadBack.h"
#include "ForestWorld.h"
#include "billing/Invoicing.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"

namespace {

using Row = ForestTransfer::DictionaryRow;
const QString P1 = ProvincialWorld::NoPresc; // agency 01
const QString P2 = QStringLiteral("0104107230002"); // agency 01
const QString P3 = QStringLiteral("0104107230003"); // agency 03
const QString P4 = QStringLiteral("0104107230004"); // agency 02, the last by number

void copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
    }
}

// The world's agency 01 and agencies 02 and 03, each with a folder laid as agency 01's; P3 and P4
// on lots of agencies 03 and 02; nothing sent yet.
class ThreeAgencies : public ForestWorld {
public:
    explicit ThreeAgencies(Engine engine) : ForestWorld(engine)
    {
        if (!available()) return;
        setDictionary({{"INF_PRES", "NO_PRESC", "NO_PRESC", false}});
        for (const QString& no : {P2, P3, P4}) copyPrescription(no);
        agency01 = queryValue(main(), "SELECT ID FROM agence WHERE CODE = '01'").toLongLong();
        onMain("UPDATE agence SET NEXT_ENVOI = 5, ACTIF_FACT = 'O'");
        for (const char* code : {"02", "03"}) {
            copyFolder(folder(), folderOf(code));
            onMain("INSERT INTO agence (CODE, PROGRAMME, CHEMIN_MRN, NO_AGENCE, REGION_ADM, CONS_FOR, NEXT_ENVOI, "
                   "ACTIF_FACT) VALUES (?, 'AR', ?, '123', '01', '07', 5, 'O')",
                   {code, folderOf(code)});
            onMain("INSERT INTO Municipa (CODE_MUNIC, AGENCE) VALUES (?, ?)",
                   {QString("%1345").arg(code), QString("%1 Agence").arg(code)});
            onMain("CREATE TEMP TABLE copie AS SELECT * FROM Inf_prop WHERE ID_PROP = 'LOT0000001'");
            onMain("UPDATE copie SET ID_PROP = ?, MUNICIP = ?", {QString("LOT00000%1").arg(code), QString("%1345").arg(code)});
            onMain("INSERT INTO Inf_prop SELECT * FROM copie; DROP TABLE copie");
        }
        onMain("UPDATE Inf_pres SET ID_PROP = 'LOT0000003' WHERE NO_PRESC = ?", {P3});
        onMain("UPDATE Inf_pres SET ID_PROP = 'LOT0000002' WHERE NO_PRESC = ?", {P4});
        onMain("UPDATE Inf_pres SET NO_ENVOI = NULL, ENVOYE = 0, REJETE = 'N'");
    }
    QString folderOf(const QString& code) const { return path("SIGGA/Agence" + code); }
    // The prescription numbers of a forest file, in its order.
    QStringList numbersIn(const QString& file) const
    {
        QString error;
        const auto rows = DbfReadBack::rows(file, &error);
        EXPECT_FALSE(rows.isEmpty()) << error.toStdString();
        QStringList out;
        const int no = rows.isEmpty() ? -1 : rows[0].indexOf("NO_PRESC");
        for (int i = 1; i < rows.size(); ++i) out << rows[i].value(no);
        return out;
    }
    qlonglong agency01 = 0;
};

class DispatchAgency : public testing::TestWithParam<ProvincialWorld::Engine> {};
INSTANTIATE_TEST_SUITE_P(Engines, DispatchAgency, testing::ValuesIn(Engines), engineName);

QVector<Invoicing::Line> listed(const Invoicing& inv, const QSqlDatabase& db, const QString& agencyFilter)
{
    Dataset list(db);
    Invoicing::Filters f;
    f.agency = agencyFilter;
    inv.refresh(list, f);
    return inv.lines(list);
}

} // namespace

TEST_P(DispatchAgency, TheDispatchOfAgency01HoldsItsPrescriptionsOnlyAndGoesToItsFolder)
{
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    ThreeAgencies w(GetParam());
    if (!w.available()) GTEST_SKIP() << "no PostgreSQL test server";
    Invoicing inv(w.main(), Invoicing::Mode::Dispatch);
    inv.prepare();
    auto commit = [&](const QString& filter, QStringList* said) {
        Messages::Recorder recorder;
        Invoicing::CommitInput in;
        in.agencyId = w.agency01;
        in.dateText = "2023-11-02";
        in.numberText = in.proposedNumber = inv.proposal(w.agency01, in.dateText, nullptr);
        in.lines = listed(inv, w.main(), filter);
        const Invoicing::CommitResult r = inv.commit(in);
        *said = recorder.shown;
        return r;
    };
    auto sent = [&] {
        return TransferLines::query(w.main(), "SELECT NO_PRESC FROM Inf_pres WHERE ENVOYE = 1 ORDER BY NO_PRESC", {})
            .size();
    };

    // The list of every agency on agency 01's row: refused, the other agencies' numbers named.
    QStringList said;
    EXPECT_FALSE(commit("", &said).committed);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(P3 + " (agence 03)") && said[0].contains(P4 + " (agence 02)")) << said[0];
    EXPECT_FALSE(said[0].contains(P1)) << said[0];
    EXPECT_EQ(sent(), 0);
    EXPECT_EQ(queryValue(w.main(), "SELECT NEXT_ENVOI FROM agence WHERE CODE = '01'").toInt(), 5);
    // Agency 02's list on agency 01's row: refused too.
    EXPECT_FALSE(commit("02", &said).committed);
    EXPECT_EQ(sent(), 0);

    // Agency 01's list: its two prescriptions only.
    const Invoicing::CommitResult r = commit("01", &said);
    ASSERT_TRUE(r.committed) << said.join('|').toStdString();
    EXPECT_EQ(r.stamped, 2);
    const TransferLines dispatched = TransferLines::query(
        w.main(), "SELECT NO_PRESC FROM Inf_pres WHERE NO_ENVOI = ? ORDER BY NO_PRESC", {r.number});
    ASSERT_EQ(dispatched.size(), 2);
    EXPECT_EQ(dispatched.text(0, "NO_PRESC"), P1);
    EXPECT_EQ(dispatched.text(1, "NO_PRESC"), P2);

    // Validated and transferred as the window does it: agency 01's folder only.
    const TransferSelection selection = TransferLoading::dispatch(w.main(), r.number, TransferSelection::Destination::Forestier);
    const ForestValidationResult v = w.validateForest(selection);
    ASSERT_TRUE(v.transferAllowed()) << v.memo.join('|').toStdString();
    EXPECT_EQ(QDir(v.folder).absolutePath(), QDir(w.folderOf("01")).absolutePath());
    ForestTransfer t(w.main(), QSqlDatabase::database(w.context.validationConnection, false), v.folder,
                     w.context.columnKind);
    ASSERT_TRUE(t.run(selection)) << t.error().toStdString();
    EXPECT_EQ(w.numbersIn(w.folderOf("01") + "/foretpre.dbf"), (QStringList{P1, P2}));
    for (const char* code : {"02", "03"})
        EXPECT_EQ(w.numbersIn(w.folderOf(code) + "/foretpre.dbf"), QStringList()) << code;
}

// A dispatch made before its agency was checked, holding prescriptions of three agencies: the
// validation keeps the first prescription's folder and names the others, so nothing is written
// where another agency would read it.
TEST_P(DispatchAgency, AMixedDispatchIsNotTransferred)
{
    ThreeAgencies w(GetParam());
    if (!w.available()) GTEST_SKIP() << "no PostgreSQL test server";
    w.onMain("UPDATE Inf_pres SET NO_ENVOI = '2023070005', ENVOYE = 1");
    const ForestValidationResult v = w.validateForest(
        TransferLoading::dispatch(w.main(), "2023070005", TransferSelection::Destination::Forestier));
    EXPECT_FALSE(v.stopped);
    EXPECT_EQ(v.validated, 4);
    EXPECT_EQ(QDir(v.folder).absolutePath(), QDir(w.folderOf("01")).absolutePath());
    const auto line = [&](const QString& no, const char* code) {
        return QStringList{"No. de prescription : " + no,
                           QString("Relève de l'agence %1 (dossier %2) : ce transfert va dans le dossier %3")
                               .arg(code, QDir::toNativeSeparators(w.folderOf(code)),
                                    QDir::toNativeSeparators(w.folderOf("01"))),
                           "", ""};
    };
    EXPECT_EQ(v.memo, line(P3, "03") + line(P4, "02"));
    EXPECT_FALSE(v.transferAllowed());
}
