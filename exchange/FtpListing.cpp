/*
 * Classifies the lines of an FTP LIST answer by skipping leading tokens separated by blanks. On a
 * Windows server the third token, <DIR> or a size, tells folders from files. On the others the
 * first character of the permissions tells the kind of entry, and the eighth tells whether others
 * may read it. Names are whatever follows a fixed number of tokens, so names containing blanks
 * stay whole.
 */
#include "exchange/FtpListing.h"

#include <QStringList>

#include "platform/TextBlanks.h"

namespace {

// Removes everything up to and including the first blank; a text without one stays as it is.
QString dropToken(const QString& text)
{
    const int blank = text.indexOf(' ');
    return blank < 0 ? text : trimBlanks(text.mid(blank + 1));
}

QString dropTokens(QString text, int count)
{
    text = trimBlanks(text);
    for (int i = 0; i < count; ++i) text = dropToken(text);
    return text;
}

QChar firstLower(const QString& line)
{
    const QString t = trimBlanks(line);
    return t.isEmpty() ? QChar() : t.at(0).toLower();
}

} // namespace

bool DetectFtpServerSystem(const QString& systemAnswer)
{
    // A case-insensitive search of the whole answer.
    return systemAnswer.toLower().contains(QLatin1String("windows"));
}

bool IsWindowsDirLine(const QString& line)
{
    // "01-02-24 10:00AM <DIR> photos" loses its date and time, leaving "<DIR> photos", whose first
    // token is compared.
    const QString rest = dropTokens(line, 2);
    return trimBlanks(rest.section(' ', 0, 0)).toUpper() == QLatin1String("<DIR>");
}

bool IsDirectoryLine(const QString& line, bool windowsServer)
{
    return windowsServer ? IsWindowsDirLine(line) : firstLower(line) == 'd';
}

bool IsFileLine(const QString& line, bool windowsServer)
{
    // On a Windows server, any line that is not blank and not a folder counts as a file.
    if (windowsServer) return !trimBlanks(line).isEmpty() && !IsWindowsDirLine(line);
    return firstLower(line) == '-';
}

bool IsLinkLine(const QString& line, bool windowsServer)
{
    return !windowsServer && firstLower(line) == 'l';
}

bool IsReadableLine(const QString& line, bool windowsServer)
{
    if (windowsServer) return true;
    const QString t = trimBlanks(line);
    // In "-rw-r--r--", index 7 is the read permission for others; a line shorter than 8 characters
    // is not readable.
    return t.size() >= 8 && t.at(7).toLower() == 'r';
}

// Skips the date, the time and the <DIR> or size token.
QString WindowsListingFileName(const QString& line) { return dropTokens(line, 3); }

// Skips the permissions, link count, owner, group, size, month, day and time.
QString UnixListingFileName(const QString& line) { return dropTokens(line, 8); }

QString ListingFileName(const QString& line, bool windowsServer)
{
    return windowsServer ? WindowsListingFileName(line) : UnixListingFileName(line);
}

QString LinkTargetName(const QString& listingName) { return listingName.section(' ', 0, 0); }

QString ParentFtpDirectory(const QString& path)
{
    // "a/b" gives "a/": all segments but the last, joined again with a final "/".
    if (!path.contains('/')) return path;
    QString p = path;
    if (p.endsWith('/')) p.chop(1);
    const QStringList segments = p.split('/');
    QString parent;
    for (int i = 0; i + 1 < segments.size(); ++i) parent += segments[i] + '/';
    if (parent.endsWith('/')) parent.chop(1);
    return parent + '/';
}
