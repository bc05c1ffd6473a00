#pragma once
// A whole demonstration data root, as the demonstration tool makes it: the folders and main
// database (DemoData), the provincial files, the map project over the records, the quote database,
// the lot lists, sample field-form workbooks, the default report templates and a few lot photos.
// Needs the map library (GisApplication). Used by the tool and by the tests that start the program
// on a data root.
#include <QString>

#include "shell/DemoData.h"

namespace DemoDataRoot {

// False with a French message; an existing main database is never replaced.
bool create(const DemoData::Options& options, QString* error = nullptr, DemoData::Counts* counts = nullptr);

} // namespace DemoDataRoot
