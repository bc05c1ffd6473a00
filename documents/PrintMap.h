#pragma once
// How a print job reaches the map: the main window's three print services. Jobs take a PrintMap
// instead of the main window so that tests can record the calls.
#include <QString>
#include <QStringList>

class PrintMap {
public:
    virtual ~PrintMap() = default;
    // Print layout at 1:Echelle, the polygons of Mcle (or of the lots) copied into "temp_print".
    virtual void SetMapScale(int Echelle, const QString& Mcle, const QString& Pos_layer, const QStringList& les_lots,
                             bool New_lyr) = 0;
    // The visible extent as an image file; false when it could not be written.
    virtual bool ExportViewToBmp(const QString& ExportFileName) = 0;
    // Undoes SetMapScale's layout.
    virtual void AfterPrint(bool reshow) = 0;
};

// The main window's map (nothing happens when there is no main window).
class MainWindowPrintMap : public PrintMap {
public:
    void SetMapScale(int Echelle, const QString& Mcle, const QString& Pos_layer, const QStringList& les_lots,
                     bool New_lyr) override;
    bool ExportViewToBmp(const QString& ExportFileName) override;
    void AfterPrint(bool reshow) override;
};
