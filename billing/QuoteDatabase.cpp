/*
 * Brings the quote database to the structure the seven categories call for. tables() lists every
 * table with its columns, built from categories(). ensure then works inside one transaction: it
 * creates each table that is absent, with an ID autoincrement key in front, and adds any column a
 * present table lacks. Columns are matched by name only, ignoring case, so a column already there
 * with another type is left as it is. After the transaction it tries the unique key on the quote's
 * works-line reference. Nothing is dropped or rewritten.
 */
#include "billing/QuoteDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

#include "platform/Dataset.h"

namespace QuoteDatabase {

const QVector<Category>& categories()
{
    // Built once, on the first call. The window relies on this order: its rows, its Lists and
    // Texts, and the lookup datasets of lists() are all matched to these entries by position.
    static const QVector<Category> list{
        {"Proprio", "D_Proprio", "Demande du propriétaire"},
        {"Acces", "D_Acces", "Accès aux travaux"},
        {"Mitigation", "D_Mitigation", "Mitigation et environnement"},
        // The quote column has always been spelled so.
        {"Traficabilite", "D_Taficabilite", "Difficulté terrain et cours d'eau"},
        {"Faconnage", "D_Faconnage", "Qualité du bois"},
        {"Debardage", "D_Debardage", "Débardage du bois"},
        {"Transport", "D_Transport", "Transport du bois"},
    };
    return list;
}

namespace {

struct Table {
    QString name;
    QStringList columns; // "NAME TYPE"
};

// Devis_Presc gets its reference, its two dates, one column per category and D_Remarques. Then
// come eight list tables, seven categories plus Remarques, each devis_<suffix in lower case> with
// Type_<suffix> and Description_<suffix>. For example, "Acces" gives devis_acces (Type_Acces TEXT,
// Description_Acces TEXT).
QVector<Table> tables()
{
    QVector<Table> out;
    QStringList quote{"No_Ref_Presc INTEGER", "Date_creation TEXT", "Date_MAJ TEXT"};
    for (const Category& c : categories()) quote << QString::fromLatin1(c.column) + " TEXT";
    quote << "D_Remarques TEXT";
    out.push_back({"Devis_Presc", quote});
    QStringList suffixes;
    for (const Category& c : categories()) suffixes << QString::fromLatin1(c.suffix);
    suffixes << "Remarques"; // read by the field-forms list synchronisation
    for (const QString& s : suffixes)
        out.push_back({"devis_" + s.toLower(), {"Type_" + s + " TEXT", "Description_" + s + " TEXT"}});
    out.push_back({"Devis_Trav_Taux", {"description_taux TEXT", "taux REAL"}});
    out.push_back({"tmp_sel", {"CLE_SESSION TEXT", "idpresc INTEGER"}});
    return out;
}

QStringList existingColumns(const QSqlDatabase& db, const QString& table)
{
    QStringList names;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        while (q.next()) names << q.value(1).toString().toUpper();
    return names;
}

} // namespace

bool ensure(const QSqlDatabase& db, QString* error)
{
    try {
        // The table names are read once, before the transaction, and matched below without regard
        // to case.
        const QStringList present = db.tables();
        inTransaction(db, [&] {
            for (const Table& t : tables()) {
                bool exists = false;
                for (const QString& p : present) exists = exists || p.compare(t.name, Qt::CaseInsensitive) == 0;
                if (!exists) {
                    execSql(db, QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, %2)")
                                    .arg(t.name, t.columns.join(", ")));
                    continue;
                }
                // section(' ', 0, 0) keeps the name from a "NAME TYPE" entry, so "D_Acces TEXT" is
                // looked for as "D_ACCES".
                const QStringList have = existingColumns(db, t.name);
                for (const QString& column : t.columns)
                    if (!have.contains(column.section(' ', 0, 0).toUpper()))
                        execSql(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t.name, column));
            }
            // The print selection is read and removed by session key.
            execSql(db, "CREATE INDEX IF NOT EXISTS tmp_sel_session ON tmp_sel (CLE_SESSION)");
        });
    } catch (const DatasetError& e) {
        // A DatasetError from any statement ends the whole update. Its text is returned after a
        // French prefix.
        if (error) *error = QStringLiteral("La base de données des devis n'a pu être mise à jour : %1").arg(e.text);
        return false;
    }
    // One quote per works line. An older file holding two quotes of one line keeps them both
    // (nothing is deleted); the key then waits until they are sorted out.
    QSqlQuery(db).exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS devis_presc_ref ON Devis_Presc (No_Ref_Presc)"));
    return true;
}

} // namespace QuoteDatabase
