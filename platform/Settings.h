#pragma once
// Settings of this installation that are neither records nor files of the data root: server
// accounts, time-outs, the database engine. Kept in the per-user settings file
// (~/.config/Kaldo/Kaldo.conf, or the file named by KALDO_SETTINGS). Secrets are read here and
// handed to the code that needs them, never shown or logged. The file is read as UTF-8, each value
// as written after its "=" (see SettingsText::entries): no quoting, no escapes, no lists.
#include <QString>
#include <QVariant>

namespace Settings {

QVariant value(const QString& key, const QVariant& defaultValue = QVariant());
void setValue(const QString& key, const QVariant& value);
// ~/.config/Kaldo/Kaldo.conf, or the file KALDO_SETTINGS names.
QString fileName();
// When a Kaldo.ini lies beside the settings file, or where it belongs (an installation that named
// it so), the French message saying that file is not read and where the settings go; empty
// otherwise.
QString strayFileMessage();
// Why the settings file cannot be used, in French, naming it: KALDO_SETTINGS naming a file that
// is not there, a folder, a file that cannot be read, a file that is not UTF-8 text (UTF-16,
// another code page, binary content), a line that is neither "[Section]" nor "Key=value". Empty
// when it can be used, or when there is none at the usual place (the program's defaults apply).
QString unusableReason();
// What a usable settings file holds that the program does not know, in French, naming the file:
// a section or key it never reads (with the known one it is likely a misspelling of) and a
// database driver other than QSQLITE or QPSQL. Such an entry is not read, and the program would
// start on its default in its place. Then, in a sentence of its own, what it cannot take: a key
// written more than once, a port, delay or yes/no value not of its form. Empty when every entry
// is known and fit (an empty file too: it sets nothing, as a missing one). Never quotes a value
// other than a driver's, a port's or a delay's.
QString unknownEntries();

// Keys
inline const QString UpdateHost = QStringLiteral("MiseAJour/Hote");
inline const QString UpdateUser = QStringLiteral("MiseAJour/Utilisateur");
inline const QString UpdatePassword = QStringLiteral("MiseAJour/MotDePasse");
inline const QString UpdatePort = QStringLiteral("MiseAJour/Port");          // default 21
inline const QString UpdateCaFile = QStringLiteral("MiseAJour/Certificats"); // extra trusted CA file
inline const QString UpdateTimeoutMs = QStringLiteral("MiseAJour/DelaiMs");  // default 3000
inline const QString UpdatePublicKey = QStringLiteral("MiseAJour/ClePublique"); // PEM key of the package signer
// The transfer window's FTP server and what every other transfer (web pictures, web services)
// shares: trusted certificates, time-out, and the hosts reached without TLS (list).
inline const QString TransferHost = QStringLiteral("Transfert/Hote");
inline const QString TransferPort = QStringLiteral("Transfert/Port");             // default 21
inline const QString TransferUser = QStringLiteral("Transfert/Utilisateur");
inline const QString TransferPassword = QStringLiteral("Transfert/MotDePasse");
inline const QString TransferCaFile = QStringLiteral("Transfert/Certificats");
inline const QString TransferTimeoutMs = QStringLiteral("Transfert/DelaiMs");    // default 30000
inline const QString TransferPlainHosts = QStringLiteral("Transfert/HotesSansTls");
inline const QString AdminFallbackCode = QStringLiteral("Administrateur/CodeParDefaut"); // "6041"
inline const QString DbDriver = QStringLiteral("BaseDeDonnees/Pilote");      // QSQLITE (default) or QPSQL
inline const QString DbHost = QStringLiteral("BaseDeDonnees/Hote");
inline const QString DbPort = QStringLiteral("BaseDeDonnees/Port");
inline const QString DbName = QStringLiteral("BaseDeDonnees/Base");
// The quote database on the same server (same host, port and account); no default.
inline const QString DbQuoteName = QStringLiteral("BaseDeDonnees/BaseDevis");
// true: the SQLite files are taken as on a network share (one writer, the others read) even when
// the filesystem is not one the program knows as a share.
inline const QString DbOnShare = QStringLiteral("BaseDeDonnees/PartageReseau");
inline const QString DbUser = QStringLiteral("BaseDeDonnees/Utilisateur");
inline const QString DbPassword = QStringLiteral("BaseDeDonnees/MotDePasse");
// The field-forms service (address, extra certificate authority, time-out, list token).
inline const QString FieldFormsAddress = QStringLiteral("FormulairesTerrain/Adresse");
inline const QString FieldFormsCaFile = QStringLiteral("FormulairesTerrain/Certificats");
inline const QString FieldFormsTimeoutMs = QStringLiteral("FormulairesTerrain/DelaiMs");
inline const QString FieldFormsListToken = QStringLiteral("FormulairesTerrain/JetonListes");

} // namespace Settings
