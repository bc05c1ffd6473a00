#pragma once
// A small agency world for the invoicing tests: the main schema, agencies, owners, lots,
// prescriptions, executed and prescribed works lines, written with bound values.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class BillingWorld {
public:
    explicit BillingWorld(const QSqlDatabase& db); // creates the schema
    QSqlDatabase db() const { return db_; }

    qlonglong agency(const QString& code, const QString& programme, const QVariant& consFor,
                     const QVariant& noFacture, const QVariant& nextEnvoi = 1, const QString& actif = "O");
    // An owner, a lot in a municipality of the agency text (e.g. "01 Vallée-Verte") and a
    // prescription; answers nothing, the prescription number is the key.
    void prescription(const QString& noPresc, const QString& agenceText = "01 Vallée-Verte",
                      const QString& tenure = "2A1", const QString& owner = "Tremblay, Jean");
    struct Line {
        QString noPresc;
        QString noRap = "1";
        QString codeAct = "ECL";
        QVariant superficie = 1.0;
        QVariant tech = 100.0, exec = 200.0, redE = 0.0, redT = 0.0;
        QString env = "REG";
        QString etat = "PE";
        QString noFact;
        QString rejete = "N";
    };
    qlonglong executed(const Line& line);
    qlonglong prescribed(const QString& noPresc, const QString& codeInt, double superfP, double tech, double exec);

    QVariant value(const QString& sql, const QVariantMap& values = {}) const;
    int count(const QString& sql, const QVariantMap& values = {}) const { return value(sql, values).toInt(); }
    QVariant lineValue(qlonglong id, const QString& column) const;

private:
    QSqlDatabase db_;
    int owners_ = 0;
};
