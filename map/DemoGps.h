#pragma once
// GPS surveys of a demonstration data root, so that a new user can try the GPS import without a
// receiver: Projet/FileOut.txt (the older text export, imported when no receiver is plugged in)
// and Garmin/Releve_demo.gpx (the same walk as GPX, read when FileOut.txt is set aside and the
// folder question is answered). Both follow the outline of the first demonstration lot.
#include <QString>

namespace DemoGps {

// x, y: the lower-left corner of the first lot in MTM (EPSG epsg); the lot is width × height.
bool write(const QString& dataRoot, int epsg, double x, double y, double width, double height, QString* error);

} // namespace DemoGps
