#pragma once
// Saved list conditions: <data root>/<name>.req, one condition line per file line, written as the
// older installations wrote them (Windows-1252, CRLF) so that the files move both ways, and read
// whether they were written that way or in UTF-8 with LF.
#include <QString>
#include <QStringList>

#include "platform/SharedFile.h"

namespace QueryFiles {

// The file of a saved condition, or an empty path with a French message when the name is not a
// plain file name (empty, "..", a separator, a drive or an absolute path).
QString pathOf(const QString& dataRoot, const QString& name, QString* error);
// Writes the condition under the name, replacing a previous file whole or leaving it untouched.
// read: what this workstation read of that file (SharedFile), or the file as it is now for a name
// the user chose to write over; it notes the new file once written. A file another workstation
// saved since is left as it is, with a French message naming it.
bool save(const QString& dataRoot, const QString& name, const QString& condition, SharedFile::Stamp* read,
          QString* error);
// The condition of a saved file, its lines joined by "\n"; read notes what was read.
bool load(const QString& path, QString* condition, QString* error, SharedFile::Stamp* read = nullptr);
// The files of a folder with the suffix ("req", "rtm"), whatever its case, sorted by name.
QStringList list(const QString& folder, const QString& suffix);

} // namespace QueryFiles
