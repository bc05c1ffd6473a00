/*
 * Fills the demonstration quote database. It opens (or creates) MDB/Bd1_be.mdb under the data root
 * through a named SQLite connection and completes its structure with QuoteDatabase::ensure. Then,
 * in one transaction, it inserts the sample category items, two rates, and a begun quote for each
 * of up to twelve prescribed lines of the main database. The connection is closed by name whatever
 * happens. The standards template is installed last, and only when everything before it succeeded.
 */
#include "billing/QuoteDemo.h"

#include <QDate>
#include <QDir>
#include <QSqlQuery>

#include "billing/QuoteDatabase.h"
#include "billing/QuotePrinting.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"

namespace QuoteDemo {

namespace {

// suffix names both the list table and its columns; type and description are UTF-8 text.
struct Item {
    const char* suffix;
    const char* type;
    const char* description;
};

// Two items per category and one remark. The "Remarques" items go to devis_remarques, which
// tables() creates beside the seven category tables.
const Item items[] = {
    {"Proprio", "Bois de chauffage", "Le propriétaire garde le bois de chauffage en bordure de chemin"},
    {"Proprio", "Présence", "Aviser le propriétaire avant le début des travaux"},
    {"Acces", "Chemin nord", "Accès par le chemin forestier au nord du lot"},
    {"Acces", "Traverse", "Traverse de cours d'eau à aménager avant le débardage"},
    {"Mitigation", "Bande riveraine", "Conserver une bande riveraine de 20 m le long du ruisseau"},
    {"Mitigation", "Chicots", "Laisser 5 chicots à l'hectare"},
    {"Traficabilite", "Sol humide", "Travaux sur sol gelé seulement"},
    {"Traficabilite", "Pente forte", "Pente de plus de 30 % au centre du lot"},
    {"Faconnage", "Sciage 8 pi", "Billes de sciage de 8 pi 6 po"},
    {"Faconnage", "Pâte", "Bois de pâte en longueur de 8 pi"},
    {"Debardage", "Porteur", "Débardage au porteur sur sentiers de 4 m"},
    {"Debardage", "Débusqueuse", "Débusqueuse à câble en bordure du chemin"},
    {"Transport", "Camion", "Transport par camion à l'usine de la Vallée-Verte"},
    {"Transport", "Empilement", "Empiler au chemin pour ramassage par l'acheteur"},
    {"Remarques", "Sécurité", "Port des équipements de sécurité obligatoire"},
};

} // namespace

// The database is created or opened under the data root, and main is only read, for the IDs of
// prescribed works lines.
bool create(const QString& dataRoot, const QSqlDatabase& main, QString* error)
{
    const QString path = QDir(dataRoot).filePath(QStringLiteral("MDB/Bd1_be.mdb"));
    // The connection name is reused at the end to close it.
    const QString name = QStringLiteral("demo_quotes");
    bool ok = false;
    try {
        // db is declared inside the try, so no handle to the connection is left by the time it is
        // closed by name below.
        QSqlDatabase db = DbConnection::openSqlite(name, path, true);
        ok = QuoteDatabase::ensure(db, error);
        if (ok)
            inTransaction(db, [&] {
                // %1 is the suffix in lower case and %2 the suffix as written. For example,
                // "Traficabilite" inserts into devis_traficabilite (Type_Traficabilite,
                // Description_Traficabilite).
                for (const Item& i : items)
                    execSql(db,
                            QStringLiteral("INSERT INTO devis_%1 (Type_%2, Description_%2) VALUES (:t, :d)")
                                .arg(QString::fromLatin1(i.suffix).toLower(), QString::fromLatin1(i.suffix)),
                            {{"t", QString::fromUtf8(i.type)}, {"d", QString::fromUtf8(i.description)}});
                execSql(db, "INSERT INTO Devis_Trav_Taux (description_taux, taux) VALUES ('Abattage manuel', 32.5)");
                execSql(db, "INSERT INTO Devis_Trav_Taux (description_taux, taux) VALUES ('Débardage', 18.75)");
                // Quotes for the first prescribed lines, as a technician would have begun them.
                QSqlQuery lines(main);
                // Only lines in state 'PS', the twelve lowest IDs. Each quote's category texts end
                // in "; ", as appending an item in the window leaves them.
                lines.exec(QStringLiteral("SELECT ID FROM Banque_t WHERE ETAT = 'PS' ORDER BY ID LIMIT 12"));
                while (lines.next())
                    execSql(db,
                            "INSERT INTO Devis_Presc (No_Ref_Presc, Date_creation, D_Acces, D_Debardage, D_Remarques) "
                            "VALUES (:r, :d, 'Accès par le chemin forestier au nord du lot; ', "
                            "'Débardage au porteur sur sentiers de 4 m; ', 'Visite du chantier faite avec le propriétaire.')",
                            {{"r", lines.value(0)}, {"d", QDate::currentDate()}});
            });
    } catch (const DatasetError& e) {
        // The DatasetError text replaces whatever ensure may have written.
        if (error) *error = e.text;
        ok = false;
    }
    // Reached on success and on failure alike.
    DbConnection::closeConnection(name);
    // The && keeps installStandards from running after a failure, so the earlier message stays in
    // error.
    return ok && QuotePrinting::installStandards(dataRoot, error);
}

} // namespace QuoteDemo
