// The administrative transfer at an agency's size, on SQLite (20 000 owners, 60 000 lots and
// prescriptions, 200 000 works lines, one invoice of 2 000 lines over 700 prescriptions and reports,
// a validation database of 60 000 lots): loading the invoice, its validation against the bare
// queries it needs, the seven files with staging and swap, and the dBASE writer against GDAL's
// own dBASE output of the same records.
#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include "billing/AdministrativeTransfer.h"
#include "billing/AdministrativeValidation.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/DbfTable.h"
#include "platform/DbfWriter.h"
#include "platform/Messages.h"
#include "sheets/ValidationDatabase.h"
#include "shell/MainSchema.h"

namespace {

constexpr int Owners = 20000, Lots = 60000, Lines = 200000, Invoiced = 2000, Prescriptions = 700;
const QString Invoice = QStringLiteral("2023070001");

QString noPresc(int i) { return QStringLiteral("0104107%1").arg(i, 6, 10, QChar('0')); }

struct Fixture {
    QTemporaryDir dir;
    QString folder = dir.filePath("SIGGA/Agence01");
    QSqlDatabase db;
    ProvincialValidationContext context;
    qlonglong factureId = 0;
    TransferCriteria criteria;

    Fixture()
    {
        db = DbConnection::openSqlite("bench", dir.filePath("DataKaldo.mdb"), true);
        MainSchema::ensure(db);
        inTransaction(db, [&] {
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
                q.addBindValue(QString::number(o).rightJustified(5, '0'));
                q.addBindValue(QStringLiteral("P%1").arg(o));
                q.addBindValue(QStringLiteral("Propriétaire %1").arg(o));
                q.exec();
            }
            QSqlQuery lot(db), presc(db);
            lot.prepare("INSERT INTO Inf_prop (ID_PROP, NO_ACT, MUNICIP, UNITE_C, UNITE_A, RANG, TENURE, REG_ECOL, FEUILLET) "
                        "VALUES (?, ?, '12345', '1234', '041', '03', '1', '2a', '21E')");
            presc.prepare("INSERT INTO Inf_pres (NO_PRESC, ID_PROP, DATE_PRESC, OBJR, PLOT1) VALUES (?, ?, '2023-05-01', '1', ?)");
            for (int l = 0; l < Lots; ++l) {
                const QString id = QStringLiteral("L%1").arg(l, 9, 10, QChar('0'));
                lot.addBindValue(id);
                lot.addBindValue(QString::number(l % Owners).rightJustified(5, '0'));
                lot.exec();
                presc.addBindValue(noPresc(l));
                presc.addBindValue(id);
                presc.addBindValue(QStringLiteral("1%1").arg(l, 6, 10, QChar('0')));
                presc.exec();
            }
            QSqlQuery f(db);
            f.prepare("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, CODE_INT, CLASSE_T, ENV_BUDGET, ETAT, "
                      "NO_FACT, TEX_BEN_T, TEX_BEN_E, TEX_TEG, TAUX_EXEC, TAUX_TECH, SUPERFICIE, TEX_RED_E, TEX_RED_T) "
                      "VALUES (?, '1', ?, '2011', '101', '1', 'AR-01', ?, ?, 'P', 'P', 'G', 100.5, 20.25, 1.5, 0, 0)");
            for (int i = 0; i < Lines; ++i) {
                const bool invoiced = i < Invoiced;
                f.addBindValue(noPresc(invoiced ? i % Prescriptions : i % Lots));
                f.addBindValue(QString::number(i % 9 + 1));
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
        factureId = queryValue(db, "SELECT ID FROM Facture").toLongLong();
        for (const QString& name : AdministrativeTransfer::fileNames())
            DbfWriter::write(folder + "/" + name, AdministrativeTransfer::layout(name), {});
        const QSqlDatabase v = DbConnection::openSqlite("bench_valid", ValidationDatabase::databasePath(folder), true);
        ValidationDatabase::createTables(v);
        inTransaction(v, [&] {
            QSqlQuery q(v);
            q.prepare("INSERT INTO Prod (Statut) VALUES (?)");
            for (int o = 0; o < Owners; ++o) {
                q.addBindValue(QStringLiteral("P%1").arg(o));
                q.exec();
            }
            q.prepare("INSERT INTO lot (No_cadas_n, Canton, Rang, Statut, Ville, debut_enr, Fin_enr, Date_exp) "
                      "VALUES (?, '1234', '03', ?, '12345', '2000-01-01', '2030-12-31', '2030-12-31')");
            for (int l = 0; l < Lots; ++l) {
                q.addBindValue(QStringLiteral("1%1").arg(l, 6, 10, QChar('0')));
                q.addBindValue(QStringLiteral("P%1").arg(l % Owners));
                q.exec();
            }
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
        DbConnection::closeConnection("bench_valid");
        context.main = db;
        context.validationConnection = "bench_sigga";
        context.columnKind = mainDatabaseColumnKind;
        criteria.programmeYear = "2023";
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_LoadInvoice(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(TransferLoading::invoice(f.db, f.factureId).lines.size());
}

void BM_Validation(benchmark::State& state)
{
    Fixture& f = fixture();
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
    const QSqlDatabase v = DbConnection::openSqlite("bench_bare", ValidationDatabase::databasePath(f.folder), false);
    auto readAll = [](QSqlQuery& q) {
        int n = 0;
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i) n += q.value(i).isValid();
        return n;
    };
    for (auto _ : state) {
        int n = 0;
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
        for (int p = 0; p < Prescriptions; ++p) {
            lot.addBindValue(QStringLiteral("1%1").arg(p, 6, 10, QChar('0')));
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
        AdministrativeTransfer t(f.db, QSqlDatabase::database(f.context.validationConnection, false), f.folder);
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
            for (const DbfField& field : AdministrativeTransfer::layout("Traitex.DBF"))
                t.set(c++, field.type == 'N' ? QVariant(1.5 + i) : QVariant(QStringLiteral("T%1").arg(i)));
        }
        QFile out(f.dir.filePath("writer.dbf"));
        out.open(QIODevice::WriteOnly);
        out.write(t.fileBytes(QDate::currentDate()));
    }
}

void BM_GdalTraitex(benchmark::State& state)
{
    Fixture& f = fixture();
    GDALAllRegister();
    const QVector<DbfField> fields = AdministrativeTransfer::layout("Traitex.DBF");
    for (auto _ : state) {
        GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
        const QByteArray path = f.dir.filePath("gdal.dbf").toUtf8();
        if (QFile::exists(QString::fromUtf8(path))) GDALDeleteDataset(driver, path.constData());
        GDALDatasetH ds = GDALCreate(driver, path.constData(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(ds, "gdal", nullptr, wkbNone, nullptr);
        for (const DbfField& field : fields) {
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
            OGR_F_Destroy(feature);
        }
        GDALClose(ds);
    }
}

} // namespace

BENCHMARK(BM_LoadInvoice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidationBareQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferSevenFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriterTraitex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdalTraitex)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
