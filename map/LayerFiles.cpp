#include "map/LayerFiles.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

namespace LayerFiles {

Kind kindOf(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("shp")) return Kind::Shapefile;
    if (ext == QLatin1String("dxf")) return Kind::Dxf;
    if (ext == QLatin1String("dgn")) return Kind::Dgn;
    if (ext == QLatin1String("ttkls")) return Kind::NetworkLayer;
    if (ext == QLatin1String("jp2")) return Kind::Jpeg2000;
    if (ext == QLatin1String("sid")) return Kind::MrSid;
    if (ext == QLatin1String("adf")) return Kind::EsriGrid;
    if (ext == QLatin1String("ecw")) return Kind::Ecw;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return Kind::Jpeg;
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff")) return Kind::Tiff;
    return Kind::Unknown;
}

bool isRaster(Kind kind)
{
    switch (kind) {
    case Kind::Jpeg2000: case Kind::MrSid: case Kind::EsriGrid: case Kind::Ecw: case Kind::Jpeg: case Kind::Tiff:
        return true;
    default:
        return false;
    }
}

bool isVector(Kind kind)
{
    return kind == Kind::Shapefile || kind == Kind::Dxf || kind == Kind::Dgn || kind == Kind::NetworkLayer;
}

namespace {

// Version 8 drawings are compound documents (the same container as old office files).
bool isCompoundDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    static const QByteArray Signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return file.read(8) == Signature;
}

// A whole number stored big-endian, as the index's offsets and lengths are.
qint64 bigEndian(const uchar* bytes)
{
    return (qint64(bytes[0]) << 24) | (qint64(bytes[1]) << 16) | (qint64(bytes[2]) << 8) | qint64(bytes[3]);
}

} // namespace

QString damagedIndex(const QString& shpPath)
{
    const QFileInfo shp(shpPath);
    QString shxPath;
    for (const QString& suffix : {QStringLiteral("shx"), QStringLiteral("SHX"), QStringLiteral("Shx")}) {
        const QString candidate = shp.dir().filePath(shp.completeBaseName() + QLatin1Char('.') + suffix);
        if (QFileInfo::exists(candidate)) {
            shxPath = candidate;
            break;
        }
    }
    if (shxPath.isEmpty() || !shp.isFile()) return {};
    QFile shx(shxPath);
    if (!shx.open(QIODevice::ReadOnly)) return QStringLiteral("son index %1 ne peut pas être ouvert").arg(shx.fileName());
    constexpr qint64 Header = 100, Record = 8;
    const qint64 shxSize = shx.size();
    if (shxSize < Header || (shxSize - Header) % Record != 0)
        return QStringLiteral("son index %1 n'a pas la taille d'un index de formes").arg(QFileInfo(shxPath).fileName());
    const uchar* map = shx.map(0, shxSize);
    if (!map) return QStringLiteral("son index %1 ne peut pas être lu").arg(QFileInfo(shxPath).fileName());
    const qint64 shpSize = shp.size();
    // Offsets and lengths count 16-bit words; a record's 8-byte header precedes its content.
    for (qint64 at = Header, n = 1; at < shxSize; at += Record, ++n) {
        const qint64 offset = bigEndian(map + at) * 2;
        const qint64 length = bigEndian(map + at + 4) * 2;
        if (offset < Header || length < 4 || offset + 8 + length > shpSize)
            return QStringLiteral("l'entrée %1 de son index %2 désigne une forme hors du fichier %3")
                .arg(n)
                .arg(QFileInfo(shxPath).fileName(), shp.fileName());
    }
    return {};
}

QString refusal(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    switch (kindOf(path)) {
    case Kind::Ecw:
        return QStringLiteral("Le fichier %1 est une image ECW : ce format ne peut pas être lu par ce système. "
                              "Convertissez l'image en GeoTIFF (.tif) pour l'ajouter.").arg(name);
    case Kind::MrSid:
        return QStringLiteral("Le fichier %1 est une image MrSID : ce format ne peut pas être lu par ce système. "
                              "Convertissez l'image en GeoTIFF (.tif) pour l'ajouter.").arg(name);
    case Kind::NetworkLayer:
        return QStringLiteral("Le fichier %1 décrit une couche réseau stockée dans une base Access (Layers.mdb) : "
                              "ces couches ne peuvent pas être lues par ce système. "
                              "Ajoutez la couche sous forme de fichier SHP.").arg(name);
    case Kind::Dgn:
        if (isCompoundDocument(path))
            return QStringLiteral("Le fichier %1 est un dessin DGN de version 8 : seuls les dessins DGN de "
                                  "version 7 et les fichiers DXF peuvent être lus. "
                                  "Enregistrez le dessin en DGN version 7 ou en DXF.").arg(name);
        return QString();
    case Kind::Shapefile: {
        const QString damaged = damagedIndex(path);
        if (damaged.isEmpty()) return QString();
        return QStringLiteral("Le fichier %1 ne peut pas être lu : %2. Refaites le fichier SHP (avec son index .shx) "
                              "depuis son origine.").arg(name, damaged);
    }
    case Kind::Unknown:
        return QStringLiteral("Le type du fichier %1 n'est pas reconnu : les thèmes sont des fichiers SHP, DXF, DGN, "
                              "TIF, JPG, JP2 ou des grilles ESRI (.adf).").arg(name);
    default:
        return QString();
    }
}

} // namespace LayerFiles
