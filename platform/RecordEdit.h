#pragma once
// A record's edit owns its record alone. From its edit() or insert() on, what the record's own
// datasets (declared with belongsTo) and the rules they fire write waits beside the database, on
// an edit connection of their own (EditOverlay.h): nobody else sees it, nothing in the database is
// locked while the user types, and every statement of the edit reads the rows as the edit will
// store them. The record's post() writes them all with the record in one short transaction; its
// cancel() forgets them. Anything else (a command from another window, a counter) goes to the
// database at once and stays done whatever becomes of any edit.
//
// At the Save, each row is written only where what the edit read is still stored: a row another
// workstation changed meanwhile refuses the Save, in one message naming every such row with both
// values, and saving again knowingly keeps the user's values; a row whose locking columns changed
// (a works line invoiced, a prescription dispatched) or a record deleted meanwhile refuses it
// whatever the number of saves. Records edited within another's (a lot within its owner) keep
// their own rows: each one's Save and Cancel take exactly its own.
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class Dataset;

namespace RecordEdit {

// The code of the refusal of a Save whose record another workstation deleted meanwhile.
constexpr const char* RecordGone = "kaldo-fiche-supprimee";

// record's edits keep the rows written meanwhile.
void declareRecord(Dataset* record);
// rows belongs to the first of records being edited: what it reads and writes then goes with that
// edit. A dataset declared to no record follows the edit of whoever runs it.
void belongsTo(Dataset* rows, const QList<Dataset*>& records);
// The record whose edit what ds writes goes with now; nullptr when it goes to the database.
const Dataset* recordOf(const Dataset* ds);
// Whether rows written within record's edit wait for its Save (besides its own row).
bool wroteWithin(const Dataset* record);

// Columns of table whose change by another workstation since the edit read them refuses its Save
// for good: the row is no longer the user's to change (a works line invoiced).
void setLockingColumns(const QString& table, const QStringList& columns);
QStringList lockingColumns(const QString& table);
// How messages name a row of table ("la ligne de travaux VMAR de la prescription …", feminine) and
// its columns (by the captions the user reads). Unnamed: "l'enregistrement ID 12 de la table …".
void describeRows(const QString& table, const std::function<QString(const QVariantMap& row)>& name, bool feminine,
                  const QHash<QString, QString>& captions = {});
struct RowName {
    QString text;
    bool feminine = false;
    // "modifié" agreed with the row's name; the name starting a sentence; "il" or "elle".
    QString agree(const QString& word) const { return feminine ? word + 'e' : word; }
    QString capitalized() const { return text.isEmpty() ? text : text.at(0).toUpper() + text.mid(1); }
    QString pronoun() const { return feminine ? QStringLiteral("elle") : QStringLiteral("il"); }
};
RowName rowName(const QString& table, const QVariantMap& row, const QString& keyColumn = QString());
QString caption(const QString& table, const QString& column);
// A value as a conflict's message shows it: between « », "oui" or "non" for a yes/no column,
// "(vide)" for nothing.
QString shown(const QVariant& value, bool boolean = false);

// Sheet code working for record (an import filling it, a command of its sheet): within this
// scope what runs on the record's connections goes with its edit, when it is being edited.
class Within {
public:
    explicit Within(const Dataset* record);
    ~Within();
    Within(const Within&) = delete;
    Within& operator=(const Within&) = delete;
private:
    bool pushed_ = false;
};

// A command that must stand on its own even inside a record's rule (a counter): within this scope
// the statements on db go straight to the database and its transactions commit at once.
class Outside {
public:
    explicit Outside(const QSqlDatabase& db);
    ~Outside();
    Outside(const Outside&) = delete;
    Outside& operator=(const Outside&) = delete;
private:
    QString connection_;
};

// What an edit of a record of records writes on companion (the quotes of a prescription's works
// lines) waits likewise and follows the record's Save (written after it) and Cancel.
void takeAlong(const QSqlDatabase& companion, const QSqlDatabase& records);

// Work outside the database that belongs to the edit under way on db (points added to a map layer
// by an import into it): done once the record is saved, forgotten by its Cancel; done at once when
// no record's edit is under way. At the Save a failure is told, the record staying saved.
void whenSaved(const QSqlDatabase& db, const std::function<void()>& work);

// Whether what runs on db now goes with a record's edit.
bool isHeld(const QSqlDatabase& db);

// Before a ✔ on db: a server connection dropped meanwhile (the server restarted) is opened again,
// its edits' rows written again, so that the Save goes through at the first try. False when the
// server does not answer; why then says the typed values stay on screen, to save again later.
bool readyToSave(const QSqlDatabase& db, QString* why);

} // namespace RecordEdit
