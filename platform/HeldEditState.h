#pragma once
// The state of records' edits, shared by the files that implement them: HeldEdits.cpp (the edits
// and their context), EditRouting.cpp (where statements run) and EditSave.cpp (the Save).
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>

#include "platform/Dataset.h"

namespace HeldEditState {

// A write kept to be run again should the edit connection be lost with its server connection.
struct Entry {
    int edit = 0;
    QString connection;  // the base connection it was written for
    QString sql;
    QVariantList values;
    int rows = 0;        // the rows it changed
    // Server: the rows it was the first write of the edits to touch, as they were stored then
    // (in the table's column order); what the Save guards them with.
    QVector<QVariantList> firstRead;
};

// What a refused Save did to a pending row: dropped it (its stored row deleted meanwhile), or took
// the values stored now in some columns as read (adopted). Done again should its edit's writes
// run again, after them.
struct Refused {
    int edit = 0;
    QString connection;
    QString table;
    QVariant key;
    QStringList columns;  // none: dropped
    QVariantList stored;
};

struct Edit {
    int id = 0;
    QPointer<Dataset> record;
    QString base;                          // the record's connection
    bool wrote = false;                    // rows wait besides the record's own
    bool replayFailed = false;             // a write could not be run again after a lost connection
    QVector<QPointer<Dataset>> writers;    // datasets that wrote within it
    QVector<std::function<void()>> onSave; // work outside the database, once saved
};

struct Naming {
    std::function<QString(const QVariantMap&)> name;
    bool feminine = false;
    QHash<QString, QString> captions;  // folded column → caption
};

struct Registry {
    QSet<const Dataset*> records;
    QHash<const Dataset*, QVector<QPointer<Dataset>>> owners;  // rows → the records they belong to
    QVector<Edit> edits;                   // under way, in the order they began
    QVector<int> context;                  // the edits statements go with now (0: none)
    QHash<QString, int> outside;           // connections whose statements stand on their own
    QHash<QString, QStringList> companions;// base connection → connections taken along
    QHash<QString, QStringList> locking;   // folded table → locking columns
    QHash<QString, Naming> naming;         // folded table → how messages name its rows
    QVector<Entry> journal;
    QVector<Refused> refused;
    QHash<QString, int> journalMark;       // edit connection → journal size when its transaction began
    QHash<QString, QVector<QPair<QString, int>>> savepointMarks;  // edit connection → its savepoints, journal size at each
    int lastId = 0;
};

Registry& registry();
Edit* editById(int id);
Edit* editOf(const Dataset* record);
int currentEdit();
void endEdit(int id);
// Once no edit is under way, the edit connections outside a unit of work close.
void closeIdleEditConnections();
// The datasets that hold the edit's rows: declared as its record's, and those that wrote within it.
QVector<QPointer<Dataset>> rowsOf(const Edit& e);
// told: how a failure is said (the Save's: after it went through).
void reread(const QVector<QPointer<Dataset>>& datasets, const Dataset* skip,
            const std::function<QString(const QString&)>& told = nullptr);

} // namespace HeldEditState
