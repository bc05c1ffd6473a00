// The prescription's import from a field-form workbook (written by openpyxl), on both engines:
// what it writes where, and that any failure leaves both databases, the prescription's fields and
// the layers as they were.
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "../shell/EngineFixture.h"
#include "StandInServers.h"
#include "TestSupport.h"
#include "billing/QuoteDatabase.h"
#include "exchange/FieldPrescriptionImport.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/RecordEdit.h"
#include "platform/Messages.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/rules/RecordRules.h"
#include "shell/rules/RuleContext.h"

namespace {

// The prescription number every fixture row and dataset parameter uses; column() binds it to the
// single '?' of each query that has one.
const QString P1 = QStringLiteral("0101A01240001");

// The full record of a field form. `changes` is Python run on the sheets before saving (`s` maps
// a sheet's name to it), to spoil one thing.
const char* kWorkbook = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
s = {}
def sheet(name, rows):
    ws = wb.create_sheet(name)
    for r in rows: ws.append(r)
    s[name] = ws
wb.remove(wb.active)
sheet('pres_mem', [['NO_PRESC', 'DESCRIP'], ['x', 'Éclaircie précommerciale du versant nord']])
inf = ['PPRODUIT', 'PAPPAREI', 'PTNM_TOT', 'NOM_P', 'HAUT', 'AGE', 'DENSITE', 'COUV', 'STOCK', 'MORT', 'REG_R_F',
       'REG_F_R', 'REG_F_RT', 'CLASSE_S', 'RESP', 'ORIG_PEUP', 'PENTE_C', 'DEPOT_C', 'DRAIN_C', 'TYPE_ECOL',
       'ZONES_AFF', 'EXECUTANT', 'TIGES_QUAL', 'CIME_VERTE', 'ARB_F_FSC', 'PCT_QUAL', 'TI_OPP_L', 'TI_OPP_H',
       'TI_OPP_F', 'TIGE_OPP', 'NB_MICRO']
vals = ['Sciage', 'Oui', 1200, 'Érablière', 12, 'JIN', 'B', 'NaN', '', 'M', 1, 2, 3, 'C', 'Tremblay', 'N', 'C',
        '1A', '30', 'FE32', 'Z', 'Ent. Bois', 75, 40, 'O', 60, 5, 6, 7, 8, 3]
sheet('inf_pres', [inf, vals])
sheet('demande', [['ESSENCE', 'TYPE', 'ESPACEMENT', 'PROVENANCE'], ['EPN', '25-310', '2x2', 'NaN'],
                  ['', 'ignoré', '', ''], ['PIB', '45-110', '', 'Pépinière']])
sheet('banque_t', [['NO_LIGNE', 'CODE_INT', 'CLASSE_T', 'ENV_BUDGET'], ['1', '057', '3', 'AR'], ['2', '012', '', 'AR'],
                   [None, 'sans ligne', '', ''], ['3', '057', '', 'NaN']])
sheet('devis', [['Devis', 'Type', 'Note', 'Autre'], ['Accès', 'Chemin forestier', '', ''], ['Transport', 'Court', '', ''],
                ['Accès', 'Sentier', '', ''], ['Mitigation', '', '', ''], ['Devis', 'entête répété', '', '']])
sheet('presc_inv', [['ESSENCE', 'TNM_NB_HA', 'TM_NB_HA', 'TM_DIAM', 'VOL_HA', 'SURFT_HA', 'SURFT_RES', 'POURC_ENL', 'X'],
                    ['ERS', 1200, 300, 18.5, 'NaN', 20, 15, 99, ''], ['BOJ', '', 50, 'NaN', 12, 0, 0, '', '']])
sheet('pe_xy', [['NO_PE', 'longitude', 'latitude'], ['1', -71.25, 46.8], ['2', '', 46.9], ['3', -71.5, 47.0]])
sheet('gr_xy', [['NO_GR', 'longitude', 'latitude'], ['G1', -71.3, 46.85]])
exec(sys.argv[2])
wb.save(sys.argv[1])
)";

// Records what the map would be given; can refuse.
struct RecordingPoints : FieldPoints::Writer {
    // Layer name, the point's values joined by '/', then longitude and latitude, e.g.
    // "grapes_KIZEO_presc:" + P1 + "/G1:-71.3,46.85".
    QStringList added; // "layer:NO_PRESC/NO:longitude,latitude"
    // When set, add() throws before recording anything, so a refused write leaves added as it was.
    bool refuse = false;
    // The two-string arg() fills %1 and %2 at once, then each coordinate goes through its own
    // arg(), whose default number format writes 47.0 as "47", as the expected points show.
    void add(const FieldPoints::Layer& layer, const QVector<FieldPoints::Point>& points) override
    {
        if (refuse) throw DatasetError(QStringLiteral("couche en lecture seule"));
        for (const auto& p : points)
            added << QStringLiteral("%1:%2:%3,%4").arg(layer.name, p.values.join('/')).arg(p.longitude).arg(p.latitude);
    }
};

// Runs once per engine (ON_BOTH_ENGINES below), each test against a prescription P1 already in
// edit with its child datasets open.
class FieldPrescriptionImportTest : public SchemaEngineTest {
protected:
    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        // The base fixture may have skipped this engine; nothing below may run then.
        if (IsSkipped()) return;
        // Every workbook is built by running Python with openpyxl, so without python3 no test here
        // can run.
        if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
        // Reset here and again in TearDown so each test starts from the same global state.
        Global_v::reset();
        // Binds :p in each fixture insert to P1.
        const QVariantMap keys{{"p", P1}};
        for (const char* sql : {
                 "INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0001', 'O''Brien')",
                 "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT) VALUES ('LOT0000001', '0001', '01', '7')",
                 "INSERT INTO Inf_pres (NO_PRESC, ID_PROP, NOM_P, COUV, STOCK) VALUES (:p, 'LOT0000001', 'avant', 'C2', 'S')",
                 "INSERT INTO Pres_mem (NO_PRESC, DESCRIP) VALUES (:p, 'ancien texte')",
                 "INSERT INTO Demande (NO_PRESC, NO_RAP, ESSENCE) VALUES (:p, NULL, 'ancienne'), (:p, '', 'vide'), "
                 "(:p, '1', 'du rapport')",
                 "INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, ETAT) VALUES (:p, '1', '099', 'PS')",
                 "INSERT INTO Presc_inv (NO_PRESC, ESSENCE, SURFT_HA, SURFT_RES) VALUES (:p, 'SAB', 10, 5)",
                 "INSERT INTO Taux (CODE_INT, ENV_BUDGET, TAUX_SUBV, TAUX_TECH) VALUES ('057', 'AR', 410, 95), "
                 "('012', 'AR', 300, 50)",
                 // The lists the sheet's cells and boxes take the codes from.
                 "INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, ACTIF) VALUES ('057', 'EPC', 1), ('012', 'PL', 1), ('077', 'VX', 0)",
                 "INSERT INTO Essence (CODE_ESS, NOM_ESS, ARCHIVE) VALUES ('EPN', 'Épinette noire', 0), "
                 "('PIB', 'Pin blanc', 0), ('ERS', 'Érable à sucre', 0), ('BOJ', 'Bouleau jaune', 0), "
                 "('SAB', 'Sapin', 0), ('P0', 'p0', 0), ('P1', 'p1', 0), ('P2', 'p2', 0), "
                 "('P3', 'p3', 0), ('E0', 'e0', 0), ('E1', 'e1', 0), ('E2', 'e2', 0), ('E3', 'e3', 0), "
                 "('E4', 'e4', 0), ('E5', 'e5', 0), ('E6', 'e6', 0), ('PIR', 'Pin rouge', 1)",
                 "INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION, ACTIF) VALUES ('ENV_BUDG', 'AR', 1), "
                 "('TYPE_PLANT', '25-310', 1), ('TYPE_PLANT', '45-110', 1)",
             })
            execSql(db(), QString::fromUtf8(sql), keys);
        // The quote schema is created on its own database; the quote with reference 999 is the old
        // one every test expects to survive (1 of the 4 quotes counted later).
        ASSERT_TRUE(QuoteDatabase::ensure(quoteFile.db()));
        execSql(quoteFile.db(), "INSERT INTO Devis_Presc (No_Ref_Presc, D_Acces) VALUES (999, 'ancien devis')");
        // Catalogue on the main database, quotes attached beside it, and the rules attached before
        // any dataset opens.
        data_.createCatalogue(&owner_, db());
        data_.attachFdm(quoteFile.db());
        RecordRules::attach(data_, context_);
        data_.wwInf_prod->open();
        data_.wwInf_prop->open();
        // The prescription and each child dataset are filtered to P1 through the same parameter.
        data_.Inf_pres->setParam("Pno_presc", P1);
        data_.Inf_pres->open();
        for (Dataset* ds : {data_.Pres_memo, data_.Demande, data_.Banque_t, data_.wwPresc_inv}) {
            ds->setParam("Pno_presc", P1);
            ds->open();
        }
        // The import expects a prescription in edit; TheCommandChecksBeforeAnyWorkbookIsSought
        // shows the refusal when it is not.
        ASSERT_TRUE(data_.Inf_pres->edit());
        // Built last, from the catalogue and the shared points recorder.
        import_ = std::make_unique<FieldPrescriptionImport>(data_, points_);
    }
    void TearDown() override
    {
        // The import goes before the catalogue it was built from, and an open edit is cancelled so
        // nothing is left to save at destroyCatalogue.
        import_.reset();
        if (data_.Inf_pres && data_.Inf_pres->isEditing()) data_.Inf_pres->cancel();
        data_.destroyCatalogue();
        Global_v::reset();
        SchemaEngineTest::TearDown();
    }
    QString workbook(const QString& changes = QString())
    {
        // The same name on each call; the old file is removed so a Python run that fails cannot
        // leave an earlier workbook to be read.
        const QString path = dir_.filePath(QStringLiteral("temp_kizeo.xlsx"));
        QFile::remove(path);
        QString output;
        // With -c, Python sees the path as sys.argv[1] and the changes as sys.argv[2], which
        // kWorkbook reads.
        if (!StandIn::run("/usr/bin/python3", {"-c", QString::fromUtf8(kWorkbook), path, changes}, &output))
            ADD_FAILURE() << "openpyxl: " << output.toStdString();
        return path;
    }
    // One workbook per entry of changes, each in a folder of its own under the usual name, made by
    // one Python run (a run per workbook costs a second on a loaded machine).
    QStringList workbooks(const QStringList& changes)
    {
        // Runs kWorkbook once per path and changes pair, resetting sys.argv as a single run would;
        // SystemExit is caught so a case that ends with sys.exit(0) does not stop the workbooks
        // after it.
        static const char* kEach = R"(
import sys
script, pairs = sys.argv[1], sys.argv[2:]
for path, changes in zip(pairs[::2], pairs[1::2]):
    sys.argv = ['-c', path, changes]
    try:
        exec(script, {'__name__': '__main__'})
    except SystemExit:
        pass
)";
        QStringList paths;
        // argv after -c: kWorkbook, then path/changes pairs; two cases give [-c, kWorkbook, p0,
        // c0, p1, c1], zipped into (p0, c0) and (p1, c1).
        QStringList arguments{"-c", QString::fromUtf8(kEach), QString::fromUtf8(kWorkbook)};
        for (int i = 0; i < changes.size(); ++i) {
            // A folder per case, so every workbook keeps the name the single-workbook helper uses.
            const QString folder = dir_.filePath(QStringLiteral("workbook%1").arg(i));
            QDir().mkpath(folder);
            paths << QDir(folder).filePath(QStringLiteral("temp_kizeo.xlsx"));
            arguments << paths.last() << changes[i];
        }
        QString output;
        // One failure is reported for the whole batch, with Python's output.
        if (!StandIn::run("/usr/bin/python3", arguments, &output)) ADD_FAILURE() << "openpyxl: " << output.toStdString();
        return paths;
    }
    // Read as the prescription being edited will store it (what its ✔ writes).
    QStringList column(const QSqlDatabase& base, const QString& sql)
    {
        QStringList out;
        // The query runs within the prescription's edit, where the imported rows sit before Save,
        // as the tests reading them before post() show.
        RecordEdit::Within within(data_.Inf_pres);
        QSqlQuery q(base);
        try {
            // P1 is bound only when the query has a '?'; a DatasetError is reported as a test
            // failure and leaves the result empty.
            DatasetSql::runPositional(q, sql, sql.contains('?') ? QVariantList{P1} : QVariantList{});
        } catch (const DatasetError& e) {
            ADD_FAILURE() << sql.toStdString() << ": " << e.text.toStdString();
        }
        while (q.next()) {
            QStringList cells;
            // Each row becomes its cells joined by '|', e.g. "1|057|3|AR|PS|G|95"; a NULL cell
            // reads as empty.
            for (int i = 0; i < q.record().count(); ++i) cells << q.value(i).toString();
            out << cells.join('|');
        }
        return out;
    }
    // Everything the import may change, to compare before and after a failed one.
    QStringList snapshot()
    {
        // Child rows in ID order, the quote count, five prescription fields, each dataset's row
        // count and the recorded points: any trace of an import changes one of them.
        QStringList all;
        all << column(db(), "SELECT DESCRIP FROM Pres_mem WHERE NO_PRESC = ?")
            << column(db(), "SELECT ESSENCE, NO_RAP FROM Demande WHERE NO_PRESC = ? ORDER BY ID")
            << column(db(), "SELECT NO_LIGNE, CODE_INT, ETAT FROM Banque_t WHERE NO_PRESC = ? ORDER BY ID")
            << column(db(), "SELECT ESSENCE, SURFT_HA FROM Presc_inv WHERE NO_PRESC = ? ORDER BY ID")
            << column(quoteFile.db(), "SELECT COUNT(*) FROM Devis_Presc");
        for (const char* f : {"NOM_P", "COUV", "PPRODUIT", "ORIG_INV", "TNM_POURC1"})
            all << data_.Inf_pres->field(QLatin1String(f)).asString();
        // "*" marks a dataset left in edit, so a failure that leaves one editing still differs
        // from before.
        for (Dataset* ds : {data_.Demande, data_.Banque_t, data_.wwPresc_inv})
            all << QString::number(ds->recordCount()) + (ds->isEditing() ? "*" : "");
        return all + points_->added;
    }

    // Takes true on the Postgres engine.
    TestSupport::AnyDb quoteFile{GetParam() == Engine::Postgres}; // on the server beside the main database
    QTemporaryDir dir_;
    QObject owner_;
    DatasetCatalogue data_;
    RuleContext context_;
    // Shared, so the import and the test read the same recorder.
    std::shared_ptr<RecordingPoints> points_ = std::make_shared<RecordingPoints>();
    std::unique_ptr<FieldPrescriptionImport> import_;
};

TEST_P(FieldPrescriptionImportTest, FillsThePrescriptionFromTheWholeRecord)
{
    Messages::Recorder messages;
    // On failure the messages shown are printed to say why.
    ASSERT_TRUE(import_->importWorkbook(workbook())) << messages.shown.join('\n').toStdString();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();

    // Sorted by ESSENCE: the NULL and blank report rows are gone, the report '1' row stays, and
    // the workbook row with an empty ESSENCE is not imported.
    EXPECT_EQ(column(db(), "SELECT DESCRIP FROM Pres_mem WHERE NO_PRESC = ?"),
              QStringList{"Éclaircie précommerciale du versant nord"});
    // Requests of a report stay; blank and null report numbers are the prescription's own.
    // "NaN" is written as it stands where the value is copied without test.
    EXPECT_EQ(column(db(), "SELECT ESSENCE, TYPE_PLANT, ESPACEMENT, PROVENANCE, NO_RAP FROM Demande WHERE NO_PRESC = ? "
                           "ORDER BY ESSENCE"),
              (QStringList{"EPN|25-310|2x2|NaN|", "PIB|45-110||Pépinière|", "du rapport||||1"}));
    EXPECT_EQ(column(db(), "SELECT NO_LIGNE, CODE_INT, CLASSE_T, ENV_BUDGET, ETAT, TEX_TEG, TAUX_TECH FROM Banque_t "
                           "WHERE NO_PRESC = ? ORDER BY NO_LIGNE"),
              (QStringList{"1|057|3|AR|PS|G|95", "2|012||AR|PS|G|50", "3|057||NaN|PS|G|0"}));
    // The rule recomputes the removal; "NaN" leaves the field empty.
    EXPECT_EQ(column(db(), "SELECT ESSENCE, COALESCE(TNM_NB_HA, 0), COALESCE(TM_DIAM, 0), COALESCE(VOL_HA, 0), "
                           "COALESCE(POURC_ENL, 0) FROM Presc_inv WHERE NO_PRESC = ? ORDER BY ID"),
              (QStringList{"ERS|1200|18.5|0|25", "BOJ|0|0|12|0"}));

    // One quote per line, the later "Accès" row winning; the old quote stays (as the Save will write them).
    const QStringList lineIds = column(db(), "SELECT ID FROM Banque_t WHERE NO_PRESC = ? ORDER BY NO_LIGNE");
    // The quotes are read within the prescription's edit; each of the three lines gets D_Acces
    // from the later "Accès" row, and Mitigation's empty Type leaves D_Mitigation NULL, shown as
    // '-'.
    RecordEdit::Within within(data_.Inf_pres);
    for (const QString& id : lineIds)
        EXPECT_EQ(queryValue(quoteFile.db(), "SELECT D_Acces || '/' || D_Transport || '/' || COALESCE(D_Mitigation, '-') "
                                             "FROM Devis_Presc WHERE No_Ref_Presc = :i",
                             {{"i", id}})
                      .toString(),
                  "Sentier/Court/-");
    // Three new quotes plus the old 999 one.
    EXPECT_EQ(queryValue(quoteFile.db(), "SELECT COUNT(*) FROM Devis_Presc").toInt(), 4);

    // The prescription keeps its edit; "NaN" and empty cells leave its fields as they were.
    Dataset* presc = data_.Inf_pres;
    // NOM_P takes the sheet's value but the stored row still reads "avant" until Save; COUV
    // ('NaN') and STOCK (empty) keep C2 and S, and ORIG_INV, TYPE_COEFD and TNM_POURC3 are set
    // though the sheet has no such columns.
    EXPECT_TRUE(presc->isEditing());
    EXPECT_EQ(presc->field("NOM_P").asString(), "Érablière");
    EXPECT_EQ(presc->field("PTNM_TOT").asString(), "1200");
    EXPECT_EQ(presc->field("COUV").asString(), "C2");
    EXPECT_EQ(presc->field("STOCK").asString(), "S");
    EXPECT_EQ(presc->field("NB_MICRO").asString(), "3");
    EXPECT_EQ(presc->field("ORIG_INV").asString(), "I");
    EXPECT_EQ(presc->field("TYPE_COEFD").asString(), "I");
    EXPECT_EQ(presc->field("TNM_POURC3").asString(), "0");
    EXPECT_EQ(queryValue(db(), "SELECT NOM_P FROM Inf_pres WHERE NO_PRESC = :p", {{"p", P1}}).toString(), "avant");

    // The datasets show the new rows; the points with an empty coordinate are skipped.
    EXPECT_EQ(data_.Banque_t->recordCount(), 3);
    EXPECT_EQ(data_.Demande->recordCount(), 3);
    // The points wait for the prescription's Save: a Cancel leaves none keyed to it.
    EXPECT_TRUE(points_->added.isEmpty()) << points_->added.join(", ").toStdString();
    // Saving sends the points; pe_xy point 2 has an empty longitude and is skipped, and 47.0 is
    // written as 47.
    ASSERT_TRUE(presc->post()) << messages.shown.join('\n').toStdString();
    EXPECT_EQ(points_->added, (QStringList{"parcelles_KIZEO_presc:" + P1 + "/1:-71.25,46.8",
                                           "parcelles_KIZEO_presc:" + P1 + "/3:-71.5,47",
                                           "grapes_KIZEO_presc:" + P1 + "/G1:-71.3,46.85"}));
}

// Each spoils one thing; nothing of the import may stay, and one message says what failed.
TEST_P(FieldPrescriptionImportTest, AnyFailureLeavesEverythingAsItWas)
{
    // One spoiled workbook: the Python that spoils it and the start of the only message expected.
    struct Case {
        const char* name;
        const char* changes;
        const char* message; // the start of the one message
    };
    // Counts in the limit cases: 3 lines + 6 + 1 make 10; 3 + 2 make 5; 2 requests + 4 make 6; 2
    // species + 7 make 9, each one past the sheet's limit.
    const Case cases[] = {
        {"species refused by its rule on the last sheet", "s['presc_inv'].append(['SAB', '', '', '', '', 0.3, 0, '', ''])",
         "Une erreur est survenue dans la feuille « presc_inv » du classeur du formulaire terrain : Surface terrière doit ëtre supérieur ou égale à 0.5"},
        {"number that does not convert", "s['presc_inv']['B2'] = 'nan'",
         "Une erreur est survenue dans la feuille « presc_inv » du classeur du formulaire terrain : colonne TNM_NB_HA, ligne 2, valeur « nan »"},
        {"missing devis sheet", "wb.remove(s['devis'])", "Une erreur est survenue dans la feuille « devis » du classeur du formulaire terrain : La feuille devis"},
        {"missing sheet", "wb.remove(s['gr_xy'])", "Une erreur est survenue dans la feuille « gr_xy » du classeur du formulaire terrain : La feuille gr_xy"},
        {"missing key column", "s['banque_t']['A1'] = 'LIGNE'",
         "Une erreur est survenue dans la feuille « banque_t » du classeur du formulaire terrain : la colonne NO_LIGNE est absente"},
        {"missing point key column", "s['pe_xy']['A1'] = 'NUMERO'",
         "Une erreur est survenue dans la feuille « pe_xy » du classeur du formulaire terrain : la colonne NO_PE est absente"},
        {"missing latitude column", "s['gr_xy']['C1'] = 'lat'",
         "Une erreur est survenue dans la feuille « gr_xy » du classeur du formulaire terrain : la colonne latitude est absente"},
        {"coordinate out of range", "s['pe_xy']['C4'] = 146.8",
         "Une erreur est survenue dans la feuille « pe_xy » du classeur du formulaire terrain : colonne latitude, ligne 4, valeur « 146.8 »"},
        {"text too long for its column", "s['banque_t']['B3'] = 'x' * 100000",
         "Une erreur est survenue dans la feuille « banque_t » du classeur du formulaire terrain : colonne CODE_INT, ligne 3, valeur « xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx »"},
        {"a tenth works line", "[s['banque_t'].append([str(n), '057', '', 'AR']) for n in range(4, 10)]\n"
                               "s['banque_t'].append(['0', '057', '', 'AR'])",
         "Une erreur est survenue dans la feuille « banque_t » du classeur du formulaire terrain : le classeur compte 10 lignes de travaux. Le nombre de travaux "
         "sylvicoles doit être plus petit ou égal à 4"},
        // More rows than the sheet's ✔ and ✘ accept would leave a prescription neither can close.
        {"a fifth works line", "s['banque_t'].append(['4', '057', '', 'AR']); s['banque_t'].append(['5', '012', '', 'AR'])",
         "Une erreur est survenue dans la feuille « banque_t » du classeur du formulaire terrain : le classeur compte 5 lignes de travaux. Le nombre de travaux "
         "sylvicoles doit être plus petit ou égal à 4. Rien n'a été importé."},
        {"a sixth plant request", "[s['demande'].append(['P%d' % n, '', '', '']) for n in range(4)]",
         "Une erreur est survenue dans la feuille « demande » du classeur du formulaire terrain : le classeur compte 6 demandes de plants. Le nombre de plants "
         "doit être plus petit ou égal à 5. Rien n'a été importé."},
        {"a ninth species", "[s['presc_inv'].append(['E%d' % n, 1, '', '', '', '', '', '', '']) for n in range(7)]",
         "Une erreur est survenue dans la feuille « presc_inv » du classeur du formulaire terrain : le classeur compte 9 essences. Le nombre d'essence dans "
         "Volume/essence doit être plus petit ou égal à 8. Rien n'a été importé."},
        // Codes the sheet's lists do not hold are refused
        // before anything is written, naming the sheet, the row and the value.
        {"unknown works code", "s['banque_t']['B3'] = '999'",
         "Une erreur est survenue dans la feuille « banque_t » du classeur du formulaire terrain : colonne CODE_INT, ligne 3, valeur « 999 »"},
        {"unknown envelope", "s['banque_t']['D2'] = 'NIMPORTE'",
         "Une erreur est survenue dans la feuille « banque_t » du classeur du formulaire terrain : colonne ENV_BUDGET, ligne 2, valeur « NIMPORTE »"},
        {"unknown requested species", "s['demande']['A4'] = 'XYZ'",
         "Une erreur est survenue dans la feuille « demande » du classeur du formulaire terrain : colonne ESSENCE, ligne 4, valeur « XYZ »"},
        {"unknown inventory species", "s['presc_inv']['A3'] = 'XYZ'",
         "Une erreur est survenue dans la feuille « presc_inv » du classeur du formulaire terrain : colonne ESSENCE, ligne 3, valeur « XYZ »"},
        {"unknown plant type", "s['demande']['B2'] = 'Récipient 25'",
         "Une erreur est survenue dans la feuille « demande » du classeur du formulaire terrain : colonne TYPE_PLANT, ligne 2, valeur « Récipient 25 »"},
        // A works code kept for older lines but no longer active, and an archived species, are
        // codes the sheet's lists no longer offer.
        {"inactive works code", "s['banque_t']['B3'] = '077'",
         "Une erreur est survenue dans la feuille « banque_t » du classeur du formulaire terrain : colonne CODE_INT, ligne 3, valeur « 077 » : ce travail n'est plus actif"},
        {"archived requested species", "s['demande']['A4'] = 'pir'",
         "Une erreur est survenue dans la feuille « demande » du classeur du formulaire terrain : colonne ESSENCE, ligne 4, valeur « pir » : cette essence est archivée"},
        {"archived inventory species", "s['presc_inv']['A2'] = 'PIR'",
         "Une erreur est survenue dans la feuille « presc_inv » du classeur du formulaire terrain : colonne ESSENCE, ligne 2, valeur « PIR » : cette essence est archivée"},
        {"not a workbook", "open(sys.argv[1], 'w').write('pas un classeur'); sys.exit(0)", "Le fichier "},
    };
    QStringList changes;
    for (const Case& c : cases) changes << QString::fromUtf8(c.changes);
    // Every spoiled workbook is made by one Python run before any import.
    const QStringList paths = workbooks(changes);
    for (int i = 0; i < changes.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Taken before each case, so the comparison holds whatever earlier cases left.
        const QStringList before = snapshot();
        Messages::Recorder messages;
        EXPECT_FALSE(import_->importWorkbook(paths[i]));
        // Exactly one message, whatever failed.
        ASSERT_EQ(messages.shown.size(), 1) << messages.shown.join('\n').toStdString();
        EXPECT_TRUE(messages.shown[0].startsWith(QString::fromUtf8(c.message))) << messages.shown[0].toStdString();
        // The 100 000-character value shows only 50 characters in its message, so it fits this
        // bound.
        EXPECT_LE(messages.shown[0].size(), 300);
        EXPECT_EQ(snapshot(), before);
    }
    // As many rows as the sheet accepts of each kind are taken, and the prescription then saves.
    {
        // Exactly at each limit: 3 + 1 = 4 lines, 2 + 3 = 5 requests without a report number, 2 +
        // 6 = 8 species.
        Messages::Recorder messages;
        ASSERT_TRUE(import_->importWorkbook(workbook("s['banque_t'].append(['4', '057', '', 'AR'])\n"
                                                      "[s['demande'].append(['P%d' % n, '', '', '']) for n in range(3)]\n"
                                                      "[s['presc_inv'].append(['E%d' % n, 1, '', '', '', '', '', '', '']) "
                                                      "for n in range(6)]")))
            << messages.shown.join('\n').toStdString();
        EXPECT_EQ(column(db(), "SELECT COUNT(*) FROM Banque_t WHERE NO_PRESC = ?"), QStringList{"4"});
        EXPECT_EQ(column(db(), "SELECT COUNT(*) FROM Demande WHERE NO_PRESC = ? AND NO_RAP IS NULL"), QStringList{"5"});
        EXPECT_EQ(column(db(), "SELECT COUNT(*) FROM Presc_inv WHERE NO_PRESC = ?"), QStringList{"8"});
        // Saved, then put back in edit for the import below.
        EXPECT_TRUE(data_.Inf_pres->post()) << messages.shown.join('\n').toStdString();
        ASSERT_TRUE(data_.Inf_pres->edit());
    }
    // A text as long as a cell can be (openpyxl cuts 100 000 characters to the workbook's limit,
    // 32 767) is taken whole where its column holds it.
    Messages::Recorder messages;
    // 100 000 characters reach the database as 32 767.
    ASSERT_TRUE(import_->importWorkbook(workbook("s['pres_mem']['B2'] = 'x' * 100000")));
    EXPECT_EQ(column(db(), "SELECT LENGTH(DESCRIP) FROM Pres_mem WHERE NO_PRESC = ?"), QStringList{"32767"});
}

// The imported rows wait in the prescription's edit with what the user typed: a main database
// that refuses the commit itself refuses the prescription's Save, and its Cancel leaves the main
// database as it was.
TEST_P(FieldPrescriptionImportTest, AMainCommitRefusedAtTheSaveLeavesNothingOfTheImport)
{
    // The main database refuses the commit itself: a deferred check fails only then. Set up
    // before the prescription's edit begins (SQLite takes no such setting within a transaction).
    data_.Inf_pres->cancel();
    if (!postgres()) {
        execSql(db(), "CREATE TABLE garde_parent (ID INTEGER PRIMARY KEY)");
        execSql(db(), "CREATE TABLE garde (ID INTEGER PRIMARY KEY, REF INTEGER REFERENCES garde_parent(ID) DEFERRABLE "
                      "INITIALLY DEFERRED)");
        execSql(db(), "PRAGMA foreign_keys = ON");
        execSql(db(), "CREATE TRIGGER garde_t AFTER INSERT ON Presc_inv BEGIN INSERT INTO garde (REF) VALUES (-1); END");
    } else {
        // The same guard on Postgres, through a plpgsql trigger function.
        execSql(db(), "CREATE TABLE garde_parent (ID INTEGER PRIMARY KEY)");
        execSql(db(), "CREATE TABLE garde (ID SERIAL PRIMARY KEY, REF INTEGER REFERENCES garde_parent(ID) DEFERRABLE "
                      "INITIALLY DEFERRED)");
        execSql(db(), "CREATE FUNCTION garde_f() RETURNS trigger AS $$ BEGIN INSERT INTO garde (REF) VALUES (-1); "
                      "RETURN NEW; END $$ LANGUAGE plpgsql");
        execSql(db(), "CREATE TRIGGER garde_t AFTER INSERT ON Presc_inv FOR EACH ROW EXECUTE FUNCTION garde_f()");
    }
    // The last query binds P1 to "? = ''", which is false, so only garde rows with ID > 0 are
    // counted.
    const auto mainRows = [&] {
        return column(db(), "SELECT COUNT(*) FROM Banque_t WHERE NO_PRESC = ?") +
               column(db(), "SELECT COUNT(*) FROM Demande WHERE NO_PRESC = ?") +
               column(db(), "SELECT COUNT(*) FROM Presc_inv WHERE NO_PRESC = ?") +
               column(db(), "SELECT COUNT(*) FROM garde WHERE ID > 0 OR ? = ''");
    };
    // The edit starts after the guard exists, so the commit at Save is the one refused.
    ASSERT_TRUE(data_.Inf_pres->edit());
    const QStringList before = mainRows();
    Messages::Recorder messages;
    // The import itself succeeds: nothing is committed before Save.
    EXPECT_TRUE(import_->importWorkbook(workbook())) << messages.shown.join('\n').toStdString();
    // The deferred check fails at commit; the prescription stays in edit and its Cancel leaves the
    // counts as before.
    EXPECT_THROW(data_.Inf_pres->post(), DatasetError);
    EXPECT_TRUE(data_.Inf_pres->isEditing());
    data_.Inf_pres->cancel();
    EXPECT_EQ(mainRows(), before);
}

TEST_P(FieldPrescriptionImportTest, WithoutTheQuoteDatabaseTheLinesComeWithoutQuotes)
{
    // A closed database stands for quotes that are not open.
    TestSupport::SqliteDb closed;
    closed.db().close();
    data_.attachFdm(closed.db());
    Messages::Recorder messages;
    // Even without its devis sheet, which is otherwise an error, the workbook imports, with one
    // message.
    ASSERT_TRUE(import_->importWorkbook(workbook("wb.remove(s['devis'])")));
    EXPECT_EQ(messages.shown, QStringList{"La base des devis n'est pas ouverte : les lignes de travaux ont été importées "
                                          "sans leur devis."});
    EXPECT_EQ(column(db(), "SELECT NO_LIGNE FROM Banque_t WHERE NO_PRESC = ? ORDER BY NO_LIGNE"),
              (QStringList{"1", "2", "3"}));
    // Only the old quote is there.
    EXPECT_EQ(column(quoteFile.db(), "SELECT COUNT(*) FROM Devis_Presc"), QStringList{"1"});
    // The fixture's quote database goes back before the closed one leaves scope.
    data_.attachFdm(quoteFile.db());
}

TEST_P(FieldPrescriptionImportTest, TheCommandChecksBeforeAnyWorkbookIsSought)
{
    // Set only if the command gets as far as asking for a workbook; it stays false through the
    // four refusals.
    bool sought = false;
    FieldWorkbookSource::Hooks hooks;
    hooks.ask = [&] { sought = true; return false; };
    hooks.choose = [&](const QString&, const QString&) { return QString(); };
    const QStringList before = snapshot();
    Messages::Recorder messages;

    // A displayed prescription is refused first.
    data_.Inf_pres->cancel(); // only displayed
    EXPECT_FALSE(import_->run(hooks));
    ASSERT_TRUE(data_.Inf_pres->edit());
    // A line in state 'PE' is refused like an existing execution report; an Inf_rap row gives the
    // same message once the line is back to 'PS'.
    execSql(db(), "INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, ETAT) VALUES (:p, '2', '057', 'PE')", {{"p", P1}});
    EXPECT_FALSE(import_->run(hooks));
    execSql(db(), "UPDATE Banque_t SET ETAT = 'PS' WHERE NO_LIGNE = '2'");
    execSql(db(), "INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, '1')", {{"p", P1}});
    EXPECT_FALSE(import_->run(hooks));
    execSql(db(), "DELETE FROM Inf_rap");
    execSql(db(), "UPDATE Inf_prod SET NOM_PROD = ''");
    // The owner dataset must be refreshed to see the emptied name, which gives the last refusal.
    data_.wwInf_prod->refresh();
    EXPECT_FALSE(import_->run(hooks));
    EXPECT_FALSE(sought);
    EXPECT_EQ(messages.shown, (QStringList{"Vous devez être en édition/insertion.",
                                           "Un rapport d'exécution est existant, vous n'avez pas le droit d'effectuer cette opération.",
                                           "Un rapport d'exécution est existant, vous n'avez pas le droit d'effectuer cette opération.",
                                           "Vous devez sélectionner un propriétaire et une prescription."}));

    // With an owner, the context goes to the download and a refused dialog imports nothing.
    execSql(db(), "UPDATE Inf_prod SET NOM_PROD = 'O''Brien'");
    data_.wwInf_prod->refresh();
    // Receives the context the download would be given; returning false stands for a refused
    // dialog.
    FieldPrescriptionImport::Context given;
    hooks.ask = [] { return true; };
    EXPECT_FALSE(import_->run(hooks, [&](const FieldPrescriptionImport::Context& c) {
        given = c;
        return false;
    }));
    // NOM_PROD arrives with its apostrophe as stored, and the kind is "PRESC".
    EXPECT_EQ(QStringList({given.noPresc, given.noAct, given.nomProd, given.lot, given.kind}),
              QStringList({P1, "0001", "O'Brien", "7", "PRESC"}));
    // The line added above is removed so the snapshot can match; nothing imported stays.
    execSql(db(), "DELETE FROM Banque_t WHERE NO_LIGNE = '2'");
    EXPECT_EQ(snapshot(), before);
}

// Instantiates every test above on both engines.
ON_BOTH_ENGINES(FieldPrescriptionImportTest);

} // namespace
