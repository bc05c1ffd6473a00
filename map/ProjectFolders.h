#pragma once
// The folders a map project keeps its layer files in, read from the project file itself (before
// the map library opens it), so that what an interrupted layer rewrite left there is settled
// before the layers are read. No map library needed.
#include <QString>
#include <QStringList>

namespace ProjectFolders {

// The project's own folder, then every other folder holding one of its file layers (relative
// sources resolved against the project's folder), each once.
QStringList of(const QString& projectFile);

// Finishes or undoes the interrupted layer rewrites of those folders (FileSetSwap::recover); one
// French line per set put right, empty when there was nothing.
QStringList recoverInterruptedWrites(const QString& projectFile, const QStringList& moreFolders = {});

} // namespace ProjectFolders
