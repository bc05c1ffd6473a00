#pragma once
// Whether a settings file that is there can be read as the program reads it: a UTF-8 text of
// "[Section]" and "Key=value" lines. Anything else (a folder, a file the user may not read, UTF-16
// as some editors save, another code page, binary content) would be read as empty or wrong, and
// the program would start on its defaults (the local database) without a word.
#include <QString>

namespace SettingsText {

// Why the existing file or folder at path cannot serve as the settings file, in French, naming
// it; empty when it can. Never quotes the file's lines (they may hold passwords).
QString problem(const QString& path);

} // namespace SettingsText
