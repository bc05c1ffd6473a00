#include "sheets/TInfo_peup.h"

TInfo_peup* Info_peup = nullptr;

void TInfo_peup::InitInfo_peup(QObject*, const QString&) {}

TInfo_peup::TInfo_peup(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Info_peup"));
    setWindowTitle(QStringLiteral("Peuplement"));
}
