#pragma once
// The field sets of the export shapefiles handed to the ministry, the regional agencies and the
// provincial system. Their readers take the fields by position and format, so names, order,
// kinds, widths and decimals are fixed here once and never derived from the data.
#include <QString>
#include <QVector>

namespace ExportFieldSets {

enum class Kind { Character, Float, Date };

struct Field {
    QString name;
    Kind kind = Kind::Character;
    int width = 0;
    int decimals = 0;
};

// Works polygons: "BSL", "GAS" or "MRN"; any other text gives no field.
QVector<Field> works(const QString& version);
// Management-plan stands: "GAS", or the agency set for any other text.
QVector<Field> plan(const QString& version);

} // namespace ExportFieldSets
