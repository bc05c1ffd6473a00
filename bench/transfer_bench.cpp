// The transfers at an agency's size, on SQLite (20 000 owners, 60 000 lots and prescriptions,
// 200 000 works lines, one invoice of 2 000 lines over 700 prescriptions and reports, a dispatch of
// 500 prescriptions of four species rows each, a validation database of 60 000 lots and a
// 150-row field dictionary, a works layer of 100 000 polygons): loading the invoice, its
// validation against the bare queries it needs, the seven files with staging and swap, the dBASE
// writer against GDAL's own dBASE output of the same records, the forest files against the bare
// reads plus the writer's output, and the works-polygon export against a bare write of the same
// polygons.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <qgscoordinatereferencesystem.h>
#include <qgscoordinatetransformcontext.h>
#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsfields.h>
#include <qgsgeometry.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include "billing/AdministrativeTransfer.h"
#include "billing/AdministrativeValidation.h"
#include "billing/ForestTransfer.h"
#include "billing/GeomaticTransfer.h"
#include "map/GisApplication.h"
#include "map/KeyIndex.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/DbfTable.h"
#include "platform/DbfWriter.h"
#include "platform/Messages.h"
#include "sheets/ValidationDatabase.h"
#include "shell/MainSchema.h"

namespace {

// The first Invoiced of the Lines Banque_f rows carry the invoice and go to the first
// Prescriptions prescriptions. The remaining lines cycle over all Lots prescriptions.
constexpr int Owners = 20000, Lots = 60000, Lines = 200000, Invoiced = 2000, Prescriptions = 700;
constexpr int Dispatched = 500, SpeciesRows = 4, DictionaryRows = 150, WorksPolygons = 100000;
// The invoice number goes into Facture and onto the invoiced lines. The dispatch number is set as
// NO_ENVOI on the first Dispatched prescriptions.
const QString Invoice = QStringLiteral("2023070001");
const QString Dispatch = QStringLiteral("2023070002");
// worksKey(5) gives "W000000005", the same form the SQL printf('%09d') builds for ID_ARC below, so
// invoiced lines name polygons of the works layer.
QString worksKey(int i) { return QStringLiteral("W%1").arg(i, 9, 10, QChar('0')); }

// A fixed prefix followed by six zero-padded digits; noPresc(42) gives "0104107000042".
QString noPresc(int i) { return QStringLiteral("0104107%1").arg(i, 6, 10, QChar('0')); }

// Holds the state every benchmark shares: the main SQLite database and the validation database,
// both inside the temporary directory, the empty dBASE files, the field dictionary and the works
// shapefile. All of it is built on the first call to fixture().
struct Fixture {
    QTemporaryDir dir;
    // dir is declared before folder, so the temporary directory exists when folder's path is built
    // from it.
    QString folder = dir.filePath("SIGGA/Agence01");
    QSqlDatabase db;
    ProvincialValidationContext context;
    // Read after the fill from the single Facture row.
    qlonglong factureId = 0;
    TransferCriteria criteria;

    Fixture()
    {
        // The main database file lives in the temporary directory and is removed with it.
        db = DbConnection::openSqlite("bench", dir.filePath("DataKaldo.mdb"), true);
        MainSchema::ensure(db);
        inTransaction(db, [&] {
            // CHEMIN_MRN is set to folder, the directory where the dBASE files and the validation
            // database are placed.
            execSql(db, "INSERT INTO agence (CODE, PROGRAMME, CHEMIN_MRN, NO_AGENCE, REGION_ADM, CONS_FOR) "
                        "VALUES ('01', 'AR', :f, '123', '01', '07')", {{"f", folder}});
            execSql(db, "INSERT INTO Municipa (CODE_MUNIC, AGENCE) VALUES ('12345', '01 Agence')");
            execSql(db, "INSERT INTO U_cadast (CODE_CADAS, UNITE_A) VALUES ('1234', '041')");
            execSql(db, "INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, TRAITEMENT) VALUES ('101', '2011', 'Éclaircie')");
            execSql(db, "INSERT INTO Programme (PROGRAMME, ENV_BUDGET) VALUES ('AR', 'AR-01')");
            execSql(db, "INSERT INTO Facture (NUMERO, DATE) VALUES (:n, '2023-11-02')", {{"n", Invoice}});
            QSqlQuery q(db);
            q.prepare("INSERT INTO Inf_prod (NO_ACT, NO_PROD, NOM_PROD) VALUES (?, ?, ?)");
            for (int o = 0; o < Owners; ++o) {
                // NO_ACT is the owner number padded to five digits, for example "00042". NO_PROD
                // "P42" is the same value stored as Prod.Statut in the validation database.
                q.addBindValue(QString::number(o).rightJustified(5, '0'));
                q.addBindValue(QStringLiteral("P%1").arg(o));
                q.addBindValue(QStringLiteral("Propriétaire %1").arg(o));
                q.exec();
            }
            QSqlQuery lot(db), presc(db);
            // The constant codes ('12345', '1234', '041', '03', '2a') are the ones inserted into
            // the validation reference tables below.
            lot.prepare("INSERT INTO Inf_prop (ID_PROP, NO_ACT, MUNICIP, UNITE_C, UNITE_A, RANG, TENURE, REG_ECOL, FEUILLET) "
                        "VALUES (?, ?, '12345', '1234', '041', '03', '1', '2a', '21E')");
            presc.prepare("INSERT INTO Inf_pres (NO_PRESC, ID_PROP, DATE_PRESC, OBJR, PLOT1) VALUES (?, ?, '2023-05-01', '1', ?)");
            // Each index gets one lot and one prescription. Lot l belongs to owner l % Owners, so
            // every owner has three lots.
            for (int l = 0; l < Lots; ++l) {
                const QString id = QStringLiteral("L%1").arg(l, 9, 10, QChar('0'));
                lot.addBindValue(id);
                lot.addBindValue(QString::number(l % Owners).rightJustified(5, '0'));
                lot.exec();
                presc.addBindValue(noPresc(l));
                presc.addBindValue(id);
                // PLOT1 is "1" followed by six digits, the same form as lot.No_cadas_n in the
                // validation database; l = 42 gives "1000042".
                presc.addBindValue(QStringLiteral("1%1").arg(l, 6, 10, QChar('0')));
                presc.exec();
            }
            QSqlQuery f(db);
            f.prepare("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, CODE_INT, CLASSE_T, ENV_BUDGET, ETAT, "
                      "NO_FACT, TEX_BEN_T, TEX_BEN_E, TEX_TEG, TAUX_EXEC, TAUX_TECH, SUPERFICIE, TEX_RED_E, TEX_RED_T) "
                      "VALUES (?, '1', ?, '2011', '101', '1', 'AR-01', ?, ?, 'P', 'P', 'G', 100.5, 20.25, 1.5, 0, 0)");
            for (int i = 0; i < Lines; ++i) {
                const bool invoiced = i < Invoiced;
                // Invoiced lines go to prescription i % 700. Since 2000 = 2 × 700 + 600, the first
                // 600 prescriptions get three invoiced lines and the other 100 get two. NO_LIGNE
                // cycles from 1 to 9.
                f.addBindValue(noPresc(invoiced ? i % Prescriptions : i % Lots));
                f.addBindValue(QString::number(i % 9 + 1));
                // Invoiced lines get ETAT "PF" and the invoice number; all other lines get "PE"
                // and a null NO_FACT.
                f.addBindValue(invoiced ? "PF" : "PE");
                f.addBindValue(invoiced ? QVariant(Invoice) : QVariant());
                f.exec();
            }
            QSqlQuery r(db), t(db), d(db);
            r.prepare("INSERT INTO Inf_rap (NO_PRESC, NO_RAP, DATE_EXC, QUAL_PL, EFF_TRAIT, SUP_REB, CODE_PRE, AN_PREP, "
                      "TYPE_TERR, REG_KYO) VALUES (?, '1', '2023-10-01', '1', '80', '1.5', '3000', '2022', 'A', 'O')");
            t.prepare("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, CLASSE_T, ENV_BUDGET, SUPERF_P) VALUES (?, '1', '101', '1', 'AR-01', 1.5)");
            d.prepare("INSERT INTO Demande (NO_PRESC, NO_RAP, CODE_STOCK, ESSENCE, TYPE_PLANT, CODE_ACT, DENSITE, QUANTITE_E) "
                      "VALUES (?, ?, 'S1', 'EPN', 'RC', '2011', 2000, 1500)");
            // Each invoiced prescription gets a report, one Banque_t line and two Demande rows:
            // one with an empty NO_RAP and one with "1". These are the two row kinds
            // BM_ValidationBareQueries reads.
            for (int p = 0; p < Prescriptions; ++p) {
                for (QSqlQuery* one : {&r, &t}) {
                    one->addBindValue(noPresc(p));
                    one->exec();
                }
                for (const char* rap : {"", "1"}) {
                    d.addBindValue(noPresc(p));
                    d.addBindValue(rap);
                    d.exec();
                }
            }
        });
        // Facture holds only the one row inserted above, so the query needs no WHERE.
        factureId = queryValue(db, "SELECT ID FROM Facture").toLongLong();
        // One empty dBASE file is written per administrative file name, with that file's layout.
        for (const QString& name : AdministrativeTransfer::fileNames())
            DbfWriter::write(folder + "/" + name, AdministrativeTransfer::layout(name), {});
        // The validation database file is placed under folder, at the path
        // ValidationDatabase::databasePath gives.
        const QSqlDatabase v = DbConnection::openSqlite("bench_valid", ValidationDatabase::databasePath(folder), true);
        ValidationDatabase::createTables(v);
        inTransaction(v, [&] {
            QSqlQuery q(v);
            q.prepare("INSERT INTO Prod (Statut) VALUES (?)");
            for (int o = 0; o < Owners; ++o) {
                q.addBindValue(QStringLiteral("P%1").arg(o));
                q.exec();
            }
            // The registration and expiry dates span 2000 to 2030, so the 2023 dates of the
            // prescriptions and reports fall inside them.
            q.prepare("INSERT INTO lot (No_cadas_n, Canton, Rang, Statut, Ville, debut_enr, Fin_enr, Date_exp) "
                      "VALUES (?, '1234', '03', ?, '12345', '2000-01-01', '2030-12-31', '2030-12-31')");
            for (int l = 0; l < Lots; ++l) {
                q.addBindValue(QStringLiteral("1%1").arg(l, 6, 10, QChar('0')));
                q.addBindValue(QStringLiteral("P%1").arg(l % Owners));
                q.exec();
            }
            // Each reference row matches a code used in the main database: region, unit, council,
            // programme, ecological region, activity code 2011, species EPN and stock S1.
            for (const char* sql : {"INSERT INTO Region (Code) VALUES ('01')", "INSERT INTO Uniam (uniam) VALUES ('041')",
                                    "INSERT INTO Conseil (NO) VALUES ('07')", "INSERT INTO Prog (prg_code) VALUES ('AR')",
                                    "INSERT INTO Reg_Eco (Sous_regio, No_seq) VALUES ('2a', 1)",
                                    "INSERT INTO Terr_Act (Code_pr, NO_TERR) VALUES ('2011', 1)",
                                    "INSERT INTO Terrain (Numero) VALUES (1)",
                                    "INSERT INTO Taux (Code_pr, Prog, Annee, EXECUTION, TECHNIQUE) VALUES ('2011', 'AR', 2023, 100.5, 20.25)",
                                    "INSERT INTO Activite (Code_pr, Type_activ, Note) VALUES ('2011', 'ECL', 0)",
                                    "INSERT INTO Essence (abrev) VALUES ('EPN')",
                                    "INSERT INTO Stock (No_stock, ESSENCE, Type) VALUES ('S1', 'EPN', 'RC')"})
                execSql(v, sql);
        });
        // Closed before forestFixture reopens the same file under other connection names.
        DbConnection::closeConnection("bench_valid");
        forestFixture();
        context.main = db;
        // Only the connection name is set here; the connection is opened by a validation run,
        // which BM_TransferSevenFiles relies on.
        context.validationConnection = "bench_sigga";
        context.columnKind = mainDatabaseColumnKind;
        criteria.programmeYear = "2023";
    }

    // The dispatch with its texts and species rows, the invoiced lines' links, the forest files
    // and a dictionary of 150 rows over real columns (90 prescription, 10 species, 40 report and
    // 10 prescription-of-report rows).
    void forestFixture()
    {
        // Each of the first 500 prescriptions gets four species rows, one text row and the
        // dispatch number.
        inTransaction(db, [&] {
            QSqlQuery sp(db), memo(db), send(db);
            sp.prepare("INSERT INTO Presc_inv (NO_PRESC, ESSENCE, AGE, SURFT_HA, SURFT_RES, VOL_HA) VALUES (?, ?, 40, 10, 8.75, 55.5)");
            memo.prepare("INSERT INTO Pres_mem (NO_PRESC, DESCRIP, TYPE_MOD, JUST_PPMV) VALUES (?, 'Éclaircie commerciale', 'Coupe', 'Aucune')");
            send.prepare("UPDATE Inf_pres SET NO_ENVOI = ?, TYPE_ECOL = 'FE: Feuillus', HAUT = '12' WHERE NO_PRESC = ?");
            for (int p = 0; p < Dispatched; ++p) {
                for (int k = 0; k < SpeciesRows; ++k) {
                    sp.addBindValue(noPresc(p));
                    sp.addBindValue(QStringList{"EPN", "SAB", "BOP", "ERS"}[k]);
                    sp.exec();
                }
                memo.addBindValue(noPresc(p));
                memo.exec();
                send.addBindValue(Dispatch);
                send.addBindValue(noPresc(p));
                send.exec();
            }
            // Each invoiced line gets ID_ARC as "W" plus nine digits of (ID × 37) mod 100 000; ID
            // 3 gives "W000000111". Because 37 and 100 000 share no factor, consecutive IDs map to
            // distinct polygons, which the export's count check relies on.
            execSql(db, "UPDATE Banque_f SET ID_ARC = 'W' || printf('%09d', (ID * 37) % 100000), R_S = 0, TAUX = 100, "
                        "R_P = 0, R_D = 0 WHERE NO_FACT = :n", {{"n", Invoice}});
            execSql(db, "UPDATE TRAVAUX SET CONTRAT_I = 'O'");
            execSql(db, "INSERT INTO constant (NOM_RECL) VALUES ('Jean Tremblay (1234)')");
        });
        // Each forest file gets its layout plus one extra character field, F_TEXTE, of width 20.
        // The dictionary maps most columns to it.
        const QVector<DbfField> extra = {{"F_TEXTE", 'C', 20, 0}};
        for (const QString& name : ForestTransfer::fileNames())
            DbfWriter::write(folder + "/" + name, ForestTransfer::layout(name) + extra, {});
        const QSqlDatabase v = DbConnection::openSqlite("bench_dict", ValidationDatabase::databasePath(folder), false);
        // Takes up to n column names of a main-database table, starting at position skip; skip 1
        // leaves out the first column.
        auto columns = [&](const char* table, int skip, int n) {
            QStringList names;
            const QSqlRecord r = db.record(QString::fromLatin1(table));
            for (int i = skip; i < r.count() && names.size() < n; ++i) names << r.fieldName(i);
            return names;
        };
        inTransaction(v, [&] {
            QSqlQuery q(v);
            q.prepare("INSERT INTO Dict_champ_v (TABLE_RES, CHAMP_RES, CHAMP_SIG, EXP_CODE) VALUES (?, ?, ?, ?)");
            // Binds the four values in column order; EXP_CODE is "1" or "0".
            auto add = [&](const char* table, const QString& column, const QString& field, bool code = false) {
                for (const QVariant& value : QVariantList{table, column, field, code ? "1" : "0"}) q.addBindValue(value);
                q.exec();
            };
            int rows = 0;
            // Maps 90 Inf_pres columns to F_TEXTE. Rows 0, 10, …, 80 are marked as codes.
            for (const QString& c : columns("Inf_pres", 1, 90)) add("INF_PRES", c, "F_TEXTE", rows++ % 10 == 0);
            // Ten species rows, repeats included. AGE maps to F_TEXTE and every other column to a
            // field of its own name.
            for (const char* c : {"AGE", "SURFT_HA", "SURFT_RES", "VOL_HA", "SURFT_HA", "SURFT_RES", "VOL_HA", "AGE",
                                  "SURFT_HA", "VOL_HA"})
                add("PRESC_INV", c, QString::fromLatin1(c) == "AGE" ? "F_TEXTE" : c), ++rows;
            for (const QString& c : columns("Inf_rap", 3, 40)) add("INF_RAP", c, "F_TEXTE"), ++rows;
            for (const QString& c : columns("Inf_pres", 1, 10)) add("INF_PRES_R", c, "F_TEXTE"), ++rows;
            // The total must be 90 + 10 + 40 + 10 = 150. If a table has fewer columns than asked,
            // qFatal stops the run here.
            if (rows != DictionaryRows) qFatal("dictionary of %d rows", rows);
        });
        DbConnection::closeConnection("bench_dict");
        // This connection stays open; every ForestTransfer uses it.
        valid = DbConnection::openSqlite("bench_forest_valid", ValidationDatabase::databasePath(folder), false);

        // The works layer: a grid of 100 000 squares keyed ID_TRAVAUX.
        QgsVectorLayer memory("Polygon?crs=EPSG:32188&field=ID_TRAVAUX:string(15)", "m", "memory");
        QgsFeatureList features;
        features.reserve(WorksPolygons);
        for (int i = 0; i < WorksPolygons; ++i) {
            QgsFeature feature(memory.fields());
            // The grid has 317 columns of 18 m squares at a 20 m pitch, leaving 2 m gaps. i = 318
            // lands in column 1, row 1, at x = 290020 and y = 5030020.
            const double x = 290000 + (i % 317) * 20.0, y = 5030000 + (i / 317) * 20.0;
            feature.setGeometry(QgsGeometry::fromRect(QgsRectangle(x, y, x + 18, y + 18)));
            feature.setAttribute(0, worksKey(i));
            features << feature;
        }
        memory.dataProvider()->addFeatures(features);
        QgsVectorFileWriter::SaveVectorOptions options;
        options.driverName = "ESRI Shapefile";
        QString error;
        const QString path = dir.filePath("travaux.shp");
        // The memory layer is written as a shapefile and reopened through OGR, so the benchmarks
        // read from a file.
        QgsVectorFileWriter::writeAsVectorFormatV3(&memory, path, memory.transformContext(), options, &error);
        works = std::make_unique<QgsVectorLayer>(path, "travaux.shp", "ogr");
        // Output directory for BM_GeomaticExport.
        QDir(dir.path()).mkdir("export");
    }

    QSqlDatabase valid;
    std::unique_ptr<QgsVectorLayer> works;
};

// Lets main release the layer only when the fixture exists, without building it just to tear it
// down.
bool fixtureBuilt = false;

Fixture& fixture()
{
    static Fixture f;
    fixtureBuilt = true;
    return f;
}

void BM_LoadInvoice(benchmark::State& state)
{
    Fixture& f = fixture();
    // Times the loading alone; the line count goes to DoNotOptimize.
    for (auto _ : state) benchmark::DoNotOptimize(TransferLoading::invoice(f.db, f.factureId).lines.size());
}

void BM_Validation(benchmark::State& state)
{
    Fixture& f = fixture();
    // The selection is loaded once, outside the loop, so only the validation is timed.
    const TransferSelection s = TransferLoading::invoice(f.db, f.factureId);
    Messages::Recorder quiet;
    for (auto _ : state) {
        const auto result = AdministrativeValidation(f.context).run(s, f.criteria);
        if (!result.transferAllowed()) state.SkipWithError("the invoice does not validate");
    }
}

// The statements the validation cannot do without: each reference table once, then per
// prescription its lot, its prescribed lines and its two kinds of plant rows, and the owner.
void BM_ValidationBareQueries(benchmark::State& state)
{
    Fixture& f = fixture();
    // A separate connection on the validation file, closed after the loop.
    const QSqlDatabase v = DbConnection::openSqlite("bench_bare", ValidationDatabase::databasePath(f.folder), false);
    auto readAll = [](QSqlQuery& q) {
        int n = 0;
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i) n += q.value(i).isValid();
        return n;
    };
    for (auto _ : state) {
        int n = 0;
        // Eleven validation reference tables and five main tables are read whole in each
        // iteration.
        for (const char* table : {"Region", "Uniam", "Conseil", "Prog", "Reg_Eco", "Terr_Act", "Terrain", "Taux",
                                  "Activite", "Stock", "Essence"}) {
            QSqlQuery q(v);
            q.exec(QStringLiteral("SELECT * FROM %1").arg(table));
            n += readAll(q);
        }
        for (const char* table : {"agence", "Programme", "TRAVAUX", "Municipa", "U_cadast"}) {
            QSqlQuery q(f.db);
            q.exec(QStringLiteral("SELECT * FROM %1").arg(table));
            n += readAll(q);
        }
        QSqlQuery lot(v), prod(v), lines(f.db), requests(f.db), plants(f.db);
        lot.prepare("SELECT * FROM lot WHERE No_cadas_n = ?");
        prod.prepare("SELECT Statut FROM Prod WHERE Statut = ?");
        lines.prepare("SELECT * FROM Banque_t WHERE NO_PRESC = ?");
        requests.prepare("SELECT * FROM Demande WHERE NO_PRESC = ? AND COALESCE(NO_RAP, '') = ''");
        plants.prepare("SELECT * FROM Demande WHERE NO_PRESC = ? AND NO_RAP = '1'");
        // Each invoiced prescription gets five lookups: its lot by the PLOT1 form, its owner's
        // status, its Banque_t lines, and its two kinds of Demande rows.
        for (int p = 0; p < Prescriptions; ++p) {
            lot.addBindValue(QStringLiteral("1%1").arg(p, 6, 10, QChar('0')));
            // Lot p belongs to owner p % Owners, so this is the owner of that lot.
            prod.addBindValue(QStringLiteral("P%1").arg(p % Owners));
            for (QSqlQuery* q : {&lines, &requests, &plants}) q->addBindValue(noPresc(p));
            for (QSqlQuery* q : {&lot, &prod, &lines, &requests, &plants}) {
                q->exec();
                n += readAll(*q);
            }
        }
        benchmark::DoNotOptimize(n);
    }
    DbConnection::closeConnection("bench_bare");
}

void BM_TransferSevenFiles(benchmark::State& state)
{
    Fixture& f = fixture();
    const TransferSelection s = TransferLoading::invoice(f.db, f.factureId);
    Messages::Recorder quiet;
    AdministrativeValidation(f.context).run(s, f.criteria); // opens the validation connection
    for (auto _ : state) {
        // database(name, false) only looks up the connection without opening it, which is why the
        // validation run above comes first.
        AdministrativeTransfer t(f.db, QSqlDatabase::database(f.context.validationConnection, false), f.folder);
        // A failed transfer turns its error message into the benchmark error.
        if (!t.run(s, f.criteria)) state.SkipWithError(t.error().toStdString().c_str());
    }
}

// The same 2 000 Traitex records through the program's writer and through GDAL's dBASE driver.
void BM_WriterTraitex(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        DbfTable t;
        t.open(f.folder + "/Traitex.DBF");
        for (int i = 0; i < Invoiced; ++i) {
            t.append();
            int c = 0;
            // Numeric fields get 1.5 + i and all others "T" followed by i, the same values
            // BM_GdalTraitex writes.
            for (const DbfField& field : AdministrativeTransfer::layout("Traitex.DBF"))
                t.set(c++, field.type == 'N' ? QVariant(1.5 + i) : QVariant(QStringLiteral("T%1").arg(i)));
        }
        QFile out(f.dir.filePath("writer.dbf"));
        out.open(QIODevice::WriteOnly);
        // The bytes go to writer.dbf, so Traitex.DBF in folder is left as it was.
        out.write(t.fileBytes(QDate::currentDate()));
    }
}

void BM_GdalTraitex(benchmark::State& state)
{
    Fixture& f = fixture();
    GDALAllRegister();
    const QVector<DbfField> fields = AdministrativeTransfer::layout("Traitex.DBF");
    for (auto _ : state) {
        // The shapefile driver given a .dbf path and a layer with no geometry (wkbNone) writes a
        // bare dBASE table.
        GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
        const QByteArray path = f.dir.filePath("gdal.dbf").toUtf8();
        // The previous iteration's file is deleted through the driver first, so each iteration
        // writes from nothing.
        if (QFile::exists(QString::fromUtf8(path))) GDALDeleteDataset(driver, path.constData());
        GDALDatasetH ds = GDALCreate(driver, path.constData(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(ds, "gdal", nullptr, wkbNone, nullptr);
        for (const DbfField& field : fields) {
            // N fields become reals and all others strings, with the layout's width and decimals.
            OGRFieldDefnH defn = OGR_Fld_Create(field.name.toLatin1().constData(), field.type == 'N' ? OFTReal : OFTString);
            OGR_Fld_SetWidth(defn, field.width);
            OGR_Fld_SetPrecision(defn, field.decimals);
            OGR_L_CreateField(layer, defn, TRUE);
            OGR_Fld_Destroy(defn);
        }
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
        for (int i = 0; i < Invoiced; ++i) {
            OGRFeatureH feature = OGR_F_Create(defn);
            for (int c = 0; c < fields.size(); ++c) {
                if (fields[c].type == 'N') OGR_F_SetFieldDouble(feature, c, 1.5 + i);
                else OGR_F_SetFieldString(feature, c, QStringLiteral("T%1").arg(i).toLatin1().constData());
            }
            OGR_L_CreateFeature(layer, feature);
            // OGR_L_CreateFeature does not take ownership, so each feature is destroyed after it
            // is written.
            OGR_F_Destroy(feature);
        }
        // Closing is inside the timed loop, so flushing the file counts toward the time.
        GDALClose(ds);
    }
}

void forestRun(benchmark::State& state, const TransferSelection& s)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // A new transfer is built in every iteration. A failure, or any line in its memo, is
        // reported as an error, so only runs with an empty memo pass.
        ForestTransfer t(f.db, f.valid, f.folder, mainDatabaseColumnKind);
        if (!t.run(s)) state.SkipWithError(t.error().toStdString().c_str());
        if (!t.memo().isEmpty()) state.SkipWithError(t.memo().join(' ').toStdString().c_str());
    }
}

void BM_ForestInvoice(benchmark::State& state)
{
    // The invoice selection covers the 700 invoiced prescriptions.
    forestRun(state, TransferLoading::invoice(fixture().db, fixture().factureId));
}

void BM_ForestDispatch(benchmark::State& state)
{
    // The dispatch selection covers the first 500 prescriptions, bound for the Forestier
    // destination.
    forestRun(state, TransferLoading::dispatch(fixture().db, Dispatch, TransferSelection::Destination::Forestier));
}

// The floor of the forest transfer: the rows it must read (per report its prescription, report,
// first works line and texts; per prescription its lot, owner, texts and species rows) and the
// writer's output of as many records of the same fields.
void forestFloor(benchmark::State& state, bool dispatch)
{
    Fixture& f = fixture();
    auto readAll = [](QSqlQuery& q) {
        int n = 0;
        const int columns = q.record().count();
        while (q.next())
            for (int i = 0; i < columns; ++i) n += q.value(i).isValid();
        return n;
    };
    const QStringList statements =
        dispatch ? QStringList{"SELECT * FROM Inf_pres WHERE NO_PRESC = ?", "SELECT * FROM Inf_prop WHERE ID_PROP = ?",
                               "SELECT * FROM Inf_prod WHERE NO_ACT = ?", "SELECT * FROM Pres_mem WHERE NO_PRESC = ?",
                               "SELECT * FROM Presc_inv WHERE NO_PRESC = ?"}
                 : QStringList{"SELECT * FROM Inf_pres WHERE NO_PRESC = ?", "SELECT * FROM Inf_rap WHERE NO_PRESC = ? AND NO_RAP = '1'",
                               "SELECT * FROM Banque_f WHERE NO_PRESC = ? AND NO_RAP = '1' ORDER BY ID",
                               "SELECT * FROM Rap_mem WHERE NO_PRESC = ? AND NO_RAP = '1'"};
    // One pass of the statements per dispatched prescription or per invoiced report.
    const int records = dispatch ? Dispatched : Prescriptions;
    std::vector<std::unique_ptr<QSqlQuery>> queries;
    for (const QString& sql : statements) {
        queries.push_back(std::make_unique<QSqlQuery>(f.db));
        // Prepared once outside the loop and forward-only, so each iteration only binds, executes
        // and reads.
        queries.back()->setForwardOnly(true);
        queries.back()->prepare(sql);
    }
    for (auto _ : state) {
        int n = 0;
        for (int p = 0; p < records; ++p)
            for (int k = 0; k < statements.size(); ++k) {
                QSqlQuery& q = *queries[k];
                // The bound key depends on the statement. Inf_prop gets lot p's key, Inf_prod gets
                // owner p % Owners padded to five digits, and every other statement gets
                // noPresc(p).
                q.addBindValue(statements[k].contains("Inf_prop") ? QStringLiteral("L%1").arg(p, 9, 10, QChar('0'))
                               : statements[k].contains("Inf_prod") ? QString::number(p % Owners).rightJustified(5, '0')
                                                                    : noPresc(p));
                q.exec();
                n += readAll(q);
            }
        // A dispatch writes foretpre and volstpre; an invoice writes foretrap.
        for (const QString& name : dispatch ? QStringList{"foretpre.dbf", "volstpre.dbf"} : QStringList{"foretrap.dbf"}) {
            DbfTable t;
            t.open(f.folder + "/" + name);
            // volstpre holds four species rows per prescription, so 500 dispatched prescriptions
            // make 2 000 records.
            const int count = name == "volstpre.dbf" ? records * SpeciesRows : records;
            for (int i = 0; i < count; ++i) {
                t.append();
                for (int c = 0; c < t.fields().size(); ++c)
                    t.set(c, t.fields()[c].type == 'N' ? QVariant(1 + i % 50) : QVariant(QStringLiteral("T%1").arg(i)));
            }
            // Every floor file goes to the same floor.dbf, which each write overwrites.
            QFile out(f.dir.filePath("floor.dbf"));
            out.open(QIODevice::WriteOnly);
            out.write(t.fileBytes(QDate::currentDate()));
        }
        benchmark::DoNotOptimize(n);
    }
}

void BM_ForestInvoiceFloor(benchmark::State& state) { forestFloor(state, false); }
void BM_ForestDispatchFloor(benchmark::State& state) { forestFloor(state, true); }

void BM_GeomaticExport(benchmark::State& state)
{
    Fixture& f = fixture();
    const TransferSelection s = TransferLoading::invoice(f.db, f.factureId);
    for (auto _ : state) {
        const GeomaticTransfer::Outcome o = GeomaticTransfer(f.db, f.works.get()).exportPolygons(s, f.dir.filePath("export"), 32188);
        // Exactly Invoiced polygons are expected, one per invoiced line, since the ID_ARC values
        // are distinct.
        if (!o.written || o.polygons != Invoiced) state.SkipWithError(o.message.toStdString().c_str());
    }
}

// The export's one scan of the works layer: the key index of its 100 000 polygons.
void BM_WorksKeyIndex(benchmark::State& state)
{
    Fixture& f = fixture();
    // The index over all 100 000 polygons is rebuilt in every iteration.
    for (auto _ : state) benchmark::DoNotOptimize(KeyIndex::build(f.works.get(), "ID_TRAVAUX").size());
}

// The same 2 000 polygons, fetched beforehand, written by a bare file writer.
void BM_GeomaticBareWrite(benchmark::State& state)
{
    Fixture& f = fixture();
    const TransferSelection s = TransferLoading::invoice(f.db, f.factureId);
    // Index, ids and geometries are all prepared before the loop, so only the writing is timed.
    const KeyIndex index = KeyIndex::build(f.works.get(), "ID_TRAVAUX");
    QgsFeatureIds ids;
    QVector<qint64> order;
    // order keeps the lines' order, repeated ids included; ids keeps each id once, for the fetch.
    for (int i = 0; i < s.lines.size(); ++i)
        for (qint64 id : index.ids(s.lines.text(i, "Id_arc"))) {
            ids.insert(id);
            order << id;
        }
    QHash<qint64, QgsGeometry> geometries;
    QgsFeature feature;
    // Geometries are fetched once, without attributes, for exactly the ids the lines name.
    QgsFeatureIterator it = f.works->getFeatures(QgsFeatureRequest().setFilterFids(ids).setNoAttributes());
    while (it.nextFeature(feature)) geometries.insert(feature.id(), feature.geometry());
    QgsFields fields;
    // Four string fields of width 15.
    for (const char* name : {"NOPRESC", "DATE_R", "CODE_PR", "ID_KALDO"}) fields.append(QgsField(name, QVariant::String, "String", 15));
    for (auto _ : state) {
        QgsVectorFileWriter::SaveVectorOptions options;
        options.driverName = "ESRI Shapefile";
        // A new writer is created on bare.shp in every iteration. It is destroyed when the
        // iteration ends, and that is when the file is finished.
        std::unique_ptr<QgsVectorFileWriter> writer(QgsVectorFileWriter::create(
            f.dir.filePath("bare.shp"), fields, QgsWkbTypes::Polygon, QgsCoordinateReferenceSystem("EPSG:32188"),
            QgsCoordinateTransformContext(), options));
        for (int i = 0; i < order.size(); ++i) {
            QgsFeature out(fields);
            out.setGeometry(geometries.value(order[i]));
            QgsAttributes values;
            // Every polygon gets the same constant attributes.
            values << QVariant("P") << QVariant("23101") << QVariant("2011") << QVariant("W");
            out.setAttributes(values);
            writer->addFeature(out);
        }
    }
}

} // namespace

// No fixed iteration count, so the benchmark library chooses one.
BENCHMARK(BM_LoadInvoice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidationBareQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferSevenFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriterTraitex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdalTraitex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForestInvoice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForestInvoiceFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForestDispatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForestDispatchFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeomaticExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorksKeyIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeomaticBareWrite)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Created before any benchmark builds the fixture, so the map library is ready when the works
    // layer is opened.
    auto app = GisApplication::create(argc, argv, false); // the works layer is read through the map library
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (fixtureBuilt) fixture().works.reset(); // a map layer goes before the map library does
    return 0;
}
