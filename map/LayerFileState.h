#pragma once
// What this program read of a shapefile layer, against its files as they are now. Several
// workstations may edit the layers of one shared data root: a program that rewrote a layer from
// the copy it read earlier would bring back what another program deleted and undo its edits. The
// state of the files (each part's size, time and file number) is noted when the layer is read;
// a rewrite goes ahead only while the files are still those.
//
// A layer whose files are damaged when it is read (LayerFiles::damage) is kept read-only: no tool
// rewrites it, since a rewrite keeps only what the map library could read of it.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class LayerWriteLock;
class QgsMapLayer;
class QgsVectorLayer;

namespace LayerFileState {

// The shapefile a layer reads, empty for any other layer.
QString shapefileOf(const QgsVectorLayer* layer);

// Called once the program has opened a layer (or read it again): its texts are read in the code
// page of its table (LayerTexts), whatever its project entry says; a damaged layer is made read-only;
// the state of its files is noted. A layer read while another program swapped its files is read
// again under their lock.
void opened(QgsVectorLayer* layer);

// Notes the state of the layer's files as they are now (after this program wrote them).
void remember(QgsVectorLayer* layer);

enum class Check { Writable, Damaged, ChangedElsewhere };
// Whether the layer may be rewritten now; why gets the French reason otherwise: its files are
// damaged (the reason), or another program changed them since this one read them (when). A layer
// whose state was never noted is noted now.
Check check(QgsVectorLayer* layer, QString* why);

// For a layer check() found ChangedElsewhere: reads it again (reread) and says in why, in French,
// what was refused and what became of the layer (read again with how many shapes, or why not).
void rereadChanged(QgsVectorLayer* layer, QString* why);

// Before a click reads the map: each shapefile layer another program rewrote since this one read
// it, or left half-way through a swap it did not finish, is read again (the swap finished first,
// as a start does); not while another program's swap is under way: its lock is not waited for, the
// click reads the whole set this program read last, and a later click reads the new one. The
// French lines of what was finished.
QStringList catchUp(const QList<QgsMapLayer*>& layers);

// check() for a tool about to write the layer: false with the reason unless Writable; a layer
// another program changed is read again (rereadChanged).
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
    // Whether the lock is still this program's (asked again just before the files are swapped).
    bool stillHeld(QString* why) const;

private:
    std::unique_ptr<LayerWriteLock> lock_;
    QString refusal_;
};

// Reads a file layer again as its files are now, whole: under its lock (waited for a moment), a
// swap that a program left unfinished when it ended finished first. Its pending edits are
// dropped, the state of its files noted, and the holders of its shape numbers told
// (LayerRewrites): those held from before may name other shapes since. False with the French
// reason when it was not read again (another program still writing it past the wait, a swap
// unfinished elsewhere): it keeps the copy it read. why also gets the lines of a swap finished.
// waitForLock false: a lock held elsewhere is not waited for.
bool reread(QgsVectorLayer* layer, QString* why = nullptr, bool waitForLock = true);

// How many times the layer's files were rewritten or read again since it was opened.
int rewrites(const QgsVectorLayer* layer);
void countRewrite(QgsVectorLayer* layer);

} // namespace LayerFileState
