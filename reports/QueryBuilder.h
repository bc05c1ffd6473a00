#pragma once
// The list query builder without its window: the fields a list can filter on, the condition text
// built by clicks on fields, operators and proposed values, the order list, and the request handed
// to the report catalogue. The texts are those the lists have always received; the catalogue reads
// them with the condition parser, so nothing typed here reaches the database as statement text.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "reports/CatalogueRequest.h"

// One row of the field catalogue (Champs_p).
struct QueryField {
    QString alias;   // label shown
    QString nom;     // column name
    QString refSql;  // letter of the table in the list's statement: "P", "L", …
    QString type;    // "C" text, "N" number, "D" date, "L" yes/no
    QString largeur; // width, as stored
};

class QueryBuilder {
public:
    explicit QueryBuilder(int Choix_vue);

    // The catalogue code of a list code: 11 → "P1", 4 → "M", 81 → "E1".
    static QString catalogueCode(int Choix_vue);
    // The fields offered for a list code, read from Champs_p in the order of Vue and Alias: owner
    // and certificate fields ("1" and before, "A") for the certificates list (3x), otherwise every
    // row whose Vue sorts at or before the code's text. Throws DatasetError.
    static QList<QueryField> fields(const QSqlDatabase& db, int Choix_vue);
    // The distinct values of a field's column in the table of its letter, as text, once each
    // without regard to case, sorted as French text; empty for a letter without a table. The
    // column is checked against the table first. Throws DatasetError with a French message.
    static QStringList proposedValues(const QSqlDatabase& db, const QueryField& field);
    // The condition with as many ")" added as it has unclosed "(", at most 15.
    static QString closed(const QString& condition);

    int kind() const { return kind_; }
    QString variant() const { return variant_; }

    // A click on the field of a grid row. With "En ordre de" the field goes to the order list and
    // nothing else; otherwise it is appended to the condition, and true is returned when its values
    // should be listed (a row other than the last listed one, or row 0, with the value search on).
    // A width that is not a whole number refuses the click: false, with a French message.
    bool clickField(int row, const QueryField& field, bool orderMode, bool searchValues, QString* error = nullptr);
    // A click on a proposed value: appended by the kind of the last clicked field.
    void clickValue(const QString& value);
    // An operator button by its caption: "=", "<>", ">", ">=", "<", "<=", "X", "Compris dans",
    // "Est vide", "et", "ou".
    void clickOperator(const QString& caption);
    // "Nouvelle requête"
    void clear();

    // The request of "Rechercher": the condition closed, the order without its last comma.
    CatalogueRequest request(const QString& templatePath) const;

    QString condition;   // the memo, editable by the user
    QStringList order;   // the order list: "P.NOM_PROD," …

private:
    int kind_ = 0;
    QString variant_;
    QString code_;
    QString type_;
    int width_ = 0;
    int lastListed_ = 0;
};
