// The demonstration data root carries the main job: its prescriptions and execution reports run
// through the provincial validators against the agencies' validation databases it wrote.
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "sheets/ExecutionReportValidation.h"
#include "sheets/PrescriptionValidation.h"
#include "sheets/ValidationDatabase.h"
#include "shell/DemoData.h"
#include "shell/DemoProvincial.h"
#include "shell/DemoReference.h"

namespace {

// The datasets the sheets hand to the validators, opened on one record as the catalogue does.
class Opened {
public:
    // Holds every Dataset it opens for its own lifetime, so the references that open() returns
    // stay valid while the validators read them. Each one sits behind a unique_ptr, so growing the
    // vector never moves a Dataset.
    explicit Opened(const QSqlDatabase& db) : db_(db) {}
    Dataset& open(const QString& sql, const QVariantMap& params)
    {
        all_.push_back(std::make_unique<Dataset>(db_));
        Dataset& ds = *all_.back();
        ds.setSql(sql);
        for (auto it = params.begin(); it != params.end(); ++it) ds.setParam(it.key(), it.value());
        ds.open();
        return ds;
    }
private:
    QSqlDatabase db_;
    std::vector<std::unique_ptr<Dataset>> all_;
};

// Returns the first column of every row as text, with values bound by position. If exec fails, the
// loop reads no rows and the list is empty.
QStringList column(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QStringList out;
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    q.exec();
    while (q.next()) out << q.value(0).toString();
    return out;
}

} // namespace

TEST(DemoValidation, EveryRecordPassesButTheMistakesMadeOnPurpose)
{
    QTemporaryDir dir;
    DemoData::Options options;
    options.dataRoot = dir.filePath("Demo");
    QString error;
    ASSERT_TRUE(DemoData::createDataRoot(options, &error)) << error.toStdString();
    QVector<DemoProvincial::Mistake> mistakes;
    // create() reports the mistakes it planted; exactly three are expected, and the refusals
    // counted below must match them.
    ASSERT_TRUE(DemoProvincial::create(options.dataRoot, &error, &mistakes)) << error.toStdString();
    ASSERT_EQ(mistakes.size(), 3);

    // Each agency's validation database holds every table the validators read, none empty.
    for (const auto& agency : DemoReference::agencies()) {
        const QString folder = DemoReference::provincialFolder(options.dataRoot, agency.code);
        ASSERT_TRUE(ValidationDatabase::isProvincialFolder(folder)) << agency.code;
        // A fresh connection name per agency keeps one check's connection apart from the next.
        const QString name = "check_" + QUuid::createUuid().toString(QUuid::Id128);
        {
            const QSqlDatabase valid = ValidationDatabase::open(name, folder);
            for (const QString& table : ValidationDatabase::tableNames()) {
                QSqlQuery q(valid);
                // ASSERT stops at the first table that cannot be counted, so a missing table is
                // not also reported as empty.
                ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM " + table) && q.next()) << table.toStdString();
                EXPECT_GT(q.value(0).toInt(), 0) << agency.code << " " << table.toStdString();
            }
        }
        DbConnection::closeConnection(name);
    }
    // The reference files read by another reader than the program's.
    QProcess ogr;
    // An independent reader checks the demo Taux.dbf: its EXECUTION field must read as Real with
    // width 10 and 2 decimals, and the file must hold features. This needs ogrinfo on the PATH; if
    // it cannot start, waitForFinished returns false and the assertion fails.
    ogr.start("ogrinfo", {"-ro", "-al", "-so",
                          DemoReference::provincialFolder(options.dataRoot, "01") + "/valid/dbf/Taux.dbf"});
    ASSERT_TRUE(ogr.waitForFinished(60000));
    const QString summary = QString::fromUtf8(ogr.readAllStandardOutput());
    EXPECT_TRUE(summary.contains("EXECUTION: Real (10.2)")) << summary.toStdString();
    EXPECT_FALSE(summary.contains("Feature Count: 0")) << summary.toStdString();

    const QString mainName = "demo_main_" + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase main = DbConnection::openSqlite(mainName, options.dataRoot + "/MDB/DataKaldo.mdb", false);
    ProvincialValidationContext context;
    context.main = main;
    context.validationConnection = "demo_sigga_" + QUuid::createUuid().toString(QUuid::Id128);
    context.columnKind = mainDatabaseColumnKind;
    // Returns the planted message for this prescription and this kind of record, followed by the
    // '\r' the validators end each error with, or an empty string when nothing was planted there.
    auto expected = [&mistakes](const QString& noPresc, bool report) {
        for (const auto& m : mistakes)
            if (m.noPresc == noPresc && m.report == report) return m.message + '\r';
        return QString();
    };

    // Any message the validators try to show is recorded, and the list must stay empty at the end.
    Messages::Recorder recorder;
    int prescriptions = 0, reports = 0, refused = 0;
    for (const QString& no : column(main, "SELECT NO_PRESC FROM Inf_pres ORDER BY NO_PRESC")) {
        // A new Opened per prescription frees the previous prescription's datasets at the end of
        // each pass.
        Opened o(main);
        const QVariantMap p{{"Pno_presc", no}};
        Dataset& presc = o.open("SELECT * FROM Inf_pres WHERE No_presc = :Pno_presc", p);
        // The lot and the owner are looked up from values of the dataset opened just before, so
        // these three opens must keep this order.
        Dataset& lot = o.open("SELECT * FROM Inf_prop WHERE ID_PROP = :id", {{"id", presc.value("ID_PROP")}});
        Dataset& owner = o.open("SELECT * FROM Inf_prod WHERE NO_ACT = :a", {{"a", lot.value("NO_ACT")}});
        PrescriptionValidation validation(context);
        const ValidationOutcome outcome = validation.run(
            {presc, lot, owner, o.open("SELECT * FROM Demande WHERE No_presc = :Pno_presc", p),
             o.open("SELECT * FROM Banque_t WHERE No_presc = :Pno_presc", p),
             o.open("SELECT * FROM Presc_inv WHERE No_presc = :Pno_presc", p),
             o.open("SELECT * FROM Pres_mem WHERE No_presc = :Pno_presc", p)});
        const QString wanted = expected(no, false);
        EXPECT_EQ(validation.result().errors, wanted) << no.toStdString();
        EXPECT_EQ(validation.result().warnings, "") << no.toStdString();
        EXPECT_EQ(outcome, wanted.isEmpty() ? ValidationOutcome::Valid : ValidationOutcome::Invalid) << no.toStdString();
        // The comparison adds 1 for each refused prescription and 0 otherwise.
        refused += outcome == ValidationOutcome::Invalid;
        ++prescriptions;

        // Each report of the prescription is validated with the same lot and owner datasets.
        for (const QString& noRap : column(main, "SELECT NO_RAP FROM Inf_rap WHERE NO_PRESC = ?", {no})) {
            const QVariantMap pr{{"Pno_presc", no}, {"Pno_rap", noRap}};
            Dataset& rap = o.open("SELECT * FROM Inf_rap WHERE No_presc = :Pno_presc AND No_rap = :Pno_rap", pr);
            ExecutionReportValidation reportValidation(context);
            const ValidationOutcome reportOutcome = reportValidation.run(
                {rap, lot, owner, o.open("SELECT * FROM Demande WHERE No_presc = :Pno_presc AND No_rap = :Pno_rap", pr),
                 o.open("SELECT * FROM Banque_f WHERE No_presc = :Pno_presc AND No_rap = :Pno_rap", pr),
                 o.open("SELECT * FROM Rap_mem WHERE No_presc = :Pno_presc AND No_rap = :Pno_rap", pr)});
            const QString wantedReport = expected(no, true);
            EXPECT_EQ(reportValidation.result().errors, wantedReport) << no.toStdString() << " rapport " << noRap.toStdString();
            EXPECT_EQ(reportValidation.result().warnings, "") << no.toStdString() << " rapport " << noRap.toStdString();
            refused += reportOutcome == ValidationOutcome::Invalid;
            ++reports;
        }
    }
    EXPECT_EQ(refused, 3);
    // Lower bounds keep an empty or truncated demo root from passing with no refusals.
    EXPECT_GT(prescriptions, 20);
    EXPECT_GT(reports, 10);
    EXPECT_TRUE(recorder.shown.isEmpty()) << recorder.shown.join(" | ").toStdString();
    // Every handle is dropped before its connection is closed, first the validation connection,
    // then the main one.
    context.main = QSqlDatabase();
    DbConnection::closeConnection(context.validationConnection);
    main = QSqlDatabase();
    DbConnection::closeConnection(mainName);
}
