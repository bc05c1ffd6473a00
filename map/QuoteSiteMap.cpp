#include "map/QuoteSiteMap.h"

#include "platform/Paths.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

bool QuoteSiteMap::make(const QString& imageFile, const QString& idProp, const QStringList& prescriptions)
{
    if (!window_) return false;
    QStringList keys = prescriptions.mid(0, Slots);
    while (keys.size() < Slots) keys << QString();
    window_->SetMapScale(Scale, QString(), Global_v::Layer_prescription, keys, true);
    window_->ShowPropriete(idProp, QString());
    const bool written = window_->ExportViewToBmp(Paths::resolve(imageFile));
    window_->AfterPrint(true);
    return written;
}
