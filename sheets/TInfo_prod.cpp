#include "sheets/TInfo_prod.h"

TInfo_prod* Info_prod = nullptr;

TInfo_prod::TInfo_prod(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Info_prod"));
    setWindowTitle(QStringLiteral("Propriétaire"));
}
