// The administrative transfer on the provincial test world: the seven exchange files read back
// through python3-dbfread, the edge cases of their records, and all or nothing on a failure.
#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

#include "DbfFixture.h"
#include "DbfReadBack.h"
#include "TransferWorld.h"
#include "billing/AdministrativeTransfer.h"
#include "platform/DbfWriter.h"

namespace {

// One exchange file as python3-dbfread reads it: each record as field → text.
QVector<QMap<QString, QString>> readBack(const QString& path)
{
    QString error;
    const auto rows = DbfReadBack::rows(path, &error);
    EXPECT_FALSE(rows.isEmpty()) << error.toStdString();
    QVector<QMap<QString, QString>> out;
    for (int i = 1; i < rows.size(); ++i) {
        QMap<QString, QString> record;
        for (int c = 0; c < rows[0].size(); ++c) record[rows[0][c]] = rows[i][c];
        out << record;
    }
    return out;
}

bool transfer(TransferWorld& w, const TransferSelection& s, QString* error = nullptr, DbfFileSet::FileOps* ops = nullptr)
{
    AdministrativeTransfer t(w.main(), w.validation(), w.folder());
    const bool ok = t.run(s, w.criteria, nullptr, ops);
    if (error) *error = t.error();
    return ok;
}

} // namespace

TEST(AdministrativeTransfer, InvoiceFillsTheSevenFiles)
{
    // Every check reads the seven files back through DbfReadBack, so without that tool the test is
    // skipped rather than failed.
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    TransferWorld w;
    QString error;
    // ASSERT rather than EXPECT, so that a failed transfer stops here with its error text instead
    // of going on to read files that were never written.
    ASSERT_TRUE(transfer(w, w.invoice(), &error)) << error.toStdString();
    // Each exchange file is read from the world's output folder. Each ASSERT_EQ on a size below
    // guards the [0] indexing that follows it.
    auto file = [&](const char* name) { return readBack(w.folder() + "/" + name); };
    const auto presc = file("Presc.DBF");
    ASSERT_EQ(presc.size(), 1);
    const QMap<QString, QString> expectedPresc = {
        {"NOPRESC", "0104107230001"}, {"STATUT", "P100"}, {"RG_ECO", "None"}, {"NOPARC", "12"}, {"SUPERF_P", "2.5"},
        {"AGENCE", "123"}, {"FEUILLET", "21E05"}, {"ECHELLE", "20000"}, {"DATE", "2023-05-01"}};
    // The key is streamed with each comparison so that a mismatch names its field. With the
    // world's default criteria RG_ECO reads back as "None", while the unticked-criteria case in
    // EdgeCasesOfTheRecords reads back 7.
    for (auto it = expectedPresc.begin(); it != expectedPresc.end(); ++it) EXPECT_EQ(presc[0][it.key()], *it) << it.key();
    const auto sur = file("Sur.DBF");
    ASSERT_EQ(sur.size(), 1);
    EXPECT_EQ(sur[0]["NO_CADAS_N"], "1234567");
    EXPECT_EQ(sur[0]["UNITE"], "041");
    EXPECT_EQ(sur[0]["CANTON"], "");
    const auto plantpr = file("PLANTPR.DBF");
    ASSERT_EQ(plantpr.size(), 1);
    EXPECT_EQ(plantpr[0]["OBJ_REB"], "ML");
    const auto traitpr = file("TRAITPR.DBF");
    ASSERT_EQ(traitpr.size(), 1);
    // Three fields are joined without a separator and NBR_UNI after "|", so one comparison covers
    // four values: code "2011", programme "AR", year "2023", then the area 2.5.
    EXPECT_EQ(traitpr[0]["CODE_PR"] + traitpr[0]["PROGRAMME"] + traitpr[0]["ANNEE"] + "|" + traitpr[0]["NBR_UNI"],
              "2011AR2023|2.5");
    const auto rapport = file("Rapport.DBF");
    ASSERT_EQ(rapport.size(), 1);
    EXPECT_EQ(rapport[0]["DATEFACT"], "2023-11-02");
    // Traced through the format shown in ReportDateCode: year 23, month 10, then the report suffix
    // "1".
    EXPECT_EQ(rapport[0]["DATE_R"], "23101");
    EXPECT_EQ(rapport[0]["REALISE"], ""); // executants not transferred
    const auto plantex = file("Plantex.DBF");
    ASSERT_EQ(plantex.size(), 1);
    EXPECT_EQ(plantex[0]["NO_STOCK"] + "|" + plantex[0]["QTE_LIV"] + "|" + plantex[0]["PROGRAMME"], "S1|2500|AR");
    const auto traitex = file("Traitex.DBF");
    ASSERT_EQ(traitex.size(), 1);
    EXPECT_EQ(traitex[0]["TOT"], "301.88"); // (20.25 + 100.5) × 2.5 = 301.875, half to even
    EXPECT_EQ(traitex[0]["CHEQUE_C"], "A");
    EXPECT_EQ(traitex[0]["QUALITE"], "1");
    // After a successful run the staging folder is gone, so nothing is left beside the seven
    // files.
    EXPECT_FALSE(QDir(w.folder() + "/" + DbfFileSet::stagingName()).exists());
}

TEST(AdministrativeTransfer, EdgeCasesOfTheRecords)
{
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    // change is SQL run on the main database, or null for none. dispatch sends the dispatch
    // selection instead of the invoice. criteriaUnticked turns both skip flags off. expected is
    // compared without regard to record order.
    struct Case {
        const char* what;
        const char* change;
        bool dispatch;
        bool criteriaUnticked;
        const char* file;
        QStringList fields;
        QStringList expected; // one "a|b|…" text per record
    };
    const Case cases[] = {
        {"eight digits then a cadastral lot with its part", "UPDATE Inf_pres SET PLOT1 = '12345678', PLOT2 = '15        P'",
         false, false, "Sur.DBF", {"NO_CADAS_N", "CANTON", "RANG", "LOT", "PARTLOT"},
         {"12345678||||", "|1234|03|15|P"}},
        {"three lines of one prescription",
         "INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, CODE_INT, ENV_BUDGET, ETAT, NO_FACT, SUPERFICIE) "
         "SELECT NO_PRESC, NO_RAP, '2', CODE_ACT, CODE_INT, ENV_BUDGET, ETAT, NO_FACT, 1 FROM Banque_f; "
         "INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, CODE_INT, ENV_BUDGET, ETAT, NO_FACT, SUPERFICIE) "
         "SELECT NO_PRESC, NO_RAP, '3', CODE_ACT, CODE_INT, ENV_BUDGET, ETAT, NO_FACT, 2 FROM Banque_f WHERE NO_LIGNE = '1'",
         false, false, "Traitex.DBF", {"NOPRESC", "NBR_UNI"},
         {"0104107230001|2.5", "0104107230001|1.0", "0104107230001|2.0"}},
        {"three lines, one prescription", "INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, CODE_INT, ENV_BUDGET, "
         "ETAT, NO_FACT) SELECT NO_PRESC, NO_RAP, '2', CODE_ACT, CODE_INT, ENV_BUDGET, ETAT, NO_FACT FROM Banque_f",
         false, false, "Presc.DBF", {"NOPRESC"}, {"0104107230001"}},
        {"objective 3", "UPDATE Inf_pres SET OBJR = '3'", false, false, "PLANTPR.DBF", {"OBJ_REB"}, {"BV"}},
        {"no objective", "UPDATE Inf_pres SET OBJR = NULL", false, false, "PLANTPR.DBF", {"OBJ_REB"}, {""}},
        {"a payee", "UPDATE Banque_f SET CHEQUE_C = 'B'", false, false, "Traitex.DBF", {"CHEQUE_C"}, {"B"}},
        {"quality 0", "UPDATE Inf_rap SET QUAL_PL = '0'", false, false, "Traitex.DBF", {"QUALITE"}, {"80"}},
        {"dispatch: no report", nullptr, true, false, "Rapport.DBF", {"NOPRESC"}, {}},
        {"dispatch: no plants delivered", nullptr, true, false, "Plantex.DBF", {"NOPRESC"}, {}},
        {"dispatch: no works done", nullptr, true, false, "Traitex.DBF", {"NOPRESC"}, {}},
        {"dispatch: its prescription", nullptr, true, false, "TRAITPR.DBF", {"NOPRESC", "CODE_PR"}, {"0104107230001|2011"}},
        {"criteria unticked: eco-region", "UPDATE Inf_rap SET EXECUTANT = 'Privé'", false, true, "Presc.DBF",
         {"RG_ECO"}, {"7"}},
        {"criteria unticked: executant", "UPDATE Inf_rap SET EXECUTANT = 'Privé'", false, true, "Rapport.DBF",
         {"REALISE"}, {"P"}},
    };
    // Each case builds its own world, so no change leaks into the next case.
    for (const Case& c : cases) {
        TransferWorld w;
        // Setting the eco-region sequence to 7 in every world gives the unticked eco-region case a
        // known value to read back in RG_ECO.
        w.onValidation("UPDATE Reg_Eco SET No_seq = 7");
        if (c.change) w.onMain(c.change);
        // A case that leaves the criteria ticked sets both skips to true, so eco-region and
        // executant are not transferred.
        w.criteria.skipEcoRegions = w.criteria.skipExecutants = !c.criteriaUnticked;
        QString error;
        // The case text is streamed first so that a failure names the case that failed.
        ASSERT_TRUE(transfer(w, c.dispatch ? w.dispatch() : w.invoice(), &error)) << c.what << ": " << error.toStdString();
        QStringList got;
        for (const auto& record : readBack(w.folder() + "/" + c.file)) {
            QStringList values;
            // A field missing from a record reads as empty text, so an absent field and an empty
            // one look the same here.
            for (const QString& f : c.fields) values << record.value(f);
            got << values.join("|");
        }
        QStringList expected = c.expected;
        got.sort();
        expected.sort(); // lines of equal sort keys may come in any order
        EXPECT_EQ(got, expected) << c.what;
    }
}

// A text longer than its field, or holding characters Windows-1252 lacks, is written as the file
// can hold it, and the closing message counts and names each one.
TEST(AdministrativeTransfer, TextsCutOrReplacedAreTold)
{
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    TransferWorld w;
    // FEUILLET gets 25 characters, and the expectations show it cut to 19. It is cut in both Presc
    // and Traitex, which makes the two cuts the message counts. Ł is not in Windows-1252, so
    // TYPE_ECO is written with "?" in its place.
    w.onMain("UPDATE Inf_prop SET FEUILLET = 'ABCDEFGHIJKLMNOPQRSTUVWXY'; UPDATE Inf_pres SET TYPE_ECOL = 'MS2Ł'");
    AdministrativeTransfer t(w.main(), w.validation(), w.folder());
    ASSERT_TRUE(t.run(w.invoice(), w.criteria)) << t.error().toStdString();
    const auto presc = readBack(w.folder() + "/Presc.DBF");
    const auto traitex = readBack(w.folder() + "/Traitex.DBF");
    ASSERT_EQ(presc.size(), 1);
    ASSERT_EQ(traitex.size(), 1);
    EXPECT_EQ(presc[0]["FEUILLET"], "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(traitex[0]["FEUILLET"], "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(presc[0]["TYPE_ECO"], "MS2?");
    // The message gives, for each altered value, the field, the text as given and the text
    // written.
    const QString message = t.doneMessage({});
    EXPECT_TRUE(message.startsWith("Transfert terminé, vos fichiers sont dans ")) << message;
    for (const QString& part :
         {QString("2 valeur(s) coupée(s) à la largeur de leur champ : "),
          QString("FEUILLET « ABCDEFGHIJKLMNOPQRSTUVWXY » écrit « ABCDEFGHIJKLMNOPQRS »"),
          QString("1 valeur(s) dont des caractères absents de Windows-1252 sont écrits « ? » : "),
          QString("TYPE_ECO « MS2Ł » écrit « MS2? »")})
        EXPECT_TRUE(message.contains(part)) << part << "\n" << message;

    // A transfer that alters nothing says nothing of it.
    TransferWorld clean;
    // A fresh world with no altered text, so the closing message must not mention any cut or
    // replaced value.
    AdministrativeTransfer plain(clean.main(), clean.validation(), clean.folder());
    ASSERT_TRUE(plain.run(clean.invoice(), clean.criteria));
    EXPECT_FALSE(plain.doneMessage({}).contains("valeur(s)"));
}

TEST(AdministrativeTransfer, ReportDateCode)
{
    // A date, or its ISO text, gives the last two digits of the year, then the month, then the
    // suffix: 2023-06-13 with "2" gives 23, 06, 2. A null date leaves only the suffix.
    EXPECT_EQ(AdministrativeTransfer::reportDateCode(QDate(2023, 6, 13), "2"), "23062");
    EXPECT_EQ(AdministrativeTransfer::reportDateCode(QString("2023-06-13"), "2"), "23062");
    EXPECT_EQ(AdministrativeTransfer::reportDateCode(QVariant(), "1"), "1");
}

TEST(AdministrativeTransfer, AFailureLeavesThePreviousSevenFiles)
{
    // spoil alters the world after a first good transfer. failingRename is the 1-based rename call
    // that will fail, and 0 means none, since the counter starts at 1. Every word in words must
    // appear in the error text.
    struct Case {
        const char* what;
        std::function<void(TransferWorld&)> spoil;
        int failingRename;
        QStringList words;
    };
    const Case cases[] = {
        {"missing sixth file", [](TransferWorld& w) { QFile::remove(w.folder() + "/Plantex.DBF"); }, 0,
         {"Plantex.DBF", "introuvable"}},
        {"missing field",
         [](TransferWorld& w) {
             // Rewrites Traitex.DBF with no records and with every field of its layout except TOT,
             // so the next transfer meets an existing file without that field.
             QVector<DbfField> fields = AdministrativeTransfer::layout("Traitex.DBF");
             fields.erase(std::remove_if(fields.begin(), fields.end(), [](const DbfField& f) { return f.name == "TOT"; }),
                          fields.end());
             DbfWriter::write(w.folder() + "/Traitex.DBF", fields, {});
         },
         0, {"TOT", "Traitex.DBF", "Aucun fichier n'a été modifié"}},
        {"value too wide", [](TransferWorld& w) { w.onMain("UPDATE Inf_pres SET PUNITE = '123456789012'"); }, 0,
         {"SUPERF_P", "Presc.DBF", "123456789012"}},
        {"a value that is not a number", [](TransferWorld& w) { w.onMain("UPDATE Inf_pres SET PUNITE = 'beaucoup'"); }, 0,
         {"SUPERF_P", "beaucoup", "ce n'est pas un nombre"}},
        {"a failing rename", [](TransferWorld&) {}, 9, {"ne peut pas être remplacé"}},
    };
    for (const Case& c : cases) {
        TransferWorld w;
        // A previous transfer's files, to be kept byte for byte.
        ASSERT_TRUE(transfer(w, w.invoice()));
        c.spoil(w);
        // The snapshot is taken after spoiling, so the comparison at the end checks only what the
        // failed run did.
        const auto before = TestSupport::folderFiles(w.folder());
        DbfFileSet::FileOps ops = DbfFileSet::realFileOps();
        int renames = 0;
        // The real rename is copied before ops.rename is replaced; otherwise the new lambda would
        // call itself.
        const auto rename = ops.rename;
        // Every call is counted. The chosen call returns false without renaming because &&
        // short-circuits, and every other call renames for real. In the rename case, rename number
        // 9 fails.
        ops.rename = [&](const QString& a, const QString& b) { return ++renames != c.failingRename && rename(a, b); };
        QString error;
        // Passing &ops lets the counting rename replace the real file operation for the whole run.
        EXPECT_FALSE(transfer(w, w.invoice(), &error, &ops)) << c.what;
        for (const QString& word : c.words) EXPECT_TRUE(error.contains(word)) << c.what << ": " << error.toStdString();
        // All or nothing: whatever failed, the folder must match the snapshot exactly.
        EXPECT_EQ(TestSupport::folderFiles(w.folder()), before) << c.what;
    }
}
