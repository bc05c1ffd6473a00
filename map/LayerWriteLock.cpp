#include "map/LayerWriteLock.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/ProcessOwner.h"

namespace {

// "<host> <process>" as the holder wrote it; empty parts when unreadable.
QStringList holderOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(200)).simplified().split(QLatin1Char(' '));
}

bool abandoned(const QString& path, const QStringList& holder)
{
    if (holder.size() == 2 && ProcessOwner::gone(holder.at(0), holder.at(1).toLongLong())) return true;
    const QDateTime written = QFileInfo(path).lastModified();
    return written.isValid() && written.secsTo(QDateTime::currentDateTime()) > LayerWriteLock::StaleSeconds;
}

} // namespace

std::unique_ptr<LayerWriteLock> LayerWriteLock::forShapefile(const QString& shp)
{
    if (shp.isEmpty()) return nullptr;
    const QFileInfo info(shp);
    return std::make_unique<LayerWriteLock>(info.absolutePath(), info.completeBaseName());
}

QString LayerWriteLock::path(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(QStringLiteral(".kaldo-verrou-") + name);
}

LayerWriteLock::LayerWriteLock(const QString& folder, const QString& name) : path_(path(folder, name))
{
    const QByteArray owner = (ProcessOwner::hostTag() + QLatin1Char(' ') + QString::number(ProcessOwner::process())).toUtf8();
    QElapsedTimer waited;
    waited.start();
    QStringList holder;
    bool busy = false;
    for (;;) {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            held_ = ::write(fd, owner.constData(), size_t(owner.size())) == owner.size();
            ::close(fd);
            if (held_) return;
            QFile::remove(path_);
            break;
        }
        if (errno != EEXIST) break;
        busy = true;
        holder = holderOf(path_);
        if (abandoned(path_, holder)) {
            QFile::remove(path_);
            continue;
        }
        if (waited.elapsed() >= waitMilliseconds) break;
        QThread::msleep(50);
    }
    const QString who = holder.size() == 2 ? QStringLiteral("le poste %1 (programme %2)").arg(holder.at(0), holder.at(1))
                                           : QStringLiteral("un autre programme");
    refusal_ = busy
                   ? QStringLiteral("Le thème %1 est en cours d'écriture par %2 : réessayez dans un instant ; rien n'a été "
                                    "modifié.").arg(name + QStringLiteral(".shp"), who)
                   : QStringLiteral("Impossible d'écrire dans le répertoire %1 ; rien n'a été modifié.")
                         .arg(QDir::toNativeSeparators(QFileInfo(path_).absolutePath()));
}

LayerWriteLock::~LayerWriteLock()
{
    if (held_) QFile::remove(path_);
}
