/*
 * Builds the shared setup for the report tests. A Roots object installs the default templates into
 * a temporary data root and hands out ReportSettings for a given database. createWorkTables, then
 * addPrescription and addReport, fill that database with rows for JobA and JobB. pdfText and
 * pdfInfo read back what a run wrote. RecordedScreens takes the place of the design, print and
 * preview windows and records each call in order. Tables must exist before rows are added, since
 * every insert goes through exec, which fails the current test on any SQL error.
 */
#pragma once
// A data root with the shipped templates, a picture root, and the print work tables of one
// database holding the rows of two print jobs.
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "reports/ReportRun.h"
#include "reports/ReportTemplates.h"

namespace ReportFixture {

// Every work row is tagged with one of these two keys through RGUID, so a run for one job can be
// checked to print none of the other's rows.
inline const QString JobA = QStringLiteral("6f1d1d2a-1111-4a4a-8a8a-aaaaaaaaaaaa");
inline const QString JobB = QStringLiteral("6f1d1d2a-2222-4b4b-8b8b-bbbbbbbbbbbb");

// ASSERT_TRUE inside a void helper only returns from this helper, so a failed statement marks the
// test failed while the caller keeps running.
inline void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    if (values.isEmpty()) { // PostgreSQL prepares no table definition
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " : " << sql.toStdString();
        return;
    }
    // With values, the statement is prepared and each value bound by position in list order, so
    // the list must match the ? markers one for one.
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << " : " << sql.toStdString();
    for (const QVariant& v : values) q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << " : " << sql.toStdString();
}

// The columns the tests read; the real tables have many more.
inline void createWorkTables(const QSqlDatabase& db)
{
    // The prescription and report tables print in the order their rows were written (ID).
    const QString id = db.driverName() == "QPSQL" ? "ID SERIAL PRIMARY KEY, " : "ID INTEGER PRIMARY KEY AUTOINCREMENT, ";
    // Paf_pres1 and Paf_exec are the first rows of a prescription and of a report; each gets a
    // driver-specific auto-increment ID, so IDs rise in insertion order.
    exec(db, "CREATE TABLE Paf_pres1 (" + id + "RGUID VARCHAR(40), NO_PRESC VARCHAR(13), NO_ACT VARCHAR(4), "
             "NO_PROP VARCHAR(10), NOM_PROD VARCHAR(60), NOM_AGENCE VARCHAR(60), Montant_t DOUBLE PRECISION, "
             "MEMO_PRES TEXT)");
    // The second prescription row shares only RGUID and NO_PRESC with the first.
    exec(db, "CREATE TABLE Paf_pres2 (" + id + "RGUID VARCHAR(40), NO_PRESC VARCHAR(13), ESS_INV1 VARCHAR(10))");
    exec(db, "CREATE TABLE Paf_exec (" + id + "RGUID VARCHAR(40), NO_PRESC VARCHAR(13), NO_RAP VARCHAR(1), "
             "NO_ACT VARCHAR(4), NO_PROP VARCHAR(10), NOM_PROD VARCHAR(60))");
    exec(db, "CREATE TABLE Paf_exec2 (" + id + "RGUID VARCHAR(40), NO_PRESC VARCHAR(13), CODE_ACT1 VARCHAR(10))");
    // These three tables have no ID column at all.
    for (const char* table : {"Paf_prod", "Paf_prop", "Paf_text"})
        exec(db, QStringLiteral("CREATE TABLE %1 (RGUID VARCHAR(40), NO_ACT VARCHAR(4), NO_PROP VARCHAR(10), "
                                "NOM VARCHAR(60))").arg(table));
    // Here ID is a plain integer set by the caller, so a test can insert rows out of ID order and
    // see how a page sorts them.
    for (const char* table : {"Paf_peup", "Paf_trav", "Paf_ann"})
        exec(db, QStringLiteral("CREATE TABLE %1 (RGUID VARCHAR(40), ID INTEGER, NO_ACT VARCHAR(4), "
                                "NO_PROP VARCHAR(10), NO_PEUP VARCHAR(9), NOM VARCHAR(60))").arg(table));
}

// Writes both prescription rows of one job. The second row stores the number through toLower,
// which leaves the all-digit numbers the tests pass unchanged.
inline void addPrescription(const QSqlDatabase& db, const QString& job, const QString& presc, const QString& owner)
{
    // NO_PROP is stored with a leading space here and without one in addReport. The amount 1234.5
    // is what ReportRunTest expects to read back as 1 234.50 $.
    exec(db, "INSERT INTO Paf_pres1 (RGUID, NO_PRESC, NO_ACT, NO_PROP, NOM_PROD, NOM_AGENCE, Montant_t, MEMO_PRES) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
         {job, presc, "0042", " 2", owner, "Agence forestière du Bas-Pays", 1234.5,
          "Éclaircie commerciale par le haut, 30 % de prélèvement."});
    exec(db, "INSERT INTO Paf_pres2 (RGUID, NO_PRESC, ESS_INV1) VALUES (?, ?, ?)", {job, presc.toLower(), "SAB"});
}

// An execution report; its works row carries no prescription number, as the print jobs write it.
inline void addReport(const QSqlDatabase& db, const QString& job, const QString& presc, const QString& owner,
                      const QString& work)
{
    exec(db, "INSERT INTO Paf_exec (RGUID, NO_PRESC, NO_RAP, NO_ACT, NO_PROP, NOM_PROD) VALUES (?, ?, ?, ?, ?, ?)",
         {job, presc, "1", "0042", "2", owner});
    // The works row gets a null QString as its prescription number. That leaves RGUID as the only
    // column holding a value that it shares with its Paf_exec row.
    exec(db, "INSERT INTO Paf_exec2 (RGUID, NO_PRESC, CODE_ACT1) VALUES (?, ?, ?)", {job, QString(), work});
}

// Text of a PDF file, through pdftotext.
inline QString pdfText(const QString& file)
{
    // Waits at most 30 seconds. If pdftotext cannot start, the output is empty and the callers'
    // contains checks fail, not this helper.
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfInfo(const QString& file)
{
    // Returns pdfinfo's "key: value" listing, which the tests match for Title, Creator, Pages and
    // Page size.
    QProcess p;
    p.start("pdfinfo", {file});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Outputs that need a screen, recorded instead.
struct RecordedScreens : ReportScreens {
    // Output names in call order, taken from design, print and preview, so a test can compare them
    // joined by commas.
    QStringList calls;
    // Template path of the last design call, used to check which template an administrator run
    // opened.
    QString designedTemplate;
    int mainRows = -1;
    void design(const ReportRun& run) override
    {
        calls << "design";
        designedTemplate = run.templatePath();
    }
    // Answers success without printing, so a print run's outcome depends on the run alone.
    bool printDirect(const ReportRun&) override
    {
        calls << "print";
        return true;
    }
    void preview(const ReportRun&) override { calls << "preview"; }
};

// Owns one temporary folder holding donnees as the data root and images as the picture root. The
// folder and everything installed into it are removed with the object.
class Roots {
public:
    Roots()
    {
        QString error;
        // installed keeps installDefaults' count. ReportRunTest requires more than 70, and a
        // second install into a folder that already holds every template answers 0.
        installed = ReportTemplates::installDefaults(dataRoot(), &error);
    }
    QString dataRoot() const { return dir_.filePath("donnees"); }
    QString imagesRoot() const { return dir_.filePath("images"); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Builds a fresh ReportSettings from the given database and both roots on each call. With
    // administrator true, runs open the designer instead of producing output.
    ReportSettings settings(const QSqlDatabase& db, bool administrator = false) const
    {
        return ReportSettings{db, dataRoot(), imagesRoot(), administrator};
    }
    int installed = 0;
private:
    QTemporaryDir dir_;
};

} // namespace ReportFixture
