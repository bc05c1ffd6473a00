#pragma once
// Every question the program asks, declared once here with what its Oui does. The answer given by
// Return, Space or Escape loses nothing: a question whose Oui deletes, replaces, renumbers, drops
// typed values or records where the others do not see answers Non to them (Annuler when it offers
// one), its Oui being neither the default nor an auto-default button; a question whose Oui keeps
// the user's work or only adds keeps Oui as its default. Asking goes through here only, so that a
// new question cannot be missed by the rule.
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Messages.h"

namespace Questions {

enum class YesDoes {
    KeepsWork,      // saves, or keeps the window open on what was typed
    Adds,           // adds a copy; nothing stored changes
    Chooses,        // chooses between two ways of doing what the user asked
    Deletes,
    Replaces,
    Renumbers,
    DropsTyped,     // drops values typed and not yet saved
    MisplacesWork,  // what is typed next goes where the other workstations do not see it
};

enum class Id {
    // records
    DropTypedValues,
    DeleteRecord,
    SaveBeforeClosing,
    PurgeStands,
    RenumberPrescription,
    RenumberOwner,
    DuplicateLot,
    DuplicateReport,
    ReorganiseLots,
    // map
    Dissociate,
    AllLinesOnePolygon,
    DeleteMapItems,
    KeepOursInProject,
    CloseMapSettingsWithoutZone,
    CloseMapSettingsUnsaved,
    SaveShapeValues,
    SaveVertexMoves,
    ReplacePlanInProgress,
    ReplaceSetAsidePlan,
    // exchange
    ReplaceLotPlan,
    ImportFieldForms,
    DownloadFieldWorkbook,
    PrepareValidation,
    RemoveStaleTransferLock,
    // billing
    DeleteEmptyInvoice,
    TransferInvoiceRenumbered,
    CloseYear,
    // lists and reports
    RecodeReference,
    RenumberInvoice,
    ReplaceQuery,
    SaveTemplate,
    EmptyPrintTables,
    // start
    OpenLocalDatabaseUnusableSettings,
    OpenServerDatabaseUnknownSettings,
    OpenLocalDatabaseUnknownSettings,
    CreateMainDatabase,
};

struct Declared {
    Id id;
    YesDoes yes;
    bool withCancel;
    QString text;  // %1, %2… filled by the caller's values
};

const QList<Declared>& all();
const Declared& declared(Id id);
// Oui loses something stored or typed: Return, Space and Escape must not give it.
bool yesLoses(YesDoes yes);
// The question's text with its values.
QString text(Id id, const QStringList& values = {});

Messages::Answer ask(Id id, const QStringList& values = {});
// Oui given.
bool yes(Id id, const QStringList& values = {});

} // namespace Questions
