// Yearly exports for the agencies and the ministry on both engines: the year's lines and plans
// selected, report keys, the ministry's validation report byte for byte, files read back by OGR.
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsvectorlayer.h>

#include "ExportReadBack.h"
#include "LinkedMap.h"
#include "MapFixtures.h"
#include "map/YearlyExports.h"
#include "shell/MainSchema.h"

namespace {

// Squares of 100 by 100 map units laid side by side eastward: column 0 spans x 300000 to 300100
// and column 1 starts where it ends, so the polygons never overlap.
QRectF square(int column) { return QRectF(300000 + 100 * column, 5000000, 100, 100); }

struct YearFixture {
    QSqlDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<QgsVectorLayer> works, stands;
    QList<QUrl> opened;

    // Builds the schema, then one owner with two lots, one prescription and report, and four
    // archived works (three with ETAT '23', W1 again with '22'); the works shapefile holds W1, W2
    // and W404x, so W3 and any later W404 have no polygon.
    explicit YearFixture(const QSqlDatabase& database) : db(database)
    {
        QString error;
        if (!MainSchema::ensure(db, &error)) ADD_FAILURE() << error.toStdString();
        const char* statements[] = {
            "INSERT INTO agence (CODE, PROGRAMME, CONS_FOR) VALUES ('01', 'A', '07'), ('02', 'A', '09')",
            "INSERT INTO Municipa (CODE_MUNIC, AGENCE) VALUES ('11111', '01')",
            "INSERT INTO Inf_prod (NO_ACT, NO_PROD) VALUES ('0041', 'P123')",
            "INSERT INTO Inf_prop (ID_PROP, NO_ACT, MUNICIP, UNITE_C, RANG, LOT, CERTIFIE, NO_PLAN_G) VALUES "
            "('LOT1', '0041', '11111', '0042', '07 N', '12', 'O', '0103207230012'), "
            "('LOT2', '0041', '11111', '0042', '08', '13', 'N', '0103207220012')",
            "INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, NOM_P, SUPERF, TOT_VOL) VALUES "
            "('S1', 'LOT1', '1', 'ERS', 4.25, 120), ('S2', 'LOT2', '2', 'SAB', 1, 0)",
            "INSERT INTO Inf_pres (NO_PRESC, ID_PROP, TYPE_ECOL, NOM_P, AGE) VALUES ('0103207230012', 'LOT1', 'MS22', 'ERS', '50')",
            "INSERT INTO Inf_rap (NO_PRESC, NO_RAP, DATE_EXC, VOL_INTB) VALUES ('0103207230012', '1', '2023-05-14', '12.5')",
            "INSERT INTO TRAVAUX (CODE_INT, CONTRAT_I, GROUPE) VALUES ('001', 'O', 'G1'), ('002', 'N', 'G2')",
            "INSERT INTO Programme (PROGRAMME, ENV_BUDGET) VALUES ('PRG1', 'E1')",
            "INSERT INTO Banque_h (NO_PRESC, NO_RAP, ID_ARC, CODE_INT, CODE_ACT, CODE_TRAV, ENV_BUDGET, TEX_TEG, "
            "SUPERFICIE, ETAT) VALUES "
            "('0103207230012', '1', 'W1', '001', '0310', 'PL', 'E1', 'T', 2.5, '23'), "
            "('0103207230012', '1', 'W2', '002', '0320', 'DG', 'E9', 'T', 1.5, '23'), "
            "('0103207230012', '1', 'W3', '002', '0330', 'EC', 'E1', 'T', 1, '23'), "
            "('0103207230012', '1', 'W1', '001', '0310', 'PL', 'E1', 'T', 2.5, '22')",
        };
        for (const char* sql : statements) exec(sql);
        const QString w = MapFixtures::shapefile(dir.path(), "travaux.shp", {"ID_TRAVAUX"},
                                                 {{square(0), {"W1"}}, {square(1), {"W2"}}, {square(2), {"W404x"}}});
        const QString s = MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP"}, {{square(0), {"S1"}}, {square(1), {"S2"}}});
        works = std::make_unique<QgsVectorLayer>(w, "travaux.shp", "ogr");
        stands = std::make_unique<QgsVectorLayer>(s, "peup.shp", "ogr");
        QDir(dir.path()).mkdir("out");
    }
    // Records a failing statement as a test failure and carries on, so one bad insert shows with
    // its SQL and the driver's error without stopping the other checks.
    void exec(const QString& sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql)) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QString out() const { return QDir(dir.path()).filePath("out"); }
    // A fresh exporter over the same database, folder and layers at each call; openUrl only
    // records the URL, so a refused export's report is observed instead of opened.
    YearlyExports exports()
    {
        YearlyExports::Context c;
        c.db = db;
        c.folder = out();
        c.works = works.get();
        c.stands = stands.get();
        c.epsg = 32188;
        c.openUrl = [this](const QUrl& url) { opened << url; };
        return YearlyExports(c);
    }
    // Reads the validation report as raw bytes; a missing file gives the text (absent), so a
    // comparison fails visibly instead of matching an empty report.
    QByteArray report() const
    {
        QFile f(QDir(out()).filePath(YearlyExports::ReportName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(absent)");
    }
};

} // namespace

TEST(YearPrompt, FourDigitsAndLastYear)
{
    const struct {
        const char* text;
        bool ok;
    } cases[] = {{"2023", true}, {" 2023 ", true}, {"23", false}, {"20x3", false}, {"", false}, {"20234", false}};
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(YearPrompt::check(c.text, &error), c.ok) << c.text;
        // The error text is filled exactly when the year is refused.
        EXPECT_EQ(error.isEmpty(), c.ok) << c.text;
    }
    // The default is the year before the given date's: 3 January 2025 gives 2024.
    EXPECT_EQ(YearPrompt::defaultYear(QDate(2025, 1, 3)), "2024");
    // The key joins the two-digit year, the month and the report number: 2023-05-14 with report 1
    // gives 23 + 05 + 1 = 23051, whether the date comes as text or as a QDate.
    EXPECT_EQ(YearlyExports::reportKey(QVariant("2023-05-14"), "1"), "23051");
    EXPECT_EQ(YearlyExports::reportKey(QVariant(QDate(2023, 5, 14)), "1"), "23051");
}

TEST(YearlyExports, AgencyLayersTakeTheYearsLinesAndPlans)
{
    onEachEngine([](const QSqlDatabase& db) {
        YearFixture f(db);
        YearlyExports exports = f.exports();

        const YearlyExports::Outcome works = exports.worksFirstAgency("2023");
        ASSERT_TRUE(works.written) << works.message;
        EXPECT_EQ(works.exported, 2);  // W1 and W2 of 2023; W1 of 2022 is not taken
        EXPECT_EQ(works.skipped, 1);   // W3 has no polygon
        EXPECT_TRUE(works.message.contains("Export_Total_2023.shp")) << works.message;
        const auto bsl = ExportReadBack::ogr(works.path);
        ASSERT_EQ(bsl.rows.size(), 2);
        // DATE_R is the key of W1's report, built from DATE_EXC 2023-05-14 and NO_RAP 1.
        EXPECT_EQ(bsl.rows.at(0).value("DATE_R"), "23051");
        EXPECT_EQ(bsl.rows.at(0).value("ID_KALDO"), "W1");
        EXPECT_EQ(bsl.rows.at(0).value("CODE_PR"), "0310");

        const YearlyExports::Outcome gas = exports.worksSecondAgency("2023");
        ASSERT_TRUE(gas.written) << gas.message;
        EXPECT_EQ(QFileInfo(gas.path).fileName(), "Export_07_2023_PL.shp");
        const auto gasRows = ExportReadBack::ogr(gas.path).rows;
        ASSERT_EQ(gasRows.size(), 2);
        EXPECT_EQ(gasRows.at(0).value("NO_PROD"), "P123");
        // LOT1's RANG '07 N' comes back as the number 7 and its CERTIFIE 'O' as 1.
        EXPECT_EQ(gasRows.at(0).value("NO_RANG"), 7.0);
        EXPECT_EQ(gasRows.at(0).value("CERTIFICA"), 1.0);

        const YearlyExports::Outcome plan = exports.planFirstAgency("2023");
        ASSERT_TRUE(plan.written) << plan.message;
        auto stands = ExportReadBack::ogr(plan.path).rows;
        ASSERT_EQ(stands.size(), 1); // S2's plan is of 2022
        EXPECT_EQ(stands.at(0).value("ID_KALDO"), "S1");
        EXPECT_EQ(stands.at(0).value("NOPRESC"), "0103207230012");
        // Here the same '07 N' comes back as the text '07', and SUPERFICIE is S1's SUPERF.
        EXPECT_EQ(stands.at(0).value("RANG"), "07");
        EXPECT_EQ(stands.at(0).value("SUPERFICIE"), 4.25);

        // The second plan command writes the same file in its own field set.
        const YearlyExports::Outcome planGas = exports.planSecondAgency("2023");
        ASSERT_TRUE(planGas.written) << planGas.message;
        EXPECT_EQ(planGas.path, plan.path);
        stands = ExportReadBack::ogr(planGas.path).rows;
        ASSERT_EQ(stands.size(), 1);
        EXPECT_EQ(stands.at(0).value("NO_PRESCR"), "0103207230012");
        EXPECT_EQ(stands.at(0).value("NOM_PEUP"), "ERS");
        EXPECT_FALSE(stands.at(0).contains("STRATE"));
    });
}

TEST(YearlyExports, MinistryLayerAndItsValidation)
{
    onEachEngine([](const QSqlDatabase& db) {
        YearFixture f(db);
        YearlyExports exports = f.exports();
        // The report is compared byte for byte: é is the single byte \xe9 rather than UTF-8, and
        // each line ends in CR LF.
        const QByteArray headerBytes = "No de prescription;No. de rapport;Code d'activit\xe9;Code de travail\r\n";

        // Allowed: a non-contract work without polygon (W3) does not refuse.
        YearlyExports::Outcome o = exports.ministry("2023", "01_0001_07_Agence du Bas");
        ASSERT_TRUE(o.written) << o.message;
        EXPECT_EQ(QFileInfo(o.path).fileName(), "Export_MFFP_AGENCE_2023_01.shp");
        // Only the header when nothing is refused, and no URL is opened.
        EXPECT_EQ(f.report(), headerBytes);
        EXPECT_TRUE(f.opened.isEmpty());
        const auto rows = ExportReadBack::ogr(o.path).rows;
        ASSERT_EQ(rows.size(), 2);
        // NO_RAP joins the prescription number and the report key: 0103207230012 + 23051.
        EXPECT_EQ(rows.at(0).value("NO_RAP"), "010320723001223051");
        EXPECT_EQ(rows.at(0).value("NO_AG"), "010");
        EXPECT_EQ(rows.at(0).value("PROGR"), "PRG1");
        EXPECT_EQ(rows.at(0).value("NO_CONSEIL"), "07");
        // VOL_PREL is a number although Inf_rap stores VOL_INTB as the text '12.5'; DATE is
        // 2023-05-14 written with slashes.
        EXPECT_EQ(rows.at(0).value("VOL_PREL"), 12.5);
        EXPECT_EQ(rows.at(0).value("DATE"), "2023/05/14");
        EXPECT_EQ(rows.at(1).value("PROGR"), QVariant()); // E9 has no programme row
        // The second row is W2, whose work code 002 has GROUPE G2 in TRAVAUX.
        EXPECT_EQ(rows.at(1).value("GROUPE_TR"), "G2");

        // Refused: a contract work without polygon; the report lists it, the message names it and
        // the report, and the export of the earlier run goes.
        const QString previous = o.path;
        ASSERT_TRUE(QFile::exists(previous));
        // W404 uses work code 001, whose CONTRAT_I is 'O', and the works shapefile holds only
        // W404x, so this contract work has no polygon.
        f.exec("INSERT INTO Banque_h (NO_PRESC, NO_RAP, ID_ARC, CODE_INT, CODE_ACT, CODE_TRAV, ETAT) VALUES "
               "('0103207230012', '1', 'W404', '001', '0311', 'PL2', '23')");
        o = exports.ministry("2023", "01_0001_07_Agence du Bas");
        EXPECT_TRUE(o.refused);
        EXPECT_FALSE(o.written);
        EXPECT_EQ(f.report(), headerBytes + "0103207230012;23051;0311;PL2\r\n");
        // chopped(4) drops .shp, so every file of the earlier shapefile set must be gone.
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            EXPECT_FALSE(QFile::exists(previous.chopped(4) + ext)) << ext;
        EXPECT_EQ(o.message, QStringLiteral("Exportation pour le ministère refusée (agence 01, année 2023) :\n"
                                            "0103207230012;23051;0311;PL2\nLe rapport de validation est le fichier %1.\n"
                                            "L'exportation précédente Export_MFFP_AGENCE_2023_01.shp a été retirée.")
                                 .arg(QDir::toNativeSeparators(QDir(f.out()).filePath(YearlyExports::ReportName))));
        // The refusal opens the validation report through openUrl exactly once.
        ASSERT_EQ(f.opened.size(), 1);
        EXPECT_EQ(f.opened.first().toLocalFile(), QDir(f.out()).filePath(YearlyExports::ReportName));

        // A year without archived works for the agency.
        o = exports.ministry("2019", "01_0001_07_Agence du Bas");
        EXPECT_TRUE(o.refused);
        // The string is split after \xe9 because a hex escape takes every hex digit that follows
        // it, and e is one; joined, the escape would swallow it.
        EXPECT_EQ(f.report(), headerBytes + "Vous devez fermer votre ann\xe9" "e\r\n");
        EXPECT_TRUE(o.message.contains(QStringLiteral("refusée (agence 01, année 2019) :\nVous devez fermer votre année\n")))
            << o.message;

        // A caption without a code names nothing.
        o = exports.ministry("2023", "  _x");
        EXPECT_FALSE(o.written);
        EXPECT_TRUE(o.message.contains("code de l'agence")) << o.message;
    });
}
