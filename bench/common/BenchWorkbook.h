#pragma once
// A sheet of a benchmark's field-form workbook, written by GDAL's own writer: a column whose first
// value is a double holds number cells, the others text cells.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <gdal.h>
#include <ogr_api.h>

inline void writeSheet(GDALDatasetH ds, const char* name, const QStringList& columns, int rows,
                       const std::function<QVariant(int row, int column)>& value)
{
    OGRLayerH layer = GDALDatasetCreateLayer(ds, name, nullptr, wkbNone, nullptr);
    for (int c = 0; c < columns.size(); ++c) {
        const bool number = value(0, c).type() == QVariant::Double;
        OGRFieldDefnH field = OGR_Fld_Create(columns[c].toUtf8().constData(), number ? OFTReal : OFTString);
        OGR_L_CreateField(layer, field, TRUE);
        OGR_Fld_Destroy(field);
    }
    for (int r = 0; r < rows; ++r) {
        OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = value(r, c);
            if (v.type() == QVariant::Double) OGR_F_SetFieldDouble(f, c, v.toDouble());
            else OGR_F_SetFieldString(f, c, v.toString().toUtf8().constData());
        }
        if (OGR_L_CreateFeature(layer, f) != OGRERR_NONE) qFatal("no row in sheet %s", name);
        OGR_F_Destroy(f);
    }
}
