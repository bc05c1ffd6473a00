#pragma once
// Reading a GPX file (1.0 or 1.1) without the map library: the named waypoints and the tracks that
// pass the date filter, in degrees. A point whose coordinate is not a number, infinite or out of
// range is skipped and counted, the rest of the file is kept; a file that is not GPX, or whose XML
// breaks off, is refused with a French reason saying where.
#include <QString>

#include "map/GpsFiles.h"

namespace GpxParser {

// Adds to data what the file holds; false with the French reason (after "the file cannot be
// read: ") when it cannot be read at all.
bool read(const QString& path, const GpsFiles::DateFilter& filter, GpsFiles::Data* data, QString* reason);

// The same from bytes (tests).
bool parse(const QByteArray& bytes, const GpsFiles::DateFilter& filter, GpsFiles::Data* data, QString* reason);

} // namespace GpxParser
