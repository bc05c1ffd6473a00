#pragma once
// What kind of layer a file gives, decided by its extension, and the formats this system cannot
// read. No map library needed.
#include <QString>

namespace LayerFiles {

enum class Kind {
    Shapefile,   // .shp
    Dxf,         // .dxf drawing
    Dgn,         // .dgn drawing (version 7)
    NetworkLayer,// .ttkls: a layer whose features sit in an Access database (Layers.mdb)
    Jpeg2000,    // .jp2
    MrSid,       // .sid
    EsriGrid,    // .adf: one file of an ESRI grid folder; the layer is the folder
    Ecw,         // .ecw
    Jpeg,        // .jpg, .jpeg
    Tiff,        // .tif, .tiff
    Unknown,
};

Kind kindOf(const QString& fileName);
bool isRaster(Kind kind);
bool isVector(Kind kind);

// The name filter of the theme panel.
inline const QString AddableMask =
    QStringLiteral("*.shp;*.dxf;*.dgn;*.ecw;*.sid;*.tif;*.adf;*.ttkls;*.jpg;*.jp2");

// French message explaining why the file cannot be added, or empty when it can be tried.
// path is the full path (a DGN drawing is looked into: version 8 drawings cannot be read; a
// shapefile whose index is damaged is refused, see damagedIndex).
QString refusal(const QString& path);

// Why the index (.shx) beside a shapefile cannot be followed, or empty when it can: a record placed
// before the first shape or reaching past the end of the .shp (zeroed records, a cut .shp), an
// index of the wrong size. The map library draws such a layer empty without a word. A missing
// index is left to the map library, which rebuilds it or refuses the layer.
QString damagedIndex(const QString& shpPath);

} // namespace LayerFiles
