#include "sheets/TInfo_peup.h"

TInfo_peup* Info_peup = nullptr;

TInfo_peup::TInfo_peup(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Info_peup"));
    setWindowTitle(QStringLiteral("Peuplement"));
}
