/*
 * Builds rows for the invoicing tests in the main database given to the constructor, which first
 * ensures the schema and seeds two works codes. Each helper then inserts with bound values;
 * agency, executed and prescribed read the new row's ID back as the table's largest ID.
 * prescription chains municipality, owner, lot and prescription through one counter-derived key,
 * so all calls must go through the same object for those keys to stay distinct. value, count and
 * lineValue read single values back for the tests' checks.
 */
#include "BillingWorld.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

#include "platform/Dataset.h"
#include "shell/MainSchema.h"

BillingWorld::BillingWorld(const QSqlDatabase& db) : db_(db)
{
    QString error;
    // A schema failure throws with the text MainSchema::ensure gave, so a fixture never goes on
    // with a half-built database.
    if (!MainSchema::ensure(db, &error)) throw std::runtime_error(error.toStdString());
    // Code '101' of activity 'ECL' is the works code every executed line is written with.
    execSql(db, "INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, CODE_TRAV, TRAITEMENT, ACTIF) VALUES ('101', 'ECL', 'EC', "
                "'Éclaircie', 1)");
    execSql(db, "INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, CODE_TRAV, TRAITEMENT, ACTIF) VALUES ('102', 'PLA', 'PL', "
                "'Plantation', 1)");
}

qlonglong BillingWorld::agency(const QString& code, const QString& programme, const QVariant& consFor,
                               const QVariant& noFacture, const QVariant& nextEnvoi, const QString& actif)
{
    execSql(db_,
            "INSERT INTO agence (CODE, PROGRAMME, NOM_AGENCE, CONS_FOR, NO_FACTURE, NEXT_ENVOI, ACTIF_FACT) "
            "VALUES (:c, :p, :n, :f, :nf, :ne, :a)",
            {{"c", code}, {"p", programme}, {"n", "Agence " + code}, {"f", consFor}, {"nf", noFacture},
             {"ne", nextEnvoi}, {"a", actif}});
    // Returns the new agency's ID as MAX(ID), which holds as long as IDs grow with each insert.
    return value("SELECT MAX(ID) FROM agence").toLongLong();
}

void BillingWorld::prescription(const QString& noPresc, const QString& agenceText, const QString& tenure,
                                const QString& owner)
{
    // owners_ grows before use, so the first call gives "0001" and the second "0002"; that number
    // is the owner's NO_ACT and roots the municipality code "M0001" and the lot ID "P0001".
    const QString noAct = QString::number(++owners_).rightJustified(4, '0');
    const QString munic = "M" + noAct;
    execSql(db_, "INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC, AGENCE) VALUES (:c, :n, :a)",
            {{"c", munic}, {"n", "Municipalité " + noAct}, {"a", agenceText}});
    execSql(db_, "INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES (:a, :n)", {{"a", noAct}, {"n", owner}});
    execSql(db_, "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, MUNICIP, TENURE, RANG, LOT, UNITE_C) "
                 "VALUES (:i, :a, '01', :m, :t, '03', '12', 'C001')",
            {{"i", "P" + noAct}, {"a", noAct}, {"m", munic}, {"t", tenure}});
    // Every prescription is dated 2023-05-01, unsent (ENVOYE 0) and not rejected.
    execSql(db_, "INSERT INTO Inf_pres (NO_PRESC, ID_PROP, DATE_PRESC, ENVOYE, REJETE) VALUES (:n, :i, :d, 0, 'N')",
            {{"n", noPresc}, {"i", "P" + noAct}, {"d", QDate(2023, 5, 1)}});
}

qlonglong BillingWorld::executed(const Line& l)
{
    // NO_LIGNE, CODE_INT and CODE_TRAV are fixed at '1', '101' and 'EC'; an empty noFact is bound
    // as a null string, so the line has a NULL NO_FACT rather than ''.
    execSql(db_,
            "INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, CODE_INT, CODE_TRAV, SUPERFICIE, TAUX_TECH, "
            "TAUX_EXEC, TEX_RED_E, TEX_RED_T, ENV_BUDGET, ETAT, NO_FACT, REJETE, CHEQUE_C) "
            "VALUES (:p, :r, '1', :a, '101', 'EC', :s, :t, :e, :re, :rt, :env, :etat, :f, :rej, 'A')",
            {{"p", l.noPresc}, {"r", l.noRap}, {"a", l.codeAct}, {"s", l.superficie}, {"t", l.tech}, {"e", l.exec},
             {"re", l.redE}, {"rt", l.redT}, {"env", l.env}, {"etat", l.etat},
             {"f", l.noFact.isEmpty() ? QVariant(QVariant::String) : QVariant(l.noFact)}, {"rej", l.rejete}});
    return value("SELECT MAX(ID) FROM Banque_f").toLongLong();
}

qlonglong BillingWorld::prescribed(const QString& noPresc, const QString& codeInt, double superfP, double tech,
                                   double exec)
{
    // Prescribed lines always go in with envelope 'REG' and state 'PS'.
    execSql(db_,
            "INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, SUPERF_P, TAUX_TECH, TAUX_EXEC, ENV_BUDGET, ETAT) "
            "VALUES (:p, '1', :c, :s, :t, :e, 'REG', 'PS')",
            {{"p", noPresc}, {"c", codeInt}, {"s", superfP}, {"t", tech}, {"e", exec}});
    return value("SELECT MAX(ID) FROM Banque_t").toLongLong();
}

QVariant BillingWorld::value(const QString& sql, const QVariantMap& values) const
{
    return queryValue(db_, sql, values);
}

QVariant BillingWorld::lineValue(qlonglong id, const QString& column) const
{
    // The column name is formatted into the SQL text while the ID is bound.
    return value(QString("SELECT %1 FROM Banque_f WHERE ID = :id").arg(column), {{"id", id}});
}
