#include "map/QuoteSiteMap.h"

#include <qgsvectorlayer.h>

#include "map/MapLink.h"
#include "map/MapPrint.h"
#include "map/MapWorkspace.h"
#include "platform/Paths.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

bool QuoteSiteMap::make(const QString& imageFile, const QString& idProp, const QStringList& prescriptions)
{
    if (!window_) return false;
    const bool legendHidden = window_->legendArea()->isHidden();
    QStringList keys = prescriptions.mid(0, Slots);
    while (keys.size() < Slots) keys << QString();
    window_->SetMapScale(Scale, QString(), Global_v::Layer_prescription, keys, true);
    MapWorkspace* map = window_->mapWorkspace();
    // The map of a site: its lots are what the crew finds on the ground, whatever the setting that
    // hides them in the technical documents' maps.
    if (map && !Global_v::Layer_lot.isEmpty()) map->setLayerVisible(Global_v::Layer_lot, true);
    window_->ShowPropriete(idProp, QString());
    const bool written = window_->ExportViewToBmp(Paths::resolve(imageFile));
    window_->AfterPrint(true);
    if (map) {
        // The print's own layers go once the image is made: the map and its legend are as they were.
        map->removeLayer(MapPrint::PrintLayer);
        map->removeLayer(MapLink::PropertyLayer);
        if (QgsVectorLayer* lots = map->vectorLayer(Global_v::Layer_lot)) lots->removeSelection();
        map->refresh();
    }
    if (legendHidden) window_->legendArea()->hide();
    return written;
}
