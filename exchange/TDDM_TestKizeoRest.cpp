#include "exchange/TDDM_TestKizeoRest.h"

TDDM_TestKizeoRest* DDM_TestKizeoRest = nullptr;

TDDM_TestKizeoRest::TDDM_TestKizeoRest(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DDM_TestKizeoRest"));
    setWindowTitle(QStringLiteral("Formulaires Kizeo"));
}
