#pragma once
// Layout files of the record sheets, without any widget: one line per named control,
// "name;top;left;parent;O|N;caption;" for captioned controls and "name;top;left;parent;O|N;tab"
// for editors. Windows-1252 with CRLF, as the files on agency data roots are; LF reads the same.
// Files live in the data root under the sheet's name and are found whatever their letter case.
#include <QByteArray>
#include <QString>
#include <QVector>

#include "platform/SharedFile.h"

namespace LayoutFile {

struct Line {
    QString name;
    int top = 0;
    int left = 0;
    QString parent;
    bool visible = true;
    bool captioned = false;  // field 6 is a caption closed by ";", else a tab index
    QString last;            // the caption, or the tab index as written
    bool operator==(const Line& o) const
    {
        return name == o.name && top == o.top && left == o.left && parent == o.parent && visible == o.visible &&
               captioned == o.captioned && last == o.last;
    }
};

// The file's bytes. A caption the file cannot carry (see canCarry) makes the answer empty with a
// French message in error.
QByteArray encode(const QVector<Line>& lines, QString* error = nullptr);
// The lines of a file. A line whose top or left is not a whole number, or that stops before the
// ";" after its visible flag, is skipped; a caption ends at its first ";" (what follows is lost, as it always
// was); each field keeps at most 200 characters.
QVector<Line> decode(const QByteArray& bytes);

// Whether a caption can be written and read back whole: no ";", no line break, and only
// characters of Windows-1252.
bool canCarry(const QString& caption);

// The sheets' file names ("Inf_pres_pos" + key + ".txt").
QString ownerSheetFile();                     // Inf_prod_pos.txt
QString standSheetFile();                     // Inf_peup_pos.txt
QString prescriptionSheetFile(const QString& key);
QString reportSheetFile(const QString& key);

// Empty when the typed key can name a layout; otherwise the French reason (a key is a file
// name piece: no path separator, no "..", no ";").
QString keyError(const QString& key);
// A file name that stays inside the data root (no separator, no "..", not empty).
bool safeFileName(const QString& fileName);

// The existing file of that name in the data root, whatever its case; empty when there is none
// or the name would leave the data root.
QString findIn(const QString& dataRoot, const QString& fileName);
// The bytes of that file; false when there is none (or it cannot be read). stamp notes what was
// read (a missing file as absent).
bool read(const QString& dataRoot, const QString& fileName, QByteArray* bytes, SharedFile::Stamp* stamp = nullptr);
// The file as it is now, for a save over a file this program did not read.
SharedFile::Stamp stamp(const QString& dataRoot, const QString& fileName);
// Writes through a temporary file renamed over the old one (an existing file of the same name in
// another case is the one replaced), only while the file is still as read noted it (SharedFile);
// read then notes the new file. False with a French message naming the file in error; the old
// file, or another workstation's save since, is then untouched.
bool write(const QString& dataRoot, const QString& fileName, const QByteArray& bytes, SharedFile::Stamp* read,
           QString* error);

} // namespace LayoutFile
