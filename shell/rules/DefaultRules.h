#pragma once
// Defaults of new and saved rows: the link fields of child rows, the stand's species summaries,
// the removal percentage of a prescription species, the municipality filter by cadastral unit
// and the dictionary name of a new pick-list entry.
#include <QString>
#include <QStringList>

class Dataset;
class Rules;

namespace DefaultRules {

// Six 3-character species codes joined by "/" (23 characters), each padded with blanks or cut.
QString speciesSummary(const QStringList& codes);
// The dictionary a pick-list statement reads: the value compared with DICTIONNAIRE (a bound
// parameter or a quoted literal), else the text between the first two double quotes.
QString dictionaryOf(const Dataset& ds);

void certificateNewRecord(Dataset& ds, const Rules& rules);
void callNewRecord(Dataset& ds, const Rules& rules);
void followUpNewRecord(Dataset& ds, const Rules& rules);
// A lot's remarks row: the current lot's keys, or its owner's number when the owner has no lot.
void remarksNewRecord(Dataset& ds, const Rules& rules);
void lotBeforePost(Dataset& ds, const Rules& rules);
void standBeforeEdit(Dataset& ds, const Rules& rules);
void standBeforePost(Dataset& ds, const Rules& rules);
void standChildNewRecord(Dataset& ds, const Rules& rules);   // wwInf_inv, mem_peup
void speciesNewRecord(Dataset& ds, const Rules& rules);      // wwPresc_inv
void plantNewRecord(Dataset& ds, const Rules& rules);        // Demande
void reportPlantNewRecord(Dataset& ds, const Rules& rules);  // Demande_exec
// A report's text row (Rap_memo), begun by the first thing typed in it: the report's key, "N", "N".
void reportTextNewRecord(Dataset& ds, const Rules& rules);
void rateNewRecord(Dataset& ds, const Rules& rules);         // Taux, wwMemotrav: the current work's code
void agencyNewRecord(Dataset& ds, const Rules& rules);
void sectorNewRecord(Dataset& ds, const Rules& rules);
bool municipalityAccepted(Dataset& ds, const Rules& rules);
void dictionaryNewRecord(Dataset& ds, const Rules& rules);   // ADODict_list, ADODict_list2

} // namespace DefaultRules
