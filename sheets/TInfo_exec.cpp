#include "sheets/TInfo_exec.h"

#include "platform/Dataset.h"
#include "shell/TDataModule1.h"

TInfo_exec* Info_exec = nullptr;

void TInfo_exec::InitInfo_exec(QObject*, const QString&) {}
bool TInfo_exec::DBNavigator1Click(NavigatorButton Button)
{
    // Until the sheet has its navigator: what its two buttons do to the report.
    Dataset* report = DataModule1 ? DataModule1->Inf_rap : nullptr;
    if (!report || !report->active()) return false;
    if (Button == NavigatorButton::Edit) return report->isEditing() || report->edit();
    return !report->isEditing() || report->post();
}

TInfo_exec::TInfo_exec(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Info_exec"));
    setWindowTitle(QStringLiteral("Rapport d'exécution"));
}
