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

class TF_main;

// The main window's map (the program's own when none is given; nothing happens without one).
class MainWindowPrintMap : public PrintMap {
public:
    explicit MainWindowPrintMap(TF_main* window = nullptr) : window_(window) {}
    void SetMapScale(int Echelle, const QString& Mcle, const QString& Pos_layer, const QStringList& les_lots,
                     bool New_lyr) override;
    bool ExportViewToBmp(const QString& ExportFileName) override;
    void AfterPrint(bool reshow) override;

private:
    TF_main* window() const;
    TF_main* window_;
};
