/*
 * Stores and checks the administrator password as a PBKDF2-SHA256 string of four '$'-separated
 * fields. hash makes a fresh salt and key, and parse splits a stored string and checks it.
 * matchesHash derives a key again from the typed text, using the stored salt and iteration count.
 * verify reads the first Inf_pas row through db_ and takes one of three paths: the fallback code
 * when nothing is stored, a hash comparison, or a plain match that rewrites the row as a hash.
 * lastError_ is cleared on each call and set when the read or the rewrite fails.
 */
#include "shell/AdminPassword.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/ServerConnection.h"
#include "platform/Settings.h"

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int KeyLength = 32;

QByteArray derive(const QString& plain, const QByteArray& salt, int iterations)
{
    // The 32-byte key equals the SHA-256 output size.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain.toUtf8(), salt, iterations, KeyLength);
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) return false;
    // Every byte pair is XORed into one accumulator, so the loop always runs the full length; only
    // a length difference returns early.
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parse(const QString& stored, Parsed* out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // A valid string splits into exactly four parts with the scheme first; any other count or
    // scheme is refused.
    if (parts.size() != 4 || parts[0] != Scheme) return false;
    bool ok = false;
    out->iterations = parts[1].toInt(&ok);
    out->salt = QByteArray::fromBase64(parts[2].toLatin1());
    out->key = QByteArray::fromBase64(parts[3].toLatin1());
    // The iteration count must be a positive integer, the salt non-empty and the key exactly 32
    // bytes after base-64 decoding.
    return ok && out->iterations > 0 && !out->salt.isEmpty() && out->key.size() == KeyLength;
}

} // namespace

QString AdminPassword::hash(const QString& plain)
{
    QByteArray salt(16, Qt::Uninitialized);
    // The 16 salt bytes are filled as four 32-bit words from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return QStringList{Scheme, QString::number(Iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(plain, salt, Iterations).toBase64())}
        .join(QLatin1Char('$'));
}

bool AdminPassword::isHash(const QString& stored)
{
    Parsed parsed;
    return parse(stored, &parsed);
}

bool AdminPassword::matchesHash(const QString& stored, const QString& typed)
{
    Parsed parsed;
    if (!parse(stored, &parsed)) return false;
    return sameBytes(derive(typed, parsed.salt, parsed.iterations), parsed.key);
}

bool AdminPassword::verify(const QString& typed)
{
    lastError_.clear();
    // An empty text is refused before the table is read, so it can never match.
    if (typed.isEmpty()) return false;
    // Default reason, kept unless ready() supplies its own.
    QString why = QStringLiteral("La base de données principale n'est pas ouverte.");
    if (!ServerConnection::ready(db_, &why)) {
        lastError_ = why + QStringLiteral(" Le mode administrateur n'est pas disponible.");
        return false;
    }
    QSqlQuery read(db_);
    read.setForwardOnly(true);
    try {
        DatasetSql::run(read, QStringLiteral("SELECT MOT_PAS_S FROM Inf_pas"), {});
    } catch (const DatasetError& e) {
        lastError_ = QStringLiteral("La table des mots de passe (Inf_pas) ne peut pas être lue : ") + e.text;
        return false;
    }
    // Only the first row is read; a table with no row gives an empty value, treated like an empty
    // password.
    const QString stored = read.next() ? read.value(0).toString() : QString();
    read.finish();

    // No password kept: the installation's code. An empty stored value counts as none, so that an
    // empty password box never opens the mode.
    if (stored.isEmpty()) {
        const QString fallback = Settings::value(Settings::AdminFallbackCode, DefaultFallbackCode).toString();
        // An empty fallback setting disables the fallback entirely, so an empty stored password
        // then opens nothing.
        return !fallback.isEmpty() && sameBytes(typed.toUtf8(), fallback.toUtf8());
    }
    if (isHash(stored)) return matchesHash(stored, typed);

    // A plain value of an older installation: accepted this once, then kept as its hash only.
    if (!sameBytes(typed.toUtf8(), stored.toUtf8())) return false;
    try {
        // Every row whose MOT_PAS_S holds this plain text is rewritten with a fresh hash.
        execSql(db_, QStringLiteral("UPDATE Inf_pas SET MOT_PAS_S = :hash WHERE MOT_PAS_S = :plain"),
                {{QStringLiteral("hash"), hash(typed)}, {QStringLiteral("plain"), stored}});
    } catch (const DatasetError& e) {
        lastError_ = QStringLiteral("Le mot de passe administrateur n'a pas pu être remplacé par sa forme "
                                    "protégée : ") + e.text;
    }
    // The password matched, so the answer is true even when the rewrite failed; lastError_ then
    // holds the reason.
    return true;
}
