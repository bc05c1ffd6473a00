#pragma once
// The reference data a provincial validation reads: the lot's agency, its validation database
// and the kinds of the columns of its forest exchange files, plus the main database's lookups.
// Opened once per validation (the connection is closed and reopened every time: nothing is kept
// from one agency to the next).
#include <QHash>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "platform/DbfReader.h"
#include "sheets/ProvincialValidationContext.h"
#include "shell/AgencyOfLot.h"

class ProvincialReferences {
public:
    explicit ProvincialReferences(const ProvincialValidationContext& context) : context_(context) {}

    // Finds the lot's agency, checks its provincial folder (and, when asked, its official number)
    // and opens its validation database. On failure shows the French message and answers false:
    // "Agence introuvable", "Chemin SIGGA erroné!!!", "No. officiel de votre agence introuvable",
    // or the database layer's message when the database cannot be opened.
    bool open(const QString& tenure, const QString& codeMunic, bool requireAgencyNumber);

    const AgencyOfLot::Agency& agency() const { return agency_; }
    QString folder() const { return folder_; }
    QSqlDatabase validation() const { return validation_; }
    const ProvincialValidationContext& context() const { return context_; }

    // First row of a validation table whose columns equal the values (texts compared without
    // regard to case); an empty record when none. Table and column names are the program's own.
    QSqlRecord find(const QString& table, const QStringList& columns, const QVariantList& values) const;
    bool has(const QString& table, const QStringList& columns, const QVariantList& values) const
    {
        return !find(table, columns, values).isEmpty();
    }
    // A column of the first main-database row whose keyColumn equals key without regard to case;
    // found says whether there was a row.
    QString mainLookup(const QString& table, const QString& keyColumn, const QString& key,
                       const QString& resultColumn, bool* found = nullptr) const;

    // Kinds of the columns of an exchange file of the provincial folder, by upper-cased name;
    // nullptr with a French message when the file cannot be read.
    const QHash<QString, DbfField::Kind>* exchangeKinds(const QString& fileName, QString* error);

private:
    const ProvincialValidationContext& context_;
    AgencyOfLot::Agency agency_;
    QString folder_;
    QSqlDatabase validation_;
    QHash<QString, QHash<QString, DbfField::Kind>> kinds_;
};
