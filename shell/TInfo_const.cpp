#include "shell/TInfo_const.h"

TInfo_const* Info_const = nullptr;

TInfo_const::TInfo_const(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Info_const"));
    setWindowTitle(QStringLiteral("Constantes"));
}
