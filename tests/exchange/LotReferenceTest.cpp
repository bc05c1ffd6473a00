// Lots matched with the provincial lot reference: the preparation on both engines, the manual
// association and flags, and the refresh of the agencies' validation databases from dBASE files.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "EachEngine.h"
#include "TestSupport.h"
#include "exchange/LotReference.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/DbfWriter.h"
#include "shell/MainSchema.h"
#include "sheets/ValidationDatabase.h"

namespace {

// The main database: owner 0001 (producer P-1) with municipality M1 in agency 01, M2 in agency 02,
// each municipality naming its agency by the code followed by the agency's name.
void fillMain(const QSqlDatabase& db)
{
    QString error;
    // A failed schema shows its error text; ASSERT inside this void helper returns only from
    // fillMain, so the calling test goes on without the rows.
    ASSERT_TRUE(MainSchema::ensure(db, &error)) << error.toStdString();
    // Lots in M1 belong to agency 01 and those in M2 to agency 02, so preparing agency "01" leaves
    // L6 (in M2) with its flag still empty.
    execSql(db, "INSERT INTO Municipa (CODE_MUNIC, AGENCE) VALUES ('M1', '01 Vallée-Verte'), ('M2', '02 Mont-Haut')");
    // The doubled quote is the SQL escape, so producer 0002 is numbered P'2 and must still meet
    // the provincial row whose Statut is P'2.
    execSql(db, "INSERT INTO Inf_prod (NO_ACT, NO_PROD) VALUES ('0001', 'P-1'), ('0002', 'P''2')");
    // A null flag pointer is inserted as SQL NULL rather than as an empty string.
    struct Lot {
        const char *id, *act, *munic, *unite, *rang, *lot, *flag;
    };
    const Lot lots[] = {
        {"L1", "0001", "M1", "C1", "03 Nord", "12-A", nullptr}, // number, rang by its first two characters
        {"L2", "0001", "M1", "c1", "03", "7", "N"},              // cadastral number, cadastre in lower case
        {"L3", "0001", "M1", "C1", "05", "99", "O"},             // no longer in the list
        {"L'4", "0001", "M1", "C1", "03", "12-A", "X"},          // never present: left alone
        {"L5", "0001", "M1", "C1", "03", "12-A", "A"},           // matched again
        {"L6", "0001", "M2", "C1", "03", "12-A", nullptr},       // another agency
        {"L7", "0002", "M1", "C2", "01", "", nullptr},           // no number matches nothing
    };
    // Every value goes in as a bound parameter, so the apostrophe in L'4 needs no escaping; U_EVAL
    // starts as 'avant' so the test can tell which lots preparation overwrote.
    for (const Lot& l : lots)
        execSql(db,
                "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, MUNICIP, UNITE_C, RANG, LOT, SIGGA, U_EVAL) "
                "VALUES (:i, :a, '01', :m, :u, :r, :l, :f, 'avant')",
                {{"i", l.id}, {"a", l.act}, {"m", l.munic}, {"u", l.unite}, {"r", l.rang}, {"l", l.lot},
                 {"f", l.flag ? QVariant(l.flag) : QVariant()}});
}

// A temporary SQLite validation database holding the provincial lot rows and one producer row.
struct Validation {
    QTemporaryDir dir;
    QSqlDatabase db;
    Validation()
    {
        // The connection name is fixed, so only one Validation can exist at a time; the destructor
        // unregisters the name so the next engine's run can register it again.
        db = DbConnection::openSqlite(QStringLiteral("lot_reference_test"), dir.filePath("valid.db"), true);
        QString error;
        EXPECT_TRUE(ValidationDatabase::createTables(db, &error)) << error.toStdString();
        // Traced against the lots: the first row matches L1 (rang "03 Nord" by its first two
        // characters, lot trimmed) and L5; the second matches L2 by its cadastral number 7 despite
        // the lower-case "c1"; the C2 row has an empty number and so does not match L7.
        execSql(db,
                "INSERT INTO lot (Canton, Rang, Lot, Partlot, No_cadas_n, Matricule, Ville, Date_exp, Debut_enr, "
                "Fin_enr, Statut) VALUES "
                "('C1', '03', '12-A      ', '', '', 'MAT-12', 'V12', '2027-03-31', '2017-04-01', '2027-03-31', 'P-1'), "
                "('C1', '03', 'x', '', '7', 'MAT-7', 'V7', NULL, NULL, NULL, 'P-1'), "
                "('C2', '01', '', '', '', 'MAT-0', 'V0', NULL, NULL, NULL, 'P''2'), "
                "('C1', '04', '15 ', 'B', '', 'MAT-15', 'V15', '2028-01-31', NULL, NULL, 'P-1')");
        // Statut is 'p-1' in lower case, yet owner 0001 (producer P-1) is expected to receive
        // 2029-12-31, so the test expects this lookup to ignore letter case.
        execSql(db, "INSERT INTO Prod (Statut, Date_expir) VALUES ('p-1', '2029-12-31')");
    }
    ~Validation()
    {
        // The handle is dropped first because Qt's removeDatabase warns while a QSqlDatabase still
        // refers to the connection.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("lot_reference_test"));
    }
};

// A column name cannot be bound, so it is spliced in with arg while the ID stays bound; a NULL
// comes back as an empty string.
QString value(const QSqlDatabase& db, const char* column, const char* id)
{
    return queryValue(db, QStringLiteral("SELECT %1 FROM Inf_prop WHERE ID_PROP = :i").arg(column), {{"i", id}})
        .toString();
}

} // namespace

TEST(LotReference, PreparationMatchesAndFlagsTheAgencysLots)
{
    // The whole body runs once for each database engine that onEachEngine supplies.
    onEachEngine([](const QSqlDatabase& db) {
        fillMain(db);
        Validation validation;
        // Traced: L1, L2 and L5 match (3), while L3 and L7 do not (2); L'4, flagged X, and L6, in
        // agency 02, count in neither total.
        const LotReference::Preparation outcome = LotReference::prepare(db, validation.db, "01");
        EXPECT_EQ(outcome.matched, 3);
        EXPECT_EQ(outcome.unmatched, 2);
        EXPECT_EQ(LotReference::preparationMessage(outcome),
                  "Préparation terminée !!!\n3 lot(s) de l'agence associé(s) à la référence provinciale, 2 sans "
                  "correspondance.");

        // Matched lots receive flag O plus the provincial Matricule and Ville; unmatched lots
        // receive N and keep 'avant' and their municipality; L'4 and L6 keep their flags.
        const struct {
            const char *id, *flag, *matricule, *ville;
        } expected[] = {
            {"L1", "O", "MAT-12", "V12"}, {"L2", "O", "MAT-7", "V7"}, {"L3", "N", "avant", "M1"},
            {"L'4", "X", "avant", "M1"},  {"L5", "O", "MAT-12", "V12"}, {"L6", "", "avant", "M2"},
            {"L7", "N", "avant", "M1"},
        };
        for (const auto& e : expected) {
            SCOPED_TRACE(e.id);
            EXPECT_EQ(value(db, "SIGGA", e.id), e.flag);
            EXPECT_EQ(value(db, "U_EVAL", e.id), e.matricule);
            EXPECT_EQ(value(db, "MUNICIP", e.id), e.ville);
        }
        // Only the first ten characters are compared, so a date that an engine returns with a time
        // part still matches.
        EXPECT_EQ(value(db, "DATE_PSG", "L1").left(10), "2027-03-31");
        EXPECT_EQ(value(db, "DATE_DEB_S", "L1").left(10), "2017-04-01");
        // L2's provincial row has a NULL Date_exp, and the test expects the lot's date to stay
        // empty.
        EXPECT_TRUE(value(db, "DATE_PSG", "L2").isEmpty()); // no provincial date: none written
        // The owner takes the producer's expiry date.
        EXPECT_EQ(queryValue(db, "SELECT DATE_STAT FROM Inf_prod WHERE NO_ACT = '0001'").toString().left(10),
                  "2029-12-31");

        // The list to associate holds the unmatched lots.
        QSqlQuery list(db);
        // The statement is run as given; it is expected to return exactly L3 then L7, the two lots
        // flagged N by preparation.
        ASSERT_TRUE(list.exec(LotReference::unmatchedLotsStatement()));
        QStringList ids;
        while (list.next()) ids << list.value("ID_PROP").toString();
        EXPECT_EQ(ids, (QStringList{"L3", "L7"}));
    });
}

TEST(LotReference, AssociationTakesTheProvincialPlaceAndFlagsSetByHand)
{
    onEachEngine([](const QSqlDatabase& db) {
        fillMain(db);
        Validation validation;
        QSqlQuery provincial(validation.db);
        // Rang '04' selects the single provincial row with lot "15 ", part-lot B and no cadastral
        // number.
        ASSERT_TRUE(provincial.exec("SELECT * FROM lot WHERE Rang = '04'") && provincial.next());
        const auto lot = LotReference::ProvincialLot::fromRecord(provincial.record());

        // L1 takes rang 04 while keeping its " Nord" suffix, lot 15B, cadastre C1, matricule
        // MAT-15 and date 2028-01-31, and its flag becomes O.
        LotReference::associate(db, validation.db, "L1", lot);
        EXPECT_EQ(value(db, "SIGGA", "L1"), "O");
        EXPECT_EQ(value(db, "RANG", "L1"), "04 Nord");
        EXPECT_EQ(value(db, "LOT", "L1"), "15B"); // no cadastral number: number and part-lot
        EXPECT_EQ(value(db, "UNITE_C", "L1"), "C1");
        EXPECT_EQ(value(db, "U_EVAL", "L1"), "MAT-15");
        EXPECT_EQ(value(db, "DATE_PSG", "L1").left(10), "2028-01-31");
        EXPECT_EQ(queryValue(db, "SELECT DATE_STAT FROM Inf_prod WHERE NO_ACT = '0001'").toString().left(10),
                  "2029-12-31");

        // NoneInList writes A and NeverPresent writes X, whatever flag the lot held before.
        LotReference::mark(db, "L'4", LotReference::NoneInList);
        LotReference::mark(db, "L3", LotReference::NeverPresent);
        EXPECT_EQ(value(db, "SIGGA", "L'4"), "A");
        EXPECT_EQ(value(db, "SIGGA", "L3"), "X");
    });
}

TEST(LotReference, RulesOfAssociatedPlace)
{
    // These rules need no database, because associatedLot and associatedRang work on values alone.
    LotReference::ProvincialLot p;
    p.lot = " 15 ";
    p.partLot = "B";
    EXPECT_EQ(LotReference::associatedLot(p), "15B");
    // A non-empty cadastral number takes precedence over number and part-lot; it is trimmed at the
    // ends but keeps its inner space.
    p.noCadasN = " 3 512 ";
    EXPECT_EQ(LotReference::associatedLot(p), "3 512");
    // The new rang replaces the first two characters and keeps the rest, so "03 Nord" becomes "04
    // Nord"; an empty old rang gives just "04".
    EXPECT_EQ(LotReference::associatedRang("04", "03 Nord"), "04 Nord");
    EXPECT_EQ(LotReference::associatedRang("04", ""), "04");
}

TEST(LotReference, RefreshReplacesTablesWithDeliveredFilesOncePerFolder)
{
    TestSupport::SqliteDb sqlite;
    const QSqlDatabase db = sqlite.db();
    fillMain(db);
    QTemporaryDir root;
    // shared will exist; missing is never created, so that agency's path cannot be found.
    const QString shared = root.filePath("AR01"), missing = root.filePath("Sans");
    QDir().mkpath(shared + "/valid/dbf");
    // Agency 01 has AI and AR rows pointing to the same folder, and agency 02 points at the folder
    // that does not exist.
    execSql(db, "INSERT INTO Agence (CODE, PROGRAMME, CHEMIN_MRN) VALUES ('01', 'AI', :s), ('01', 'AR', :s), "
                "('02', 'AR', :m)",
            {{"s", shared}, {"m", missing}});
    // An older database: lot without the columns added since, a row the refresh must replace, and
    // Prod with no delivered file.
    {
        // The old database sits at valid/Sigga_valid.mdb in the agency folder, where the refresh
        // is expected to look for it.
        QSqlDatabase old = DbConnection::openSqlite("lot_reference_old", shared + "/valid/Sigga_valid.mdb", true);
        execSql(old, "CREATE TABLE lot (Canton TEXT, Rang TEXT, Lot TEXT, Statut TEXT)");
        execSql(old, "INSERT INTO lot (Canton) VALUES ('ANCIEN')");
        execSql(old, "CREATE TABLE Prod (Statut TEXT, Date_expir DATE)");
        execSql(old, "INSERT INTO Prod (Statut) VALUES ('GARDÉ')");
        old = QSqlDatabase();
        QSqlDatabase::removeDatabase("lot_reference_old");
    }
    QString error;
    // UNITE and PLAN_S are columns the old lot table lacks, and the test reads them back at the
    // end, so the refresh must make room for delivered columns.
    ASSERT_TRUE(DbfWriter::write(shared + "/valid/dbf/LOT.DBF",
                                 {{"CANTON", 'C', 10}, {"RANG", 'C', 4}, {"UNITE", 'C', 6}, {"PLAN_S", 'C', 4},
                                  {"AUTRE", 'C', 4}},
                                 {{"C9", "02", "U1", "OUI", "zz"}, {"C8", "01", "U2", "", ""}}, &error))
        << error.toStdString();

    int opened = 0;
    QStringList notices;
    // Counting the calls shows how many folders the refresh opens.
    const auto open = [&](const QString& folder) {
        ++opened;
        return ValidationDatabase::open("lot_reference_refresh", folder);
    };
    const auto outcome = LotReference::refreshAll(db, open, [&](const QString& n) { notices << n; });
    // agencies counts the one refreshed folder, and tables counts lot alone, because Prod has no
    // delivered file.
    EXPECT_EQ(opened, 1); // the AI and AR rows share their folder
    EXPECT_EQ(outcome.agencies, 1);
    EXPECT_EQ(outcome.tables, 1);
    // The missing folder produces a notice through the callback and is listed in outcome.missing,
    // but it does not stop the refresh.
    EXPECT_EQ(notices, QStringList{"Chemin Sigga introuvable"});
    EXPECT_EQ(outcome.missing, QStringList{missing});

    {
        // This is the connection registered by the opener above.
        QSqlDatabase valid = QSqlDatabase::database("lot_reference_refresh");
        QSqlQuery q(valid);
        // Ordered by Canton, the first row is C8 and the second is C9, which holds U1 and OUI; the
        // ANCIEN row is gone.
        ASSERT_TRUE(q.exec("SELECT Canton, Rang, Unite, Plan_s, Lot FROM lot ORDER BY Canton"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "C8");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(2).toString(), "U1");
        EXPECT_EQ(q.value(3).toString(), "OUI");
        EXPECT_TRUE(q.value(4).toString().isEmpty()); // not delivered: stays empty
        EXPECT_FALSE(q.next());
        EXPECT_EQ(queryValue(valid, "SELECT Statut FROM Prod").toString(), "GARDÉ"); // no file: unchanged
    }
    // Every QSqlDatabase handle in the block above has gone out of scope, so the name can be
    // removed without a warning.
    QSqlDatabase::removeDatabase("lot_reference_refresh");
}

// A file shorter than its header announces is refused with nothing replaced; one longer (a record
// past the announced ones) gives the announced records.
TEST(LotReference, RefreshRefusesOnlyADbaseFileShorterThanItsHeader)
{
    TestSupport::SqliteDb sqlite;
    const QSqlDatabase db = sqlite.db();
    fillMain(db);
    QTemporaryDir root;
    const QString folder = root.filePath("AR01");
    QDir().mkpath(folder + "/valid/dbf");
    execSql(db, "INSERT INTO Agence (CODE, PROGRAMME, CHEMIN_MRN) VALUES ('01', 'AR', :f)", {{"f", folder}});
    const QString lot = folder + "/valid/dbf/lot.dbf";
    // Each record is 26 bytes (one deletion-flag byte plus field widths 10+4+6+4+1), and the last
    // byte of the file is the dBASE end-of-file marker, so the third case copies the final record
    // in just before that marker; the second case overwrites the record count in the header.
    const struct {
        const char* name;
        std::function<void(QByteArray&)> spoil;
        bool accepted;
    } cases[] = {
        {"cut in half", [](QByteArray& b) { b.truncate(b.size() / 2); }, false},
        {"a header claiming a million records", [](QByteArray& b) { b[4] = char(0x40); b[5] = char(0x42); b[6] = char(0x0F); }, false},
        {"a record more than the header says", [](QByteArray& b) { b.insert(b.size() - 1, b.mid(b.size() - 1 - 26, 26)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        QVector<QVariantList> rows;
        // Forty-seven rows give the accepted case a count (47) that cannot be confused with the
        // single AVANT row.
        for (int i = 0; i < 47; ++i) rows.append({QStringLiteral("C%1").arg(i), "01", "U", "OUI", "zz"});
        ASSERT_TRUE(DbfWriter::write(lot, {{"CANTON", 'C', 10}, {"RANG", 'C', 4}, {"UNITE", 'C', 6}, {"PLAN_S", 'C', 4},
                                           {"AUTRE", 'C', 1}},
                                     rows, &error))
            << error.toStdString();
        QFile file(lot);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // The spoiled bytes replace the file that was just written, so each case starts from a
        // fresh, valid file.
        c.spoil(bytes);
        TestSupport::writeFile(lot, bytes);
        {
            // The validation database is reset to one AVANT row before each case; a refused file
            // must leave exactly that row.
            QSqlDatabase valid = DbConnection::openSqlite("lot_reference_cut", folder + "/valid/Sigga_valid.mdb", true);
            ASSERT_TRUE(ValidationDatabase::createTables(valid, &error));
            execSql(valid, "DELETE FROM lot");
            execSql(valid, "INSERT INTO lot (Canton) VALUES ('AVANT')");
        }
        const auto open = [&](const QString& f) { return ValidationDatabase::open("lot_reference_cut", f); };
        // A refused file arrives as a thrown DatasetError, not as a return value.
        try {
            LotReference::refreshAll(db, open, {});
            EXPECT_TRUE(c.accepted) << "the refresh accepted the file";
        } catch (const DatasetError& e) {
            EXPECT_FALSE(c.accepted) << e.text.toStdString();
            EXPECT_TRUE(e.text.contains("lot.dbf") && e.text.contains("incomplet ou abîmé")) << e.text.toStdString();
        }
        const QSqlDatabase valid = QSqlDatabase::database("lot_reference_cut");
        if (c.accepted) {
            // The extra record past the header's count is ignored, so 47 rows remain and C46 is
            // the last one read.
            EXPECT_EQ(queryValue(valid, "SELECT COUNT(*) FROM lot").toInt(), 47);
            EXPECT_EQ(queryValue(valid, "SELECT Canton FROM lot WHERE Canton = 'C46'").toString(), "C46");
        } else {
            EXPECT_EQ(queryValue(valid, "SELECT COUNT(*) FROM lot").toInt(), 1);
            EXPECT_EQ(queryValue(valid, "SELECT Canton FROM lot").toString(), "AVANT");
        }
    }
    QSqlDatabase::removeDatabase("lot_reference_cut");
}

// An agency whose file cannot be read stops the refresh; the message says which agencies were
// refreshed before it and which were not, and the refreshed one keeps its new rows.
TEST(LotReference, ARefreshStoppedByAnAgencyNamesTheAgenciesRefreshedAndNot)
{
    TestSupport::SqliteDb sqlite;
    const QSqlDatabase db = sqlite.db();
    fillMain(db);
    QTemporaryDir root;
    QStringList folders;
    for (const char* name : {"AR01", "AR02", "AR03"}) {
        folders << root.filePath(name);
        QDir().mkpath(folders.last() + "/valid/dbf");
        QString error;
        // Each folder's lot.dbf holds one row whose Canton is the folder's own name, so the test
        // can see which folders were refreshed.
        ASSERT_TRUE(DbfWriter::write(folders.last() + "/valid/dbf/lot.dbf", {{"CANTON", 'C', 10}}, {{QString(name)}}, &error))
            << error.toStdString();
        {
            // The tables are created beforehand so that every folder holds a validation database
            // to refresh.
            QSqlDatabase valid = DbConnection::openSqlite("lot_reference_new", folders.last() + "/valid/Sigga_valid.mdb", true);
            ASSERT_TRUE(ValidationDatabase::createTables(valid, &error)) << error.toStdString();
        }
        QSqlDatabase::removeDatabase("lot_reference_new");
    }
    // A dBASE header is 32 bytes followed by a 32-byte descriptor per field, so at 40 bytes AR02's
    // file ends inside the CANTON descriptor.
    ASSERT_TRUE(QFile::resize(folders[1] + "/valid/dbf/lot.dbf", 40));
    // Agency 04 comes after the broken 02 and its folder does not exist, so it is expected among
    // the agencies not refreshed.
    execSql(db, "INSERT INTO Agence (CODE, PROGRAMME, CHEMIN_MRN) VALUES ('01', 'AR', :a), ('02', 'AR', :b), "
                "('03', 'AR', :c), ('04', 'AR', :d)",
            {{"a", folders[0]}, {"b", folders[1]}, {"c", folders[2]}, {"d", root.filePath("Sans")}});
    QStringList connections;
    // The connection is named after the folder, for example lot_reference_AR01, so each refreshed
    // database can be queried afterwards.
    const auto open = [&](const QString& folder) {
        connections << "lot_reference_" + QFileInfo(folder).fileName();
        return ValidationDatabase::open(connections.last(), folder);
    };
    try {
        LotReference::refreshAll(db, open, {});
        ADD_FAILURE() << "the refresh went through a cut file";
    } catch (const DatasetError& e) {
        const QStringList lines = e.text.split('\n');
        ASSERT_GE(lines.size(), 3) << e.text.toStdString();
        EXPECT_TRUE(lines[0].contains("lot.dbf")) << e.text.toStdString();
        // The next-to-last line names only 01, and the last names 02 (the failing agency), 03 and
        // 04.
        EXPECT_EQ(lines[lines.size() - 2].toStdString(), "Agences mises à jour : 01 AR.");
        EXPECT_EQ(lines.last().toStdString(), "Agences non mises à jour : 02 AR, 03 AR, 04 AR.");
    }
    // AR01 was refreshed before the failure and keeps its new row.
    EXPECT_EQ(queryValue(QSqlDatabase::database("lot_reference_AR01"), "SELECT Canton FROM lot").toString(), "AR01");
    // Only AR01 and AR02 are opened; the refresh stops before AR03 and 04.
    EXPECT_EQ(connections.size(), 2);
    for (const QString& c : connections) QSqlDatabase::removeDatabase(c);
}
