#pragma once
// Files of a shared data root that a workstation reads, changes and writes back whole: report
// templates, saved conditions (.req), record-sheet layouts, the map project. Writing back the copy
// read earlier over a file that another workstation saved meanwhile would undo that workstation's
// work without a word. So what a program read of such a file is noted (whether it was there, its
// size, time and a hash of its bytes), and a save replaces the file only while it is still that;
// otherwise the save is refused in French, naming the file and when it changed, and nothing is
// written. The check and the replacement happen under a short lock beside the file, so that two
// workstations saving at the same instant cannot both pass the check.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace SharedFile {

// What a program read of a file. The default stamp says the file was not there.
struct Stamp {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    QByteArray hash;  // SHA-256 of the bytes
    // Same file content (or both absent); size and time only describe a change.
    bool sameContent(const Stamp& other) const { return exists == other.exists && hash == other.hash; }
};

// The file as it is now (a folder or an unreadable file counts as there, with no hash).
Stamp stamp(const QString& path);

// Reads the whole file and notes what was read. A missing file: false with an empty error and
// stamp noting it absent; another failure: false with a French reason.
bool read(const QString& path, QByteArray* bytes, Stamp* stamp, QString* error);

enum class Outcome { Saved, ChangedElsewhere, Failed };

// Makes the new file beside path; false with a French reason.
using Writer = std::function<bool(const QString& staged, QString* why)>;

// Replaces path by what writer makes, when path is still as read noted it; read then notes the
// new file. ChangedElsewhere (nothing written) names the file and the change in error; Failed
// leaves the old file whole. A file read through a different letter case is given as found.
Outcome save(const QString& path, const Writer& writer, Stamp* read, QString* error);
// The same for bytes.
Outcome save(const QString& path, const QByteArray& bytes, Stamp* read, QString* error);

// The French sentence of a file that another workstation changed, created or deleted since this
// program read it.
QString changedMessage(const QString& path, const Stamp& read, const Stamp& now);

// The lock a save holds beside path for its check and replacement (for tests).
QString lockFile(const QString& path);
// How long a save waits for another workstation's save of the same file.
inline int lockWaitMilliseconds = 5000;

} // namespace SharedFile
