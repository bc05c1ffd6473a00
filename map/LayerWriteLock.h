#pragma once
// One writer at a time for a layer's files on a shared data root. A rewrite checks that the files
// are still those its layer read, then swaps its own in: between the two, another workstation's
// rewrite must not land. The writer holds ".kaldo-verrou-<layer>" beside the files (created only
// when absent, naming its host and process) for that time. A lock whose process is gone on this
// host, or older than any rewrite takes, is taken over; one held elsewhere is waited for a moment,
// then the rewrite is refused with the workstation that holds it.
#include <QString>
#include <memory>

class LayerWriteLock {
public:
    // folder: the layer's folder; name: the shapefile's base name.
    LayerWriteLock(const QString& folder, const QString& name);
    ~LayerWriteLock();
    LayerWriteLock(const LayerWriteLock&) = delete;
    LayerWriteLock& operator=(const LayerWriteLock&) = delete;

    bool held() const { return held_; }
    // Why it is not held, in French (the workstation writing the layer), empty when held.
    const QString& refusal() const { return refusal_; }

    // The lock of the shapefile shp (none for an empty path: a layer of no file).
    static std::unique_ptr<LayerWriteLock> forShapefile(const QString& shp);
    // The lock file of a layer.
    static QString path(const QString& folder, const QString& name);
    // How long a lock held elsewhere is waited for; a lock older than staleSeconds is abandoned.
    static inline int waitMilliseconds = 5000;
    static constexpr int StaleSeconds = 300;

private:
    QString path_;
    QString refusal_;
    bool held_ = false;
};
