/*
 * Draws a synthetic aerial view of a stand and saves it as one JPEG per owner and lot pair read
 * from Inf_prop in the main database, into the data root's JPG_PAF folder. Only owners whose
 * number is at most the given limit get photos. The query runs on its own connection, named with a
 * UUID so it cannot clash with another open connection. The first failed query or save stops the
 * work and yields the French message.
 */
#include "shell/DemoPictures.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include "platform/DbConnection.h"

namespace DemoPictures {
namespace {

// A stand seen from above: a clearing and crowns of trees, drawn without text.
QImage lotPhoto(int seed)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(120, 150, 80));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(196, 180, 120));
    // The clearing moves sideways with the seed: seed 7 gives 7 % 5 = 2, so its centre is at x =
    // 280.
    painter.drawEllipse(QPointF(200 + seed % 5 * 40, 240), 140, 90);
    for (int i = 0; i < 90; ++i) {
        // Crown centres wrap modulo the image size, so each lies inside the picture; for example,
        // i = 1 with seed 0 gives (137, 89).
        const int x = (i * 137 + seed * 53) % 640, y = (i * 89 + seed * 31) % 480;
        painter.setBrush(QColor(30 + i % 3 * 15, 80 + i % 4 * 12, 40));
        painter.drawEllipse(QPointF(x, y), 18 + i % 4 * 4, 18 + i % 3 * 4);
    }
    return image;
}

} // namespace

bool writeLotPhotos(const QString& dataRoot, int owners, QString* error)
{
    const QString folder = QDir(dataRoot).filePath(QStringLiteral("JPG_PAF"));
    const QString connection = QStringLiteral("demo_pictures_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    {
        QSqlDatabase db = DbConnection::openSqlite(connection, QDir(dataRoot).filePath(QStringLiteral("MDB/DataKaldo.mdb")), false);
        QSqlQuery lots(db);
        lots.prepare(QStringLiteral("SELECT DISTINCT NO_ACT, NO_PROP FROM Inf_prop ORDER BY NO_ACT, NO_PROP"));
        if (!lots.exec()) ok = false;
        for (int n = 0; ok && lots.next(); ++n) {
            // This stops at the first row whose owner number exceeds the limit, so it relies on
            // the query's ORDER BY NO_ACT.
            if (lots.value(0).toInt() > owners) break;
            const QString name = lots.value(0).toString() + lots.value(1).toString() + QStringLiteral(".jpg");
            // n counts the lots written so far, so each photo is drawn differently; a failed save
            // ends the loop through ok.
            ok = lotPhoto(n).save(QDir(folder).filePath(name), "JPG", 85);
        }
    }
    // This runs after the block, once the query and database handle are gone, so the connection
    // can be removed.
    DbConnection::closeConnection(connection);
    if (!ok && error) *error = QStringLiteral("Les photos de démonstration n'ont pas pu être écrites dans %1.").arg(folder);
    return ok;
}

} // namespace DemoPictures
