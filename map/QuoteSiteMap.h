#pragma once
// The quote's site map drawn by the main window's map: the chosen prescriptions' parcels at
// 1:15000 in the print layer, the property of the lot outlined and centred, the view written to
// the image file, then the window put back.
#include "billing/TDDM_DevisOperation.h"

class TF_main;

class QuoteSiteMap : public SiteMapMaker {
public:
    explicit QuoteSiteMap(TF_main* window) : window_(window) {}
    bool make(const QString& imageFile, const QString& idProp, const QStringList& prescriptions) override;

    static constexpr int Scale = 15000;
    // The print searches take a hundred prescription numbers, the unused ones empty.
    static constexpr int Slots = 100;

private:
    TF_main* window_;
};
