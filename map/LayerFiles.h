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
// damaged shapefile is refused, see damage).
QString refusal(const QString& path);

// Why a shapefile cannot be read whole (damagedIndex, then damagedTable), or empty.
QString damage(const QString& shpPath);

// Why the index (.shx) beside a shapefile cannot be followed, or empty when it can: a record placed
// before the first shape or reaching past the end of the .shp (zeroed records, a cut .shp), an
// index of the wrong size. The map library draws such a layer empty without a word. A missing
// index is left to the map library, which rebuilds it or refuses the layer.
QString damagedIndex(const QString& shpPath);

// Why the table (.dbf) beside a shapefile does not give every shape its row, or empty: a missing
// table (the map library opens the shapes without attributes), one shorter than its header
// announces (a copy cut short: the map library opens the rows it finds and no more), one whose
// row count is not the index's shape count. Bytes past the announced rows are not a damage.
QString damagedTable(const QString& shpPath);

} // namespace LayerFiles
