#pragma once
// Whether a settings file that is there can be read as the program reads it: a UTF-8 text of
// "[Section]" and "Key=value" lines. Anything else (a folder, a file the user may not read, UTF-16
// as some editors save, another code page, binary content) would be read as empty or wrong, and
// the program would start on its defaults (the local database) without a word.
#include <QByteArray>
#include <QString>
#include <QVector>

namespace SettingsText {

// One "Key=value" line: its key as "Section/Key" ("Key" before any section), its value as written
// after the first "=" (commas, semicolons, backslashes, quotes and further "=" included; only the
// spaces around it are not part of it), and its line number from 1. blanksAround: the value had
// blanks after it, or more blanks before it than the key has before the "=" ("Key = value" is
// the file's usual style, "Key= value" is not): blanks its writer may have meant as part of it.
struct Entry {
    QString key;
    QString value;
    int line = 0;
    bool blanksAround = false;
};

// The entries of a settings text (UTF-8, a mark at its start skipped), in the file's order. Blank
// lines and lines starting with ";" or "#" are comments; a line that is neither a "[Section]" nor
// holds "=" after a key is skipped (problem() names it).
QVector<Entry> entries(const QByteArray& text);
// The text with key set to value: its line rewritten in place, or added at the end of its section,
// or in a new section at the end; every other line kept as it was. value holds no line break.
QByteArray withValue(const QByteArray& text, const QString& key, const QString& value);

// Why the existing file or folder at path cannot serve as the settings file, in French, naming
// it; empty when it can. Never quotes the file's lines (they may hold passwords).
QString problem(const QString& path);

} // namespace SettingsText
