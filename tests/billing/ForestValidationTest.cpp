// The forest validation on the provincial test world: which records go to the validators, the
// lines of the message report, the agency and folder it settles on, and its stops.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "ForestWorld.h"

namespace {

const QString Second = QStringLiteral("0104107230002");
const QString Third = QStringLiteral("0104107230003");

QStringList block(const QString& noPresc, const QStringList& errors)
{
    return QStringList{"No. de prescription : " + noPresc} + errors + QStringList{"", ""};
}

// The main cases run on both engines.
class ForestValidationOn : public testing::TestWithParam<ProvincialWorld::Engine> {};
INSTANTIATE_TEST_SUITE_P(Engines, ForestValidationOn, testing::ValuesIn(Engines), engineName);

} // namespace

TEST_P(ForestValidationOn, DispatchOfThreePrescriptions)
{
    struct Case {
        const char* what;
        const char* change; // on the main database, for the second prescription
        QStringList memo;
    };
    const Case cases[] = {
        {"all three pass: no line, the transfer may follow", "", {}},
        {"the second fails: its number, its error, two empty lines",
         "UPDATE Banque_t SET CLASSE_T = '' WHERE NO_PRESC = ?", block(Second, {"Classe de terrain vide"})},
        {"warnings are not reported", "UPDATE Inf_prod SET NO_PROD = 'P999' WHERE ? <> ''", {}},
    };
    for (const Case& c : cases) {
        ForestWorld w(GetParam());
        if (!w.available()) GTEST_SKIP() << "no PostgreSQL test server";
        w.copyPrescription(Second);
        w.copyPrescription(Third);
        if (*c.change) w.onMain(c.change, {Second});
        QStringList shown;
        const ForestValidationResult r = w.validateForest(w.forestDispatch(), &shown);
        EXPECT_FALSE(r.stopped) << c.what;
        EXPECT_EQ(r.validated, 3) << c.what;
        EXPECT_EQ(r.memo, c.memo) << c.what;
        EXPECT_EQ(r.transferAllowed(), c.memo.isEmpty()) << c.what;
        EXPECT_EQ(QDir(r.folder).absolutePath(), QDir(w.folder()).absolutePath()) << c.what;
        EXPECT_TRUE(shown.isEmpty()) << c.what << " " << shown.join('|').toStdString();
    }
}

TEST_P(ForestValidationOn, EachPrescriptionOnceWhateverTheDestination)
{
    ForestWorld w(GetParam());
    if (!w.available()) GTEST_SKIP() << "no PostgreSQL test server";
    // Two works lines: loaded for "Bureau" the dispatch has a row per line.
    w.onMain("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, CLASSE_T, ENV_BUDGET) VALUES (?, '2', '103', '', 'AR-01')",
             {ProvincialWorld::NoPresc});
    w.onMain("UPDATE Banque_t SET CLASSE_T = '' WHERE NO_LIGNE = '1'");
    using D = TransferSelection::Destination;
    for (D d : {D::Administratif, D::Forestier, D::Bureau}) {
        const ForestValidationResult r = w.validateForest(w.forestDispatch(d));
        EXPECT_EQ(r.validated, 1) << int(d);
        EXPECT_EQ(r.memo, block(ProvincialWorld::NoPresc, {"Classe de terrain vide"})) << int(d);
    }
}

TEST_P(ForestValidationOn, InvoiceValidatesTheReportOfEachLine)
{
    ForestWorld w(GetParam());
    if (!w.available()) GTEST_SKIP() << "no PostgreSQL test server";
    // A second invoiced line of the same report; both lines' technical rate is wrong.
    w.onMain("CREATE TEMP TABLE copie AS SELECT * FROM Banque_f; UPDATE copie SET NO_LIGNE = '2', SUPERFICIE = 0");
    w.copyRows("Banque_f");
    ForestValidationResult clean = w.validateForest(w.invoice());
    EXPECT_EQ(clean.validated, 2);
    EXPECT_TRUE(clean.transferAllowed()) << clean.memo.join('|').toStdString();

    w.onMain("UPDATE Banque_f SET TAUX_TECH = 20 WHERE NO_LIGNE = '1'");
    const ForestValidationResult r = w.validateForest(w.invoice());
    ASSERT_EQ(r.memo.size() % 2, 0);
    const QStringList once = r.memo.mid(0, r.memo.size() / 2);
    EXPECT_EQ(once.first(), "No. de prescription : " + ProvincialWorld::NoPresc);
    EXPECT_TRUE(once.contains("Le taux technique est incorrect ")) << once.join('|').toStdString();
    EXPECT_EQ(r.memo.mid(r.memo.size() / 2), once) << "listed once per invoice line";
    EXPECT_FALSE(r.transferAllowed());
}

TEST(ForestValidation, AgencyAndFolder)
{
    // Tenure "4…" takes the "AI" row of the agency code; its folder is the one kept.
    ForestWorld w;
    const QString ai = w.path("SIGGA/AgenceAI");
    ASSERT_TRUE(QFile::link(w.folder(), ai));
    w.onMain("INSERT INTO agence (CODE, PROGRAMME, CHEMIN_MRN, NO_AGENCE, REGION_ADM, CONS_FOR) "
             "VALUES ('01', 'AI', ?, '123', '01', '07')", {ai});
    w.onMain("UPDATE Inf_prop SET TENURE = '4A'");
    const ForestValidationResult r = w.validateForest(w.forestDispatch());
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.folder, QDir::toNativeSeparators(ai));
}

TEST(ForestValidation, Stops)
{
    {
        // No agency for the first record: nothing is validated.
        ForestWorld w;
        w.onMain("UPDATE Municipa SET AGENCE = '02'");
        QStringList shown;
        const ForestValidationResult r = w.validateForest(w.forestDispatch(), &shown);
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.validated, 0);
        EXPECT_EQ(shown, QStringList{"Agence introuvable"});
        EXPECT_FALSE(r.transferAllowed());
    }
    {
        // A validator stops on the third prescription (a lot of tenure "4" has no "AI" agency):
        // the lines of the failing first one are kept, the run is stopped.
        ForestWorld w;
        w.copyPrescription(Second);
        w.copyPrescription(Third);
        w.onMain("UPDATE Banque_t SET CLASSE_T = '' WHERE NO_PRESC = ?", {ProvincialWorld::NoPresc});
        w.onMain("CREATE TEMP TABLE copie AS SELECT * FROM Inf_prop; UPDATE copie SET ID_PROP = 'LOT0000002', "
                 "TENURE = '4A'; INSERT INTO Inf_prop SELECT * FROM copie; DROP TABLE copie");
        w.onMain("UPDATE Inf_pres SET ID_PROP = 'LOT0000002' WHERE NO_PRESC = ?", {Third});
        QStringList shown;
        const ForestValidationResult r = w.validateForest(w.forestDispatch(), &shown);
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.validated, 3);
        EXPECT_EQ(shown, QStringList{"Agence introuvable"});
        EXPECT_EQ(r.memo, block(ProvincialWorld::NoPresc, {"Classe de terrain vide"}));
        EXPECT_FALSE(r.transferAllowed());
    }
    {
        // Nothing to validate.
        ForestWorld w;
        w.onMain("UPDATE Inf_pres SET NO_ENVOI = NULL");
        QStringList shown;
        EXPECT_TRUE(w.validateForest(w.forestDispatch(), &shown).stopped);
        EXPECT_EQ(shown, QStringList{"L'envoi 0101070002 ne contient aucune prescription."});
    }
}
