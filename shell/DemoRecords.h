#pragma once
// The owners, lots, stands, prescriptions, execution reports and works lines of the demonstration
// data, written over the reference data of DemoReference (which must be in place). Prescription
// numbers follow the agencies' counters, or the sector counters, which are advanced to match.
#include <QSqlDatabase>

#include "shell/DemoData.h"

namespace DemoRecords {

inline constexpr int FirstPrescription = 230001; // serial: year 23, then the counter

// Throws DemoRows::Error.
DemoData::Counts write(const QSqlDatabase& db, const DemoData::Options& options);

} // namespace DemoRecords
