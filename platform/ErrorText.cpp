/*
 * Turns failures into French texts for the user's messages: the exception being handled, an errno
 * value or the system's text for it, a Qt file error, a server SQLSTATE and an SQLite result code.
 * The errno table serves both systemErrorText overloads, one by code and one by comparing
 * strerror's text. fileErrorText tries that text match before falling back to the kind of error Qt
 * records. Codes not known here are named by their number rather than dropped.
 */
#include "platform/ErrorText.h"

#include <QFileDevice>
#include <cerrno>
#include <cstring>

#include "platform/Dataset.h"

QString currentErrorText()
{
    // The bare throw rethrows the exception being handled, so this must be called inside a catch
    // block; with none in flight the program terminates. DatasetError is caught first so that its
    // own text is used.
    try {
        throw;
    } catch (const DatasetError& e) {
        return e.text;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

namespace {

struct Reason {
    int code;
    const char* text;
};

// The reasons a user meets with files and folders; others are named by their number.
const Reason Reasons[] = {
    {EPERM, "opération non permise"},
    {EACCES, "accès refusé"},
    {EROFS, "le système de fichiers est en lecture seule"},
    {ENOSPC, "plus d'espace libre sur le disque"},
    {EDQUOT, "quota d'espace disque dépassé"},
    {ENOENT, "fichier ou dossier introuvable"},
    {ENOTDIR, "un élément du chemin n'est pas un dossier"},
    {EISDIR, "c'est un dossier"},
    {EEXIST, "le fichier existe déjà"},
    {EBUSY, "le fichier est occupé"},
    {ETXTBSY, "le fichier est en cours d'utilisation"},
    {ENAMETOOLONG, "nom de fichier trop long"},
    {EMFILE, "trop de fichiers ouverts"},
    {ENFILE, "trop de fichiers ouverts sur le système"},
    {EIO, "erreur d'entrée-sortie"},
    {EXDEV, "le fichier ne peut pas être déplacé vers un autre disque"},
    {ENOTEMPTY, "le dossier n'est pas vide"},
    {ESTALE, "le partage réseau n'est plus accessible"},
    {ENOTCONN, "le partage réseau n'est pas connecté"},
    {ETIMEDOUT, "délai dépassé"},
    {EFBIG, "fichier trop volumineux"},
    {ELOOP, "trop de liens symboliques"},
};

// A linear search where the first entry with the code wins; the empty result tells systemErrorText
// that the code is not in the table.
QString reasonText(int code)
{
    for (const Reason& r : Reasons)
        if (r.code == code) return QString::fromUtf8(r.text);
    return {};
}

} // namespace

QString systemErrorText(int errnoValue)
{
    const QString known = reasonText(errnoValue);
    // An errno missing from the table, such as 200, gives "erreur système 200".
    return known.isEmpty() ? QStringLiteral("erreur système %1").arg(errnoValue) : known;
}

QString systemErrorText(const QString& systemText)
{
    // Matches only when the text equals strerror's for a listed code exactly, in the current
    // locale's encoding. A text with added detail, such as a file name, is returned as given.
    for (const Reason& r : Reasons)
        if (systemText == QString::fromLocal8Bit(std::strerror(r.code))) return QString::fromUtf8(r.text);
    return systemText;
}

QString fileErrorText(const QFileDevice& file)
{
    // Qt gives the system's text: find the reason it names.
    const QString given = file.errorString();
    // A changed text means the system's reason was recognised. An unchanged one falls through to
    // the kind of error Qt records, which says less.
    const QString french = systemErrorText(given);
    if (french != given) return french;
    switch (file.error()) {
    case QFileDevice::NoError: return QStringLiteral("erreur inconnue");
    case QFileDevice::ReadError: return QStringLiteral("erreur de lecture");
    case QFileDevice::WriteError: return QStringLiteral("erreur d'écriture");
    case QFileDevice::ResourceError: return QStringLiteral("plus d'espace libre ou de ressources système");
    case QFileDevice::PermissionsError: return QStringLiteral("accès refusé");
    case QFileDevice::OpenError: return QStringLiteral("le fichier ne peut pas être ouvert");
    case QFileDevice::RenameError: return QStringLiteral("le fichier ne peut pas être renommé");
    case QFileDevice::RemoveError: return QStringLiteral("le fichier ne peut pas être supprimé");
    case QFileDevice::CopyError: return QStringLiteral("le fichier ne peut pas être copié");
    default: return QStringLiteral("erreur d'accès au fichier");
    }
}

QString serverErrorText(const QString& sqlstate)
{
    static const struct {
        const char* code;
        const char* text;
    } reasons[] = {
        {"2BP01", "d'autres objets de la base de données en dépendent"},
        {"42501", "l'utilisateur des réglages n'en a pas le droit"},
        {"55P03", "une autre session du serveur la tient verrouillée"},
        {"55006", "une autre session du serveur l'utilise"},
        {"40P01", "une autre session du serveur attendait les mêmes données"},
        {"42P01", "la table n'existe pas"},
        {"53100", "plus d'espace libre sur le disque du serveur"},
        {"57014", "l'instruction a été interrompue"},
    };
    // The comparison is exact and case-sensitive; any other code, such as "12345", gives "erreur
    // 12345 du serveur de base de données".
    for (const auto& r : reasons)
        if (sqlstate == QLatin1String(r.code)) return QString::fromUtf8(r.text);
    return QStringLiteral("erreur %1 du serveur de base de données").arg(sqlstate);
}

QString sqliteErrorText(int code)
{
    // Only the low byte is compared, so an extended code such as 266 (266 & 0xFF = 10) gets the
    // case 10 text. The default names the code as passed, unmasked.
    switch (code & 0xFF) {
    case 3: return QStringLiteral("accès refusé");
    case 5:
    case 6: return QStringLiteral("un autre programme écrit dans la base de données");
    case 7: return QStringLiteral("mémoire insuffisante");
    case 8: return QStringLiteral("la base de données est en lecture seule");
    case 10: return QStringLiteral("erreur d'entrée-sortie");
    case 11: return QStringLiteral("le fichier de la base de données est endommagé");
    case 13: return QStringLiteral("plus d'espace libre sur le disque");
    case 14: return QStringLiteral("le fichier de la base de données ne peut pas être ouvert");
    case 26: return QStringLiteral("le fichier n'est pas une base de données");
    default: return QStringLiteral("erreur %1 de la base de données").arg(code);
    }
}
