#pragma once
// The reference tables the administrative validation and transfer read, each read once per command
// from the main database and the agency's provincial validation database. Rows are located without
// regard to letter case; a lookup that finds nothing answers empty values (never a previous row's).
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <optional>

#include "platform/Decimal.h"

namespace TransferText {
// A whole number from a stored value ("3", 3, 3.0); nothing for an empty text, a decimal ("1.5")
// or a text that is not a number.
std::optional<qlonglong> wholeNumber(const QVariant& value);
// A date from a stored value (QDate, "yyyy-mm-dd..."); invalid when empty.
QDate date(const QVariant& value);
} // namespace TransferText

struct TransferReferences {
    // Main database.
    struct AgencyRow {
        QString code, programme, noAgence, regionAdm, consFor;
    };
    QVector<AgencyRow> agencies;             // in CODE order
    QHash<QString, QString> programmeOfEnvelope; // ENV_BUDGET → PROGRAMME
    QHash<QString, QString> activityOfWork;      // Travaux CODE_INT → Code_Act
    QHash<QString, QString> agenceOfMunicipality; // CODE_MUNIC → AGENCE
    QHash<QString, QString> unitOfCadastre;       // U_cadast CODE_CADAS → UNITE_A

    // Provincial validation database.
    QSet<QString> regions, units, advisers, programmes, species;
    QHash<QString, QVariant> ecoRegionSeq;   // Reg_Eco Sous_regio → No_seq
    QSet<QString> landActivities;            // Terr_Act Code_pr
    QSet<QString> landPairs;                 // Terr_Act Code_pr|NO_TERR
    QSet<qlonglong> landClasses;             // Terrain Numero
    struct Activity {
        QString code, type;
        double note = 0;
    };
    QHash<QString, Activity> activities;     // Activite by Code_pr
    struct Stock {
        QString essence, type;
    };
    QHash<QString, Stock> stocks;            // Stock by No_stock
    struct Rate {
        std::optional<Decimal> execution, technique;
    };
    QHash<QString, Rate> rates;              // Taux by Code_pr|Prog|Annee

    static QString key(const QString& text) { return text.toUpper(); }
    static QString rateKey(const QString& code, const QString& programme, qlonglong year)
    {
        return key(code) + QLatin1Char('|') + key(programme) + QLatin1Char('|') + QString::number(year);
    }

    // Reads the main-database tables; throws DatasetError.
    void readMain(const QSqlDatabase& main);
    // Reads the provincial tables; throws DatasetError with a French message naming the table.
    void readProvincial(const QSqlDatabase& validation);

    // The agency rows whose CODE is the first two characters of the municipality's AGENCE.
    QVector<const AgencyRow*> agenciesOfMunicipality(const QString& codeMunic) const;
};
