#pragma once
#include <QString>

// Blanks and control characters (everything up to the space) removed at both ends, or only at
// the end, as the exchange files and server listings pad them; QString::trimmed keeps control
// characters other than white space.
QString trimBlanks(const QString& text);
QString trimBlanksRight(const QString& text);
