#include "sheets/TInfo_pres.h"

TInfo_pres* Info_pres = nullptr;

TInfo_pres::TInfo_pres(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Info_pres"));
    setWindowTitle(QStringLiteral("Prescription"));
}
