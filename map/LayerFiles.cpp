/*
 * Sorts a layer file into a kind by its extension and tells which kinds are raster or vector. For
 * shapefiles it checks the parts against one another. Each .shx entry must point inside the .shp,
 * and the .dbf header must fit the table's size and match the number of .shx entries. damage
 * returns the first French reason found. refusal turns a kind or a damage into the French message
 * shown when a file cannot be added, and gives empty when it can.
 */
#include "map/LayerFiles.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

namespace LayerFiles {

Kind kindOf(const QString& fileName)
{
    // Only the last suffix counts, lowercased: "ROADS.SHP" is a shapefile, "scan.old.tif" a TIFF,
    // and a name without an extension is Unknown.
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
    // Dxf, Dgn, Shapefile and NetworkLayer fall to default here; Unknown counts as neither raster
    // nor vector in both functions.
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
    // A file that cannot be opened is not taken for a compound document, so refusal lets it
    // through like any other .dgn.
    if (!file.open(QIODevice::ReadOnly)) return false;
    static const QByteArray Signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // A file shorter than 8 bytes reads fewer bytes and never matches.
    return file.read(8) == Signature;
}

// A whole number stored big-endian, as the index's offsets and lengths are.
qint64 bigEndian(const uchar* bytes)
{
    // Bytes 00 00 00 32 give 50. Each byte is widened before its shift, so a top byte of 0x80 or
    // more still gives a positive number.
    return (qint64(bytes[0]) << 24) | (qint64(bytes[1]) << 16) | (qint64(bytes[2]) << 8) | qint64(bytes[3]);
}

// The file beside a shapefile with the extension given, whatever its letter case; empty when none.
QString sidecar(const QFileInfo& shp, const QString& extension)
{
    const QString base = shp.completeBaseName() + QLatin1Char('.');
    // For "dbf" this tries "dbf", then "DBF", by direct lookup.
    for (const QString& suffix : {extension, extension.toUpper()}) {
        const QString candidate = shp.dir().filePath(base + suffix);
        if (QFileInfo::exists(candidate)) return candidate;
    }
    // The directory listing catches mixed spellings such as "Dbf", since QDir name filters ignore
    // case unless CaseSensitive is set.
    const QStringList found = shp.dir().entryList({base + extension}, QDir::Files);
    return found.isEmpty() ? QString() : shp.dir().filePath(found.first());
}

} // namespace

QString damagedIndex(const QString& shpPath)
{
    const QFileInfo shp(shpPath);
    const QString shxPath = sidecar(shp, QStringLiteral("shx"));
    // With no index or no .shp file, there is nothing to check here, so no damage is reported.
    if (shxPath.isEmpty() || !shp.isFile()) return {};
    QFile shx(shxPath);
    if (!shx.open(QIODevice::ReadOnly)) return QStringLiteral("son index %1 ne peut pas être ouvert").arg(shx.fileName());
    constexpr qint64 Header = 100, Record = 8;
    const qint64 shxSize = shx.size();
    // The header takes 100 bytes and each entry 8: a 124-byte index holds 3 entries, and a
    // 130-byte one is rejected.
    if (shxSize < Header || (shxSize - Header) % Record != 0)
        return QStringLiteral("son index %1 n'a pas la taille d'un index de formes").arg(QFileInfo(shxPath).fileName());
    // The mapping lasts until shx is closed when the function returns.
    const uchar* map = shx.map(0, shxSize);
    if (!map) return QStringLiteral("son index %1 ne peut pas être lu").arg(QFileInfo(shxPath).fileName());
    const qint64 shpSize = shp.size();
    // Offsets and lengths count 16-bit words; a record's 8-byte header precedes its content.
    for (qint64 at = Header, n = 1; at < shxSize; at += Record, ++n) {
        const qint64 offset = bigEndian(map + at) * 2;
        const qint64 length = bigEndian(map + at + 4) * 2;
        // An offset of 50 words is byte 100 and a length of 10 words is 20 bytes, so that record
        // needs a .shp of at least 100 + 8 + 20 = 128 bytes. A length under 4 bytes cannot hold
        // the shape type, and an offset under 100 falls in the .shp header.
        if (offset < Header || length < 4 || offset + 8 + length > shpSize)
            return QStringLiteral("l'entrée %1 de son index %2 désigne une forme hors du fichier %3")
                .arg(n)
                .arg(QFileInfo(shxPath).fileName(), shp.fileName());
    }
    return {};
}

QString damagedTable(const QString& shpPath)
{
    const QFileInfo shp(shpPath);
    // Without a .shp there is nothing to judge, but a .shp with no .dbf at all is damage.
    if (!shp.isFile()) return {};
    const QString dbfPath = sidecar(shp, QStringLiteral("dbf"));
    if (dbfPath.isEmpty())
        return QStringLiteral("son fichier de données %1 est absent").arg(shp.completeBaseName() + QStringLiteral(".dbf"));
    const QString dbfName = QFileInfo(dbfPath).fileName();
    QFile dbf(dbfPath);
    if (!dbf.open(QIODevice::ReadOnly)) return QStringLiteral("son fichier de données %1 ne peut pas être ouvert").arg(dbfName);
    const QByteArray head = dbf.read(32);
    // Fewer than 32 bytes cannot hold the header fields read below.
    if (head.size() < 32) return QStringLiteral("son fichier de données %1 n'est pas une table dBASE").arg(dbfName);
    const auto byte = [&head](int i) { return qint64(quint8(head[i])); };
    // Little-endian, as dBASE stores them: the record count in bytes 4 to 7, the header length in
    // 8 and 9, the record length in 10 and 11.
    const qint64 records = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    const qint64 headerLength = byte(8) | byte(9) << 8, recordLength = byte(10) | byte(11) << 8;
    // A header length of at least 33 is required, beyond the fixed 32 bytes; a record length of 0
    // is rejected before it could divide by zero below.
    if (recordLength < 1 || headerLength < 33)
        return QStringLiteral("son fichier de données %1 n'est pas une table dBASE").arg(dbfName);
    // Counts whole records only. A 1000-byte file with a 97-byte header and 50-byte records holds
    // 18, so a header announcing 20 is incomplete. A file shorter than its header holds 0.
    const qint64 held = qMax<qint64>(0, dbf.size() - headerLength) / recordLength;
    if (held < records)
        return QStringLiteral("son fichier de données %1 est incomplet : son en-tête annonce %2 enregistrement(s), sa taille en "
                              "contient %3")
            .arg(dbfName)
            .arg(records)
            .arg(held);
    const QString shxPath = sidecar(shp, QStringLiteral("shx"));
    // -1 when there is no index; records are then not compared with shapes.
    const qint64 shapes = shxPath.isEmpty() ? -1 : (QFileInfo(shxPath).size() - 100) / 8;
    if (shapes >= 0 && shapes != records)
        return QStringLiteral("son fichier de données %1 a %2 enregistrement(s) pour %3 forme(s)").arg(dbfName).arg(records).arg(shapes);
    return {};
}

QString damage(const QString& shpPath)
{
    const QString index = damagedIndex(shpPath);
    // The index is checked first and the table only when the index is sound, so at most one reason
    // is given.
    return index.isEmpty() ? damagedTable(shpPath) : index;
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
        // Only a compound-document drawing is refused; any other .dgn gives no message.
        if (isCompoundDocument(path))
            return QStringLiteral("Le fichier %1 est un dessin DGN de version 8 : seuls les dessins DGN de "
                                  "version 7 et les fichiers DXF peuvent être lus. "
                                  "Enregistrez le dessin en DGN version 7 ou en DXF.").arg(name);
        return QString();
    case Kind::Shapefile: {
        // A sound shapefile gives an empty refusal.
        const QString damaged = damage(path);
        if (damaged.isEmpty()) return QString();
        return QStringLiteral("Le fichier %1 ne peut pas être lu : %2. Refaites le fichier SHP (avec son index .shx et "
                              "sa table .dbf) depuis son origine.").arg(name, damaged);
    }
    case Kind::Unknown:
        return QStringLiteral("Le type du fichier %1 n'est pas reconnu : les thèmes sont des fichiers SHP, DXF, DGN, "
                              "TIF, JPG, JP2 ou des grilles ESRI (.adf).").arg(name);
    // Dxf, Jpeg2000, EsriGrid, Jpeg and Tiff are accepted with no message.
    default:
        return QString();
    }
}

} // namespace LayerFiles
