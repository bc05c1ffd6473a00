#pragma once
// GDAL recodes a shapefile's texts between UTF-8 and the code page its table declares (.cpg,
// language byte) unless the SHAPE_ENCODING setting says otherwise; the map library empties that
// setting for the whole process as soon as its first layer opens (it recodes by itself), after
// which texts written through GDAL would land as UTF-8 bytes in a table that declares another
// code page. A writer of the program's own holds a Scope while it writes: on its thread, GDAL
// then recodes into the code page the writer declares.
#include <QByteArray>

namespace ShapefileCodePage {

class Scope {
public:
    // encoding: the name GDAL declares the table with ("CP1252", "UTF-8").
    explicit Scope(const char* encoding);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    QByteArray previous_;
    bool hadPrevious_ = false;
};

} // namespace ShapefileCodePage
