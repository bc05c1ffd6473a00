#pragma once
// What the main window settles at its creation, before any database is opened: the path file,
// the command line, the working folders, the running version and the update check. Headless: the
// main window calls these and shows the messages.
#include <QString>
#include <QStringList>
#include <functional>

namespace Startup {

inline const QString PathFileName = QStringLiteral("KaldoAppPath.ini");
inline const QString VersionFileName = QStringLiteral("KaldoVer.txt");
inline const QString NoUpdateMarker = QStringLiteral("Kaldo_no_live_update.txt");

// Reads the path file into Global_v: header/value line pairs, headers compared exactly, values
// unchanged; an unknown header swallows the line after it, a blank line between pairs is passed
// over. False with the file error when the file cannot be read.
bool readPathFile(const QString& file, QString* error = nullptr);

// First argument: "COMPACT" sets Compacter_bd; any other non-empty argument is the project folder;
// otherwise the program's folder. A separator is appended when missing. Sets Path_projet.
void readCommandLine(const QStringList& arguments, const QString& programFolder);

// Garmin, Paf_temp and Documents under the data root (one level each), then Documents_present.
// A data root without any report template receives the default ones. Nothing is created
// without a data root.
void createWorkingFolders();

// "major.minor.release.build" of this program.
QString runningVersion();

// Steps of the update check in the working folder. fetch downloads the server's version file
// into the given local file (false with the error text). Answers the error of the fetch, if any.
// Sets Version_courante beforehand, then Version_publiee and Maj_disponible. Without a fetcher (no
// update server) nothing is offered.
using VersionFetcher = std::function<bool(const QString& localFile, QString* error)>;
QString checkForUpdate(const QString& workingFolder, const VersionFetcher& fetch);
// The fetcher of the update server (FTP over TLS, settings of the installation); empty when no
// server is configured.
VersionFetcher serverVersionFetcher();

// Deletes the program file that the last update kept aside ("<program>_old", beside it).
void deleteOldProgramFile(const QString& programFile);

} // namespace Startup
