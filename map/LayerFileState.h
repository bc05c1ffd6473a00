#pragma once
// What this program read of a shapefile layer, against its files as they are now. Several
// workstations may edit the layers of one shared data root: a program that rewrote a layer from
// the copy it read earlier would bring back what another program deleted and undo its edits. The
// state of the files (each part's size, time and file number) is noted when the layer is read;
// a rewrite goes ahead only while the files are still those.
//
// A layer whose files are damaged when it is read (LayerFiles::damage) is kept read-only: no tool
// rewrites it, since a rewrite keeps only what the map library could read of it.
#include <QString>
#include <memory>

class LayerWriteLock;
class QgsVectorLayer;

namespace LayerFileState {

// The shapefile a layer reads, empty for any other layer.
QString shapefileOf(const QgsVectorLayer* layer);

// Called once the program has opened a layer (or read it again): its texts are read in the code
// page of its table (LayerTexts), whatever its project entry says; a damaged layer is made read-only;
// the state of its files is noted.
void opened(QgsVectorLayer* layer);

// Notes the state of the layer's files as they are now (after this program wrote them).
void remember(QgsVectorLayer* layer);

enum class Check { Writable, Damaged, ChangedElsewhere };
// Whether the layer may be rewritten now; why gets the French reason otherwise: its files are
// damaged (the reason), or another program changed them since this one read them (when, and how
// many shapes they hold against those read). A layer whose state was never noted is noted now.
Check check(QgsVectorLayer* layer, QString* why);

// check() for a tool about to write the layer: false with the reason unless Writable; a layer
// another program changed is read again (reread).
bool mayWrite(QgsVectorLayer* layer, QString* why);

// What a tool holds while it writes a file layer: the layer's write lock (LayerWriteLock), taken
// once mayWrite() allows it and checked again under the lock, so that no other workstation's
// rewrite lands before this one. ok() false with the French reason otherwise. Nothing for a layer
// of no file.
class Writing {
public:
    explicit Writing(QgsVectorLayer* layer);
    ~Writing();
    bool ok() const { return refusal_.isEmpty(); }
    const QString& refusal() const { return refusal_; }

private:
    std::unique_ptr<LayerWriteLock> lock_;
    QString refusal_;
};

// Reads a file layer again as its files are now, its pending edits dropped, notes their state
// and tells the holders of its shape numbers (LayerRewrites): those held from before may name
// other shapes since.
void reread(QgsVectorLayer* layer);

// How many times the layer's files were rewritten or read again since it was opened.
int rewrites(const QgsVectorLayer* layer);
void countRewrite(QgsVectorLayer* layer);

} // namespace LayerFileState
