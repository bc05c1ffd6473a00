#include "sheets/TInfo_exec.h"

TInfo_exec* Info_exec = nullptr;

TInfo_exec::TInfo_exec(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Info_exec"));
    setWindowTitle(QStringLiteral("Rapport d'exécution"));
}
