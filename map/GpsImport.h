#pragma once
// "Récupérer les données GPS": the previous import archived, then the tracks and waypoints read
// from a receiver, else from FileOut.txt of the project folder, else from a folder of GPX files
// that the user picks, and written as Recup_garmin.shp and Recup_garmin_p.shp in the project
// folder. Runs without a screen: the caller gives the mounted folders and the folder question.
// Every way through ends with a French message: what was written and where, or why nothing was;
// when nothing is written the previous import stays as it was.
#include <QString>
#include <QStringList>
#include <functional>

#include "map/GpsFiles.h"

namespace GpsImport {

struct Request {
    QString projectFolder;
    int epsg = 0;
    QStringList mounts;                        // where receivers are looked for
    GpsFiles::DateFilter filter;
    std::function<QString()> chooseGpxFolder;  // empty answer: cancelled
};

struct Outcome {
    bool saved = false;   // the two layers were written
    int archivedAs = 0;   // number the previous import was archived under (0: none)
    QString source;       // receiver identity, FileOut.txt or the chosen folder
    int tracks = 0, waypoints = 0, skipped = 0;
    QString message;      // to show, whatever the outcome
};

Outcome run(const Request& request);

inline const QString TextFileName = QStringLiteral("FileOut.txt");

} // namespace GpsImport
