#pragma once
// One program at a time for a layer's files on a shared data root. A rewrite checks that the files
// are still those its layer read, then swaps its own in; a reader reads them whole: between the
// two, no other workstation's swap may land. The holder keeps ".kaldo-verrou-<layer>" beside the
// files, naming its host, machine and process, for that time:
// - it appears whole in one step (written under a name of its own, then linked) and only when
//   absent;
// - a holder of this machine is there as long as its process is: its lock is never taken over by
//   age;
// - a holder of another machine (whose process cannot be seen from here, even under this host's
//   name) keeps its lock fresh while it works: only a lock left unrefreshed for StaleSeconds is
//   taken over, as is one of an older version, which names no machine;
// - a take-over removes only the lock it read and judged stale (moved aside under a name of its
//   own, compared, put back when it is another's), so that two programs finding one dead holder
//   never both hold it;
// - the holder checks that its lock is still its own before each step of its swap (a holder
//   stopped for longer than StaleSeconds may have lost it), and undoes its steps when it is not.
// A lock held elsewhere is waited for a moment (a reader that must not wait asks for none), then the
// work is refused naming its holder.
// A program holding a layer's lock and asking for it again joins the lock it holds.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class LayerWriteLock {
public:
    // folder: the layer's folder; name: the shapefile's base name; waitMs: how long a lock held
    // elsewhere is waited for.
    LayerWriteLock(const QString& folder, const QString& name, int waitMs = waitMilliseconds);
    ~LayerWriteLock();
    LayerWriteLock(const LayerWriteLock&) = delete;
    LayerWriteLock& operator=(const LayerWriteLock&) = delete;

    bool held() const { return held_; }
    // Another program holds it (else, when not held, the folder cannot be written).
    bool busy() const { return busy_; }
    // It was held by another program when first asked for (what was read before may be mixed).
    bool waited() const { return waited_; }
    // Who holds it when another program does ("le poste … (programme …)").
    const QString& holder() const { return holder_; }
    // Why it is not held, in French (the workstation working on the layer), empty when held.
    const QString& refusal() const { return refusal_; }
    // Whether the lock file still names this holder; false with the French reason otherwise.
    bool stillHeld(QString* why) const;

    // The lock of the shapefile shp (none for an empty path: a layer of no file).
    static std::unique_ptr<LayerWriteLock> forShapefile(const QString& shp, int waitMs = waitMilliseconds);
    // The lock file of a layer.
    static QString path(const QString& folder, const QString& name);
    // How long a lock held elsewhere is waited for.
    static inline int waitMilliseconds = 5000;
    // A lock of another host unrefreshed for longer than this is abandoned.
    static constexpr int StaleSeconds = 300;
    // How often a holder refreshes its lock: well within StaleSeconds.
    static inline int refreshMilliseconds = 30000;
    // For tests: called once a lock was judged stale, before it is taken over.
    static inline std::function<void()> beforeTakeOver;

private:
    class Refresher;
    QString path_;
    QString name_;
    QByteArray mine_;
    QString refusal_;
    QString holder_;
    bool held_ = false;
    bool joined_ = false;
    bool busy_ = false;
    bool waited_ = false;
    std::unique_ptr<Refresher> refresher_;
};
