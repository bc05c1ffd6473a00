#include "map/LayerWriteLock.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/ProcessOwner.h"

namespace {

// The lock files this process holds, with how many holders share each.
QMutex heldLock;
QHash<QString, int>& heldHere()
{
    static QHash<QString, int> counts;
    return counts;
}
QHash<QString, QByteArray>& bytesHere()
{
    static QHash<QString, QByteArray> bytes;
    return bytes;
}

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// A lock file as read: its bytes and the time of its last refresh.
struct Seen {
    QByteArray bytes;
    qint64 modifiedNs = 0;
    bool operator==(const Seen& other) const { return bytes == other.bytes && modifiedNs == other.modifiedNs; }
};

bool readLock(const QString& path, Seen* seen)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat s {};
    char buffer[256];
    const ssize_t n = ::fstat(fd, &s) == 0 ? ::read(fd, buffer, sizeof buffer) : -1;
    ::close(fd);
    if (n < 0) return false;
    seen->bytes = QByteArray(buffer, int(n));
    seen->modifiedNs = qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    return true;
}

// "<host> <process> <stamp> <machine>": the stamp tells this holder's lock from any other, the same
// process's earlier ones included; the machine id tells apart machines of one host name. A lock of
// an older version holds host and process, perhaps its stamp, and names no machine.
QStringList holderOf(const QByteArray& bytes) { return QString::fromUtf8(bytes).simplified().split(QLatin1Char(' ')); }

QString holderName(const QStringList& holder)
{
    return holder.size() >= 2 ? QStringLiteral("le poste %1 (programme %2)").arg(holder.at(0), holder.at(1))
                              : QStringLiteral("un autre programme");
}

// A holder of this machine is there as long as its process is; one of another machine (or one
// that names none) as long as it refreshes its lock.
bool abandoned(const Seen& seen)
{
    const QStringList holder = holderOf(seen.bytes);
    const QString machine = holder.value(3);
    if (ProcessOwner::isThisMachine(holder.at(0), machine))
        return ProcessOwner::gone(holder.at(0), machine, holder.value(1).toLongLong());
    const qint64 ageSeconds = QDateTime::currentMSecsSinceEpoch() / 1000 - seen.modifiedNs / 1000000000;
    return ageSeconds > LayerWriteLock::StaleSeconds;
}

// A name of this process's own beside the lock.
QString ownName(const QString& path, const char* what)
{
    return path + QStringLiteral(".%1.%2.%3.%4")
                      .arg(ProcessOwner::hostTag(), ProcessOwner::machineId())
                      .arg(ProcessOwner::process())
                      .arg(QLatin1String(what));
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return ::fsync(fd) == 0 || errno == EINVAL;
}

bool linkUnsupported(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EMLINK || error == EXDEV; }

// Creates the lock file when absent, whole in one step: written under a name of this process's
// own, then linked under its name. Where the share makes no hard links, it is created exclusively
// and written in place (a reader then sees it empty for an instant: a fresh lock, waited for).
// False with errno's value in *error (EEXIST: another holds it).
bool create(const QString& path, const QByteArray& bytes, int* error)
{
    const QByteArray target = encoded(path), draft = encoded(ownName(path, "nouveau"));
    int fd = ::open(draft.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    const bool written = writeAll(fd, bytes);
    ::close(fd);
    const int linked = written ? ::link(draft.constData(), target.constData()) : -1;
    *error = written ? errno : EIO;
    ::unlink(draft.constData());
    if (linked == 0) return true;
    if (!written || !linkUnsupported(*error)) return false;
    fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    const bool whole = writeAll(fd, bytes);
    ::close(fd);
    if (!whole) ::unlink(target.constData());
    *error = whole ? 0 : EIO;
    return whole;
}

// Removes the lock read as stale, and only it: moved aside in one step, it is compared with what
// was read; a lock another program took meanwhile (the stale one removed by a third) goes back.
// When one was created in its place meanwhile, its holder learns it lost its lock when it checks
// it, before its swap.
void takeOver(const QString& path, const Seen& stale)
{
    const QString aside = ownName(path, "perime");
    if (std::rename(encoded(path).constData(), encoded(aside).constData()) != 0) return;
    Seen moved;
    if (!readLock(aside, &moved) || moved == stale) {
        ::unlink(encoded(aside).constData());
        return;
    }
    if (::link(encoded(aside).constData(), encoded(path).constData()) != 0 && linkUnsupported(errno)
        && !QFileInfo::exists(path))
        std::rename(encoded(aside).constData(), encoded(path).constData());
    ::unlink(encoded(aside).constData());
}

} // namespace

// Keeps the lock fresh while it is held: a holder of another host is known alive only so.
class LayerWriteLock::Refresher {
public:
    Refresher(const QString& path, const QByteArray& mine) : path_(encoded(path)), mine_(mine)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~Refresher()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(LayerWriteLock::refreshMilliseconds), [this] { return stop_; })) {
            // The file read is the one touched: a lock that is no longer this holder's is left as it is.
            const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n >= 0 && QByteArray(buffer, int(n)) == mine_) ::futimens(fd, nullptr);
            ::close(fd);
        }
    }

    QByteArray path_, mine_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

std::unique_ptr<LayerWriteLock> LayerWriteLock::forShapefile(const QString& shp, int waitMs)
{
    if (shp.isEmpty()) return nullptr;
    const QFileInfo info(shp);
    return std::make_unique<LayerWriteLock>(info.absolutePath(), info.completeBaseName(), waitMs);
}

QString LayerWriteLock::path(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(QStringLiteral(".kaldo-verrou-") + name);
}

LayerWriteLock::LayerWriteLock(const QString& folder, const QString& name, int waitMs)
    : path_(path(folder, name)), name_(name + QStringLiteral(".shp"))
{
    {
        QMutexLocker locked(&heldLock);
        if (heldHere().value(path_) > 0) {
            ++heldHere()[path_];
            mine_ = bytesHere().value(path_);
            held_ = joined_ = true;
            return;
        }
    }
    mine_ = QStringLiteral("%1 %2 %3 %4\n")
                .arg(ProcessOwner::hostTag())
                .arg(ProcessOwner::process())
                .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                .arg(ProcessOwner::machineId())
                .toUtf8();
    QElapsedTimer waited;
    waited.start();
    QStringList holder;
    int takeOvers = 0;
    for (;;) {
        int error = 0;
        if (create(path_, mine_, &error)) {
            held_ = true;
            QMutexLocker locked(&heldLock);
            heldHere().insert(path_, 1);
            bytesHere().insert(path_, mine_);
            refresher_ = std::make_unique<Refresher>(path_, mine_);
            return;
        }
        busy_ = error == EEXIST;
        if (!busy_) break;
        waited_ = true;
        Seen seen;
        if (readLock(path_, &seen)) {
            holder = holderOf(seen.bytes);
            if (abandoned(seen) && takeOvers < 20) {
                ++takeOvers;
                if (beforeTakeOver) beforeTakeOver();
                takeOver(path_, seen);
                continue;
            }
        } else if (!QFileInfo::exists(path_)) {
            continue; // let go meanwhile
        }
        if (waited.elapsed() >= waitMs) break;
        QThread::msleep(50);
    }
    holder_ = holderName(holder);
    refusal_ = busy_ ? QStringLiteral("Le thème %1 est en cours d'écriture par %2 : réessayez dans un instant ; rien n'a été "
                                      "modifié.").arg(name_, holder_)
                     : QStringLiteral("Impossible d'écrire dans le répertoire %1 ; rien n'a été modifié.")
                           .arg(QDir::toNativeSeparators(QFileInfo(path_).absolutePath()));
}

bool LayerWriteLock::stillHeld(QString* why) const
{
    if (!held_) {
        if (why) *why = refusal_;
        return false;
    }
    Seen seen;
    if (readLock(path_, &seen) && seen.bytes == mine_) return true;
    if (why)
        *why = QStringLiteral("Le verrou du thème %1 a été repris par %2 pendant que ce poste l'écrivait (ce poste ne l'avait "
                              "pas rafraîchi depuis plus de %3 minutes) : votre modification n'a pas été "
                              "enregistrée, pour ne pas effacer celle de l'autre poste. Refaites votre modification.")
                   .arg(name_, holderName(holderOf(seen.bytes)))
                   .arg(StaleSeconds / 60);
    return false;
}

LayerWriteLock::~LayerWriteLock()
{
    if (!held_) return;
    {
        QMutexLocker locked(&heldLock);
        if (--heldHere()[path_] > 0) return;
        heldHere().remove(path_);
        bytesHere().remove(path_);
    }
    refresher_.reset();
    Seen seen;
    if (readLock(path_, &seen) && seen.bytes == mine_) ::unlink(encoded(path_).constData());
}
