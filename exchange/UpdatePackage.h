#pragma once
// Checks of a downloaded update package, each before anything is unpacked or swapped: the
// detached Ed25519 signature of the whole file, every entry of the archive, the version it holds.
#include <QString>
#include <QStringList>

namespace UpdatePackage {

inline const QString ProgramEntry = QStringLiteral("DUZEZEVA2018");
inline const QString VersionEntry = QStringLiteral("KaldoVer.txt");

// True when signatureFile holds a valid Ed25519 signature of dataFile by the PEM public key in
// publicKeyFile. False with a French reason otherwise.
bool verifySignature(const QString& dataFile, const QString& signatureFile, const QString& publicKeyFile,
                     QString* error);

// Why an entry name or kind is refused; empty when the entry may be unpacked. An absolute, drive
// or "\" name, a ".." component, a link or any entry that is not a regular file is refused.
QString refusedEntry(const QString& name, bool regularFile);

// Checks every entry of the archive, then writes the program and version entries (both required)
// into stagingFolder. False with a French reason; nothing is written outside stagingFolder.
bool unpack(const QString& zipFile, const QString& stagingFolder, QString* error);

// The version in a version file: its second line, trimmed.
QString versionOf(const QString& versionFile);
// Compares "a.b.c.d" versions number by number: <0, 0, >0. Unreadable versions compare as
// invalid (valid set false).
int compareVersions(const QString& a, const QString& b, bool* valid);

} // namespace UpdatePackage
