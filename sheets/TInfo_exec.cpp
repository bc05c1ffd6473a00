#include "sheets/TInfo_exec.h"

TInfo_exec* Info_exec = nullptr;

void TInfo_exec::InitInfo_exec(QObject*, const QString&) {}
bool TInfo_exec::DBNavigator1Click(NavigatorButton) { return true; }

TInfo_exec::TInfo_exec(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Info_exec"));
    setWindowTitle(QStringLiteral("Rapport d'exécution"));
}
