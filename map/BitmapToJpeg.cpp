/*
 * Converts each bitmap of a folder into a JPEG beside it, carrying on past failures and collecting
 * their names into the result and a French message.
 */
#include "map/BitmapToJpeg.h"

#include <QDir>
#include <QImage>
#include <QSaveFile>

namespace BitmapToJpeg {

Result convertFolder(const QString& folder)
{
    Result r;
    const QDir dir(folder);
    // Name filters ignore case: PLAN.BMP is a bitmap too.
    for (const QString& name : dir.entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name)) {
        const QImage image(dir.filePath(name), "BMP");
        const QString jpeg = name.left(name.indexOf('.') + 1) + QStringLiteral("jpg");
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // save leaves any existing JPEG of that name as it was.
        QSaveFile out(dir.filePath(jpeg));
        // A failure at any step (reading, opening, encoding or committing) counts the bitmap as
        // unreadable.
        if (image.isNull() || !out.open(QIODevice::WriteOnly) || !image.save(&out, "JPG", 90) || !out.commit()) {
            r.unreadable << name;
            continue;
        }
        ++r.converted;
    }
    if (!r.unreadable.isEmpty())
        r.message = QStringLiteral("Ces images n'ont pas pu être converties en JPEG :\n%1").arg(r.unreadable.join('\n'));
    return r;
}

} // namespace BitmapToJpeg
