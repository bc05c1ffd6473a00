#pragma once
// The previous GPS import set aside before a new one: Recup_garmin_p.* and Recup_garmin.* renamed
// under the first number that is free for all six archived names and their sidecar files, so that
// no earlier archive is ever overwritten and nothing is deleted that was not archived.
#include <QString>

namespace GpsArchive {

inline const QString Points = QStringLiteral("Recup_garmin_p");
inline const QString Tracks = QStringLiteral("Recup_garmin");

// The smallest n from 1 for which no Recup_garmin_p<n> nor Recup_garmin<n> file exists.
int freeNumber(const QString& folder);

// Renames the existing files of the current import to that number. Answers the number used (0
// when there was nothing to archive), -1 with a French reason when a file cannot be renamed; the
// files not yet renamed then stay where they were.
int archive(const QString& folder, QString* error);
// Puts the files archived under number back in place of the current import (an import that
// failed after archiving); false when one of them stays.
bool restore(const QString& folder, int number);

} // namespace GpsArchive
