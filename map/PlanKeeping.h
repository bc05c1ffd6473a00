#pragma once
// Whether the plan in progress holds work kept nowhere else. The plan's files are noted (their
// fingerprint, beside them) each time a command makes, recovers, converts, sets aside or
// integrates it; a plan whose files differ from the note, or that has none, holds work that a
// command replacing it would lose, and the user is asked first. No map library needed.
#include <QString>

namespace PlanKeeping {

// Notes the plan of the project folder as it is now (nothing when it has no plan).
void noteKept(const QString& projectFolder);

// The shapes of the plan of the project folder when they hold work kept nowhere else; 0 when
// nothing would be lost (no plan, an empty one, one as last noted).
int unkeptShapes(const QString& projectFolder);

// The shapes of the plan set aside in folder that setting the current plan aside there would
// replace; 0 when nothing would be lost (none there, or the same files as the current plan).
int replacedSetAside(const QString& projectFolder, const QString& folder);

} // namespace PlanKeeping
