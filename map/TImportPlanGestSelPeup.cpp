#include "map/TImportPlanGestSelPeup.h"

TImportPlanGestSelPeup* ImportPlanGestSelPeup = nullptr;

TImportPlanGestSelPeup::TImportPlanGestSelPeup(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImportPlanGestSelPeup"));
    setWindowTitle(QStringLiteral("Plan de gestion"));
}
