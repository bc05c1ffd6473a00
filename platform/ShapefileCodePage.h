#pragma once
// GDAL recodes a shapefile's texts between UTF-8 and the code page its table declares (.cpg,
// language byte) unless the SHAPE_ENCODING setting says otherwise; the map library empties that
// setting for the whole process as soon as its first layer opens (it recodes by itself), after
// which texts written through GDAL would land as UTF-8 bytes in a table that declares another
// code page. A writer of the program's own holds a Scope while it writes: on its thread, GDAL
// then recodes into the code page the writer declares.
#include <QByteArray>
#include <QString>

namespace ShapefileCodePage {

// The code page a shapefile's table declares, as a Qt codec name ("windows-1252", "UTF-8"): its
// .cpg, else the language byte of its .dbf (shp: the .shp or the .dbf). Empty when it declares
// none, or one Qt does not know. What a layer's entry in the project file says does not count: a
// table restored from a backup or copied from another tool keeps its own.
QByteArray declared(const QString& shp);

// Gives the table written (toDbf) the language byte of the table it replaces (fromDbf): a writer
// sets its own (none, or another code page's), and the tools that read no .cpg go by it. Nothing to
// do when fromDbf is absent. False with a French reason.
bool keepLanguageByte(const QString& fromDbf, const QString& toDbf, QString* why);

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
