#include "exchange/TMAJListesKizeo.h"

TMAJListesKizeo* MAJListesKizeo = nullptr;

TMAJListesKizeo::TMAJListesKizeo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MAJListesKizeo"));
    setWindowTitle(QStringLiteral("Listes de choix Kizeo"));
}
