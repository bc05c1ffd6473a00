#include "exchange/TUpdate_version.h"

TUpdate_version* Update_version = nullptr;

TUpdate_version::TUpdate_version(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Update_version"));
    setWindowTitle(QStringLiteral("Mise à jour"));
}
