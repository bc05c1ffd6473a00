#include "documents/PrintMap.h"

#include "shell/TF_main.h"

void MainWindowPrintMap::SetMapScale(int Echelle, const QString& Mcle, const QString& Pos_layer,
                                     const QStringList& les_lots, bool New_lyr)
{
    if (F_main) F_main->SetMapScale(Echelle, Mcle, Pos_layer, les_lots, New_lyr);
}

bool MainWindowPrintMap::ExportViewToBmp(const QString& ExportFileName)
{
    return F_main && F_main->ExportViewToBmp(ExportFileName);
}

void MainWindowPrintMap::AfterPrint(bool reshow)
{
    if (F_main) F_main->AfterPrint(reshow);
}
