#pragma once
// "Fichier BMP --> JPEG": every bitmap of a folder written beside it as a JPEG of quality 90,
// named with the bitmap's name cut after its first dot ("plan.final.bmp" gives "plan.jpg").
#include <QString>
#include <QStringList>

namespace BitmapToJpeg {

struct Result {
    int converted = 0;
    QStringList unreadable; // bitmaps that could not be read or written
    QString message;        // empty when every bitmap was converted
};

Result convertFolder(const QString& folder);

} // namespace BitmapToJpeg
