#pragma once
// Files written beside their target and then renamed over it. A temporary file is created
// readable by its creator only, and a file staged in a folder of its own takes that folder's
// rules, not the target's: renamed as they are, the other workstations of a shared data root
// could no longer open what they opened before. One place sets the permissions they must carry.
#include <QString>
#include <sys/types.h>

namespace FilePermissions {

// The permission bits a plainly created file gets: 0666 less the process's umask.
mode_t plainFileMode();

// Gives staged the permissions of target when target exists, else those of plainFileMode().
// False with a French reason when they cannot be set.
bool matchTarget(const QString& staged, const QString& target, QString* error = nullptr);

// matchTarget, then staged renamed over target in one step (the old target stays whole until
// then). False with a French reason; staged is then left where it is.
bool replace(const QString& staged, const QString& target, QString* error = nullptr);

} // namespace FilePermissions
