#pragma once
// The previous GPS import set aside before a new one: Recup_garmin_p.* and Recup_garmin.* take
// the first number that is free for all six archived names and their sidecar files, so that no
// earlier archive is ever overwritten and nothing is deleted that was not archived. The archive
// and the new import go in place in the same crash-safe swap as the layers (GpsFiles).
#include <QString>
#include <QVector>

namespace GpsArchive {

inline const QString Points = QStringLiteral("Recup_garmin_p");
inline const QString Tracks = QStringLiteral("Recup_garmin");

// The smallest n from 1 for which no Recup_garmin_p<n> nor Recup_garmin<n> file exists.
int freeNumber(const QString& folder);

// A file of the current import and the name it takes archived (names inside the folder).
struct Move {
    QString from, to;
};
// The files of the current import that exist, with their names under number; empty when there is
// nothing to archive.
QVector<Move> moves(const QString& folder, int number);

} // namespace GpsArchive
