#pragma once
// The map's result layer as the report catalogue fills it: the main window implements the three
// operations; tests record them.
#include <QString>

class ReportTable;

class MapResultLayer {
public:
    virtual ~MapResultLayer() = default;
    // Empties and recreates the result layer.
    virtual void CreateNewResultat(const QString& Champ) = 0;
    // Copies into it the shapes of layer Le_shp_to_search whose field Le_champ_to_search is Le_id.
    virtual void AddPolyToResultat(const QString& Le_champ_to_search, const QString& Le_id,
                                   const QString& Le_shp_to_search) = 0;
    virtual void SaveResultat() = 0;
};

namespace MapResult {

// The layers of the keys, from the program's layer roles.
struct Layers {
    QString lot, stand, prescription, works;
};

// The rows' key column of a result field ("ID_PRESC" is read from NO_PRESC); empty when the field
// builds no result.
QString keyColumn(const QString& Champ);

// Create_resultat: recreates the layer, adds the shapes of every row whose key is not empty, saves.
// A field that builds no result leaves the layer alone.
void build(const ReportTable& rows, const QString& Champ, const Layers& layers, MapResultLayer& layer);

} // namespace MapResult
