#pragma once
// Who made a file that several workstations may see (a lock, a staging folder): this host's name,
// this machine's id and this process, and whether such a process is gone. Host names are not
// unique (many systems install under one default name): a holder is this machine's only when its
// machine id says so. Only a process of this machine can be looked at; one of another machine, or
// of a holder that names no machine (an older version's), is never taken for gone.
#include <QString>

namespace ProcessOwner {

// This host's name as it goes into file names: letters, digits and dots only.
QString hostTag();
// This machine's id as it goes into file names (the system's machine id: letters and digits);
// empty when the system keeps none.
QString machineId();
qint64 process();

// Whether host and machine name this one: its processes can be looked at. host as QSysInfo names
// it or as hostTag gives it; an empty machine is never this one's.
bool isThisMachine(const QString& host, const QString& machine);

// Whether the process pid of that host and machine has ended.
bool gone(const QString& host, const QString& machine, qint64 pid);

// For tests: this process plays a host of that name (a test's child playing another workstation
// on the same machine), with a machine id of its own; empty restores the machine's.
void setHostTag(const QString& name);

} // namespace ProcessOwner
