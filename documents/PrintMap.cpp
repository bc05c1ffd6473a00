/*
 * Forwards each print-map service to the main window given at construction, or else to the global
 * F_main; with neither, calls do nothing.
 */
#include "documents/PrintMap.h"

#include "shell/TF_main.h"

TF_main* MainWindowPrintMap::window() const { return window_ ? window_ : F_main; }

void MainWindowPrintMap::SetMapScale(int Echelle, const QString& Mcle, const QString& Pos_layer,
                                     const QStringList& les_lots, bool New_lyr)
{
    if (TF_main* w = window()) w->SetMapScale(Echelle, Mcle, Pos_layer, les_lots, New_lyr);
}

bool MainWindowPrintMap::ExportViewToBmp(const QString& ExportFileName)
{
    TF_main* w = window();
    // With no window, no image is written, so the export reports false.
    return w && w->ExportViewToBmp(ExportFileName);
}

void MainWindowPrintMap::AfterPrint(bool reshow)
{
    if (TF_main* w = window()) w->AfterPrint(reshow);
}
