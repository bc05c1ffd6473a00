#include "map/LayerFiles.h"

#include <QFile>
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

} // namespace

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
    case Kind::Unknown:
        return QStringLiteral("Le type du fichier %1 n'est pas reconnu : les thèmes sont des fichiers SHP, DXF, DGN, "
                              "TIF, JPG, JP2 ou des grilles ESRI (.adf).").arg(name);
    default:
        return QString();
    }
}

} // namespace LayerFiles
