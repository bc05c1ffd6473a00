#pragma once
// Reading the raw lines of an FTP server's folder listing (Windows servers and the others) and
// the parent of a remote folder path. Pure functions of the transfer window.
#include <QString>

// True when the server's system description (its SYST answer) names Windows.
bool DetectFtpServerSystem(const QString& systemAnswer);
// Windows listing line ("date time <DIR> name") of a folder.
bool IsWindowsDirLine(const QString& line);
bool IsDirectoryLine(const QString& line, bool windowsServer);
bool IsFileLine(const QString& line, bool windowsServer);
bool IsLinkLine(const QString& line, bool windowsServer);
// Readable by others (Unix permissions); every line of a Windows server is.
bool IsReadableLine(const QString& line, bool windowsServer);
QString WindowsListingFileName(const QString& line);
QString UnixListingFileName(const QString& line);
QString ListingFileName(const QString& line, bool windowsServer);
// The name of a link: its listing name up to the arrow that leads to the target.
QString LinkTargetName(const QString& listingName);
// "/a/b/" → "/a/", "/a/" → "/", "/" → "/"; a path without "/" is returned unchanged.
QString ParentFtpDirectory(const QString& path);
