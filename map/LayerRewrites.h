#pragma once
// Tells whoever holds shape numbers of a layer (the information window's tree) that the layer's
// files were rewritten: a shapefile's shape numbers are row numbers, and may name other shapes
// since.
#include <QObject>
#include <QString>

class LayerRewrites : public QObject {
    Q_OBJECT
public:
    static LayerRewrites& instance();

signals:
    void rewritten(const QString& layerName);
    // The layer was read again because another program changed its files (after rewritten): the
    // tools forget every shape number they held for it, picks included.
    void reread(const QString& layerName);
};
