/*
 * Puts demonstration data into an empty main database and builds a fresh data folder around a new
 * one. fill checks the owner count, ensures the schema, and refuses a database that already has
 * owners. It then writes reference data, records and report types in one transaction, rolled back
 * on DemoRows::Error. createDataRoot makes the folder tree and a Config_gis.ini if none exists,
 * fills a new SQLite file on a uniquely named connection, closes it, and on failure deletes the
 * file with its -wal and -shm companions.
 */
#include "shell/DemoData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "map/ConfigGis.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "shell/DemoRecords.h"
#include "shell/DemoReportTypes.h"
#include "shell/DemoReference.h"
#include "shell/DemoRows.h"
#include "shell/MainSchema.h"

namespace DemoData {

bool fill(const QSqlDatabase& db, const Options& options, QString* error, Counts* counts)
{
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (options.owners < 0) return fail(QStringLiteral("Le nombre de propriétaires ne peut pas être négatif."));
    // The upper bound comes from DemoRecords::MaxOwners, since owner numbers are written with four
    // characters.
    if (options.owners > DemoRecords::MaxOwners)
        return fail(QStringLiteral("Le nombre de propriétaires ne peut pas dépasser %1 : les numéros ont quatre caractères.")
                        .arg(DemoRecords::MaxOwners));
    QString schemaError;
    // The schema must exist before the owner count is read; the Secteur table is created only when
    // options ask for sectors.
    if (!MainSchema::ensure(db, &schemaError)) return fail(schemaError);
    if (options.sectors && !MainSchema::createSecteur(db, &schemaError)) return fail(schemaError);
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM Inf_prod")) || !q.next())
            return fail(QStringLiteral("Lecture des propriétaires impossible : %1").arg(q.lastError().text()));
        // Only Inf_prod is counted. Any existing owner stops the fill before the transaction
        // begins.
        if (q.value(0).toInt() > 0)
            return fail(QStringLiteral("La base de données contient déjà des propriétaires : les données de "
                                       "démonstration n'y sont pas ajoutées."));
    }
    // QSqlDatabase::transaction, commit and rollback are non-const, so a copy of the const
    // reference is used for them.
    QSqlDatabase handle = db;
    if (!handle.transaction())
        return fail(QStringLiteral("Impossible de commencer la transaction : %1").arg(handle.lastError().text()));
    try {
        // Reference data goes in first, then the records, then the report types;
        // DemoRecords::FirstPrescription tells the reference writer the first prescription number.
        DemoReference::write(db, options.dataRoot, options.sectors, DemoRecords::FirstPrescription);
        const Counts written = DemoRecords::write(db, options);
        DemoReportTypes::write(db);
        // A failed commit is thrown as the same error as a failed write, so both reach the
        // rollback below.
        if (!handle.commit()) throw DemoRows::Error(handle.lastError().text());
        // Counts are handed back only after the commit succeeds, so a failed fill leaves the
        // caller's counts unchanged.
        if (counts) *counts = written;
    } catch (const DemoRows::Error& e) {
        handle.rollback();
        return fail(QStringLiteral("Les données de démonstration n'ont pas pu être écrites : %1").arg(e.text));
    }
    return true;
}

const QStringList& dataRootFolders()
{
    static const QStringList folders = {"MDB",       "RTM",     "JPG_PAF",   "JPG_PRES", "JPG_RAP", "Scan",
                                        "Documents", "Garmin",  "Paf_temp",  "Projet"};
    return folders;
}

bool createDataRoot(const Options& options, QString* error, Counts* counts)
{
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (options.dataRoot.isEmpty()) return fail(QStringLiteral("Le répertoire de données n'est pas indiqué."));
    const QDir root(options.dataRoot);
    const QString mainDb = root.filePath(QStringLiteral("MDB/DataKaldo.mdb"));
    if (QFileInfo::exists(mainDb))
        return fail(QStringLiteral("La base de données %1 existe déjà : elle n'est pas remplacée.").arg(mainDb));

    QStringList folders;
    for (const QString& f : dataRootFolders()) folders << root.filePath(f);
    for (const auto& agency : DemoReference::agencies()) {
        const QString provincial = DemoReference::provincialFolder(options.dataRoot, agency.code);
        folders << provincial + "/valid" << provincial + "/Systeme";
    }
    for (const QString& f : folders)
        if (!QDir().mkpath(f)) return fail(QStringLiteral("Impossible de créer le répertoire %1.").arg(f));

    const QString settings = root.filePath(QStringLiteral("Config_gis.ini"));
    if (!QFileInfo::exists(settings)) {
        // An office's usual choices: a red property frame of 3 points without fill, green prescribed
        // and blue executed outlines.
        ConfigGis config;
        config.cadreCouleur = 255;
        config.cadreFond = 0;
        config.cadreActif = true;
        config.prescritCouleur = 65280;
        config.executeCouleur = 16711680;
        // Outlines in points: a 2-point line keeps a small parcel readable on a printed map at
        // 1:15 000, and a 3-point frame the property, where the 40-point default covers them.
        config.cadreLargeur = 3;
        config.prescritLargeur = 2;
        config.executeLargeur = 2;
        config.pafCouleur = 0;
        config.zoneMtm = QStringLiteral("8");
        QString configError;
        if (!config.write(settings, &configError)) return fail(configError);
    }

    // A fresh UUID makes the connection name unique, so it cannot clash with a connection already
    // open under another name.
    const QString connection = QStringLiteral("demo_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    QString fillError;
    try {
        // A DatasetError thrown by openSqlite becomes the fill message. Either way the connection
        // is closed next, before any file is removed.
        ok = fill(DbConnection::openSqlite(connection, mainDb, true), options, &fillError, counts);
    } catch (const DatasetError& e) {
        fillError = e.text;
    }
    DbConnection::closeConnection(connection);
    if (!ok) {
        // The file was made here: nothing of value is lost by removing the half-made database.
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(mainDb + suffix);
        return fail(fillError);
    }
    return true;
}

} // namespace DemoData
