#pragma once
// Who made a file that several workstations may see (a lock, a staging folder): this host's name
// and process, and whether such a process is gone. Only a process of this host can be looked at;
// one of another host is never taken for gone.
#include <QString>

namespace ProcessOwner {

// This host's name as it goes into file names: letters, digits and dots only.
QString hostTag();
qint64 process();

// Whether host names this machine (as QSysInfo names it, or as hostTag gives it): its processes
// can be looked at.
bool isThisHost(const QString& host);

// Whether the process pid of host (as QSysInfo names it, or as hostTag gives it) has ended.
bool gone(const QString& host, qint64 pid);

// For tests: this process plays a host of that name (a test's child playing another workstation
// on the same machine); empty restores the machine's.
void setHostTag(const QString& name);

} // namespace ProcessOwner
