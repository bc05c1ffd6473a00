#pragma once
// The owners, lots, stands, prescriptions, execution reports and works lines of the demonstration
// data, written over the reference data of DemoReference (which must be in place). Prescription
// numbers follow the agencies' counters, or the sector counters, which are advanced to match.
#include <QSqlDatabase>
#include <QString>

#include "shell/DemoData.h"

namespace DemoRecords {

inline constexpr int FirstPrescription = 230001; // serial: year 23, then the counter

// The owner number (NO_ACT, four characters) of the n-th demonstration owner from 1: four digits
// up to 9999, as the program numbers owners; past that a letter and three base-36 characters
// (A000, A001, …), which still fit the column and which the program's numbering passes over.
QString ownerNumber(int n);
inline constexpr int MaxOwners = 9999 + 26 * 36 * 36 * 36;

// Throws DemoRows::Error.
DemoData::Counts write(const QSqlDatabase& db, const DemoData::Options& options);

} // namespace DemoRecords
